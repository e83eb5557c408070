// The 3-D view's roaming commands: the roam toggle that shows and hides the
// roaming context category, recording a walk into the roam folder's
// camera-path file, playing the roam chosen in the roaming pane, pausing,
// replaying and stopping it, and the two camera-path test buttons, with the
// update handlers of the roaming buttons.
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/ViewCommandSupport.h"

#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/FramePanes.h"
#include "viewer/shell/RibbonAccess.h"

#include "database/HvGsInterface.h"
#include "database/RkGsView.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/HvEdCommandLine.h"

#include <filesystem>
#include <system_error>

namespace {

using Kind = ViewCommandKind;

constexpr int kRoamSplit = 33118;
constexpr int kRoamContextId = 33008;
constexpr int kRoamSuspendButton = 33009;

constexpr ViewCommand kRoamingCommands[] = {
    {32837, {kRoamSplit, L"漫游", L"漫游", L"在模型中移动相机，就像在其中漫游一样。"}, Kind::Handler, {},
     [](CStrataviewView& view) { view.OnRoamToggle(); }},
    {32839, {kRoamSplit, L"飞行", L"飞行", L"在模型中移动相机，就像在飞行模拟器中一样。"}, Kind::UnderConstruction},
    {33168, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnRoamRecordStart(); }},
    {33169, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnRoamRecordEnd(); }},
    {33170, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnRoamPlay(); }},
    {33171, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnRoamPause(); }},
    {33172, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnRoamReplay(); }},
    {33173, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnRoamStop(); }},
    {kRoamSuspendButton, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnRoamSuspend(); }},
    {33010, {}, Kind::TextCommands, {L"Mode_3DWALKBYPATH 1"}},
    {33011, {}, Kind::TextCommands, {L"Mode_3DWALKBYPATH_HOME"}},
    {32879, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnAnimationCreate(); }},
    {32880, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnAnimationReplay(); }},
};

constexpr ViewSplitButton kRoamingSplits[] = {
    {kRoamSplit, 32837, {32839}},
};

// The roam folder of the application ("" when there is none).
std::wstring roamFolder() {
    const CStrataviewApp* app = CStrataviewApp::Instance();
    return app ? app->m_strRoamFolder : std::wstring();
}

}  // namespace

std::span<const ViewCommand> RoamingCommandTable() { return kRoamingCommands; }
std::span<const ViewSplitButton> RoamingSplitButtons() { return kRoamingSplits; }

platform::ui::RibbonCategory* CStrataviewView::RoamCategory() const {
    platform::ui::RibbonBar* ribbon = m_frame ? m_frame->ribbonBar() : nullptr;
    if (!ribbon) return nullptr;
    for (int i = 1; i < ribbon->categoryCount(); ++i) {
        platform::ui::RibbonCategory* category = ribbon->category(i);
        if (category && category->contextId() == kRoamContextId) return category;
    }
    return nullptr;
}

void CStrataviewView::OnRoamToggle() {
    platform::ui::RibbonCategory* category = RoamCategory();
    if (!category) return;
    platform::ui::RibbonBar* ribbon = m_frame->ribbonBar();
    if (category->isVisible()) {
        EndRoaming();
        ribbon->hideAllContexts();
        hvedCommand(L"ModeEngageRotate");
        ribbon->recalcLayout();
    } else {
        m_frame->ShowContextCategory();
    }
    ribbon->update();
}

void CStrataviewView::EndRoaming() {
    if (m_roamRecording) OnRoamRecordEnd();
    if (m_roamPlaying) {
        m_roamPlaying = 0;
        hvedCommand(L"ModeEngageRotate");
    }
}

void CStrataviewView::OnRoamRecordStart() {
    m_roamRecording = 1;
    // Without a roam folder there is no file to record into: the recorder
    // keeps the file it has.
    const std::wstring folder = roamFolder();
    m_strRoamFile = folder.empty() ? std::wstring() : folder + L"/RoamDefault.path";
    if (!m_strRoamFile.empty()) {
        std::error_code error;
        std::filesystem::remove(platform::wideToUtf8(m_strRoamFile), error);
        if (RkGsView* view = hvgsGetGsView(0, 0)) view->setCameraPathFile(platform::wideToUtf8(m_strRoamFile).c_str());
    }
    hvedCommand(L"CameraPath_Start");
    hvedCommand(L"Mode_3DWalk");
    // The walk is steered with the keys: they go to the view.
    setFocus();
}

void CStrataviewView::OnRoamRecordEnd() {
    // Without a recording there is nothing to end or to keep: the file in
    // the roam folder is the one of an earlier recording, if any.
    if (!m_roamRecording) return;
    m_roamRecording = 0;
    hvedCommand(L"CameraPath_End");
    if (FramePanes* panes = m_frame ? m_frame->panes() : nullptr) panes->SaveRecordedRoam(m_strRoamFile);
    hvedCommand(L"ModeEngageRotate");
}

void CStrataviewView::OnRoamPlay() {
    if (m_frame) m_frame->ShowContextCategory();
    FramePanes* panes = m_frame ? m_frame->panes() : nullptr;
    const std::optional<RoamPathData> roam = panes ? panes->SelectedRoam() : std::nullopt;
    // The roam's path text goes into its file in the roam folder; a roam
    // without a path, or one whose file cannot be written, plays nothing.
    std::filesystem::path path;
    if (roam && !roamFolder().empty()) path = roam->WritePathFile(platform::wideToUtf8(roamFolder()));
    if (path.empty()) {
        platform::messageBox(L"请在列表中选择一个漫游进行播放。", L"错误", platform::MB_OK | platform::MB_ICONERROR,
                             static_cast<QWidget*>(this));
        return;
    }
    PlayRoamPath(path);
}

void CStrataviewView::PlayRoamFile(const std::filesystem::path& path) {
    if (m_roamRecording || path.empty()) return;
    if (m_frame) m_frame->ShowContextCategory();
    PlayRoamPath(path);
}

void CStrataviewView::PlayRoamPath(const std::filesystem::path& path) {
    m_roamPlaying = 1;
    hvedCommand(L"ModeEngageRotate");
    if (RkGsView* view = hvgsGetGsView(0, 0)) view->loadTravelPath(path.string().c_str());
    hvedCommand(L"Mode_3DWALKBYPATH");
}

void CStrataviewView::OnRoamPause() {
    m_roamPaused = m_roamPaused == 0 ? 1 : 0;
    hvedCommand(m_roamPaused ? L"Mode_3DWALKBYPATH_STOP" : L"Mode_3DWALKBYPATH_CON");
}

void CStrataviewView::OnRoamReplay() {
    m_roamPlaying = 1;
    hvedCommand(L"Mode_3DWALKBYPATH_HOME");
}

void CStrataviewView::OnRoamStop() {
    m_roamPlaying = 0;
    hvedCommand(L"ModeEngageRotate");
}

void CStrataviewView::OnRoamSuspend() {
    const int32_t data = GetButtonData(m_ribbonBar, kRoamSuspendButton);
    SetButtonData(m_ribbonBar, data == 0 ? 1 : 0);
    hvedCommand(data != 0 ? L"Mode_3DWALKBYPATH_CON" : L"Mode_3DWALKBYPATH_STOP");
}

void CStrataviewView::OnAnimationCreate() {
    hvedCommand(m_animationRecording == 0 ? L"CameraPath_Start" : L"CameraPath_End");
    m_animationRecording = m_animationRecording == 0 ? 1 : 0;
}

void CStrataviewView::OnAnimationReplay() {
    hvedCommand(m_animationReplay == 0 ? L"CameraPath_PlayBack" : L"CameraPath_EndPlayBack");
    m_animationReplay = m_animationReplay == 0 ? 1 : 0;
}

bool CStrataviewView::OnUpdateRoamCommand(int id, CommandUi& ui) const {
    const bool recording = m_roamRecording != 0;
    const bool playing = m_roamPlaying != 0;
    switch (id) {
    case 33168:
        ui.enabled = !playing;
        ui.checked = !playing && recording;
        return true;
    case 33169:
        // Ending is for a running recording only.
        ui.enabled = !playing && recording;
        return true;
    case 33170:
        ui.enabled = !recording;
        ui.checked = !recording && playing;
        return true;
    case 33171:
        ui.enabled = !recording;
        ui.checked = !recording && m_roamPaused != 0;
        if (!recording) ui.text = m_roamPaused ? L"继续" : L"暂停";
        return true;
    case 33172:
    case 33173:
        ui.enabled = !recording;
        return true;
    case kRoamSuspendButton: {
        const bool suspended = GetButtonData(m_ribbonBar, kRoamSuspendButton) != 0;
        ui.checked = suspended;
        ui.text = suspended ? L"继续漫游" : L"暂停漫游";
        return true;
    }
    default:
        return false;
    }
}
