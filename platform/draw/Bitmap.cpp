/*
 * Makes, loads and pokes 32-bit pictures held in a shared QImage. The factories answer failure
 * with a null bitmap, and the methods that read or set pixels test for that state first, so a null
 * bitmap gives zero sizes, CLR_INVALID or false.
 */
#include "platform/draw/Bitmap.h"

#include <QImageReader>

namespace platform::draw {

namespace {

// Beyond this many pixels a request is refused rather than allocated.
constexpr qint64 kMaxPixels = qint64(1) << 28;

}  // namespace

Bitmap Bitmap::create(int width, int height) {
    // The product is taken in 64 bits: 65536 x 65536 counts as 2^32 and is refused, where an int
    // would wrap to 0.
    if (width < 1 || height < 1 || qint64(width) * height > kMaxPixels) return {};
    auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
    if (image->isNull()) return {};
    image->fill(qRgb(0, 0, 0));
    return Bitmap(std::move(image));
}

Bitmap Bitmap::fromImage(const QImage& image) {
    if (image.isNull()) return {};
    const bool opaque = !image.hasAlphaChannel();
    return Bitmap(std::make_shared<QImage>(image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32)));
}

Bitmap Bitmap::loadFile(const std::filesystem::path& path, const char* format) {
    QImageReader reader(QString::fromStdString(path.string()), format);
    if (format != nullptr) reader.setDecideFormatFromContent(false);
    // Asks for the size without decoding, so an oversized picture is turned down before its pixels
    // take memory.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels) return {};
    QImage image = reader.read();
    return fromImage(image);
}

int Bitmap::width() const { return m_image ? m_image->width() : 0; }

int Bitmap::height() const { return m_image ? m_image->height() : 0; }

ColorRef Bitmap::pixel(int x, int y) const {
    if (!m_image || !m_image->valid(x, y)) return CLR_INVALID;
    return colorRefFromQRgb(m_image->pixel(x, y));
}

bool Bitmap::setPixel(int x, int y, ColorRef color) {
    if (!m_image || !m_image->valid(x, y)) return false;
    m_image->setPixel(x, y, qRgbFromColorRef(color));
    return true;
}

}  // namespace platform::draw
