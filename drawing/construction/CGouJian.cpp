/*
 * Implements the common base of the editable objects, the layer kind, and the helpers that compute
 * snap points. Drawing, region tests, extents and snapping all go through GetDrawing, which builds
 * and keeps one drawing for each of the states 0 and 1, so a change of the object's data shows
 * only after ResetDrawings. Records are read into locals first and taken over only when complete,
 * and the read order must match the write order field by field. Snap points are derived from the
 * entities of the built drawing, not from the object's own data.
 */
#include "drawing/construction/CGouJian.h"

#include "drawing/FieldScanner.h"
#include "drawing/construction/PackedRecordIo.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/EntityDrawing.h"
#include "platform/os/TextCodec.h"

#include <cmath>
#include <cstring>

namespace drawing {

// Both constructors read this, so a change affects only objects made afterwards.
std::string g_strCurLayer = "0";

// ---- CGouJian -----------------------------------------------------------------------

CGouJian::CGouJian() : m_strLayerName(g_strCurLayer) {}

// The copy keeps the original's id but takes the current layer's name and has no layer link. It
// needs an id of its own before it can stand beside the original in a container that looks objects
// up by id.
CGouJian::CGouJian(const CGouJian& other)
    : m_nId(other.m_nId), m_nTag(other.m_nTag), m_nState(other.m_nState), m_strLayerName(g_strCurLayer) {}

CGouJian::~CGouJian() = default;

int CGouJian::ApplyLayerColor(CDXF_3D* drawing) {
    if (m_pLayer == nullptr || drawing == nullptr || std::strcmp(m_pLayer->m_szName, "0") == 0) return -1;
    drawing->SetColorIndex(m_pLayer->m_nColor);
    return m_pLayer->m_nColor;
}

// Each of the two states has its own slot, so a change of state needs no rebuild. The slot is
// filled only after BuildDrawing returns, so a BuildDrawing that called GetDrawing, or a method
// using it, in the same state would recurse without end. The result of BuildDrawing is not looked
// at: an empty drawing is kept like any other.
CDXF_3D* CGouJian::GetDrawing() {
    std::unique_ptr<CDXF_3D>* slot = nullptr;
    if (m_nState == 0) slot = &m_pNormalDrawing;
    if (m_nState == 1) slot = &m_pSelectedDrawing;
    if (slot == nullptr) return nullptr;
    if (*slot == nullptr) {
        std::unique_ptr<CDXF_3D> drawing = CreateDxf3D();
        if (drawing == nullptr) return nullptr;
        drawing->AddDefaultLTypes();
        BuildDrawing(drawing.get());
        *slot = std::move(drawing);
    }
    return slot->get();
}

// The conditional operator binds loosest, so the whole "or" is its condition: no layer, or a layer
// that is on, gives 1.
int CGouJian::IsVisible() const { return m_pLayer == nullptr || m_pLayer->m_bOn != 0 ? 1 : 0; }

int CGouJian::Draw(platform::draw::DrawContext* dc, CFCoor* view) {
    if (IsVisible() == 0 || view == nullptr) return 0;
    CDXF_3D* drawing = GetDrawing();
    if (drawing == nullptr) return 0;
    drawing->Draw(dc, view, view->rotation, view->tilt);
    // Grips are drawn after the drawing so that they lie on top of it.
    if (m_nState == 1) {
        CFPointArray grips;
        GetGripPoints(grips);
        for (const CFPoint& grip : grips) {
            const float world[3] = {grip.x, grip.y, grip.z};
            platform::draw::Point device;
            view->WorldToScreen(world, device);
            DrawGripMark(dc, device);
        }
    }
    return 1;
}

int CGouJian::IsInRegion(const CFRegion& region, int mode, const CFCoor& view) {
    if (IsVisible() == 0) return 0;
    CDXF_3D* drawing = GetDrawing();
    if (drawing == nullptr) return 0;
    return drawing->IsInRegion(region, mode, view.rotation, view.tilt) ? 1 : 0;
}

int CGouJian::IsInRect(const CFRect& rect, int mode, const CFCoor& view) {
    if (IsVisible() == 0) return 0;
    CDXF_3D* drawing = GetDrawing();
    if (drawing == nullptr) return 0;
    return drawing->IsInPolygon(rect, mode, view.rotation, view.tilt) ? 1 : 0;
}

CFRect& CGouJian::GetViewExtents(CFRect& out, const CFCoor& view) {
    CDXF_3D* drawing = GetDrawing();
    out = drawing != nullptr ? drawing->GetViewExtents(view.rotation, view.tilt) : CFRect();
    return out;
}

// To be called after changing data that BuildDrawing uses, as GetDrawing does not notice such
// changes. Pointers obtained from GetDrawing earlier are invalid afterwards.
int CGouJian::ResetDrawings() {
    m_pNormalDrawing.reset();
    m_pSelectedDrawing.reset();
    return 1;
}

int CGouJian::HitGrip(platform::draw::Point p, const CFCoor& view) {
    if (IsVisible() == 0 || m_nState != 1) return -1;
    CFPointArray grips;
    GetGripPoints(grips);
    for (std::size_t i = 0; i < grips.size(); ++i) {
        const float world[3] = {grips[i].x, grips[i].y, grips[i].z};
        platform::draw::Point q;
        view.WorldToScreen(world, q);
        // The box is half open: with p.x = 100, a grip at 97 is hit and one at 103 is not. The
        // first match wins, so of two grips at one place the lower index is answered.
        if (p.x - 3 <= q.x && q.x < p.x + 3 && p.y - 3 <= q.y && q.y < p.y + 3) return int(i);
    }
    return -1;
}

namespace {

CFPoint gouJianPoint(const DxfPoint3& p) { return {float(p.x), float(p.y), float(p.z)}; }

}  // namespace

// Works on the drawing of the present state and appends in entity order without removing
// duplicates or clearing the array. An entity of none of the tested classes adds nothing, and a
// circle offers only its centre.
int CGouJian::CollectSnapPoints(int flags, CFPointArray& points) {
    if (IsVisible() == 0) return 0;
    CDXF_3D* drawing = GetDrawing();
    if (drawing == nullptr) return 0;
    for (const auto& entity : drawing->entities) {
        if (const auto* point = dynamic_cast<const ACAD_POINT*>(entity.get())) {
            if (flags & kSnapEnds) points.push_back(gouJianPoint(point->position));
        } else if (const auto* line = dynamic_cast<const ACAD_LINE*>(entity.get())) {
            AddLineSnapPoints(gouJianPoint(line->start), gouJianPoint(line->end), flags, points);
        } else if (const auto* circle = dynamic_cast<const ACAD_CIRCLE*>(entity.get())) {
            if (flags & kSnapEnds) points.push_back(gouJianPoint(circle->centre));
        } else if (const auto* arc = dynamic_cast<const ACAD_ARC*>(entity.get())) {
            AddArcSnapPoints(float(arc->centre.x), float(arc->centre.y), float(arc->radius), float(arc->startAngle),
                             float(arc->endAngle), flags, points);
        } else if (const auto* polyline = dynamic_cast<const ACAD_POLYLINE*>(entity.get())) {
            AddPolylineSnapPoints(*polyline, flags, points);
        } else if (const auto* corners = dynamic_cast<const AcadCornerEntity*>(entity.get())) {
            // The modulo closes the outline with the edge from corner 3 back to corner 0. Each
            // corner belongs to two edges, so with kSnapEnds it is appended twice.
            for (int i = 0; i < 4; ++i)
                AddLineSnapPoints(gouJianPoint(corners->corners[i]), gouJianPoint(corners->corners[(i + 1) % 4]),
                                  flags, points);
        }
    }
    return 1;
}

int CGouJian::GetGripPoints(CFPointArray&) { return 0; }
int CGouJian::KindOperation(int, void*, void*) { return 1; }
int CGouJian::KindQuery(void*) { return -1; }
int CGouJian::KindQuery2(void*) { return -1; }

// For example id 0x05000012 with type 153 (0x99) becomes 0x99000012. An object already in a
// container must not be changed this way, since the container's index still holds the old id.
uint32_t CGouJian::SetType(uint8_t type) {
    m_nId = (uint32_t(type) << 24) | (m_nId & 0xFFFFFFu);
    return m_nId;
}

// The layer name, the layer link and the built drawings stay as they were in this object.
void CGouJian::CopyFrom(const CGouJian& other) {
    m_nId = other.m_nId;
    m_nTag = other.m_nTag;
    m_nState = other.m_nState;
}

// The id is the first field of each record and its top byte is the type, so reading four bytes and
// stepping back four is enough. The stream must therefore be seekable.
int CGouJian::PeekType(FILE* file) {
    uint32_t id = 0;
    if (!packed::ReadU32(file, id)) return -1;
    std::fseek(file, -4, SEEK_CUR);
    return int(id >> 24);
}

// Fills only the caller's struct, so a derived Read can fail later in the record with the object
// still untouched.
bool CGouJian::ReadHead(FILE* file, RecordHead& head) {
    if (!packed::ReadU32(file, head.id) || !packed::ReadU32(file, head.tag) || !packed::ReadU8(file, head.state))
        return false;
    if (ReadStringField(file, &head.layerName, true) == 0) return false;
    // The cut is made after the whole string was read, so the stream already stands at the next
    // field.
    if (head.layerName.size() > kMaxLayerNameBytes) head.layerName.resize(kMaxLayerNameBytes);
    return true;
}

void CGouJian::TakeHead(const RecordHead& head) {
    m_nId = head.id;
    m_nTag = head.tag;
    m_nState = head.state;
    m_strLayerName = head.layerName;
}

bool CGouJian::WriteHead(FILE* file) const {
    return packed::WriteU32(file, m_nId) && packed::WriteU32(file, m_nTag) && packed::WriteU8(file, m_nState) &&
           WriteStringField(file, m_strLayerName, true) != 0;
}

// Only the layer's name is restored. The link m_pLayer is set when the object is added with
// CObjectUndoContain::AddWithUndo, and drawings built earlier are not reset here.
int CGouJian::Read(FILE* file) {
    RecordHead head;
    if (!ReadHead(file, head)) return 0;
    TakeHead(head);
    return 1;
}

// Writing stops at the first field that fails, and the fields before it remain in the stream.
int CGouJian::Write(FILE* file) const { return WriteHead(file) ? 1 : 0; }

// ---- CGouJianLayer ---------------------------------------------------------------------

CGouJianLayer::CGouJianLayer() = default;
CGouJianLayer::~CGouJianLayer() = default;

int CGouJianLayer::BuildDrawing(CDXF_3D*) { return 0; }

// The clone has the same id as this layer and a null m_pLayer; whoever adds it must set the link
// to itself, as AddWithUndo does not link layers.
std::unique_ptr<CGouJian> CGouJianLayer::Clone() const {
    auto layer = std::make_unique<CGouJianLayer>();
    layer->CopyFrom(*this);
    return layer;
}

void CGouJianLayer::CopyFrom(const CGouJianLayer& other) {
    CGouJian::CopyFrom(other);
    m_bCurrent = other.m_bCurrent;
    std::memcpy(m_szName, other.m_szName, kNameBytes);
    m_nColor = other.m_nColor;
    m_bOn = other.m_bOn;
    std::memcpy(m_szLineType, other.m_szLineType, kNameBytes);
}

void CGouJianLayer::SetName(const std::string& name) {
    // The limit of 29 leaves room for the terminating zero. Fifteen two-byte characters make 30
    // bytes, so they are cut to fourteen, which is 28 bytes, rather than through the middle of the
    // last one.
    const std::string cut = platform::cutGbk(name, kNameBytes - 1);
    // Clearing the whole field supplies the terminator and removes the rest of a longer former
    // name.
    std::memset(m_szName, 0, kNameBytes);
    std::memcpy(m_szName, cut.data(), cut.size());
}

// All fields go to locals before the first member is set, so a short stream leaves the layer as it
// was. The order is that of Write; m_bCurrent is not in the record and keeps its value.
int CGouJianLayer::Read(FILE* file) {
    RecordHead head;
    char name[kNameBytes];
    char lineType[kNameBytes];
    uint32_t colour = 0;
    uint32_t on = 0;
    if (!ReadHead(file, head) || !packed::ReadNameField(file, name, kNameBytes) || !packed::ReadU32(file, colour) ||
        !packed::ReadU32(file, on) || !packed::ReadNameField(file, lineType, kNameBytes))
        return 0;
    TakeHead(head);
    std::memcpy(m_szName, name, kNameBytes);
    m_nColor = int32_t(colour);
    m_bOn = int32_t(on);
    std::memcpy(m_szLineType, lineType, kNameBytes);
    return 1;
}

int CGouJianLayer::Write(FILE* file) const {
    const bool written = WriteHead(file) && packed::WriteNameField(file, m_szName, kNameBytes) &&
                         packed::WriteU32(file, uint32_t(m_nColor)) && packed::WriteU32(file, uint32_t(m_bOn)) &&
                         packed::WriteNameField(file, m_szLineType, kNameBytes);
    return written ? 1 : 0;
}

// ---- snap points ---------------------------------------------------------------------

CFPoint LerpPoint3f(const CFPoint& a, const CFPoint& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

CFPoint ArcPointAt(float cx, float cy, float r, float startAngle, float endAngle, float t) {
    // The angle is interpolated as given, with no wrap at 360: from 0 to 90 degrees, t = 0.5 gives
    // 45, which at radius 10 about the origin is the point (7.07, 7.07).
    const float a = (startAngle + (endAngle - startAngle) * t) * 3.1415927f / 180.0f;
    return {cx + r * std::cos(a), cy + r * std::sin(a), 0.0f};
}

// For a line from (0, 0) to (9, 0) the thirds are (3, 0) and (6, 0). The kinds are independent
// bits, so flags 3 appends both ends and then the middle.
int AddLineSnapPoints(const CFPoint& p1, const CFPoint& p2, int flags, CFPointArray& points) {
    if (flags & kSnapEnds) {
        points.push_back(p1);
        points.push_back(p2);
    }
    if (flags & kSnapMiddle) points.push_back(LerpPoint3f(p1, p2, 0.5f));
    if (flags & kSnapThirds) {
        points.push_back(LerpPoint3f(p1, p2, 1.0f / 3.0f));
        points.push_back(LerpPoint3f(p1, p2, 2.0f / 3.0f));
    }
    return 1;
}

int AddArcSnapPoints(float cx, float cy, float r, float startAngle, float endAngle, int flags,
                     CFPointArray& points) {
    // The centre is offered together with the two end points, under the same flag.
    if (flags & kSnapEnds) {
        points.push_back({cx, cy, 0.0f});
        points.push_back(ArcPointAt(cx, cy, r, startAngle, endAngle, 0.0f));
        points.push_back(ArcPointAt(cx, cy, r, startAngle, endAngle, 1.0f));
    }
    if (flags & kSnapMiddle) points.push_back(ArcPointAt(cx, cy, r, startAngle, endAngle, 0.5f));
    if (flags & kSnapThirds) {
        points.push_back(ArcPointAt(cx, cy, r, startAngle, endAngle, 1.0f / 3.0f));
        points.push_back(ArcPointAt(cx, cy, r, startAngle, endAngle, 2.0f / 3.0f));
    }
    return 1;
}

namespace {

// Whether a vertex counts for the snap points of a curve-fit (2) or
// spline-fit (4) polyline: only its fit vertices (1) or control points (8) do.
bool snapVertexTakesPart(int polylineFlags, int vertexFlags) {
    // The curve-fit test compares the whole flag value, while the spline test looks at single
    // bits: flags 5 (4 + 1) follows the spline rule, and flags 68 (64 + 4) lets every vertex
    // count.
    if (polylineFlags == 2) return vertexFlags == 1;
    // Spline-fit, also when closed, 3-D or with linetype generation.
    if ((polylineFlags & 4) != 0 && (polylineFlags & 64) == 0) return (vertexFlags & 8) != 0;
    return true;
}

// Direction of v from the centre in [0, 2π).
double snapDirection(double dx, double dy) {
    constexpr double kTwoPi = 6.283185307179586;
    double a = std::atan2(dy, dx);
    // atan2 answers values from -π to π, so a direction straight down, -π/2, becomes 3π/2.
    if (a < 0.0) a += kTwoPi;
    return a;
}

// The arc rule on the arc that a bulged segment p1-p2 stands for.
void addBulgeSnapPoints(const CFPoint& p1, const CFPoint& p2, double bulge, int flags, CFPointArray& points) {
    constexpr double kTwoPi = 6.283185307179586;
    const double dx = double(p2.x) - p1.x;
    const double dy = double(p2.y) - p1.y;
    // c is half the chord and s = b * c is the height of the arc above it. For p1 (0, 0), p2 (4,
    // 0) and bulge 0.5, c is 2 and s is 1.
    const double c = std::sqrt(dx * dx + dy * dy) / 2.0;
    const double b = std::fabs(bulge);
    const double s = b * c;
    // l is the distance from an end point to the top of the arc. Half of it and the distance l / 2
    // / b from the centre to its middle form a right angle whose hypotenuse is the radius: here l²
    // = 5 and the radius is √(1.25 + 5) = 2.5. The division needs a bulge other than zero, which
    // the caller ensures.
    const double l = std::sqrt(s * s + c * c);
    const double radius = std::sqrt(l * l / 4.0 + (l / 2.0 / b) * (l / 2.0 / b));
    // d is the signed distance of the centre from the chord's middle, counted to the left of the
    // direction p1 to p2. In the example d is 1.5 and the centre is (2, 1.5).
    const double d = bulge > 0.0 ? radius - s : s - radius;
    const double theta = std::atan2(dy, dx);
    const double cx = (double(p1.x) + p2.x) / 2.0 - d * std::sin(theta);
    const double cy = (double(p1.y) + p2.y) / 2.0 + d * std::cos(theta);
    const double start = snapDirection(p1.x - cx, p1.y - cy);
    double end = snapDirection(p2.x - cx, p2.y - cy);
    // A counterclockwise sweep that crosses direction 0 has an end smaller than its start. The
    // extra turn keeps the interpolation going forward: 315 and 45 degrees become 315 and 405,
    // with the middle at 360.
    if (start > end) end += kTwoPi;
    AddArcSnapPoints(float(cx), float(cy), float(radius), float(start * 180.0 / 3.1415927),
                     float(end * 180.0 / 3.1415927), flags, points);
}

}  // namespace

// Takes the polyline segment by segment. Neighbouring segments share a vertex, so with kSnapEnds
// an open polyline of three plain vertices and straight segments gives four end points, and a
// closed one gives six.
int AddPolylineSnapPoints(const ACAD_POLYLINE& polyline, int flags, CFPointArray& points) {
    const auto& vertices = polyline.vertices;
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!snapVertexTakesPart(polyline.flags, vertices[i].flags)) continue;
        // The closing segment only of a closed polyline (bit 1), as it is drawn.
        if (i + 1 == n && (polyline.flags & 1) == 0) break;
        const auto& v1 = vertices[i];
        const auto& v2 = vertices[(i + 1) % n];
        // Both ends must take part; a vertex that does not is never bridged by a segment between
        // its neighbours.
        if (!snapVertexTakesPart(polyline.flags, v2.flags)) continue;
        const CFPoint p1{float(v1.x), float(v1.y), float(v1.z)};
        const CFPoint p2{float(v2.x), float(v2.y), float(v2.z)};
        // A nearly zero bulge is handled as a straight line, which also keeps the arc computation
        // from dividing by a value close to zero.
        if (std::fabs(v1.bulge) < 0.0001)
            AddLineSnapPoints(p1, p2, flags, points);
        else
            addBulgeSnapPoints(p1, p2, v1.bulge, flags, points);
    }
    return 1;
}

}  // namespace drawing
