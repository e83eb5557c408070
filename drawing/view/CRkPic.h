#pragma once

// CRkPic: a raster picture placed in the drawing by the world point of its
// lower-left corner, drawn through the view so that its upper-left corner
// stays at its world place; with "scale with view" its pixel size follows
// the zoom. The pictures are read and written by RkPicComponent, the image
// component compiled into the library (the formats Qt reads and writes);
// every wrapper answers 0 when the component fails and 1 otherwise, and a
// failed picture draws nothing.

#include "drawing/view/CDxfWnd.h"

#include <QImage>

#include <string>

namespace drawing {

// The image component: each operation answers 0 (done) or a negative code.
class RkPicComponent {
public:
    static constexpr int kFailed = -1;

    // 1: reads the picture (path cut to 1023 bytes, GBK) and its size.
    int Load(const char* path, int32_t* width, int32_t* height);
    // 2: draws the picture with its top-left corner at (x, y), scaled.
    int Draw(platform::draw::DrawContext* dc, int x, int y, double scale, int, int, int);
    // 5: writes the rectangle of the context's pixels as an image file
    // (format by the path's suffix, BMP without one).
    int SaveArea(const char* path, platform::draw::DrawContext* dc, int left, int top, int right, int bottom);
    // 8: the picture's size.
    int Size(int32_t* width, int32_t* height);
    // 10: reads the picture and answers its size as the second pair.
    int LoadSecond(const char* path, int32_t* width, int32_t* height);
    // 13: draws with the opacity (0..100 percent).
    int DrawBlended(platform::draw::DrawContext* dc, uint8_t opacity, int x, int y, double scale);

    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

class CRkPic : public PictureImage {
public:
    CRkPic() = default;

    int Load(const char* path);
    int LoadSecond(const char* path);
    int DrawAt(platform::draw::DrawContext* dc, int x, int y, double scale);
    int DrawBlended(platform::draw::DrawContext* dc, int x, int y, double scale);
    int Size();
    // Writes the rectangle of the context as an image file.
    int SaveArea(const char* path, platform::draw::DrawContext* dc, const platform::draw::Rect& rect);
    // Draws the picture at its place through the view; 1 (0 when it fails).
    int DrawInView(platform::draw::DrawContext* dc, CFCoor* view);
    // Draws through an image of the picture's size, stretched to the device
    // lengths of width x horizontal render scale by height x vertical
    // render scale at the view point of (x, y + height x vertical scale).
    int RenderToDevice(platform::draw::DrawContext* dc, CFCoor* view);
    // Loads the file and draws it stretched into the rectangle; 0 when it
    // cannot be read.
    int LoadAndDraw(const char* path, platform::draw::DrawContext* dc, const platform::draw::Rect& target);
    // The window's picture: DrawInView.
    void Draw(platform::draw::DrawContext* dc, CFCoor* view) override { DrawInView(dc, view); }

    int32_t width = 0;
    int32_t height = 0;
    int32_t width2 = 0;
    int32_t height2 = 0;
    float x = 0.0f;  // world point of the lower-left corner
    float y = 0.0f;
    float scale = 1.0f;
    float renderScaleX = 1.0f;
    float renderScaleY = 1.0f;
    int scaleWithView = 1;
    int halftone = 1;
    int blended = 1;
    uint8_t opacity = 100;

private:
    RkPicComponent m_component;
};

}  // namespace drawing
