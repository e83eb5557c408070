#pragma once

// CBase_SGT: the construction-drawing writer. A DXF drawing model that carries
// current drawing settings, so that its users draw in local coordinates with
// sizes in paper millimetres: every point is turned counter-clockwise by
// `angle` (degrees), multiplied by `scale` and moved by the origin before it
// becomes an entity; every entity takes the current layer, colour and
// linetype; the paper scale turns standard paper sizes into drawing units.
// A settings stack lets composite drawings change settings and restore them.
//
// A missing layer, linetype or style is reported by the drawing model's
// prompt (code 301) and the primitive answers null. Texts are GBK.
// User-interface thread only.

#include "drawing/model/Dxf.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace drawing {

// The settings record: exactly the fields that PushSettings saves and
// PopSettings restores. Users and composite drawings assign the fields
// directly; the text fields go through the writer's setters.
struct SgtSettings {
    float paperScale = 1.0f;           // drawing units per paper mm
    std::string colour = "7";          // colour index in decimal, or "BYLAYER"
    std::string layer = "0";
    std::string textStyle = "STANDARD";
    std::string lineType = "BYLAYER";
    float originX = 0.0f, originY = 0.0f;  // local origin, drawing units
    float scale = 1.0f;                // drawing units per local unit
    float angle = 0.0f;                // turn of the local frame, degrees ccw
    float textScale = 1.0f;            // factor on text heights
    float widthScale = 1.0f;           // factor on WideLine widths
    float penX = 0.0f, penY = 0.0f;    // pen position, local
    std::array<int32_t, 4> edgeFlags{1, 1, 1, 1};  // rectangle edges drawn: bottom, right, top, left
    std::string rebarColour = "1";
    std::string annotationColour = "4";
    int32_t dimTextPlacement = 0;
    float dimLineOffset = 0.0f;
    float dimExtLength1 = 200.0f, dimExtLength2 = 200.0f;
    float dimTickSize = 100.0f;
    float dimTickWidth = 30.0f;
    float dimTextHeight = 150.0f;
    float dimExtOvershoot = 0.0f;
    float dimTextGap = 20.0f;
    int32_t dimPrecision = 0;
    float breakExtension = 0.0f, breakHeight = 0.0f, breakWidth = 0.0f;
    float sectionStrokeLength = 0.0f, sectionStrokeWidth = 0.0f, sectionTextHeight = 0.0f;
    float titleTextHeight = 0.0f, titleLineWidth = 0.0f;
    float rebarDotDiameter = 0.0f, rebarLineWidth = 0.0f;
    int32_t breakFlagLower = 1, breakFlagUpper = 1;
    float bandX1 = 0.0f, bandX2 = 0.0f, bandY1 = 0.0f, bandY2 = 0.0f, bandWidth = 0.0f;
    float arrowLength = 0.0f, arrowHalfWidth = 0.0f;

    bool operator==(const SgtSettings&) const = default;
};

// Input records of a reinforced section (owned by the caller).
struct SectionBar {
    int32_t grade = 1;     // steel grade 1-14
    int32_t diameter = 0;  // millimetres, printed unchanged
    int32_t position = 0;  // place along its side, 0 = the start corner
    int32_t mark = 0;      // bar mark number
};

struct SectionBarLayer {
    static constexpr int kMaxBars = 50;
    int32_t markCount = 0;  // filled by the drawing: distinct marks in order
    std::array<int32_t, kMaxBars> marks{};
    int32_t barCount = 0;   // at most 50 are drawn
    std::array<SectionBar, kMaxBars> bars{};
};

struct SectionSide {
    int32_t positions = 2;                // equally spaced places, both corners included
    std::vector<SectionBarLayer> layers;  // layer 0 next to the face
};

struct SectionStirrup {
    int32_t unused = 0;
    int32_t grade = 1;
    int32_t diameter = 0;
    int32_t spacing = 0;
    int32_t mark = 0;
};

class CBase_SGT : public DXF, public SgtSettings {
public:
    // A writer with no drawing tables yet (NewLike or NewDxf makes them),
    // paper scale 100, pen at (0, 0).
    CBase_SGT();
    ~CBase_SGT() override;

    // A new in-memory drawing ready to draw on: tables, text style "HZ", the
    // tick block "ARCHITECTURE", dimension style "RK", and the current
    // settings of `model` when one is given. Null when the writer or its
    // tables cannot be made. The caller owns the writer.
    static std::unique_ptr<CBase_SGT> NewLike(CBase_SGT* model);

    // A block `name` holding one 45-degree stroke of length `size` and line
    // width `width` through the base point, in the annotation colour (which
    // becomes the current colour). 1 added; 0 after the prompt for a missing
    // layer or linetype. `color` is not read.
    int AddTickBlock(const char* name, float width, float size, int flags, float baseX, float baseY, float baseZ,
                     const char* layerName, const char* color, const char* lineTypeName);

    // ---- settings ---------------------------------------------------------------

    // The base line width in paper mm; the derived widths follow at the next
    // SetPaperScale.
    void SetLineWidthBase(float base) { lineWidthBase = base; }
    // Base width of grade 0-5 (0.35, 0.5, 0.7, 1.0, 1.4, 2.0 mm); any other
    // grade is ignored.
    void SetLineWidthGrade(int grade);
    // Sets the paper scale and every size that derives from it.
    void SetPaperScale(float s);
    // Resets the settings to their defaults (paper scale 1).
    void ResetSettings();
    // Each takes a text shorter than 99 characters and ignores a longer one.
    void SetColor(const char* text);
    void SetColorIndex(int index);
    void SetLayer(const char* text);
    void SetTextStyle(const char* text);
    void SetLineType(const char* text);

    // ---- settings stack -----------------------------------------------------------

    // 1 after the current settings were saved on the stack; 0 when no record
    // could be made.
    int PushSettings();
    // 1 after the last saved settings became current again; 0 on an empty
    // stack (nothing changes).
    int PopSettings();
    // Takes the current settings (not the line widths, text heights or chart
    // decimals) of `other`; nothing for null. Always 1.
    int TakeSettings(CBase_SGT* other);
    // The number of saved settings records.
    std::size_t SettingsDepth() const { return m_stack.size(); }

    // Maps a local point to drawing coordinates in place.
    void ToDrawing(float& x, float& y) const;
    void ToDrawing(double& x, double& y) const;

    // ---- primitives: each answers the new entity, or null ------------------------

    ACAD_POINT* Point(float x, float y);
    ACAD_LINE* Line(float x1, float y1, float x2, float y2, float ltScale);
    // A text whose height is not multiplied by `scale`; a text whose total
    // angle lies in (91, 271] is turned by 180 degrees about its box so that
    // it reads upright.
    ACAD_TEXT* Text(float x, float y, float height, float angle, const char* text);
    ACAD_CIRCLE* Circle(float x, float y, float radius, float ltScale);
    ACAD_ARC* Arc(float x, float y, float radius, float startAngle, float endAngle, float ltScale);
    ACAD_POLYLINE* WideLine(double x1, double y1, double x2, double y2, float startWidth, float endWidth,
                            float ltScale);
    // Maps the caller's vertices in place and multiplies the widths by
    // `scale` in place (each once, also when one array serves for both);
    // null for n < 2. Missing bulge or width arrays count as zeros.
    ACAD_POLYLINE* Polyline(int n, float* x, float* y, const float* bulge, int closed, float* startWidth,
                            float* endWidth, float ltScale);
    // Maps the caller's vertices in place; no bulges, no widths.
    ACAD_POLYLINE* PolylineThin(int n, float* x, float* y, int closed, float ltScale);
    // The counter-clockwise arc from startAngle to endAngle as an open
    // two-vertex polyline with a bulge; widths not scaled.
    ACAD_POLYLINE* WideArc(float x, float y, float radius, float startAngle, float endAngle, float startWidth,
                           float endWidth);
    ACAD_SOLID* Solid(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    ACAD_3DFACE* Face3D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    // A hatch over mapped copies of the boundary; the pattern angle is turned
    // with the local frame.
    ACAD_HATCH* HatchF(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& bulge,
                       const char* patternFile, const char* patternName, float patternAngle, float patternScale,
                       bool patternDouble, bool associative, int hatchStyle);
    ACAD_HATCH* HatchD(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& bulge,
                       const char* patternFile, const char* patternName, double patternAngle, double patternScale,
                       bool patternDouble, bool associative, int hatchStyle);

    // ---- pen (local coordinates, linetype scale 1) -------------------------------------

    void MoveTo(float x, float y);
    void MoveRel(float dx, float dy);
    ACAD_LINE* LineTo(float x, float y);
    ACAD_LINE* LineRel(float dx, float dy);
    ACAD_POLYLINE* WideLineTo(float x, float y, float startWidth, float endWidth);
    ACAD_POLYLINE* WideLineRel(float dx, float dy, float startWidth, float endWidth);

    // ---- shapes --------------------------------------------------------------------

    // n - 1 separate lines between successive points.
    void LineStrip(int n, const float* x, const float* y);
    // The edges whose `edgeFlags` are set, as separate lines (edge 0 bottom,
    // 1 right, 2 top, 3 left of the unturned rectangle).
    void RectCentred(float width, float height, float centreX, float centreY, float angle);
    // RectCentred placed by the corner that is lower-left before turning.
    void Rect(float width, float height, float cornerX, float cornerY, float angle);
    // The flagged edges joined into as few wide polylines as possible.
    void WideRectCentred(float width, float height, float centreX, float centreY, float angle, float lineWidth);
    void WideRect(float width, float height, float cornerX, float cornerY, float angle, float lineWidth);

    // ---- sheets (paper mm times the paper scale) -------------------------------------

    // The 180 x 40 title block with its captions; (x, y) is its lower right corner.
    void TitleBlock(float x, float y, float lineWidth);
    // The 75 x 20 countersign grid left of and above (x, y), turned clockwise
    // by `angle` degrees about that point.
    void CountersignBlock(float x, float y, float angle);
    // Sheet edge, inner frame, title block and countersign block of sheet
    // size 0-3 (A0-A3; other sizes are clamped), the long side lengthened by
    // `extra` paper mm; (x, y) is the sheet's lower left corner.
    void DrawingFrame(float x, float y, int size, int extra, int portrait);

    // ---- texts along geometry ---------------------------------------------------------

    // The text at fraction i/n of the segment, `offset` to its left, along it.
    ACAD_TEXT* TextAlongLine(float x1, float y1, float x2, float y2, int n, int i, const char* text, float height,
                             float offset);
    // The same point, the text turned 90 degrees further.
    ACAD_TEXT* TextAcrossLine(float x1, float y1, float x2, float y2, int n, int i, const char* text, float height,
                              float offset);
    // The text centred (0), ending (1) or starting (other) at the fraction.
    ACAD_TEXT* TextAlongLineAligned(float x1, float y1, float x2, float y2, float fraction, int alignment,
                                    const char* text, float height, float offset);
    // The text centred on the arc (angles in radians) at fraction i/n of its
    // sweep, `offset` inside it, tangent to it.
    ACAD_TEXT* TextOnArc(float x, float y, float radius, float startAngle, float endAngle, int n, int i,
                         const char* text, float height, float offset);

    // ---- dimensions -------------------------------------------------------------------------

    // A ticked linear dimension of `length` from (x, y) at `angle` degrees,
    // `dimLineOffset` below its base line; the text above the line for a
    // textSide not 0; extension lines towards the object for extSide 0.
    // Leaves the current colour at `annotationColour`; nothing for a length
    // below 0.0001.
    void DimLinear(float x, float y, float length, const char* text, float angle, int textSide, int extSide);
    // DimLinear with the length written with `dimPrecision` decimals.
    void DimLinearValue(float x, float y, float length, float angle, int textSide, int extSide);
    // DimLinear from (x1, y1) towards (x2, y2), with their distance as text.
    void DimAligned(float x1, float y1, float x2, float y2, int textSide, int extSide);
    void DimAlignedText(float x1, float y1, float x2, float y2, const char* text, int textSide, int extSide);
    // DimAligned for each pair of successive points (taken backwards with
    // `reverse` set).
    void DimChain(int n, const float* x, const float* y, int reverse, int textSide, int extSide);
    // An aligned DIMENSION entity from P1 to P2 with its line through P3, in
    // dimension style `styleName`; without a text the distance is written
    // with the style's decimals. Null (after a note) for a missing style.
    ACAD_DIMENSION* DimEntity(float x1, float y1, float x2, float y2, float x3, float y3, const char* text,
                              const char* styleName);
    // A rotated DIMENSION entity along P1-P2, its line through the two
    // points and its text at their middle; the two integers are not read.
    ACAD_DIMENSION* DimEntityAligned(float x1, float y1, float x2, float y2, const char* styleName, const char* text,
                                     int, int);
    // DimEntityAligned from (x, y) over `length` at `angle` degrees.
    ACAD_DIMENSION* DimEntityAtAngle(float x, float y, float length, const char* styleName, const char* text,
                                     float angle, int, int);
    // DimEntityAligned with the distance for each pair of successive points
    // (taken backwards with `reverse` set).
    void DimEntityChain(int n, const float* x, const float* y, const char* styleName, int reverse, int, int);

    // ---- marks -------------------------------------------------------------------------------

    // A break line from P1 to P2 overhanging by `extension`, with a zigzag
    // of `height` and half-width `width` (drawing units) in its middle.
    void BreakLine(float x1, float y1, float x2, float y2, float extension, float height, float width);
    void BreakLineStd(float x1, float y1, float x2, float y2);
    // A rectangle interrupted by a gap of `gap` at `position` above its
    // bottom edge, with break lines at the gap's edges (`breakFlagLower`,
    // `breakFlagUpper`).
    void RectBrokenCentred(float width, float height, float centreX, float centreY, float angle, float position,
                           float gap);
    void RectBroken(float width, float height, float cornerX, float cornerY, float angle, float position, float gap);
    void WideRectBrokenCentred(float width, float height, float centreX, float centreY, float angle, float lineWidth,
                               float position, float gap);
    void WideRectBroken(float width, float height, float cornerX, float cornerY, float angle, float lineWidth,
                        float position, float gap);
    // A stroke and the text at each of P1 and P2 (text along the line with
    // `along` set, else across it; above the stroke with `above` set).
    void SectionMark(float x1, float y1, float x2, float y2, const char* text, float strokeLength, float strokeWidth,
                     float textHeight, int along, int above);
    void SectionMarkStd(float x1, float y1, float x2, float y2, const char* text, int along, int above);
    // Reinforcement bars in `rebarColour`, `rebarLineWidth` wide.
    void RebarLine(float x1, float y1, float x2, float y2);
    // Through at most the first 20 points; the caller's arrays are mapped in place.
    void RebarPolyline(int n, float* x, float* y);
    // A filled ring between two radii (a disc for an inner radius 0).
    ACAD_POLYLINE* Ring(float x, float y, float r1, float r2);
    ACAD_POLYLINE* RingByWidth(float x, float y, float radius, float width);
    ACAD_POLYLINE* Disc(float x, float y, float radius);
    // A bar dot of `rebarDotDiameter` moved by its radius along (dx, dy).
    void RebarDotAt(float x, float y, float dx, float dy);
    void RebarDot(float x, float y, float r1, float r2);
    // Stirrups: wide rectangles of `rebarLineWidth` t, the centred forms
    // shrunk by k·t.
    void StirrupCentred(float width, float height, float centreX, float centreY, float angle, float k);
    void Stirrup(float width, float height, float cornerX, float cornerY, float angle);
    void StirrupBrokenCentred(float width, float height, float centreX, float centreY, float angle, float position,
                              float gap, float k);
    void StirrupBroken(float width, float height, float cornerX, float cornerY, float angle, float position,
                       float gap);

    // ---- charts ------------------------------------------------------------------------------

    // A W x H chart frame at (x0, y0) for the ranges given: grey grid lines
    // (colour "8") at steps of one significant digit, labels with
    // `chartDecimalsX`/`chartDecimalsY` decimals, a top and a left title.
    void ChartFrame(float x0, float y0, float xmin, float xmax, float ymin, float ymax, float width, float height,
                    int nx, int ny, const char* topTitle, const char* leftTitle);
    // The polyline through n points (with the x data upwards when `exchange`
    // is set), after the frame when `frame` is set.
    void ChartCurve(float x0, float y0, int n, const float* x, const float* y, float xmin, float xmax, float ymin,
                    float ymax, float width, float height, int nx, int ny, const char* xTitle, const char* yTitle,
                    int frame, int curve, int exchange);
    // A curve whose value jumps at each abscissa from `before[i]` to `after[i]`.
    void ChartStepCurve(float x0, float y0, int n, const float* x, const float* before, const float* after,
                        float xmin, float xmax, float ymin, float ymax, float width, float height, int nx, int ny,
                        const char* xTitle, const char* yTitle, int frame, int curve, int exchange);
    // Values over abscissas as lines (times 1000), labelled at the ends, the
    // peaks and the valleys, with a limit line when params[1] is not 0.
    // params: label factor, limit value, x offset, base y, clamp value, half
    // height. Uses the shorter of the two arrays; 0 (nothing drawn) for fewer
    // than two points or a clamp value <= 0, else 1.
    int ValueCurve(const float params[6], const std::vector<float>& x, const std::vector<float>& values);

    // ---- annotation symbols ----------------------------------------------------------------

    // A wide line of width class 0 thick, 1 medium, else thin, with 45-degree
    // strokes of `pitch` hanging on its right side.
    void HatchedLine(float x1, float y1, float x2, float y2, float pitch, int widthClass);
    // An inverted triangle on the level point, a shelf and the elevation
    // "%.3f" (byte 128 before a zero level); the text left of the point with
    // `left` set.
    void ElevationMark(float x, float y, float elevation, int left);
    // A title centred on (x, y) at paper size with a thick underline and an
    // optional thin line below it.
    void ViewTitle(float x, float y, const char* text, int thickLine, int thinLine);
    // Two rays of r paper mm from the centre at a1 and a2 degrees, an arc
    // between them and the text; nothing for less than one degree.
    void AngleMark(float x, float y, float a1, float a2, const char* text, float r);
    // A line in `annotationColour`.
    void AnnotationLine(float x1, float y1, float x2, float y2);
    // Stores the mask band: the strip `width` wide about the axis A-B.
    void SetMaskBand(float x1, float y1, float x2, float y2, float width);
    // Lines between two points of a frame at (ox, oy) turned by theta radians.
    ACAD_LINE* BandLine(float theta, float ox, float oy, float p1, float q1, float p2, float q2);
    ACAD_POLYLINE* BandWideLine(float theta, float ox, float oy, float p1, float q1, float p2, float q2, float width);
    // The parts of the segment that the mask band does not hide.
    void MaskedLine(float x1, float y1, float x2, float y2);
    void MaskedWideLine(float x1, float y1, float x2, float y2, float width);
    void MaskedRebarLine(float x1, float y1, float x2, float y2);
    // An open arrowhead of `arrowLength` and `arrowHalfWidth` at the tip.
    void ArrowHead(float x, float y, float direction);
    void ArrowLine(float x1, float y1, float x2, float y2);
    void ArrowLineTo(float x, float y);
    void ArrowLineRel(float dx, float dy);
    // An arc with an arrowhead at its start (`atStart` set) or its end.
    void ArcArrow(float x, float y, float radius, float a1, float a2, int atStart);

    // ---- reinforced sections and their marks --------------------------------------------------

    // A beam section drawn at 1:m with flanges, stirrup, bar layers with
    // grouped labels, centre line with bubble and two dimensions; answers the
    // final PopSettings. Null sides are skipped; a side's positions below 2
    // become 2. 0 and nothing drawn for a section scale m <= 0.
    int ReinforcedSection(float x, float y, float m, float width, float height, float a, float b, float c, float d,
                          int leftBreak, int rightBreak, const char* name, SectionSide* top, SectionSide* bottom,
                          SectionSide* left, SectionSide* right, const SectionStirrup* stirrup);
    // A leader by (dx, dy) paper mm, a shelf of `len` paper mm (to the left
    // when negative) with the text, and the circled mark (mark >= 1).
    void MarkLeader(float x, float y, float dx, float dy, float len, int mark, const char* text);
    // One leader per bar to a collector line through (x, y) (modes 1-4: below,
    // right, above, left), the text on it and the circled mark (mark > 0).
    // The bar arrays receive the bars' drawing coordinates.
    void GroupLeader(float x, float y, int n, float* barX, float* barY, float angle, int mode, int flip, int mark,
                     const char* text);
    // Notation texts; `out` is left unchanged for a grade outside 1-14.
    static void FormatBarGroup(std::string& out, int count, int grade, int diameter);
    static void FormatStirrup(std::string& out, int grade, int diameter, int spacing);
    static void FormatStrand(std::string& out, int count, int strandClass);
    // Fills markCount and marks with the distinct marks of the layer's bars.
    static void CollectLayerMarks(SectionBarLayer& layer);
    // A tie hooked around the bar dots at P1 and P2; nothing when they are
    // closer than the hooks allow.
    void CrossTie(float x1, float y1, float x2, float y2, int mirrored);
    // A line with a circle of radius 4 paper mm beyond its end, the text centred in it.
    void AxisBubble(float x1, float y1, float x2, float y2, const char* text);
    // The text along the bar at fraction i/n with a circled mark before it;
    // nothing for n = 0.
    void BarLabelAlong(float x1, float y1, float x2, float y2, int mark, int n, int i, const char* text,
                       float offset);
    // A circle of radius 2.5 paper mm with the number centred in it.
    void CircledNumber(float x, float y, float angle, int number);

    // ---- writer state that the settings stack does not save -----------------------------

    float lineWidthBase = 0.65f;   // base line width, paper mm
    float lineWidthThick = 0.0f;   // drawing units
    float lineWidthMedium = 0.0f;
    float lineWidthThin = 0.0f;
    std::array<float, 6> textHeights{};       // 2.5 .. 14 paper mm
    std::array<float, 6> smallTextHeights{};  // 1.8 .. 10 paper mm
    int32_t chartDecimalsX = 2;
    int32_t chartDecimalsY = 2;

    // `value` written with `decimals` places ("%.<n>f", C locale), at most
    // 299 characters.
    static std::string FormatNumber(double value, int decimals);

private:
    // The corners c0..c3 of a turned rectangle about its centre, local.
    static std::array<std::array<float, 2>, 4> RectCorners(float width, float height, float centreX, float centreY,
                                                           float angle);
    // The centre of the rectangle whose turned corner c0 lies at the point.
    static std::array<float, 2> CentreFromCorner(float width, float height, float cornerX, float cornerY,
                                                 float angle);
    // A wide polyline through the given corners (open).
    void WideCornerPolyline(const std::array<std::array<float, 2>, 4>& c, std::initializer_list<int> order,
                            int closed, float lineWidth);

    // The two parts of a broken rectangle, plain or wide (lineWidth < 0: plain).
    void BrokenRect(float width, float height, float centreX, float centreY, float angle, float lineWidth,
                    float position, float gap);

    // MaskedLine and MaskedWideLine: each visible piece goes to `draw` in band
    // coordinates.
    template <class PieceDrawer>
    void MaskedPieces(float x1, float y1, float x2, float y2, PieceDrawer draw);

    // Pushes the settings and makes the transform the identity with the
    // annotation colour, after mapping the anchor point: figures drawn
    // upright at paper size. PopSettings ends it.
    void BeginUpright(float& x, float& y);
    // The circled number of the leaders, centred at (x, y), upright.
    void LeaderCircle(float x, float y, int number);

    // The DIMENSION entities through a dimension style: type, measured
    // points P1 and P2, definition point P3, text point P4.
    ACAD_DIMENSION* StyledDimension(int dimType, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                    float y4, const char* text, const char* styleName);

    std::list<SgtSettings> m_stack;  // most recent first
};

}  // namespace drawing
