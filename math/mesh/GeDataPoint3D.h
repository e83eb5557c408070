#pragma once

// The point record of the exchange records that carry meshes and polylines
// between the libraries and the data layer: three coordinates, in order. The
// records that list such points hold each through a pointer and own it.
struct CGeDataPoint3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
