/*
 * Runs message boxes, file questions and cancellable waits as real Qt dialogs, with a scripted
 * responder in place of a user. A test queues answers or actions before it asks, since the asking
 * call returns only once the dialog has ended, and then reads from the responder's record what was
 * shown and how it was answered. Calls from a worker thread need the application thread to keep
 * processing events meanwhile. One test goes through the platform's own functions instead of a
 * sink, to check what init and fini install and restore.
 */
#include "platform/ui/ModalRun.h"
#include "platform/ui/QtPromptSink.h"
#include "platform/ui/UiApplication.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;
using namespace platform::ui;

namespace {

// Without the responder a test would stop at the first dialog and wait for a person.
class QtPromptSinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureApplication()); }
    std::shared_ptr<ModalResponder> responder = std::make_shared<ModalResponder>();
    // Declared after `responder` because members are initialized in order of declaration, and this
    // one is built from it.
    ScopedModalResponder scoped{responder};
};

}  // namespace

// SetUp calls ensureApplication before each test, so a repeated call has to succeed and keep the
// existing instance.
TEST_F(QtPromptSinkTest, ApplicationIsMadeOnce) {
    EXPECT_TRUE(hasApplication());
    QCoreApplication* first = QCoreApplication::instance();
    EXPECT_TRUE(ensureApplication());
    EXPECT_EQ(QCoreApplication::instance(), first);
}

TEST_F(QtPromptSinkTest, ShowsTextCaptionIconAndButtonsAndAnswersTheButtonPressed) {
    QtPromptSink sink(nullptr);
    // With nothing queued, or with an answer that is no button of the box, the default button
    // answers. That is the first one unless a flag moves it: MB_DEFBUTTON3 on yes/no/cancel makes
    // it IDCANCEL.
    struct Case {
        unsigned flags;
        int queued;  // 0: nothing queued
        std::vector<int> buttons;
        int defaultButton;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONWARNING, 0, {IDOK}, IDOK, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDNO, {IDYES, IDNO}, IDYES, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONERROR, 0, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_OKCANCEL | MB_ICONINFORMATION, IDRETRY, {IDOK, IDCANCEL}, IDOK, IDOK},  // no such button: default
        {MB_RETRYCANCEL, IDRETRY, {IDRETRY, IDCANCEL}, IDRETRY, IDRETRY},
        {MB_CANCELTRYCONTINUE, IDCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, IDCONTINUE},
    };
    for (const Case& c : cases) {
        // The record grows with each dialog; clearing it lets the checks below expect exactly one
        // entry.
        responder->clear();
        if (c.queued != 0) responder->queueAnswer(c.queued);
        MessageBoxRequest request{L"正文 text", L"标题", c.flags, nullptr};
        EXPECT_EQ(sink.messageBox(request), c.answer) << std::hex << c.flags;
        auto shown = responder->shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, ModalKind::MessageBox);
        EXPECT_EQ(shown[0].text, L"正文 text");
        EXPECT_EQ(shown[0].caption, L"标题");
        // The kind of icon is recorded as its flag bits, so a box without an icon is expected to
        // record 0.
        EXPECT_EQ(shown[0].icon, c.flags & MB_ICONMASK);
        // Compared as a list, so the order of the buttons counts as well as their choice.
        EXPECT_EQ(shown[0].buttons, c.buttons);
        EXPECT_EQ(shown[0].defaultButton, c.defaultButton);
        EXPECT_EQ(shown[0].result, c.answer);
    }
}

TEST_F(QtPromptSinkTest, AskedFromAnotherThreadTheBoxOpensOnTheApplicationThread) {
    QtPromptSink sink(nullptr);
    responder->queueAnswer(IDNO);
    std::atomic<bool> done{false};
    // Needs no atomic: the worker writes it before it ends, and it is read only after the join.
    int answer = 0;
    // The worker stays inside messageBox until the box is answered, and that takes event
    // processing on this thread. Joining before `done` is set would leave both threads waiting for
    // each other.
    std::thread worker([&] {
        answer = sink.messageBox(MessageBoxRequest{L"from a worker", L"", MB_YESNO, nullptr});
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(responder->shown().size(), 1u);
    EXPECT_EQ(responder->shown()[0].text, L"from a worker");
}

TEST_F(QtPromptSinkTest, InitInstallsTheQtBoxesAsPromptSinkAndFiniRestores) {
    // A known sink is installed before init, so that the test can tell whether fini brings back
    // the one that was there.
    auto scripted = std::make_shared<ScriptedPromptResponder>();
    ScopedPromptSink scopedSink(scripted);
    init();
    // Calls of init are not counted: the single fini below undoes both.
    init();  // idempotent
    EXPECT_NE(promptSink(), scripted);
    responder->queueAnswer(IDCANCEL);
    EXPECT_EQ(messageBox(L"through the sink", L"cap", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(responder->shown().size(), 1u);
    EXPECT_TRUE(scripted->messageBoxes().empty());
    // File questions become Qt file dialogs, answered by the same responder.
    FileDialogRequest question;
    question.title = L"打开";
    // No answer is queued for the file dialog, and the question then yields no file name.
    EXPECT_FALSE(askFileName(question).has_value());
    ASSERT_EQ(responder->shown().size(), 2u);
    EXPECT_EQ(responder->shown()[1].kind, ModalKind::OpenFile);
    EXPECT_EQ(responder->shown()[1].file.title, L"打开");
    EXPECT_TRUE(scripted->fileDialogs().empty());
    fini();
    EXPECT_EQ(promptSink(), scripted);
    // The same function now reaches the scripted sink again, whose record goes from empty to one
    // box.
    EXPECT_EQ(messageBox(L"after fini", L"cap"), IDOK);
    EXPECT_EQ(scripted->messageBoxes().size(), 1u);
}

TEST_F(QtPromptSinkTest, AnActionSeesTheRunningBoxAndAMisplacedAnswerCountsAsNone) {
    QtPromptSink sink(nullptr);
    std::wstring seen;
    responder->queueAction([&seen](QDialog& box) { seen = box.windowTitle().toStdWString(); });
    // A file name cannot answer a message box. The first box uses up the action and ends with its
    // default, IDNO; the second meets the file name and ends with its own default, IDOK.
    responder->queueFileName(L"/tmp");
    EXPECT_EQ(sink.messageBox(MessageBoxRequest{L"one", L"第一", MB_YESNO | MB_DEFBUTTON2, nullptr}), IDNO);
    EXPECT_EQ(sink.messageBox(MessageBoxRequest{L"two", L"", MB_OKCANCEL, nullptr}), IDOK);
    EXPECT_EQ(seen, L"第一");
    ASSERT_EQ(responder->shown().size(), 2u);
    EXPECT_EQ(responder->shown()[0].result, IDNO);  // left open by the action: the default button
    EXPECT_EQ(responder->shown()[1].result, IDOK);
}

// Escape and the window's close answer a box as Windows does: its cancel
// button, or the OK of a box with only that; a box with several buttons and
// no cancel stays open for one of them (left open by the action, its
// default answers).
TEST_F(QtPromptSinkTest, EscapeAndCloseAnswerOnlyWhereWindowsLetsThem) {
    QtPromptSink sink(nullptr);
    struct Case {
        const char* name;
        unsigned flags;
        bool close;  // the window's close instead of Escape
        // Chosen to tell a cancel from a default. Yes/no/cancel and OK/cancel have another default
        // than IDCANCEL, so that answer must come from the key or the close. For yes/no and
        // abort/retry/ignore the expected answer is the default, as neither gesture may end them.
        int answer;
    } cases[] = {
        {"yes/no, Escape", MB_YESNO | MB_ICONQUESTION, false, IDYES},
        {"yes/no, close", MB_YESNO | MB_ICONQUESTION, true, IDYES},
        {"abort/retry/ignore, Escape", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, false, IDRETRY},
        {"abort/retry/ignore, close", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, true, IDRETRY},
        {"yes/no/cancel, Escape", MB_YESNOCANCEL, false, IDCANCEL},
        {"yes/no/cancel, close", MB_YESNOCANCEL, true, IDCANCEL},
        {"OK, Escape", MB_OK, false, IDOK},
        {"OK/cancel, close", MB_OKCANCEL, true, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder->clear();
        bool openAfter = false;
        responder->queueAction([&c, &openAfter](QDialog& box) {
            if (c.close) {
                box.close();
            } else {
                QTest::keyClick(&box, Qt::Key_Escape);
            }
            // Lets the effects of the key or the close take place before the box is asked whether
            // it is still visible.
            QCoreApplication::processEvents();
            openAfter = box.isVisible();
        });
        EXPECT_EQ(sink.messageBox(MessageBoxRequest{L"保存修改吗？", L"提示", c.flags, nullptr}), c.answer);
        // Only the boxes that wait for a button are still open after the key or the close.
        EXPECT_EQ(openAfter, (c.flags & MB_TYPEMASK) == MB_YESNO || (c.flags & MB_TYPEMASK) == MB_ABORTRETRYIGNORE);
    }
}

// Also fixes the results of a wait: true when the work has ended, false when it was cancelled.
TEST_F(QtPromptSinkTest, AWaitBoxRunsTheApplicationUntilTheWorkEnds) {
    QtPromptSink sink(nullptr);
    // The work ends from a timer of the application: only a running event loop ends it.
    std::atomic<bool> ended{false};
    QTimer::singleShot(150, [&ended] { ended = true; });
    int steps = 0;
    WaitRequest request;
    request.text = L"正在生成视频";
    request.caption = L"生成视频";
    // Returns true once the work is done. It is asked again and again while the box is open, which
    // `steps` proves.
    request.waitStep = [&](uint32_t) {
        ++steps;
        return ended.load();
    };
    EXPECT_TRUE(sink.waitCancellable(request));
    EXPECT_GT(steps, 1);
    const std::vector<ShownDialog> shown = responder->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ModalKind::Dialog);
    EXPECT_EQ(shown[0].className, "WaitBox");
    EXPECT_EQ(shown[0].caption, L"生成视频");
    EXPECT_EQ(shown[0].text, L"正在生成视频");
    EXPECT_EQ(shown[0].buttons, std::vector<int>{IDCANCEL});
    // A wait that ran to its end is recorded as IDOK, although Cancel is the only button.
    EXPECT_EQ(shown[0].result, IDOK);

    // Work that has ended already shows no box.
    responder->clear();
    // `ended` is still true from the first wait, so the first step already reports the end.
    EXPECT_TRUE(sink.waitCancellable(request));
    EXPECT_TRUE(responder->shown().empty());
}

TEST_F(QtPromptSinkTest, CancelStopsTheWaitAndNoOtherAnswerDoes) {
    QtPromptSink sink(nullptr);
    // Stays false through the first two waits, so that only Cancel can end them.
    std::atomic<bool> ended{false};
    WaitRequest request;
    request.text = L"never ends until told";
    request.waitStep = [&ended](uint32_t) { return ended.load(); };
    // A click on Cancel, and the answer Cancel.
    responder->queueAction([](QDialog& box) { EXPECT_TRUE(clickItem(box, IDCANCEL)); });
    EXPECT_FALSE(sink.waitCancellable(request));
    responder->queueAnswer(IDCANCEL);
    EXPECT_FALSE(sink.waitCancellable(request));
    // OK is no button of the box: the wait goes on until the work ends.
    responder->queueAnswer(IDOK);
    // Set up before the call, which blocks; the timer then fires from the event loop that runs
    // during the wait.
    QTimer::singleShot(100, [&ended] { ended = true; });
    EXPECT_TRUE(sink.waitCancellable(request));
    const std::vector<ShownDialog> shown = responder->shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].result, IDCANCEL);
    EXPECT_EQ(shown[1].result, IDCANCEL);
    EXPECT_EQ(shown[2].result, IDOK);
}

TEST_F(QtPromptSinkTest, AWaitAskedFromAnotherThreadShowsOnTheApplicationThread) {
    QtPromptSink sink(nullptr);
    std::atomic<bool> ended{false};
    std::atomic<bool> done{false};
    bool answer = false;
    std::thread worker([&] {
        WaitRequest request;
        request.text = L"from a worker";
        request.waitStep = [&ended](uint32_t) { return ended.load(); };
        answer = sink.waitCancellable(request);
        done = true;
    });
    // Started on this thread, whose event processing both fires it and serves the box. The flags
    // are atomic because two threads share them.
    QTimer::singleShot(100, [&ended] { ended = true; });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(answer);
    ASSERT_EQ(responder->shown().size(), 1u);
    EXPECT_EQ(responder->shown()[0].text, L"from a worker");
}
