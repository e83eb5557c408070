#pragma once

#include <QImage>

// Scales the whole `source` picture smoothly into `destination`, which
// becomes a `width` by `height` picture in the source's pixel format. False
// (destination unchanged) when the source holds no picture or a size is not
// positive.
bool StretchImage(const QImage& source, QImage& destination, int height, int width);
