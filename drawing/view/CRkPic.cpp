#include "drawing/view/CRkPic.h"

#include "platform/os/ImageBytesCheck.h"
#include "platform/os/IniFile.h"
#include "platform/os/SaveFileReplacing.h"
#include "platform/os/TextCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace drawing {

namespace {

using platform::draw::DrawContext;

constexpr size_t kPicturePathBytes = 1023;

QString picturePath(const char* path) {
    const std::string cut = platform::cutGbk(path != nullptr ? path : "", kPicturePathBytes);
    return QString::fromStdString(platform::ansiPathToUtf8(cut));
}

// The largest picture file read.
constexpr std::uintmax_t kMaxPictureFileBytes = 256u * 1024u * 1024u;

// The picture check's name of a kind of Qt's readers, for the kinds the
// check knows; null for the others.
const char* checkedKindOf(const QByteArray& format) {
    if (format == "jpeg" || format == "jpg") return "jpg";
    if (format == "png") return "png";
    if (format == "gif") return "gif";
    if (format == "bmp") return "bmp";
    return nullptr;
}

// The picture of the file, turned as its camera recorded; null when the file
// cannot be read, Qt's readers do not decode it, or it is of a kind the
// picture check knows and fails it: Qt's readers decode a damaged picture in
// part (a JPEG cut inside its scan comes greyed below the cut), which is
// refused whole, as the viewer refuses it.
QImage readPicture(const QString& path) {
    std::string bytes;
    if (!platform::readFileBytes(std::filesystem::path(path.toStdString()), bytes, kMaxPictureFileBytes) ||
        bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QByteArray format = QImageReader::imageFormat(&buffer);
    if (const char* kind = checkedKindOf(format)) {
        if (!platform::checkImageBytes(kind, bytes)) return {};
    }
    // Bytes of no kind the readers tell by content (a TGA) are read as the
    // kind the file's suffix names, as a file read by name is.
    if (format.isEmpty()) format = QFileInfo(path).suffix().toLower().toLatin1();
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    return reader.read();
}

// Draws the image scaled with its top-left corner at (x, y).
bool drawPicture(DrawContext* dc, const QImage& image, int x, int y, double scale, double opacity, bool smooth) {
    QPainter* painter = dc != nullptr ? dc->painter() : nullptr;
    if (painter == nullptr || image.isNull() || !(scale > 0.0) || !std::isfinite(scale)) return false;
    const double w = image.width() * scale, h = image.height() * scale;
    if (w > 1e6 || h > 1e6) return false;
    painter->save();
    painter->setOpacity(std::clamp(opacity, 0.0, 1.0));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter->drawImage(QRectF(x, y, w, h), image);
    painter->restore();
    return true;
}

}  // namespace

// ---- the component ------------------------------------------------------------------

int RkPicComponent::Load(const char* path, int32_t* width, int32_t* height) {
    // A camera's picture stored sideways shows as it was taken.
    QImage image = readPicture(picturePath(path));
    if (image.isNull()) return kFailed;
    m_image = std::move(image);
    if (width != nullptr) *width = m_image.width();
    if (height != nullptr) *height = m_image.height();
    return 0;
}

int RkPicComponent::Draw(DrawContext* dc, int x, int y, double scale, int, int, int) {
    return drawPicture(dc, m_image, x, y, scale, 1.0, true) ? 0 : kFailed;
}

int RkPicComponent::SaveArea(const char* path, DrawContext* dc, int left, int top, int right, int bottom) {
    const QImage* pixels = dc != nullptr ? dc->image() : nullptr;
    if (pixels == nullptr || right <= left || bottom <= top) return kFailed;
    const QString file = picturePath(path);
    const QImage area = pixels->copy(left, top, right - left, bottom - top);
    // A read-only picture is the user's to keep.
    QSaveFile out(file);
    if (!platform::openReplacing(out)) return kFailed;
    QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
    if (format.isEmpty()) format = "bmp";
    QImageWriter writer(&out, format);
    // The last bytes reach the file only at the flush, whose failure the
    // commit would not see.
    if (!writer.write(area) || !out.flush()) return kFailed;
    return out.commit() ? 0 : kFailed;
}

int RkPicComponent::Size(int32_t* width, int32_t* height) {
    if (m_image.isNull()) return kFailed;
    *width = m_image.width();
    *height = m_image.height();
    return 0;
}

int RkPicComponent::LoadSecond(const char* path, int32_t* width, int32_t* height) {
    return Load(path, width, height);
}

int RkPicComponent::DrawBlended(DrawContext* dc, uint8_t opacity, int x, int y, double scale) {
    return drawPicture(dc, m_image, x, y, scale, opacity / 100.0, true) ? 0 : kFailed;
}

// ---- CRkPic -----------------------------------------------------------------------

int CRkPic::Load(const char* path) { return m_component.Load(path, &width, &height) < 0 ? 0 : 1; }

int CRkPic::LoadSecond(const char* path) { return m_component.LoadSecond(path, &width2, &height2) < 0 ? 0 : 1; }

int CRkPic::DrawAt(DrawContext* dc, int px, int py, double s) {
    return m_component.Draw(dc, px, py, s, 0, 0, 0) < 0 ? 0 : 1;
}

int CRkPic::DrawBlended(DrawContext* dc, int px, int py, double s) {
    return m_component.DrawBlended(dc, opacity, px, py, s) < 0 ? 0 : 1;
}

int CRkPic::Size() { return m_component.Size(&width, &height) < 0 ? 0 : 1; }

int CRkPic::SaveArea(const char* path, DrawContext* dc, const platform::draw::Rect& r) {
    return m_component.SaveArea(path, dc, r.left, r.top, r.right, r.bottom) < 0 ? 0 : 1;
}

int CRkPic::DrawInView(DrawContext* dc, CFCoor* view) {
    if (view == nullptr) return 0;
    const double v = view->scale;
    platform::draw::Point p;
    if (scaleWithView != 0) {
        const float world[2] = {x, float(y + height * scale)};
        view->ViewToScreen(world, p);
        const double drawScale = v * scale;
        if (blended != 0) return DrawBlended(dc, p.x, p.y, drawScale);
        QPainter* painter = dc != nullptr ? dc->painter() : nullptr;
        if (painter == nullptr) return 0;
        const bool smooth = painter->renderHints().testFlag(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, halftone != 0);
        const int done = DrawAt(dc, p.x, p.y, drawScale);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        return done;
    }
    if (!(v != 0.0)) return 0;
    const float world[2] = {x, float(y + height * scale / v)};
    view->ViewToScreen(world, p);
    return blended != 0 ? DrawBlended(dc, p.x, p.y, scale) : DrawAt(dc, p.x, p.y, scale);
}

int CRkPic::RenderToDevice(DrawContext* dc, CFCoor* view) {
    const QImage& picture = m_component.Image();
    QPainter* painter = dc != nullptr ? dc->painter() : nullptr;
    if (view == nullptr || painter == nullptr || picture.isNull()) return 0;
    QImage rendered(picture.size(), QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    {
        QPainter p(&rendered);
        p.drawImage(0, 0, picture);
    }
    const float world[2] = {x, float(y + height * renderScaleY)};
    platform::draw::Point p;
    view->ViewToScreen(world, p);
    const double w = view->LenToScreen(width * renderScaleX), h = view->LenToScreen(height * renderScaleY);
    if (!(w > 0 && h > 0) || w > 1e6 || h > 1e6) return 0;
    painter->drawImage(QRectF(p.x, p.y, w, h), rendered);
    return 1;
}

int CRkPic::LoadAndDraw(const char* path, DrawContext* dc, const platform::draw::Rect& target) {
    if (Load(path) == 0) return 0;
    QPainter* painter = dc != nullptr ? dc->painter() : nullptr;
    if (painter == nullptr) return 0;
    painter->drawImage(QRect(target.left, target.top, target.right - target.left, target.bottom - target.top),
                       m_component.Image());
    return 1;
}

}  // namespace drawing
