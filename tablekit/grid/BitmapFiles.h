#pragma once

#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawContext.h"

#include <string>

namespace tablekit {

// Copies an area of `src` to `dest` blending it with what `dest` holds: at
// percent 100 or more a plain copy; below, every colour channel becomes
// source * p + destination * (1 - p), p = percent / 100 (negative counts as
// 0), truncated. Blending reads the destination, so it needs image-backed
// contexts (memory, image); false when a context has no readable pixels.
bool BlendBlt(platform::draw::DrawContext* dest, int xDest, int yDest, int width, int height,
              platform::draw::DrawContext* src, int xSrc, int ySrc, int percent);

// Loads a BMP file (GBK path); 1 and the bitmap on success, else 0 and a
// null bitmap. Pictures are true colour, so no palette comes with them.
int LoadBitmapFile(const std::string& path, platform::draw::Bitmap* bitmap);

// Draws a BMP file into a cell rectangle: copied unscaled from its origin to
// (left + 1, top + 1), cut to width right - left and height bottom - top - 1.
// Does nothing when the file cannot be loaded.
void DrawBitmapFile(const std::string& path, platform::draw::DrawContext* pDC, const platform::draw::Rect& rect);

// The pixel size of a BMP file, or (0, 0) when it cannot be loaded.
void GetBitmapFileSize(const std::string& path, int* width, int* height);

}  // namespace tablekit
