#pragma once

// Internal helpers of the library for building matrices that mean the same
// transformation in both matrix forms.

#include "geometry/RkGeMatrix.h"

namespace formkit_detail {

// The matrix, laid out for the current form, of the column-vector map
// p ↦ R·p + t, with R given row by row.
RkGeMatrix columnMapToMatrix(const double r[9], const RkGeVector& t);

// The matrix that applies `first` and then `second` in the current form.
RkGeMatrix composeMaps(const RkGeMatrix& first, const RkGeMatrix& second);

// The element R[r][c] of a matrix's upper-left 3×3 written for column vectors
// (the stored element in the column form, its transpose in the row form).
double columnElement(const RkGeMatrix& m, int r, int c);

}  // namespace formkit_detail
