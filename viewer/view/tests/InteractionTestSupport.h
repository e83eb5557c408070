#pragma once

// The viewer program started in the test process with its own panes and
// the sample project open, its main window shown and active: tests use the
// 3-D view as a user does, with Qt mouse and key events sent to the view at
// the window positions of entities (projected from their extents through the
// view's camera), and read the result by the entities' names, the camera's
// matrices and the view's pictures. The interaction modes are those the
// program serves itself. Needs an X server.

#include "database/DbObjectId.h"
#include "database/HvApInterface.h"
#include "database/RkDbExtents.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"

#include <gtest/gtest.h>

#include <osg/Matrixd>
#include <osg/Vec3d>

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class CHandleStatusControl;
class CMainFrame;
class CStrataviewApp;
class CStrataviewView;
class RkGsOsgView;
class RkVnOsgViewKernelGs;

// The ribbon's commands that the tests run.
namespace ribbon_commands {
inline constexpr int kLookFromTop = 32803;
inline constexpr int kLookFromFront = 32815;
inline constexpr int kLookFromSouthWest = 32817;
inline constexpr int kPickMode = 32779;
inline constexpr int kSinglePickMode = 40021;
inline constexpr int kFrameSelectMode = 32781;
inline constexpr int kCancelSelection = 40018;
inline constexpr int kConstrainedOrbit = 32832;
inline constexpr int kFreeOrbit = 32828;
inline constexpr int kPanMode = 32822;
inline constexpr int kZoomMode = 32823;
inline constexpr int kFrameZoomMode = 32824;
inline constexpr int kShaded = 32876;
inline constexpr int kWireframe = 32877;
inline constexpr int kSectionToggle = 32883;
inline constexpr int kMoveSelection = 32861;
inline constexpr int kRoamToggle = 32837;
inline constexpr int kRoamRecordStart = 33168;
inline constexpr int kRoamRecordEnd = 33169;
inline constexpr int kRoamPlay = 33170;
inline constexpr int kRoamStop = 33173;
inline constexpr int kRoamPane = 33033;
inline constexpr int kDeleteSubModel = 32776;
}  // namespace ribbon_commands

namespace osg {
class Image;
}

// A frame read back from the GL buffer (RGB rows, bottom row first) as a
// picture, top row first; null for an image without data.
QImage pictureOfFrame(const osg::Image& image);

class InteractionTest : public ::testing::Test {
protected:
    InteractionTest();
    ~InteractionTest() override;
    void SetUp() override;
    void TearDown() override;

    CStrataviewApp& app() { return *m_app; }
    CMainFrame& frame();
    CStrataviewView& view();
    RkGsOsgView& graphicsView();
    RkVnOsgViewKernelGs& kernel();
    CHandleStatusControl& status();

    // Runs a command as its ribbon button does.
    void run(int id);
    // Clicks the command's first ribbon button, as the user does.
    void clickRibbonButton(int id);
    // Whether each ribbon button of the command shows its tick (held down);
    // false when the ribbon has none.
    bool ribbonButtonsTicked(int id);
    // Whether no ribbon button of the command shows its tick.
    bool ribbonButtonsUnticked(int id);
    // Looks from a direction of the view's "视图" commands (32803 top, 32815
    // front, 32817 south-west), as the ribbon does.
    void lookFrom(int command) { run(command); }

    // The sample's entity of that "名称" (null when none).
    static DbObjectId entityNamed(const std::wstring& name);
    // The "名称" texts of the highlighted entities.
    static std::set<std::wstring> selectedNames();
    static RkDbExtents extentsOf(const DbObjectId& id);

    // Where a world point shows in the view widget (Qt's pixels, y down).
    QPointF widgetPoint(const osg::Vec3d& world);
    QPoint pixelOf(const osg::Vec3d& world) { return widgetPoint(world).toPoint(); }
    // The widget rectangle that the extents' eight corners span.
    QRectF widgetRect(const RkDbExtents& extents);
    // The world point that shows at a widget pixel at the window depth of `reference`.
    osg::Vec3d worldAt(const QPointF& pixel, const osg::Vec3d& reference);
    // The camera's eye and view matrix.
    osg::Vec3d eye();
    osg::Matrixd viewMatrix();

    // Input to the view, each event delivered as the windowing system delivers it.
    void press(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {});
    void moveTo(QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {});
    void release(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {});
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {});
    // Presses at `from`, moves to `to` in `steps` steps and releases there.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {},
              int steps = 8);
    // Wheel notches at a point: positive away from the user (towards the model).
    void wheel(QPoint at, int notches);
    // A key pressed and released at the main window's focus widget.
    void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    void keyDown(QWidget& target, Qt::Key key);
    void keyUp(QWidget& target, Qt::Key key);

    // The frame the view draws now, as its window gets it.
    QImage picture();
    // What the view shows once two pictures in turn are alike (frames of other
    // threads may still be on their way), the last one after 5 s.
    QImage steadyPicture();
    // A picture once it differs from `before` in more than `pixels` pixels
    // (a change may come with a frame of another thread), the last one
    // after 5 s.
    QImage pictureChangedFrom(const QImage& before, int pixels);
    static int differingPixels(const QImage& a, const QImage& b);
    // Runs the event loop until `done` holds, at most `milliseconds`.
    static bool waitFor(const std::function<bool()>& done, int milliseconds = 5000);

    std::vector<platform::ui::ShownDialog> messageBoxes() const;

    TestFolder folder;
    std::shared_ptr<platform::ui::ModalResponder> dialogs = std::make_shared<platform::ui::ModalResponder>();

private:
    struct Environment;
    std::unique_ptr<Environment> m_environment;
    std::unique_ptr<platform::ui::ScopedModalResponder> m_scopedDialogs;
    std::unique_ptr<CStrataviewApp> m_app;
};
