/*
 * Runs dialogs modally and, while a ModalResponder is installed, records and answers the runs
 * without a user. runModalWith() initialises the dialog, adds a record, queues respond() on a zero
 * timer and enters exec(); respond() then acts inside that event loop with one queued entry, and
 * the record gets its result after exec() returns. Hooks replace single steps for runs that are
 * not plain dialogs. The installed responder is process-wide state behind one mutex, and each
 * responder guards its own queue and records with another.
 */
#include "platform/ui/ModalRun.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalRunHooks.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace platform::ui {

namespace {

std::mutex& modalResponderMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the shared slot, so callers must hold modalResponderMutex() while they
// use it.
std::shared_ptr<ModalResponder>& currentModalResponder() {
    static std::shared_ptr<ModalResponder> responder;
    return responder;
}

// Right and bottom lie one past the last pixel: a frame at left 10 with width 100 gives right 110,
// where QRect::right() would say 109.
draw::Rect screenRectOf(const QWidget& widget) {
    const QRect frame = widget.frameGeometry();
    return draw::Rect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

void endWithCode(QDialog& dialog, const detail::ModalHooks& hooks, int code) {
    if (hooks.answerCode) {
        hooks.answerCode(code);
    } else {
        dialog.done(code);
    }
}

void endUnanswered(QDialog& dialog, const detail::ModalHooks& hooks) {
    if (hooks.endUnanswered) {
        hooks.endUnanswered();
    } else {
        // Not reject(), whose QDialog version ends with 0 instead of IDCANCEL.
        dialog.done(IDCANCEL);
    }
}

// Applies the responder's next entry to the running dialog.
void respond(QDialog& dialog, const detail::ModalHooks& hooks, ModalResponder& responder, size_t record) {
    // The entry may close or even delete the dialog, so after it only the guard is used.
    QPointer<QDialog> guard(&dialog);
    responder.update(record, [&dialog](ShownDialog& shown) { shown.rect = screenRectOf(dialog); });
    // Leaves the queue before it is applied, so a dialog that an action opens gets the entry after
    // it. An entry of the wrong kind is used up as well.
    std::optional<ModalResponder::Entry> entry = responder.takeEntry();
    using Kind = ModalResponder::Entry::Kind;
    if (entry && entry->kind == Kind::Action) {
        entry->action(dialog);
    } else if (entry && entry->kind == Kind::Answer && !hooks.answerFile) {
        endWithCode(dialog, hooks, entry->code);
    } else if (entry && entry->kind == Kind::FileName && hooks.answerFile) {
        hooks.answerFile(entry->fileName);
    }
    // Whatever the entry did, the run must not wait for a user.
    if (guard && guard->isVisible()) endUnanswered(*guard, hooks);
}

}  // namespace

void ModalResponder::queueAction(Action action) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry entry;
    entry.kind = Entry::Kind::Action;
    entry.action = std::move(action);
    m_entries.push_back(std::move(entry));
}

void ModalResponder::queueAnswer(int code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry entry;
    entry.kind = Entry::Kind::Answer;
    entry.code = code;
    m_entries.push_back(std::move(entry));
}

void ModalResponder::queueFileName(std::optional<std::wstring> fileName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry entry;
    entry.kind = Entry::Kind::FileName;
    entry.fileName = std::move(fileName);
    m_entries.push_back(std::move(entry));
}

std::vector<ShownDialog> ModalResponder::shown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

void ModalResponder::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_shown.clear();
}

std::optional<ModalResponder::Entry> ModalResponder::takeEntry() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.empty()) return std::nullopt;
    Entry entry = std::move(m_entries.front());
    m_entries.pop_front();
    return entry;
}

size_t ModalResponder::record(ShownDialog shown) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back(std::move(shown));
    return m_shown.size() - 1;
}

// `change`, and with it the finish hook, runs with the non-recursive mutex held and must not call
// back into this responder. Once clear() has emptied the records, an old index is out of range and
// the change is dropped.
void ModalResponder::update(size_t index, const std::function<void(ShownDialog&)>& change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < m_shown.size()) change(m_shown[index]);
}

// The replaced responder is handed out, so if that was its last reference it is destroyed after
// the mutex is released.
std::shared_ptr<ModalResponder> setModalResponder(std::shared_ptr<ModalResponder> responder) {
    std::lock_guard<std::mutex> lock(modalResponderMutex());
    std::shared_ptr<ModalResponder> previous = std::move(currentModalResponder());
    currentModalResponder() = std::move(responder);
    return previous;
}

std::shared_ptr<ModalResponder> modalResponder() {
    std::lock_guard<std::mutex> lock(modalResponderMutex());
    return currentModalResponder();
}

ScopedModalResponder::ScopedModalResponder(std::shared_ptr<ModalResponder> responder)
    : m_previous(setModalResponder(std::move(responder))) {}

// Scopes must end in the reverse order of their creation, or an older responder is put back over a
// newer one.
ScopedModalResponder::~ScopedModalResponder() { setModalResponder(std::move(m_previous)); }

int detail::runModalWith(QDialog& dialog, const ModalHooks& hooks) {
    if (auto* ours = dynamic_cast<Dialog*>(&dialog)) {
        // A dialog that ends during initialisation leaves no record and uses up no queued entry.
        if (std::optional<int> ended = ours->initialize()) return *ended;
    }
    // Held for the whole run, so the record is begun and finished in the same responder even if
    // another is installed meanwhile.
    std::shared_ptr<ModalResponder> responder = modalResponder();
    size_t record = 0;
    if (responder) {
        ShownDialog shown;
        shown.kind = hooks.kind;
        shown.caption = dialog.windowTitle().toStdWString();
        shown.className = dialog.objectName().isEmpty() ? std::string(dialog.metaObject()->className())
                                                        : dialog.objectName().toStdString();
        if (auto* ours = dynamic_cast<Dialog*>(&dialog)) shown.templateId = ours->templateId();
        if (hooks.describe) hooks.describe(shown);
        record = responder->record(std::move(shown));
    }
    // The responder acts once the run's own event loop is going, as a user
    // would; `running` keeps a late timer from acting on a later run.
    auto running = std::make_shared<bool>(true);
    if (responder) {
        QPointer<QDialog> guard(&dialog);
        // `hooks` belongs to the caller and is captured by reference, so `running` is tested
        // before anything touches it.
        QTimer::singleShot(0, &dialog, [guard, &hooks, responder, record, running] {
            if (*running && guard && guard->isVisible()) respond(*guard, hooks, *responder, record);
        });
    }
    const int code = dialog.exec();
    *running = false;
    if (responder) {
        responder->update(record, [&hooks, code](ShownDialog& shown) {
            if (hooks.finish) {
                hooks.finish(shown, code);
            } else {
                shown.result = code;
            }
        });
    }
    return code;
}

// With empty hooks an answer code goes straight to done(), and a queued file name counts as no
// answer.
int runModal(QDialog& dialog) { return detail::runModalWith(dialog, detail::ModalHooks{}); }

bool clickItem(QWidget& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(findControl(&dialog, id));
    if (button == nullptr || !button->isVisible() || !button->isEnabled()) return false;
    button->click();
    return true;
}

// Sends each character as a press and a release with key code 0 and only its text, which reaches
// controls that insert the event's text but not handlers that look for a key code. Empty text just
// moves the focus and answers true.
bool typeIntoItem(QWidget& dialog, int id, std::wstring_view text) {
    QWidget* control = findControl(&dialog, id);
    if (control == nullptr || !control->isVisible() || !control->isEnabled()) return false;
    control->setFocus(Qt::OtherFocusReason);
    QPointer<QWidget> guard(control);
    for (const QChar character : QString::fromWCharArray(text.data(), qsizetype(text.size()))) {
        // A key handler may have deleted the control; typing then stops and the call answers
        // false.
        if (!guard) return false;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(control, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(control, &release);
    }
    return true;
}

}  // namespace platform::ui
