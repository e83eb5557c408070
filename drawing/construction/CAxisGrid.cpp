/*
 * Turns a grid's three span texts into node coordinates and draws, measures and stores the grid. A
 * text passes through ParseSpanList and GetSpans to Nodes, which sums the spans from the origin;
 * the extents and the drawing start from Nodes on each call, so a changed text or origin counts at
 * once. Drawing goes through the shared g_clipDC, which must get its device first. Read and Write
 * share one field order and must change together.
 */
#include "drawing/construction/CAxisGrid.h"

#include "drawing/NumericLocale.h"
#include "drawing/TokenReaders.h"
#include "drawing/construction/PackedRecordIo.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "platform/draw/DrawContext.h"

#include <algorithm>

namespace drawing {

// The spans are appended, so the limit also counts those the caller already had. "5.0*4" adds 5000
// four times.
int ParseSpanList(const char* text, std::vector<float>& spans) {
    if (text == nullptr) return 1;
    std::string token;
    int pos = 0;
    while (true) {
        NextTextToken(token, text, pos);
        if (token.empty()) return 1;
        const std::size_t star = token.find('*');
        if (star == 0 || (star != std::string::npos && star + 1 == token.size())) return 0;
        const float span = float(StrToDoubleC(token.c_str()) * 1000.0);
        const int32_t count = star == std::string::npos ? 1 : AtoiClamped(token.c_str() + star + 1);
        if (count <= 0) continue;
        // The inner min keeps the unsigned subtraction from wrapping when the vector is already
        // past the limit. With 998 spans held, "6.0*3" asks for 3 where 2 are left and is refused
        // whole.
        if (std::size_t(count) > kMaxAxisSpans - std::min(spans.size(), kMaxAxisSpans)) return 0;
        spans.insert(spans.end(), std::size_t(count), span);
    }
}

void ProjectPointToView(const CFCoor& view, float out[3], const float* point) {
    view.ProjectToView(point[0], point[1], point[2], view.rotation, view.tilt, &out[0], &out[1]);
    out[2] = 0.0f;
}

// The parse result is dropped: a malformed list still answers 1 and keeps the spans read before
// the bad token.
int CAxisGrid::GetSpans(int axis, std::vector<float>& spans) const {
    const std::string* text = axis == 0 ? &m_strXSpans : axis == 1 ? &m_strYSpans : axis == 2 ? &m_strZSpans : nullptr;
    if (text == nullptr) return 0;
    const std::string copy = *text;
    ParseSpanList(copy.c_str(), spans);
    return 1;
}

// There is one node more than there are spans, so even an empty text gives the origin, which
// front(), back() and minmax_element rely on. Origin 0 and "5.0*4" give 0, 5000, 10000, 15000 and
// 20000. The axis must be 0 to 2, as it also indexes the origin.
std::vector<float> CAxisGrid::Nodes(int axis) const {
    std::vector<float> spans;
    GetSpans(axis, spans);
    std::vector<float> nodes{m_fOrigin[axis]};
    for (float span : spans) nodes.push_back(nodes.back() + span);
    return nodes;
}

CFRect& CAxisGrid::GetViewExtents(CFRect& out, const CFCoor& view) const {
    // The projection is linear in each coordinate, so the projected lattice
    // reaches its extremes at nodes made of each axis's smallest and largest
    // coordinate: those eight nodes give the same rectangle as all of them.
    const auto bounds = [](const std::vector<float>& nodes) {
        // The first and last nodes need not be the extremes, since a negative span makes the sum
        // fall, as in 0, 5000, 2000.
        const auto [low, high] = std::minmax_element(nodes.begin(), nodes.end());
        return std::vector<float>{*low, *high};
    };
    const std::vector<float> xs = bounds(Nodes(0));
    const std::vector<float> ys = bounds(Nodes(1));
    const std::vector<float> zs = m_nMode == 0 ? bounds(Nodes(2)) : std::vector<float>{m_fOrigin[2]};
    float projected[3];
    ProjectPointToView(view, projected, m_fOrigin);
    out = CFRect(projected[0], projected[1], projected[0], projected[1]);
    for (float x : xs) {
        for (float y : ys) {
            for (float z : zs) {
                const float node[3] = {x, y, z};
                ProjectPointToView(view, projected, node);
                out.xMin = std::min(out.xMin, projected[0]);
                out.yMin = std::min(out.yMin, projected[1]);
                out.xMax = std::max(out.xMax, projected[0]);
                out.yMax = std::max(out.yMax, projected[1]);
            }
        }
    }
    return out;
}

namespace {

CFCoor::POINT axisGridPixel(const CFCoor& view, float x, float y, float z) {
    const float world[3] = {x, y, z};
    CFCoor::POINT p;
    view.WorldToScreen(world, p);
    return p;
}

void axisGridLine(const CFCoor& view, const float* from, const float* to) {
    g_clipDC.MoveTo(axisGridPixel(view, from[0], from[1], from[2]));
    g_clipDC.LineTo(axisGridPixel(view, to[0], to[1], to[2]));
}

}  // namespace

int CAxisGrid::Draw(platform::draw::DrawContext* dc, const CFCoor& view) const {
    if (m_bShow == 0 || dc == nullptr) return 1;
    g_clipDC.m_pDC = dc;
    const std::vector<float> xs = Nodes(0);
    const std::vector<float> ys = Nodes(1);
    const std::vector<float> zs = Nodes(2);
    // An axis has at most 1001 nodes, so the product stays near 1.003e9 and fits even a 32-bit
    // size_t. The default texts give 5 * 6 * 4 = 120 dots.
    if (xs.size() * ys.size() * zs.size() <= kMaxGridDots) {
        for (float x : xs)
            for (float y : ys)
                for (float z : zs) g_clipDC.SetPixel(axisGridPixel(view, x, y, z), platform::draw::rgb(0, 0, 0));
    }
    if (m_nMode != 0) return 1;

    const platform::draw::Pen old = dc->selectPen(platform::draw::Pen::solid(1, platform::draw::rgb(192, 192, 192)));
    const float x0 = xs.front(), y0 = ys.front(), z0 = zs.front();
    const float xF = xs.back(), yF = ys.back(), zF = zs.back();
    // Each node sends one line along each of the two origin planes it lies in: 2 * (5 + 6 + 4) =
    // 30 lines for the default texts.
    for (float x : xs) {
        const float base[3] = {x, y0, z0}, up[3] = {x, y0, zF}, along[3] = {x, yF, z0};
        axisGridLine(view, base, up);
        axisGridLine(view, base, along);
    }
    for (float y : ys) {
        const float base[3] = {x0, y, z0}, up[3] = {x0, y, zF}, along[3] = {xF, y, z0};
        axisGridLine(view, base, up);
        axisGridLine(view, base, along);
    }
    for (float z : zs) {
        const float base[3] = {x0, y0, z}, alongX[3] = {xF, y0, z}, alongY[3] = {x0, yF, z};
        axisGridLine(view, base, alongX);
        axisGridLine(view, base, alongY);
    }
    dc->selectPen(old);
    return 1;
}

namespace {

// The length is checked before the buffer is made. Lengths from 2^31 up turn negative in the cast
// and fail the same test.
bool readSpanText(FILE* file, std::string& text) {
    uint32_t length = 0;
    if (!packed::ReadU32(file, length)) return false;
    const int32_t n = int32_t(length);
    if (n < 0 || n > CAxisGrid::kMaxSpanTextBytes) return false;
    std::string bytes(std::size_t(n), '\0');
    if (!packed::ReadBytes(file, bytes.data(), bytes.size())) return false;
    text = std::move(bytes);
    return true;
}

bool writeSpanText(FILE* file, const std::string& text) {
    return packed::WriteU32(file, uint32_t(text.size())) && packed::WriteBytes(file, text.data(), text.size());
}

}  // namespace

// Everything goes into locals first and is assigned after the last text has arrived; this keeps
// the grid unchanged on failure. The file position is not put back.
int CAxisGrid::Read(FILE* file) {
    uint32_t show = 0;
    float origin[3];
    std::string texts[3];
    if (!packed::ReadU32(file, show) || !packed::ReadF32(file, origin[0]) || !packed::ReadF32(file, origin[1]) ||
        !packed::ReadF32(file, origin[2]))
        return 0;
    for (std::string& text : texts)
        if (!readSpanText(file, text)) return 0;
    m_bShow = int32_t(show);
    std::copy(origin, origin + 3, m_fOrigin);
    m_strXSpans = std::move(texts[0]);
    m_strYSpans = std::move(texts[1]);
    m_strZSpans = std::move(texts[2]);
    return 1;
}

int CAxisGrid::Write(FILE* file) const {
    // All lengths are checked before the first byte goes out, since Read would refuse a longer
    // text.
    for (const std::string* text : {&m_strXSpans, &m_strYSpans, &m_strZSpans})
        if (text->size() > std::size_t(kMaxSpanTextBytes)) return 0;
    const bool written = packed::WriteU32(file, uint32_t(m_bShow)) && packed::WriteF32(file, m_fOrigin[0]) &&
                         packed::WriteF32(file, m_fOrigin[1]) && packed::WriteF32(file, m_fOrigin[2]) &&
                         writeSpanText(file, m_strXSpans) && writeSpanText(file, m_strYSpans) &&
                         writeSpanText(file, m_strZSpans);
    return written ? 1 : 0;
}

}  // namespace drawing
