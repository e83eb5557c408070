#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGePoint.h"

#include <cstdint>

// One vertex of an outline with the curvature c of the edge that leaves it:
// the angle from the chord to the tangent at this vertex (0: straight; the
// edge's arc has sweep −2c; |c| ≥ 2π is a full circle).
class FORMKIT_API RkGeShoot {
public:
    // Vertex (0, 0), c 0.
    RkGeShoot() = default;
    // Vertex (x, y), curvature c.
    RkGeShoot(double x, double y, double c = 0.0);
    // Vertex (p.x, p.y), curvature c.
    RkGeShoot(const RkGePoint& p, double c = 0.0);
    RkGeShoot(const RkGeShoot&) = default;
    RkGeShoot& operator=(const RkGeShoot&) = default;
    virtual ~RkGeShoot();

    // c == 0.
    int IsLine() const { return m_c == 0.0 ? 1 : 0; }
    // c != 0.
    int IsArc() const { return m_c != 0.0 ? 1 : 0; }
    // |c| ≥ 2π.
    int IsCircle() const;
    double GetC() const { return m_c; }
    void SetC(double c) { m_c = c; }
    // The vertex (z 0, w 1 from every constructor).
    const RkGePoint& GetPoint() const { return m_point; }
    RkGePoint& GetPoint() { return m_point; }
    void SetPoint(const RkGePoint& p) { m_point = p; }

private:
    RkGePoint m_point;
    double m_c = 0.0;
    // Carried with the vertex and copied with it; no operation reads them.
    double m_extraValues[10] = {};
    int32_t m_extraFlags[10] = {};
};
