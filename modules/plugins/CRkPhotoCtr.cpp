/*
 * Paints one image into a widget, with numbered crosses and a selection rectangle on top, and
 * turns mouse input into changes of that picture. The draw size and origin place the image in
 * client pixels; the markers are stored in the same pixels, so panning, zooming and layout have to
 * move them along with the image. The selection corners are client pixels too, but stay put when
 * the image moves. Qt's events are unpacked into the On... handlers, which change the state and
 * ask for a repaint; painting itself changes nothing. LoadImage has to succeed before zooming has
 * an effect.
 */
#include "modules/plugins/CRkPhotoCtr.h"

#include "platform/os/TextCodec.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Below this draw size in pixels the wheel does not zoom out further.
constexpr double kPhotoMinimumDrawSize = 10;

}  // namespace

CRkPhotoCtr::CRkPhotoCtr(QWidget* parent) : QWidget(parent) {}

CRkPhotoCtr::~CRkPhotoCtr() = default;

bool CRkPhotoCtr::LoadImage(const std::wstring& path, int mode) {
    if (path.empty()) return false;
    std::error_code error;
    const std::filesystem::path file = platform::wideToUtf8(path);
    // The error_code overload reports a failed file query as false instead of throwing. Reset
    // comes after this test, so a wrong path does not cost the image already on view.
    if (!std::filesystem::is_regular_file(file, error)) return false;
    Reset();
    auto image = std::make_unique<QImage>();
    if (image->load(QString::fromStdString(file.string()))) m_pImage = std::move(image);
    // Fitting divides by the client width and height, so a widget without an area skips the
    // layout; the image is then held with draw size 0.
    if (m_pImage && width() > 0 && height() > 0) layOut(mode);
    return true;
}

void CRkPhotoCtr::layOut(int mode) {
    const int clientWidth = width();
    const int clientHeight = height();
    const int oldWidth = m_nDrawWidth;
    const int oldHeight = m_nDrawHeight;
    const double oldX = m_dOriginX;
    const double oldY = m_dOriginY;
    if (mode == kFit) {
        // Image pixels per client pixel on each axis; the larger ratio decides which side fills
        // the client. An image of 400 x 200 in a client of 200 x 200 gives rH 1 and rW 2, so the
        // width becomes 200, the height 200 * 1 / 2 = 100, and the origin (0, 50).
        const double rH = static_cast<double>(m_pImage->height()) / clientHeight;
        const double rW = static_cast<double>(m_pImage->width()) / clientWidth;
        if (rH > rW) {
            m_nDrawHeight = clientHeight;
            m_nDrawWidth = static_cast<int>(clientWidth * rW / rH);
        } else {
            m_nDrawWidth = clientWidth;
            m_nDrawHeight = static_cast<int>(clientHeight * rH / rW);
        }
        m_dOriginX = (clientWidth - m_nDrawWidth) / 2;
        m_dOriginY = (clientHeight - m_nDrawHeight) / 2;
    } else if (mode == kOwnSize) {
        m_nDrawWidth = m_pImage->width();
        m_nDrawHeight = m_pImage->height();
        m_dOriginX = m_dOriginY = 0;
    } else {
        m_nDrawWidth = clientWidth;
        m_nDrawHeight = clientHeight;
        m_dOriginX = m_dOriginY = 0;
    }
    for (QPointF& marker : m_Markers) {
        // The marker's offset from the old origin is scaled by new size over old size and set from
        // the new origin. An old size of 0 means there was no layout to scale from, and would
        // divide by zero.
        if (oldWidth != 0) marker.setX((marker.x() - oldX) * m_nDrawWidth / oldWidth + m_dOriginX);
        if (oldHeight != 0) marker.setY((marker.y() - oldY) * m_nDrawHeight / oldHeight + m_dOriginY);
    }
}

void CRkPhotoCtr::Reset() {
    m_pImage.reset();
    m_bVisible = true;
    m_nDrawHeight = m_nDrawWidth = 0;
    m_dOriginX = m_dOriginY = 0;
    m_Markers.clear();
}

void CRkPhotoCtr::Pan(double dx, double dy) {
    m_dOriginX += dx;
    m_dOriginY += dy;
    for (QPointF& marker : m_Markers) marker += QPointF(dx, dy);
    Redraw();
}

void CRkPhotoCtr::Redraw() { update(); }

QRect CRkPhotoCtr::selection() const {
    // The corners are in drag order, so they are sorted here: a drag from (50, 40) to (10, 90)
    // gives x 10, y 40, width 40, height 50.
    return QRect(std::min(m_nX1, m_nX2), std::min(m_nY1, m_nY2), std::abs(m_nX2 - m_nX1), std::abs(m_nY2 - m_nY1));
}

void CRkPhotoCtr::render(QPainter& painter) const {
    // Source mode replaces the pixels; with SourceOver a fully transparent fill would leave the
    // old content standing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), QColor(0, 0, 0, 0));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_pImage && m_bVisible)
        painter.drawImage(QRectF(m_dOriginX, m_dOriginY, m_nDrawWidth, m_nDrawHeight), *m_pImage);
    QFont font(QStringLiteral("Arial"), 9);
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    for (size_t i = 0; i < m_Markers.size(); ++i) {
        const int x = static_cast<int>(m_Markers[i].x());
        const int y = static_cast<int>(m_Markers[i].y());
        painter.setPen(QPen(i % 2 == 0 ? QColor(255, 0, 0) : QColor(0, 0, 255), 2));
        painter.drawLine(x - 10, y, x + 10, y);
        painter.drawLine(x, y - 10, x, y + 10);
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(QRect(x, y, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, QString::number(i + 1).left(2));
    }
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selection());
}

QImage CRkPhotoCtr::renderImage() const {
    QImage canvas(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32);
    QPainter painter(&canvas);
    render(painter);
    return canvas;
}

void CRkPhotoCtr::OnMouseWheel(bool forward, bool shift, QPoint cursor) {
    if (!rect().contains(cursor)) return;
    const double factor = shift ? (forward ? 1.1 : 0.9) : (forward ? 2.0 : 0.5);
    // Tests the size after the step: 15 pixels halved would be 7.5, so the step is refused. A draw
    // size of 0 is refused as well, which keeps the markers still while no image is laid out.
    if (m_nDrawHeight * factor < kPhotoMinimumDrawSize || m_nDrawWidth * factor < kPhotoMinimumDrawSize) return;
    m_nDrawHeight = static_cast<int>(m_nDrawHeight * factor);
    m_nDrawWidth = static_cast<int>(m_nDrawWidth * factor);
    // Scaling the distance to the cursor keeps the image point under it in place. With origin 0,
    // cursor 100 and factor 2 the origin becomes -100, and the point once 100 from the origin is
    // now 200 from it, at 100 again.
    m_dOriginX = (m_dOriginX - cursor.x()) * factor + cursor.x();
    m_dOriginY = (m_dOriginY - cursor.y()) * factor + cursor.y();
    for (QPointF& marker : m_Markers)
        marker = QPointF((marker.x() - cursor.x()) * factor + cursor.x(), (marker.y() - cursor.y()) * factor + cursor.y());
    Redraw();
}

void CRkPhotoCtr::OnMButtonDown(QPoint point) { m_MiddlePoint = point; }

// The image does not follow the drag; the whole distance since the press is applied once, on
// release.
void CRkPhotoCtr::OnMButtonUp(QPoint point) { Pan(point.x() - m_MiddlePoint.x(), point.y() - m_MiddlePoint.y()); }

void CRkPhotoCtr::OnLButtonDown(QPoint point) {
    if (!m_bSelecting) return;
    // Both corners start at the press point, which collapses the previous rectangle to nothing.
    m_nX1 = m_nX2 = point.x();
    m_nY1 = m_nY2 = point.y();
}

void CRkPhotoCtr::OnMouseMove(QPoint point) {
    if (!m_bSelecting) return;
    m_nX2 = point.x();
    m_nY2 = point.y();
    Redraw();
}

void CRkPhotoCtr::OnLButtonUp(QPoint point) {
    if (m_bSelecting) {
        m_nX2 = point.x();
        m_nY2 = point.y();
    }
    Redraw();
    // Selection mode lasts for one drag. The corners keep their values, so the rectangle is still
    // drawn and selection() still answers it.
    m_bSelecting = false;
}

void CRkPhotoCtr::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    render(painter);
}

void CRkPhotoCtr::wheelEvent(QWheelEvent* event) {
    OnMouseWheel(event->angleDelta().y() > 0, event->modifiers() & Qt::ShiftModifier, event->position().toPoint());
}

void CRkPhotoCtr::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) OnMButtonDown(event->position().toPoint());
    else if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
}

void CRkPhotoCtr::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(event->position().toPoint()); }

void CRkPhotoCtr::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) OnMButtonUp(event->position().toPoint());
    else if (event->button() == Qt::LeftButton) OnLButtonUp(event->position().toPoint());
}
