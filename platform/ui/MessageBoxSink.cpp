/*
 * Turns a Windows-style message box request into a modal QMessageBox and the click that closes it
 * back into an ID* code. messageBox() picks the route: without an application a fallback sink or a
 * default answer, otherwise showBox() on the application's thread. showBox() pairs its buttons
 * with their ID* codes, and that list serves the default button, the escape button, the responder
 * and the final answer. A responder acts from inside the box's event loop by clicking, so its
 * answer takes the same way back as a user's.
 */
#include "platform/ui/MessageBoxSink.h"

#include "platform/ui/MessageBoxResponder.h"
#include "platform/ui/UiApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <utility>
#include <vector>

namespace platform::ui {

namespace {

// The mapping cannot be reversed: IDRETRY and IDTRYAGAIN both give Retry, IDIGNORE and IDCONTINUE
// both give Ignore. Answers are therefore read back through the ButtonList, not from the standard
// button.
QMessageBox::StandardButton standardButtonOf(int id) {
    switch (id) {
        case IDOK: return QMessageBox::Ok;
        case IDCANCEL: return QMessageBox::Cancel;
        case IDABORT: return QMessageBox::Abort;
        case IDRETRY: return QMessageBox::Retry;
        case IDIGNORE: return QMessageBox::Ignore;
        case IDYES: return QMessageBox::Yes;
        case IDNO: return QMessageBox::No;
        case IDTRYAGAIN: return QMessageBox::Retry;
        case IDCONTINUE: return QMessageBox::Ignore;
        default: return QMessageBox::NoButton;
    }
}

// Button and icon choices share one flags word, so the icon bits are masked out first: MB_YESNO |
// MB_ICONWARNING is 0x34, the mask 0xF0 leaves 0x30, and that is Warning.
QMessageBox::Icon iconOf(unsigned flags) {
    switch (flags & MB_ICONMASK) {
        case MB_ICONERROR: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONWARNING: return QMessageBox::Warning;
        case MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// The buttons of one box with the ID* code each stands for.
using ButtonList = std::vector<std::pair<int, QAbstractButton*>>;

int idOfButton(const ButtonList& buttons, const QAbstractButton* button) {
    for (const auto& [id, candidate] : buttons)
        if (candidate == button) return id;
    return 0;
}

QAbstractButton* buttonOfId(const ButtonList& buttons, int id) {
    for (const auto& [candidate, button] : buttons)
        if (candidate == id) return button;
    return nullptr;
}

// Records the open box and presses the button of the responder's answer.
void answerWithResponder(QMessageBox* box, const ButtonList& buttons, const MessageBoxRequest& request,
                         MessageBoxResponder& responder) {
    int fallback = messageBoxDefaultAnswer(request.flags);
    int answer = responder.takeAnswer(fallback);
    QAbstractButton* button = buttonOfId(buttons, answer);
    // An answer whose button the box lacks, such as IDYES for a box with OK and Cancel, is
    // replaced by the default answer, and the record shows that default.
    if (button == nullptr) {
        answer = fallback;
        button = buttonOfId(buttons, answer);
    }
    ShownMessageBox shown;
    shown.text = box->text().toStdWString();
    shown.caption = box->windowTitle().toStdWString();
    shown.icon = request.flags & MB_ICONMASK;
    for (const auto& entry : buttons) shown.buttons.push_back(entry.first);
    shown.defaultButton = idOfButton(buttons, box->defaultButton());
    shown.answer = answer;
    // Recorded before the click, because the click ends the box's event loop and lets showBox()
    // return.
    responder.record(std::move(shown));
    if (button != nullptr) button->click();
}

int showBox(const MessageBoxRequest& request) {
    QMessageBox box(iconOf(request.flags), QString::fromStdWString(request.caption),
                    QString::fromStdWString(request.text));
    ButtonList buttons;
    for (int id : messageBoxButtons(request.flags)) {
        QAbstractButton* button = box.addButton(standardButtonOf(id));
        // Try-again and continue share Qt's retry and ignore buttons; give them their own texts.
        if (id == IDTRYAGAIN) button->setText(QStringLiteral("Try Again"));
        if (id == IDCONTINUE) button->setText(QStringLiteral("Continue"));
        buttons.emplace_back(id, button);
    }
    int defaultId = messageBoxDefaultAnswer(request.flags);
    if (auto* defaultButton = qobject_cast<QPushButton*>(buttonOfId(buttons, defaultId)))
        box.setDefaultButton(defaultButton);
    // Makes the Escape key and the window's close button count as Cancel.
    if (QAbstractButton* cancel = buttonOfId(buttons, IDCANCEL)) box.setEscapeButton(cancel);

    if (std::shared_ptr<MessageBoxResponder> responder = messageBoxResponder()) {
        QPointer<QMessageBox> guard(&box);
        // The timer fires only once exec() below processes events. The lambda holds its own copies
        // of the list and the request and a share in the responder, so installing another one
        // meanwhile does not affect this box.
        QTimer::singleShot(0, &box, [guard, buttons, request, responder] {
            if (guard) answerWithResponder(guard.data(), buttons, request, *responder);
        });
    }
    box.exec();
    int answer = idOfButton(buttons, box.clickedButton());
    if (answer != 0) return answer;
    // Closed without a button: Windows answers cancel when the box has one,
    // and otherwise the only button a closable box can have (OK).
    return buttonOfId(buttons, IDCANCEL) != nullptr ? IDCANCEL : buttons.front().first;
}

}  // namespace

MessageBoxSink::MessageBoxSink(std::shared_ptr<PromptSink> fallback) : m_fallback(std::move(fallback)) {}

int MessageBoxSink::messageBox(const MessageBoxRequest& request) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!hasApplication()) {
        // Without a fallback sink the default answer for the flags is returned and nothing is
        // shown.
        return m_fallback ? m_fallback->messageBox(request) : messageBoxDefaultAnswer(request.flags);
    }
    // A blocking queued call to an object of the calling thread would deadlock, so this case must
    // come before the one below.
    if (QThread::currentThread() == application->thread()) return showBox(request);
    // Widgets live on the application's thread only: ask there and wait.
    int answer = messageBoxDefaultAnswer(request.flags);
    // The lambda may refer to this function's locals because this thread waits until showBox() has
    // returned on the other one.
    QMetaObject::invokeMethod(
        application, [&answer, &request] { answer = showBox(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

std::optional<std::wstring> MessageBoxSink::fileDialog(const FileDialogRequest& request) {
    if (m_fallback) return m_fallback->fileDialog(request);
    return std::nullopt;
}

}  // namespace platform::ui
