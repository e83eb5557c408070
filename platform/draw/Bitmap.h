#pragma once

#include "platform/draw/DrawTypes.h"
#include "platform/draw/PlatformDrawExport.h"

#include <QImage>

#include <filesystem>
#include <memory>

namespace platform::draw {

// A device-independent 32-bit bitmap; copies share the pixels, as copies of
// a bitmap handle do. A default-constructed Bitmap is null.
class PLATFORM_DRAW_API Bitmap {
public:
    Bitmap() = default;
    // A new bitmap of w x h pixels, all black; null when a side is below 1
    // or the size is beyond what a picture of the system can need.
    static Bitmap create(int width, int height);
    // A bitmap holding a copy of `image` (converted to 32 bits); null for a null image.
    static Bitmap fromImage(const QImage& image);
    // The picture in the file, of the given Qt image format ("bmp", "png",
    // ...) or, with none, of any format Qt reads; null when the file is
    // missing, unreadable or of another format.
    static Bitmap loadFile(const std::filesystem::path& path, const char* format = nullptr);

    bool isNull() const { return !m_image; }
    int width() const;
    int height() const;
    Size size() const { return {width(), height()}; }
    // The pixel at (x, y), or CLR_INVALID outside the bitmap.
    ColorRef pixel(int x, int y) const;
    // Sets the pixel at (x, y); false outside the bitmap.
    bool setPixel(int x, int y, ColorRef color);
    // The pixels, shared with every copy of this bitmap; null for a null bitmap.
    QImage* image() const { return m_image.get(); }
    friend bool operator==(const Bitmap& a, const Bitmap& b) { return a.m_image == b.m_image; }

private:
    explicit Bitmap(std::shared_ptr<QImage> image) : m_image(std::move(image)) {}
    std::shared_ptr<QImage> m_image;
};

// Colour conversions between the system's 0x00BBGGRR and Qt's 0xAARRGGBB.
inline QRgb qRgbFromColorRef(ColorRef c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }
inline ColorRef colorRefFromQRgb(QRgb c) { return rgb(qRed(c), qGreen(c), qBlue(c)); }

}  // namespace platform::draw
