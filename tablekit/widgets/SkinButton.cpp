/*
 * Paints an existing Qt button in flat colours by filtering its events. SubclassButton installs
 * the object as the button's event filter; from then on enter and leave events set the hover flag
 * and ask for a repaint, and paint events are answered by Paint in place of the button's own
 * drawing. Colours and bitmap are stored and may be set before a button is taken, but the cursor
 * goes straight to the button, so SetCursorId has an effect only after SubclassButton.
 */
#include "tablekit/widgets/SkinButton.h"

#include "tablekit/grid/KitBitmaps.h"

#include "platform/draw/DrawContext.h"
#include "platform/draw/QtText.h"
#include "platform/draw/SystemColors.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <optional>

namespace tablekit {

using namespace platform::draw;

namespace {

// Standard cursor ids and the Qt shapes that stand for them.
std::optional<Qt::CursorShape> standardCursorShape(int id) {
    switch (id) {
    case 32512: return Qt::ArrowCursor;         // IDC_ARROW
    case 32513: return Qt::IBeamCursor;         // IDC_IBEAM
    case 32514: return Qt::WaitCursor;          // IDC_WAIT
    case 32515: return Qt::CrossCursor;         // IDC_CROSS
    case 32646: return Qt::SizeAllCursor;       // IDC_SIZEALL
    case 32648: return Qt::ForbiddenCursor;     // IDC_NO
    case 32649: return Qt::PointingHandCursor;  // IDC_HAND
    case 32651: return Qt::WhatsThisCursor;     // IDC_HELP
    default: return std::nullopt;
    }
}

}  // namespace

// The amount is cut to the room left by the brightest or darkest channel, which keeps the
// differences between channels: (200, 100, 50) with 80 moves by 55 to (255, 155, 105), with -80 by
// -50 to (150, 50, 0).
ColorRef OffsetColor(ColorRef color, short offset) {
    const int r = redOf(color);
    const int g = greenOf(color);
    const int b = blueOf(color);
    int amount = offset;
    if (offset > 0) amount = std::min<int>(offset, 255 - std::max({r, g, b}));
    if (offset < 0) amount = std::max<int>(offset, -std::min({r, g, b}));
    return rgb(r + amount, g + amount, b + amount);
}

SkinButton::SkinButton() = default;

SkinButton::~SkinButton() {
    // The QPointer turns null when the button is destroyed, so either object may go first.
    if (m_control) m_control->unsetCursor();
}

bool SkinButton::SubclassButton(QAbstractButton* control) {
    if (control == nullptr || m_control) return false;
    m_control = control;
    // This attribute makes Qt send the button the hover events that the filter turns into
    // m_bHover.
    control->setAttribute(Qt::WA_Hover, true);
    control->installEventFilter(this);
    Repaint();
    return true;
}

void SkinButton::SetColorOut(ColorRef color) {
    m_crOut = color;
    Repaint();
}

void SkinButton::SetColorIn(ColorRef color) {
    m_crIn = color;
    Repaint();
}

void SkinButton::SetBitmap(const Bitmap& bitmap) {
    m_bitmap = bitmap;
    Repaint();
}

void SkinButton::SetCursorId(int id) {
    if (!m_control) return;
    if (std::optional<Qt::CursorShape> shape = standardCursorShape(id)) {
        m_control->setCursor(*shape);
    } else if (const Bitmap picture = id != 0 ? LoadKitBitmap(id) : Bitmap(); !picture.isNull()) {
        m_control->setCursor(QCursor(QPixmap::fromImage(*picture.image()), 0, 0));
    } else {
        m_control->unsetCursor();
    }
}

void SkinButton::SetTooltipText(const std::string& text) {
    m_strTip = text;
    // Text set while the tip is inactive is only stored; ActivateTooltip hands it to the button
    // later.
    if (m_control && m_bTipActive) m_control->setToolTip(qStringFromGbk(m_strTip));
}

void SkinButton::ActivateTooltip(bool active) {
    m_bTipActive = active;
    if (m_control) m_control->setToolTip(active ? qStringFromGbk(m_strTip) : QString());
}

void SkinButton::Repaint() {
    if (m_control) m_control->update();
}

bool SkinButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_control.data()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        m_bHover = true;
        Repaint();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_bHover = false;
        Repaint();
        break;
    // Returning true stops the event here; otherwise the button would draw itself over this
    // painting.
    case QEvent::Paint: Paint(); return true;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void SkinButton::Paint() {
    QAbstractButton* control = m_control.data();
    DrawContext dc(control);
    const Rect client{0, 0, control->width(), control->height()};
    // A disabled button keeps the outside colour even under the pointer.
    const bool over = m_bHover && control->isEnabled();
    dc.fillRect(client, Brush::solid(over ? m_crIn : m_crOut));
    // A checked button looks like one held down: the edge colours are swapped and the content is
    // shifted.
    const bool pressed = control->isDown() || control->isChecked();
    if (pressed) {
        dc.draw3dRect(client, sysColor(COLOR_3DSHADOW), sysColor(COLOR_3DHIGHLIGHT));
    } else if (over) {
        dc.draw3dRect(client, sysColor(COLOR_3DHIGHLIGHT), sysColor(COLOR_3DSHADOW));
    }
    // The picture and the text side by side, centred; a pressed button moves them one pixel.
    QPainter* painter = dc.painter();
    if (painter == nullptr) return;
    const QString text = control->text();
    const QFontMetrics metrics(control->font());
    const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    const int gap = !m_bitmap.isNull() && textWidth > 0 ? 4 : 0;
    const int contentWidth = (m_bitmap.isNull() ? 0 : m_bitmap.width()) + gap + textWidth;
    const int shift = pressed ? 1 : 0;
    // In a button 100 wide, a 16 pixel bitmap and 40 pixels of text make 60 with the gap, so the
    // bitmap starts at 20 and the text at 40.
    int x = (client.width() - contentWidth) / 2 + shift;
    if (!m_bitmap.isNull()) {
        dc.bitBlt(x, (client.height() - m_bitmap.height()) / 2 + shift, m_bitmap.width(), m_bitmap.height(), m_bitmap,
                  0, 0);
        x += m_bitmap.width() + gap;
    }
    if (textWidth > 0) {
        painter->setFont(control->font());
        painter->setPen(QColor(qRgbFromColorRef(control->isEnabled() ? sysColor(COLOR_BTNTEXT)
                                                                       : sysColor(COLOR_GRAYTEXT))));
        painter->drawText(QRect(x, shift, textWidth, client.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    if (control->hasFocus()) {
        painter->setPen(QPen(QColor(qRgbFromColorRef(sysColor(COLOR_BTNTEXT))), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than its rectangle's width, so subtracting 7
        // leaves 3 pixels free on each side.
        painter->drawRect(QRect(3, 3, client.width() - 7, client.height() - 7));
    }
}

}  // namespace tablekit
