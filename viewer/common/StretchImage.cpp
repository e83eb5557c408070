/*
 * Resizes a picture to the asked size without keeping its proportions.
 */
#include "viewer/common/StretchImage.h"

bool StretchImage(const QImage& source, QImage& destination, int height, int width) {
    if (source.isNull() || width <= 0 || height <= 0) return false;
    QImage scaled = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) return false;
    // Smooth scaling may answer another pixel format, so the source's is restored.
    if (scaled.format() != source.format()) scaled = scaled.convertToFormat(source.format());
    destination = std::move(scaled);
    return true;
}
