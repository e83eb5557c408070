#include "drawing/view/GdipTextDrawer.h"

#include "platform/draw/Font.h"
#include "platform/draw/QtText.h"

#include <QGuiApplication>
#include <QPointF>
#include <QTransform>

#include <cstring>
#include <string_view>

namespace drawing {

GdiplusRuntime g_gdiplusRuntime;
GdipTextDrawer* GdipTextDrawer::Holder = nullptr;

namespace {

// The faces of the drawing model's text styles that stand for Windows fonts.
constexpr const char* kWindowsTextFaces[] = {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312"};

// The installed family that draws the face, or an empty text when none does.
QString drawableFamily(std::string_view face) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
    for (const char* windowsFace : kWindowsTextFaces) {
        if (face == windowsFace) return platform::draw::resolveFontFamily(face);
    }
    if (platform::draw::isFontFamilyInstalled(face)) return platform::draw::qStringFromGbk(face);
    return {};
}

// Deletes the module-wide drawer when the module is unloaded.
struct DrawerRelease {
    ~DrawerRelease() {
        delete GdipTextDrawer::Holder;
        GdipTextDrawer::Holder = nullptr;
    }
} g_drawerRelease;

}  // namespace

GdiplusRuntime::GdiplusRuntime() { Startup(); }

GdiplusRuntime::~GdiplusRuntime() { Shutdown(); }

bool GdiplusRuntime::Startup() {
    // Text is drawn with Qt, which needs nothing started here; the flag keeps
    // the runtime's contract (no text while stopped).
    m_started = true;
    return true;
}

void GdiplusRuntime::Shutdown() { m_started = false; }

GdipTextDrawer* GdipTextDrawer::Instance(GdipTextDrawer*& holder) {
    if (holder == nullptr) holder = new GdipTextDrawer();
    return holder;
}

GdipTextDrawer::FaceClass GdipTextDrawer::ClassOf(const char* face) {
    const std::string_view name = face != nullptr ? face : "";
    if (name.find("GB") != std::string_view::npos) return {1.34, 1.026};
    if (name.find("黑体") != std::string_view::npos) return {1.42, 1.015};
    return {1.4, 1.015};
}

double GdipTextDrawer::FontSize(double height, const char* face) const { return height * ClassOf(face).emRatio; }

double GdipTextDrawer::EstimateTextWidth(float height, float widthFactor, const char* face, const char* text) const {
    if (text == nullptr) return 0.0;
    const FaceClass faceClass = ClassOf(face);
    const double bytes = double(std::strlen(text));
    return double(float(faceClass.emRatio * bytes * height * widthFactor * faceClass.estimateFactor / 2.0));
}

void GdipTextDrawer::DrawText(CDC* dc, POINT pt, double angle, double height, double widthFactor, const char* face,
                              COLORREF color, const char* text) {
    m_originX = float(pt.x);
    m_originY = float(pt.y);
    if (dc == nullptr || face == nullptr || text == nullptr || !g_gdiplusRuntime.IsStarted()) return;
    const QString family = drawableFamily(face);
    if (family.isEmpty()) return;
    QTransform world;
    world.translate(m_originX, m_originY);
    world.rotate(-angle);
    world.scale(widthFactor, 1.0);
    m_originX = float(-(height * 1.36) / 6.0);
    m_originY = float(-(height * 1.186));
    dc->drawWorldText(world, QPointF(m_originX, m_originY), family, FontSize(height, face), color & 0xFFFFFF,
                      platform::draw::qStringFromGbk(text));
}

}  // namespace drawing
