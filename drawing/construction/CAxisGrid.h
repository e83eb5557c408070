#pragma once

// CAxisGrid: the reference lattice of a structural model. Axis positions
// along x and y and level heights along z come from span lists such as
// "5.0*4" (four spans of 5.0 m) or "5.0, 3.0*2"; the nodes lie at the origin
// and the running sums of the spans (millimetres). The grid draws a black
// dot at every node and, in mode 0, light grey axis lines on the three
// planes through its origin; it reports its view extents and writes and
// reads itself as a packed record (show flag, origin, the three span texts;
// the mode is not stored).

#include "drawing/view/CFRect.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::draw {
class DrawContext;
}

namespace drawing {

class CFCoor;

// Appends the spans of the list (each a * 1000; "a*n" gives n spans of a, n
// of 0 or less none): 1 when the whole text was read, 0 when a token begins
// or ends with the star or the list would pass kMaxAxisSpans spans (the
// spans appended before stay).
int ParseSpanList(const char* text, std::vector<float>& spans);

// The most spans one axis of a grid holds.
inline constexpr std::size_t kMaxAxisSpans = 1000;
// A grid with more nodes than this draws its lines without the node dots,
// which would take minutes to set and fill the view with black.
inline constexpr std::size_t kMaxGridDots = 4000000;

// The point projected on the view plane at the view's angles, as (x, y, 0).
void ProjectPointToView(const CFCoor& view, float out[3], const float* point);

class CAxisGrid {
public:
    // The longest span text a record holds.
    static constexpr int32_t kMaxSpanTextBytes = 999;

    // Mode 0, shown, origin (0, 0, 0), spans "5.0*4", "5.0*5" and "6.0*3".
    CAxisGrid() = default;

    // Appends the spans of axis 0 (x), 1 (y) or 2 (z); 1 (0 for another axis).
    int GetSpans(int axis, std::vector<float>& spans) const;
    // The smallest rectangle holding every projected node (mode other than
    // 0: the nodes of the first level only). Answers out.
    CFRect& GetViewExtents(CFRect& out, const CFCoor& view) const;
    // Draws the dots (none past kMaxGridDots nodes) and in mode 0 the axis
    // lines through g_clipDC; 1.
    int Draw(platform::draw::DrawContext* dc, const CFCoor& view) const;
    // 1 read; 0 (grid unchanged) for a short record or a text length
    // outside 0..999.
    int Read(FILE* file);
    // 1 written; 0 when the stream refused bytes or a span text is longer
    // than 999 bytes (then nothing is written).
    int Write(FILE* file) const;

    int32_t m_nMode = 0;  // 0 lines and every level; other: dots only, first level in the extents
    int32_t m_bShow = 1;
    float m_fOrigin[3] = {0.0f, 0.0f, 0.0f};
    std::string m_strXSpans = "5.0*4";
    std::string m_strYSpans = "5.0*5";
    std::string m_strZSpans = "6.0*3";

private:
    // The node coordinates along an axis: the origin, then the running sums.
    std::vector<float> Nodes(int axis) const;
};

}  // namespace drawing
