// The 3-D view's commands that turn the camera: the ten view directions,
// pan, zoom, orbit, look around and centring on the selection.
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/ViewCommandSupport.h"

#include "viewer/common/EntityHelpers.h"

#include "database/HvGsInterface.h"
#include "database/RkDbExtents.h"
#include "database/RkGsView.h"
#include "runtime/HvEdCommandLine.h"

namespace {

using Kind = ViewCommandKind;

// Split-button ids. A command row names the button it sits under, and kNavigationSplits lists that
// button's members, so a command moved between buttons has to be changed in both tables.
constexpr int kViewSplit = 33109;
constexpr int kZoomSplit = 33116;
constexpr int kOrbitSplit = 33117;
constexpr int kLookSplit = 33155;

// The kind of a row decides which of its last fields are filled: text commands carry a command
// string, handlers an empty list and a lambda that calls the view, and commands under construction
// neither. Rows with empty braces in second place, 32822 and 32790, belong to no split button.
constexpr ViewCommand kNavigationCommands[] = {
    {32803, {kViewSplit, L"视图", L"视图：俯视", L"俯视视图。"}, Kind::TextCommands, {L"operView top"}},
    {32813, {kViewSplit, L"视图", L"视图：仰视", L"仰视视图。"}, Kind::TextCommands, {L"operView bottom"}},
    {32801, {kViewSplit, L"视图", L"视图：左视", L"左视视图。"}, Kind::TextCommands, {L"operView left"}},
    {32814, {kViewSplit, L"视图", L"视图：右视", L"右视视图。"}, Kind::TextCommands, {L"operView right"}},
    {32815, {kViewSplit, L"视图", L"视图：前视", L"前视视图。"}, Kind::TextCommands, {L"operView front"}},
    {32816, {kViewSplit, L"视图", L"视图：后视", L"后视视图。"}, Kind::TextCommands, {L"operView back"}},
    {32817, {kViewSplit, L"视图", L"视图：西南等轴测", L"西南等轴测视图。"}, Kind::TextCommands,
     {L"operView leftfront"}},
    {32818, {kViewSplit, L"视图", L"视图：东南等轴测", L"东南等轴测视图。"}, Kind::TextCommands,
     {L"operView rightfront"}},
    {32819, {kViewSplit, L"视图", L"视图：东北等轴测视图", L"东北等轴测视图。"}, Kind::TextCommands,
     {L"operView rightback"}},
    {32820, {kViewSplit, L"视图", L"视图：西北等轴测视图", L"西北等轴测视图。"}, Kind::TextCommands,
     {L"operView leftback"}},
    {32822, {}, Kind::TextCommands, {L"ModeTrans "}},
    {32824, {kZoomSplit, L"缩放窗口", L"缩放窗口", L"缩放显示矩形窗口制定的区域。"}, Kind::TextCommands,
     {L"ModeFrameScale "}},
    {32823, {kZoomSplit, L"缩放", L"放大/缩小", L"更改模型的缩放比例。"}, Kind::TextCommands, {L"ModeadjustEye"}},
    {32826, {kZoomSplit, L"缩放对象", L"缩放选定对象", L"缩放相机以使选定项目填充场景视图。"}, Kind::Handler, {},
     [](CStrataviewView& view) { view.OnZoomSelection(); }},
    {32827, {kZoomSplit, L"缩放全部", L"缩放全部", L"缩小以显示整个场景。"}, Kind::Handler, {},
     [](CStrataviewView& view) { view.OnZoomAll(); }},
    {32832, {kOrbitSplit, L"约束观察", L"受约束的动态观察", L"围绕上方向矢量旋转模型，就好像坐在转盘上一样。"},
     Kind::TextCommands, {L"ModeEngageRotate"}},
    {32828, {kOrbitSplit, L"动态观察", L"动态观察", L"围绕模型的焦点移动相机。"}, Kind::TextCommands,
     {L"ModeDynamicRotate"}},
    {32833, {kLookSplit, L"环视", L"环视", L"从当前相机位置环视场景。"}, Kind::UnderConstruction},
    {32835, {kLookSplit, L"观察", L"观察", L"观察场景中的某个特定点。相机移动以与该点对齐。"},
     Kind::UnderConstruction},
    {32836, {kLookSplit, L"焦点", L"焦点", L"观察场景中的某个特定点，直到下次单击鼠标。相机保持处于原位。"},
     Kind::UnderConstruction},
    {32790, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnCentreSelection(); }},
};

// Each row holds the button's id, one command, and the list of its members. That command is
// repeated in the list: 32817 stands second for the view button and again among its ten
// directions.
constexpr ViewSplitButton kNavigationSplits[] = {
    {kViewSplit, 32817, {32803, 32813, 32801, 32814, 32815, 32816, 32817, 32818, 32819, 32820}},
    {kZoomSplit, 32823, {32824, 32823, 32826, 32827}},
    {kOrbitSplit, 32832, {32832, 32828}},
    {kLookSplit, 32833, {32833, 32835, 32836}},
};

}  // namespace

// The spans point into the constexpr arrays above, which live as long as the program, so a caller
// may keep them.
std::span<const ViewCommand> NavigationCommandTable() { return kNavigationCommands; }
std::span<const ViewSplitButton> NavigationSplitButtons() { return kNavigationSplits; }

void CStrataviewView::OnZoomSelection() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    if (selection.isEmpty()) return;
    // The first entity's bounds replace the unit box, later ones grow it; a
    // first entity without bounds leaves the unit box in.
    RkDbExtents box;
    for (int32_t i = 0; i < selection.length(); ++i) {
        OpenedViewEntity entity(selection[i], KtDb::kForRead);
        RkDbExtents bounds;
        // An entity that cannot be opened or reports no bounds adds nothing to the box.
        if (!entity || !entity->bounds(bounds)) continue;
        if (i == 0) box = bounds;
        else box.addExt(bounds);
    }
    // The camera is fitted once, to the box of the whole selection, and not once per entity.
    // Without a view the command does nothing.
    if (RkGsView* view = hvgsGetGsView(0, 0)) view->zoomExtents(box.minPoint(), box.maxPoint());
}

void CStrataviewView::OnZoomAll() {
    RkGsView* view = hvgsGetGsView(0, 0);
    // Leaving here also skips the redraw, which would have no new camera to show.
    if (!view) return;
    view->home(1.0);
    // The view draws on demand: the fitted camera shows with the next frame,
    // which nothing else asks for after a ribbon click.
    hvedCommand(L"redrawall");
}

void CStrataviewView::OnCentreSelection() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    // Checked before the extents are taken, so the camera is not sent to the centre of a box that
    // no entity has filled.
    if (selection.isEmpty()) return;
    RkGsView* view = hvgsGetGsView(0, 0);
    if (!view) return;
    // The middle of the common box, not the average of the entities: extents from (0, 0, 0) to
    // (10, 4, 2) give (5, 2, 1).
    const RkGePoint centre = GetEntitiesExtents(selection).mcenter();
    view->centerOnPoint(centre.x, centre.y, centre.z);
    // As in OnZoomAll, the moved camera shows only with a new frame.
    hvedCommand(L"redrawall");
}
