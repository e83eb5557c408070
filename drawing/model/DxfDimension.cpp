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
        ACAD_LINE& line = m_drawing.curLine;
        line.start = at(a);
        line.end = at(b);
        Add(line, m_dim.color);
    }

    void Text(Pt p, double rotationDeg) {
        ACAD_TEXT& text = m_drawing.curText;
        text.insertion = at(p);
        text.height = double(m_height);
        SetDxfField(text.text, m_dim.text, ACAD_TEXT::kTextBytes);
        SetDxfField(text.style, m_style.DIMTXSTY);
        text.rotation = rotationDeg;
        text.widthFactor = m_textStyle.widthFactor;
        text.hAlign = 0;
        text.vAlign = 0;
        Add(text, m_style.DIMCLRT);
    }

    void Solid(Pt a, Pt b, Pt c, Pt d) {
        ACAD_SOLID& solid = m_drawing.curSolid;
        solid.corners[0] = at(a);
        solid.corners[1] = at(b);
        solid.corners[2] = at(c);
        solid.corners[3] = at(d);
        Add(solid, m_dim.color);
    }

    void Arc(Pt centre, float radius, double startDeg, double endDeg) {
        ACAD_ARC& arc = m_drawing.curArc;
        arc.centre = at(centre);
        arc.radius = double(radius);
        arc.startAngle = startDeg;
        arc.endAngle = endDeg;
        Add(arc, m_dim.color);
    }

    void Insert(Pt p, double rotationDeg, float size) {
        ACAD_INSERT& insert = m_drawing.curInsert;
        SetDxfField(insert.blockName, m_style.DIMBLK);
        insert.insertPoint = at(p);
        insert.scaleX = double(size);
        insert.scaleY = double(size);
        insert.rotation = rotationDeg;
        Add(insert, m_dim.color);
    }

    // Step 10: the block goes to the drawing's block list.
    int Finish() {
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

// Step 4: the style lengths at the dimension's scale.
struct DimLengths {
    float exo, exe, asz, h, g, w;
};

DimLengths lengthsOf(const ACAD_DIMENSION& dim, const ACAD_DIMSTYLE& style, const ACAD_STYLE& textStyle) {
    const float s = float(dim.dimScale);
    DimLengths l{};
    l.exo = float(style.DIMEXO) * s;
    l.exe = float(style.DIMEXE) * s;
    l.asz = float(style.DIMASZ) * s;
    l.h = float(style.DIMTXT) * s;
    l.g = float(style.DIMGAP) * s;
    l.w = DimensionTextWidth(dim.text, l.h, float(textStyle.widthFactor));
    return l;
}

}  // namespace

int DXF::Write_AlignedDimVirtualBlock(const ACAD_DIMENSION& dim) {
    const ACAD_DIMSTYLE* style = nullptr;
    const ACAD_STYLE* textStyle = nullptr;
    if (!findStyles(*this, dim, "Write_AlignedDimVirtualBlock()", &style, &textStyle)) return 0;
    if (!arrowBlocksPresent(*this, *style)) return 0;
    const DimLengths len = lengthsOf(dim, *style, *textStyle);

    const Pt p13{float(dim.point13.x), float(dim.point13.y)};
    const Pt p14{float(dim.point14.x), float(dim.point14.y)};
    const Pt p10{float(dim.point10.x), float(dim.point10.y)};
    const float a = float(dim.angle);
    const float t = toRadians(dim.angle);

    float l = 0.0f, e1 = 0.0f, e2 = 0.0f;
    if (dim.Kind() == 0) {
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
    DimensionTextPlace place = PlaceDimensionText(*style, float(dim.dimScale), dim.textPosition.c_str(), l, a, len.w);
    Pt textPoint{place.x, place.y};

    const float shift = side ? e1 + len.exo : -(e1 + len.exo);
    auto place2d = [&](Pt p) { return moved(turned({p.x, p.y + shift}, t), p13); };
    for (int i = 0; i < 5; ++i) {
        start[i] = place2d(start[i]);
        end[i] = place2d(end[i]);
    }
    textPoint = place2d(textPoint);

    DimensionBlockMaker maker(*this, dim, *style, *textStyle, len.h);
    if (!maker.CheckNames()) return 0;
    maker.Line(start[0], end[0]);
    maker.Line(start[1], end[1]);
    maker.Line(start[2], end[2]);
    maker.Text(textPoint, double(place.angleDeg));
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
    const ACAD_DIMSTYLE* style = nullptr;
    const ACAD_STYLE* textStyle = nullptr;
    if (!findStyles(*this, dim, "Write_RadiusDimVirtualBlock()", &style, &textStyle)) return 0;
    if (!arrowBlocksPresent(*this, *style)) return 0;
    const DimLengths len = lengthsOf(dim, *style, *textStyle);

    const Pt o{float(dim.point15.x), float(dim.point15.y)};
    const Pt p14{float(dim.point14.x), float(dim.point14.y)};
    const float a = float(dim.angle);
    const float t = toRadians(dim.angle);
    const float r = distance(o, p14);
    if (std::fabs(r) < 1e-6f) return 0;

    Pt lineEnd{r, 0};
    Pt corner1{r - len.asz, len.asz / 6};
    Pt corner2{r - len.asz, -len.asz / 6};
    DimensionTextPlace place = PlaceDimensionText(*style, float(dim.dimScale), dim.textPosition.c_str(), r, a, len.w);
    Pt textPoint{place.x, place.y + len.exo};

    auto place2d = [&](Pt p) { return moved(turned(p, t), o); };
    lineEnd = place2d(lineEnd);
    corner1 = place2d(corner1);
    corner2 = place2d(corner2);
    textPoint = place2d(textPoint);

    DimensionBlockMaker maker(*this, dim, *style, *textStyle, len.h);
    if (!maker.CheckNames()) return 0;
    maker.Line(o, lineEnd);
    maker.Text(textPoint, double(place.angleDeg));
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
    const ACAD_DIMSTYLE* style = nullptr;
    const ACAD_STYLE* textStyle = nullptr;
    if (!findStyles(*this, dim, "Write_AngularDimVirtualBlock()", &style, &textStyle)) return 0;
    const DimLengths len = lengthsOf(dim, *style, *textStyle);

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
    const Pt textPoint{c.x + r * radial.x + offset.x * tangent.x + offset.y * radial.x,
                       c.y + r * radial.y + offset.x * tangent.y + offset.y * radial.y};

    DimensionBlockMaker maker(*this, dim, *style, *textStyle, len.h);
    if (!maker.CheckNames()) return 0;
    maker.Line(ext1a, ext1b);
    maker.Line(ext2a, ext2b);
    maker.Arc(c, r, toDegrees(start), toDegrees(end));
    maker.Text(textPoint, toDegrees(textAngle));
    maker.Solid(arrow1c1, arrow1c2, arcStart, arcStart);
    maker.Solid(arrow2c1, arrow2c2, arcEnd, arcEnd);
    return maker.Finish();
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
