/*
 * Follows a text window from hidden creation through showing, writing and scrolling to its end.
 * The fixture makes a new window for each test with PromptWindow::create, which gives null on a
 * worker thread. A close by the user merely hides the window and keeps its text, while
 * destroyWindow ends it, and isAlive() tells the two apart. A clipboard round trip is checked as
 * well.
 */
#include "platform/ui/Clipboard.h"
#include "platform/ui/PromptWindow.h"
#include "platform/ui/UiApplication.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace platform::ui;

namespace {

class PromptWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ensureApplication());
        window = PromptWindow::create(32728);
        ASSERT_NE(window, nullptr);
    }
    std::unique_ptr<PromptWindow> window;
};

}  // namespace

TEST_F(PromptWindowTest, StartsHiddenAndEmptyAndShowsOnRequest) {
    EXPECT_TRUE(window->isAlive());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->plainText(), L"");
    EXPECT_EQ(window->textControlId(), 32728);
    window->setVisible(true);
    window->bringToTop();
    EXPECT_TRUE(window->isVisible());
    window->setCaption(L"提示");
    EXPECT_EQ(window->caption(), L"提示");
    window->setVisible(false);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PromptWindowTest, AppendedTextKeepsItsOwnFormat) {
    window->appendText(L"black", 0x000000, 180, L"宋体");
    window->appendText(L"\n", 0x000000, 180, L"宋体");
    // Colours carry red in the low byte, so 0x0000FF is red. Heights are in twips, twenty to a
    // point: 360 is 18 points and 180 is 9.
    window->appendText(L"red", 0x0000FF, 360, L"宋体");
    EXPECT_EQ(window->plainText(), L"black\nred");
    auto runs = window->runs();
    // Three appends give two runs, because the line break has the same format as "black" and joins
    // its run.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, L"black\n");
    EXPECT_EQ(runs[0].color, 0u);
    EXPECT_EQ(runs[0].heightTwips, 180);
    EXPECT_EQ(runs[0].faceName, L"宋体");
    EXPECT_EQ(runs[1].text, L"red");
    EXPECT_EQ(runs[1].color, 0x0000FFu);
    EXPECT_EQ(runs[1].heightTwips, 360);
    window->clearText();
    EXPECT_EQ(window->plainText(), L"");
}

TEST_F(PromptWindowTest, ScrollingMovesTheFirstVisibleLine) {
    window->setVisible(true);
    // Far more lines than the window can show, so there is room to scroll.
    for (int i = 0; i < 200; ++i) window->appendText(L"line\n", 0, 180, L"宋体");
    window->scrollLines(5);
    EXPECT_EQ(window->firstVisibleLine(), 5);
    // The count is relative and negative moves up: 5 - 2 = 3.
    window->scrollLines(-2);
    EXPECT_EQ(window->firstVisibleLine(), 3);
}

TEST_F(PromptWindowTest, UserCloseHidesAndKeepsTextWhileDestructionEndsTheWindow) {
    window->setVisible(true);
    window->appendText(L"kept", 0, 180, L"宋体");
    window->closeByUser();
    EXPECT_TRUE(window->isAlive());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->plainText(), L"kept");
    window->destroyWindow();
    EXPECT_FALSE(window->isAlive());
    EXPECT_FALSE(window->isVisible());
    window->appendText(L"lost", 0, 180, L"宋体");  // harmless on a dead window
    EXPECT_EQ(window->plainText(), L"");
}

TEST(Clipboard, TextGoesOnAndComesBack) {
    ASSERT_TRUE(ensureApplication());
    ASSERT_TRUE(setClipboardText(L"剪贴板 text"));
    EXPECT_EQ(clipboardText(), std::optional<std::wstring>(L"剪贴板 text"));
}

TEST_F(PromptWindowTest, OtherThreadsCannotTouchTheWindow) {
    std::unique_ptr<PromptWindow> made;
    // Starts as true, so a false after the join proves that the worker's call gave that answer.
    bool aliveThere = true;
    std::thread worker([&] {
        made = PromptWindow::create(1);
        aliveThere = window->isAlive();
        window->appendText(L"from a worker", 0, 180, L"宋体");
    });
    worker.join();
    EXPECT_EQ(made, nullptr);
    EXPECT_FALSE(aliveThere);
    EXPECT_TRUE(window->isAlive());
    EXPECT_EQ(window->plainText(), L"");
    // Let go of from another thread, the window is deleted on its own thread.
    std::thread([&] { window.reset(); }).join();
    // No event loop runs here, so the posted deletion has to be delivered by hand before the test
    // ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
