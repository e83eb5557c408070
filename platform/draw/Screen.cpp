/*
 * Answers the size and density of the primary screen, trying a pinned value first, then Qt's
 * screen, then fixed numbers. The pins live in one function-local static guarded by a mutex, so a
 * pin set on one thread is seen whole on another.
 */
#include "platform/draw/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <mutex>

namespace platform::draw {

namespace {

struct ScreenPins {
    std::mutex mutex;
    std::optional<Size> size;
    std::optional<int> dpi;
};

ScreenPins& screenPins() {
    static ScreenPins pins;
    return pins;
}

// Without an application instance, or with a plain QCoreApplication, the cast gives null and the
// callers fall back to their fixed numbers.
QScreen* primaryScreen() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

}  // namespace

Size screenSize() {
    {
        // The inner block drops the lock before Qt is asked.
        ScreenPins& pins = screenPins();
        std::lock_guard<std::mutex> lock(pins.mutex);
        if (pins.size) return *pins.size;
    }
    if (QScreen* screen = primaryScreen()) {
        const QRect geometry = screen->geometry();
        return {geometry.width(), geometry.height()};
    }
    return {1920, 1080};
}

int screenDpi() {
    {
        ScreenPins& pins = screenPins();
        std::lock_guard<std::mutex> lock(pins.mutex);
        if (pins.dpi) return *pins.dpi;
    }
    if (QScreen* screen = primaryScreen()) return int(std::lround(screen->logicalDotsPerInchX()));
    return 96;
}

void pinScreenSize(std::optional<Size> size) {
    ScreenPins& pins = screenPins();
    std::lock_guard<std::mutex> lock(pins.mutex);
    pins.size = size;
}

void pinScreenDpi(std::optional<int> dpi) {
    ScreenPins& pins = screenPins();
    std::lock_guard<std::mutex> lock(pins.mutex);
    pins.dpi = dpi;
}

}  // namespace platform::draw
