// Dimensions of DXF: adding a dimension and building its anonymous block
// "*D<n>" (extension lines, dimension line or arc, arrowheads and text).

#include "drawing/DlgPrompt.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace drawing {

namespace {

struct Pt {
    float x = 0.0f;
    float y = 0.0f;
};

constexpr double kPi = 3.14159265358979323846;

float toRadians(double degrees) { return float(degrees * kPi / 180.0); }
double toDegrees(float radians) { return double(radians) * 180.0 / kPi; }

// Turns p counter-clockwise by a (radians) about the origin.
Pt turned(Pt p, float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

Pt moved(Pt p, Pt by) { return {p.x + by.x, p.y + by.y}; }

DxfPoint3 at(Pt p) { return {double(p.x), double(p.y), 0.0}; }

float distance(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// DXF gives DIMDEC the range 0 to 8; a file's value beyond it is taken at
// the nearer end (a huge count would print a number millions of digits long).
int decimalsOf(const ACAD_DIMSTYLE& style) { return std::clamp(style.DIMDEC, 0, 8); }

// `value` with `decimals` decimals; a value that rounds to zero is written
// without its sign.
std::string fixed(double value, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}

// DIMZIN's zero suppression of decimal numbers: 4 leaves out the zero before
// the point (".5"), 8 the zeros after the last digit ("12.5", "12"). A number
// that is zero stays "0".
std::string suppressZeros(std::string text, int32_t zin) {
    const bool leading = (zin & 4) != 0;
    const bool trailing = (zin & 8) != 0;
    if (!leading && !trailing) return text;
    if (text.find_first_not_of("-0.") == std::string::npos) return "0";
    const std::size_t digits = text[0] == '-' ? 1 : 0;
    if (trailing && text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (leading && text.compare(digits, 2, "0.") == 0) text.erase(digits, 1);
    return text;
}

// A measured length as the style writes it: rounded to a multiple of DIMRND
// (when it is above 0), DIMDEC decimals, DIMZIN's zero suppression.
std::string formatLength(double value, const ACAD_DIMSTYLE& style) {
    if (std::isfinite(style.DIMRND) && style.DIMRND > 0.0) {
        const double rounded = std::round(value / style.DIMRND) * style.DIMRND;
        if (std::isfinite(rounded)) value = rounded;
    }
    return suppressZeros(fixed(value, decimalsOf(style)), style.DIMZIN);
}

// A measured angle (radians) in the style's angle unit (DIMAUNIT): 0 decimal
// degrees, 1 degrees, minutes and seconds, 2 grads, 3 radians; the others
// (surveyor's units) as decimal degrees. Angles take DIMDEC's decimals and
// DIMZIN's zero suppression, the style holding no variables of their own;
// "%%d" is DXF's code of the degree sign in a text.
std::string formatAngle(double radians, const ACAD_DIMSTYLE& style) {
    if (!std::isfinite(radians)) return {};
    const int decimals = decimalsOf(style);
    const double degrees = radians * 180.0 / kPi;
    switch (style.DIMAUNIT) {
        case 1: {
            // Whole degrees (DIMDEC 0), minutes (1 and 2), seconds (3 and
            // 4) or seconds with DIMDEC - 4 decimals, counted in whole
            // steps of the last part shown, so that no part reaches 60.
            const int parts = decimals == 0 ? 1 : decimals <= 2 ? 2 : 3;
            const int secondDecimals = decimals > 4 ? decimals - 4 : 0;
            long long step = parts == 1 ? 1 : parts == 2 ? 60 : 3600;  // steps per degree
            for (int i = 0; i < secondDecimals; ++i) step *= 10;
            const long long steps = std::llround(degrees * double(step));
            std::string text = std::to_string(steps / step) + "%%d";
            if (parts == 1) return text;
            const long long rest = steps % step;
            const long long perMinute = step / 60;
            text += std::to_string(rest / perMinute) + "'";
            if (parts == 2) return text;
            const long long inMinute = rest % perMinute;
            const long long perSecond = perMinute / 60;
            text += std::to_string(inMinute / perSecond);
            if (secondDecimals > 0) {
                std::string fraction = std::to_string(inMinute % perSecond);
                fraction.insert(0, std::size_t(secondDecimals) - fraction.size(), '0');
                text += "." + fraction;
            }
            return text + "\"";
        }
        case 2: return suppressZeros(fixed(radians * 200.0 / kPi, decimals), style.DIMZIN) + "g";
        case 3: return suppressZeros(fixed(radians, decimals), style.DIMZIN) + "r";
        default: return suppressZeros(fixed(degrees, decimals), style.DIMZIN) + "%%d";
    }
}

// DIMPOST round a formatted measurement: its first "<>" stands for the
// number; without one the whole text is a suffix. A radius measurement is
// written after "R" unless DIMPOST gives a prefix of its own.
std::string withPost(const std::string& number, const ACAD_DIMSTYLE& style, const char* defaultPrefix) {
    const std::string& post = style.DIMPOST;
    const std::size_t mark = post.find("<>");
    if (mark == std::string::npos) return defaultPrefix + number + post;
    const std::string prefix = mark > 0 ? post.substr(0, mark) : std::string(defaultPrefix);
    return prefix + number + post.substr(mark + 2);
}

// The text a dimension shows, as DXF means its group 1: "" (or no group)
// and "<>" are the measurement, the first "<>" within a text stands for
// it, " " shows no text, any other text is shown as written. `measured`
// gives the formatted measurement when it is needed.
template <class Measured>
std::string shownText(const std::string& text, Measured measured) {
    if (text == " ") return {};
    if (text.empty()) return measured();
    const std::size_t mark = text.find("<>");
    if (mark == std::string::npos) return text;
    return text.substr(0, mark) + measured() + text.substr(mark + 2);
}

// The length factor of a measurement: the dimension's own (this program's
// dimensions carry it, another program's when their extended data
// overrides DIMLFAC), else the style's DIMLFAC. A factor that is not a
// number counts as 1, DXF's default.
double lengthFactorOf(const ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style) {
    const bool own = !dim.dxfPointForm || (dim.acadOverrides & ACAD_DIMENSION::kOverrideLengthFactor) != 0;
    const double factor = own ? dim.lengthFactor : style.DIMLFAC;
    return std::isfinite(factor) ? factor : 1.0;
}

std::string shownLengthText(const ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style, double length,
                            const char* defaultPrefix = "") {
    return shownText(dim.text, [&] {
        const double value = length * lengthFactorOf(dim, style);
        return std::isfinite(value) ? withPost(formatLength(value, style), style, defaultPrefix) : std::string();
    });
}

}  // namespace

// Collects the entities of one dimension block and adds the block to the
// drawing. Each entity is a copy of the drawing's working entity of its
// class after the given fields were set on it.
class DimensionBlockMaker {
public:
    DimensionBlockMaker(DXF& drawing, const ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style,
                        const ACAD_STYLE& textStyle, float height)
        : m_drawing(drawing), m_dim(dim), m_style(style), m_textStyle(textStyle), m_height(height) {}

    // Step 7: the dimension's layer and linetype must be in the tables.
    bool CheckNames() {
        if (m_drawing.FindLayerIndex(m_dim.layer.c_str()) < 0) {
            ShowPrompt(301, "Layer Name Error !");
            return false;
        }
        if (m_dim.lineType != "BYLAYER" && m_drawing.FindLTypeIndex(m_dim.lineType.c_str()) < 0) {
            ShowPrompt(301, "LType Name Error !");
            return false;
        }
        return true;
    }

    void Line(Pt a, Pt b) {
        Check({a, b});
        ACAD_LINE& line = m_drawing.curLine;
        line.start = at(a);
        line.end = at(b);
        Add(line, m_dim.color);
    }

    // The dimension's text as shown; a text that shows nothing (" ") adds
    // no entity.
    void Text(Pt p, double rotationDeg, const std::string& shown) {
        if (shown.empty()) return;
        Check({p});
        ACAD_TEXT& text = m_drawing.curText;
        text.insertion = at(p);
        text.height = double(m_height);
        SetDxfField(text.text, shown, ACAD_TEXT::kTextBytes);
        SetDxfField(text.style, m_style.DIMTXSTY);
        text.rotation = rotationDeg;
        text.widthFactor = m_textStyle.widthFactor;
        text.hAlign = 0;
        text.vAlign = 0;
        Add(text, m_style.DIMCLRT);
    }

    void Solid(Pt a, Pt b, Pt c, Pt d) {
        Check({a, b, c, d});
        ACAD_SOLID& solid = m_drawing.curSolid;
        solid.corners[0] = at(a);
        solid.corners[1] = at(b);
        solid.corners[2] = at(c);
        solid.corners[3] = at(d);
        Add(solid, m_dim.color);
    }

    void Arc(Pt centre, float radius, double startDeg, double endDeg) {
        Check({centre, {radius, float(startDeg)}, {float(endDeg), 0.0f}});
        ACAD_ARC& arc = m_drawing.curArc;
        arc.centre = at(centre);
        arc.radius = double(radius);
        arc.startAngle = startDeg;
        arc.endAngle = endDeg;
        Add(arc, m_dim.color);
    }

    void Insert(Pt p, double rotationDeg, float size) {
        Check({p, {size, float(rotationDeg)}});
        ACAD_INSERT& insert = m_drawing.curInsert;
        SetDxfField(insert.blockName, m_style.DIMBLK);
        insert.insertPoint = at(p);
        insert.scaleX = double(size);
        insert.scaleY = double(size);
        insert.rotation = rotationDeg;
        Add(insert, m_dim.color);
    }

    // Step 10: the block goes to the drawing's block list. A block with a
    // coordinate that is no number (the points of a damaged file, lengths
    // beyond the range of single precision) is not added: it would draw
    // nothing sane and spoil the drawing's extents.
    int Finish() {
        if (m_unsound) return 0;
        auto block = std::make_unique<ACAD_BLOCK>();
        SetDxfField(block->name, m_dim.blockName);
        block->flags = 1;
        block->basePoint = {};
        block->layer = m_dim.layer;
        block->color = m_dim.color;
        block->entities = std::move(m_entities);
        m_drawing.blocks.push_back(std::move(block));
        return 1;
    }

private:
    void Check(std::initializer_list<Pt> points) {
        for (const Pt& p : points)
            if (!finite(p)) m_unsound = true;
    }

    void Add(ACAD_ENTITY& working, int32_t color) {
        working.layer = m_dim.layer;
        working.lineType = m_dim.lineType;
        working.color = m_dim.color == -1 ? -1 : color;
        if (auto copy = CloneEntity(working.GetType(), working)) m_entities.push_back(std::move(copy));
    }

    DXF& m_drawing;
    const ACAD_DIMENSION& m_dim;
    const ACAD_DIMSTYLE& m_style;
    const ACAD_STYLE& m_textStyle;
    float m_height;
    bool m_unsound = false;
    std::vector<std::unique_ptr<ACAD_ENTITY>> m_entities;
};

namespace {

// Steps 1 and 2 of every builder: the dimension style and its text style.
// Both are found as the names of entities are, the very name first and then
// whatever the case of its ASCII letters: a style read from another
// program's file names "Standard" where this program's tables say
// "STANDARD", and DXF takes the two for one.
bool findStyles(const DXF& drawing, const ACAD_DIMENSION& dim, const char* builder, const ACAD_DIMSTYLE** style,
                const ACAD_STYLE** textStyle) {
    int index = drawing.FindDimStyleIndexAnyCase(dim.dimStyle.c_str());
    if (index < 0) {
        std::string format = std::string(builder) + "函数没有找到尺寸标注样式%s!\n";
        ShowPromptF(0, format.c_str(), dim.dimStyle.c_str());
        return false;
    }
    *style = &drawing.dimStyles[std::size_t(index)];
    int textIndex = drawing.FindStyleIndexAnyCase((*style)->DIMTXSTY.c_str());
    if (textIndex < 0) {
        std::string format = std::string(builder) + "函数没有找到尺寸标注样式%s的字型%s!\n";
        ShowPromptF(0, format.c_str(), dim.dimStyle.c_str(), (*style)->DIMTXSTY.c_str());
        return false;
    }
    *textStyle = &drawing.styles[std::size_t(textIndex)];
    return true;
}

// Step 3 (aligned and radius builders): the arrow blocks the style names,
// found as the references that draw them find their blocks.
bool arrowBlocksPresent(const DXF& drawing, const ACAD_DIMSTYLE& style) {
    if (style.DIMSAH == 0) return style.DIMBLK.empty() || drawing.FindBlockAnyCase(style.DIMBLK.c_str()) != nullptr;
    if (!style.DIMBLK1.empty() && drawing.FindBlockAnyCase(style.DIMBLK1.c_str()) == nullptr) return false;
    if (!style.DIMBLK2.empty() && drawing.FindBlockAnyCase(style.DIMBLK2.c_str()) == nullptr) return false;
    return true;
}

// The style as it governs `dim`: the style's variables with the ones the
// dimension's "ACAD" DSTYLE group overrides replaced by the dimension's.
ACAD_DIMSTYLE withOverrides(const ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style) {
    ACAD_DIMSTYLE governing = style;
    const uint32_t which = dim.acadOverrides;
    if (which & ACAD_DIMENSION::kOverrideDec) governing.DIMDEC = dim.dimDec;
    if (which & ACAD_DIMENSION::kOverrideZin) governing.DIMZIN = dim.dimZin;
    if (which & ACAD_DIMENSION::kOverridePost) governing.DIMPOST = dim.dimPost;
    if (which & ACAD_DIMENSION::kOverrideRnd) governing.DIMRND = dim.dimRnd;
    if (which & ACAD_DIMENSION::kOverrideTxt) governing.DIMTXT = dim.dimTxt;
    if (which & ACAD_DIMENSION::kOverrideAsz) governing.DIMASZ = dim.dimAsz;
    return governing;
}

// Step 4: the style lengths at the dimension's scale.
struct DimLengths {
    float exo, exe, asz, h, g, w;
};

DimLengths lengthsOf(const ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style, const ACAD_STYLE& textStyle,
                     const std::string& shown) {
    const float s = float(DimensionScale(dim, style));
    DimLengths l{};
    l.exo = float(style.DIMEXO) * s;
    l.exe = float(style.DIMEXE) * s;
    l.asz = float(style.DIMASZ) * s;
    l.h = float(style.DIMTXT) * s;
    l.g = float(style.DIMGAP) * s;
    l.w = DimensionTextWidth(shown, l.h, float(textStyle.widthFactor));
    return l;
}

// Where the text stands when the user moved it (flag 128 of the kind):
// group 11 is its middle point, so the insertion point (the left end of the
// baseline) lies half the text's width and height back from it along the
// text's direction. False for a text in its place, or a middle point that is
// no number.
bool movedTextPoint(const ACAD_DIMENSION& dim, const DimLengths& len, double angleDeg, Pt* insertion) {
    if ((dim.dimType & 128) == 0) return false;
    const Pt middle{float(dim.point11.x), float(dim.point11.y)};
    if (!finite(middle)) return false;
    const Pt half = turned({len.w / 2, len.h / 2}, toRadians(angleDeg));
    *insertion = {middle.x - half.x, middle.y - half.y};
    return true;
}

}  // namespace

int DXF::Write_AlignedDimVirtualBlock(const ACAD_DIMENSION& dim) {
    const ACAD_DIMSTYLE* found = nullptr;
    const ACAD_STYLE* textStyle = nullptr;
    if (!findStyles(*this, dim, "Write_AlignedDimVirtualBlock()", &found, &textStyle)) return 0;
    const ACAD_DIMSTYLE governing = withOverrides(dim, *found);
    const ACAD_DIMSTYLE* style = &governing;
    if (!arrowBlocksPresent(*this, *style)) return 0;

    const Pt p13{float(dim.point13.x), float(dim.point13.y)};
    const Pt p14{float(dim.point14.x), float(dim.point14.y)};
    const Pt p10{float(dim.point10.x), float(dim.point10.y)};
    // A rotated dimension runs along its angle (group 50); an aligned one
    // along its two measured points, whatever angle its record gives.
    const bool rotated = dim.Kind() == 0;
    const double direction = rotated ? dim.angle
                                     : toDegrees(float(LineAngle2d(dim.point13.x, dim.point13.y, dim.point14.x,
                                                                   dim.point14.y)));
    const float a = float(direction);
    const float t = toRadians(direction);

    // The measurement, in double precision from the points as read: along
    // the angle for a rotated dimension, between the points for an aligned one.
    const double dx = dim.point14.x - dim.point13.x;
    const double dy = dim.point14.y - dim.point13.y;
    const double radians = direction * kPi / 180.0;
    const double measured = rotated ? std::fabs(dx * std::cos(radians) + dy * std::sin(radians)) : std::hypot(dx, dy);
    const std::string shown = shownLengthText(dim, *style, measured);
    const DimLengths len = lengthsOf(dim, *style, *textStyle, shown);

    float l = 0.0f, e1 = 0.0f, e2 = 0.0f;
    if (rotated) {
        const Pt q13 = turned(p13, -t);
        const Pt q14 = turned(p14, -t);
        l = std::fabs(q14.x - q13.x);
        e1 = DistanceFromLine(p10.x, p10.y, t, p13.x, p13.y) - len.exo;
        e2 = DistanceFromLine(p10.x, p10.y, t, p14.x, p14.y) - len.exo;
    } else {
        l = distance(p13, p14);
        e1 = e2 = PointLineDistance(p13.x, p13.y, p14.x, p14.y, p10.x, p10.y) - len.exo;
    }
    const bool side = IsLeftOfLine(p13.x, p13.y, t, p10.x, p10.y);
    if (std::fabs(l) < 1e-6f) return 0;

    Pt start[5], end[5];
    if (!side) {
        start[0] = {0, e1}, end[0] = {0, -len.exe};
        start[1] = {l, e2}, end[1] = {l, -len.exe};
    } else {
        start[0] = {0, len.exe}, end[0] = {0, -e1};
        start[1] = {l, len.exe}, end[1] = {l, -e2};
    }
    start[2] = {0, 0}, end[2] = {l, 0};
    start[3] = {len.asz, len.asz / 6}, end[3] = {l - len.asz, len.asz / 6};
    start[4] = {len.asz, -len.asz / 6}, end[4] = {l - len.asz, -len.asz / 6};
    const float scale = float(DimensionScale(dim, *style));
    DimensionTextPlace place = PlaceDimensionText(*style, scale, dim.textPosition.c_str(), l, a, len.w);
    Pt textPoint{place.x, place.y};

    const float shift = side ? e1 + len.exo : -(e1 + len.exo);
    auto place2d = [&](Pt p) { return moved(turned({p.x, p.y + shift}, t), p13); };
    for (int i = 0; i < 5; ++i) {
        start[i] = place2d(start[i]);
        end[i] = place2d(end[i]);
    }
    textPoint = place2d(textPoint);
    movedTextPoint(dim, len, double(place.angleDeg), &textPoint);

    DimensionBlockMaker maker(*this, dim, *style, *textStyle, len.h);
    if (!maker.CheckNames()) return 0;
    maker.Line(start[0], end[0]);
    maker.Line(start[1], end[1]);
    maker.Line(start[2], end[2]);
    maker.Text(textPoint, double(place.angleDeg), shown);
    if (style->DIMBLK.empty()) {
        maker.Solid(start[2], start[4], start[3], start[3]);
        maker.Solid(end[2], end[4], end[3], end[3]);
    } else {
        maker.Insert(start[2], double(a) + 180.0, len.asz);
        maker.Insert(end[2], double(a), len.asz);
    }
    return maker.Finish();
}

int DXF::Write_RadiusDimVirtualBlock(const ACAD_DIMENSION& dim) {
    const ACAD_DIMSTYLE* found = nullptr;
    const ACAD_STYLE* textStyle = nullptr;
    if (!findStyles(*this, dim, "Write_RadiusDimVirtualBlock()", &found, &textStyle)) return 0;
    const ACAD_DIMSTYLE governing = withOverrides(dim, *found);
    const ACAD_DIMSTYLE* style = &governing;
    if (!arrowBlocksPresent(*this, *style)) return 0;
    const double measured = std::hypot(dim.point14.x - dim.point15.x, dim.point14.y - dim.point15.y);
    const std::string shown = shownLengthText(dim, *style, measured, "R");
    const DimLengths len = lengthsOf(dim, *style, *textStyle, shown);

    const Pt o{float(dim.point15.x), float(dim.point15.y)};
    const Pt p14{float(dim.point14.x), float(dim.point14.y)};
    const float a = float(dim.angle);
    const float t = toRadians(dim.angle);
    const float r = distance(o, p14);
    if (std::fabs(r) < 1e-6f) return 0;

    Pt lineEnd{r, 0};
    Pt corner1{r - len.asz, len.asz / 6};
    Pt corner2{r - len.asz, -len.asz / 6};
    const float scale = float(DimensionScale(dim, *style));
    DimensionTextPlace place = PlaceDimensionText(*style, scale, dim.textPosition.c_str(), r, a, len.w);
    Pt textPoint{place.x, place.y + len.exo};

    auto place2d = [&](Pt p) { return moved(turned(p, t), o); };
    lineEnd = place2d(lineEnd);
    corner1 = place2d(corner1);
    corner2 = place2d(corner2);
    textPoint = place2d(textPoint);
    movedTextPoint(dim, len, double(place.angleDeg), &textPoint);

    DimensionBlockMaker maker(*this, dim, *style, *textStyle, len.h);
    if (!maker.CheckNames()) return 0;
    maker.Line(o, lineEnd);
    maker.Text(textPoint, double(place.angleDeg), shown);
    if (style->DIMBLK.empty()) {
        maker.Solid(lineEnd, corner1, corner2, lineEnd);
        maker.Line(corner1, corner2);
        maker.Line(corner1, lineEnd);
        maker.Line(corner2, lineEnd);
    } else {
        maker.Insert(lineEnd, double(a) + 180.0, len.asz);
    }
    return maker.Finish();
}

int DXF::Write_AngularDimVirtualBlock(const ACAD_DIMENSION& dim) {
    const ACAD_DIMSTYLE* found = nullptr;
    const ACAD_STYLE* textStyle = nullptr;
    if (!findStyles(*this, dim, "Write_AngularDimVirtualBlock()", &found, &textStyle)) return 0;
    const ACAD_DIMSTYLE governing = withOverrides(dim, *found);
    const ACAD_DIMSTYLE* style = &governing;

    const Pt c{float(dim.point15.x), float(dim.point15.y)};
    const Pt p13{float(dim.point13.x), float(dim.point13.y)};
    const Pt p14{float(dim.point14.x), float(dim.point14.y)};
    const Pt p10{float(dim.point10.x), float(dim.point10.y)};
    const float r13 = distance(c, p13);
    const float r14 = distance(c, p14);
    const float r = distance(c, p10);
    // With the arc point at the vertex there is no arc to draw.
    if (r < 1e-6f) return 0;
    const float b13 = float(LineAngle2d(c.x, c.y, p13.x, p13.y));
    const float b14 = float(LineAngle2d(c.x, c.y, p14.x, p14.y));
    const float b10 = float(LineAngle2d(c.x, c.y, p10.x, p10.y));

    const float twoPi = float(2.0 * kPi);
    const float lo = b14 <= b13 ? b14 : b13;
    const float hi = b14 <= b13 ? b13 : b14;
    float sweep = 0.0f, start = 0.0f, end = 0.0f;
    if (b10 < lo || b10 > hi) {
        sweep = twoPi - (hi - lo);
        start = hi;
        end = lo;
    } else {
        sweep = hi - lo;
        start = lo;
        end = hi;
    }

    // The measured angle, in double precision from the points as read: the
    // arc's sweep from one leg to the other through the arc point.
    const auto directionOf = [&dim](const DxfPoint3& p) {
        return LineAngle2d(dim.point15.x, dim.point15.y, p.x, p.y);
    };
    const double d13 = directionOf(dim.point13), d14 = directionOf(dim.point14), d10 = directionOf(dim.point10);
    const double dLo = std::min(d13, d14), dHi = std::max(d13, d14);
    const double measured = d10 < dLo || d10 > dHi ? 2.0 * kPi - (dHi - dLo) : dHi - dLo;
    const std::string shown = shownText(dim.text, [&] { return withPost(formatAngle(measured, *style), *style, ""); });
    const DimLengths len = lengthsOf(dim, *style, *textStyle, shown);

    Pt ext1a{r13 + len.exo, 0}, ext1b{r + len.exe, 0};
    Pt ext2a = turned({r14 + len.exo, 0}, sweep), ext2b = turned({r + len.exe, 0}, sweep);
    Pt arcStart{r, 0};
    Pt arcEnd = turned({r, 0}, sweep);

    // The angle that a chord of the arrow's length spans on the arc (the
    // argument is kept in range for arrows longer than the diameter).
    const float cosBeta = std::clamp((2 * r * r - len.asz * len.asz) / (2 * r * r), -1.0f, 1.0f);
    const float beta = std::acos(cosBeta);
    auto arrowCorner = [&](float sign, float at) { return moved(turned({sign * len.asz / 6, 0}, at), turned({r, 0}, at)); };
    Pt arrow1c1 = arrowCorner(-1, beta), arrow1c2 = arrowCorner(1, beta);
    Pt arrow2c1 = arrowCorner(-1, sweep - beta), arrow2c2 = arrowCorner(1, sweep - beta);

    auto place2d = [&](Pt p) { return moved(turned(p, start), c); };
    ext1a = place2d(ext1a), ext1b = place2d(ext1b), ext2a = place2d(ext2a), ext2b = place2d(ext2b);
    arcStart = place2d(arcStart), arcEnd = place2d(arcEnd);
    arrow1c1 = place2d(arrow1c1), arrow1c2 = place2d(arrow1c2);
    arrow2c1 = place2d(arrow2c1), arrow2c2 = place2d(arrow2c2);

    float mid = start + sweep / 2;
    if (mid >= twoPi) mid -= twoPi;
    float textAngle = 0.0f;
    Pt offset;
    if (mid > 0.0f && mid < float(kPi)) {
        textAngle = mid - float(kPi / 2);
        offset = {-len.w / 2, len.g};
    } else {
        textAngle = mid + float(kPi / 2);
        offset = {len.w / 2, len.g + len.h};
    }
    // Frame at the middle of the arc: x along the clockwise tangent, y away
    // from the vertex.
    const Pt radial{std::cos(mid), std::sin(mid)};
    const Pt tangent{radial.y, -radial.x};
    Pt textPoint{c.x + r * radial.x + offset.x * tangent.x + offset.y * radial.x,
                 c.y + r * radial.y + offset.x * tangent.y + offset.y * radial.y};
    movedTextPoint(dim, len, toDegrees(textAngle), &textPoint);

    DimensionBlockMaker maker(*this, dim, *style, *textStyle, len.h);
    if (!maker.CheckNames()) return 0;
    maker.Line(ext1a, ext1b);
    maker.Line(ext2a, ext2b);
    maker.Arc(c, r, toDegrees(start), toDegrees(end));
    maker.Text(textPoint, toDegrees(textAngle), shown);
    maker.Solid(arrow1c1, arrow1c2, arcStart, arcStart);
    maker.Solid(arrow2c1, arrow2c2, arcEnd, arcEnd);
    return maker.Finish();
}

namespace {

// DIMSCALE as a scale to draw at: DXF's 0 (the scale of the viewport that
// shows a paper-space dimension) counts as 1, since a drawing here shows its
// dimensions at the drawing's own scale; a value the format does not allow
// (below 0, infinite, no number) counts as 1, DXF's default, too.
double usableScale(double scale) { return std::isfinite(scale) && scale > 0.0 ? scale : 1.0; }

}  // namespace

double DimensionScale(const ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style) {
    if (!dim.dxfPointForm) return dim.dimScale;
    if ((dim.acadOverrides & ACAD_DIMENSION::kOverrideScale) != 0) return usableScale(dim.dimScale);
    return usableScale(style.DIMSCALE) * usableScale(dim.dimScale);
}

void TakeStyleScale(ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style) {
    if (!dim.dxfPointForm) return;
    if ((dim.acadOverrides & ACAD_DIMENSION::kOverrideScale) != 0) {
        dim.dimScale = usableScale(dim.dimScale);
        return;
    }
    if (usableScale(style.DIMSCALE) == 1.0) return;
    dim.dimScale = DimensionScale(dim, style);
    dim.acadOverrides |= ACAD_DIMENSION::kOverrideScale;
}

int BuildDimensionBlock(DXF& drawing, const ACAD_DIMENSION& dim) {
    switch (dim.Kind()) {
        case 0:
        case 1: return drawing.Write_AlignedDimVirtualBlock(dim);
        case 4: return drawing.Write_RadiusDimVirtualBlock(dim);
        case 5: return drawing.Write_AngularDimVirtualBlock(dim);
        default: return 0;
    }
}

ACAD_DIMENSION* DXF::AddDimension(const char* dimStyleName, double x10, double y10, double z10, double x11,
                                  double y11, double z11, double x12, double y12, double z12, int dimType,
                                  const char* text, double x13, double y13, double z13, double x14, double y14,
                                  double z14, double x15, double y15, double z15, double x16, double y16,
                                  double z16, double leaderLength, double angle, double dimScale,
                                  double lengthFactor, const char* textPosition, const char* layer,
                                  const char* color, const char* lineType) {
    curDimension.Reset();
    ++dimBlockCount;
    char name[32];
    std::snprintf(name, sizeof name, "*D%d", dimBlockCount);
    curDimension.blockName = name;
    if (!PrepareEntity(curDimension, layer, color, lineType)) return nullptr;

    curDimension.point10 = {x10, y10, z10};
    curDimension.point11 = {x11, y11, z11};
    curDimension.point12 = {x12, y12, z12};
    curDimension.point13 = {x13, y13, z13};
    curDimension.point14 = {x14, y14, z14};
    curDimension.point15 = {x15, y15, z15};
    curDimension.point16 = {x16, y16, z16};
    curDimension.dimType = dimType;
    SetDxfField(curDimension.text, text != nullptr ? text : "");
    SetDxfField(curDimension.dimStyle, dimStyleName != nullptr ? dimStyleName : "");
    curDimension.leaderLength = leaderLength;
    curDimension.angle = angle;
    curDimension.dimScale = dimScale;
    curDimension.lengthFactor = lengthFactor;
    SetDxfField(curDimension.textPosition, textPosition != nullptr ? textPosition : "");

    const std::string& code = curDimension.textPosition;
    if (code == "TL" || code == "BL") {
        curDimension.dimJust = 3, curDimension.dimFit = 5, curDimension.dimTad = 1;
    } else if (code == "TR" || code == "BR") {
        curDimension.dimJust = 4, curDimension.dimFit = 5, curDimension.dimTad = 1;
    }

    if (inMemory == 0) {
        if (!file) return nullptr;
        curDimension.WriteR12(*file);
        BuildDimensionBlock(*this, curDimension);
        return &curDimension;
    }
    auto copy = std::make_unique<ACAD_DIMENSION>();
    *copy = curDimension;
    copy->id = currentEntityId;
    ACAD_DIMENSION* added = copy.get();
    entities.push_back(std::move(copy));
    BuildDimensionBlock(*this, curDimension);
    return added;
}

}  // namespace drawing
