#pragma once

#include "database/filer/RkDbFiler.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

#include <cstddef>
#include <initializer_list>

class RkGiGeometry;

// The path and placement that the model-file shapes share, and the checks on
// a path before a model reader is chosen for it. Internal to the library.
namespace modelfile {

// Units of the path field; the record keeps the first 256 of them.
constexpr size_t kPathUnits = 512;
constexpr size_t kFiledPathUnits = 256;

struct Placement {
    wchar_t path[kPathUnits] = {};
    RkGePoint insertion;
    RkGeVector axis;
    double angle = 0.0;
    double scale = 1.0;
    int placed = 0;
};

// Copies the path into the field, cut to the field.
void setPath(wchar_t* field, const wchar_t* path);
// Stores the path and the placement, and marks the placement as given.
void place(Placement& model, const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
           double scale);
// True when the path is no URL and ends in one of the extensions (ASCII case folded, with the dot).
bool readerAllowed(const wchar_t* path, std::initializer_list<const wchar_t*> extensions);
// The two drawing entries of one kind of model file: the file as it is, and the file placed.
using DrawFile = int (RkGiGeometry::*)(const wchar_t* path);
using DrawPlacedFile = int (RkGiGeometry::*)(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis,
                                             double angle, double scale);
// Draws the model through `placed` when a placement was given, else through `plain`; 1. A path that is a URL
// or has none of the extensions is not read: nothing is drawn and the answer is 0.
int draw(RkGiGeometry* geometry, const Placement& model, std::initializer_list<const wchar_t*> extensions,
         DrawFile plain, DrawPlacedFile placed);
// Writes the first 256 units of the path as 512 bytes of UTF-16LE, zero after the text.
void writePath(RkDbFiler* filer, const wchar_t* path);
// Reads 512 bytes of UTF-16LE into the field; the text ends at its first NUL.
void readPath(RkDbFiler* filer, wchar_t* field);

}  // namespace modelfile
