/*
 * Starts the viewer in folders of its own with the sample document open, feeds its view Qt mouse,
 * wheel and key events, and reads back the outcome as selected names, camera positions, status
 * flags and pictures. Input helpers end in settle(), which waits until drawing is at rest, so a
 * test can check the result on its next line. Positions pass between world and widget through the
 * camera, read while drawing is held. Pictures are copied inside a draw callback, on whichever
 * thread draws, so a mutex guards them. Helpers that touch the view work only between SetUp() and
 * TearDown().
 */
#include "viewer/view/tests/InteractionTestSupport.h"

#include "viewer/common/TextRecords.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/view/CStrataviewView.h"

#include "database/HvGsInterface.h"
#include "database/HvRxClient.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkGsUtils.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/ScenePicks.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/UiApplication.h"
#include "runtime/HvEdCommandLine.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <osg/Camera>
#include <osg/GL>
#include <osg/Image>

// Expects tightly packed 8-bit RGB, three bytes a pixel, as the draw callbacks read it. An image
// without data gives a null picture.
QImage pictureOfFrame(const osg::Image& image) {
    if (!image.data()) return {};
    QImage picture(image.s(), image.t(), QImage::Format_RGB32);
    for (int y = 0; y < image.t(); ++y) {
        const unsigned char* row = image.data(0, image.t() - 1 - y);
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < image.s(); ++x) line[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    }
    return picture;
}

namespace {

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    // The name is kept as a pointer, so it must outlive the object, as a literal does. The old
    // value is copied, since setenv may invalidate what getenv returned.
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    const char* m_name;
    // Empty when the variable was not set at all, which the destructor restores by unsetting it; a
    // variable set to an empty text gets that text back.
    std::optional<std::string> m_old;
};

// The eight corners of the extents.
std::vector<osg::Vec3d> cornersOf(const RkDbExtents& extents) {
    const RkGePoint low = extents.minPoint();
    const RkGePoint high = extents.maxPoint();
    std::vector<osg::Vec3d> corners;
    // Each bit of i chooses low or high on one axis: i = 5 (binary 101) gives high x, low y, high
    // z.
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z);
    return corners;
}

// Waits, bounded, until no thread draws a frame of the current device and
// the redraw worker has drawn every redraw asked for ("redrawall" after a
// command wakes it, and it draws later on its own thread): a frame that the
// worker draws handles the input that came meanwhile, and one still to come
// would end continuous drawing or move the camera under the test's next step.
// The bound is generous: a recorded walk played back draws frames for as
// long as the walk lasts, which on a busy two-core machine can be well past
// five seconds; an idle device ends the wait at once.
void settle() {
    // Without a device of this kind there is nothing to wait for, so the helpers can settle at any
    // time.
    auto* device = dynamic_cast<RkGsOsgDevice*>(hvCurrentGsDevice());
    if (!device) return;
    // The wait handles Qt events between its checks. Running out of time records a failure but
    // lets the test go on.
    EXPECT_TRUE(QTest::qWaitFor(
        [device] {
            // Fetched anew at each check; having no client counts as having no redraw pending.
            const HvRxDocClient* client = hvCurrentDocClient();
            return device->isIdle() && !(client && client->redrawPending());
        },
        60000));
}

// The main camera's frame as drawn, read from the back buffer before it is
// shown: another program's window over the view does not spoil it, as it
// would a read from the X server.
class FrameGrab : public osg::Camera::DrawCallback {
public:
    // Const because the base class declares it so, hence the mutable members. Only the first frame
    // after want() is kept; a frame without a viewport leaves the request standing for the next
    // one.
    void operator()(osg::RenderInfo& info) const override {
        std::lock_guard<std::mutex> lock(mMutex);
        const osg::Camera* camera = info.getCurrentCamera();
        const osg::Viewport* viewport = camera ? camera->getViewport() : nullptr;
        if (!mWanted || !viewport) return;
        mWanted = false;
        mImage = new osg::Image();
        mImage->readPixels(int(viewport->x()), int(viewport->y()), int(viewport->width()), int(viewport->height()),
                           GL_RGB, GL_UNSIGNED_BYTE);
    }
    void want() {
        std::lock_guard<std::mutex> lock(mMutex);
        mWanted = true;
        // Dropping the old picture makes take() return null, not a stale frame, when nothing was
        // drawn.
        mImage = nullptr;
    }
    // The frame read since want(), top row first; null before one was drawn.
    QImage take() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mImage ? pictureOfFrame(*mImage) : QImage();
    }

private:
    mutable std::mutex mMutex;
    mutable bool mWanted = false;
    mutable osg::ref_ptr<osg::Image> mImage;
};

// sendEvent handles the event before it returns, so the caller's event may live on the stack; the
// frames it leads to on other threads are what settle() waits for.
void deliver(QWidget& target, QEvent& event) {
    QApplication::sendEvent(&target, &event);
    settle();
}

}  // namespace

struct InteractionTest::Environment {
    ScopedVariable data, config, temp;
};

InteractionTest::InteractionTest() = default;
InteractionTest::~InteractionTest() = default;

// A failed ASSERT leaves this function early with only part of the set-up done, so a derived
// SetUp() has to check HasFatalFailure() before it uses the view.
void InteractionTest::SetUp() {
    ASSERT_TRUE(platform::ui::ensureApplication());
    for (const char* sub : {"data", "config", "tmp", "program", "materials"})
        std::filesystem::create_directories(folder / sub);
    // Set before the program object exists, so that its start-up already sees the test's folders.
    // The inner braces build each member in place; a temporary copy would undo its variable when
    // destroyed.
    m_environment.reset(new Environment{{"XDG_DATA_HOME", (folder / "data").string()},
                                        {"XDG_CONFIG_HOME", (folder / "config").string()},
                                        {"TMPDIR", (folder / "tmp").string()}});
    SetLibraryFolders({platform::utf8ToWide((folder / "program").string()),
                       platform::utf8ToWide((folder / "materials").string())});
    // The program's module list: the shape entities and the shape-UI module.
    getHvRxClient()->setProgramPath(platform::programFolder() / "Strataview");
    // In place before the program starts and removed after it is gone, so it covers dialogs raised
    // at start-up and on exit.
    m_scopedDialogs = std::make_unique<platform::ui::ScopedModalResponder>(dialogs);

    m_app = std::make_unique<CStrataviewApp>();
    // Reports success without opening anything.
    m_app->SetFileOpener([](const std::wstring&) { return true; });
    ASSERT_TRUE(m_app->InitInstance({}));
    const std::filesystem::path sample = platform::programFolder() / "samples" / "sample.hvp";
    ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
    ASSERT_TRUE(m_app->document()->OpenDocumentFile(platform::utf8ToWide(sample.string())));
    frame().activateWindow();
    // Pixel positions and drawing need a window that is really on the screen, so the tests begin
    // only once it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    view().setFocus();
    QCoreApplication::processEvents();
}

// Undoes SetUp() with the program first and the environment last, so that the program still has
// its dialogs and folders while it exits. There may be no program if SetUp() stopped early.
void InteractionTest::TearDown() {
    if (m_app) {
        EXPECT_EQ(m_app->ExitInstance(), 0);
    }
    m_app.reset();
    getHvRxClient()->setProgramPath({});
    m_scopedDialogs.reset();
    m_environment.reset();
}

CMainFrame& InteractionTest::frame() { return *m_app->mainFrame(); }
CStrataviewView& InteractionTest::view() { return *m_app->view(); }

RkGsOsgView& InteractionTest::graphicsView() {
    auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    EXPECT_NE(view, nullptr);
    return *view;
}

RkVnOsgViewKernelGs& InteractionTest::kernel() { return *graphicsView().kernel(); }

CHandleStatusControl& InteractionTest::status() {
    RkGsUtils* utils = hvgsGetGsUtils(nullptr);
    auto* control = utils ? dynamic_cast<CHandleStatusControl*>(utils->GetStatusHandlesControl()) : nullptr;
    EXPECT_NE(control, nullptr);
    return *control;
}

// Sends the command straight to the main frame, without a ribbon button; clickRibbonButton() takes
// the user's way.
void InteractionTest::run(int id) {
    EXPECT_TRUE(frame().OnCommand(id)) << id;
    settle();
}

namespace {

// The command's ribbon buttons.
std::vector<QToolButton*> ribbonButtonsOf(CMainFrame& frame, int id) {
    std::vector<QToolButton*> buttons;
    platform::ui::RibbonBar* ribbon = frame.ribbonBar();
    if (!ribbon) return buttons;
    for (platform::ui::RibbonElement* element : ribbon->findElementsById(id))
        if (auto* button = qobject_cast<QToolButton*>(element->widget)) buttons.push_back(button);
    return buttons;
}

}  // namespace

void InteractionTest::clickRibbonButton(int id) {
    const std::vector<QToolButton*> buttons = ribbonButtonsOf(frame(), id);
    // Ends only this helper; the calling test runs on unless it checks for the failure.
    ASSERT_FALSE(buttons.empty()) << "no ribbon button " << id;
    QTest::mouseClick(buttons.front(), Qt::LeftButton, {}, buttons.front()->rect().center());
    settle();
}

// Not the opposite of ribbonButtonsUnticked(): with no button, or with one of two ticked, both
// return false.
bool InteractionTest::ribbonButtonsTicked(int id) {
    const std::vector<QToolButton*> buttons = ribbonButtonsOf(frame(), id);
    return !buttons.empty() && std::all_of(buttons.begin(), buttons.end(), [](QToolButton* button) {
        return button->isCheckable() && button->isChecked();
    });
}

bool InteractionTest::ribbonButtonsUnticked(int id) {
    const std::vector<QToolButton*> buttons = ribbonButtonsOf(frame(), id);
    return !buttons.empty() &&
           std::none_of(buttons.begin(), buttons.end(), [](QToolButton* button) { return button->isChecked(); });
}

// The first entity whose name matches wins. Without a match the test is marked failed and a
// default id comes back.
DbObjectId InteractionTest::entityNamed(const std::wstring& name) {
    HvDbObjectIdArray all;
    hvedDbGet(all);
    for (int32_t i = 0; i < all.length(); ++i) {
        std::wstring text;
        if (GetEntityXDataText(all[i], L"名称", text) && text == name) return all[i];
    }
    ADD_FAILURE() << "no entity named " << platform::wideToUtf8(name);
    return DbObjectId();
}

std::set<std::wstring> InteractionTest::selectedNames() {
    HvDbObjectIdArray highlighted;
    hvedSSGet(highlighted);
    std::set<std::wstring> names;
    for (int32_t i = 0; i < highlighted.length(); ++i) {
        std::wstring text;
        GetEntityXDataText(highlighted[i], L"名称", text);
        // Inserted whether or not a name was found, so the set is empty only when nothing is
        // selected; entities of the same name count once.
        names.insert(text);
    }
    return names;
}

RkDbExtents InteractionTest::extentsOf(const DbObjectId& id) {
    RkDbExtents extents;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) {
        ADD_FAILURE() << "the entity does not open";
        return extents;
    }
    auto* entity = RkDbEntity::cast(object);
    // EXPECT goes on after a failure, so the opened object is still closed below.
    EXPECT_TRUE(entity && entity->bounds(extents));
    object->close();
    return extents;
}

// The camera is read while no frame moves it: the redraw worker's frames and
// the rendering thread's set its matrices from the manipulator.
QPointF InteractionTest::widgetPoint(const osg::Vec3d& world) {
    osg::Vec3d window;
    {
        HvSceneChangeScope drawingHeld;
        window = worldToWindow(*kernel().getCamera(), world);
    }
    // The scene counts device pixels from the window's bottom edge up, Qt its
    // own scaled pixels from the top down.
    const double scale = view().devicePixelRatioF();
    // With a scale of 2 and a view 400 high, window (300, 100) becomes widget (150, 350).
    return QPointF(window.x() / scale, view().height() - window.y() / scale);
}

// Takes all eight corners because any of them may be outermost once projected. The starting values
// are inverted so that the first corner replaces them. Each corner reads the camera separately, so
// the camera must be at rest.
QRectF InteractionTest::widgetRect(const RkDbExtents& extents) {
    QPointF low(1e30, 1e30), high(-1e30, -1e30);
    for (const osg::Vec3d& corner : cornersOf(extents)) {
        const QPointF point = widgetPoint(corner);
        low = QPointF(std::min(low.x(), point.x()), std::min(low.y(), point.y()));
        high = QPointF(std::max(high.x(), point.x()), std::max(high.y(), point.y()));
    }
    return QRectF(low, high);
}

// The reverse of widgetPoint(). A pixel alone stands for a whole line of sight; the depth of the
// reference picks the point on it.
osg::Vec3d InteractionTest::worldAt(const QPointF& pixel, const osg::Vec3d& reference) {
    // Held over both conversions, so that the depth and the way back use the same camera.
    HvSceneChangeScope drawingHeld;
    const osg::Camera& camera = *kernel().getCamera();
    const double depth = worldToWindow(camera, reference).z();
    const double scale = view().devicePixelRatioF();
    return windowToWorld(camera, osg::Vec3d(pixel.x() * scale, (view().height() - pixel.y()) * scale, depth));
}

osg::Vec3d InteractionTest::eye() {
    osg::Vec3d eye, centre, up;
    viewMatrix().getLookAt(eye, centre, up);
    return eye;
}

// Returns a copy, which stays valid once frames may move the camera again.
osg::Matrixd InteractionTest::viewMatrix() {
    HvSceneChangeScope drawingHeld;
    return kernel().getCamera()->getViewMatrix();
}

void InteractionTest::press(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(view().mapToGlobal(at)), button, button,
                      modifiers);
    deliver(view(), event);
}

void InteractionTest::moveTo(QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
    // A move is caused by no button; those held down go in the state instead.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(view().mapToGlobal(at)), Qt::NoButton, held,
                      modifiers);
    deliver(view(), event);
}

void InteractionTest::release(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Qt gives the buttons' state after the event: a press already includes its button, while a
    // release here leaves none held.
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), QPointF(view().mapToGlobal(at)), button,
                      Qt::NoButton, modifiers);
    deliver(view(), event);
}

void InteractionTest::click(QPoint at, Qt::KeyboardModifiers modifiers) {
    press(at, Qt::LeftButton, modifiers);
    release(at, Qt::LeftButton, modifiers);
}

void InteractionTest::drag(QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                           int steps) {
    press(from, button, modifiers);
    // Multiplying before dividing rounds each point once: 100 pixels in 3 steps give 33, 67 and
    // 100, so the last move lands exactly on the end.
    for (int step = 1; step <= steps; ++step) moveTo(from + (to - from) * step / steps, button, modifiers);
    release(to, button, modifiers);
}

void InteractionTest::wheel(QPoint at, int notches) {
    // Brings the pointer to the place first, as a real wheel turn would find it.
    moveTo(at, Qt::NoButton);
    const int direction = notches > 0 ? 1 : -1;
    for (int i = 0; i < std::abs(notches); ++i) {
        // Qt counts 120 units to a notch, so -3 notches send three events of -120, each settled
        // before the next.
        QWheelEvent event(QPointF(at), QPointF(view().mapToGlobal(at)), QPoint(), QPoint(0, 120 * direction),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        deliver(view(), event);
    }
}

void InteractionTest::typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // The main window's focus widget, whether or not the window is the
    // active one (other programs' windows may share the X server).
    QWidget* target = frame().focusWidget();
    if (!target) target = &frame();
    QTest::keyClick(target, key, modifiers);
    settle();
}

// Apart from keyUp(), so that a test can tell what the press does from what the release does.
void InteractionTest::keyDown(QWidget& target, Qt::Key key) {
    QTest::keyPress(&target, key);
    settle();
}

void InteractionTest::keyUp(QWidget& target, Qt::Key key) {
    QTest::keyRelease(&target, key);
    settle();
}

QImage InteractionTest::picture() {
    // A frame drawn now, as the view's window gets it.
    hvedCommand(L"redrawall");
    // Frames still under way must end first, or the callback could catch one of them instead of
    // the frame asked for below.
    settle();
    static osg::ref_ptr<FrameGrab> grab = new FrameGrab();
    osg::Camera* camera = kernel().getCamera();
    camera->addFinalDrawCallback(grab);
    grab->want();
    graphicsView().update();
    camera->removeFinalDrawCallback(grab);
    // Nothing waits between update() and this, so the frame has to be drawn within update();
    // otherwise the picture is null and the check fails.
    const QImage image = grab->take();
    EXPECT_FALSE(image.isNull());
    return image;
}

// Steady means that two pictures in a row are equal. If the time runs out, the latest one is
// returned and no failure is recorded.
QImage InteractionTest::steadyPicture() {
    QImage last = picture();
    waitFor([&] {
        const QImage now = picture();
        const bool steady = differingPixels(last, now) == 0;
        last = now;
        return steady;
    });
    return last;
}

// Returns the latest picture even if the change never came, so the caller has to compare it for
// itself.
QImage InteractionTest::pictureChangedFrom(const QImage& before, int pixels) {
    QImage now = picture();
    waitFor([&] {
        now = picture();
        return differingPixels(before, now) > pixels;
    });
    return now;
}

int InteractionTest::differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    // One common format makes each pixel a single 32-bit value without transparency, so a plain
    // comparison will do.
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto* one = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* other = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        // A pixel counts once, however small the difference and however many channels it touches.
        for (int x = 0; x < first.width(); ++x) differing += one[x] != other[x];
    }
    return differing;
}

// Handles Qt events between checks and returns false when the time runs out, without failing the
// test itself.
bool InteractionTest::waitFor(const std::function<bool()>& done, int milliseconds) {
    return QTest::qWaitFor(done, milliseconds);
}

std::vector<platform::ui::ShownDialog> InteractionTest::messageBoxes() const {
    std::vector<platform::ui::ShownDialog> boxes;
    for (const platform::ui::ShownDialog& shown : dialogs->shown())
        if (shown.kind == platform::ui::ModalKind::MessageBox) boxes.push_back(shown);
    return boxes;
}
