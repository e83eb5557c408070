#pragma once

#include "math/geology/StratabuildExport.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"

#include <vector>

// The frame of a section drawing: a section line in plan tied to a 2-D
// drawing whose x is the distance along the line and whose y is elevation,
// each with its own scale. Maps model points and polylines to the drawing and
// drawing polylines back to the model. Usable only after a successful
// SetBasicInfo; every mapping of an unusable frame answers false.
class STRATABUILD_API CRkTransPou {
public:
    CRkTransPou() = default;
    CRkTransPou(CRkTransPou const& other) = default;
    CRkTransPou& operator=(CRkTransPou const& other) = default;
    ~CRkTransPou() = default;

    // Sets up the frame on the plan line (z dropped): the reference point's
    // foot on the line is drawn at (originX, originY) at elevation baseZ; one
    // drawing unit is horzDen/1000 model units along the line and vertDen/1000
    // in elevation. False, the frame unusable, for an empty line, a
    // denominator not above 0 or a reference point without a foot.
    bool SetBasicInfo(std::vector<CRkPoint3d> const& line, double refX, double refY, double originX,
                      double originY, double baseZ, int horzDen, int vertDen);
    // One model point to the drawing (z 0); a point off the line counts as at distance -1.
    bool TransInfo(CRkPoint3d& out, CRkPoint3d const& in);
    // A polyline of at least 2 points, drawing to model (toModel) or model to
    // drawing (snap moves each point onto the line in plan first). out is
    // replaced; false for too few points, a drawing wider than the line by
    // more than one model unit, or a position off the line.
    bool TransInfo(std::vector<CRkPoint3d>& out, std::vector<CRkPoint3d> const& in, bool toModel, bool snap) const;
    // Length of the section line, -1.0 before a line is set.
    double GetPlLength() const;
    // Clips a drawing polyline to minX <= x <= maxX (1e-6), adding the points
    // where it crosses the band edges (within y of +-10000). out is replaced;
    // false when maxX is not above minX, in has fewer than 2 points or fewer
    // than 2 points remain.
    static bool Modify2DPline(std::vector<CRkPoint3d>& out, std::vector<CRkPoint3d> const& in, double maxX,
                              double minX);

private:
    bool Trans2DTo3D(std::vector<CRkPoint3d> const& in, std::vector<CRkPoint3d>& out) const;
    bool Trans3DTo2D(std::vector<CRkPoint3d> const& in, std::vector<CRkPoint3d>& out, bool snap) const;
    CRkPoint3d ModelToDrawing(CRkPoint3d const& p) const;

    CRkPoint3d drawOrigin;
    double horzScale = 1000.0;
    double vertScale = 0.0;
    CRkPolyLine sectionLine;
    double refX = 0.0;
    double refY = 0.0;
    double refStation = 0.0;
    CRkPoint3d refFoot;
    bool bUsable = false;
};
