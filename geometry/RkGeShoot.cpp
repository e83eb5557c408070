/*
 * Builds planar outline vertices and detects full-circle edges.
 */
#include "geometry/RkGeShoot.h"

#include "geometry/AngleHelpers.h"

#include <cmath>

RkGeShoot::RkGeShoot(double x, double y, double c) : m_point(x, y, 0.0), m_c(c) {}

// Drops p.z, which SetPoint keeps.
RkGeShoot::RkGeShoot(const RkGePoint& p, double c) : m_point(p.x, p.y, 0.0), m_c(c) {}

RkGeShoot::~RkGeShoot() = default;

// Either sign counts: c = -7 gives 1, 6 gives 0.
int RkGeShoot::IsCircle() const { return std::fabs(m_c) >= formkit_detail::kTwoPi ? 1 : 0; }
