/*
 * Gives a QDialog the command flow of a system dialog. Clicks, combo box choices, Enter, Escape,
 * accept, reject and the close box go through sendCommand as WM_COMMAND; event passes the message
 * to onWindowMessage and on to onCommand, where OK and Cancel lead to endDialog. setVisible runs
 * initialize before the dialog first shows, and the two share state with endDialog so that the
 * initialisation hook can end the dialog before it appears.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/WindowMessage.h"

#include "platform/os/Prompt.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <cstdlib>

namespace platform::ui {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int32_t mulDivRounded(int32_t a, int32_t b, int32_t c) {
    // The 64-bit product cannot overflow, and rounding the magnitude treats both signs alike: 3 *
    // 6 / 4 is (18 + 2) / 4 = 5, and -3 gives -5. c must be positive.
    const int64_t product = int64_t(a) * b;
    const int64_t half = c / 2;
    const int64_t magnitude = (std::llabs(product) + half) / c;
    return int32_t(product < 0 ? -magnitude : magnitude);
}

}  // namespace

Dialog::Dialog(QWidget* parent, int templateId) : QDialog(parent), m_templateId(templateId) {}

Dialog::~Dialog() = default;

int Dialog::doModal() { return runModal(*this); }

void Dialog::endDialog(int code) {
    // While the hook runs there is no shown dialog to close, so the code is stored for initialize
    // to answer. If the hook calls this twice, the last code counts.
    if (m_inInitialization) {
        m_endedInInitialization = code;
        setResult(code);
        return;
    }
    // accept and reject cannot be used here: they send IDOK and IDCANCEL, which lead back to this
    // method.
    QDialog::done(code);
}

std::optional<int> Dialog::initialize() {
    if (m_initialized) return std::nullopt;
    // Set before the hook runs, so a hook that shows the dialog does not start the initialisation
    // again.
    m_initialized = true;
    m_inInitialization = true;
    const bool focusFirst = onInitDialog();
    m_inInitialization = false;
    if (m_endedInInitialization) return std::exchange(m_endedInInitialization, std::nullopt);
    // Focus that the hook has already given to a control is kept.
    if (focusFirst && focusWidget() == nullptr) focusNextChild();
    return std::nullopt;
}

void Dialog::setWindowStyle(uint32_t style) {
    Qt::WindowFlags flags = Qt::Dialog;
    // WS_CAPTION is two bits and both must be set; 0x00800000 alone gives a frameless window.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    // Qt hides a visible window when its flags change, so the style belongs before the first show.
    setWindowFlags(flags);
}

QWidget* Dialog::item(int id) const { return findControl(this, id); }

QString Dialog::itemText(int id) const {
    QWidget* control = item(id);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(control)) return text->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
    if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
    return QString();
}

// A combo box that is not editable answers false here, although itemText can read its current
// text.
bool Dialog::setItemText(int id, const QString& value) {
    QWidget* control = item(id);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(value);
    } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
        text->setPlainText(value);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->isEditable()) {
        combo->setEditText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(value);
    } else {
        return false;
    }
    return true;
}

bool Dialog::enableItem(int id, bool enable) {
    QWidget* control = item(id);
    if (control == nullptr) return false;
    control->setEnabled(enable);
    return true;
}

bool Dialog::showItem(int id, bool show) {
    QWidget* control = item(id);
    if (control == nullptr) return false;
    control->setVisible(show);
    return true;
}

int Dialog::isButtonChecked(int id) const {
    QWidget* control = item(id);
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        switch (check->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
        }
    }
    auto* button = qobject_cast<QAbstractButton*>(control);
    return button != nullptr && button->isCheckable() && button->isChecked() ? 1 : 0;
}

bool Dialog::checkButton(int id, int state) {
    QWidget* control = item(id);
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        if (state == 2) check->setTristate(true);
        // A state other than 1 or 2 clears a check box, while for other checkable buttons below
        // any nonzero state means checked.
        check->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button == nullptr || !button->isCheckable()) return false;
    button->setChecked(state != 0);
    return true;
}

QWidget* Dialog::placeControl(QWidget* control, int id, const draw::Rect& rect) {
    if (control == nullptr) return nullptr;
    control->setParent(this);
    control->setGeometry(rect.left, rect.top, rect.width(), rect.height());
    setControlId(control, id);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // The id is read at the time of the click, so a later setControlId takes effect. Each call
        // connects again, so a control should be placed once.
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [this, button] { sendCommand(controlId(button), BN_CLICKED, button); });
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // activated reports choices made by the user; changing the index in code sends no command.
        QObject::connect(combo, &QComboBox::activated, this,
                         [this, combo] { sendCommand(controlId(combo), CBN_SELCHANGE, combo); });
    }
    // setParent leaves a control hidden. It appears together with a dialog shown later, but in a
    // visible dialog it must be shown here.
    if (isVisible()) control->show();
    return control;
}

QPushButton* Dialog::addButton(int id, const QString& text, const draw::Rect& rect, bool isDefault) {
    auto* button = addControl<QPushButton>(id, rect, text);
    // Enter presses only the template's default button (else it is IDOK).
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    return button;
}

draw::Rect Dialog::mapDialogRect(const draw::Rect& units) const {
    // The edges are scaled, not the width and height, so rectangles that touch still touch. With
    // base units 8 by 16, (7, 7, 57, 21) becomes (14, 14, 114, 42).
    return draw::Rect{mulDivRounded(units.left, m_baseUnits.cx, 4), mulDivRounded(units.top, m_baseUnits.cy, 8),
                      mulDivRounded(units.right, m_baseUnits.cx, 4), mulDivRounded(units.bottom, m_baseUnits.cy, 8)};
}

// The test is whether a code exists, not its value, so a hook that ends with 0 also keeps the
// dialog hidden.
void Dialog::setVisible(bool visible) {
    // A dialog that its initialisation already ended never shows.
    if (visible && !isVisible() && initialize()) return;
    QDialog::setVisible(visible);
}

void Dialog::accept() { sendCommand(IDOK, BN_CLICKED, nullptr); }

void Dialog::reject() { sendCommand(IDCANCEL, BN_CLICKED, nullptr); }

bool Dialog::onInitDialog() {
    updateData(false);
    return true;
}

void Dialog::onOK() {
    // When validation fails the dialog stays open.
    if (updateData(true)) endDialog(IDOK);
}

void Dialog::onCancel() { endDialog(IDCANCEL); }

bool Dialog::onCommand(int id, int /*notifyCode*/) {
    if (id == IDOK) {
        onOK();
        return true;
    }
    if (id == IDCANCEL) {
        onCancel();
        return true;
    }
    return false;
}

bool Dialog::onNotify(int /*id*/, int /*code*/, intptr_t /*lParam*/) { return false; }

bool Dialog::onWindowMessage(WindowMessageEvent& message) {
    if (message.message() == WM_COMMAND) {
        // An unhandled message answers false, and event then hands it to QDialog.
        if (!onCommand(loWord(message.wParam()), hiWord(message.wParam()))) return false;
        message.setResult(0);
        return true;
    }
    if (message.message() == WM_NOTIFY) {
        // For WM_NOTIFY, lParam must hold the address of a NotifyHeader that lives until the
        // handler returns.
        const auto* header = reinterpret_cast<const NotifyHeader*>(message.lParam());
        if (header == nullptr || !onNotify(header->idFrom, header->code, message.lParam())) return false;
        message.setResult(0);
        return true;
    }
    if (message.message() == WM_CLOSE) {
        sendCommand(IDCANCEL, BN_CLICKED, nullptr);
        message.setResult(0);
        return true;
    }
    return false;
}

bool Dialog::doDataExchange(bool /*saveAndValidate*/) { return true; }

bool Dialog::updateData(bool saveAndValidate) { return doDataExchange(saveAndValidate); }

bool Dialog::event(QEvent* event) {
    if (WindowMessageEvent* message = windowMessageOf(event)) {
        if (onWindowMessage(*message)) return true;
    }
    return QDialog::event(event);
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter carries KeypadModifier, so that one is let through; other modifiers leave
    // the key to QDialog.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape: sendCommand(IDCANCEL, BN_CLICKED, nullptr); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int id = defaultCommandId();
        QWidget* button = item(id);
        // A disabled default button ignores Enter.
        if (button == nullptr || button->isEnabled()) sendCommand(id, BN_CLICKED, button);
        break;
    }
    default: QDialog::keyPressEvent(event); return;
    }
    event->accept();
}

void Dialog::closeEvent(QCloseEvent* event) {
    // The close box is Cancel; onCancel decides whether the dialog ends.
    event->ignore();
    sendCommand(IDCANCEL, BN_CLICKED, nullptr);
}

void Dialog::sendCommand(int id, uint16_t notifyCode, QObject* control) {
    // The id must fit in 16 bits. A combo box choice on id 1023 gives wParam 1 * 65536 + 1023 =
    // 66559; a click gives plain 1023.
    sendWindowMessage(this, WM_COMMAND, makeWParam(uint16_t(id), notifyCode), lParamFromObject(control));
}

int Dialog::defaultCommandId() const {
    for (const QPushButton* button : findChildren<QPushButton*>()) {
        // A default button without an id is passed over, as its command could not be told apart.
        if (button->isDefault() && controlId(button) != 0) return controlId(button);
    }
    return IDOK;
}

}  // namespace platform::ui
