#include "platform/ui/QtPromptSink.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/ModalRunHooks.h"
#include "platform/ui/UiApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace platform::ui {

namespace {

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

// Keeps a box without a cancel button open against Escape and the window's
// close button, as Windows keeps a yes/no or abort/retry/ignore box: only one
// of its buttons answers it (Qt would take Escape or a close for "no" or
// "abort", so a save question closed by Escape dropped the user's changes).
class AnswerOnlyByButton : public QObject {
public:
    explicit AnswerOnlyByButton(QMessageBox& box) : QObject(&box), mBox(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &mBox) return false;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Cancel) || key->key() == Qt::Key_Escape) return true;
        }
        // A button's answer ends the box through a close of its own.
        if (event->type() == QEvent::Close && mBox.clickedButton() == nullptr) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QMessageBox& mBox;
};

int showBox(const MessageBoxRequest& request) {
    QMessageBox box(iconOf(request.flags), QString::fromStdWString(request.caption),
                    QString::fromStdWString(request.text));
    ButtonList buttons;
    for (int id : messageBoxButtons(request.flags)) {
        QAbstractButton* button = box.addButton(standardButtonOf(id));
        // Try-again and continue share Qt's retry and ignore buttons; give them their own texts.
        // Qt has no standard buttons of these two: the system's own texts.
        if (id == IDTRYAGAIN) button->setText(QStringLiteral("重试(&T)"));
        if (id == IDCONTINUE) button->setText(QStringLiteral("继续(&C)"));
        buttons.emplace_back(id, button);
    }
    const int defaultId = messageBoxDefaultAnswer(request.flags);
    if (auto* defaultButton = qobject_cast<QPushButton*>(buttonOfId(buttons, defaultId)))
        box.setDefaultButton(defaultButton);
    if (QAbstractButton* cancel = buttonOfId(buttons, IDCANCEL)) {
        box.setEscapeButton(cancel);
    } else if (buttons.size() > 1) {
        box.installEventFilter(new AnswerOnlyByButton(box));
    }

    const auto press = [&buttons, defaultId](int id) {
        QAbstractButton* button = buttonOfId(buttons, id);
        if (button == nullptr) button = buttonOfId(buttons, defaultId);
        if (button != nullptr) button->click();
    };
    detail::ModalHooks hooks;
    hooks.kind = ModalKind::MessageBox;
    hooks.describe = [&request, &buttons, defaultId](ShownDialog& shown) {
        shown.text = request.text;
        shown.icon = request.flags & MB_ICONMASK;
        for (const auto& entry : buttons) shown.buttons.push_back(entry.first);
        shown.defaultButton = defaultId;
    };
    hooks.answerCode = press;
    hooks.endUnanswered = [press, defaultId] { press(defaultId); };
    // Closed without a button, Windows answers cancel when the box has one,
    // and otherwise the only button a closable box can have (OK).
    const auto answerOf = [&box, &buttons] {
        const int pressed = idOfButton(buttons, box.clickedButton());
        if (pressed != 0) return pressed;
        return buttonOfId(buttons, IDCANCEL) != nullptr ? IDCANCEL : buttons.front().first;
    };
    hooks.finish = [answerOf](ShownDialog& shown, int) { shown.result = answerOf(); };
    detail::runModalWith(box, hooks);
    return answerOf();
}

// The wait box of a long wait: ends with IDOK once the work has ended, with
// IDCANCEL (or 0, closed) when the user cancels first.
bool showWait(const WaitRequest& request) {
    if (!request.waitStep || request.waitStep(0)) return true;
    QDialog box;
    box.setObjectName(QStringLiteral("WaitBox"));
    box.setWindowTitle(QString::fromStdWString(request.caption));
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(QString::fromStdWString(request.text));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);
    layout->addWidget(busy);
    auto* cancel = new QPushButton(QString::fromWCharArray(L"取消"));
    setControlId(cancel, IDCANCEL);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    QObject::connect(cancel, &QPushButton::clicked, &box, [&box] { box.done(IDCANCEL); });
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &box, [&box, &request] {
        if (request.waitStep(0)) box.done(IDOK);
    });
    poll.start();
    detail::ModalHooks hooks;
    hooks.kind = ModalKind::Dialog;
    hooks.describe = [&request](ShownDialog& shown) {
        shown.text = request.text;
        shown.buttons = {IDCANCEL};
    };
    // Only Cancel is there to press; nothing else ends the wait early.
    hooks.answerCode = [cancel](int code) {
        if (code == IDCANCEL) cancel->click();
    };
    hooks.endUnanswered = [] {};
    return detail::runModalWith(box, hooks) == IDOK;
}

// Runs `ask` on the application's thread and answers its result.
template <class Result, class Ask>
Result onApplicationThread(Result fallback, Ask ask) {
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread()) return ask();
    // Widgets live on the application's thread only: ask there and wait.
    Result answer = std::move(fallback);
    QMetaObject::invokeMethod(
        application, [&answer, &ask] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace

QtPromptSink::QtPromptSink(std::shared_ptr<PromptSink> fallback) : m_fallback(std::move(fallback)) {}

int QtPromptSink::messageBox(const MessageBoxRequest& request) {
    if (!hasApplication()) {
        return m_fallback ? m_fallback->messageBox(request) : messageBoxDefaultAnswer(request.flags);
    }
    return onApplicationThread(messageBoxDefaultAnswer(request.flags), [&request] { return showBox(request); });
}

std::optional<std::wstring> QtPromptSink::fileDialog(const FileDialogRequest& request) {
    if (!hasApplication()) return m_fallback ? m_fallback->fileDialog(request) : std::nullopt;
    return onApplicationThread(std::optional<std::wstring>(), [&request] { return showFileDialog(request); });
}

bool QtPromptSink::waitCancellable(const WaitRequest& request) {
    if (!hasApplication()) {
        return m_fallback ? m_fallback->waitCancellable(request) : PromptSink::waitCancellable(request);
    }
    return onApplicationThread(false, [&request] { return showWait(request); });
}

}  // namespace platform::ui
