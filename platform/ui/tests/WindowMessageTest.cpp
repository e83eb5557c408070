#include "platform/ui/ControlId.h"
#include "platform/ui/UiApplication.h"
#include "platform/ui/WindowMessage.h"

#include <QDialog>
#include <QFrame>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <thread>

using namespace platform::ui;

namespace {

// A window that answers messages 0x1602 and 0x1603 and records what it saw.
class AnsweringWidget : public QWidget {
public:
    bool event(QEvent* event) override {
        if (WindowMessageEvent* msg = windowMessageOf(event)) {
            seen.push_back(msg->message());
            if (msg->message() == 0x1602) msg->setResult(intptr_t(msg->wParam() + msg->lParam()));
            if (msg->message() == 0x1603) {
                // A handler may send further messages while it runs.
                sendWindowMessage(parentWidget(), 0x1619, 7, 8);
                msg->setResult(-1);
            }
            return true;
        }
        return QWidget::event(event);
    }
    std::vector<uint32_t> seen;
};

class WindowMessageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureApplication()); }
};

}  // namespace

TEST_F(WindowMessageTest, SendReachesTheHandlerAtOnceAndAnswersItsResult) {
    QWidget parent;
    auto* target = new AnsweringWidget;
    target->setParent(&parent);
    WindowMessageSpy parentSpy(&parent);
    EXPECT_EQ(sendWindowMessage(target, 0x1602, 40, 2), 42);
    EXPECT_EQ(sendWindowMessage(target, 0x1603), -1);
    EXPECT_EQ(sendWindowMessage(target, 0x1604), 0);  // handled without an answer
    EXPECT_EQ(target->seen, (std::vector<uint32_t>{0x1602, 0x1603, 0x1604}));
    // The message sent from inside a handler arrived before the handler returned.
    ASSERT_EQ(parentSpy.records().size(), 1u);
    EXPECT_EQ(parentSpy.records()[0], (WindowMessageSpy::Record{0x1619, 7, 8}));
    // A window without a handler answers 0; so does no window.
    EXPECT_EQ(sendWindowMessage(&parent, 0x1602, 1, 1), 0);
    EXPECT_EQ(sendWindowMessage(nullptr, 0x1602, 1, 1), 0);
}

TEST_F(WindowMessageTest, SpyRecordsInOrderAndCanSwallow) {
    AnsweringWidget target;
    {
        WindowMessageSpy spy(&target);
        sendWindowMessage(&target, 0x1602, 1, 2);
        sendWindowMessage(&target, WM_VSCROLL, SB_PAGEDOWN, 0);
        sendWindowMessage(&target, 0x1602, 3, 4);
        EXPECT_EQ(spy.messages(), (std::vector<uint32_t>{0x1602, WM_VSCROLL, 0x1602}));
        EXPECT_EQ(spy.count(0x1602), 2);
        EXPECT_EQ(spy.records()[1], (WindowMessageSpy::Record{WM_VSCROLL, SB_PAGEDOWN, 0}));
        spy.clear();
        EXPECT_TRUE(spy.records().empty());
    }
    EXPECT_EQ(target.seen.size(), 3u);
    WindowMessageSpy swallowing(&target, true, 99);
    EXPECT_EQ(sendWindowMessage(&target, 0x1602, 1, 2), 99);
    EXPECT_EQ(target.seen.size(), 3u);
    // Other events pass the spy untouched.
    target.resize(30, 20);
    EXPECT_EQ(target.width(), 30);
}

TEST_F(WindowMessageTest, PostQueuesForTheTargetsThreadAndDoesNotWait) {
    auto* target = new AnsweringWidget;
    WindowMessageSpy spy(target);
    // Posted from another thread while this one is busy: the poster returns
    // before the message is handled.
    std::thread poster([target] { postWindowMessage(target, WM_USER + 1); });
    poster.join();
    postWindowMessage(target, 0x1602, 40, 2);
    postWindowMessage(nullptr, 0x1602);
    EXPECT_TRUE(spy.records().empty());
    QCoreApplication::sendPostedEvents(target);
    EXPECT_EQ(spy.records(),
              (std::vector<WindowMessageSpy::Record>{{WM_USER + 1, 0, 0}, {0x1602, 40, 2}}));
    // A message for a window destroyed before it is handled is dropped.
    QWidget other;
    auto* doomed = new AnsweringWidget;
    doomed->setParent(&other);
    postWindowMessage(doomed, 0x1602);
    delete doomed;
    QCoreApplication::sendPostedEvents();
    delete target;
}

TEST_F(WindowMessageTest, ParameterHalvesAndObjects) {
    EXPECT_EQ(makeWParam(3, 7), uintptr_t(0x00070003));
    EXPECT_EQ(loWord(0x00070003), 3);
    EXPECT_EQ(hiWord(0x00070003), 7);
    EXPECT_EQ(hiWord(makeWParam(0xFFFF, 0xFFFF)), 0xFFFF);
    QWidget w;
    EXPECT_EQ(reinterpret_cast<QWidget*>(lParamFromObject(&w)), &w);
}

TEST(ControlId, IdsAreSetReadAndFoundBelowTheDialog) {
    ASSERT_TRUE(ensureApplication());
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    auto* frame = new QFrame(&dialog);
    auto* nested = new QLineEdit(frame);
    setControlId(edit, 1023);
    setControlId(nested, 1024);
    EXPECT_EQ(controlId(edit), 1023);
    EXPECT_EQ(controlId(frame), 0);
    EXPECT_EQ(controlId(nullptr), 0);
    EXPECT_EQ(findControl(&dialog, 1023), edit);
    EXPECT_EQ(findControl(&dialog, 1024), nested);
    EXPECT_EQ(findControl(&dialog, 1025), nullptr);
    EXPECT_EQ(findControl(&dialog, 0), nullptr);
    EXPECT_EQ(findControl(nullptr, 1023), nullptr);
    // A direct child wins over a deeper one with the same id.
    setControlId(nested, 1023);
    EXPECT_EQ(findControl(&dialog, 1023), edit);
    setControlId(edit, 0);
    EXPECT_EQ(findControl(&dialog, 1023), nested);
}
