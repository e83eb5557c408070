/*
 * Checks how the view base class reacts to mode changes, box queries, naming and window messages,
 * using the plain base and two subclasses written here. One subclass turns each request to the
 * window system into recorded text and answers tracking queries from a field the test sets. The
 * other supplies a visible field and a view matrix, so the box query has something to measure
 * against. Views are built inside the tests, and no state passes from one test to the next.
 */
#include "database/CRKVNViewKernelBase.h"
#include "database/HvWindowMessage.h"
#include "geometry/RkGeBox.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A view that records its mode switches and the window services it asks for,
// and whose window system answers what the test sets.
class RecordingView : public CRKVNViewKernelBase {
public:
    // Both modes are kept as ints, so a test can list the expected pairs as plain numbers such as
    // {3, 5}.
    void OnSwitchViewMode(_RkWorkMode from, _RkWorkMode to) override { switches.emplace_back(from, to); }

    std::vector<std::pair<int, int>> switches;
    std::vector<std::wstring> windowTexts;
    std::vector<std::wstring> calls;
    // What the tracking query answers. The recorder never updates it when tracking is asked for,
    // so a test sets it before sending a message.
    MouseTracking tracking;
    // Only the address matters: it serves as this view's window handle, and no two live views
    // share it.
    char window = 0;

protected:
    void* viewWindow() const override { return const_cast<char*>(&window); }
    void setWindowText(const wchar_t* text) override { windowTexts.emplace_back(text); }
    MouseTracking queryMouseTracking() const override { return tracking; }
    void sendViewMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        calls.push_back(L"send " + std::to_wstring(message) + L" " + std::to_wstring(wParam) + L" " +
                        std::to_wstring(lParam));
    }
    // Writes "own" or "other" instead of the pointer, because an address differs from run to run
    // and could not be compared with a fixed text.
    void trackMouse(void* target, uint32_t flags, uint32_t hoverTime) override {
        calls.push_back(std::wstring(L"track ") + (target == &window ? L"own " : L"other ") + std::to_wstring(flags) +
                        L" " + std::to_wstring(hoverTime));
    }
};

// A view with a visible field of (-1, 1) × (-1, 1) whose view matrix moves
// points by (-10, 0, 0).
class FieldView : public CRKVNViewKernelBase {
public:
    void GetViewSpaceField(double& xMin, double& xMax, double& yMin, double& yMax) override {
        xMin = -1.0;
        xMax = 1.0;
        yMin = -1.0;
        yMax = 1.0;
    }
    // A point at x = 10 lands at x = 0, so it is boxes around (10, 0) that fall into the field,
    // not boxes around the origin.
    RkGeMatrix GetViewMatrix() override {
        RkGeMatrix matrix;
        matrix.setToTranslation(RkGeVector(-10.0, 0.0, 0.0));
        return matrix;
    }
};

}  // namespace

TEST(ViewKernelBaseTest, WorkModeChangesAreReportedExceptTheFirst) {
    RecordingView view;
    EXPECT_EQ(view.getWorkMode(), 0);
    struct Step {
        int mode;
        std::vector<std::pair<int, int>> switches;
    };
    // The view lives through all the steps and its record is not cleared, so each row lists every
    // switch reported up to then, not just the new one.
    const Step steps[] = {
        {3, {}},                // away from "no mode": not reported
        {5, {{3, 5}}},          // a change
        {5, {{3, 5}}},          // the same mode again: nothing
        {0, {{3, 5}, {5, 0}}},  // back to 0 is a change like any other
        {7, {{3, 5}, {5, 0}}},  // away from 0 again: not reported
    };
    for (const Step& step : steps) {
        view.setWorkMode(static_cast<_RkWorkMode>(step.mode));
        EXPECT_EQ(view.getWorkMode(), step.mode);
        EXPECT_EQ(view.switches, step.switches) << "after mode " << step.mode;
    }
}

TEST(ViewKernelBaseTest, TheBaseAnswersNeutrally) {
    CRKVNViewKernelBase view;
    EXPECT_EQ(view.getOsgViewer(), nullptr);
    EXPECT_EQ(view.getOsgModel(), nullptr);
    EXPECT_EQ(view.getDataSubset(), nullptr);
    EXPECT_EQ(view.getStateManager(), nullptr);
    EXPECT_EQ(view.GetViewState(), 0);
    EXPECT_EQ(view.GetMainFrameWnd(), nullptr);
    EXPECT_EQ(view.GetCoordinate(), nullptr);
    EXPECT_EQ(view.GetViewMatrix(), RkGeMatrix::kIdentity);
    EXPECT_EQ(view.GetProjectionMatrix(), RkGeMatrix::kIdentity);
    EXPECT_EQ(view.GetWindowMatrix(), RkGeMatrix::kIdentity);
    // Starts from 5 so that the zeros checked below must have been written by the call.
    double field[4] = {5, 5, 5, 5};
    view.GetViewSpaceField(field[0], field[1], field[2], field[3]);
    for (double value : field) EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(view.viewName().empty());
}

TEST(ViewKernelBaseTest, TheBaseViewContainsNoBox) {
    CRKVNViewKernelBase view;
    // The base field is zero on all four sides, so nothing lies strictly between its limits:
    // neither the single point at the origin nor a corner of the two larger boxes.
    const RkGeBox boxes[] = {RkGeBox(RkGePoint(-1, -1, -1), RkGePoint(1, 1, 1)),
                             RkGeBox(RkGePoint(0, 0, 0), RkGePoint(0, 0, 0)),
                             RkGeBox(RkGePoint(-1e6, -1e6, 0), RkGePoint(1e6, 1e6, 1))};
    for (const RkGeBox& box : boxes) EXPECT_EQ(view.TestIntersectOrContain(box), 0);
}

TEST(ViewKernelBaseTest, ABoxWithACornerStrictlyInsideTheDerivedFieldIsFound) {
    FieldView view;
    struct Case {
        const char* name;
        RkGePoint low, high;
        int expected;
    };
    // The view matrix takes 10 from x before the comparison. The corner (10.5, 0.5) becomes (0.5,
    // 0.5) and counts; (9, -1) becomes (-1, -1), which is on the edge and does not. The last box
    // becomes x from -10 to 10 and y from -5 to 5: it covers the whole field but has no corner in
    // it, so the answer is 0.
    const Case cases[] = {
        {"inside", {9.5, -0.5, 0}, {10.5, 0.5, 3}, 1},
        {"one corner inside", {10.5, 0.5, 0}, {15, 5, 1}, 1},
        {"corners on the edges", {9, -1, 0}, {11, 1, 1}, 0},
        {"inside before the view matrix only", {-0.5, -0.5, 0}, {0.5, 0.5, 1}, 0},
        {"corners outside around the field", {0, -5, 0}, {20, 5, 1}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(view.TestIntersectOrContain(RkGeBox(c.low, c.high)), c.expected) << c.name;
}

TEST(ViewKernelBaseTest, TheViewNameBecomesTheWindowText) {
    RecordingView view;
    view.SetViewName(L"三维视图");
    EXPECT_EQ(view.viewName(), L"三维视图");
    // A null name is stored as an empty one, and the window text is still set, which gives the
    // second, empty entry below.
    view.SetViewName(nullptr);
    EXPECT_EQ(view.viewName(), L"");
    EXPECT_EQ(view.windowTexts, (std::vector<std::wstring>{L"三维视图", L""}));
}

TEST(ViewKernelBaseTest, MouseMovesKeepHoverAndLeaveTrackingOn) {
    struct Case {
        const char* name;
        bool trackedHere;
        uint32_t flags;
        std::vector<std::wstring> calls;
    };
    // The recorder writes numbers in decimal, so these read "send 1794 0 0" and "track own 3
    // 4294967295".
    const std::wstring enter = L"send " + std::to_wstring(0x0702) + L" 0 0";
    const std::wstring track = L"track own 3 " + std::to_wstring(0xFFFFFFFFu);
    // The first case already has the hover flag but for another window, so the flags count only
    // when the tracked window is the view's own. The enter message is sent in that case alone; a
    // view tracked without hovering just renews its tracking.
    const Case cases[] = {
        {"another window tracked", false, CRKVNViewKernelBase::kTrackHover, {enter, track}},
        {"tracked for leaving only", true, CRKVNViewKernelBase::kTrackLeave, {track}},
        {"tracked for hovering", true, CRKVNViewKernelBase::kTrackHover | CRKVNViewKernelBase::kTrackLeave, {}},
    };
    for (const Case& c : cases) {
        RecordingView view;
        char otherWindow = 0;
        view.tracking.window = c.trackedHere ? &view.window : static_cast<void*>(&otherWindow);
        view.tracking.flags = c.flags;
        view.OnMouseMove(0, 10, 20);
        EXPECT_EQ(view.calls, c.calls) << c.name;
    }
}

TEST(ViewKernelBaseTest, OnlyMouseMovesAreTheViewsOwnMessages) {
    RecordingView view;
    // A null tracked window is not the view's own, so the move below makes both calls, the enter
    // message and the tracking request.
    view.tracking.window = nullptr;
    EXPECT_TRUE(view.handleViewMessage(HvWm::kMouseMove, 1, 0x00070005));
    EXPECT_EQ(view.calls.size(), 2u);
    // The u suffix is needed: a braced list in a range for must have elements of one type, and the
    // named messages are unsigned.
    for (uint32_t message : {HvWm::kPaint, HvWm::kLButtonDown, HvWm::kMouseWheel, 0x02A1u, 0x02A3u}) {
        view.calls.clear();
        EXPECT_FALSE(view.handleViewMessage(message, 0, 0)) << message;
        EXPECT_TRUE(view.calls.empty()) << message;
    }
}
