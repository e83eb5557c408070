// The 3-D view's frame-line commands: showing or hiding the outlines of the
// multi-meshes, recomputing the outlines of the selection from their scene
// geometry, and deleting them.
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/PlacementDialogs.h"
#include "viewer/view/ViewCommandSupport.h"

#include "viewer/common/EntityHelpers.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/RibbonAccess.h"

#include "database/HvDbEntity.h"
#include "database/RkGsNode.h"
#include "platform/os/Prompt.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvMulSpTriMesh.h"

#include <string>

namespace {

// The 显示框线 check box.
constexpr int kFrameLinesCheck = 33162;

// The drawing data of a graphics entity, or null.
RkEntityGraphInfo* frameLineGraphInfo(RkDbEntity* entity) {
    HvDbEntity* graphics = HvDbEntity::cast(entity);
    return graphics ? graphics->GetEntityGeoInfo() : nullptr;
}

// "正在绘制框线(i/n)：".
std::wstring frameLineProgressText(int32_t index, int32_t count) {
    return L"正在绘制框线(" + std::to_wstring(index) + L"/" + std::to_wstring(count) + L")：";
}

// Asks the question of the frame-line commands; true for Yes.
bool confirmFrameLines(CStrataviewView& view, const wchar_t* text) {
    return platform::messageBox(text, L"警告", platform::MB_YESNO | platform::MB_ICONWARNING,
                                static_cast<QWidget*>(&view)) == platform::IDYES;
}

}  // namespace

void CStrataviewView::OnFrameLinesCheck() {
    // The check box shows the flag as the update handler last set it.
    m_frameLinesShown = IsRibbonCheckBoxChecked(m_ribbonBar) ? 0 : 1;
    HvDbObjectIdArray all;
    CollectAllEntityIds(all);
    for (int32_t i = 0; i < all.length(); ++i) {
        OpenedViewEntity entity(all[i], KtDb::kForWrite);
        if (HvMulSpTriMesh* multi = entity ? HvMulSpTriMesh::cast(entity.get()) : nullptr)
            multi->IsShowOutLine(m_frameLinesShown != 0);
    }
    hvedCommand(L"redrawall");
}

void CStrataviewView::FollowModelFrameLines() {
    // The flag belonged to the replaced model. Left as it was, the tick could
    // say the lines show while none does, and the next click would then only
    // hide what is already hidden.
    HvDbObjectIdArray all;
    CollectAllEntityIds(all);
    int32_t shown = 0;
    for (int32_t i = 0; i < all.length() && shown == 0; ++i) {
        OpenedViewEntity entity(all[i], KtDb::kForRead);
        const HvMulSpTriMesh* multi = entity ? HvMulSpTriMesh::cast(entity.get()) : nullptr;
        if (multi && multi->IsShowOutLine()) shown = 1;
    }
    m_frameLinesShown = shown;
    // Only the tick changes here: the other buttons keep what their update
    // handlers last gave them.
    if (!m_ribbonBar) return;
    for (platform::ui::RibbonElement* element : m_ribbonBar->findElementsById(kFrameLinesCheck))
        element->checked = shown != 0;
    m_ribbonBar->recalcLayout();
}

void CStrataviewView::OnFrameLinesRecompute() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    // Existing outlines are overwritten only when the user agrees, asked once.
    for (int32_t i = 0; i < selection.length(); ++i) {
        bool hasOutline = false;
        {
            OpenedViewEntity entity(selection[i], KtDb::kForRead);
            const RkEntityGraphInfo* info = entity ? frameLineGraphInfo(entity.get()) : nullptr;
            hasOutline = info && info->GetSubOutLineNumGeo() > 0;
        }
        if (!hasOutline) continue;
        if (!confirmFrameLines(*this, L"是否覆盖原有框线？(不可恢复)")) return;
        break;
    }
    const CStrataviewApp* app = CStrataviewApp::Instance();
    CRkFrameLineDlg dialog(app ? std::filesystem::path(app->m_strConfigIni) : std::filesystem::path(), this);
    if (platform::ui::runModal(dialog) != platform::IDOK) return;

    const int32_t count = selection.length();
    SendProgress(0, count, {});
    for (int32_t i = 0; i < count; ++i) {
        SendProgress(i, 0, frameLineProgressText(i, count));
        OpenedViewEntity entity(selection[i], KtDb::kForWrite);
        HvDbEntity* graphics = entity ? HvDbEntity::cast(entity.get()) : nullptr;
        if (!graphics) continue;
        graphics->UpdateGeomData();
        if (RkGsNode* node = graphics->gsNode()) {
            RkEntityGraphInfo* info = nullptr;
            node->getOutlineInfo(info, true);
        }
        if (HvMulSpTriMesh* multi = HvMulSpTriMesh::cast(graphics)) multi->IsShowOutLine(m_frameLinesShown != 0);
    }
    SendProgress(count, 0, L"正在重新生成模型...");
    hvedCommand(L"redrawall");
    SendProgress(-1, 0, {});
}

void CStrataviewView::OnFrameLinesDelete() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    if (selection.isEmpty()) {
        hvedCommand(L"redrawall");
        return;
    }
    if (!confirmFrameLines(*this, L"是否删除框线？(不可恢复)")) return;
    for (int32_t i = 0; i < selection.length(); ++i) {
        OpenedViewEntity entity(selection[i], KtDb::kForWrite);
        HvDbEntity* graphics = entity ? HvDbEntity::cast(entity.get()) : nullptr;
        RkEntityGraphInfo* info = graphics ? graphics->GetEntityGeoInfo() : nullptr;
        if (!info) continue;
        graphics->UpdateGeomData();
        info->ClearOutLine();
    }
    hvedCommand(L"redrawall");
}
