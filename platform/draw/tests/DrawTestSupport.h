#pragma once

#include "platform/draw/DrawContext.h"
#include "platform/draw/Screen.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace drawtest {

// The widget application the tests draw under (made once).
inline void ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "drawtests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Tests that draw under the widget application with the screen pinned to 1920 x 1080.
class PinnedScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        platform::draw::pinScreenSize(platform::draw::Size{1920, 1080});
    }
    void TearDown() override { platform::draw::pinScreenSize(std::nullopt); }
};

// A white image of the given size.
inline QImage whiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The colour of an image pixel as the system writes colours.
inline platform::draw::ColorRef pixelAt(const QImage& image, int x, int y) {
    return platform::draw::colorRefFromQRgb(image.pixel(x, y));
}

// The smallest rectangle holding every pixel that differs from `background`.
inline QRect inkBox(const QImage& image, QRgb background) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

}  // namespace drawtest
