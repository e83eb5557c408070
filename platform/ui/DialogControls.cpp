/*
 * Turns arrow clicks into WM_NOTIFY messages for the parent window and carries numbers between
 * edit boxes and doubles. Both arrows of a SpinButton end in notifyDelta, and clickSpin presses
 * the same buttons, so a scripted click takes the path of a real one. exchangeNumber writes with
 * to_chars and reads back through parseDialogNumber, neither of which depends on the locale.
 */
#include "platform/ui/DialogControls.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/Dialog.h"

#include "platform/os/Prompt.h"

#include <QLineEdit>
#include <QToolButton>

#include <charconv>
#include <string>

namespace platform::ui {

SpinButton::SpinButton(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    QObject::connect(m_up, &QToolButton::clicked, this, [this] { notifyDelta(-1); });
    QObject::connect(m_down, &QToolButton::clicked, this, [this] { notifyDelta(+1); });
}

void SpinButton::notifyDelta(int delta) {
    // pos stays 0 because the control holds no position. The record lives in this stack frame, so
    // a receiver must not keep its address past the call.
    NmUpDown record;
    record.header.from = this;
    record.header.idFrom = controlId(this);
    record.header.code = UDN_DELTAPOS;
    record.delta = delta;
    sendWindowMessage(parentWidget(), WM_NOTIFY, uintptr_t(record.header.idFrom), reinterpret_cast<intptr_t>(&record));
}

void SpinButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An odd height leaves the spare pixel to the lower arrow: 21 gives 10 and 11.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

namespace {

// The number the whole text spells (spaces around it and a leading "+" allowed).
bool parseDialogNumber(const std::string& text, double& value) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return false;
    const size_t end = text.find_last_not_of(" \t") + 1;
    // from_chars takes no leading "+", so it is skipped here; "+-5" keeps its "+" and is refused.
    if (text[begin] == '+' && begin + 1 < end && text[begin + 1] != '-') ++begin;
    double parsed = 0;
    const auto result = std::from_chars(text.data() + begin, text.data() + end, parsed);
    // Stopping before the end means trailing text, so "12a" fails.
    if (result.ec != std::errc() || result.ptr != text.data() + end) return false;
    value = parsed;
    return true;
}

}  // namespace

bool exchangeNumber(Dialog& dialog, bool save, int id, double& value) {
    auto* edit = qobject_cast<QLineEdit*>(dialog.item(id));
    if (edit == nullptr) return false;
    if (!save) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
        edit->setText(QString::fromLatin1(buffer, result.ptr - buffer));
        return true;
    }
    if (parseDialogNumber(edit->text().toStdString(), value)) return true;
    platform::messageBox(L"请输入一个数字。", dialog.windowTitle().toStdWString(),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION, &dialog);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

bool clickSpin(QWidget& dialog, int id, int delta) {
    // SpinButton declares no Q_OBJECT, so qobject_cast cannot find it.
    auto* spin = dynamic_cast<SpinButton*>(findControl(&dialog, id));
    if (spin == nullptr || !spin->isVisible() || !spin->isEnabled()) return false;
    // Just the sign counts: -5 still sends a single -1, and 0 presses the lower arrow.
    if (delta < 0)
        spin->upArrow()->click();
    else
        spin->downArrow()->click();
    return true;
}

}  // namespace platform::ui
