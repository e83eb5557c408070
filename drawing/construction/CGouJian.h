#pragma once

// Editable drawing objects (components, 构件) and their layers. A CGouJian
// carries an id (type byte in bits 24-31, a per-type counter below), a tag
// kept for the derived kinds, a state (0 normal, 1 selected, 2 not shown),
// the name of its layer and a link to it; it shows itself through up to two
// drawings (normal and selected look) that it builds on first use with the
// derived kind's BuildDrawing and keeps until ResetDrawings. A layer is
// itself an object of type 153 living in the same container as the
// components (CObjectUndoContain).
//
// Each kind writes and reads itself as a packed little-endian record on a C
// stream; PeekType tells a reader which kind the next record is. Texts are
// GBK. User-interface thread only; g_strCurLayer is unguarded module state.

#include "drawing/model/CDxf3D.h"
#include "drawing/view/CFRect.h"
#include "platform/draw/DrawTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform::draw {
class DrawContext;
}

namespace drawing {

class ACAD_POLYLINE;
class CFCoor;
class CFRegion;
class CGouJianLayer;

// A grip or snap point in world coordinates.
struct CFPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
using CFPointArray = std::vector<CFPoint>;

// The name of the current layer: each new object takes it as its layer name.
// "0" when the library is loaded; the layer dialog changes it.
extern std::string g_strCurLayer;

// Snap-point kinds asked of CollectSnapPoints and the snap helpers.
inline constexpr int kSnapEnds = 1;    // end points, vertices, centres
inline constexpr int kSnapMiddle = 2;  // middle points
inline constexpr int kSnapThirds = 4;  // points at a third and two thirds

class CGouJian {
public:
    // The type byte of layers.
    static constexpr uint8_t kLayerType = 153;
    // Longest layer name read from a record; the rest of a longer one is skipped.
    static constexpr std::size_t kMaxLayerNameBytes = 1023;

    // Id, tag and state 0; the layer name from g_strCurLayer; no layer, no drawings.
    CGouJian();
    // Copies id, tag and state only; the rest as a new object.
    CGouJian(const CGouJian& other);
    CGouJian& operator=(const CGouJian&) = delete;
    virtual ~CGouJian();

    // ---- virtual operations ------------------------------------------------------

    virtual void SetState(uint8_t state) { m_nState = state; }
    // Sets the drawing's current colour to the layer's colour index and
    // answers it; -1 (drawing untouched) for layer "0" or no layer.
    virtual int ApplyLayerColor(CDXF_3D* drawing);
    // Draws the object's drawing through the view at the view's angles, and
    // in state 1 a grip mark at each grip point; 0 when the object is not
    // visible or has no drawing (state 2), else 1.
    virtual int Draw(platform::draw::DrawContext* dc, CFCoor* view);
    // Region and rectangle tests of the drawing at the view's angles (mode 1:
    // wholly inside; any other: some part); 0 when not visible or no drawing.
    virtual int IsInRegion(const CFRegion& region, int mode, const CFCoor& view);
    virtual int IsInRect(const CFRect& rect, int mode, const CFCoor& view);
    // The drawing's view extents at the view's angles (visibility not
    // looked at); (0, 0, 0, 0) without a drawing. Answers out.
    virtual CFRect& GetViewExtents(CFRect& out, const CFCoor& view);
    // Deletes both drawings so that the next use rebuilds them; 1.
    virtual int ResetDrawings();
    // The index of the first grip point whose device point lies in the 6 x 6
    // box about p (left and top edges in, right and bottom out); -1 when
    // none does, the object is not visible or not selected.
    virtual int HitGrip(platform::draw::Point p, const CFCoor& view);
    // Appends the snap points of the drawing's entities asked by the flags
    // (kSnapEnds, kSnapMiddle, kSnapThirds); 0 when not visible or no drawing.
    virtual int CollectSnapPoints(int flags, CFPointArray& points);
    // Puts the object's entities into the drawing (the state tells which look).
    virtual int BuildDrawing(CDXF_3D* drawing) = 0;
    // A new object of the same kind.
    virtual std::unique_ptr<CGouJian> Clone() const = 0;
    // Appends the grip points (world coordinates); the base adds none: 0.
    virtual int GetGripPoints(CFPointArray& points);
    // Three operations the derived kinds give a meaning; the base versions
    // do nothing and answer 1, -1 and -1.
    virtual int KindOperation(int code, void* first, void* second);
    virtual int KindQuery(void* argument);
    virtual int KindQuery2(void* argument);
    // Reads the record at the stream's position: 1, or 0 (object unchanged)
    // when the stream ends early.
    virtual int Read(FILE* file);
    // Writes the record: 1, or 0 when the stream refused bytes.
    virtual int Write(FILE* file) const;

    // ---- non-virtual members -----------------------------------------------------

    // The drawing of the state (0 normal, 1 selected, others none), built on
    // first use; null for other states or when it cannot be made.
    CDXF_3D* GetDrawing();
    // 1 without a layer, else the layer's on flag (as 0 or 1).
    int IsVisible() const;
    uint8_t GetType() const { return uint8_t(m_nId >> 24); }
    // Replaces the type byte of the id, keeping its counter; answers the new id.
    uint32_t SetType(uint8_t type);
    // Copies id, tag and state.
    void CopyFrom(const CGouJian& other);
    // The type byte of the record at the stream's position, which is left
    // where it was; -1 when fewer than 4 bytes are left.
    static int PeekType(FILE* file);

    uint32_t m_nId = 0;
    uint32_t m_nTag = 0;
    uint8_t m_nState = 0;
    std::string m_strLayerName;
    CGouJianLayer* m_pLayer = nullptr;  // not owned; a layer points to itself

protected:
    // The fields of the record every kind starts with.
    struct RecordHead {
        uint32_t id = 0;
        uint32_t tag = 0;
        uint8_t state = 0;
        std::string layerName;
    };
    static bool ReadHead(FILE* file, RecordHead& head);
    void TakeHead(const RecordHead& head);
    bool WriteHead(FILE* file) const;

private:
    std::unique_ptr<CDXF_3D> m_pNormalDrawing;
    std::unique_ptr<CDXF_3D> m_pSelectedDrawing;
};

// A layer: name (29 bytes of text at most), colour index, on flag, linetype
// and the current-layer mark (never written).
class CGouJianLayer : public CGouJian {
public:
    static constexpr std::size_t kNameBytes = 30;

    // Name "0", colour 0, on, "CONTINUOUS", not current.
    CGouJianLayer();
    ~CGouJianLayer() override;

    // Adds nothing: 0.
    int BuildDrawing(CDXF_3D* drawing) override;
    // A new layer with this one's id, tag, state, mark, name, colour, on
    // flag and linetype.
    std::unique_ptr<CGouJian> Clone() const override;
    int Read(FILE* file) override;
    int Write(FILE* file) const override;

    // Copies id, tag, state, current mark, name, colour, on flag and linetype.
    void CopyFrom(const CGouJianLayer& other);
    // Sets the name, cut to 29 bytes at a character boundary.
    void SetName(const std::string& name);

    int32_t m_bCurrent = 0;
    char m_szName[kNameBytes] = "0";
    int32_t m_nColor = 0;
    int32_t m_bOn = 1;
    char m_szLineType[kNameBytes] = "CONTINUOUS";
};

// ---- snap-point helpers: each appends to the array and answers 1 ----------------------

// a + (b - a) · t for x, y and z.
CFPoint LerpPoint3f(const CFPoint& a, const CFPoint& b, float t);
// The point of the arc (degrees) at the fraction t of its sweep, z 0.
CFPoint ArcPointAt(float cx, float cy, float r, float startAngle, float endAngle, float t);
int AddLineSnapPoints(const CFPoint& p1, const CFPoint& p2, int flags, CFPointArray& points);
int AddArcSnapPoints(float cx, float cy, float r, float startAngle, float endAngle, int flags,
                     CFPointArray& points);
int AddPolylineSnapPoints(const ACAD_POLYLINE& polyline, int flags, CFPointArray& points);

}  // namespace drawing
