#pragma once

// ACAD_HATCH: a hatch fills one closed boundary with solid colour or with
// families of parallel, dashed pattern lines. The boundary is either a
// polyline path (vertices with bulges) or an edge path (lines, arcs,
// elliptic arcs and splines). Pattern lines are stored in drawing
// coordinates: the angle of the line, a base point, the offset between
// neighbouring lines rotated by the line's angle, and dashes (positive drawn,
// negative gaps, 0 dots). Both DXF forms carry them so.
//
// Counts and arrays always agree: a reader stores the counts of what it
// actually read, whatever counts the file states, so a record written back
// is consistent.

#include "drawing/model/AcadEntities.h"

#include <memory>
#include <string>
#include <vector>

namespace drawing {

class HATCH_EDGE_DATA {
public:
    virtual ~HATCH_EDGE_DATA() = default;
    // Reads the edge's groups after its " 72" pair; 1.
    virtual int ReadDxf(DxfReader& in);
    virtual int WriteR12(DxfWriter& out);
    virtual int WriteR2000(DxfWriter& out);
    // 0 line, 1 arc, 2 elliptic arc, 3 spline, 4 none.
    virtual int GetKind() const { return 4; }
    // A copy of the edge of its own class.
    virtual std::unique_ptr<HATCH_EDGE_DATA> Clone() const { return std::make_unique<HATCH_EDGE_DATA>(*this); }

    int32_t edgeType = 0;  // 72
};

class HATCH_LINE_EDGEDATA : public HATCH_EDGE_DATA {
public:
    HATCH_LINE_EDGEDATA() { edgeType = 1; }
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int GetKind() const override { return 0; }
    std::unique_ptr<HATCH_EDGE_DATA> Clone() const override { return std::make_unique<HATCH_LINE_EDGEDATA>(*this); }

    double startX = 0, startY = 0;  // 10, 20
    double endX = 0, endY = 0;      // 11, 21
private:
    int Write(DxfWriter& out, int decimals);
};

class HATCH_ARC_EDGEDATA : public HATCH_EDGE_DATA {
public:
    HATCH_ARC_EDGEDATA() { edgeType = 2; }
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int GetKind() const override { return 1; }
    std::unique_ptr<HATCH_EDGE_DATA> Clone() const override { return std::make_unique<HATCH_ARC_EDGEDATA>(*this); }

    double centreX = 0, centreY = 0;  // 10, 20
    double radius = 0;                // 40
    double startAngle = 0;            // 50
    double endAngle = 0;              // 51
    uint8_t counterClockwise = 0;     // 73
private:
    int Write(DxfWriter& out, int decimals);
};

class HATCH_ELLIPSE_EDGEDATA : public HATCH_EDGE_DATA {
public:
    HATCH_ELLIPSE_EDGEDATA() { edgeType = 3; }
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int GetKind() const override { return 2; }
    std::unique_ptr<HATCH_EDGE_DATA> Clone() const override {
        return std::make_unique<HATCH_ELLIPSE_EDGEDATA>(*this);
    }

    double centreX = 0, centreY = 0;  // 10, 20
    double majorX = 0, majorY = 0;    // 11, 21
    double ratio = 0;                 // 40
    double startAngle = 0;            // 50
    double endAngle = 0;              // 51
    uint8_t counterClockwise = 0;     // 73
private:
    int Write(DxfWriter& out, int decimals);
};

class HATCH_SPLINE_EDGEDATA : public HATCH_EDGE_DATA {
public:
    HATCH_SPLINE_EDGEDATA() { edgeType = 4; }
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int GetKind() const override { return 3; }
    std::unique_ptr<HATCH_EDGE_DATA> Clone() const override { return std::make_unique<HATCH_SPLINE_EDGEDATA>(*this); }

    int32_t degree = 1;                 // 94
    double rational = 0;                // 73
    double periodic = 0;                // 74
    int32_t knotCount = 1;              // 95
    int32_t controlCount = 2;           // 96
    std::vector<double> values = std::vector<double>(2, 0.0);  // 40, controlCount values
    double x = 0, y = 0;                // 10, 20
private:
    int Write(DxfWriter& out, int decimals);
};

struct HATCH_POLYLINE_DATA {
    void Reset();
    // Reads the path after its " 72" pair up to " 97" or the record's end.
    int ReadDxf(DxfReader& in);
    int Write(DxfWriter& out, int decimals) const;

    int32_t hasBulge = 0;    // 72
    int32_t isClosed = 0;    // 73
    int32_t vertexCount = 0; // 93, always the size of x and y
    std::vector<double> x, y, bulge;  // 10, 20, 42
};

class HATCH_BOUNDARY_DATA {
public:
    HATCH_BOUNDARY_DATA() = default;
    HATCH_BOUNDARY_DATA(const HATCH_BOUNDARY_DATA& other) { *this = other; }
    // Copies every field; edges are copied by kind, in order.
    HATCH_BOUNDARY_DATA& operator=(const HATCH_BOUNDARY_DATA& other);
    // Sets the three counts to 0, empties the handles and the edges.
    void Clear();
    // Reads the boundary after the " 91" pair up to " 75" or the record's end.
    int ReadDxf(DxfReader& in);
    int Write(DxfWriter& out, int decimals) const;

    int32_t pathType = 0;     // 92: flag 2 set a polyline path, else edge path
    int32_t edgeCount = 0;    // 93 of an edge path, always the number of edges
    int32_t sourceCount = 0;  // 97, always the number of handles
    std::vector<uint32_t> sourceHandles;  // 330, hexadecimal
    HATCH_POLYLINE_DATA polyline;
    std::vector<std::unique_ptr<HATCH_EDGE_DATA>> edges;
};

struct HATCH_PATTERN_DATA {
    void Reset();
    // Reads one pattern line from its " 53" pair.
    int ReadDxf(DxfReader& in);
    int Write(DxfWriter& out, int decimals) const;

    double angle = 0;                 // 53, degrees
    double baseX = 0, baseY = 0;      // 43, 44
    double offsetX = 10, offsetY = 10;  // 45, 46
    int32_t dashCount = 0;            // 79, always the size of dashes
    std::vector<double> dashes;       // 49
};

class ACAD_HATCH : public ACAD_ENTITY {
public:
    ACAD_HATCH();
    ACAD_HATCH(const ACAD_HATCH&) = delete;
    ACAD_HATCH& operator=(const ACAD_HATCH&) = delete;

    // Resets the base, layer "0", colour -1 and the hatch fields; empties the
    // seeds and pattern lines. The boundary is left as it is.
    void Reset();
    // Copies a hatch: base layer, linetype, colour, extended values, id and
    // highlight (not owner, exportFlag or handle), every hatch field, the
    // boundary with its edges and the pattern lines. Edges and pattern lines
    // are put at the front one by one, so the copy holds them reversed.
    void CopyFrom(const ACAD_HATCH& source);
    // Reads one HATCH record; 0 when the text does not start with it.
    int ReadDxf(DxfReader& in) override;
    // Nothing when exportFlag is 0. Advances handle by one.
    int WriteR12(DxfWriter& out) override;
    // Advances handle by two (group 330 carries handle + 1).
    int WriteR2000(DxfWriter& out) override;
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    int GetType() const override { return kAcadHatch; }

    // The extents of the boundary polyline (bulges included).
    CFRect GetExtents() const override;
    // Clips to the boundary polygon (bulged segments as 30-step arcs), then
    // fills it ("solid" in any case) or draws every pattern line as a family
    // of dashed parallels; leaves the whole device as the clip. Nothing on a
    // metafile, off the device, or for a boundary under three points. Prompt
    // 0 "注意：显示比例太小！" and an end to drawing when a family's spacing
    // times patternScale is below 0.1.
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    // PointsInRegion of the boundary vertices (bulges and view angles unused).
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;
    // One family of parallel lines |offsetY| apart across the line direction,
    // centred on the extents moved by the base point.
    void DrawPatternFamily(platform::draw::DrawContext* dc, const HATCH_PATTERN_DATA& line, const CFRect& extents,
                           CFCoor* coor, double dx, double dy);
    // Line k (of -n..n) of a family through (px, py), dashed forwards and
    // backwards from its staggered start.
    void DrawPatternLine(platform::draw::DrawContext* dc, double px, double py, double angle, const CFRect& extents,
                         int k, const HATCH_PATTERN_DATA& line, CFCoor* coor, int n, double dx, double dy);
    // v rounded to the nearest integer, halves toward minus infinity
    // (2.5 -> 2, -2.5 -> -3).
    static int NearestInt(double v);

    void SetElevation(double z) { elevationPoint = {0, 0, z}; }
    void SetExtrusion(double x, double y, double z) { extrusion = {x, y, z}; }
    void SetSolidFill(bool on) { solidFill = on ? 1 : 0; }
    void SetAssociative(bool on) { associative = on ? 1 : 0; }
    void SetPathCount(int n) { pathCount = n; }
    void SetHatchStyle(int n) { hatchStyle = n; }
    void SetLayerName(const char* name);
    const char* GetLayerName() const { return layer.c_str(); }
    int GetSolidFill() const { return solidFill; }
    int GetAssociative() const { return associative; }
    int GetPathCount() const { return pathCount; }
    int GetHatchStyle() const { return hatchStyle; }
    double GetElevation() const { return elevationPoint.z; }
    void GetExtrusion(double* x, double* y, double* z) const;
    void GetExtrusion(float* x, float* y, float* z) const;
    // The pattern fields; `name` receives at most 100 bytes.
    void GetPattern(int* type, char* name, double* angle, double* scale, int* isDouble, int* lineCount) const;
    void GetPattern(int* type, char* name, float* angle, float* scale, int* isDouble, int* lineCount) const;
    // Stores the pattern fields, then reads the pattern's lines from the
    // pattern file.
    void SetPattern(int type, const char* patternFile, const char* name, double angle, double scale,
                    bool isDouble);
    // Appends the lines of pattern patternName from a ".pat" file, converted
    // to drawing coordinates at patternScale and patternAngle.
    void setPartternItem(const char* patternFile);
    // Appends one pattern line (patternLineCount is not changed).
    void AddPatternLine(double angle, double baseX, double baseY, double offsetX, double offsetY, int dashCount,
                        const double* dashes);
    // A closed polyline path with bulges: as many vertices as x has values
    // (y and bulge must have as many; missing values count as 0).
    void SetBoundary(int type, const std::vector<double>& x, const std::vector<double>& y,
                     const std::vector<double>& bulge);
    void SetBoundary(int type, const std::vector<float>& x, const std::vector<float>& y,
                     const std::vector<float>& bulge);
    // Appends the vertices (narrowed) to the arrays; answers the number of
    // bulge values.
    int GetBoundary(int* type, std::vector<float>& x, std::vector<float>& y, std::vector<float>& bulge) const;
    void GetBoundary(int* type, std::vector<double>& x, std::vector<double>& y, std::vector<double>& bulge) const;

    // A four-corner boundary from the LINE entities at the given 1-based
    // positions of `entities`: the meeting points of every two lines,
    // without repeats, ordered upper-right, left of the two others,
    // lower-left, right of the two others.
    void SetBoundaryFromLines(int type, const int* positions, int count,
                              const std::vector<std::unique_ptr<ACAD_ENTITY>>& entities);

    DxfPoint3 elevationPoint{0, 0, 1};  // 10, 20, 30
    DxfPoint3 extrusion{0, 0, 1};       // 210, 220, 230
    std::string patternName;            // 2; "solid" (any case) is a solid fill
    int32_t solidFill = 1;              // 70
    int32_t associative = 1;            // 71
    int32_t pathCount = 0;              // 91
    int32_t hatchStyle = 1;             // 75
    int32_t patternType = 1;            // 76
    double patternAngle = 0;            // 52, degrees
    double patternScale = 1.0;          // 41
    int32_t patternDouble = 0;          // 77
    int32_t patternLineCount = 0;       // 78
    int32_t seedCount = 0;              // 98
    std::vector<double> seedX, seedY;   // 10, 20 after 98
    HATCH_BOUNDARY_DATA boundary;
    std::vector<std::unique_ptr<HATCH_PATTERN_DATA>> patternLines;

private:
    int Write(DxfWriter& out, int decimals, bool r2000);
    // Brings a hatch read in the object plane of the extrusion (0, 0, -1)
    // into the world's: its boundary, seeds and pattern lines mirrored about
    // the y axis, its elevation negated, its extrusion (0, 0, 1).
    void PlaceMirroredInWorld();
};

}  // namespace drawing
