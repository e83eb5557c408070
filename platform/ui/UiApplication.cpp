/*
 * Starts the Qt widget application when there is none and plugs Qt services into platform/os. init
 * swaps in the Qt prompt sink, timer service, message pump and message poster and keeps what they
 * replaced in a mutex-guarded state; fini hands those back. Because init does nothing until an
 * application exists, ensureApplication or the host's own start has to come first.
 */
#include "platform/ui/UiApplication.h"

#include "platform/ui/QtPromptSink.h"
#include "platform/ui/QtThreadTimerService.h"

#include "platform/os/MessagePump.h"
#include "platform/os/Prompt.h"
#include "platform/os/ThreadTimer.h"

#include <QApplication>
#include <QThread>

#include <memory>
#include <mutex>

namespace platform::ui {

namespace {

struct StartState {
    std::mutex mutex;
    bool installed = false;
    std::shared_ptr<PromptSink> replaced;
    std::shared_ptr<ThreadTimerService> replacedTimers;
    std::function<void()> replacedPump;
    std::function<bool(std::function<void()>)> replacedPoster;
};

StartState& startState() {
    static StartState state;
    return state;
}

}  // namespace

bool hasApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool ensureApplication() {
    if (hasApplication()) return true;
    if (QCoreApplication::instance() != nullptr) return false;  // a non-widget application is in charge
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "strata";
    static char* argv[] = {name, nullptr};
    // The object registers itself as QCoreApplication::instance(), so the pointer need not be
    // kept.
    new QApplication(argc, argv);
    return hasApplication();
}

bool offApplicationThread() {
    return hasApplication() && QThread::currentThread() != QCoreApplication::instance()->thread();
}

bool postToApplicationThread(std::function<void()> work) {
    if (!hasApplication() || !work) return false;
    // The queued connection makes the work wait for the event loop even when the caller is already
    // on the application's thread.
    return QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void processPendingEvents() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void init() {
    StartState& state = startState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A second init would save the Qt services as the replaced ones, and fini would then restore
    // those and not the originals.
    if (state.installed || !hasApplication()) return;
    // promptSink() is evaluated before the swap, so the new sink receives the one it replaces.
    state.replaced = setPromptSink(std::make_shared<QtPromptSink>(promptSink()));
    state.replacedTimers = setThreadTimerService(std::make_shared<QtThreadTimerService>());
    state.replacedPump = setMessagePump(&processPendingEvents);
    state.replacedPoster = setMessagePoster(&postToApplicationThread);
    state.installed = true;
}

void fini() {
    StartState& state = startState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.installed) return;
    setPromptSink(state.replaced);
    state.replaced.reset();
    setThreadTimerService(state.replacedTimers);
    state.replacedTimers.reset();
    setMessagePump(std::move(state.replacedPump));
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    state.replacedPump = nullptr;
    setMessagePoster(std::move(state.replacedPoster));
    state.replacedPoster = nullptr;
    state.installed = false;
}

}  // namespace platform::ui
