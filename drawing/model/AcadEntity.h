#pragma once

// ACAD_ENTITY: the base of every drawable object of a drawing. It holds the
// fields that every entity has (layer, linetype, colour, handle, the RKEX
// extended values), reads and writes the RKEX extended data, and looks names
// up in the tables and blocks of its owning drawing.
//
// Type codes (GetType): 0 POINT, 1 LINE, 2 TEXT, 3 CIRCLE, 4 ARC, 5 POLYLINE,
// 6 SOLID, 7 3DFACE, 8 INSERT, 9 DIMENSION, 10 HATCH, 11 IMAGE, 12 WIPEOUT,
// 13 BLOCK and the base itself.
//
// Colour numbers: 0..255 the DXF palette, 256 by layer (written), -1 not
// given (drawn by layer, never written), any other negative -n the Windows
// colour value n.

#include "drawing/view/CFRect.h"
#include "platform/draw/DrawTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::draw {
class DrawContext;
}

namespace drawing {

class CFCoor;
class CFRegion;

class DXF;
class DxfReader;
class DxfWriter;
class ACAD_BLOCK;
class ACAD_LAYER;
class ACAD_LTYPE;
class ACAD_STYLE;

enum AcadEntityType : int {
    kAcadPoint = 0,
    kAcadLine = 1,
    kAcadText = 2,
    kAcadCircle = 3,
    kAcadArc = 4,
    kAcadPolyline = 5,
    kAcadSolid = 6,
    kAcad3DFace = 7,
    kAcadInsert = 8,
    kAcadDimension = 9,
    kAcadHatch = 10,
    kAcadImage = 11,
    kAcadWipeout = 12,
    kAcadBlock = 13,
};

class ACAD_ENTITY {
public:
    ACAD_ENTITY();
    virtual ~ACAD_ENTITY() = default;
    ACAD_ENTITY(const ACAD_ENTITY&) = default;
    ACAD_ENTITY& operator=(const ACAD_ENTITY&) = default;

    // Reads one record of the entity's kind; 1 read, 0 not this record.
    virtual int ReadDxf(DxfReader& in);
    // Writes the R12 form; always 1 (the base writes nothing).
    virtual int WriteR12(DxfWriter& out);
    // Writes the R2000 form; always 1 (the base writes nothing).
    virtual int WriteR2000(DxfWriter& out);
    // Takes a pair that the entity's reader does not know: at "1000" "RKEX"
    // it reads the RKEX group up to "1002" "}" into the extended values (the
    // pair buffers are reused); any other pair is ignored. Always 1.
    virtual int ReadXData(int32_t& code, std::string_view& value, DxfReader& in);
    // Writes the RKEX extended data when exValue1 is not 0. Always 1.
    virtual int WriteXData(DxfWriter& out);
    // The type code.
    virtual int GetType() const { return kAcadBlock; }
    // The per-axis maximum of the stored 3-D points (base: zeros).
    virtual void GetMaxPoint(float out[3]) const;
    // The per-axis minimum of the stored 3-D points (base: zeros).
    virtual void GetMinPoint(float out[3]) const;

    // Moves the entity: every stored point p becomes R·p, then S·p, then
    // p + offset (each step only when its array is given; R and S are 3 x 3
    // row by row), and the lengths that scale are multiplied by S[0]. 1 when
    // the class can be moved (the base: 0, nothing changed).
    virtual int TransformD(const double* rotation, const double* offset, const double* scale);
    // TransformD with single-precision matrices.
    virtual int TransformF(const float* rotation, const float* offset, const float* scale);

    // ---- measuring, drawing and picking ---------------------------------------
    // Coordinates are the view plane's: "projected" points are the stored
    // points seen at the view angles rotation and tilt (radians).

    // The box of the stored geometry in the x-y plane (base: empty).
    virtual CFRect GetExtents() const;
    // The box of the geometry projected at the view angles (base: empty).
    virtual CFRect GetViewExtents(double rotation, double tilt) const;
    // Draws the entity shifted by (dx, dy) through the view transform onto
    // g_clipDC's drawing context; dc receives the grip marks (base: nothing).
    virtual void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy);
    // Draws the geometry projected at the view angles (base: nothing).
    virtual void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt);
    // Selection of the projected geometry: mode 1 window (wholly inside),
    // 0 crossing (inside or meeting the boundary); nonzero when selected.
    virtual int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt);
    // IsInRegion of the rectangle's region.
    virtual int IsInRect(const CFRect& rect, int mode, double rotation, double tilt);
    // Draws the stored geometry with OpenGL into the current context, world
    // (x, y, z) sent as (x, z, −y) / 1000 (base: nothing).
    virtual void DrawGL();

    // The device colour of a colour number on g_clipDC's context: by layer for
    // 256 and -1 (kMissingLayerColour when the layer is missing), the palette
    // for 0..255, the Windows colour n for −n; black on a metafile while the
    // metafile colours are off; the inverse when it equals the background.
    platform::draw::ColorRef GetPenColour(int colour) const;
    // The same without any device rule.
    platform::draw::ColorRef GetRGBColour(int colour) const;
    // 2 (dotted) when highlighted, else 0 (solid).
    int GetPenStyle() const { return highlight != 0 ? 2 : 0; }
    // The linetype's elements × scale × the owner's $LTSCALE in whole device
    // units (gaps negative); empty for "CONTINUOUS".
    std::vector<int> GetDashPattern(const ACAD_LTYPE& lineType, const CFCoor& coor, double scale) const;

    // Transforms one stored point in place (see TransformD). Always 1.
    static int TransformPointD(double* x, double* y, double* z, const double* rotation, const double* offset,
                               const double* scale);
    static int TransformPointDF(double* x, double* y, double* z, const float* rotation, const float* offset,
                                const float* scale);

    // Clears owner, id, highlight and the extended values, sets exportFlag 1
    // and draws a new handle; layer, linetype and colour are left alone.
    void Reset();

    // The first text style of the owner called `name`; null with the note
    // "找不到字型%s!" when there is none (or no owner).
    ACAD_STYLE* FindStyle(const std::string& name) const;
    // The first layer of the owner called `name`; null with "找不到层%s!".
    ACAD_LAYER* FindLayer(const std::string& name) const;
    // The linetype record for `name`: "BYLAYER" means the linetype of the
    // entity's layer (null, after FindLayer's note, when that layer is
    // missing); "BYBLOCK" without a record of its own gives CONTINUOUS; a
    // name not in the table gives record 0, without a note.
    ACAD_LTYPE* FindLType(const std::string& name) const;
    // The first block of the owner called `name`; null when none.
    ACAD_BLOCK* FindBlock(const std::string& name) const;

    int SetExValue1(uint32_t value);
    uint32_t GetExValue1() const { return exValue1; }
    // exValue2 = A << 26 | (B & 127) << 19 | (C & 1023) << 9.
    int SetExValue2(uint32_t a, uint32_t b, uint32_t c);
    uint32_t GetExValue2A() const { return exValue2 >> 26; }
    uint32_t GetExValue2B() const { return (exValue2 >> 19) & 127u; }
    uint32_t GetExValue2C() const { return (exValue2 >> 9) & 1023u; }
    // exValue3 = (A & 127) << 25 | (B & 15) << 21 | (C & 32767) << 6 | (D & 63).
    int SetExValue3(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    uint32_t GetExValue3A() const { return exValue3 >> 25; }
    uint32_t GetExValue3B() const { return (exValue3 >> 21) & 15u; }
    uint32_t GetExValue3C() const { return (exValue3 >> 6) & 32767u; }
    uint32_t GetExValue3D() const { return exValue3 & 63u; }

    DXF* owner = nullptr;     // owning drawing, not owned; set before lookups
    uint32_t id = 0;          // the building interface's entity id; not in files
    uint32_t highlight = 0;   // nonzero: drawn highlighted
    int32_t exportFlag = 1;   // set by the R12 save; 0 keeps hatches out of R12 files
    std::string layer;        // 8
    std::string lineType;     // 6
    int32_t color = -1;       // 62
    uint32_t handle = 0;      // 5 in R2000 forms
    uint32_t exValue1 = 0;    // RKEX values; exValue1 0 = no RKEX data
    uint32_t exValue2 = 0;
    uint32_t exValue3 = 0;

protected:
    // Writes "  0" name, "  8" layer, "  6" linetype unless "BYLAYER" and
    // " 62" colour when 0 or more.
    void WriteCommonR12(DxfWriter& out, const char* recordName) const;
    // The same with "  5" handle and "100" "AcDbEntity" after the name.
    void WriteCommonR2000(DxfWriter& out, const char* recordName) const;
    // Stores the 8, 6 and 62 groups; true when the code was one of them.
    bool ReadCommonGroup(int32_t code, std::string_view value);
    // Takes the source's layer, linetype, colour and extended values.
    void CopyAttributes(const ACAD_ENTITY& source);
};

// The colour GetPenColour gives a by-layer entity whose layer is missing.
inline constexpr platform::draw::ColorRef kMissingLayerColour = platform::draw::ColorRef(-100000);

// The process-wide metafile-colours switch: while it is 0, entities drawn on
// a printer or into a metafile are black. SetMetafileColours answers 1.
int SetMetafileColours(int on);
int GetMetafileColours();

}  // namespace drawing
