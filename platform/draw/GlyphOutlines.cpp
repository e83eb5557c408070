/*
 * Converts single-byte characters into triangle lists scaled to an em of 1. Creating an outliner
 * binds the GLU tessellator once per process and loads a raw font at a large pixel size. Each
 * outline request then maps the code to Unicode, finds the glyph, scales and flips its path,
 * derives the metrics and feeds the flattened contours to GLU. GLU reports back through callbacks
 * that fill a sink living on the stack for that one tessellation.
 */
#include "platform/draw/GlyphOutlines.h"

#include "platform/draw/GlCalls.h"
#include "platform/draw/QtText.h"

#include "platform/os/DynamicLibrary.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>

#include <algorithm>
#include <deque>
#include <mutex>
#include <type_traits>

namespace platform::draw {

namespace {

// Windows-1252 characters 0x80-0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80-0x9F the code page agrees with Latin-1, so the code is already the Unicode value:
// 0xE9 stays 0xE9, while 0x80 becomes 0x20AC. A result of 0 means there is nothing to draw.
char16_t unicodeOfAnsi(unsigned char code) {
    if (code >= 0x80 && code < 0xA0) return kCp1252High[code - 0x80];
    return char16_t(code);
}

// The GLU tessellator, bound from the system's library at first use.
constexpr unsigned kTessBeginData = 100106;
constexpr unsigned kTessVertexData = 100107;
constexpr unsigned kTessEndData = 100108;
constexpr unsigned kTessErrorData = 100109;
constexpr unsigned kTessCombineData = 100111;
constexpr unsigned kTessWindingRule = 100140;
constexpr double kTessWindingNonzero = 100131;

struct GluTess {
    void* (*newTess)() = nullptr;
    void (*deleteTess)(void*) = nullptr;
    void (*property)(void*, unsigned, double) = nullptr;
    void (*normal)(void*, double, double, double) = nullptr;
    void (*callback)(void*, unsigned, void (*)()) = nullptr;
    void (*beginPolygon)(void*, void*) = nullptr;
    void (*beginContour)(void*) = nullptr;
    void (*vertex)(void*, double*, void*) = nullptr;
    void (*endContour)(void*) = nullptr;
    void (*endPolygon)(void*) = nullptr;
};

// Returns the table only if every symbol was bound. The outcome of the first call is final,
// failure included.
const GluTess* systemGlu() {
    static GluTess glu;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = platform::openLibraryHandle("libGLU.so.1");
        if (handle == nullptr) return;
        const auto bind = [handle](const char* name, auto& target) {
            // `target` is deduced as a reference to a function pointer; the reference has to be
            // stripped before the type can be used in the cast.
            target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(platform::librarySymbol(handle, name));
            return target != nullptr;
        };
        bool ok = bind("gluNewTess", glu.newTess);
        ok = bind("gluDeleteTess", glu.deleteTess) && ok;
        ok = bind("gluTessProperty", glu.property) && ok;
        ok = bind("gluTessNormal", glu.normal) && ok;
        ok = bind("gluTessCallback", glu.callback) && ok;
        ok = bind("gluTessBeginPolygon", glu.beginPolygon) && ok;
        ok = bind("gluTessBeginContour", glu.beginContour) && ok;
        ok = bind("gluTessVertex", glu.vertex) && ok;
        ok = bind("gluTessEndContour", glu.endContour) && ok;
        ok = bind("gluTessEndPolygon", glu.endPolygon) && ok;
        loaded = ok;
    });
    return loaded ? &glu : nullptr;
}

// What the tessellator's callbacks fill.
struct TessSink {
    std::vector<GlyphPrimitive>* primitives = nullptr;
    std::deque<std::array<double, 3>> vertices;  // stable addresses for GLU
    // Set by the error callback and read after the polygon has ended, because the callbacks have
    // no return value to report through.
    bool failed = false;
};

// Each begin opens a new primitive, and the vertices that follow go to the last one. The mode is
// the OpenGL primitive type, stored unchanged.
void tessBegin(unsigned mode, void* data) {
    auto* sink = static_cast<TessSink*>(data);
    sink->primitives->push_back(GlyphPrimitive{mode, {}});
}

// `vertex` is the pointer handed to gluTessVertex as vertex data, or the one tessCombine produced.
// Both point at three doubles, of which z is dropped.
void tessVertex(void* vertex, void* data) {
    auto* sink = static_cast<TessSink*>(data);
    const auto* v = static_cast<const double*>(vertex);
    if (!sink->primitives->empty()) sink->primitives->back().vertices.push_back({v[0], v[1]});
}

// Nothing to close: the next begin starts a fresh primitive.
void tessEnd(void*) {}

void tessError(unsigned, void* data) { static_cast<TessSink*>(data)->failed = true; }

// GLU calls this where contours cross or points coincide and it needs a vertex that was not in the
// input. The new point goes into the same deque, since its address must stay valid until the
// polygon ends. The blend weights are ignored because a vertex carries nothing but its position.
void tessCombine(double coords[3], void*[4], float[4], void** out, void* data) {
    auto* sink = static_cast<TessSink*>(data);
    sink->vertices.push_back({coords[0], coords[1], coords[2]});
    *out = sink->vertices.back().data();
}

// GLU accepts every callback as a function without parameters and converts it back according to
// the callback's number, so each function must have exactly the signature that its number calls
// for.
template <class F>
void (*asGluCallback(F f))() {
    return reinterpret_cast<void (*)()>(f);
}

// Triangles of the filled path (non-zero winding); false on a tessellator error.
bool triangulate(const GluTess& glu, const QPainterPath& path, std::vector<GlyphPrimitive>* primitives) {
    const QList<QPolygonF> contours = path.toSubpathPolygons();
    // A blank such as a space has no contours; that counts as success with no primitives.
    if (contours.isEmpty()) return true;
    void* tess = glu.newTess();
    if (tess == nullptr) return false;
    TessSink sink;
    sink.primitives = primitives;
    // With non-zero winding, overlapping strokes that run in the same direction stay filled where
    // an even-odd rule would cut a hole.
    glu.property(tess, kTessWindingRule, kTessWindingNonzero);
    // The contours all lie in the plane z = 0, so the normal is given and GLU need not work it out
    // from the points.
    glu.normal(tess, 0.0, 0.0, 1.0);
    glu.callback(tess, kTessBeginData, asGluCallback(&tessBegin));
    glu.callback(tess, kTessVertexData, asGluCallback(&tessVertex));
    glu.callback(tess, kTessEndData, asGluCallback(&tessEnd));
    glu.callback(tess, kTessErrorData, asGluCallback(&tessError));
    glu.callback(tess, kTessCombineData, asGluCallback(&tessCombine));
    // The sink passed here reaches each callback as its last argument, which is what the "Data"
    // variants of the callbacks are for.
    glu.beginPolygon(tess, &sink);
    for (const QPolygonF& contour : contours) {
        glu.beginContour(tess);
        for (const QPointF& p : contour) {
            sink.vertices.push_back({p.x(), p.y(), 0.0});
            // The same address serves as the coordinates and as the vertex data that tessVertex
            // receives later. A vector in place of the deque could move earlier points as it
            // grows.
            glu.vertex(tess, sink.vertices.back().data(), sink.vertices.back().data());
        }
        glu.endContour(tess);
    }
    // GLU may hold back its output until this call, so the sink and its vertices must live past
    // it.
    glu.endPolygon(tess);
    glu.deleteTess(tess);
    return !sink.failed;
}

}  // namespace

struct GlyphOutliner::Impl {
    const GluTess* glu = nullptr;
    QRawFont font;
    double emPixels = 0.0;
    double xScale = 1.0;
};

GlyphOutliner::GlyphOutliner(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GlyphOutliner::~GlyphOutliner() = default;

std::unique_ptr<GlyphOutliner> GlyphOutliner::create(std::string_view gbkFace, int weight, double widthPerEm) {
    // QRawFont needs the font system of a GUI application; a plain QCoreApplication, or none at
    // all, fails this cast.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    const GluTess* glu = systemGlu();
    if (glu == nullptr) return nullptr;
    // Outlines are taken at a large em for precision and scaled to 1.
    constexpr double kEmPixels = 1024.0;
    QFont face(qStringFromGbk(gbkFace));
    face.setPixelSize(int(kEmPixels));
    // Weight 0 counts as normal; other values are limited to 100-900.
    face.setWeight(QFont::Weight(std::clamp(weight == 0 ? 400 : weight, 100, 900)));
    auto impl = std::make_unique<Impl>();
    impl->glu = glu;
    impl->font = QRawFont::fromFont(face);
    impl->emPixels = kEmPixels;
    if (!impl->font.isValid()) return nullptr;
    if (widthPerEm > 0.0 && impl->font.averageCharWidth() > 0.0) {
        // With widthPerEm 0.5 and an average width of 640 pixels, the factor is 0.5 * 1024 / 640 =
        // 0.8, so glyphs are condensed to 80 percent.
        impl->xScale = widthPerEm * kEmPixels / impl->font.averageCharWidth();
    }
    return std::unique_ptr<GlyphOutliner>(new GlyphOutliner(std::move(impl)));
}

std::string GlyphOutliner::family() const { return m_impl->font.familyName().toStdString(); }

GlyphOutline GlyphOutliner::outline(unsigned char code) const {
    GlyphOutline glyph;
    const char16_t unicode = unicodeOfAnsi(code);
    if (unicode == 0) return glyph;
    const QList<quint32> indexes = m_impl->font.glyphIndexesForString(QString(QChar(unicode)));
    // Glyph index 0 is the font's "missing glyph" box, so it counts as absent. This return and the
    // one above leave all metrics at zero.
    if (indexes.isEmpty() || indexes.front() == 0) return glyph;
    const quint32 index = indexes.front();
    const double unit = 1.0 / m_impl->emPixels;
    // Qt's y grows downward; display-list glyphs have y up.
    QTransform toEm;
    // For an xScale of 1, the font point (512, -768) becomes (0.5, 0.75).
    toEm.scale(unit * m_impl->xScale, -unit);
    const QPainterPath path = toEm.map(m_impl->font.pathForGlyph(index));
    const QList<QPointF> advances = m_impl->font.advancesForGlyphIndexes(QList<quint32>{index});
    // The advance gets the same horizontal factor as the shape, so spacing follows condensed or
    // widened glyphs.
    glyph.metrics.cellIncX = advances.isEmpty() ? 0.0f : float(advances.front().x() * unit * m_impl->xScale);
    const QRectF box = path.boundingRect();
    glyph.metrics.blackBoxX = float(box.width());
    glyph.metrics.blackBoxY = float(box.height());
    glyph.metrics.originX = float(box.left());
    // After the flip the largest y is the top of the glyph, and that is what QRectF calls its
    // bottom.
    glyph.metrics.originY = float(box.bottom());
    // Triangles gathered before an error are dropped, while the metrics stay, so the pen still
    // advances past the character.
    if (!triangulate(*m_impl->glu, path, &glyph.primitives)) glyph.primitives.clear();
    return glyph;
}

}  // namespace platform::draw
