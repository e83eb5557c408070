// The drawing window as its owner and its user see it: fitting, the view
// commands and drags, the wheel, the menu, the owner's notifications and
// saving.

#include "drawing/model/Dxf.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/TestFiles.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/AcadHatch.h"
#include "drawing/tests/SlideFiles.h"
#include "drawing/view/CDxfWnd.h"
#include "drawing/view/SlideDrawing.h"
#include "drawing/view/WmfPicture.h"
#include "platform/draw/Metafile.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/QtWindowMessages.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QToolBar>
#include <QWidget>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using drawing::CDxfWnd;
using drawing::CFRect;
using platform::draw::Point;
using platform::ui::WindowMessageSpy;

namespace {

// A slide and a metafile that only take part in the menu rules.
class MenuOnlySlide : public drawing::SlideImage {
public:
    void Draw(platform::draw::DrawContext*, const platform::draw::Rect&) override {}
    platform::draw::Rect PixelRect() const override { return {0, 0, 100, 100}; }
    void Clear() override {}
    int Load(const char*) override { return 1; }
    int CopyToDrawing(drawing::DXF&) override { return 1; }
};

// A slide whose vectors are one line.
class OneLineSlide : public MenuOnlySlide {
public:
    int CopyToDrawing(drawing::DXF& drawing) override {
        return drawing.AddLine(0, 0, 0, 3, 3, 0, 1, "0", "BYLAYER", "BYLAYER") != nullptr;
    }
};

class MenuOnlyMetafile : public drawing::MetafileImage {
public:
    int Draw(platform::draw::DrawContext*, drawing::CFCoor*, const platform::draw::Rect&) override { return 1; }
    CFRect Extents(const platform::draw::Rect& c) const override { return CFRect(0, -float(c.bottom), float(c.right), 0); }
    void Clear() override {}
    int Load(const char*) override { return 1; }
};

// A window of 400 x 400 pixels on an owner that records its notifications,
// showing a drawing with a rectangle (0, 0)-(100, 50).
class DxfWndFixture : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        viewtest::ensureGuiApplication();
        platform::ui::pinSystemMetric(platform::ui::SM_CXSCREEN, 1920);
        platform::ui::pinSystemMetric(platform::ui::SM_CYSCREEN, 1080);
        ASSERT_EQ(m_drawing.NewDxf(), 1);
        addLine(0, 0, 100, 0);
        addLine(100, 0, 100, 50);
        addLine(100, 50, 0, 50);
        addLine(0, 50, 0, 0);
        m_owner = std::make_unique<QWidget>();
        m_owner->resize(600, 600);
        m_spy = std::make_unique<WindowMessageSpy>(m_owner.get(), true, 0);
    }
    void TearDown() override {
        m_wnd.reset();
        m_spy.reset();
        m_owner.reset();
        platform::ui::unpinSystemMetrics();
        DxfTest::TearDown();
    }
    void addLine(double x1, double y1, double x2, double y2) {
        ASSERT_NE(m_drawing.AddLine(x1, y1, 0, x2, y2, 0, 1, "0", "BYLAYER", "CONTINUOUS"), nullptr);
    }
    CDxfWnd& window(bool placed) {
        m_wnd = std::make_unique<CDxfWnd>();
        if (placed) {
            auto* mark = new QWidget(m_owner.get());
            mark->setGeometry(10, 10, 400, 400);
            platform::ui::setControlId(mark, 1200);
            drawing::PlaceDxfWndOnControl(m_owner.get(), m_wnd.get(), 1200, 1);
        } else {
            m_wnd->Create({10, 10, 410, 410}, m_owner.get(), 1200);
            m_wnd->show();
        }
        m_wnd->m_pDxf = &m_drawing;
        m_wnd->RefreshView();
        return *m_wnd;
    }
    void paint() { (void)m_wnd->grab(); }
    void mouse(QEvent::Type type, Point p, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                             ? Qt::MouseButtons(Qt::NoButton)
                                             : Qt::MouseButtons(button);
        const QPointF local(p.x, p.y);
        QMouseEvent event(type, local, m_wnd->mapToGlobal(local), button, buttons, mods);
        QApplication::sendEvent(m_wnd.get(), &event);
    }
    // Opens `file` as the user does: Ctrl and a double click ask for a file,
    // which the file dialog answers with `file`.
    void openByDoubleClick(const std::filesystem::path& file) {
        m_boxes->queueFileName(file.wstring());
        mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::ControlModifier);
    }
    void click(Point p) {
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    void drag(Point from, Point to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    }
    void wheel(Point p, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF local(p.x, p.y);
        QWheelEvent event(local, m_wnd->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_wnd.get(), &event);
    }
    std::vector<uint32_t> notifications() const {
        std::vector<uint32_t> codes;
        for (const auto& r : m_spy->records()) {
            if (r.message == drawing::kDxfWndNotify) codes.push_back(uint32_t(r.wParam));
        }
        return codes;
    }
    float centreViewX() const {
        float v[3];
        return m_wnd->m_view.ScreenToView({200, 200}, v)[0];
    }

    drawing::DXF m_drawing;
    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<WindowMessageSpy> m_spy;
    std::unique_ptr<CDxfWnd> m_wnd;
};

class CDxfWndView : public DxfWndFixture {};
class CDxfWndMouse : public DxfWndFixture {};
class CDxfWndMenu : public DxfWndFixture {};
class CDxfWndSave : public DxfWndFixture {};
class CDxfWndContent : public DxfWndFixture {};

std::vector<int> commandsOf(const platform::ui::PopupMenu& menu) {
    std::vector<int> ids;
    for (const auto& item : menu.items()) ids.push_back(item.separator ? 0 : item.commandId);
    return ids;
}

}  // namespace

// ---- fitting and view commands ------------------------------------------------------

TEST_F(CDxfWndView, FitsTheExtentsCentredWithTheMargin) {
    CDxfWnd& wnd = window(true);
    // 100 x 50 in 400 x 400: the width limits, 400 / 102.
    EXPECT_NEAR(wnd.m_view.scale, 400.0f / 102.0f, 1e-5f);
    EXPECT_NEAR(centreViewX(), 50.0f, 0.2f);
    EXPECT_EQ(wnd.m_bFirstFit, 0);
}

TEST_F(CDxfWndView, AnUnplacedWindowRefitsAtEveryPaintAPlacedOneKeepsItsView) {
    CDxfWnd& unplaced = window(false);
    const float fitted = unplaced.m_view.scale;
    unplaced.ZoomIn(2.0f);
    EXPECT_NEAR(unplaced.m_view.scale, 2 * fitted, 1e-4f);
    paint();
    EXPECT_NEAR(unplaced.m_view.scale, fitted, 1e-5f);

    CDxfWnd& placed = window(true);
    placed.ZoomIn(2.0f);
    paint();
    EXPECT_NEAR(placed.m_view.scale, 2 * fitted, 1e-4f);
}

TEST_F(CDxfWndView, DegenerateOrMissingContentIsNotFitted) {
    CDxfWnd& wnd = window(true);
    wnd.m_pDxf = nullptr;
    wnd.m_view = drawing::CFCoor();
    wnd.Fit();
    EXPECT_EQ(wnd.m_view.scale, 1.0f);

    drawing::DXF line;
    ASSERT_EQ(line.NewDxf(), 1);
    line.AddLine(0, 5, 0, 10, 5, 0, 1, "0", "BYLAYER", "CONTINUOUS");
    wnd.m_pDxf = &line;
    wnd.Fit();
    EXPECT_EQ(wnd.m_view.scale, 1.0f);
    EXPECT_EQ(wnd.m_view.origin[0], 0.0f);
    paint();

    // A drawing reaching over the float range (coordinates a damaged file
    // gave as the largest floats) has no fit: the view is kept, and the zoom
    // still works from it.
    drawing::DXF huge;
    ASSERT_EQ(huge.NewDxf(), 1);
    huge.AddLine(-FLT_MAX, -FLT_MAX, 0, FLT_MAX, FLT_MAX, 0, 1, "0", "BYLAYER", "CONTINUOUS");
    huge.AddLine(0, 0, 0, 10, 5, 0, 1, "0", "BYLAYER", "CONTINUOUS");
    wnd.m_pDxf = &huge;
    wnd.Fit();
    EXPECT_EQ(wnd.m_view.scale, 1.0f);
    EXPECT_EQ(wnd.m_view.origin[0], 0.0f);
    wnd.ZoomIn(2.0f);
    EXPECT_EQ(wnd.m_view.scale, 2.0f);
    EXPECT_TRUE(std::isfinite(wnd.m_view.origin[0]) && std::isfinite(wnd.m_view.origin[1]));
    paint();
}

TEST_F(CDxfWndView, PreviousViewIsOneLevelDeep) {
    CDxfWnd& wnd = window(true);
    const float fitted = wnd.m_view.scale;
    wnd.ZoomIn(2.0f);
    wnd.ZoomIn(2.0f);
    ASSERT_TRUE(wnd.OnCommand(drawing::ID_DXF_PREVIOUS));
    EXPECT_NEAR(wnd.m_view.scale, 2 * fitted, 1e-4f);
    // The view at the centre stays at the centre through a zoom.
    EXPECT_NEAR(centreViewX(), 50.0f, 0.2f);
    wnd.OnCommand(drawing::ID_DXF_FULL);
    EXPECT_NEAR(wnd.m_view.scale, fitted, 1e-5f);
}

TEST_F(CDxfWndView, MovesAreAFifthOfTheClient) {
    CDxfWnd& wnd = window(true);
    const float x = wnd.m_view.origin[0], y = wnd.m_view.origin[1];
    const float fifth = 80.0f / wnd.m_view.scale;
    wnd.MoveViewRight();
    EXPECT_NEAR(wnd.m_view.origin[0], x + fifth, 1e-3f);
    wnd.MoveViewLeft();
    wnd.MoveViewDown();
    EXPECT_NEAR(wnd.m_view.origin[1], y - fifth, 1e-3f);
    EXPECT_NEAR(wnd.m_view.origin[0], x, 1e-3f);
}

TEST_F(CDxfWndView, WheelZoomsAboutTheCursorOrMovesWithCtrl) {
    CDxfWnd& wnd = window(true);
    const float scale = wnd.m_view.scale;
    float before[3], after[3];
    wnd.m_view.ScreenToView({100, 300}, before);
    wheel({100, 300}, 120);
    EXPECT_NEAR(wnd.m_view.scale, scale * 1.2f, 1e-4f);
    wnd.m_view.ScreenToView({100, 300}, after);
    EXPECT_NEAR(after[0], before[0], 0.05f);
    EXPECT_NEAR(after[1], before[1], 0.05f);
    wheel({100, 300}, 0);
    EXPECT_NEAR(wnd.m_view.scale, scale * 1.2f * 0.8f, 1e-4f);

    const struct {
        Qt::KeyboardModifiers mods;
        int delta;
        int axis;
        float sign;
    } moves[] = {{Qt::ControlModifier, 120, 1, -1}, {Qt::ControlModifier, 0, 1, 1},
                 {Qt::ControlModifier | Qt::ShiftModifier, 120, 0, -1},
                 {Qt::ControlModifier | Qt::ShiftModifier, -120, 0, 1}};
    for (const auto& m : moves) {
        const float origin = wnd.m_view.origin[m.axis];
        wheel({100, 300}, m.delta, m.mods);
        EXPECT_NEAR(wnd.m_view.origin[m.axis] - origin, m.sign * 80.0f / wnd.m_view.scale, 1e-3f);
    }
    // Nothing while a mode is set.
    wnd.OnCommand(drawing::ID_DXF_PAN);
    const float kept = wnd.m_view.scale;
    wheel({100, 300}, 120);
    EXPECT_EQ(wnd.m_view.scale, kept);
}

// ---- mouse --------------------------------------------------------------------------

TEST_F(CDxfWndMouse, OwnerIsNotifiedWhileNoModeIsSet) {
    window(true);
    mouse(QEvent::MouseButtonPress, {20, 30}, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseMove, {21, 30}, Qt::NoButton);
    mouse(QEvent::MouseButtonRelease, {21, 30}, Qt::LeftButton);
    mouse(QEvent::MouseButtonDblClick, {21, 30}, Qt::LeftButton);
    EXPECT_EQ(notifications(), (std::vector<uint32_t>{1, 3, 4, 5}));
    const auto& first = m_spy->records().front();
    EXPECT_EQ(first.lParam, intptr_t(platform::ui::MK_LBUTTON | platform::ui::MK_SHIFT));
    EXPECT_EQ(m_wnd->m_ptLastMouse, (Point{21, 30}));

    m_spy->clear();
    m_wnd->OnCommand(drawing::ID_DXF_PAN);
    drag({20, 20}, {40, 40});
    EXPECT_TRUE(notifications().empty());
}

// The pointer's drawing coordinates at the lower right are written with
// decimal points whatever the C library's number format (which Qt takes from
// LANG): under a German one the window shows the same picture.
TEST_F(CDxfWndMouse, TheCoordinatesUnderThePointerReadTheSameUnderACommaDecimalLocale) {
    addLine(0, 0, 100, 37.5);
    CDxfWnd& wnd = window(true);
    wnd.m_bShowCoordinates = 1;
    mouse(QEvent::MouseMove, {123, 77}, Qt::NoButton);
    const QImage plain = wnd.grab().toImage();
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    mouse(QEvent::MouseMove, {123, 77}, Qt::NoButton);
    const QImage german = wnd.grab().toImage();
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_TRUE(german == plain) << "the coordinates are drawn otherwise under the German number format";
}

TEST_F(CDxfWndMouse, AnswerKeepsTheOwnersCursor) {
    CDxfWnd& wnd = window(true);
    wnd.OnCommand(drawing::ID_DXF_ZOOM);
    mouse(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    EXPECT_EQ(wnd.CursorId(), drawing::kCursorZoom);
    wnd.m_nMode = 0;
    m_spy = std::make_unique<WindowMessageSpy>(m_owner.get(), true, drawing::kDxfWndKeepCursor);
    mouse(QEvent::MouseMove, {30, 30}, Qt::NoButton);
    EXPECT_EQ(wnd.CursorId(), drawing::kCursorZoom);
    m_spy = std::make_unique<WindowMessageSpy>(m_owner.get(), true, 0);
    mouse(QEvent::MouseMove, {31, 30}, Qt::NoButton);
    EXPECT_EQ(wnd.CursorId(), drawing::kCursorArrow);
}

TEST_F(CDxfWndMouse, WindowZoomTakesTwoClicks) {
    CDxfWnd& wnd = window(true);
    wnd.OnCommand(drawing::ID_DXF_WINDOW);
    const drawing::CFCoor before = wnd.m_view;
    float a[3], b[3];
    wnd.m_view.ScreenToView({100, 100}, a);
    wnd.m_view.ScreenToView({200, 150}, b);
    click({100, 100});
    EXPECT_EQ(wnd.m_bDragging, 1);
    click({200, 150});
    EXPECT_EQ(wnd.m_bDragging, 0);
    EXPECT_NEAR(wnd.m_view.scale, before.scale * 4.0f, 1e-3f);
    float centre[3];
    wnd.m_view.ScreenToView({200, 200}, centre);
    EXPECT_NEAR(centre[0], (a[0] + b[0]) / 2, 0.1f);
    // Two clicks on one column change nothing but the previous view.
    const float zoomed = wnd.m_view.scale;
    click({50, 50});
    click({50, 90});
    EXPECT_EQ(wnd.m_view.scale, zoomed);
    EXPECT_EQ(wnd.m_previousView.scale, zoomed);
    EXPECT_EQ(wnd.m_nMode, 1);
}

TEST_F(CDxfWndMouse, ZoomDragScalesByTheDraggedShareOfTheHeight) {
    CDxfWnd& wnd = window(true);
    wnd.OnCommand(drawing::ID_DXF_ZOOM);
    const float scale = wnd.m_view.scale;
    drag({200, 400}, {200, 0});
    // The whole visible height upward: factor 0.1 used as a divisor.
    EXPECT_NEAR(wnd.m_view.scale, scale * 10.0f, scale * 0.1f);
    drag({200, 0}, {200, 200});
    EXPECT_LT(wnd.m_view.scale, scale * 10.0f);
    // A release far beyond the view still zooms by a positive factor.
    drag({200, 399}, {200, -5000});
    EXPECT_GT(wnd.m_view.scale, 0.0f);
    EXPECT_TRUE(std::isfinite(wnd.m_view.scale));
}

TEST_F(CDxfWndMouse, PanDragMovesTheDrawingWithTheMouse) {
    CDxfWnd& wnd = window(true);
    wnd.OnCommand(drawing::ID_DXF_PAN);
    float under[3];
    wnd.m_view.ScreenToView({100, 100}, under);
    drag({100, 100}, {150, 120});
    float now[3];
    wnd.m_view.ScreenToView({150, 120}, now);
    EXPECT_NEAR(now[0], under[0], 1e-3f);
    EXPECT_NEAR(now[1], under[1], 1e-3f);
    EXPECT_EQ(wnd.m_nMode, 2);
    // The middle button pans and ends the mode.
    wnd.OnCommand(drawing::ID_DXF_CANCEL);
    wnd.m_view.ScreenToView({100, 100}, under);
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, {110, 100}, Qt::MiddleButton);
    EXPECT_EQ(wnd.m_nMode, 0);
    wnd.m_view.ScreenToView({110, 100}, now);
    EXPECT_NEAR(now[0], under[0], 1e-3f);
}

TEST_F(CDxfWndMouse, RotationDrags) {
    CDxfWnd& wnd = window(true);
    wnd.m_bAngleView = 1;
    wnd.OnCommand(drawing::ID_DXF_ROTATE);
    const struct {
        float rotation;
        Point from, to;
        float expected;
    } cases[] = {
        {15, {100, 100}, {110, 110}, 15},     // 10 pixels or less: nothing
        {15, {0, 100}, {400, 100}, -45},      // the whole width right: -60
        {170, {300, 100}, {100, 100}, -160},  // half the width left: 200, kept in range
    };
    for (const auto& c : cases) {
        wnd.m_fRotation = c.rotation;
        drag(c.from, c.to);
        EXPECT_NEAR(wnd.m_fRotation, c.expected, 1e-3f) << c.rotation;
    }
}

// ---- menu ---------------------------------------------------------------------------

TEST_F(CDxfWndMenu, ItemsFollowTheFlags) {
    using namespace drawing;
    const int sep = 0;
    EXPECT_EQ(commandsOf(*CreateViewMenu()),
              (std::vector<int>{ID_DXF_CANCEL, ID_DXF_FULL, ID_DXF_WINDOW, ID_DXF_PAN, ID_DXF_ZOOM, ID_DXF_ROTATE,
                                ID_DXF_PREVIOUS, sep, ID_DXF_SAVEDXF, ID_DXF_SAVEIMAGE, ID_DXF_SEPARATE, ID_DXF_LOCK,
                                ID_DXF_PRINT}));
    MenuOnlySlide slide;
    MenuOnlyMetafile metafile;
    struct Case {
        const char* name;
        bool placed;
        std::function<void(CDxfWnd&)> set;
        std::vector<int> expected;
    } cases[] = {
        {"not placed", false, [](CDxfWnd&) {},
         {ID_DXF_CANCEL, sep, ID_DXF_SAVEDXF, ID_DXF_SAVEIMAGE, ID_DXF_SEPARATE, ID_DXF_PRINT}},
        {"placed, plan view", true, [](CDxfWnd&) {},
         {ID_DXF_CANCEL, ID_DXF_FULL, ID_DXF_WINDOW, ID_DXF_PAN, ID_DXF_ZOOM, ID_DXF_PREVIOUS, sep, ID_DXF_SAVEDXF,
          ID_DXF_SAVEIMAGE, ID_DXF_SEPARATE, ID_DXF_LOCK, ID_DXF_PRINT}},
        {"metafile", true, [&](CDxfWnd& w) { w.m_pMetafile = &metafile; w.m_bAngleView = 1; },
         {ID_DXF_CANCEL, ID_DXF_FULL, ID_DXF_WINDOW, ID_DXF_PAN, ID_DXF_ZOOM, ID_DXF_ROTATE, ID_DXF_PREVIOUS, sep,
          ID_DXF_SEPARATE, ID_DXF_LOCK}},
        {"slide", false, [&](CDxfWnd& w) { w.m_pSlide = &slide; },
         {ID_DXF_CANCEL, sep, ID_DXF_SAVEDXF, ID_DXF_SAVEIMAGE, ID_DXF_SEPARATE}},
        {"flags off", true,
         [](CDxfWnd& w) { w.m_bSeparateItem = w.m_bPrintItem = w.m_bDxfItem = w.m_bImageItem = w.m_bLockItem = 0; },
         {ID_DXF_CANCEL, ID_DXF_FULL, ID_DXF_WINDOW, ID_DXF_PAN, ID_DXF_ZOOM, ID_DXF_PREVIOUS, sep}},
    };
    for (const auto& c : cases) {
        CDxfWnd& wnd = window(c.placed);
        c.set(wnd);
        EXPECT_EQ(commandsOf(*wnd.BuildMenu()), c.expected) << c.name;
        wnd.m_pSlide = nullptr;
        wnd.m_pMetafile = nullptr;
    }
}

TEST_F(CDxfWndMenu, RightButtonOpensTheMenuAndItsPickRuns) {
    auto responder = std::make_shared<platform::ui::PopupMenuResponder>();
    platform::ui::ScopedPopupMenuResponder scoped(responder);
    CDxfWnd& wnd = window(true);
    responder->queuePick(drawing::ID_DXF_LOCK);
    mouse(QEvent::MouseButtonPress, {50, 60}, Qt::RightButton);
    EXPECT_EQ(notifications(), (std::vector<uint32_t>{2}));
    ASSERT_EQ(responder->shown().size(), 1u);
    const QPoint screen = wnd.mapToGlobal(QPoint(50, 60));
    EXPECT_EQ(responder->shown()[0].position, (Point{screen.x(), screen.y()}));
    EXPECT_EQ(wnd.m_bScaleLocked, 1);
    // The lock item now offers the unlock.
    mouse(QEvent::MouseButtonPress, {50, 60}, Qt::RightButton);
    bool found = false;
    const auto menus = responder->shown();
    for (const auto& item : menus[1].items) {
        if (item.commandId == drawing::ID_DXF_LOCK) {
            EXPECT_EQ(item.text, L"解除显示比例锁定");
            found = true;
        }
    }
    EXPECT_TRUE(found);
    wnd.m_bMenu = 0;
    mouse(QEvent::MouseButtonPress, {50, 60}, Qt::RightButton);
    EXPECT_EQ(responder->shown().size(), 2u);
}

// ---- saving -------------------------------------------------------------------------

TEST_F(CDxfWndSave, DrawingAsR12OrR2000UnderTheChosenFilter) {
    TestFolder folder;
    CDxfWnd& wnd = window(true);
    struct Case {
        const char* typed;
        int filter;
        const char* written;
        bool r2000;
    } cases[] = {
        {"plan", 1, "plan.DXF", false},
        {"Plan.dxf", 2, "Plan.dxf", true},
        {"Sub.txt", 2, "Sub.DXF", true},
    };
    for (const auto& c : cases) {
        const std::filesystem::path typed = folder.path() / c.typed;
        m_boxes->queueFileName(typed.wstring(), c.filter);
        ASSERT_TRUE(wnd.OnCommand(drawing::ID_DXF_SAVEDXF));
        const std::string text = ReadBytes(folder.path() / c.written);
        EXPECT_NE(text.find("ENTITIES"), std::string::npos) << c.typed;
        EXPECT_EQ(text.find("AC1015") != std::string::npos, c.r2000) << c.typed;
    }
    const auto asked = m_boxes->fileDialogs();
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].filter, L"AutoCAD R12(*.DXF)|*.DXF|AutoCAD 2000(*.DXF)|*.DXF||");
    EXPECT_TRUE(Errors().empty());

    // In a folder whose name GBK cannot hold (the names are made from wide
    // texts: this file's narrow literals are GBK).
    const std::filesystem::path own = folder.path() / platform::wideToUtf8(L"jörg ß \U0001F600");
    std::filesystem::create_directory(own);
    for (const int filter : {1, 2}) {
        const std::wstring name = filter == 1 ? L"Grundriß" : L"Übersicht.dxf";
        m_boxes->queueFileName(platform::utf8ToWide((own / platform::wideToUtf8(name)).string()), filter);
        ASSERT_TRUE(wnd.OnCommand(drawing::ID_DXF_SAVEDXF));
        const std::wstring written = filter == 1 ? L"Grundriß.DXF" : L"Übersicht.dxf";
        const std::string text = ReadBytes(own / platform::wideToUtf8(written));
        EXPECT_NE(text.find("ENTITIES"), std::string::npos) << filter;
        EXPECT_EQ(text.find("AC1015") != std::string::npos, filter == 2);
    }
    EXPECT_TRUE(Errors().empty());

    // A file that cannot be written is reported.
    m_boxes->queueFileName((folder.path() / "missing" / "plan").wstring(), 1);
    wnd.OnCommand(drawing::ID_DXF_SAVEDXF);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("missing"), std::string::npos);
    // Cancelled: nothing.
    m_boxes->queueFileName(std::nullopt);
    wnd.OnCommand(drawing::ID_DXF_SAVEDXF);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(CDxfWndSave, WindowAsBitmapOnlyUnderABmpName) {
    TestFolder folder;
    CDxfWnd& wnd = window(true);
    // In a folder whose name GBK cannot hold.
    const std::filesystem::path picture = folder.path() / platform::wideToUtf8(L"jörg ß") / "view.BMP";
    std::filesystem::create_directory(picture.parent_path());
    m_boxes->queueFileName(platform::utf8ToWide(picture.string()));
    wnd.OnCommand(drawing::ID_DXF_SAVEIMAGE);
    const std::string bmp = ReadBytes(picture);
    ASSERT_GT(bmp.size(), 58u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bmp.size(), 58u + 400u * 400u * 4u);
    EXPECT_EQ(m_boxes->fileDialogs().back().defaultExtension, L"bmp");

    m_boxes->queueFileName((folder.path() / "view.png").wstring());
    wnd.OnCommand(drawing::ID_DXF_SAVEIMAGE);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "view.png"));
}

TEST_F(CDxfWndSave, OpenReadsIntoTheShownDrawing) {
    TestFolder folder;
    drawing::DXF other;
    ASSERT_EQ(other.NewDxf(), 1);
    other.AddLine(0, 0, 0, 7, 7, 0, 1, "0", "BYLAYER", "CONTINUOUS");
    const std::filesystem::path file = folder.path() / "other.dxf";
    ASSERT_EQ(other.SaveDxfR12(file.string().c_str(), 1), 1);
    CDxfWnd& wnd = window(true);
    openByDoubleClick(file);
    EXPECT_EQ(m_drawing.entities.size(), 1u);
    const CFRect e = m_drawing.GetExtents();
    EXPECT_NEAR(e.xMax, 7.0f, 1e-4f);
    EXPECT_NEAR(wnd.m_view.scale, 400.0f / (7.0f * 1.02f), 1e-3f);
    // Shift toggles the lock instead.
    mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(wnd.m_bScaleLocked, 1);
}

// A drawing of another program opened with Ctrl+double-click: its block
// drawn away from the origin with its base point there, a reference to it
// with an attribute (a record kind the drawing does not hold) and a sheet
// frame in the paper space, in the R2000 form other programs write. The
// window shows the model as that program places it, fitted to it, and says
// what it left out.
TEST_F(CDxfWndSave, AForeignDrawingIsShownAsItsProgramPlacesIt) {
    TestFolder folder;
    const std::string text =
        Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015", "  9", "$DWGCODEPAGE", "  3",
               "ANSI_1252", "  0", "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  5", "20", "100",
               "AcDbEntity", "  8", "0", "100", "AcDbBlockBegin", "  2", "Mark", " 70", "     2", " 10", "100.0", " 20",
               "50.0", " 30", "0.0", "  3", "Mark", "  1", "", "  0", "LINE", "  5", "21", "100", "AcDbEntity", "  8", "0",
               "100", "AcDbLine", " 10", "100.0", " 20", "50.0", " 30", "0.0", " 11", "107.0", " 21", "57.0", " 31",
               "0.0", "  0", "ENDBLK", "  5", "22", "100", "AcDbEntity", "  8", "0", "100", "AcDbBlockEnd", "  0",
               "ENDSEC", "  0", "SECTION", "  2", "ENTITIES", "  0", "INSERT", "  5", "30", "100", "AcDbEntity", "  8",
               "0", "100", "AcDbBlockReference", " 66", "1", "  2", "MARK", " 10", "0.0", " 20", "0.0", " 30", "0.0",
               "  0", "ATTRIB", "  5", "31", "100", "AcDbEntity", "  8", "0", "100", "AcDbText", " 10", "1.0", " 20",
               "1.0", " 30", "0.0", " 40", "0.5", "  1", "P1", "100", "AcDbAttribute", "  2", "NO", " 70", "0", "  0",
               "SEQEND", "  5", "32", "100", "AcDbEntity", "  8", "0", "  0", "LWPOLYLINE", "  5", "40", "100",
               "AcDbEntity", " 67", "     1", "  8", "0", "100", "AcDbPolyline", " 90", "2", " 70", "0", " 10", "0.0",
               " 20", "0.0", " 10", "420.0", " 20", "297.0", "  0", "ENDSEC", "  0", "EOF"});
    const std::filesystem::path file = folder.path() / "other.dxf";
    WriteBytes(file, text);
    CDxfWnd& wnd = window(true);
    openByDoubleClick(file);
    ASSERT_EQ(m_drawing.entities.size(), 1u);
    EXPECT_EQ(m_drawing.entities[0]->GetType(), drawing::kAcadInsert);
    // The reference's line runs from (0, 0) to (7, 7): the window is fitted
    // to it, not to the block's own place nor to the sheet.
    const CFRect e = m_drawing.entities[0]->GetExtents();
    EXPECT_NEAR(e.xMin, 0.0f, 1e-4f);
    EXPECT_NEAR(e.yMax, 7.0f, 1e-4f);
    EXPECT_NEAR(wnd.m_view.scale, 400.0f / (7.0f * 1.02f), 1e-3f);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"跳过了 1 个 ATTRIB 实体、1 个 图纸空间 实体 !"}));
}

// A drawing of another program (written by ezdxf) places a block on layer
// VIS (red) whose lines lie on layer 0, on VIS, on OFFL (switched off) and
// on FROZ (frozen). Opened on a white background, the lines on layer 0 and
// VIS are shown in red and nothing else: the lines of the layers that are
// off or frozen are hidden in the block as they are outside it.
TEST_F(CDxfWndSave, ABlocksLinesOnLayersThatAreOffOrFrozenAreNotShown) {
    CDxfWnd& wnd = window(true);
    wnd.m_crBackground = platform::draw::rgb(255, 255, 255);
    openByDoubleClick(dataFile("block_layers_off_frozen_r2000.dxf"));
    ASSERT_EQ(m_drawing.entities.size(), 1u);
    ASSERT_EQ(m_drawing.entities[0]->GetType(), drawing::kAcadInsert);
    const QImage shown = wnd.grab().toImage();
    int red = 0, other = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const uint32_t pixel = shown.pixel(x, y) & 0xFFFFFFu;
            if (pixel == 0xFF0000u)
                ++red;
            else if (pixel != 0xFFFFFFu)
                ++other;
        }
    }
    // Two lines across the fitted window.
    EXPECT_GT(red, 2 * 300);
    EXPECT_EQ(other, 0);
}

// Damaged copies of a real drawing opened with Ctrl+double-click: each is
// shown whole, as the reader reads it alone, or refused with one error box
// while the drawing, its view and its picture stay as they were.
TEST_F(CDxfWndSave, ADamagedFileIsOpenedWholeOrRefusedKeepingTheShownDrawing) {
    const std::filesystem::path fixtures = dxfFixtureFolder();
    if (fixtures.empty()) GTEST_SKIP() << "no DXF fixtures";
    const std::string bytes = ReadBytes(fixtures / "POLI-ALL210_12.DXF");
    ASSERT_FALSE(bytes.empty());
    struct Copy {
        std::string what;
        std::string bytes;
        bool refused;  // whatever the reader makes of it otherwise
        // A copy of the whole file with one bit flipped is made only when it
        // is opened, so a long run keeps one such copy at a time.
        std::size_t flipAt = std::string::npos;
        char flipMask = 0;
    };
    std::vector<Copy> copies = {{"empty", "", true}};
    for (int i = 1; i <= 9; ++i) {
        const std::size_t at = bytes.size() * std::size_t(i) / 10 + std::size_t(i) * 7;
        copies.push_back({"cut at " + std::to_string(at), bytes.substr(0, at), true});
    }
    copies.push_back({"cut before EOF", bytes.substr(0, bytes.rfind("EOF")), true});
    std::mt19937 random(fuzzSeed(120));
    // One bit flipped in each of as many even parts of the file.
    const int parts = fuzzRounds(10);
    for (int i = 0; i < parts; ++i) {
        const std::size_t part = bytes.size() / std::size_t(parts);
        const std::size_t at = bytes.size() * std::size_t(i) / std::size_t(parts) + random() % std::max<std::size_t>(1, part);
        const char mask = char(1 << (random() % 8));
        copies.push_back({"bit flipped at " + std::to_string(at), {}, false, at, mask});
    }
    std::string noise(bytes.size(), '\0');
    for (char& c : noise) c = char(random() % 256);
    copies.push_back({"random", std::move(noise), true});

    TestFolder folder;
    CDxfWnd& wnd = window(true);
    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.what);
        const std::filesystem::path file = folder.path() / "copy.dxf";
        if (copy.flipAt == std::string::npos) {
            WriteBytes(file, copy.bytes);
        } else {
            std::string flipped = bytes;
            flipped[copy.flipAt] = char(flipped[copy.flipAt] ^ copy.flipMask);
            WriteBytes(file, flipped);
        }
        m_boxes->clear();
        // What the reader alone makes of the bytes.
        drawing::DXF alone;
        alone.NewDxf();
        const int read = alone.ReadDxfFile(file.string().c_str());
        const std::size_t aloneErrors = Errors().size();
        m_boxes->clear();

        std::vector<const drawing::ACAD_ENTITY*> before;
        for (const auto& entity : m_drawing.entities) before.push_back(entity.get());
        const float scale = wnd.m_view.scale;
        const QImage shown = wnd.grab().toImage();
        openByDoubleClick(file);
        if (copy.refused) {
            EXPECT_EQ(read, 0);
        }
        if (read == 0) {
            EXPECT_EQ(Errors().size(), 1u);
            EXPECT_EQ(aloneErrors, 1u);
            std::vector<const drawing::ACAD_ENTITY*> after;
            for (const auto& entity : m_drawing.entities) after.push_back(entity.get());
            EXPECT_EQ(after, before);
            EXPECT_EQ(wnd.m_view.scale, scale);
            EXPECT_EQ(wnd.grab().toImage(), shown);
        } else {
            EXPECT_EQ(m_drawing.entities.size(), alone.entities.size());
            EXPECT_EQ(m_drawing.blocks.size(), alone.blocks.size());
            EXPECT_EQ(m_drawing.skippedEntities, alone.skippedEntities);
        }
    }
    // The whole file still opens after all that.
    WriteBytes(folder.path() / "whole.dxf", bytes);
    m_boxes->clear();
    m_boxes->queueFileName((folder.path() / "whole.dxf").wstring());
    mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(m_drawing.entities.size(), 31u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CDxfWndSave, AFileThatCannotBeOpenedIsSaidAndChangesNothing) {
    TestFolder folder;
    CDxfWnd& wnd = window(true);
    const drawing::ACAD_ENTITY* first = m_drawing.entities.front().get();
    m_boxes->queueFileName((folder.path() / "missing.dxf").wstring());
    mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("missing.dxf"), std::string::npos);
    EXPECT_EQ(m_drawing.entities.size(), 4u);
    EXPECT_EQ(m_drawing.entities.front().get(), first);
    (void)wnd;
}

namespace {

// The number of boundary vertices of each hatch, in list order.
std::vector<int> hatchVertexCounts(const drawing::DXF& d) {
    std::vector<int> counts;
    for (const auto& e : d.entities) {
        if (const auto* hatch = dynamic_cast<const drawing::ACAD_HATCH*>(e.get()))
            counts.push_back(int(hatch->boundary.polyline.x.size()));
    }
    return counts;
}

// Pixels that are not the black background.
int litPixels(const QImage& image) {
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) lit += (image.pixel(x, y) & 0xFFFFFFu) != 0 ? 1 : 0;
    return lit;
}

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differ;
}

}  // namespace

// A drawing of another program saved from the view menu under either
// filter reads back as it was shown: its solid hatches, whose polyline
// paths carry the external and derived flags besides the polyline flag,
// keep their boundaries and their fill.
TEST_F(CDxfWndSave, AForeignDrawingSavedFromTheMenuReadsBackAsShown) {
    const std::filesystem::path fixtures = dxfFixtureFolder();
    if (fixtures.empty()) GTEST_SKIP() << "no DXF fixtures";
    ASSERT_EQ(m_drawing.NewDxf(), 1);
    ASSERT_EQ(m_drawing.ReadDxfFile((fixtures / "hatches_1.dxf").string().c_str()), 1);
    const std::vector<int> paths = hatchVertexCounts(m_drawing);
    ASSERT_EQ(paths.size(), 10u);
    for (int n : paths) ASSERT_GE(n, 3);
    auto responder = std::make_shared<platform::ui::PopupMenuResponder>();
    platform::ui::ScopedPopupMenuResponder scoped(responder);
    CDxfWnd& wnd = window(true);
    const QImage shown = wnd.grab().toImage();
    const int lit = litPixels(shown);
    ASSERT_GT(lit, 2000);
    TestFolder folder;
    for (int filter : {1, 2}) {
        const std::filesystem::path file = folder.path() / (filter == 1 ? "r12.dxf" : "r2000.dxf");
        responder->queuePick(drawing::ID_DXF_SAVEDXF);
        m_boxes->queueFileName(file.wstring(), filter);
        mouse(QEvent::MouseButtonPress, {200, 200}, Qt::RightButton);
        drawing::DXF back;
        ASSERT_EQ(back.NewDxf(), 1);
        ASSERT_EQ(back.ReadDxfFile(file.string().c_str()), 1) << filter;
        EXPECT_EQ(hatchVertexCounts(back), paths) << filter;
        wnd.m_pDxf = &back;
        wnd.OnCommand(drawing::ID_DXF_FULL);
        const QImage reread = wnd.grab().toImage();
        wnd.m_pDxf = &m_drawing;
        // R12 keeps two decimals: edges may move by a pixel, no more.
        EXPECT_LE(differingPixels(shown, reread), lit / 50) << filter;
    }
    EXPECT_TRUE(Errors().empty());
}

// Drawings of dimensions that ezdxf wrote in R12, R2000, R2007 and R2018
// form, opened with Ctrl+double-click: every dimension is drawn from the
// block the file gives it and the multi-line texts of those blocks are said
// left out. Saved from the view menu in the R2000 form, the drawing reads
// back with the file's dimension styles (the text style the file names by
// handle, the variables it leaves out at the values DXF gives them) and is
// drawn as it was shown.
TEST_F(CDxfWndSave, DimensionsOfOtherProgramsAreShownAndSavedWithTheirStyles) {
    auto responder = std::make_shared<platform::ui::PopupMenuResponder>();
    platform::ui::ScopedPopupMenuResponder scoped(responder);
    CDxfWnd& wnd = window(true);
    TestFolder folder;
    for (const char* name : {"dimensions_r12.dxf", "dimensions_r2000.dxf", "dimensions_r2007.dxf",
                             "dimensions_r2018.dxf"}) {
        SCOPED_TRACE(name);
        const bool r12 = std::string(name) == "dimensions_r12.dxf";
        m_boxes->clear();
        openByDoubleClick(dataFile(name));
        int dimensions = 0;
        for (const auto& entity : m_drawing.entities) {
            if (entity->GetType() != drawing::kAcadDimension) continue;
            ++dimensions;
            const CFRect e = entity->GetExtents();
            EXPECT_LT(e.xMin, e.xMax);
        }
        EXPECT_EQ(dimensions, r12 ? 8 : 9);
        EXPECT_EQ(Errors(), r12 ? std::vector<std::string>{}
                                : std::vector<std::string>{"跳过了 9 个 MTEXT 实体 !"});
        const QImage shown = wnd.grab().toImage();
        const int lit = litPixels(shown);
        // Thin lines of nine dimensions fitted to the window.
        ASSERT_GT(lit, 300);

        const std::filesystem::path file = folder.path() / (std::string("saved_") + name);
        responder->queuePick(drawing::ID_DXF_SAVEDXF);
        m_boxes->queueFileName(file.wstring(), 2);
        mouse(QEvent::MouseButtonPress, {200, 200}, Qt::RightButton);
        drawing::DXF back;
        ASSERT_EQ(back.NewDxf(), 1);
        ASSERT_EQ(back.ReadDxfFile(file.string().c_str()), 1);
        const int site = back.FindDimStyleIndex("SITE");
        const int bare = back.FindDimStyleIndex("BARE");
        ASSERT_GE(site, 0);
        ASSERT_GE(bare, 0);
        EXPECT_EQ(back.dimStyles[std::size_t(site)].DIMTXSTY, r12 ? "Standard" : "Narrow");
        EXPECT_EQ(back.dimStyles[std::size_t(bare)].DIMTXT, 2.5);
        EXPECT_EQ(back.dimStyles[std::size_t(bare)].DIMTAD, 1);
        wnd.m_pDxf = &back;
        wnd.OnCommand(drawing::ID_DXF_FULL);
        const QImage reread = wnd.grab().toImage();
        wnd.m_pDxf = &m_drawing;
        EXPECT_LE(differingPixels(shown, reread), lit / 50);
    }
}

// A drawing of a mesh modeller opened with Ctrl+double-click: no TABLES
// section, its lines and faces on a layer no table lists, by layer. The
// window draws them in that layer's colour 7 (white on black) at every
// paint, zoom and move, without a note per entity, as other programs show
// the file.
TEST_F(CDxfWndSave, ADrawingWhoseLayersNoTableListsIsShown) {
    TestFolder folder;
    const std::string text =
        Lines({"  0", "SECTION", "  2", "HEADER", "999", "made by a mesh modeller", "  0", "ENDSEC", "  0", "SECTION",
               "  2", "ENTITIES", "  0", "LINE", "  8", "Meshes", " 10", "0.0", " 20", "0.0", " 30", "0.0", " 11",
               "10.0", " 21", "0.0", " 31", "0.0", "  0", "LINE", "  8", "Meshes", " 10", "0.0", " 20", "10.0", " 30",
               "0.0", " 11", "10.0", " 21", "10.0", " 31", "0.0", "  0", "3DFACE", "  8", "MESHES", " 10", "2.0", " 20",
               "2.0", " 30", "0.0", " 11", "8.0", " 21", "2.0", " 31", "0.0", " 12", "8.0", " 22", "8.0", " 32", "0.0",
               " 13", "2.0", " 23", "8.0", " 33", "0.0", "  0", "ENDSEC", "  0", "EOF"});
    const std::filesystem::path file = folder.path() / "mesh.dxf";
    WriteBytes(file, text);
    CDxfWnd& wnd = window(true);
    openByDoubleClick(file);
    ASSERT_EQ(m_drawing.entities.size(), 3u);
    EXPECT_NEAR(wnd.m_view.scale, 400.0f / (10.0f * 1.02f), 1e-3f);
    const QImage shown = wnd.grab().toImage();
    // Two lines across the fitted window and the face's four edges.
    int white = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) white += (shown.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;
    EXPECT_GT(white, 2 * 300);
    EXPECT_EQ(litPixels(shown), white);
    wheel({200, 200}, 120);
    paint();
    wnd.OnCommand(drawing::ID_DXF_FULL);
    EXPECT_EQ(differingPixels(shown, wnd.grab().toImage()), 0);
    EXPECT_FALSE(Contains(Notes(), "找不到层"));
    EXPECT_TRUE(Errors().empty());
}

// A drawing of another program holding a red TRACE, a band 10 wide and 5
// high, opened with Ctrl+double-click on a white background: it is read as
// a solid and shown filled across the fitted window, without a note that
// something was left out.
TEST_F(CDxfWndSave, ATraceIsShownFilledAsASolid) {
    TestFolder folder;
    const std::string text =
        Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "TRACE", "  8", "0", " 62", "1", " 10", "0.0", " 20", "0.0",
               " 30", "0.0", " 11", "10.0", " 21", "0.0", " 31", "0.0", " 12", "0.0", " 22", "5.0", " 32", "0.0", " 13",
               "10.0", " 23", "5.0", " 33", "0.0", "  0", "ENDSEC", "  0", "EOF"});
    const std::filesystem::path file = folder.path() / "trace.dxf";
    WriteBytes(file, text);
    CDxfWnd& wnd = window(true);
    wnd.m_crBackground = platform::draw::rgb(255, 255, 255);
    openByDoubleClick(file);
    ASSERT_EQ(m_drawing.entities.size(), 1u);
    EXPECT_EQ(m_drawing.entities[0]->GetType(), drawing::kAcadSolid);
    const QImage shown = wnd.grab().toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) red += (shown.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u ? 1 : 0;
    // The band fitted to the window's width: about 390 by 195 pixels.
    const float scale = wnd.m_view.scale;
    EXPECT_GT(red, int(0.9f * (10 * scale) * (5 * scale)));
    EXPECT_TRUE(Errors().empty());
}

// A drawing of another program whose tables leave names out: its LTYPE
// table lists only a dashed linetype, which its layer's CONTINUOUS and a
// line's HIDDEN are not (or the line is by block, outside any block); its
// STYLE table lists STANDARD, but not the style of its text. Opened with
// Ctrl+double-click, both lines are drawn solid across the window and the
// text is drawn between them, without a missing-style note, as other
// programs show the file.
TEST_F(CDxfWndSave, ADrawingWhoseStylesAndLinetypesNoTableListsIsShown) {
    for (const std::string lineType : {"HIDDEN", "BYBLOCK"}) {
        SCOPED_TRACE(lineType);
        TestFolder folder;
        const std::string text =
            Lines({"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LTYPE", " 70", "1", "  0", "LTYPE",
                   "  2", "DASHED", " 70", "0", "  3", "__ __ __", " 72", "65", " 73", "2", " 40", "4.0", " 49", "2.0",
                   " 49", "-2.0", "  0", "ENDTAB", "  0", "TABLE", "  2", "LAYER", " 70", "1", "  0", "LAYER", "  2",
                   "0", " 70", "0", " 62", "7", "  6", "CONTINUOUS", "  0", "ENDTAB", "  0", "TABLE", "  2", "STYLE",
                   " 70", "1", "  0", "STYLE", "  2", "STANDARD", " 70", "0", " 40", "0.0", " 41", "1.0", " 50", "0.0",
                   " 71", "0", " 42", "2.5", "  3", "txt", "  4", "", "  0", "ENDTAB", "  0", "ENDSEC", "  0",
                   "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8", "0", " 10", "0.0", " 20", "0.0", " 30", "0.0",
                   " 11", "10.0", " 21", "0.0", " 31", "0.0", "  0", "LINE", "  8", "0", "  6", lineType.c_str(),
                   " 10", "0.0", " 20", "10.0", " 30", "0.0", " 11", "10.0", " 21", "10.0", " 31", "0.0", "  0",
                   "TEXT", "  8", "0", " 10", "2.0", " 20", "4.0", " 30", "0.0", " 40", "2.0", "  1", "ABC", "  7",
                   "Labels", "  0", "ENDSEC", "  0", "EOF"});
        const std::filesystem::path file = folder.path() / "survey.dxf";
        WriteBytes(file, text);
        CDxfWnd& wnd = window(true);
        openByDoubleClick(file);
        ASSERT_EQ(m_drawing.entities.size(), 3u);
        auto check = [&](const QImage& shown) {
            // The two rows with the most white are the lines, each drawn whole.
            std::vector<std::pair<int, int>> rows;  // (white pixels, row)
            for (int y = 0; y < shown.height(); ++y) {
                int white = 0;
                for (int x = 0; x < shown.width(); ++x)
                    white += (shown.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;
                rows.emplace_back(white, y);
            }
            std::sort(rows.rbegin(), rows.rend());
            const int bottom = std::max(rows[0].second, rows[1].second);
            const int top = std::min(rows[0].second, rows[1].second);
            EXPECT_GT(rows[1].first, 360);
            EXPECT_GT(bottom - top, 300);
            // The text lies between them, clear of their strokes.
            int between = 0;
            for (int y = top + 5; y < bottom - 5; ++y)
                for (int x = 0; x < shown.width(); ++x) between += (shown.pixel(x, y) & 0xFFFFFFu) != 0 ? 1 : 0;
            EXPECT_GT(between, 30);
        };
        const QImage shown = wnd.grab().toImage();
        check(shown);
        wheel({200, 200}, 120);
        paint();
        wnd.OnCommand(drawing::ID_DXF_FULL);
        const QImage refitted = wnd.grab().toImage();
        check(refitted);
        EXPECT_EQ(differingPixels(shown, refitted), 0);
        EXPECT_FALSE(Contains(Notes(), "找不到字型"));
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(CDxfWndSave, ASlideIsSavedThroughADrawingMadeFromIt) {
    TestFolder folder;
    CDxfWnd& wnd = window(true);
    OneLineSlide slide;
    wnd.m_pSlide = &slide;
    m_boxes->queueFileName((folder.path() / "slide").wstring(), 1);
    wnd.OnCommand(drawing::ID_DXF_SAVEDXF);
    const std::string text = ReadBytes(folder.path() / "slide.DXF");
    EXPECT_NE(text.find("LINE"), std::string::npos);
    EXPECT_NE(text.find("HZ"), std::string::npos);
    wnd.m_pSlide = nullptr;
}

TEST_F(CDxfWndMenu, OnlyAPlacedWindowHasTheZoomToolbar) {
    m_wnd = std::make_unique<CDxfWnd>();
    m_wnd->m_bToolbar = 1;
    m_wnd->Create({10, 10, 410, 410}, m_owner.get(), 1200);
    EXPECT_EQ(m_wnd->m_bToolbar, 0);
    EXPECT_EQ(platform::ui::findControl(m_wnd.get(), CDxfWnd::kZoomToolbarId), nullptr);

    m_wnd = std::make_unique<CDxfWnd>();
    m_wnd->m_bToolbar = 1;
    auto* mark = new QWidget(m_owner.get());
    mark->setGeometry(10, 10, 400, 400);
    platform::ui::setControlId(mark, 1200);
    drawing::PlaceDxfWndOnControl(m_owner.get(), m_wnd.get(), 1200, 1);
    auto* toolbar = qobject_cast<QToolBar*>(platform::ui::findControl(m_wnd.get(), CDxfWnd::kZoomToolbarId));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->geometry(), QRect(400 - 180, -6, 405, 23));
    for (QAction* action : toolbar->actions()) {
        if (action->data().toInt() == drawing::ID_DXF_PAN) action->trigger();
    }
    EXPECT_EQ(m_wnd->m_nMode, 2);
    m_owner->show();
    m_wnd->resize(500, 400);
    EXPECT_EQ(toolbar->geometry().x(), 500 - 180);
}

TEST_F(CDxfWndView, APictureFileIsDrawnIntoTheClientAreaOnce) {
    TestFolder folder;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const auto file = folder.path() / "pic.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    CDxfWnd& wnd = window(true);
    EXPECT_EQ(wnd.DrawPictureFile(file.string().c_str()), 1);
    QImage shown = wnd.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(200, 380)), QColor(Qt::green));
    shown = wnd.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(200, 380)), QColor(Qt::black));
    // A file that is no picture draws nothing.
    WriteBytes(folder.path() / "bad.png", "no picture");
    EXPECT_EQ(wnd.DrawPictureFile((folder.path() / "bad.png").string().c_str()), 1);
    shown = wnd.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(200, 380)), QColor(Qt::black));
}

// ---- slides and metafiles ------------------------------------------------------------

TEST_F(CDxfWndContent, ASlideFileIsOpenedFittedAndCopiedIntoADrawing) {
    TestFolder folder;
    const auto file = folder.path() / "part.sld";
    WriteBytes(file, slidetest::SldWriter().colour(2).vector(10, 20, 110, 70).end().bytes());
    CDxfWnd& wnd = window(true);
    drawing::SlideDrawing slide;
    slide.AddLine(0, 0, 1, 1);  // replaced by what the file holds
    wnd.m_pSlide = &slide;
    openByDoubleClick(file);
    ASSERT_EQ(slide.Items().size(), 2u);
    const CFRect e = wnd.GetExtents();
    EXPECT_EQ(e.xMin, 10.0f);
    EXPECT_EQ(e.yMax, 70.0f);
    EXPECT_NEAR(wnd.m_view.scale, 400.0f / (100.0f * 1.02f), 1e-3f);
    paint();
    EXPECT_EQ(slide.scale, wnd.m_view.scale);
    EXPECT_EQ(slide.originX, wnd.m_view.origin[0]);

    std::unique_ptr<drawing::DXF> copy(wnd.GetDrawingCopy());
    ASSERT_NE(copy, nullptr);
    const auto* line = dynamic_cast<const drawing::ACAD_LINE*>(copy->entities.back().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->color, 2);
    wnd.m_pSlide = nullptr;
}

TEST_F(CDxfWndContent, AMetafileIsOpenedAndDrawnFittedIntoTheWindow) {
    // A blue square filling the picture's window.
    platform::draw::Metafile records;
    records.records() = {
        {platform::draw::META_SETWINDOWEXT, {100, 100}},
        {platform::draw::META_CREATEBRUSHINDIRECT, {0, 0, 0xFF, 0}},
        {platform::draw::META_SELECTOBJECT, {0}},
        {platform::draw::META_POLYGON, {4, 0, 0, 100, 0, 100, 100, 0, 100}},
    };
    TestFolder folder;
    const auto file = folder.path() / "square.wmf";
    WriteBytes(file, records.toBytes());
    CDxfWnd& wnd = window(true);
    drawing::WmfPicture picture;
    wnd.m_pMetafile = &picture;
    m_boxes->queueFileName(file.wstring());
    EXPECT_EQ(wnd.OpenFile(), 1);
    EXPECT_TRUE(picture.IsLoaded());
    wnd.RefreshView();
    const CFRect e = wnd.GetExtents();
    EXPECT_EQ(e.xMax, 400.0f);
    EXPECT_EQ(e.yMin, -400.0f);
    // 400 x 300 pixels (no placeable header) fitted into 400 x 400: bands
    // above and below.
    const QImage shown = wnd.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(200, 200)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shown.pixel(200, 20)), QColor(Qt::black));
    wnd.m_pMetafile = nullptr;
}

// A slide or metafile file that cannot be read is said once and leaves the
// picture shown, and its view, as they were.
TEST_F(CDxfWndContent, ASlideOrMetafileThatCannotBeReadLeavesThePictureShown) {
    TestFolder folder;
    const auto bad = folder.path() / "bad.bin";
    WriteBytes(bad, "neither a slide nor a metafile");
    CDxfWnd& wnd = window(true);

    const auto slideFile = folder.path() / "part.sld";
    WriteBytes(slideFile, slidetest::SldWriter().colour(2).vector(10, 20, 110, 70).end().bytes());
    drawing::SlideDrawing slide;
    wnd.m_pSlide = &slide;
    m_boxes->queueFileName(slideFile.wstring());
    mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(slide.Items().size(), 2u);
    const float slideScale = wnd.m_view.scale;
    m_boxes->queueFileName(bad.wstring());
    mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(slide.Items().size(), 2u);
    EXPECT_EQ(wnd.m_view.scale, slideScale);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("bad.bin"), std::string::npos);
    wnd.m_pSlide = nullptr;

    platform::draw::Metafile records;
    records.records() = {
        {platform::draw::META_SETWINDOWEXT, {100, 100}},
        {platform::draw::META_CREATEBRUSHINDIRECT, {0, 0, 0xFF, 0}},
        {platform::draw::META_SELECTOBJECT, {0}},
        {platform::draw::META_POLYGON, {4, 0, 0, 100, 0, 100, 100, 0, 100}},
    };
    const auto square = folder.path() / "square.wmf";
    WriteBytes(square, records.toBytes());
    drawing::WmfPicture picture;
    wnd.m_pMetafile = &picture;
    m_boxes->queueFileName(square.wstring());
    ASSERT_EQ(wnd.OpenFile(), 1);
    wnd.RefreshView();
    m_boxes->queueFileName(bad.wstring());
    EXPECT_EQ(wnd.OpenFile(), 0);
    EXPECT_TRUE(picture.IsLoaded());
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_EQ(QColor(wnd.grab().toImage().pixel(200, 200)), QColor(Qt::blue));
    wnd.m_pMetafile = nullptr;
}
