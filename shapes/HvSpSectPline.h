#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"
#include "shapes/SolidpartsExport.h"

class RkDbExtents;

// A solid swept by moving a plane section along a path polyline. The section
// lies in its own plane, every point (0, y, z); the path is in model coordinates.
class SOLIDPARTS_API HvSpSectPline : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpSectPline)

public:
    static constexpr int16_t kVersion = 1;
    // Points of a circular section unless set otherwise.
    static constexpr int kDefaultFineness = 12;

    // Empty section and path, fineness 12.
    HvSpSectPline();
    HvSpSectPline(const HvSpSectPline& other);
    HvSpSectPline& operator=(const HvSpSectPline& other);
    ~HvSpSectPline() override = default;

    // Marks the object changed; 0 and nothing changed when either array is
    // empty, otherwise stores copies of both and answers 1.
    int SetSectPloyGonAndPline(const KtArray<RkGePoint>& section, const KtArray<RkGePoint>& path);
    // A circular section of `fineness` points and radius `radius`; 0 and
    // nothing changed when the path is empty or the fineness is below 1.
    int SetSectCircleAndPline(double radius, const KtArray<RkGePoint>& path);
    // A rectangular section of the width (along y) and height (along z); 0 and
    // nothing changed when the path is empty.
    int SetSectRectAndPline(double width, double height, const KtArray<RkGePoint>& path);
    // Stores the fineness (not filed) for the next circular section.
    void setratioFine(int fineness) { mFineness = fineness; }
    int ratioFine() const { return mFineness; }

    const KtArray<RkGePoint>& Section() const { return mSection; }
    const KtArray<RkGePoint>& Path() const { return mPath; }

    // The sweep; 1. 0 without drawing when the section or the path is empty.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // Counts larger than the bytes left fail the filer and keep the arrays.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    // eOutOfRange and nothing written for more than 65535 points in either array.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    bool subgetToolTip(wchar_t* text) override;
    // No bounds of its own: false, extents untouched.
    bool subGetBounds(RkDbExtents& extents) const override;

private:
    KtArray<RkGePoint> mSection{0, 8};
    KtArray<RkGePoint> mPath{0, 8};
    int mFineness = kDefaultFineness;
};
