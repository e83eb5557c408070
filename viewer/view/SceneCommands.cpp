// The 3-D view's section, light and render-mode commands, the sky box, the
// background colour and saving a viewpoint, with the frame-line commands of
// the "框线" panel and the update handlers of these buttons.
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/ViewCommandSupport.h"

#include "viewer/libraries/CrkSkyBoxSetDlg.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/FramePanes.h"

#include "database/HvGsInterface.h"
#include "database/RkGsView.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "platform/os/Prompt.h"
#include "platform/ui/ColorRef.h"
#include "platform/ui/ModalRun.h"
#include "runtime/HvEdCommandLine.h"

#include <QColorDialog>

namespace {

using Kind = ViewCommandKind;

constexpr int kLightSplit = 33153;
constexpr int kRenderSplit = 33154;

constexpr ViewCommand kSceneCommands[] = {
    // Section.
    {32883, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnSectionToggle(); }},
    {32885, {}, Kind::TextCommands, {L"StartPlaneClip"}},
    // Box mode starts dragging without touching the section flag.
    {32887, {}, Kind::TextCommands, {L"Drag_Start", L"ModeEngageRotate"}},
    // Light modes.
    {32870, {kLightSplit, L"全光源", L"全光源", L"使用最高质量光源。"}, Kind::UnderConstruction},
    {32872,
     {kLightSplit, L"场景光源", L"场景光源",
      L"仅使用的原始CAD文件中制定的光源。如果没有可使用光源，则将改为使用两个默认的相对光源。"},
     Kind::UnderConstruction},
    {32873, {kLightSplit, L"头光源", L"头光源", L"使用直接从相机的位置照射的光源。"}, Kind::UnderConstruction},
    {32874, {kLightSplit, L"无光源", L"无光源", L"不实用光源。使用平面颜色渲染所有几何图形。"},
     Kind::UnderConstruction},
    // Render modes: shaded and wire frame send the same interaction mode.
    {32875, {kRenderSplit, L"完全渲染", L"完全渲染", L"使用完全质量显示图形，包括材质。"}, Kind::UnderConstruction},
    {32876, {kRenderSplit, L"着色", L"着色", L"使用着色曲面显示几何图形，不包含纹理。"}, Kind::Handler, {},
     [](CStrataviewView& view) { view.OnRenderMode(false); }},
    {32877, {kRenderSplit, L"线框", L"线框", L"使用线框轮廓显示几何图形。"}, Kind::Handler, {},
     [](CStrataviewView& view) { view.OnRenderMode(true); }},
    {32878, {kRenderSplit, L"隐藏线", L"隐藏线", L"在着色曲面上使用线框轮廓显示几何图形。"},
     Kind::UnderConstruction},
    // Scene.
    {33051, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnSkyBox(); }},
    {32998, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnBackgroundColor(); }},
    {32869, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnSaveViewpoint(); }},
    // Frame lines (FrameLineCommands.cpp).
    {33162, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnFrameLinesCheck(); }},
    {33163, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnFrameLinesRecompute(); }},
    {32997, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnFrameLinesDelete(); }},
};

constexpr ViewSplitButton kSceneSplits[] = {
    {kLightSplit, 32870, {32872, 32873, 32874}},
    {kRenderSplit, 32875, {32876, 32877, 32878}},
};

// The section tick, the frame-line buttons and the roaming buttons.
constexpr int kSceneUpdatedCommands[] = {32883, 33162, 33163, 32997, 33168, 33169, 33170,
                                         33171, 33172, 33173, 33009};

}  // namespace

std::span<const ViewCommand> SceneCommandTable() { return kSceneCommands; }
std::span<const ViewSplitButton> SceneSplitButtons() { return kSceneSplits; }
std::span<const int> SceneUpdatedCommands() { return kSceneUpdatedCommands; }

void CStrataviewView::OnSectionToggle() {
    hvedCommand(m_sectionActive == 0 ? L"Drag_Start" : L"Drag_Stop");
    m_sectionActive = m_sectionActive == 0 ? 1 : 0;
    hvedCommand(L"ModeEngageRotate");
}

void CStrataviewView::EndSection() {
    if (m_sectionActive != 0) OnSectionToggle();
}

void CStrataviewView::OnRenderMode(bool wireframe) {
    // "ModeShader" switches the drawing between filled and lines. Sent when
    // the view already draws the way the user chose, it turned a shaded view
    // into lines on 着色 (and a wire frame filled on 线框); it is sent only
    // to change the drawing.
    constexpr int kWireframeWorkMode = 2;
    if (const auto* drawn = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0)))
        if ((drawn->workMode() == kWireframeWorkMode) == wireframe) return;
    hvedCommand(L"ModeShader");
}

void CStrataviewView::OnSkyBox() {
    CrkSkyBoxSetDlg chooser(this);
    if (platform::ui::runModal(chooser) != platform::IDOK) return;
    RkGsView* view = hvgsGetGsView(0, 0);
    if (!view) return;
    view->removeSkyBox();
    if (!chooser.choice().empty()) view->setSkyBox(chooser.choice().c_str());
}

void CStrataviewView::OnBackgroundColor() {
    QColorDialog dialog(QColor(0, 0, 0), this);
    if (platform::ui::runModal(dialog) != QDialog::Accepted) return;
    RkGsView* view = hvgsGetGsView(0, 0);
    if (!view) return;
    const uint32_t colour = platform::ui::colorRefOf(dialog.currentColor());
    view->setBlockColor(&colour);
}

void CStrataviewView::OnSaveViewpoint() {
    if (FramePanes* panes = m_frame ? m_frame->panes() : nullptr) panes->AddViewpoint();
}

bool CStrataviewView::OnUpdateSceneCommand(int id, CommandUi& ui) const {
    switch (id) {
    case 32883:
        ui.checked = m_sectionActive != 0;
        return true;
    case 33162:
        ui.checked = m_frameLinesShown != 0;
        return true;
    case 33163:
    case 32997: {
        HvDbObjectIdArray own;
        ui.enabled = !SelectionForUpdate(own).isEmpty();
        return true;
    }
    default:
        return OnUpdateRoamCommand(id, ui);
    }
}
