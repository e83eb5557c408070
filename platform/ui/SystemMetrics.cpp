/*
 * Answers system metrics and the cursor position from pinned values first and from Qt otherwise.
 * The pins live in one process-wide record behind a mutex, except the screen width and height,
 * which are read from and pinned in platform/draw. Both systemMetric and pinSystemMetric check the
 * index first, so an unlisted one reads as 0 and cannot be pinned. The mutex is released before Qt
 * or platform/draw is asked.
 */
#include "platform/ui/SystemMetrics.h"

#include "platform/draw/Screen.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QStyle>

#include <map>
#include <mutex>

namespace platform::ui {

namespace {

struct MetricPins {
    std::mutex mutex;
    std::map<int, int> values;
    std::optional<draw::Point> cursor;
};

MetricPins& metricPins() {
    static MetricPins pins;
    return pins;
}

bool knownMetric(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYCAPTION:
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CXDRAG:
    case SM_CYDRAG: return true;
    default: return false;
    }
}

std::optional<int> pinnedMetric(int index) {
    MetricPins& pins = metricPins();
    std::lock_guard<std::mutex> lock(pins.mutex);
    auto found = pins.values.find(index);
    if (found == pins.values.end()) return std::nullopt;
    return found->second;
}

int styleMetric(QStyle::PixelMetric metric, int fallback) {
    // QApplication::style() needs a widget application; without one the fixed fallback answers, so
    // metrics can be asked before Qt has started.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return fallback;
    return QApplication::style()->pixelMetric(metric);
}

// The screen's area without panels and docks; the whole screen when its
// size is pinned to something other than the real screen.
QRect fullScreenArea() {
    const draw::Size size = draw::screenSize();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr && QGuiApplication::primaryScreen()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        // A size pinned to 800 x 600 on a 1920 x 1080 screen fails this comparison, so the pinned
        // rectangle is the answer and not the real desktop's available area.
        if (screen->geometry().size() == QSize(size.cx, size.cy)) return screen->availableGeometry();
    }
    return QRect(0, 0, size.cx, size.cy);
}

}  // namespace

int systemMetric(int index) {
    if (!knownMetric(index)) return 0;
    // The screen size is answered before the pins are searched because its pin is kept by
    // platform/draw, not in the map.
    if (index == SM_CXSCREEN) return draw::screenSize().cx;
    if (index == SM_CYSCREEN) return draw::screenSize().cy;
    if (std::optional<int> pinned = pinnedMetric(index)) return *pinned;
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return styleMetric(QStyle::PM_ScrollBarExtent, 17);
    case SM_CYCAPTION: return styleMetric(QStyle::PM_TitleBarHeight, 23);
    case SM_CXFULLSCREEN: return fullScreenArea().width();
    // Going through systemMetric picks up a pinned caption: an available height of 1040 with the
    // caption pinned to 30 gives 1010.
    case SM_CYFULLSCREEN: return fullScreenArea().height() - systemMetric(SM_CYCAPTION);
    case SM_CXDRAG:
    case SM_CYDRAG:
        return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::startDragDistance() : 4;
    default: return 0;
    }
}

bool pinSystemMetric(int index, int value) {
    if (!knownMetric(index)) return false;
    if (index == SM_CXSCREEN || index == SM_CYSCREEN) {
        // platform/draw pins both dimensions together, so pinning the width also fixes the height
        // at its present value.
        draw::Size size = draw::screenSize();
        (index == SM_CXSCREEN ? size.cx : size.cy) = value;
        draw::pinScreenSize(size);
        return true;
    }
    MetricPins& pins = metricPins();
    std::lock_guard<std::mutex> lock(pins.mutex);
    pins.values[index] = value;
    return true;
}

void unpinSystemMetrics() {
    {
        MetricPins& pins = metricPins();
        std::lock_guard<std::mutex> lock(pins.mutex);
        // The cursor pin stays in place; pinCursorPos(nullopt) releases it.
        pins.values.clear();
    }
    draw::pinScreenSize(std::nullopt);
}

draw::Point cursorPos() {
    {
        MetricPins& pins = metricPins();
        std::lock_guard<std::mutex> lock(pins.mutex);
        if (pins.cursor) return *pins.cursor;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
    const QPoint position = QCursor::pos();
    return {position.x(), position.y()};
}

void pinCursorPos(std::optional<draw::Point> position) {
    MetricPins& pins = metricPins();
    std::lock_guard<std::mutex> lock(pins.mutex);
    pins.cursor = position;
}

}  // namespace platform::ui
