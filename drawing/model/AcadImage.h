#pragma once

// ACAD_IMAGE and ACAD_WIPEOUT: an area bounded by a clip boundary (a
// rectangle by two opposite corners, or a polygon) whose vertices are stored
// relative to the insertion point, in drawing units. Neither is written in
// R12 form; both have an R2000 form, which the readers take back. Other
// programs store the boundary in the pixel space of an image: their records
// are read but not taken (IsOwnForm).

#include "drawing/model/AcadEntities.h"

#include <string>
#include <vector>

namespace drawing {

class ACAD_IMAGE : public ACAD_ENTITY {
public:
    ACAD_IMAGE();
    // The image fields to their reset values (layer, linetype and colour are
    // left alone).
    void Reset();
    // Copies the attributes, the stored values and the clip vertices (not
    // owner, id, highlight, exportFlag or handle).
    void CopyFrom(const ACAD_IMAGE& source);
    // Reads the record of GetDxfName as WriteR2000 writes it: resets the
    // entity (layer "0", linetype "BYLAYER", colour -1) and takes every
    // value back; the first vertex that a polygon repeats at its end is
    // dropped. 0 when the text does not start with the record.
    int ReadDxf(DxfReader& in) override;
    // True when the last ReadDxf met the form this system writes: no image
    // definition (340 is 0), and not the boundary of another program's
    // wipeout, which lies within half a unit around the centre of a
    // one-by-one image with a vertex below zero. Records that are not are
    // not taken by the readers.
    bool IsOwnForm() const { return m_ownForm; }
    int WriteR12(DxfWriter&) override { return 1; }
    // Writes the R2000 form; handle grows by two (group 330 carries handle + 1).
    int WriteR2000(DxfWriter& out) override;
    int GetType() const override { return kAcadImage; }
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    virtual std::string GetDxfName() const { return "IMAGE"; }

    // The clip vertices placed at insertPoint; inverted without vertices.
    CFRect GetExtents() const override;
    // The same of the vertices projected at the view angles.
    CFRect GetViewExtents(double rotation, double tilt) const override;
    // Fills the boundary with g_clipDC's background colour (dx and dy are
    // not applied); nothing on a metafile, nor for a rectangle under two
    // vertices or a polygon under three.
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    // Draws nothing: angle views show no images.
    void DrawAtView(platform::draw::DrawContext*, CFCoor*, double, double) override {}
    // PointsInRegion of the placed clip vertices (view angles unused).
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;
    virtual std::string GetSubclassMarker() const { return "AcDbRasterImage"; }

    // The rectangle of the clip vertices placed at insertPoint: x min,
    // y min, x max, y max; inverted (FLT_MAX, ..., -FLT_MAX) without vertices.
    void GetClipBounds(float out[4]) const;

    float insertPoint[3] = {0, 0, 0};  // 10, 20, 30
    float uVector[3] = {1, 0, 0};      // 11, 21, 31
    float vVector[3] = {0, 1, 0};      // 12, 22, 32
    float imageSize[2] = {1, 1};       // 13, 23
    int32_t displayFlags = 7;          // 70
    int32_t brightness = 50;           // 281
    int32_t contrast = 50;             // 282
    int32_t fade = 0;                  // 283
    int32_t clipState = 0;             // 280
    int32_t clipType = 2;              // 71: 1 rectangle, 2 polygon
    std::vector<double> clipX;         // 14, relative to insertPoint
    std::vector<double> clipY;         // 24, as many as clipX

private:
    template <class M>
    int Move(const M* rotation, const M* offset, const M* scale);
    // Whether the boundary read lies in the normalised space of a wipeout
    // written by another program.
    bool HasNormalisedBoundary() const;

    bool m_ownForm = true;
};

class ACAD_WIPEOUT : public ACAD_IMAGE {
public:
    int GetType() const override { return kAcadWipeout; }
    std::string GetDxfName() const override { return "WIPEOUT"; }
    std::string GetSubclassMarker() const override { return "AcDbWipeout"; }
};

}  // namespace drawing
