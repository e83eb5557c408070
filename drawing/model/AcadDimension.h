#pragma once

// ACAD_DIMENSION: a dimension entity. It records what is measured (its
// definition points, kind, direction and text) and which dimension style
// governs it; its visible geometry lives in an anonymous block "*D<n>" that
// DXF::AddDimension builds from the entity and its style (BuildDimensionBlock).
//
// Kinds (dimType): 0 rotated, 1 aligned, 2 angular by two lines, 3 diameter,
// 4 radius, 5 angular by three points. Blocks are built for 0, 1, 4 and 5.
// DXF adds flags to the kind: 32 (the block serves this dimension alone,
// set by every writer since R13), 64 (an ordinate dimension of x) and 128
// (the text was moved by the user). They do not change the kind.
//
// This program's style overrides (scale, length factor, justification,
// fit, text above the line and the text position code) travel in an
// "RKDIMSTY" DSTYLE group of extended data after the record. In the R2000 form that group
// also carries a radius or diameter dimension's point on the curve (" 14",
// a 1010 point) and direction (" 50"), which that form has no groups for.
//
// Other programs' records carry no such group. Their overrides of the same
// variables, and of the text's format (DIMDEC, DIMZIN, DIMPOST, DIMRND),
// height (DIMTXT) and arrow size (DIMASZ), come in DXF's own "ACAD" DSTYLE
// group (a 1070 pair naming the variable's group code, then its value);
// their sizes are drawn at the style's DIMSCALE unless the group overrides
// it (DimensionScale). Their radius and diameter dimensions give their
// points as DXF has them: 10 the centre (radius) or the point opposite 15
// (diameter), 15 the point on the curve. Such a
// record is read into this class's points (15 the centre, 14 the point on
// the curve, 50 the direction from one to the other) and written back in
// DXF's form, with its overrides in an "ACAD" group.

#include "drawing/model/AcadEntities.h"

#include <string>

namespace drawing {

class ACAD_DIMSTYLE;
class ACAD_INSERT;

class ACAD_DIMENSION : public ACAD_ENTITY {
public:
    ACAD_DIMENSION();
    // Resets the base, layer "0", linetype "BYLAYER", colour -1 and the
    // fields below to the values beside them.
    void Reset();
    // Reads one DIMENSION record with its DSTYLE overrides; 0 when the text
    // does not start with it.
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    int GetType() const override { return kAcadDimension; }
    // The kind of dimType without DXF's flags 32, 64 and 128.
    int32_t Kind() const { return dimType & ~int32_t(32 | 64 | 128); }

    // Each slot hands the call to a reference to the dimension's own block
    // at the origin (MakeReference); Draw passes the offset (0, 0).
    CFRect GetExtents() const override;
    CFRect GetViewExtents(double rotation, double tilt) const override;
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt) override;
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;
    // Fills ref as the reference to this dimension's block: name,
    // highlight, colour, layer and owner; point (0, 0, 0), rotation 0, scales 1.
    static void MakeReference(const ACAD_DIMENSION& dim, ACAD_INSERT& ref);

    std::string blockName;              // 2
    std::string dimStyle = "STANDARD";  // 3
    DxfPoint3 point10;                  // a point on the dimension line (angular: on the arc)
    DxfPoint3 point11;
    DxfPoint3 point12;
    int32_t dimType = 0;                // 70, kept and written as read
    std::string text;                   // 1, kept and written as read (the block shows it as DXF means it)
    DxfPoint3 point13;                  // first measured point (angular: on the first leg)
    DxfPoint3 point14;                  // second measured point (radius: on the curve)
    DxfPoint3 point15;                  // radius: centre; angular: vertex
    DxfPoint3 point16;
    double leaderLength = 100.0;        // 40
    double angle = 0.0;                 // 50, degrees (radius: the direction from point15 to point14)
    // DSTYLE 40. This program's dimensions are drawn at this scale (their
    // style's DIMSCALE is not used: the program sets the two apart). For
    // another program's the style's DIMSCALE is the scale, times this (1 as
    // read); with a DIMSCALE override (kOverrideScale) this is the scale.
    // DimensionScale gives the scale a block is drawn at.
    double dimScale = 1.0;
    double lengthFactor = 1.0;          // DSTYLE 144
    std::string textPosition = "TC";    // DSTYLE 1000
    int32_t dimJust = 0;                // DSTYLE 280
    int32_t dimFit = 3;                 // DSTYLE 287
    int32_t dimTad = 1;                 // DSTYLE 77
    // True for a dimension read from a record without an RKDIMSTY group
    // (another program's): its radius and diameter points are written in
    // DXF's form and its overrides in an "ACAD" DSTYLE group, not in an
    // RKDIMSTY one.
    bool dxfPointForm = false;
    // Another program's overrides of the style's text format and sizes
    // (an "ACAD" DSTYLE group); they apply where acadOverrides says so.
    int32_t dimDec = 0;                 // DIMDEC, 271
    int32_t dimZin = 0;                 // DIMZIN, 78
    std::string dimPost;                // DIMPOST, 3
    double dimRnd = 0.0;                // DIMRND, 45
    double dimTxt = 0.0;                // DIMTXT, 140
    double dimAsz = 0.0;                // DIMASZ, 41
    // The overrides of the variables above that an "ACAD" DSTYLE group
    // gave (kOverride... bits); written back in such a group.
    uint32_t acadOverrides = 0;
    // Whether the record read gave a leader length (40). Another program's
    // dimension whose record left it out is written back without it.
    bool leaderLengthRead = false;
    // Whether the writers write group 40: always for this program's
    // dimensions, for another program's when its record gave it.
    bool WritesLeaderLength() const;

    enum : uint32_t {
        kOverrideScale = 1,          // DIMSCALE, group 40
        kOverrideLengthFactor = 2,   // DIMLFAC, 144
        kOverrideJust = 4,           // DIMJUST, 280
        kOverrideFit = 8,            // DIMFIT, 287
        kOverrideTad = 16,           // DIMTAD, 77
        kOverrideDec = 32,           // DIMDEC, 271
        kOverrideZin = 64,           // DIMZIN, 78
        kOverridePost = 128,         // DIMPOST, 3
        kOverrideRnd = 256,          // DIMRND, 45
        kOverrideTxt = 512,          // DIMTXT, 140
        kOverrideAsz = 1024,         // DIMASZ, 41
    };

private:
    // The groups both forms share after the subclass markers: the DSTYLE
    // overrides and the extended data.
    void WriteOverrides(DxfWriter& out, bool r12);
    // The "ACAD" DSTYLE group of the overrides to write, when there are any;
    // the R12 form has no DIMJUST and DIMFIT.
    void WriteAcadOverrides(DxfWriter& out, bool r12) const;
    // The point written as group 15: the centre in this program's form, the
    // point on the curve in DXF's form of a radius or diameter dimension.
    const DxfPoint3& Point15Written() const;
};

// Where the text of a dimension line goes: the line starts at the origin and
// runs along +x for `length`, y positive to its left. Codes TC, TL, TR, BC,
// BL, BR (any other is taken as TC). The text is turned by 180 degrees when
// 90 < angleDeg <= 270.
struct DimensionTextPlace {
    float x = 0.0f;
    float y = 0.0f;
    float angleDeg = 0.0f;
};
DimensionTextPlace PlaceDimensionText(const ACAD_DIMSTYLE& style, float scale, const char* code, float length,
                                      float angleDeg, float textWidth);

// Distance of p from the line through (x1, y1) and (x2, y2).
float PointLineDistance(float x1, float y1, float x2, float y2, float px, float py);
// Distance of p from the line through o with direction `angle` (radians).
float DistanceFromLine(float ox, float oy, float angle, float px, float py);
// Whether p lies on the line through o with direction `angle` or left of it.
bool IsLeftOfLine(float ox, float oy, float angle, float px, float py);

// The overall scale of a dimension's block: every size of the style (text
// height, arrow size, gap, extension lines' offset and extension) is drawn
// this many times as large. This program's dimensions: their own dimScale.
// Another program's: their DIMSCALE override, else the style's DIMSCALE
// times dimScale. A DIMSCALE of 0, which DXF gives a paper-space dimension
// to take its viewport's scale, counts as 1 (this program shows dimensions
// at the drawing's scale); one below 0, infinite or no number counts as 1,
// DXF's default.
double DimensionScale(const ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style);
// Makes the scale of another program's dimension that `style` governs its
// own (a DIMSCALE override of that value) when the style's DIMSCALE is not
// 1, and an override that counts as 1 (0, below 0) the override 1, so that
// a scale laid on top of it (a scaled merge) is drawn, written and read
// back whole. Nothing for this program's dimensions.
void TakeStyleScale(ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style);

class DXF;
// Builds the block of `dim` in `drawing` by its kind; 1 when a block was
// added, 0 otherwise (also when a coordinate of the block would be no
// number). The block's text is the dimension's as DXF means group 1: ""
// and "<>" show the measurement, the first "<>" within a text stands for
// it, " " shows no text, any other text shows as written. The measurement
// is written as the style says: lengths times the length factor (the
// dimension's own, else the style's DIMLFAC), rounded to DIMRND, with
// DIMDEC decimals (0 to 8), DIMZIN's zero suppression and DIMPOST round it
// (each the dimension's override of it where an "ACAD" group gave one),
// a radius after "R"; angles in DIMAUNIT's unit. A text the user moved
// (flag 128) stands with its middle at point11. An aligned dimension (kind
// 1) runs along its points, a rotated one (kind 0) along `angle`.
int BuildDimensionBlock(DXF& drawing, const ACAD_DIMENSION& dim);

// The width of a dimension's text at height h with the style's width
// factor, measured with the module's single-byte stroke font (0 while it is
// not loaded).
float DimensionTextWidth(const std::string& text, float height, float widthFactor);

}  // namespace drawing
