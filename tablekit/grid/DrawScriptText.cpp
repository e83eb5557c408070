#include "tablekit/grid/DrawScriptText.h"

#include "platform/os/TextCodec.h"

#include <algorithm>

namespace tablekit {

using namespace platform::draw;

namespace {

// One full-width character: the measure of empty segments and the least width.
const char* const kFullWidthProbe = "好";

// The walk over one text: the pen, the open segment and run, the line and
// the total size.
class ScriptTextLayout {
public:
    ScriptTextLayout(DrawContext* dc, int x, int y, const Font& normal, const Font& small, bool draw)
        : m_dc(dc), m_x(x), m_penX(x), m_penY(y), m_last{x, y, x, y}, m_normal(normal), m_small(small),
          m_draw(draw) {
        m_width = m_dc->textExtent(std::string_view(kFullWidthProbe)).cx;
    }

    void AddCharacter(std::string_view character) { m_segment.append(character); }

    // A run mark ("`" or "^"); `doubled` when the character before was the same mark.
    void Mark(char mark, bool doubled) {
        if (doubled) {
            // The second of a pair is the mark itself, in the normal font.
            m_dc->selectFont(m_normal);
            m_run = 0;
            m_segment.push_back(mark);
            return;
        }
        const Size size = m_dc->textExtent(m_segment);
        m_lineWidth += size.cx;
        Place(Rect{m_penX, m_penY, m_penX + size.cx, m_penY + size.cy});
        m_penX = m_last.right;
        m_segment.clear();
        m_dc->selectFont(m_small);
        m_run = mark;
    }

    bool RunOpen() const { return m_run != 0; }

    // "~" with an open run: the run is placed and the normal font returns.
    void EndRun() {
        const Size size = m_dc->textExtent(m_segment);
        m_lineWidth += size.cx;
        Rect r{m_penX, m_penY, m_penX + size.cx, m_penY + size.cy};
        if (m_run == '`') r = Rect{m_penX, m_last.bottom - size.cy, m_penX + size.cx, m_last.bottom};
        Place(r);
        m_segment.clear();
        m_dc->selectFont(m_normal);
        const Size tilde = m_dc->textExtent(std::string_view("~"));
        m_penX = r.right;
        if (m_run == '`') m_penY = r.bottom - tilde.cy;
        m_run = 0;
    }

    // The end of a line (a line feed or the end of the text): an open run
    // is closed first; the line's height is that of its last segment, or of
    // a full-width character when the segment is empty.
    void EndLine() {
        if (RunOpen()) EndRun();
        const bool empty = m_segment.empty();
        const Size size = m_dc->textExtent(empty ? std::string_view(kFullWidthProbe) : std::string_view(m_segment));
        const int width = empty ? 0 : size.cx;
        m_lineWidth += width;
        Place(Rect{m_penX, m_penY, m_penX + width, m_penY + size.cy});
        m_segment.clear();
        m_penX = m_x;
        m_penY = m_last.bottom;
        m_height += size.cy;
        m_width = std::max(m_width, m_lineWidth);
        m_lineWidth = 0;
    }

    Size Result() const { return Size{m_width, m_height}; }

private:
    // Records the segment's rectangle and draws the segment there.
    void Place(const Rect& r) {
        m_last = r;
        if (m_draw && !m_segment.empty()) {
            Rect target = r;
            m_dc->drawText(m_segment, target, DT_NOCLIP);
        }
    }

    DrawContext* m_dc;
    int m_x;
    int m_penX;
    int m_penY;
    Rect m_last;
    Font m_normal;
    Font m_small;
    bool m_draw;
    std::string m_segment;
    char m_run = 0;
    int m_lineWidth = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace

Size DrawScriptText(DrawContext* pDC, int x, int y, std::string text, ColorRef color, const LogFont* pLogFont,
                    int bDraw) {
    if (pDC == nullptr || text.empty()) return Size{0, 0};
    const int oldMode = pDC->setBkMode(TRANSPARENT);
    const ColorRef oldColor = pDC->setTextColor(color);
    const LogFont normalFont = pLogFont != nullptr ? *pLogFont : defaultLogFont();
    LogFont smallFont = normalFont;
    smallFont.height = normalFont.height * 3 / 4;
    const Font normal = Font::create(normalFont);
    const Font small = Font::create(smallFont);
    const Font oldFont = pDC->selectFont(normal);

    ScriptTextLayout layout(pDC, x, y, normal, small, bDraw != 0);
    char previousMark = 0;  // the previous character when it was a single-byte mark
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = (platform::isGbkLeadByte(c) && i + 1 < text.size()) ? 2 : 1;
        const char mark = length == 1 ? char(c) : 0;
        if (mark == '`' || mark == '^') {
            const bool doubled = previousMark == mark;
            layout.Mark(mark, doubled);
            previousMark = doubled ? 0 : mark;
        } else {
            previousMark = 0;
            if (mark == '~' && layout.RunOpen()) {
                layout.EndRun();
            } else if (mark == '\n') {
                layout.EndLine();
            } else {
                layout.AddCharacter(std::string_view(text).substr(i, length));
            }
        }
        i += length;
        // The last line closes at the end of the text, whatever its last character.
        if (i >= text.size() && mark != '\n') layout.EndLine();
    }

    pDC->selectFont(oldFont);
    pDC->setBkMode(oldMode);
    pDC->setTextColor(oldColor);
    return layout.Result();
}

}  // namespace tablekit
