/*
 * Paints lines, shapes, text and block copies with a QPainter, in the manner of a system device
 * context that keeps a selected pen, brush, font, colours and origins. Callers give logical
 * coordinates; the origins go onto the painter as a translation, while the clip is held in device
 * units and applied without them. In a recording or metafile context a drawing call is logged
 * through record(), and without an active painter it then returns before painting. Copies from
 * another context read the pixels of its image() and end in blit.
 */
#include "platform/draw/DrawContext.h"

#include "platform/draw/MetafileWriter.h"
#include "platform/draw/QtText.h"
#include "platform/draw/Screen.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTransform>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace platform::draw {

namespace {

QColor qColor(ColorRef c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// A paged device, such as a printer or a PDF writer, is told by its class, a widget by devType().
// A null device counts as an image, so a context on a borrowed painter that isn't active still
// gets a kind.
DeviceKind kindOfDevice(const QPaintDevice* device) {
    if (device == nullptr) return DeviceKind::Image;
    if (dynamic_cast<const QPagedPaintDevice*>(device) != nullptr) return DeviceKind::Printer;
    return device->devType() == QInternal::Widget ? DeviceKind::Window : DeviceKind::Image;
}

// Goes by position and size, not by corners: a Rect's right and bottom lie one past its pixels,
// while QRect::right() is left + width - 1.
QRect qRect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }


// Runs and gaps of a thin dotted pen, in pixels.
constexpr int kDotRun = 3;

std::string utf8Of(const QString& text) { return text.toStdString(); }

DrawRecord drawRecord(const char* op, std::vector<Point> points) {
    DrawRecord entry;
    entry.op = op;
    entry.points = std::move(points);
    return entry;
}

DrawRecord coloredRecord(const char* op, std::vector<Point> points, ColorRef color, std::string text = {}) {
    DrawRecord entry = drawRecord(op, std::move(points));
    entry.color = color;
    entry.text = std::move(text);
    return entry;
}


// A text with the mnemonic marks of drawText taken out: "&x" shows x
// underlined, "&&" shows one "&". `underline` gets the index of the marked
// character in the result, or -1.
QString stripPrefixMarks(const QString& text, int* underline) {
    QString shown;
    shown.reserve(text.size());
    *underline = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An & at the very end marks nothing and is kept. With several marks the last one wins:
        // "&File &Open" gives "File Open" and the index 5, the O.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            if (text[i] != QLatin1Char('&')) *underline = int(shown.size());
        }
        shown.append(text[i]);
    }
    return shown;
}

// One line of a text and where it starts in the text.
struct TextLine {
    QString text;
    int start = 0;
};

// The lines of a text, broken at CR LF, CR and LF.
std::vector<TextLine> splitTextLines(const QString& text) {
    std::vector<TextLine> lines;
    TextLine line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is one break, so the LF is stepped over and the next line starts after both:
            // a, CR, LF, b gives "a" at 0 and "b" at 3.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            lines.push_back(std::move(line));
            line = TextLine{QString(), int(i + 1)};
        } else {
            line.text.append(c);
        }
    }
    // What follows the last break is a line even when empty. An empty text therefore has one line,
    // and a text ending in a break has an empty last line that adds to the height in drawQText.
    lines.push_back(std::move(line));
    return lines;
}

// Finds the painter mode for a raster operation code. An unknown code also returns the Source
// mode, so `known` is the one sign of failure and has to be checked, as blit does.
QPainter::CompositionMode compositionForRop(uint32_t rop, bool* known) {
    *known = true;
    switch (rop) {
    case SRCCOPY: return QPainter::CompositionMode_Source;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    default: *known = false; return QPainter::CompositionMode_Source;
    }
}

}  // namespace

// The painter and what it paints on.
struct DrawContext::Painting {
    QPaintDevice* device = nullptr;       // what the context draws on
    std::unique_ptr<QPainter> own;        // the context's own painter, if any
    QPainter* painter = nullptr;          // the painter in use (own or borrowed)
    QTransform base;                      // the painter's transform before the origins
    std::optional<QRegion> clip;          // clip in device units (under `base`)
};

// What a recording context stands for and what it logged.
struct DrawContext::Recording {
    Size deviceSize;
    // Mutable because record() is const and yet appends here.
    mutable std::vector<DrawRecord> records;
};

// The device stays the caller's and must outlive the context, whose destructor ends the painter on
// it. If something else is already painting on the device, the context is made without a painter
// and active() is false.
DrawContext::DrawContext(QPaintDevice* device)
    : m_kind(kindOfDevice(device)), m_painting(std::make_unique<Painting>()) {
    beginOwnPainter(device);
}

// Borrows a painter: its state is saved here and restored by the destructor, so it must outlive
// the context, and saves and restores made on it in between must balance. Its present transform
// becomes the base to which the origins are added.
DrawContext::DrawContext(QPainter& painter)
    : m_kind(kindOfDevice(painter.device())), m_painting(std::make_unique<Painting>()) {
    m_painting->device = painter.device();
    m_painting->painter = &painter;
    if (painter.isActive()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        m_painting->base = painter.transform();
    }
}

// Paints on the context's own handle of the bitmap, which keeps the pixels alive while the painter
// uses them. A null bitmap has no image, and beginOwnPainter then leaves the context without a
// painter.
DrawContext::DrawContext(DeviceKind kind, const Bitmap& bitmap)
    : m_kind(kind), m_painting(std::make_unique<Painting>()), m_bitmap(bitmap) {
    beginOwnPainter(m_bitmap.image());
}

// Starts with one black pixel, so there is something to paint on and to hand back from the first
// selectBitmap.
std::unique_ptr<DrawContext> DrawContext::createMemory() {
    return std::unique_ptr<DrawContext>(new DrawContext(DeviceKind::Memory, Bitmap::create(1, 1)));
}

// The bitmap behind it is a single pixel; deviceCaps takes the width and height from screenSize()
// instead.
std::unique_ptr<DrawContext> DrawContext::createScreen() {
    return std::unique_ptr<DrawContext>(new DrawContext(DeviceKind::Screen, Bitmap::create(1, 1)));
}

// Built on a null bitmap, so no painter is begun. A call such as rectangle logs itself, finds
// active() false and returns before it reaches the fills it is made of, which would otherwise be
// logged as well.
std::unique_ptr<DrawContext> DrawContext::createRecording(DeviceKind kind, Size deviceSize) {
    std::unique_ptr<DrawContext> context(new DrawContext(kind, Bitmap()));
    context->m_recording = std::make_unique<Recording>();
    context->m_recording->deviceSize = deviceSize;
    return context;
}

std::unique_ptr<DrawContext> DrawContext::createMetafile() {
    std::unique_ptr<DrawContext> context(new DrawContext(DeviceKind::Metafile, Bitmap()));
    context->m_metafile = std::make_unique<MetafileWriter>();
    return context;
}

void DrawContext::setMetafileWindow(Point origin, Size extent) {
    if (m_metafile) m_metafile->setWindow(origin, extent);
}

std::string DrawContext::metafileData() { return m_metafile ? m_metafile->bytes(*this) : std::string(); }

// A reference is returned, so a context without a recording needs a list that lives on, the static
// empty one. A caller holding the reference to a real log sees later records added and
// clearRecords empty it.
const std::vector<DrawRecord>& DrawContext::records() const {
    static const std::vector<DrawRecord> none;
    return m_recording ? m_recording->records : none;
}

void DrawContext::clearRecords() {
    if (m_recording) m_recording->records.clear();
}

// Completes an entry with the state selected at this moment and hands it to the metafile, the log
// or both. Callers fill in the op, points, colour and text; pen, brush and font are overwritten
// here. `fillBrush` takes the place of the selected brush for calls that are given their own, such
// as fillRect.
void DrawContext::record(DrawRecord entry, const Brush* fillBrush) const {
    if (!m_recording && !m_metafile) return;
    entry.pen = m_pen;
    entry.brush = fillBrush != nullptr ? *fillBrush : m_brush;
    entry.font = m_font.isNull() ? defaultLogFont() : m_font.logFont();
    if (m_painting->clip) {
        // The record holds the clip's bounding box, in device units. Right and bottom are built
        // from the size, because QRect::right() would be one short of a Rect's.
        const QRect box = m_painting->clip->boundingRect();
        entry.clip = Rect{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    }
    // Regions reach the metafile whole, through fillRegion.
    if (m_metafile && entry.op != "fillRegion") m_metafile->add(entry, *this);
    // Has to come after the metafile's turn, because the entry is moved away here.
    if (m_recording) m_recording->records.push_back(std::move(entry));
}

// Two corners are enough because the origins only shift and never turn or scale. The second corner
// stays one past the last pixel.
std::vector<Point> DrawContext::deviceCorners(const Rect& rect) const {
    return {logicalToDevice(Point{rect.left, rect.top}), logicalToDevice(Point{rect.right, rect.bottom})};
}

std::vector<Point> DrawContext::toDevice(std::span<const Point> points) const {
    std::vector<Point> device;
    device.reserve(points.size());
    for (const Point& p : points) device.push_back(logicalToDevice(p));
    return device;
}

// The context's own painter is ended before any member is destroyed, since a QPainter must not
// outlive its device. A borrowed one gets back the state saved in the constructor, unless its
// owner has ended it by then.
DrawContext::~DrawContext() {
    if (m_painting->own) {
        endOwnPainter();
    } else if (m_painting->painter && m_painting->painter->isActive()) {
        m_painting->painter->restore();
    }
}

// Starts painting on a device, at construction and again after selectBitmap. The device is
// remembered even if no painter can be begun, so that deviceCaps and clipBox still know its size.
// The origins and the clip are put on the fresh painter at the end, which is how they carry over
// from one bitmap to the next.
void DrawContext::beginOwnPainter(QPaintDevice* device) {
    m_painting->device = device;
    // Qt allows one active painter on a device at a time, so a begin() on a busy one would fail.
    if (device == nullptr || device->paintingActive()) return;
    m_painting->own = std::make_unique<QPainter>();
    if (!m_painting->own->begin(device)) {
        m_painting->own.reset();
        return;
    }
    m_painting->painter = m_painting->own.get();
    m_painting->painter->setRenderHint(QPainter::Antialiasing, false);
    m_painting->base = m_painting->painter->transform();
    applyTransform();
    applyClip();
}

// Leaves the context inactive and without a device, so selectBitmap has to follow it with
// beginOwnPainter.
void DrawContext::endOwnPainter() {
    if (m_painting->own) m_painting->own->end();
    m_painting->own.reset();
    m_painting->painter = nullptr;
    m_painting->device = nullptr;
}

bool DrawContext::active() const { return m_painting->painter != nullptr && m_painting->painter->isActive(); }

// Tells whether new pixels can be combined bit by bit with those already there. The raster
// operations of blit and patBlt depend on it, and strokeOutline plots thin lines pixel by pixel
// only then.
bool DrawContext::isRaster() const {
    return active() && m_painting->painter->paintEngine() != nullptr &&
           m_painting->painter->paintEngine()->type() == QPaintEngine::Raster;
}

// What is added to a logical point to get a device point. With the viewport origin at x 10 and the
// window origin at x 3 the offset is 7, so logical x 5 lands on device x 12.
QPoint DrawContext::deviceOffset() const {
    return QPoint(m_viewportOrg.x - m_windowOrg.x, m_viewportOrg.y - m_windowOrg.y);
}

// Starts from `base` each time, so a new origin replaces the old offset and doesn't pile up on it.
// It must run after a change of either origin.
void DrawContext::applyTransform() {
    if (!active()) return;
    const QPoint offset = deviceOffset();
    QTransform transform = m_painting->base;
    transform.translate(offset.x(), offset.y());
    m_painting->painter->setTransform(transform);
}

// A painter reads a clip region in its current coordinates, but `clip` doesn't include the
// origins. So the base transform is set while the clip goes in, and the present one is put back
// afterwards.
void DrawContext::applyClip() {
    if (!active()) return;
    QPainter* p = m_painting->painter;
    const QTransform current = p->transform();
    p->setTransform(m_painting->base);
    if (m_painting->clip) {
        p->setClipRegion(*m_painting->clip);
    } else {
        p->setClipping(false);
    }
    p->setTransform(current);
}

// Answers width, height and dots per inch; another index gives 0. A recording context reports the
// size it was made for, except one of the Screen kind. Only a printer with a device reports its
// own resolution, the rest take the screen's.
int DrawContext::deviceCaps(int index) const {
    const QPaintDevice* device = m_painting->device;
    if (m_recording && m_kind != DeviceKind::Screen && (index == HORZRES || index == VERTRES)) {
        return index == HORZRES ? m_recording->deviceSize.cx : m_recording->deviceSize.cy;
    }
    switch (index) {
    case HORZRES:
        if (m_kind == DeviceKind::Screen) return screenSize().cx;
        return device ? device->width() : 0;
    case VERTRES:
        if (m_kind == DeviceKind::Screen) return screenSize().cy;
        return device ? device->height() : 0;
    case LOGPIXELSX:
        return (m_kind == DeviceKind::Printer && device) ? device->logicalDpiX() : screenDpi();
    case LOGPIXELSY:
        return (m_kind == DeviceKind::Printer && device) ? device->logicalDpiY() : screenDpi();
    default: return 0;
    }
}

// False outside an active printer context, and also when the device itself can't start a page.
bool DrawContext::newPage() {
    if (m_kind != DeviceKind::Printer || !active()) return false;
    auto* paged = dynamic_cast<QPagedPaintDevice*>(m_painting->device);
    return paged != nullptr && paged->newPage();
}

// The Qt brush of a system brush (hatches drawn in the brush's colour over
// what is there; patterns repeated from the device's origin).
QBrush DrawContext::qBrushOf(const Brush& brush) const {
    // A pattern brush with no picture selected falls through to a solid fill in the brush's
    // colour.
    if (brush.style == BS_PATTERN && m_brushPattern && !m_brushPattern->isNull()) {
        QBrush pattern(*m_brushPattern);
        const QPoint offset = deviceOffset();
        // The painter's transform would carry the pattern along with the origins. Shifting it back
        // by the same offset pins it to the device, so areas filled under different origins join
        // without a seam.
        pattern.setTransform(QTransform::fromTranslate(-offset.x(), -offset.y()));
        return pattern;
    }
    if (brush.style != BS_HATCHED) return QBrush(qColor(brush.color));
    static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // The hatch number is the index into the table; one outside 0 to 5 gets the diagonal cross and
    // is not used to read the table.
    const Qt::BrushStyle style = brush.hatch >= 0 && brush.hatch < 6 ? kHatches[brush.hatch] : Qt::DiagCrossPattern;
    return QBrush(qColor(brush.color), style);
}

// Kept beside the brush and used only for a BS_PATTERN brush, so the two may be selected in either
// order. The shared pointer keeps the picture alive while it is selected.
void DrawContext::selectBrushPattern(std::shared_ptr<const QImage> pattern) { m_brushPattern = std::move(pattern); }

// Like the other select calls, hands back what was selected before, so that the caller can put it
// back when done.
Pen DrawContext::selectPen(const Pen& pen) { return std::exchange(m_pen, pen); }

Brush DrawContext::selectBrush(const Brush& brush) { return std::exchange(m_brush, brush); }

Font DrawContext::selectFont(const Font& font) { return std::exchange(m_font, font); }

// Only a memory context takes a bitmap, and a null result means refusal. A bitmap that another
// painter is busy on, as when it is selected in a second context, is refused too. The present
// bitmap must be caught before that test, since this context's own painter is active on it.
Bitmap DrawContext::selectBitmap(const Bitmap& bitmap) {
    if (m_kind != DeviceKind::Memory || bitmap.isNull()) return {};
    if (bitmap == m_bitmap) return m_bitmap;
    if (bitmap.image()->paintingActive()) return {};
    // The painter has to let go of the old image before the caller gets it back; otherwise that
    // image would still count as being painted on and couldn't be selected elsewhere.
    endOwnPainter();
    Bitmap previous = std::exchange(m_bitmap, bitmap);
    beginOwnPainter(m_bitmap.image());
    return previous;
}

// The top byte is dropped, so the value later returned as the previous colour is a plain
// 0x00BBGGRR.
ColorRef DrawContext::setTextColor(ColorRef color) { return std::exchange(m_textColor, color & 0xFFFFFF); }

ColorRef DrawContext::setBkColor(ColorRef color) { return std::exchange(m_bkColor, color & 0xFFFFFF); }

// 0 reports a mode that is neither of the two, and the current mode then stays.
int DrawContext::setBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(m_bkMode, mode);
}

unsigned DrawContext::setTextAlign(unsigned align) { return std::exchange(m_textAlign, align); }

Point DrawContext::setWindowOrg(Point origin) {
    Point previous = std::exchange(m_windowOrg, origin);
    applyTransform();
    return previous;
}

Point DrawContext::setViewportOrg(Point origin) {
    Point previous = std::exchange(m_viewportOrg, origin);
    applyTransform();
    return previous;
}

Point DrawContext::logicalToDevice(Point p) const {
    const QPoint offset = deviceOffset();
    return {p.x + offset.x(), p.y + offset.y()};
}

Point DrawContext::deviceToLogical(Point p) const {
    const QPoint offset = deviceOffset();
    return {p.x - offset.x(), p.y - offset.y()};
}

// ---- lines and shapes ----

Point DrawContext::moveTo(Point p) { return std::exchange(m_current, p); }

// The current position moves even when nothing can be painted. On pixels a thin pen leaves out the
// end point, so in a chain of calls a joint is painted by the line that starts there.
void DrawContext::lineTo(Point p) {
    const Point from = std::exchange(m_current, p);
    const Point segment[] = {from, p};
    if (recording()) record(drawRecord("lineTo", toDevice(segment)));
    strokeOutline(segment, false);
}

void DrawContext::polyline(std::span<const Point> points) {
    if (points.size() < 2) return;
    if (recording()) record(drawRecord("polyline", toDevice(points)));
    strokeOutline(points, false);
}

// Paints a line one pixel wide without its end point; the caller must have checked active(). When
// both ends are the same, the two fast paths and the loop all pass it by and nothing is painted.
void DrawContext::plotThinLine(Point from, Point to, ColorRef color, bool dotted) {
    QPainter* p = m_painting->painter;
    const QColor qc = qColor(color);
    // Solid horizontal and vertical lines are single fills.
    if (!dotted && from.y == to.y && from.x != to.x) {
        // Going left, the fill begins one pixel after the end to leave it out: from x 5 to 2 it
        // begins at 3 and is 3 wide, covering 3, 4 and 5.
        const int x0 = from.x < to.x ? from.x : to.x + 1;
        p->fillRect(QRect(x0, from.y, std::abs(to.x - from.x), 1), qc);
        return;
    }
    if (!dotted && from.x == to.x && from.y != to.y) {
        const int y0 = from.y < to.y ? from.y : to.y + 1;
        p->fillRect(QRect(from.x, y0, 1, std::abs(to.y - from.y)), qc);
        return;
    }
    // Any other line pixel by pixel (Bresenham), from its start up to but
    // not including its end.
    QVarLengthArray<QPoint, 256> pixels;
    const int dx = std::abs(to.x - from.x);
    const int dy = -std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1;
    const int sy = from.y < to.y ? 1 : -1;
    // The running error from the ideal line, kept in whole numbers. From (0, 0) to (4, 2) it
    // starts at 4 - 2 = 2, and the loop yields (0, 0), (1, 1), (2, 1) and (3, 2).
    int err = dx + dy;
    int x = from.x;
    int y = from.y;
    int step = 0;
    while (x != to.x || y != to.y) {
        // Steps 0 to 2 are painted, 3 to 5 are left out, and so on. The count starts anew with
        // each segment, and the gaps keep what was there.
        if (!dotted || (step++ / kDotRun) % 2 == 0) pixels.append(QPoint(x, y));
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    if (pixels.isEmpty()) return;
    p->setPen(QPen(qc, 1, Qt::SolidLine, Qt::FlatCap));
    p->drawPoints(pixels.constData(), int(pixels.size()));
}

// The half pixel runs the line through the pixel centres. Round caps close the joints, since
// strokeOutline draws each segment on its own.
void DrawContext::strokeWideLine(Point from, Point to) {
    QPainter* p = m_painting->painter;
    p->setPen(QPen(qColor(m_pen.color), std::max(1, m_pen.width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(to.x + 0.5, to.y + 0.5));
}

// Strokes the points with the selected pen, segment by segment. A closed outline has one segment
// more, and the modulo leads it from the last point back to the first: 4 points give 4 segments
// instead of 3. Widths of 1 and below count as thin, and dots apply to thin pens only.
void DrawContext::strokeOutline(std::span<const Point> points, bool closed) {
    if (!active() || m_pen.isNull() || points.size() < 2) return;
    const bool thin = m_pen.width <= 1;
    const bool dotted = thin && m_pen.style == PS_DOT;
    const size_t segments = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const Point a = points[i];
        const Point b = points[(i + 1) % points.size()];
        if (thin && isRaster()) {
            plotThinLine(a, b, m_pen.color, dotted);
        } else if (thin) {
            // Vector output: a hairline between the pixel centres.
            QPen hairline(qColor(m_pen.color), 0, Qt::SolidLine, Qt::FlatCap);
            if (dotted) hairline.setDashPattern({double(kDotRun), double(kDotRun)});
            m_painting->painter->setPen(hairline);
            m_painting->painter->drawLine(QPointF(a.x + 0.5, a.y + 0.5), QPointF(b.x + 0.5, b.y + 0.5));
        } else {
            strokeWideLine(a, b);
        }
    }
}

// The fill comes first so that the outline lies over its edge. Qt's pen is switched off meanwhile,
// because strokeOutline draws the edge by this context's own rules. With the odd-even rule, parts
// that the outline encloses twice stay unfilled.
void DrawContext::polygon(std::span<const Point> points) {
    if (recording()) record(drawRecord("polygon", toDevice(points)));
    if (!active() || points.size() < 2) return;
    QPolygon shape;
    shape.reserve(qsizetype(points.size()));
    for (const Point& pt : points) shape.append(QPoint(pt.x, pt.y));
    if (!m_brush.isNull()) {
        QPainter* p = m_painting->painter;
        p->setPen(Qt::NoPen);
        p->setBrush(qBrushOf(m_brush));
        p->drawPolygon(shape, Qt::OddEvenFill);
        p->setBrush(Qt::NoBrush);
    }
    strokeOutline(points, true);
}

// Fills a region one rectangle at a time. Nothing is logged here, since roundRect and fillRegion
// have logged the whole shape before they come to it.
void DrawContext::fillShapeRegion(const Region& region, const Brush& brush) {
    if (!active() || brush.isNull()) return;
    const QBrush qb = qBrushOf(brush);
    for (const QRect& r : region.qregion()) m_painting->painter->fillRect(r, qb);
}

void DrawContext::outlineRegion(const Region& region) {
    if (!active() || m_pen.isNull()) return;
    // The shape's boundary pixels: those with a 4-neighbour outside it.
    const QRegion& r = region.qregion();
    // A pixel stays in `inner` if its left, right, upper and lower neighbours all belong to the
    // shape. Taking `inner` away leaves a ring one pixel wide: a 5 x 5 square keeps its 16 edge
    // pixels and loses the 3 x 3 in the middle.
    const QRegion inner = r.intersected(r.translated(1, 0)).intersected(r.translated(-1, 0))
                              .intersected(r.translated(0, 1)).intersected(r.translated(0, -1));
    fillShapeRegion(Region(r.subtracted(inner)), Brush::solid(m_pen.color));
}

void DrawContext::rectangle(const Rect& rect) {
    if (recording()) record(drawRecord("rectangle", deviceCorners(rect)));
    if (!active() || rect.isEmpty()) return;
    if (m_pen.isNull()) {
        // Without a pen the shape ends one pixel earlier on the right and below: a rectangle from
        // 0 to 10 fills pixels 0 to 8.
        fillRect(Rect{rect.left, rect.top, rect.right - 1, rect.bottom - 1}, m_brush);
        return;
    }
    if (m_pen.width <= 1) {
        // A thin pen takes the outermost ring of pixels, so the fill is drawn in by one on each
        // side and the two don't overlap.
        fillRect(rect.inflatedBy(-1, -1), m_brush);
        frameRect(rect, Brush::solid(m_pen.color));
        return;
    }
    fillRect(rect, m_brush);
    QPainter* p = m_painting->painter;
    p->setPen(QPen(qColor(m_pen.color), m_pen.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p->setBrush(Qt::NoBrush);
    // An inside frame moves in by half the pen so that the stroke stays within the rectangle: a
    // pen of 4 on 0 to 10 runs along 2 and 8 and covers 0 to 10. Other pens run along the middle
    // of the edge pixels and spread to both sides.
    const double inset = m_pen.style == PS_INSIDEFRAME ? m_pen.width / 2.0 : 0.5;
    p->drawRect(QRectF(rect.left + inset, rect.top + inset, rect.width() - 2 * inset, rect.height() - 2 * inset));
}

// Also serves ellipse(): corners as large as the rectangle make an ellipse, and the record is
// named for it. Otherwise a third point is logged, which is the size of the corners and so isn't
// shifted by the origins.
void DrawContext::roundRect(const Rect& rect, Size ellipse) {
    if (recording()) {
        const bool whole = ellipse == Size{rect.width(), rect.height()};
        std::vector<Point> points = deviceCorners(rect);
        if (!whole) points.push_back(Point{ellipse.cx, ellipse.cy});
        record(drawRecord(whole ? "ellipse" : "roundRect", std::move(points)));
    }
    if (!active() || rect.isEmpty()) return;
    if (m_pen.isNull()) {
        fillShapeRegion(Region::fromRoundRect(Rect{rect.left, rect.top, rect.right - 1, rect.bottom - 1}, ellipse.cx,
                                              ellipse.cy, visibleArea()),
                        m_brush);
        return;
    }
    // Fill and thin outline are taken from the same region of pixels, so they fit each other
    // exactly.
    const Region shape = Region::fromRoundRect(rect, ellipse.cx, ellipse.cy, visibleArea());
    fillShapeRegion(shape, m_brush);
    if (m_pen.width <= 1) {
        outlineRegion(shape);
        return;
    }
    QPainter* p = m_painting->painter;
    p->setPen(QPen(qColor(m_pen.color), m_pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    // `ellipse` gives the full width and height of the corner's ellipse, while Qt wants radii,
    // hence the halves.
    p->drawRoundedRect(QRectF(rect.left + 0.5, rect.top + 0.5, rect.width() - 1, rect.height() - 1),
                       ellipse.cx / 2.0, ellipse.cy / 2.0);
}

void DrawContext::ellipse(const Rect& rect) { roundRect(rect, Size{rect.width(), rect.height()}); }

// Uses the brush it is given, not the selected one, and logs that brush too. The record is made
// before the tests, so an empty rectangle or a null brush still leaves one.
void DrawContext::fillRect(const Rect& rect, const Brush& brush) {
    if (recording()) {
        record(drawRecord("fillRect", deviceCorners(rect)), &brush);
    }
    if (!active() || brush.isNull() || rect.isEmpty()) return;
    m_painting->painter->fillRect(qRect(rect), qBrushOf(brush));
}

// Leaves `color` behind as the background colour, on which later opaque text is drawn.
void DrawContext::fillSolidRect(const Rect& rect, ColorRef color) {
    setBkColor(color);
    fillRect(rect, Brush::solid(color));
}

// Four fills one pixel thick, just inside the rectangle. Being made of fillRect calls, a frame
// shows up in a recording as four fills.
void DrawContext::frameRect(const Rect& rect, const Brush& brush) {
    if (rect.isEmpty()) return;
    fillRect(Rect{rect.left, rect.top, rect.right, rect.top + 1}, brush);
    fillRect(Rect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, brush);
    fillRect(Rect{rect.left, rect.top, rect.left + 1, rect.bottom}, brush);
    fillRect(Rect{rect.right - 1, rect.top, rect.right, rect.bottom}, brush);
}

// The top and left edges stop one pixel short, which leaves the top right and bottom left corners
// to `bottomRight`. That colour also remains as the background colour, since its fills come last.
void DrawContext::draw3dRect(const Rect& rect, ColorRef topLeft, ColorRef bottomRight) {
    const int x = rect.left;
    const int y = rect.top;
    const int cx = rect.width();
    const int cy = rect.height();
    fillSolidRect(Rect{x, y, x + cx - 1, y + 1}, topLeft);
    fillSolidRect(Rect{x, y, x + 1, y + cy - 1}, topLeft);
    fillSolidRect(Rect{x + cx - 1, y, x + cx, y + cy}, bottomRight);
    fillSolidRect(Rect{x, y + cy - 1, x + cx, y + cy}, bottomRight);
}

// The record holds only the region's box. The metafile is given the region itself, shifted by
// where logical (0, 0) lies on the device, because the region comes in logical units.
void DrawContext::fillRegion(const Region& region, const Brush& brush) {
    if (recording()) {
        const Rect box = region.box();
        record(drawRecord("fillRegion", deviceCorners(box)), &brush);
        const Point offset = logicalToDevice(Point{0, 0});
        if (m_metafile) m_metafile->addRegion(region.offsetBy(offset.x, offset.y), brush);
    }
    fillShapeRegion(region, brush);
}

// ---- pixels ----

ColorRef DrawContext::getPixel(Point p) const {
    // Only a context that paints on an image can be read; a window or a printer answers
    // CLR_INVALID.
    const QImage* pixels = image();
    if (pixels == nullptr) return CLR_INVALID;
    const QPoint device = m_painting->base.map(QPoint(p.x, p.y) + deviceOffset());
    if (!pixels->valid(device)) return CLR_INVALID;
    if (m_painting->clip && !m_painting->clip->contains(device)) return CLR_INVALID;
    return colorRefFromQRgb(pixels->pixel(device));
}

// Returns the colour without its top byte, or CLR_INVALID when the pixel lies outside the clip or
// the image. A recording or metafile context logs the call and answers as if the pixel had been
// set.
ColorRef DrawContext::setPixel(Point p, ColorRef color) {
    if (recording()) {
        record(coloredRecord("setPixel", {logicalToDevice(p)}, color & 0xFFFFFF));
        return color & 0xFFFFFF;
    }
    if (!active()) return CLR_INVALID;
    const QPoint device = m_painting->base.map(QPoint(p.x, p.y) + deviceOffset());
    if (m_painting->clip && !m_painting->clip->contains(device)) return CLR_INVALID;
    // Bounds can be tested here only when there is an image; on other devices the painter cuts off
    // what lies outside.
    if (const QImage* pixels = image(); pixels != nullptr && !pixels->valid(device)) return CLR_INVALID;
    m_painting->painter->fillRect(QRect(p.x, p.y, 1, 1), qColor(color));
    return color & 0xFFFFFF;
}

// ---- text ----

Size DrawContext::textExtent(std::string_view gbk) const {
    // The height is ascent plus descent without the leading, the same line height that drawQText
    // works with.
    const QFontMetrics metrics(m_font.qfont());
    return {metrics.horizontalAdvance(qStringFromGbk(gbk)), metrics.ascent() + metrics.descent()};
}

Size DrawContext::textExtent(std::wstring_view text) const {
    const QFontMetrics metrics(m_font.qfont());
    return {metrics.horizontalAdvance(qStringFromWide(text)), metrics.ascent() + metrics.descent()};
}

TextMetrics DrawContext::textMetrics() const {
    const QFont& font = m_font.qfont();
    const QFontMetrics metrics(font);
    TextMetrics tm;
    tm.ascent = metrics.ascent();
    tm.descent = metrics.descent();
    tm.height = tm.ascent + tm.descent;
    // The part of the height beyond the font's pixel size: ascent 15 and descent 4 at a size of 16
    // give 3. A font lower than its size gives 0, not a negative value.
    tm.internalLeading = std::max(0, tm.height - font.pixelSize());
    tm.externalLeading = metrics.leading();
    tm.aveCharWidth = metrics.averageCharWidth();
    tm.maxCharWidth = metrics.maxWidth();
    return tm;
}

void DrawContext::textOut(int x, int y, std::string_view gbk) { textOutQ(x, y, qStringFromGbk(gbk)); }

void DrawContext::textOut(int x, int y, std::wstring_view text) { textOutQ(x, y, qStringFromWide(text)); }

// Both textOut calls end here. The alignment flags say which point of the text lies at (x, y):
// left, centre or right, and top, baseline or bottom. With TA_UPDATECP the point given is ignored,
// and the current position is used in its place and moved on.
void DrawContext::textOutQ(int x, int y, const QString& text) {
    if (m_textAlign & TA_UPDATECP) {
        x = m_current.x;
        y = m_current.y;
    }
    if (recording()) record(coloredRecord("textOut", {logicalToDevice(Point{x, y})}, m_textColor, utf8Of(text)));
    const QFont& font = m_font.qfont();
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    // TA_CENTER includes the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. So the wider flag
    // serves as the mask, and the result is compared as a whole, not bit by bit.
    const unsigned horizontal = m_textAlign & TA_CENTER;
    const unsigned vertical = m_textAlign & TA_BASELINE;
    int left = x;
    if (horizontal == TA_CENTER) left = x - width / 2;
    else if (horizontal == TA_RIGHT) left = x - width;
    int baseline = y + metrics.ascent();
    if (vertical == TA_BASELINE) baseline = y;
    else if (vertical == TA_BOTTOM) baseline = y - metrics.descent();
    // The position moves before the test for a painter, so a run of texts is placed the same in a
    // recording as on a device. Centred text leaves it where it was.
    if ((m_textAlign & TA_UPDATECP) && horizontal == TA_LEFT) m_current.x = x + width;
    if ((m_textAlign & TA_UPDATECP) && horizontal == TA_RIGHT) m_current.x = x - width;
    if (!active() || text.isEmpty()) return;
    QPainter* p = m_painting->painter;
    p->save();
    if (m_font.logFont().escapement != 0) {
        // Turns the text and its background about the reference point. Escapement is counted in
        // tenths of a degree counterclockwise, while Qt turns clockwise, hence the minus: 900
        // becomes -90 degrees.
        p->translate(x, y);
        p->rotate(-m_font.logFont().escapement / 10.0);
        p->translate(-x, -y);
    }
    if (m_bkMode == OPAQUE) {
        p->fillRect(QRect(left, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent()), qColor(m_bkColor));
    }
    p->setFont(font);
    p->setPen(qColor(m_textColor));
    p->drawText(QPoint(left, baseline), text);
    p->restore();
}

// The caller must have set the font on the painter; the selected font is used here for measuring,
// so the two have to agree. An underlineIndex outside the line draws no mark.
void DrawContext::drawTextLine(const QString& line, int x, int baseline, int underlineIndex) {
    QPainter* p = m_painting->painter;
    const QFontMetrics metrics(m_font.qfont());
    if (m_bkMode == OPAQUE) {
        p->fillRect(QRect(x, baseline - metrics.ascent(), metrics.horizontalAdvance(line),
                          metrics.ascent() + metrics.descent()),
                    qColor(m_bkColor));
    }
    p->setPen(qColor(m_textColor));
    p->drawText(QPoint(x, baseline), line);
    if (underlineIndex >= 0 && underlineIndex < line.size()) {
        const int from = x + metrics.horizontalAdvance(line.left(underlineIndex));
        const int width = metrics.horizontalAdvance(line.mid(underlineIndex, 1));
        p->fillRect(QRect(from, baseline + 1, width, 1), qColor(m_textColor));
    }
}

int DrawContext::drawText(std::string_view gbk, Rect& rect, unsigned format) {
    return drawQText(qStringFromGbk(gbk), rect, format);
}

int DrawContext::drawText(std::wstring_view text, Rect& rect, unsigned format) {
    return drawQText(qStringFromWide(text), rect, format);
}

// Lays the text out in `rect` and returns the height from rect.top to the bottom of the text. With
// DT_CALCRECT it only moves the right and bottom of `rect` to fit, and neither logs nor paints.
// DT_VCENTER and DT_BOTTOM count only together with DT_SINGLELINE, and DT_VCENTER wins over
// DT_BOTTOM.
int DrawContext::drawQText(const QString& text, Rect& rect, unsigned format) {
    if (recording() && !(format & DT_CALCRECT)) {
        record(coloredRecord("drawText", deviceCorners(rect), m_textColor, utf8Of(text)));
    }
    const QFont& font = m_font.qfont();
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.ascent() + metrics.descent();
    const bool singleLine = (format & DT_SINGLELINE) != 0;

    int underline = -1;
    const QString shown = (format & DT_NOPREFIX) ? text : stripPrefixMarks(text, &underline);
    std::vector<TextLine> lines;
    if (singleLine) {
        QString line = shown;
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        lines.push_back(TextLine{line, 0});
    } else {
        lines = splitTextLines(shown);
    }
    int widest = 0;
    for (const TextLine& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line.text));
    const int total = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        rect.right = rect.left + widest;
        rect.bottom = rect.top + (singleLine ? lineHeight : total);
        return singleLine ? lineHeight : total;
    }
    int top = rect.top;
    int answer = total;
    if (singleLine && (format & DT_VCENTER)) {
        // In a rectangle 30 high a line of 16 starts 7 below the top, and the answer is 7 + 16 =
        // 23. A line higher than the rectangle starts above it.
        top = rect.top + (rect.height() - lineHeight) / 2;
        answer = top - rect.top + lineHeight;
    } else if (singleLine && (format & DT_BOTTOM)) {
        top = rect.bottom - lineHeight;
        answer = top - rect.top + lineHeight;
    }
    if (!active() || text.isEmpty()) return answer;

    QPainter* p = m_painting->painter;
    p->save();
    // Narrows the clip already on the painter and doesn't replace it; restore() below brings the
    // old one back.
    if (!(format & DT_NOCLIP)) p->setClipRect(qRect(rect), Qt::IntersectClip);
    p->setFont(font);
    int y = top;
    for (const TextLine& line : lines) {
        const int width = metrics.horizontalAdvance(line.text);
        int x = rect.left;
        if (format & DT_CENTER) x = rect.left + (rect.width() - width) / 2;
        else if (format & DT_RIGHT) x = rect.right - width;
        // `underline` counts from the start of the whole text. On a line before the marked one the
        // difference lies past the line's end, and drawTextLine ignores it; a line that starts
        // after the mark gets -1.
        const int marked = underline >= line.start ? underline - line.start : -1;
        drawTextLine(line.text, x, y + metrics.ascent(), marked);
        y += lineHeight;
    }
    p->restore();
    return answer;
}

// Draws text at an em size given in the units of `world`. The record keeps the transform, origin
// and size just as they were passed, and holds no points.
void DrawContext::drawWorldText(const QTransform& world, const QPointF& origin, const QString& family, double emSize,
                                ColorRef color, const QString& text) {
    if (recording()) {
        DrawRecord entry = coloredRecord("worldText", {}, color & 0xFFFFFF, utf8Of(text));
        entry.transform = {world.m11(), world.m12(), world.m21(), world.m22(), world.dx(), world.dy()};
        entry.originX = origin.x();
        entry.originY = origin.y();
        entry.family = utf8Of(family);
        entry.emSize = emSize;
        record(std::move(entry));
    }
    // Written as a negation so that a NaN size is refused too, which emSize <= 0.0 would let
    // through.
    if (!active() || family.isEmpty() || text.isEmpty() || !(emSize > 0.0)) return;
    // Qt lays out whole pixel sizes: the font is made at a fixed size and
    // the painter scaled to the em wanted.
    constexpr int kLayoutPixels = 256;
    QFont font(family);
    font.setPixelSize(kLayoutPixels);
    const QFontMetricsF metrics(font);
    // An em of 12 gives 12 / 256 = 0.046875. The text position below is in layout pixels and
    // shrinks with it: a sixth of 256 becomes a sixth of the em, 2 units, and the ascent puts
    // `origin` at the top of the text.
    const double scale = emSize / kLayoutPixels;
    QPainter* p = m_painting->painter;
    p->save();
    p->setRenderHint(QPainter::TextAntialiasing, true);
    // The painter applies the latest call first, so the order of these lines matters: a text point
    // is scaled, moved by `origin`, put through `world`, and last shifted by the context's
    // origins.
    p->setTransform(world, true);
    p->translate(origin);
    p->scale(scale, scale);
    p->setFont(font);
    p->setPen(qColor(color));
    p->drawText(QPointF(kLayoutPixels / 6.0, metrics.ascent()), text);
    p->restore();
}

// ---- clipping ----

int DrawContext::clipKind() const {
    // No clip counts as a simple region, since the whole device is then open to drawing.
    if (!m_painting->clip) return SIMPLEREGION;
    if (m_painting->clip->isEmpty()) return NULLREGION;
    return m_painting->clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The region is taken as device units and stored as it is, so changing the origins later doesn't
// move it.
int DrawContext::selectClipRegion(const Region& deviceRegion) {
    m_painting->clip = deviceRegion.qregion();
    applyClip();
    return clipKind();
}

int DrawContext::removeClip() {
    m_painting->clip.reset();
    applyClip();
    return clipKind();
}

std::optional<Region> DrawContext::clipRegion() const {
    if (!m_painting->clip) return std::nullopt;
    return Region(*m_painting->clip);
}

std::optional<Rect> DrawContext::visibleArea() const {
    const Rect box = clipBox();
    if (box.isEmpty()) return std::nullopt;
    // One pixel more on each side, so that outlines found from neighbours stay whole.
    return box.inflatedBy(1, 1);
}

int DrawContext::intersectClipRect(const Rect& rect) {
    // The rectangle comes in logical units, so it is shifted by the present offset before it meets
    // `clip`.
    const QRegion area(qRect(rect.offsetBy(deviceOffset().x(), deviceOffset().y())));
    if (m_painting->clip) {
        m_painting->clip = m_painting->clip->intersected(area);
    } else {
        m_painting->clip = area;
    }
    applyClip();
    return clipKind();
}

int DrawContext::excludeClipRect(const Rect& rect) {
    const QRegion area(qRect(rect.offsetBy(deviceOffset().x(), deviceOffset().y())));
    if (!m_painting->clip) {
        const QPaintDevice* device = m_painting->device;
        // Without a clip there is nothing to subtract from, so the area of the whole device is
        // made the clip first.
        m_painting->clip = QRegion(0, 0, device ? device->width() : 0, device ? device->height() : 0);
    }
    m_painting->clip = m_painting->clip->subtracted(area);
    applyClip();
    return clipKind();
}

// The clip's bounding box, or the whole device without a clip. Both are in device units, so the
// offset is taken off at the end to give the caller logical ones. visibleArea reads an empty
// result as having no limit to pass on.
Rect DrawContext::clipBox() const {
    QRect box;
    if (m_painting->clip) {
        box = m_painting->clip->boundingRect();
    } else if (m_painting->device) {
        box = QRect(0, 0, m_painting->device->width(), m_painting->device->height());
    }
    if (box.isEmpty()) return {};
    const QPoint offset = deviceOffset();
    return Rect{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()}.offsetBy(-offset.x(),
                                                                                                      -offset.y());
}

// ---- block copies ----

QImage* DrawContext::image() const {
    // Memory and screen contexts own their pixels. An Image context gives them only if its device
    // really is a QImage, which devType() has to show before the static_cast; for the rest the
    // result is null.
    if (m_kind == DeviceKind::Memory || m_kind == DeviceKind::Screen) return m_bitmap.image();
    if (m_kind == DeviceKind::Image && m_painting->device && m_painting->device->devType() == QInternal::Image) {
        return static_cast<QImage*>(m_painting->device);
    }
    return nullptr;
}

QPainter* DrawContext::painter() const { return active() ? m_painting->painter : nullptr; }

// Source coordinates are logical in the source context, so its offset is handed back together with
// its pixels.
const QImage* DrawContext::sourcePixels(const DrawContext& source, QPoint* offset) const {
    *offset = source.deviceOffset();
    return source.image();
}

// The bitBlt, stretchBlt, transparentBlt and drawImage calls all end here. `target` is in logical
// units, `sourceRect` in pixels of `source`, and unequal sizes scale. With `transparent` given,
// pixels of that colour are left out and the mode found for `rop` isn't used.
bool DrawContext::blit(const QRect& target, const QImage& source, const QRect& sourceRect, uint32_t rop,
                       std::optional<ColorRef> transparent) {
    if (recording()) {
        record(drawRecord("blit", deviceCorners(Rect{target.left(), target.top(), target.left() + target.width(),
                                                     target.top() + target.height()})));
    }
    if (!active() || target.isEmpty() || sourceRect.isEmpty()) return false;
    bool known = false;
    const QPainter::CompositionMode mode = compositionForRop(rop, &known);
    if (!known || (mode != QPainter::CompositionMode_Source && !isRaster())) return false;
    QRect to = target;
    QRect from = sourceRect;
    if (to.size() == from.size()) {
        // An unscaled copy takes only what lies inside the source; the rest
        // of the destination is left as it is.
        const QRect inside = from.intersected(source.rect());
        if (inside.isEmpty()) return true;
        // The target shifts by as much as was cut off at the source's top left. Asking for x -2 to
        // 7 of an image 8 wide keeps 0 to 7 and draws them 2 pixels further right.
        to = QRect(to.topLeft() + (inside.topLeft() - from.topLeft()), inside.size());
        from = inside;
    }
    // A copy, also when the source is the image this context paints on.
    QImage pixels = source.copy(from);
    if (pixels.isNull()) return false;
    QPainter* p = m_painting->painter;
    p->save();
    if (transparent) {
        pixels = pixels.convertToFormat(QImage::Format_ARGB32);
        // Colours are compared without alpha. A match becomes 0, fully transparent, and the rest
        // are made opaque, so SourceOver either keeps the destination pixel or replaces it.
        const QRgb key = qRgbFromColorRef(*transparent) & 0x00FFFFFF;
        for (int y = 0; y < pixels.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                line[x] = (line[x] & 0x00FFFFFF) == key ? 0 : (line[x] | 0xFF000000);
            }
        }
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Source mode would write the picture's alpha to the destination along with its colours;
        // as RGB32 the pixels arrive opaque.
        if (pixels.hasAlphaChannel() && mode == QPainter::CompositionMode_Source) {
            pixels = pixels.convertToFormat(QImage::Format_RGB32);
        }
        p->setCompositionMode(mode);
    }
    p->drawImage(to, pixels);
    p->restore();
    return true;
}

// A target with its edges swapped asks for a mirrored picture: left 10 and right 4 become a
// rectangle at 4, 6 wide, drawn with the source turned left to right.
bool DrawContext::drawImage(const Rect& target, const QImage& image, const QRect& source, uint32_t rop) {
    if (image.isNull() || source.isEmpty() || target.width() == 0 || target.height() == 0) return false;
    const bool mirrorX = target.width() < 0;
    const bool mirrorY = target.height() < 0;
    const QRect to(std::min(target.left, target.right), std::min(target.top, target.bottom), std::abs(target.width()),
                   std::abs(target.height()));
    if (!mirrorX && !mirrorY) return blit(to, image, source, rop, std::nullopt);
    // The part is cut out before it is turned, so `source` refers to the picture as given, and the
    // turned copy is then used whole.
    const QImage turned = image.copy(source).mirrored(mirrorX, mirrorY);
    return blit(to, turned, turned.rect(), rop, std::nullopt);
}

// Accepts the edges in either order. The three plain fills go through fillRect and are logged as
// such; the two inversions depend on the pixels underneath and return false without a raster
// painter.
bool DrawContext::patBlt(const Rect& rect, uint32_t rop) {
    const Rect box{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                   std::max(rect.top, rect.bottom)};
    switch (rop) {
    case PATCOPY: fillRect(box, m_brush); return true;
    case BLACKNESS: fillRect(box, BLACK_BRUSH); return true;
    case WHITENESS: fillRect(box, WHITE_BRUSH); return true;
    case DSTINVERT:
    case PATINVERT: break;
    default: return false;
    }
    if (recording()) record(drawRecord("patBlt", deviceCorners(box)));
    if (!isRaster() || box.isEmpty()) return false;
    QPainter* p = m_painting->painter;
    p->save();
    if (rop == DSTINVERT) {
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        // The mode flips the destination bits and ignores the source, so the black has no effect
        // on the result.
        p->fillRect(qRect(box), Qt::black);
    } else {
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(qRect(box), qBrushOf(m_brush));
    }
    p->restore();
    return true;
}

// With both sizes equal blit takes its unscaled path, where the source is cut to what exists.
bool DrawContext::bitBlt(int x, int y, int width, int height, const DrawContext& source, int xSrc, int ySrc,
                         uint32_t rop) {
    return stretchBlt(x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

// A bitmap has no origins, so the source point is already a pixel position and no offset is added.
bool DrawContext::bitBlt(int x, int y, int width, int height, const Bitmap& source, int xSrc, int ySrc, uint32_t rop) {
    if (source.isNull()) return false;
    return blit(QRect(x, y, width, height), *source.image(), QRect(xSrc, ySrc, width, height), rop, std::nullopt);
}

// (xSrc, ySrc) is logical in the source context: with its viewport origin at x 5 and its window
// origin at 0, an xSrc of 1 reads from pixel 6. A source without an image gives false.
bool DrawContext::stretchBlt(int x, int y, int width, int height, const DrawContext& source, int xSrc, int ySrc,
                             int widthSrc, int heightSrc, uint32_t rop) {
    QPoint offset;
    const QImage* pixels = sourcePixels(source, &offset);
    if (pixels == nullptr) return false;
    return blit(QRect(x, y, width, height), *pixels, QRect(QPoint(xSrc, ySrc) + offset, QSize(widthSrc, heightSrc)), rop,
                std::nullopt);
}

bool DrawContext::transparentBlt(int x, int y, int width, int height, const DrawContext& source, int xSrc, int ySrc,
                                 int widthSrc, int heightSrc, ColorRef transparent) {
    QPoint offset;
    const QImage* pixels = sourcePixels(source, &offset);
    if (pixels == nullptr) return false;
    // SRCCOPY is passed to get through blit's check of the code; the colour key decides how the
    // pixels land.
    return blit(QRect(x, y, width, height), *pixels, QRect(QPoint(xSrc, ySrc) + offset, QSize(widthSrc, heightSrc)),
                SRCCOPY, transparent);
}

bool DrawContext::transparentBlt(int x, int y, int width, int height, const Bitmap& source, int xSrc, int ySrc,
                                 int widthSrc, int heightSrc, ColorRef transparent) {
    if (source.isNull()) return false;
    return blit(QRect(x, y, width, height), *source.image(), QRect(xSrc, ySrc, widthSrc, heightSrc), SRCCOPY,
                transparent);
}

}  // namespace platform::draw
