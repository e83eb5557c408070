/*
 * Copies and draws bitmaps on drawing contexts, either mixing two contexts pixel by pixel or
 * loading a picture from a path. The path-based functions go through LoadBitmapFile and keep no
 * bitmap between calls, so a cell that draws its picture again reads the file again.
 */
#include "tablekit/grid/BitmapFiles.h"

#include "platform/os/Folders.h"

#include <QImage>

#include <algorithm>

namespace tablekit {

using namespace platform::draw;

bool BlendBlt(DrawContext* dest, int xDest, int yDest, int width, int height, DrawContext* src, int xSrc, int ySrc,
              int percent) {
    if (dest == nullptr || src == nullptr) return false;
    // This branch comes before the pixel checks, so an opaque copy also works on contexts without
    // a readable image.
    if (percent >= 100) return dest->bitBlt(xDest, yDest, width, height, *src, xSrc, ySrc, SRCCOPY);
    if (width <= 0 || height <= 0) return true;
    const QImage* destPixels = dest->image();
    const QImage* srcPixels = src->image();
    if (destPixels == nullptr || srcPixels == nullptr) return false;
    const double p = std::max(0, percent) / 100.0;
    // QImage pixels are addressed in device coordinates, so both origins are converted here; the
    // final bitBlt takes the logical ones.
    const Point destOrigin = dest->logicalToDevice(Point{xDest, yDest});
    const Point srcOrigin = src->logicalToDevice(Point{xSrc, ySrc});
    QImage blended(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QPoint d(destOrigin.x + x, destOrigin.y + y);
            const QPoint s(srcOrigin.x + x, srcOrigin.y + y);
            const QRgb under = destPixels->valid(d) ? destPixels->pixel(d) : qRgb(0, 0, 0);
            const QRgb over = srcPixels->valid(s) ? srcPixels->pixel(s) : qRgb(0, 0, 0);
            // At percent 25, source 200 over destination 100 gives 50 + 75 = 125.
            auto mix = [p](int source, int destination) { return int(source * p + destination * (1 - p)) & 0xFF; };
            blended.setPixel(x, y, qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                                        mix(qBlue(over), qBlue(under))));
        }
    }
    return dest->bitBlt(xDest, yDest, width, height, Bitmap::fromImage(blended), 0, 0, SRCCOPY);
}

int LoadBitmapFile(const std::string& path, Bitmap* bitmap) {
    Bitmap loaded = Bitmap::loadFile(platform::pathFromGbk(path), "bmp");
    if (bitmap != nullptr) *bitmap = loaded;
    return loaded.isNull() ? 0 : 1;
}

void DrawBitmapFile(const std::string& path, DrawContext* pDC, const Rect& rect) {
    Bitmap bitmap;
    if (pDC == nullptr || !LoadBitmapFile(path, &bitmap)) return;
    // A rectangle from (10, 10) to (50, 30) receives 40 by 19 pixels, starting at (11, 11).
    pDC->bitBlt(rect.left + 1, rect.top + 1, rect.width(), rect.height() - 1, bitmap, 0, 0, SRCCOPY);
}

void GetBitmapFileSize(const std::string& path, int* width, int* height) {
    Bitmap bitmap;
    // The result can be ignored because a failed load leaves a null bitmap, which yields the (0,
    // 0) answer.
    LoadBitmapFile(path, &bitmap);
    if (width != nullptr) *width = bitmap.width();
    if (height != nullptr) *height = bitmap.height();
}

}  // namespace tablekit
