/*
 * Draws one straight segment with a named linetype whose pattern of dashes, gaps, dots and texts
 * is read from a text file. DrawDisplayLinetypeSegment sets the pen style, builds an LTypeDisplay,
 * and calls Load and then Draw, in that order. Load turns the pattern line into the pattern and
 * inserts vectors; Draw stores the view and hands the shifted ends to DrawLine, which scales both
 * vectors and walks them along the segment. Output goes to the shared g_clipDC, whose pen style
 * and clip box are changed on the way and set back. When no pattern was loaded, the segment is
 * drawn solid.
 */
#include "drawing/view/LTypeDisplay.h"

#include "drawing/DlgPrompt.h"
#include "drawing/FieldScanner.h"
#include "drawing/NumericLocale.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/model/AcadEntity.h"
#include "drawing/model/Dxf.h"
#include "drawing/view/CClipDC.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace drawing {

namespace {

using platform::draw::ColorRef;

std::string trimmedText(const std::string& s, bool left = true, bool right = true) {
    size_t b = 0, e = s.size();
    if (left) {
        while (b < e && std::strchr(" \t\r\n", s[b]) != nullptr) ++b;
    }
    if (right) {
        while (e > b && std::strchr(" \t\r\n", s[e - 1]) != nullptr) --e;
    }
    return s.substr(b, e - b);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return platform::lowerAsciiGbk(a) == platform::lowerAsciiGbk(b);
}

// The paths whose missing file was already reported in this process.
bool firstReportOf(const std::string& path) {
    static std::mutex guard;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(guard);
    // The insertion tests and records the path in one step under the lock, so two threads missing
    // the same file cannot both be told they are first.
    return reported.insert(path).second;
}

// The value after the first two characters of a "S=2" piece. The file's
// numbers are read in the C locale, whatever locale the program runs in.
float insertValue(const std::string& piece) { return piece.size() > 2 ? float(StrToDoubleC(piece.c_str() + 2)) : 0; }

// Pieces are taken by position: the text, the style, then options in whatever order they come. An
// option that is absent keeps the default given in TextIns.
void fillInsert(TextIns& ins, const std::vector<std::string>& pieces) {
    if (!pieces.empty()) {
        std::string text = pieces[0];
        // The size test keeps a lone quote mark from counting as both the opening and the closing
        // one.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        ins.text = platform::cutGbk(text, 99);
    }
    if (pieces.size() > 1) ins.style = platform::cutGbk(pieces[1], 99);
    for (size_t i = 2; i < pieces.size(); ++i) {
        const std::string& p = pieces[i];
        // The letter, in either case (upper + 32 is the ASCII lower case), may stand anywhere in
        // the piece, and the first match in the order R, A, S, X, Y wins. The value is
        // nevertheless read from the third character on, so "S=2" and "s=2" both give 2.
        const auto has = [&p](char upper) { return p.find(upper) != std::string::npos || p.find(char(upper + 32)) != std::string::npos; };
        if (has('R')) {
            ins.R = insertValue(p);
        } else if (has('A')) {
            ins.A = insertValue(p);
        } else if (has('S')) {
            ins.S = insertValue(p);
        } else if (has('X')) {
            ins.X = insertValue(p);
        } else if (has('Y')) {
            ins.Y = insertValue(p);
        }
    }
}

}  // namespace

// Empty pieces between separators are kept: "a,,b" gives "a", "" and "b", and "a," gives "a" and
// "". Without trimRestLeft only the last piece can keep leading blanks: "a, b" gives "a" and " b",
// because the pieces before it are trimmed on both sides when they are cut off.
int SplitTextBy(const std::string& text, char separator, std::vector<std::string>& pieces, int trimRestLeft) {
    pieces.clear();
    std::string rest = trimmedText(text);
    if (rest.empty()) return 0;
    for (;;) {
        const size_t at = rest.find(separator);
        if (at == std::string::npos) {
            pieces.push_back(rest);
            return 1;
        }
        pieces.push_back(trimmedText(rest.substr(0, at)));
        rest = rest.substr(at + 1);
        if (trimRestLeft != 0) rest = trimmedText(rest, true, false);
    }
}

LTypeDisplay::LTypeDisplay(float x1, float y1, float x2, float y2, float entityScale_, float drawingScale_,
                           ColorRef colour_)
    : start{x1, y1}, end{x2, y2}, entityScale(entityScale_), drawingScale(drawingScale_), colour(colour_) {}

std::string LTypeDisplay::FilePath() {
    // Only the address matters: a static object lies inside the module this code is linked into,
    // which lets the folder be found from it. An empty result makes Load take the path for a
    // missing file.
    static const int anchor = 0;
    const std::filesystem::path folder = platform::moduleFolderOf(&anchor);
    if (folder.empty()) return {};
    return (folder / "support" / "acad.lin").string();
}

// The bracket groups must go first, since the commas inside them would otherwise split as pattern
// numbers. For example 5,-2,["AB",ST,S=3],-2 becomes 5,-2,-1e6,-2, which gives four pattern
// entries and one insert with text AB, style ST and height 3. Trailing commas are dropped before
// the split because each would add a further entry.
void LTypeDisplay::readPattern(std::string text) {
    // Each bracket group becomes the marker, and one insert per occurrence.
    for (;;) {
        const size_t open = text.find('[');
        const size_t close = text.find(']');
        if (open == std::string::npos || close == std::string::npos || close < open) break;
        const std::string group = text.substr(open, close - open + 1);
        int n = 0;
        // The search goes on 4 characters later, just past the "-1e6" that was put in. The marker
        // holds no bracket, so the outer loop runs out of groups.
        for (size_t at = text.find(group); at != std::string::npos; at = text.find(group, at + 4)) {
            text.replace(at, group.size(), "-1e6");
            ++n;
        }
        std::vector<std::string> pieces;
        SplitTextBy(group.substr(1, group.size() - 2), ',', pieces, 1);
        TextIns ins;
        fillInsert(ins, pieces);
        for (int i = 0; i < n && inserts.size() < kMaxPattern; ++i) inserts.push_back(ins);
    }
    while (!text.empty() && (text.back() == ',' || std::isspace((unsigned char)text.back()))) text.pop_back();
    std::vector<std::string> pieces;
    SplitTextBy(text, ',', pieces, 1);
    for (const std::string& p : pieces) {
        // Entries beyond kMaxPattern are dropped without a message; the pattern keeps its first
        // 100.
        if (pattern.size() >= kMaxPattern) break;
        pattern.push_back(float(StrToDoubleC(p.c_str())));
    }
}

int LTypeDisplay::Load(const char* wanted) {
    const std::string search = equalsIgnoringAsciiCase(wanted != nullptr ? wanted : "", "bzhjcx")
                                   ? std::string("bzhjcx2")
                                   : std::string(wanted != nullptr ? wanted : "");
    const std::string path = FilePath();
    FILE* in = path.empty() ? nullptr : std::fopen(path.c_str(), "r");
    if (in == nullptr) {
        if (firstReportOf(path)) ShowPromptF(301, "不能打开指定的线型文件：\n%s!\n ", platform::utf8ToGbk(path).c_str());
        return 0;
    }
    char line[290];
    bool found = false;
    for (;;) {
        // Cleared before each read, so that a read that stores nothing leaves an empty line and
        // ends the search instead of showing the previous line again.
        line[0] = '\0';
        ReadLineSkipComment(line, sizeof line, in, ";;");
        if (line[0] == '\0') break;
        if (line[0] == '*') {
            std::string header;
            ScanText(line + 1, "%s", &header);
            if (equalsIgnoringAsciiCase(header, search)) {
                found = true;
                name = platform::cutGbk(search, 199);
                line[0] = '\0';
                ReadLineSkipComment(line, sizeof line, in, ";;");
                // Only the line read directly after the header can hold the pattern, and it must
                // begin with "A,". If it does not, the name still counts as found and 1 is
                // returned, but the pattern stays empty and the line is drawn solid.
                if (std::strncmp(line, "A,", 2) == 0) readPattern(trimmedText(line + 2));
                break;
            }
        }
        // Tested after the line has been looked at, so a last line that ends at the end of the
        // file is still compared.
        if (std::feof(in)) break;
    }
    std::fclose(in);
    if (!found) {
        ShowPromptF(0, "在 %s 中找不到 %s!", platform::utf8ToGbk(path).c_str(), search.c_str());
        return 0;
    }
    return 1;
}

void LTypeDisplay::Draw(platform::draw::DrawContext*, CFCoor* view, float dx, float dy) {
    // Must be set before DrawLine, which returns 0 without a view; the drawing helpers use coor
    // without testing it again.
    coor = view;
    DrawLine(start[0] + dx, start[1] + dy, end[0] + dx, end[1] + dy);
    g_clipDC.m_nPenStyle = 0;
}

void LTypeDisplay::solidLine(float x1, float y1, float x2, float y2) const {
    platform::draw::DrawContext* dc = g_clipDC.m_pDC;
    if (dc == nullptr) return;
    // The style comes from g_clipDC and must still be the entity's here, which is why Draw resets
    // it only after the whole line is done. The previous pen is selected again because the context
    // is shared.
    const platform::draw::Pen old = dc->selectPen({g_clipDC.m_nPenStyle, 1, colour});
    const float a[2] = {x1, y1}, b[2] = {x2, y2};
    platform::draw::Point pa, pb;
    coor->ViewToScreen(a, pa);
    coor->ViewToScreen(b, pb);
    g_clipDC.MoveTo(pa);
    g_clipDC.LineTo(pb);
    dc->selectPen(old);
}

// Must run after DrawLine has scaled the pattern, since the reach is measured from the scaled
// lengths. On a metafile, or without a context, from and to keep the caller's values, so the whole
// segment is drawn.
bool LTypeDisplay::visibleStretch(float x1, float y1, float x2, float y2, float len, float* from, float* to) const {
    const platform::draw::DrawContext* dc = g_clipDC.m_pDC;
    if (dc == nullptr || dc->isMetafile()) return true;
    // The device area widened by one pass of the pattern and the reach of
    // its texts, so that nothing that can show is left out.
    float reach = 0;
    // The marker is a place, not a length; counted in, it would widen the area by a million units.
    for (float d : pattern) reach += int(d) == int(kInsertMarker) ? 0.0f : std::fabs(d);
    for (const TextIns& t : inserts) reach = std::max(reach, std::fabs(t.X) + std::fabs(t.Y) + 2 * t.S);
    // UpdateClip changes the clip box that other drawing uses, so the box is saved here and put
    // back before either return below.
    const float saved[4] = {g_clipDC.m_fClip[0], g_clipDC.m_fClip[1], g_clipDC.m_fClip[2], g_clipDC.m_fClip[3]};
    g_clipDC.UpdateClip(float(std::min(coor->LenToScreen(reach) + 2.0, 1e6)));
    const auto device = [this](float x, float y, float* dx, float* dy) {
        *dx = coor->scale * (x - coor->origin[0]);
        *dy = coor->yUp ? coor->scale * (coor->origin[1] - y) : coor->scale * (y - coor->origin[1]);
    };
    float ax, ay, bx, by;
    device(x1, y1, &ax, &ay);
    device(x2, y2, &bx, &by);
    // The unclipped start is kept, because the clipping works on ax, ay, bx and by themselves and
    // the distances below are measured from the original start.
    const float sx = ax, sy = ay, deviceLen = std::hypot(bx - ax, by - ay);
    const bool visible = g_clipDC.ClipSegment(&ax, &ay, &bx, &by) != 0;
    std::copy(saved, saved + 4, g_clipDC.m_fClip);
    if (!visible) return false;
    if (deviceLen > 0) {
        // Pixel distances are turned back into lengths along the segment by proportion. With len
        // 100 and 200 pixels on the device, ends clipped at 50 and 150 pixels give the stretch
        // from 25 to 75.
        const float t1 = len * std::hypot(ax - sx, ay - sy) / deviceLen;
        const float t2 = len * std::hypot(bx - sx, by - sy) / deviceLen;
        *from = std::max(0.0f, std::min(t1, t2));
        *to = std::min(len, std::max(t1, t2));
    }
    return true;
}

void LTypeDisplay::drawInsert(const TextIns& insert, float bx, float by, float angle) const {
    platform::draw::DrawContext* dc = g_clipDC.m_pDC;
    if (dc == nullptr) return;
    float h = insert.S;
    int height = int(coor->LenToScreen(h));
    // Text is never drawn lower than 6 pixels. When the height is raised, h is worked out again in
    // drawing units so that the offset from the line fits the height really used.
    if (height < 6) {
        height = 6;
        h = float(coor->LenToWorld(6));
    }
    // The text point lies h + Y to the left of the line's direction and X back along it. At angle
    // 0 with h = 3, X = 2 and Y = -1.5 it is (bx - 2, by + 1.5).
    const float x = bx - (h + insert.Y) * std::sin(angle) - insert.X * std::cos(angle);
    const float y = by + (h + insert.Y) * std::cos(angle) - insert.X * std::sin(angle);
    platform::draw::LogFont lf;
    lf.height = height;
    lf.width = int(height * 0.7 * 27 / 37);
    // Font angles are in tenths of a degree: R = 0 on a line at a right angle gives about 900.
    lf.escapement = lf.orientation = int((insert.R + angle * 180 / 3.14159265358979) * 10);
    lf.weight = 400;
    lf.charSet = 134;
    lf.quality = 2;
    lf.faceName = "宋体";
    const platform::draw::Font old = dc->selectFont(platform::draw::Font::create(lf));
    const ColorRef oldColour = dc->setTextColor(colour);
    const unsigned oldAlign = dc->setTextAlign(0);
    const float at[2] = {x, y};
    platform::draw::Point p;
    coor->ViewToScreen(at, p);
    dc->textOut(p.x, p.y, std::string_view(insert.text));
    dc->setTextAlign(oldAlign);
    dc->setTextColor(oldColour);
    dc->selectFont(old);
}

// Scales pattern and inserts in place, so a second call on the same object would scale them twice.
int LTypeDisplay::DrawLine(float x1, float y1, float x2, float y2) {
    if (coor == nullptr) return 0;
    const float len = Distance2f(x1, y1, x2, y2);
    if (coor->LenToScreen(len) < 1e-5) return 0;
    const float f = entityScale * drawingScale;
    int total = 0;
    size_t nextInsert = 0;
    for (float& d : pattern) {
        // The marker is left unscaled, or the later comparisons would no longer recognise it. It
        // scales the offsets of the next insert instead; the text height S is left as read.
        if (int(d) == int(kInsertMarker)) {
            if (nextInsert < inserts.size()) {
                inserts[nextInsert].X *= f;
                inserts[nextInsert].Y *= f;
                ++nextInsert;
            }
            continue;
        }
        d *= f;
        // The sum is cut to a whole number at each step: lengths 5 and 2.5 give 5, then 7. An
        // entry shorter than 1 therefore adds nothing, in keeping with its being drawn as a dot.
        total = int(total + std::fabs(d));
    }
    const double w = g_clipDC.m_nPenStyle != 0 ? 2.5 : 1.0;
    // A pattern whose pass covers less than 2 pixels, or 5 with a pen style other than 0, is drawn
    // solid. This also keeps a pattern without any real length out of the walk below, which could
    // not advance on it.
    if (pattern.empty() || coor->LenToScreen(total) < 2 * w || equalsIgnoringAsciiCase(name, "CONTINUOUS")) {
        solidLine(x1, y1, x2, y2);
        return 1;
    }
    const float a = float(LineAngle2d(x1, y1, x2, y2));
    const float ca = std::cos(a), sa = std::sin(a);
    const auto at = [&](float t, float out[2]) {
        out[0] = x1 + t * ca;
        out[1] = y1 + t * sa;
    };
    float from = 0, to = len;
    if (!visibleStretch(x1, y1, x2, y2, len, &from, &to)) return 1;
    // Whole passes before the visible stretch are skipped, so that the
    // pattern keeps its phase; the walk ends at the stretch's end.
    float period = 0;
    for (float d : pattern) {
        if (int(d) != int(kInsertMarker) && int(d) != 0) period += std::fabs(d);
    }
    // With a period of 7.5 and a visible stretch from 20, floor(20 / 7.5) = 2 whole passes are
    // skipped and the walk starts at 15, at the first entry of the pattern.
    float pos = period > 0 ? std::floor(from / period) * period : 0, stop = pos;
    size_t insert = 0;
    bool done = false;
    // Each pass over the pattern advances by its total length (at least 2
    // pixels), so the walk ends.
    while (!done) {
        insert = 0;
        for (size_t i = 0; i < pattern.size() && !done; ++i) {
            const float d = pattern[i];
            float p[2];
            if (int(d) == int(kInsertMarker)) {
                at(pos, p);
                // Each pass starts again with the first insert, and the remainder reuses inserts
                // from the start when there are more markers than inserts.
                if (!inserts.empty()) drawInsert(inserts[insert++ % inserts.size()], p[0], p[1], a);
                continue;
            }
            // A dot takes no length: pos stays where it is, just as the period above leaves such
            // entries out.
            if (int(d) == 0) {
                at(pos, p);
                platform::draw::Point px;
                coor->ViewToScreen(p, px);
                if (g_clipDC.m_pDC != nullptr) g_clipDC.m_pDC->setPixel(px, colour);
                continue;
            }
            // pos is where the entry begins and stop where it ends. The entry that reaches the end
            // of the stretch is cut there and ends the walk; a gap only moves pos on.
            stop += std::fabs(d);
            if (stop >= to) {
                stop = to;
                done = true;
            }
            if (d > 0) {
                float q[2];
                at(pos, p);
                at(stop, q);
                solidLine(p[0], p[1], q[0], q[1]);
            }
            pos = stop;
        }
    }
    return 1;
}

void DrawDisplayLinetypeSegment(const ACAD_ENTITY& entity, platform::draw::DrawContext* dc, CFCoor* coor, double x1,
                                double y1, double x2, double y2, double ltScale, ColorRef colour, double dx,
                                double dy) {
    // Set before Draw because DrawLine uses the style to choose its solid-line threshold and
    // solidLine selects its pen with it.
    g_clipDC.m_nPenStyle = entity.GetPenStyle();
    // An entity without an owner has no drawing-wide linetype scale to take, so 1 leaves its own
    // scale as it is.
    const float drawingScale = entity.owner != nullptr ? float(entity.owner->ltScale) : 1.0f;
    LTypeDisplay display(float(x1), float(y1), float(x2), float(y2), float(ltScale), drawingScale, colour);
    // The result can be ignored: a failed load leaves the pattern empty and the segment comes out
    // solid. The file is opened and searched anew for every segment drawn.
    display.Load(entity.lineType.c_str());
    display.Draw(dc, coor, float(dx), float(dy));
}

}  // namespace drawing
