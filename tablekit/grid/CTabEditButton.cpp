/*
 * Turns a press of the left mouse button into one CellButton message for the window that Receiver
 * picks: m_pTarget first, then the grandparent or the parent by m_bToGrandParent. Receiver is
 * asked anew at each press, so both fields may change while the button lives.
 */
#include "tablekit/grid/CTabEditButton.h"

#include "tablekit/grid/TableKitMessages.h"

#include "platform/ui/WindowMessage.h"

#include <QMouseEvent>

namespace tablekit {

CTabEditButton::CTabEditButton(QWidget* parent) : QPushButton(parent) {
    setText(QStringLiteral(">"));
    setFocusPolicy(Qt::NoFocus);
}

QWidget* CTabEditButton::Receiver() const {
    if (m_pTarget != nullptr) return m_pTarget;
    QWidget* parent = parentWidget();
    if (m_bToGrandParent) return parent != nullptr ? parent->parentWidget() : nullptr;
    return parent;
}

void CTabEditButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    // The press is reported and not passed on: the button neither sinks nor clicks.
    event->accept();
    platform::ui::sendWindowMessage(Receiver(), msg::CellButton, 0, 0);
}

}  // namespace tablekit
