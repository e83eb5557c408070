/*
 * Drives the prompt through numbered `ShowPrompt` calls and checks what a user would see: the
 * window's text, its runs and visibility, or a message box. The code picks the effect: negative
 * codes such as -8888 change settings or steer the window, while 0 and others carry text to show.
 * The prompt outlives a single call, so settings and text carry over until the fixture resets them
 * around each test. Boxes land in a scripted responder instead of on screen. Text sent from other
 * threads appears only after pending events are processed on the test's thread.
 */
#include "drawing/DlgPrompt.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PromptWindow.h"
#include "platform/ui/UiApplication.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace drawing;
using platform::ui::PromptWindow;

namespace {

class PromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        // Switched on first, because text codes are ignored while prompts are off; -8899 then
        // drops the prompt, so the next text starts in an empty window.
        ShowPrompt(-8888, "TRUE");
        ShowPrompt(-8899, "");
    }
    // Some tests end with prompts off, line ends off or another colour; the reset keeps that from
    // reaching whatever runs next.
    void TearDown() override {
        ShowPrompt(-8888, "TRUE");
        ShowPrompt(-8899, "");
    }
    // Fetched anew on each use, since -8899 and `destroyWindow` end the life of the window behind
    // an earlier reference. Call it only after some text has created a window.
    PromptWindow& window() {
        EXPECT_NE(CurrentPrompt(), nullptr);
        EXPECT_NE(CurrentPrompt()->Window(), nullptr);
        return *CurrentPrompt()->Window();
    }
    std::wstring text() { return window().plainText(); }

    // Declared before `sink`, which is built from it: members are initialised in declaration
    // order.
    std::shared_ptr<platform::ScriptedPromptResponder> boxes = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink{boxes};
};

}  // namespace

TEST_F(PromptTest, NotesGoIntoTheWindowLineByLine) {
    ShowPrompt(0, "line\n");
    EXPECT_EQ(text(), L"line\n");
    // This text has no line end and gets one, whereas "line\n" above already had its own and
    // gained no second.
    ShowPrompt(30, "第二行");
    EXPECT_EQ(text(), L"line\n第二行\n");
    EXPECT_TRUE(IsPromptVisible());
    EXPECT_TRUE(boxes->messageBoxes().empty());
    auto runs = window().runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].faceName, L"宋体");
    EXPECT_EQ(runs[0].heightTwips, 180);
    EXPECT_EQ(runs[0].color, 0u);
}

TEST_F(PromptTest, WithoutLineEndsTextsRunTogether) {
    ShowPrompt(-8889, "FALSE");
    ShowPrompt(0, "a");
    ShowPrompt(0, "b");
    EXPECT_EQ(text(), L"ab");
    ShowPrompt(0, "c\n");  // a text's own line end still ends the line
    ShowPrompt(-8889, "TRUE");
    ShowPrompt(0, "d");
    EXPECT_EQ(text(), L"abc\nd\n");
}

TEST_F(PromptTest, ColourAndHeightApplyToTheFollowingLines) {
    ShowPrompt(0, "plain");
    // Decimal 255 is 0x0000FF, with red in the low byte. Text already in the window keeps its
    // format, so the change starts a second run.
    ShowPrompt(-6666, "255");
    ShowPrompt(-5555, "360");
    ShowPrompt(0, "red");
    auto runs = window().runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].color, 0u);
    EXPECT_EQ(runs[0].heightTwips, 180);
    EXPECT_EQ(runs[1].text, L"red\n");
    EXPECT_EQ(runs[1].color, 0x0000FFu);
    EXPECT_EQ(runs[1].heightTwips, 360);
}

TEST_F(PromptTest, BoxCodesShowTheirIconWithTheApplicationTitle) {
    // The codes sit at range edges: 200 is still information, 201 already a warning, 301 and 400
    // errors. Their neighbours 100 and 401 open no box and are covered by the next test.
    struct Case {
        int code;
        unsigned icon;
        bool windowShown;
    } cases[] = {
        {101, platform::MB_ICONINFORMATION, false}, {200, platform::MB_ICONINFORMATION, false},
        {201, platform::MB_ICONWARNING, false},     {250, platform::MB_ICONWARNING, false},
        {301, platform::MB_ICONERROR, false},       {400, platform::MB_ICONERROR, false},
    };
    std::wstring caption = platform::gbkToWide(PromptCaption());
    EXPECT_FALSE(caption.empty());
    for (const Case& c : cases) {
        boxes->clear();
        // Makes the window visible first, so the check below proves that the box code hides it.
        ShowPrompt(0, "shown first");
        ShowPrompt(c.code, "出错了");
        auto shown = boxes->messageBoxes();
        ASSERT_EQ(shown.size(), 1u) << c.code;
        EXPECT_EQ(shown[0].text, L"出错了");
        EXPECT_EQ(shown[0].caption, caption);
        EXPECT_EQ(shown[0].flags, platform::MB_OK | c.icon) << c.code;
        EXPECT_EQ(IsPromptVisible(), c.windowShown) << c.code;
        EXPECT_EQ(text().find(L"出错了"), std::wstring::npos);
    }
}

TEST_F(PromptTest, OtherCodesAppendWithTheWindowHiddenOrShownByRange) {
    struct Case {
        int code;
        bool visible;
    } cases[] = {{500, false}, {999, false}, {401, false}, {1000, true}, {-3, true}, {100, true}};
    for (const Case& c : cases) {
        // Empties the window between cases; otherwise the second case would read "x\nx\n".
        ShowPrompt(-1111, "");
        ShowPrompt(c.code, "x");
        EXPECT_EQ(IsPromptVisible(), c.visible) << c.code;
        EXPECT_EQ(text(), L"x\n") << c.code;
    }
    EXPECT_TRUE(boxes->messageBoxes().empty());
}

TEST_F(PromptTest, DisabledPromptsDoNothingAtAll) {
    ShowPrompt(-8888, "FALSE");
    ShowPrompt(301, "error");
    ShowPrompt(0, "note");
    EXPECT_EQ(CurrentPrompt(), nullptr);
    EXPECT_TRUE(boxes->messageBoxes().empty());
    ShowPrompt(-8888, "true");  // the comparison is exact: still off
    ShowPrompt(301, "error");
    EXPECT_TRUE(boxes->messageBoxes().empty());
    ShowPrompt(-8888, "TRUE");
    ShowPrompt(301, "error");
    // Exactly one box: errors sent while prompts were off are dropped, not kept for later.
    EXPECT_EQ(boxes->messageBoxes().size(), 1u);
}

TEST_F(PromptTest, ControlCodesSteerTheWindow) {
    ShowPrompt(0, "one");
    ShowPrompt(-9999, "FALSE");
    EXPECT_FALSE(IsPromptVisible());
    ShowPrompt(-9999, "TRUE");
    EXPECT_TRUE(IsPromptVisible());
    // Hidden again so that the caption code has to bring the window back by itself.
    ShowPrompt(-9999, "FALSE");
    ShowPrompt(-7777, "提示窗口");
    EXPECT_TRUE(IsPromptVisible());
    EXPECT_EQ(window().caption(), L"提示窗口");
    ShowPrompt(-1111, "");
    EXPECT_EQ(text(), L"");
    // Enough lines to scroll the window down, leaving room to move three lines up.
    for (int i = 0; i < 100; ++i) ShowPrompt(0, "filler");
    int before = window().firstVisibleLine();
    ShowPrompt(-1112, "-3");
    EXPECT_EQ(window().firstVisibleLine(), before - 3);
    ShowPrompt(-8899, "");
    EXPECT_EQ(CurrentPrompt(), nullptr);
    EXPECT_FALSE(IsPromptVisible());
}

TEST_F(PromptTest, ClosedWindowComesBackWithItsLinesAndADestroyedOneComesBackEmpty) {
    ShowPrompt(0, "earlier");
    // Closing by the user only hides the window, so its text survives; destroying it below loses
    // the text.
    window().closeByUser();
    EXPECT_FALSE(IsPromptVisible());
    ShowPrompt(0, "later");
    EXPECT_TRUE(IsPromptVisible());
    EXPECT_EQ(text(), L"earlier\nlater\n");

    window().destroyWindow();
    EXPECT_FALSE(IsPromptVisible());
    ShowPrompt(0, "fresh");
    EXPECT_EQ(text(), L"fresh\n");

    ShowPrompt(-8899, "");
    ShowPrompt(0, "new");
    EXPECT_EQ(text(), L"new\n");
}

TEST_F(PromptTest, LongTextsAreCutAtACharacterBoundary) {
    std::string longText = "a";
    for (int i = 0; i < 600; ++i) longText += "汉";  // 1201 bytes
    ShowPrompt(0, longText.c_str());
    std::wstring shown = text();
    // 999 bytes hold "a" and 499 whole characters.
    EXPECT_EQ(shown.size(), 1u + 499u + 1u);
    // The line end is added after the cut, so a shortened text still ends its line.
    EXPECT_EQ(shown.back(), L'\n');

    boxes->clear();
    // 2998 bytes plus two 2-byte characters make 3002, and the cut falls inside the first of them.
    std::string huge(2998, 'x');
    ShowPromptF(301, "%s%s", huge.c_str(), "汉字");
    ASSERT_EQ(boxes->messageBoxes().size(), 1u);
    EXPECT_EQ(boxes->messageBoxes()[0].text.size(), 2998u);  // the split character is dropped
    // The "%s" passed as an argument must come out literally: formatted text is not used as a
    // format again.
    ShowPromptF(301, "值 %d: %s", 7, "%s");
    EXPECT_EQ(boxes->messageBoxes()[1].text, L"值 7: %s");
}

TEST_F(PromptTest, NullTextIsTakenAsEmpty) {
    // Empty text adds no line end, even with line ends on; otherwise the result would be "\nab".
    ShowPrompt(0, nullptr);
    // Null is not "TRUE", so this turns line ends off and "a" and "b" run together.
    ShowPrompt(-8889, nullptr);
    ShowPrompt(0, "a");
    ShowPrompt(0, "b");
    EXPECT_EQ(text(), L"ab");
}

TEST_F(PromptTest, WarningReachesTheQtMessageBox) {
    auto responder = std::make_shared<platform::ui::ModalResponder>();
    platform::ui::ScopedModalResponder scoped(responder);
    platform::ui::init();
    ShowPrompt(250, "警告");
    // Called before the assertions, so a fatal failure cannot leave the Qt message boxes installed
    // for later tests.
    platform::ui::fini();
    auto shown = responder->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"警告");
    EXPECT_EQ(shown[0].icon, platform::MB_ICONWARNING);
    EXPECT_FALSE(IsPromptVisible());
    EXPECT_TRUE(boxes->messageBoxes().empty());
}

TEST_F(PromptTest, LinesFromOtherThreadsReachTheWindowInEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kLines = 250;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) ShowPromptF(0, "%d %d", t, i);
        });
    }
    // Joining blocks the window's own thread, so senders must finish without waiting for it; their
    // lines are delivered by the event processing that follows.
    for (std::thread& sender : senders) sender.join();
    platform::ui::processPendingEvents();

    std::wistringstream lines(text());
    // Holds the index expected next from each thread, starting at 0. Threads may interleave
    // freely, but each one's own lines must arrive in order.
    std::map<int, int> next;
    int count = 0;
    for (std::wstring line; std::getline(lines, line);) {
        int thread = -1;
        int index = -1;
        std::wistringstream(line) >> thread >> index;
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << "line " << count;
        EXPECT_EQ(index, next[thread]) << "thread " << thread;
        // Continues from the index just read, so one missing line is reported once and not again
        // for each line after it.
        next[thread] = index + 1;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
    EXPECT_TRUE(IsPromptVisible());
}

TEST_F(PromptTest, ABoxFromAnotherThreadIsAnsweredThereWhileItsLinesKeepTheirPlace) {
    std::thread sender([] {
        ShowPrompt(0, "before");
        ShowPrompt(201, "警告");
        ShowPrompt(-9999, "TRUE");
        ShowPrompt(0, "after");
    });
    sender.join();
    // Checked before any events are processed: the box was answered on the sender's thread while
    // this one was blocked in `join`.
    ASSERT_EQ(boxes->messageBoxes().size(), 1u);
    EXPECT_EQ(boxes->messageBoxes()[0].text, L"警告");
    EXPECT_EQ(boxes->messageBoxes()[0].flags & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    platform::ui::processPendingEvents();
    EXPECT_EQ(text(), L"before\nafter\n");
    EXPECT_TRUE(IsPromptVisible());
}
