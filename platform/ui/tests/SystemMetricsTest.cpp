/*
 * Checks that system metrics follow Qt's style and screen until a test pins them, and that the
 * cursor position can be pinned in the same way. Pins outlive the call that sets them, so the
 * fixture removes both kinds after each test.
 */
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiApplication.h"

#include "platform/draw/Screen.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

class SystemMetricsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureApplication()); }
    // Runs even when an ASSERT ends the test early, so a pinned value can't leak into the next
    // test.
    void TearDown() override {
        unpinSystemMetrics();
        pinCursorPos(std::nullopt);
    }
};

}  // namespace

TEST_F(SystemMetricsTest, MetricsComeFromQtUntilPinned) {
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(systemMetric(SM_CXVSCROLL), bar);
    EXPECT_EQ(systemMetric(SM_CYHSCROLL), bar);
    EXPECT_EQ(systemMetric(SM_CYCAPTION), QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    EXPECT_EQ(systemMetric(SM_CXSCREEN), platform::draw::screenSize().cx);
    EXPECT_GT(systemMetric(SM_CXFULLSCREEN), 0);
    // An unknown index reads as 0 and refuses a pin.
    EXPECT_EQ(systemMetric(999), 0);
    EXPECT_FALSE(pinSystemMetric(999, 1));

    ASSERT_TRUE(pinSystemMetric(SM_CYHSCROLL, 21));
    ASSERT_TRUE(pinSystemMetric(SM_CYCAPTION, 30));
    ASSERT_TRUE(pinSystemMetric(SM_CXSCREEN, 800));
    ASSERT_TRUE(pinSystemMetric(SM_CYSCREEN, 600));
    EXPECT_EQ(systemMetric(SM_CYHSCROLL), 21);
    // Both scroll bar metrics start from the same Qt value, yet pinning one leaves the other
    // alone.
    EXPECT_EQ(systemMetric(SM_CXVSCROLL), bar);
    EXPECT_EQ(systemMetric(SM_CXSCREEN), 800);
    EXPECT_EQ(platform::draw::screenSize(), (platform::draw::Size{800, 600}));
    // A pinned screen is all work area; the full-screen height leaves out one caption.
    EXPECT_EQ(systemMetric(SM_CXFULLSCREEN), 800);
    // Pinned height less pinned caption: 600 - 30 = 570.
    EXPECT_EQ(systemMetric(SM_CYFULLSCREEN), 570);
    // A pin on the metric itself wins over the 800 derived from the pinned screen width.
    ASSERT_TRUE(pinSystemMetric(SM_CXFULLSCREEN, 700));
    EXPECT_EQ(systemMetric(SM_CXFULLSCREEN), 700);

    unpinSystemMetrics();
    EXPECT_EQ(systemMetric(SM_CYHSCROLL), bar);
    EXPECT_NE(platform::draw::screenSize(), (platform::draw::Size{800, 600}));
}

TEST_F(SystemMetricsTest, CursorPositionCanBePinned) {
    pinCursorPos(platform::draw::Point{123, 45});
    EXPECT_EQ(cursorPos(), (platform::draw::Point{123, 45}));
    pinCursorPos(std::nullopt);
    const QPoint real = QCursor::pos();
    EXPECT_EQ(cursorPos(), (platform::draw::Point{real.x(), real.y()}));
}
