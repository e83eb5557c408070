#include "tablekit/widgets/CRkMemDC.h"

#include "platform/draw/SystemColors.h"

#include <QDialog>
#include <QPainter>
#include <QWidget>

namespace tablekit {

using namespace platform::draw;

namespace {

// The window a context paints, or null (images, printers, memory).
const QWidget* windowOfContext(const DrawContext& dc) {
    QPainter* painter = dc.painter();
    if (painter == nullptr || dc.kind() != DeviceKind::Window) return nullptr;
    return dynamic_cast<const QWidget*>(painter->device());
}

}  // namespace

CRkMemDC::CRkMemDC(DrawContext* pDC, const Rect* pRect) : m_pDC(pDC) {
    m_bMemDC = pDC->isPrinting() ? 0 : 1;
    m_rect = pRect != nullptr ? *pRect : pDC->clipBox();
    if (!m_bMemDC) {
        m_pDraw = pDC;
        FillBackground();
        return;
    }
    const Point topLeft = pDC->logicalToDevice(Point{m_rect.left, m_rect.top});
    const Point bottomRight = pDC->logicalToDevice(Point{m_rect.right, m_rect.bottom});
    m_memory = DrawContext::createMemory();
    m_bitmap = Bitmap::create(bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    if (!m_bitmap.isNull()) m_oldBitmap = m_memory->selectBitmap(m_bitmap);
    // Callers draw with the target's coordinates: its rectangle's corner is the buffer's origin.
    m_memory->setWindowOrg(Point{m_rect.left, m_rect.top});
    m_pDraw = m_memory.get();
    FillBackground();
}

CRkMemDC::~CRkMemDC() {
    if (!m_bMemDC) return;
    if (!m_bitmap.isNull()) {
        m_pDC->bitBlt(m_rect.left, m_rect.top, m_rect.width(), m_rect.height(), *m_memory, m_rect.left, m_rect.top,
                      SRCCOPY);
    }
    m_memory->selectBitmap(m_oldBitmap);
}

void CRkMemDC::FillBackground() {
    ColorRef color = m_pDC->bkColor();
    if (const QWidget* window = windowOfContext(*m_pDC)) {
        if (qobject_cast<const QDialog*>(window) != nullptr) {
            color = sysColor(COLOR_3DFACE);
        } else if (window->autoFillBackground() || window->isWindow()) {
            // A window that paints a background of its own, as a window class with a brush does.
            color = colorRefFromQRgb(window->palette().color(window->backgroundRole()).rgb());
        }
    }
    m_pDraw->fillRect(m_rect, Brush::solid(color));
}

}  // namespace tablekit
