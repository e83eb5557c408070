#pragma once

// The simple entities: POINT, LINE, TEXT, CIRCLE, ARC, POLYLINE with its
// vertex records, SOLID and 3DFACE. Each class's reset (run by its
// constructor and at the start of each read) gives the values listed beside
// its fields, clears owner and draws a new handle. Copy assignment takes
// every field, owner and handle included. Reals read from DXF text keep
// double precision. Angles are degrees.

#include "drawing/model/AcadEntity.h"

#include <string>
#include <string_view>
#include <vector>

namespace drawing {

struct DxfPoint3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Writes a point as the groups " 1n", " 2n", " 3n" of the digit `index`
// ('0' gives 10, 20, 30).
void WriteDxfPoint(DxfWriter& out, const DxfPoint3& point, char index, int decimals);
// Stores a group 1n, 2n or 3n of the digit `index` ('0' takes 10, 20, 30)
// into the point; false when the code is none of them.
bool ReadDxfPointGroup(int32_t code, std::string_view value, char index, DxfPoint3& point);

class ACAD_POINT : public ACAD_ENTITY {
public:
    ACAD_POINT();
    void Reset();
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    int GetType() const override { return kAcadPoint; }
    void DrawGL() override;
    CFRect GetExtents() const override;
    CFRect GetViewExtents(double rotation, double tilt) const override;
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt) override;
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;
    void GetMaxPoint(float out[3]) const override;
    void GetMinPoint(float out[3]) const override;

    DxfPoint3 position;  // 10, 20, 30
};

class ACAD_LINE : public ACAD_ENTITY {
public:
    ACAD_LINE();
    void Reset();
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    int GetType() const override { return kAcadLine; }
    void DrawGL() override;
    CFRect GetExtents() const override;
    CFRect GetViewExtents(double rotation, double tilt) const override;
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt) override;
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;
    void GetMaxPoint(float out[3]) const override;
    void GetMinPoint(float out[3]) const override;

    DxfPoint3 start;              // 10, 20, 30
    DxfPoint3 end{1.0, 1.0, 1.0}; // 11, 21, 31
    double ltScale = 1.0;         // 48
};

class ACAD_TEXT : public ACAD_ENTITY {
public:
    static constexpr std::size_t kTextBytes = 500;

    ACAD_TEXT();
    void Reset();
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    int GetType() const override { return kAcadText; }
    CFRect GetExtents() const override;
    CFRect GetViewExtents(double rotation, double tilt) const override;
    // Draws with the SHX engine, the GDI+ drawer or (in a metafile) a GDI
    // font, by the style's font; the box starts at the insertion point
    // whatever the justification.
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt) override;
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;
    // Width in drawing units ("%%" read as "%"); 0 without an owner.
    float GetTextWidth() const;
    // The corners of the text's box; turned only for rotations above 0.001
    // degrees. Always 1.
    int GetCorners(float xs[4], float ys[4]) const;
    // Offset from the alignment point to the text's start for its justification.
    int GetAlignOffset(float width, float* dx, float* dy) const;
    // Draws the text in OpenGL with the text engine's outline font.
    void DrawTextGL(void* context);
    // 1 when the text holds only spaces (or nothing).
    int IsBlank() const;

    int32_t widthFactorRead = 0;   // 1 when the last read met group 41; kept by Reset
    DxfPoint3 insertion;           // 10, 20, 30
    double height = double(0.2f);  // 40
    std::string text;              // 1, at most 499 bytes
    std::string style = "STANDARD";  // 7
    double rotation = 0.0;         // 50
    double widthFactor = 0.75;     // 41
    int32_t hAlign = 0;            // 72
    int32_t vAlign = 0;            // 73
    DxfPoint3 alignPoint;          // 11, 21, 31
    int32_t opaque = 0;            // drawn on an opaque background; not in DXF
    int32_t italic = 0;            // italic Windows font; not in DXF
};

// A text value as written: empty when the text holds a line feed, else each
// byte from 130 to 143 written as "%%" and its three digits.
std::string EncodeDxfText(std::string_view text);
// A value as read: "%%130" to "%%143" become their single byte.
std::string DecodeDxfText(std::string_view value);

class ACAD_CIRCLE : public ACAD_ENTITY {
public:
    ACAD_CIRCLE();
    void Reset();
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    int GetType() const override { return kAcadCircle; }
    CFRect GetExtents() const override;
    CFRect GetViewExtents(double rotation, double tilt) const override;
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt) override;
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;

    DxfPoint3 centre;      // 10, 20, 30
    double radius = 1.0;   // 40
    double ltScale = 1.0;  // 48
};

class ACAD_ARC : public ACAD_ENTITY {
public:
    ACAD_ARC();
    void Reset();
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    int GetType() const override { return kAcadArc; }
    void DrawGL() override;
    CFRect GetExtents() const override;
    CFRect GetViewExtents(double rotation, double tilt) const override;
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt) override;
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;

    DxfPoint3 centre;          // 10, 20, 30
    double radius = 1.0;       // 40
    double startAngle = 0.0;   // 50
    double endAngle = 90.0;    // 51
    double ltScale = 1.0;      // 48
};

class ACAD_POLYLINE : public ACAD_ENTITY {
public:
    // One vertex: a plain record, copied whole (handle included).
    struct VERTEX_DATA {
        VERTEX_DATA();
        void Reset();
        // Reads "  0" "VERTEX" and its groups, keeping the preset widths
        // unless the record gives its own; 0 when the text does not start
        // with it.
        int ReadDxf(DxfReader& in);
        // The R12 form: no handle, no extended data; the face corners
        // (71-74) only when the record has any. The point with
        // `pointDecimals` decimals.
        int WriteR12(DxfWriter& out, int pointDecimals = 6) const;
        // True for the face record of a polyface mesh: flag 128 without 64.
        bool IsFaceRecord() const { return (flags & 192) == 128; }
        // True when any face corner is set.
        bool HasFaceCorners() const;

        std::string layer = "0";
        std::string lineType = "BYLAYER";
        int32_t color = -1;
        uint32_t handle = 0;
        double x = 0.0, y = 0.0, z = 0.0;  // 10, 20, 30
        double startWidth = 0.0;           // 40
        double endWidth = 0.0;             // 41
        double bulge = 0.0;                // 42
        int32_t flags = 0;                 // 70: 64 mesh vertex, 128 face record of a polyface mesh
        // The corners of a face record (71-74): 1-based positions of the
        // mesh vertices, negative for an edge that is not drawn, 0 unused.
        int32_t faceCorners[4] = {0, 0, 0, 0};
    };

    ACAD_POLYLINE();
    void Reset();
    // Reads a POLYLINE header, its VERTEX records and the SEQEND that ends
    // them. A header followed directly by SEQEND (or by another record) gives
    // a polyline without vertices and leaves the following records readable.
    // An LWPOLYLINE record is read as well (see ReadLwPolyline).
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    // A planar 2-D polyline (IsLightweight) is written as an LWPOLYLINE: its
    // z as the elevation, no vertex attributes, no extended data. Any other
    // (3-D polylines, polygon and polyface meshes, curve- and spline-fit
    // polylines, vertices of their own layer, linetype or colour, or at
    // several heights) is written as POLYLINE, VERTEX records and SEQEND,
    // each with a handle of its own: the handle field is left one past the
    // SEQEND's handle.
    int WriteR2000(DxfWriter& out) override;
    // True when the LWPOLYLINE form holds the polyline whole but for its
    // extended data and default widths: no flag other than closed (1) and
    // linetype generation (128), no vertex flags, every vertex at one height,
    // on the polyline's layer and with its linetype and colour or none of
    // its own ("BYLAYER", -1). Read back, such vertices take the polyline's.
    bool IsLightweight() const;
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    int GetType() const override { return kAcadPolyline; }
    void DrawGL() override;
    CFRect GetExtents() const override;
    CFRect GetViewExtents(double rotation, double tilt) const override;
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt) override;
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;
    void GetMaxPoint(float out[3]) const override;
    void GetMinPoint(float out[3]) const override;

    // Resets this polyline and copies the source's attributes, widths, flags,
    // ltScale, highlight, id, extended values and vertices; owner stays null.
    void CopyGeometry(const ACAD_POLYLINE& source);
    // CopyGeometry, and the owner too.
    void CopyAll(const ACAD_POLYLINE& source);

    double startWidth = 0.0;  // 40: default width of new vertices
    double endWidth = 0.0;    // 41
    int32_t flags = 0;        // 70; 1 closed, 8 3-D, 16 polygon mesh, 64 polyface mesh
    std::vector<VERTEX_DATA> vertices;
    double ltScale = 1.0;     // 48
    // 71 and 72: the vertex counts M and N of a polygon mesh; the numbers of
    // mesh vertices and faces of a polyface mesh. 0 when not given.
    int32_t meshCountM = 0;
    int32_t meshCountN = 0;
    // The extrusion direction (210, 220, 230) of a 2-D polyline read in a
    // plane other than the world's, as read; (0, 0, 0) when there is none or
    // the polyline was moved otherwise than by an offset since. The
    // vertices hold world coordinates all the same; the writers give such a
    // polyline in this plane again, so that other programs place it there
    // and each save writes the direction as the last one did.
    DxfPoint3 readPlane;

private:
    // Reads an LWPOLYLINE record: 10 and 20 start and end each vertex (with
    // its 40, 41 and 42), 38 gives every vertex its z, 43 the constant
    // width of vertices that give none, 70 the flags. The default widths
    // become 43, or the first vertex's widths.
    int ReadLwPolyline(DxfReader& in);
    // The LWPOLYLINE form.
    void WriteLwPolyline(DxfWriter& out);
    // Writes the counts 71 and 72 that are not 0: those of a polyface mesh
    // counted from its records, else the stored ones.
    void WriteMeshCounts(DxfWriter& out) const;
};

// The shape shared by SOLID and 3DFACE: four corners (10..33), with the
// reading and writing that the two differ in only by record name and marker.
class AcadCornerEntity : public ACAD_ENTITY {
public:
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    void Reset();
    void GetMaxPoint(float out[3]) const override;
    void GetMinPoint(float out[3]) const override;
    CFRect GetExtents() const override;
    CFRect GetViewExtents(double rotation, double tilt) const override;
    // Draws the corners projected at the view angles.
    void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt) override;
    // The projected corners in outline order (a triangle when corners 3 and 4
    // meet) tested with PointsInRegion.
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;

    DxfPoint3 corners[4];

protected:
    // Reads the record's corners: a planar record (SOLID) gives them in the
    // coordinates of its extrusion direction, a 3-D face in the world's.
    // `edgeFlags`, when given, takes group 70.
    int ReadCorners(DxfReader& in, const char* recordName, bool planar, int32_t* edgeFlags = nullptr);
    void WriteCornersR12(DxfWriter& out, const char* recordName) const;
    void WriteCornersR2000(DxfWriter& out, const char* recordName, const char* marker) const;
};

class ACAD_SOLID : public AcadCornerEntity {
public:
    ACAD_SOLID();
    // Reads a SOLID record, or a TRACE record, which has the same groups.
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int GetType() const override { return kAcadSolid; }
    void DrawGL() override;
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
};

class ACAD_3DFACE : public AcadCornerEntity {
public:
    ACAD_3DFACE();
    // The corner entity's reset; every edge visible.
    void Reset();
    // Reads the corners and the invisible edges (70).
    int ReadDxf(DxfReader& in) override;
    // Both forms write group 70 only when an edge is invisible.
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int GetType() const override { return kAcad3DFace; }
    // Both draw the visible edges only.
    void DrawGL() override;
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;

    // True when edge `edge` (0 to 3: from corner edge to the next one) is
    // drawn.
    bool EdgeVisible(int edge) const { return (invisibleEdges & (1 << edge)) == 0; }

    // 70: bits 1, 2, 4 and 8 mark the first to fourth edge invisible, as
    // other programs hide the inner edges of faces that make a surface.
    int32_t invisibleEdges = 0;
};

}  // namespace drawing
