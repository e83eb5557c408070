/*
 * Sweeps a section along a path and files both. The three setters differ in where the section
 * comes from: given points, a circle sampled at the current fineness, or a rectangle. Each stores
 * section and path together, or answers 0 before storing either. The fineness must be set before
 * the circle setter is called, as a later change does not resample a stored section.
 */
#include "shapes/HvSpSectPline.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

#include <cmath>

HVRX_DEFINE_CONCRETE_CLASS(HvSpSectPline, HvShapeSymbol, 1)

HvSpSectPline::HvSpSectPline() = default;

HvSpSectPline::HvSpSectPline(const HvSpSectPline& other) : HvShapeSymbol() { *this = other; }

HvSpSectPline& HvSpSectPline::operator=(const HvSpSectPline& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    mSection = other.mSection;
    mPath = other.mPath;
    mFineness = other.mFineness;
    return *this;
}

int HvSpSectPline::SetSectPloyGonAndPline(const KtArray<RkGePoint>& section, const KtArray<RkGePoint>& path) {
    assertWriteEnabled(1, 1);
    if (section.isEmpty() || path.isEmpty()) return 0;
    mSection = section;
    mPath = path;
    return 1;
}

int HvSpSectPline::SetSectCircleAndPline(double radius, const KtArray<RkGePoint>& path) {
    assertWriteEnabled(1, 1);
    if (path.isEmpty() || mFineness <= 0) return 0;
    KtArray<RkGePoint> section(0, 8);
    const double step = 2 * M_PI / mFineness;
    double angle = 0.0;
    for (int i = 0; i < mFineness; ++i) {
        // Starts on the y axis and does not repeat the first point at the end: radius 2 with
        // fineness 4 gives (0,2,0), (0,0,2), (0,-2,0), (0,0,-2), up to rounding.
        section.append(RkGePoint(0.0, radius * std::cos(angle), radius * std::sin(angle)));
        angle += step;
    }
    mSection = section;
    mPath = path;
    return 1;
}

int HvSpSectPline::SetSectRectAndPline(double width, double height, const KtArray<RkGePoint>& path) {
    assertWriteEnabled(1, 1);
    if (path.isEmpty()) return 0;
    const double w = width / 2;
    const double h = height / 2;
    KtArray<RkGePoint> section(0, 8);
    // The corners walk round the outline: width 4 and height 2 give (0,-2,-1), (0,-2,1), (0,2,1),
    // (0,2,-1). Swapping two neighbours would make it cross itself.
    section.append(RkGePoint(0.0, -w, -h));
    section.append(RkGePoint(0.0, -w, h));
    section.append(RkGePoint(0.0, w, h));
    section.append(RkGePoint(0.0, w, -h));
    mSection = section;
    mPath = path;
    return 1;
}

int HvSpSectPline::subWorldDraw(RkGiWorldDraw* draw) {
    if (mSection.isEmpty() || mPath.isEmpty()) return 0;
    KtArray<RkGePoint*> section(0, 8);
    // These pointers borrow the elements of mSection, so they must not be deleted, and mSection
    // must not change until the sweep returns.
    for (int32_t i = 0; i < mSection.length(); ++i) section.append(&mSection[i]);
    draw->worldGeometry()->sweepSection(section, mPath);
    return 1;
}

Vand::ErrorStatus HvSpSectPline::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    if (mSection.length() > shapefiling::kMaxFiledCount || mPath.length() > shapefiling::kMaxFiledCount) {
        return Vand::eOutOfRange;
    }
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    shapefiling::writePoints(filer, mSection);
    shapefiling::writePoints(filer, mPath);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpSectPline::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        KtArray<RkGePoint> section(0, 8);
        KtArray<RkGePoint> path(0, 8);
        // The points are held by value, so a refusal needs no clean-up. Neither member changes
        // unless both arrays were read.
        if (!shapefiling::readPoints(filer, section) || !shapefiling::readPoints(filer, path)) {
            return shapefiling::refuse(filer);
        }
        mSection = section;
        mPath = path;
    }
    return filer->filerStatus();
}

bool HvSpSectPline::subgetToolTip(wchar_t* text) {
    // Calls the RkDbEntity version directly and answers true whatever that call returns.
    RkDbEntity::subgetToolTip(text);
    return true;
}

bool HvSpSectPline::subGetBounds(RkDbExtents&) const { return false; }
