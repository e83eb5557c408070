#pragma once

#include "tablekit/grid/TableKitMessages.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Screen.h"
#include "platform/draw/SystemColors.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiApplication.h"
#include "platform/ui/WindowMessage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kittest {

using platform::ui::WindowMessageSpy;

// A dialog-like owner window holding a grid-like child: the parents the
// kit's editors, tips and lists talk to, each watched by a message spy.
// The owner is shown and active, so focus moves as a user's would.
class KitFixture : public ::testing::Test {
protected:
    // The Qt application comes first: a fixture's own widgets are made
    // before SetUp runs, and a test must run as well alone as after others.
    KitFixture() { platform::ui::ensureApplication(); }

    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        owner = std::make_unique<QWidget>();
        owner->setGeometry(100, 100, 400, 300);
        grid = new QWidget(owner.get());
        grid->setGeometry(10, 10, 380, 280);
        grid->setFocusPolicy(Qt::StrongFocus);
        gridSpy = std::make_unique<WindowMessageSpy>(grid);
        ownerSpy = std::make_unique<WindowMessageSpy>(owner.get());
    }

    void TearDown() override {
        gridSpy.reset();
        ownerSpy.reset();
        owner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::ui::unpinSystemMetrics();
        platform::ui::pinCursorPos(std::nullopt);
        platform::draw::resetSysColors();
    }

    // Shows the owner and makes it the active window.
    void ShowOwner() {
        owner->show();
        owner->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get()));
    }

    std::unique_ptr<QWidget> owner;
    QWidget* grid = nullptr;
    std::unique_ptr<WindowMessageSpy> gridSpy;
    std::unique_ptr<WindowMessageSpy> ownerSpy;
};

// The message numbers a spy saw, in order.
inline std::vector<uint32_t> Messages(const WindowMessageSpy& spy) { return spy.messages(); }

// Sends a mouse move to a widget at a client point (whatever QTest last saw).
inline void SendMouseMove(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Sends a left double click to a widget at a client point as Qt delivers
// one: press, release, double click, release.
inline void SendDoubleClick(QWidget* widget, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    const QEvent::Type steps[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease};
    for (QEvent::Type type : steps) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
}

// Calls `seen` with every window message that reaches `target`, before the
// target handles it, for as long as the watch lives.
class MessageWatch : public QObject {
public:
    MessageWatch(QObject* target, std::function<void(const platform::ui::WindowMessageEvent&)> seen)
        : m_seen(std::move(seen)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (const auto* message = platform::ui::windowMessageOf(event)) m_seen(*message);
        return false;
    }

private:
    std::function<void(const platform::ui::WindowMessageEvent&)> m_seen;
};

// The colour of a pixel of a grabbed widget.
inline platform::draw::ColorRef PixelOf(const QImage& image, int x, int y) {
    return platform::draw::colorRefFromQRgb(image.pixel(x, y));
}

}  // namespace kittest
