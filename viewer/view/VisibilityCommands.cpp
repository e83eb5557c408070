// The 3-D view's commands that hide and show entities and change the
// colour, transparency, reflection, texture and type code of the selection,
// with the update handlers of their buttons.
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/ViewCommandSupport.h"

#include "viewer/common/EntityHelpers.h"
#include "viewer/common/ShownPicture.h"
#include "viewer/common/TextRecords.h"
#include "viewer/libraries/CrkBimAttributeDLG.h"
#include "viewer/libraries/CrkBimTypeDLG.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/FramePanes.h"
#include "viewer/shell/RibbonAccess.h"

#include "database/RkImage.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/HvEdCommandLine.h"

#include <json/value.h>


#include <algorithm>

namespace {

// Whether the graphics system reads the picture file as a whole picture, as
// the drawing will: a file that is missing, cut short or of another kind
// gives no picture or one of no size.
bool isDrawablePicture(const std::wstring& path) {
    if (path.empty() || ReadShownPicture(path).isNull()) return false;
    RkImage probe;
    probe.SetImagePath(path.c_str());
    probe.InitData();
    return probe.S() > 0 && probe.T() > 0;
}

using Kind = ViewCommandKind;

constexpr int kHideSplit = 33152;
constexpr int kTextureSplit = 33139;
constexpr int kTransparencySlider = 32800;
constexpr int kReflectionSlider = 32854;

constexpr ViewCommand kVisibilityCommands[] = {
    {32794, {kHideSplit, L"隐藏对象", L"隐藏对象", L"隐藏选定的项目。"}, Kind::Handler, {},
     [](CStrataviewView& view) { view.OnHideSelection(); }},
    {32974, {kHideSplit, L"显示全部", L"显示全部", L"显示场景中所有隐藏的项目。"}, Kind::Handler, {},
     [](CStrataviewView& view) { view.OnShowAll(); }},
    {32962, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnIsolate(); }},
    {32797, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnTemporaryShowAll(); }},
    {32799, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnEntityColor(); }},
    {kTransparencySlider, {}, Kind::Handler, {},
     [](CStrataviewView& view) { view.OnEntitySlider(kTransparencySlider); }},
    {kReflectionSlider, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnEntitySlider(kReflectionSlider); }},
    {32853, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnEntityTexture(); }},
    {32976, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnTypeCode(); }},
    {33140, {kTextureSplit, L"贴图", L"贴图：平面", L"将图像投影到平面上。"}, Kind::UnderConstruction},
    {33141, {kTextureSplit, L"贴图", L"贴图：长方体", L"将图像投影到盒装实体的各个面上。"}, Kind::UnderConstruction},
    {33142, {kTextureSplit, L"贴图", L"贴图：柱面", L"将图像投影到柱面对象上。"}, Kind::UnderConstruction},
    {33143, {kTextureSplit, L"贴图", L"贴图：球面", L"将图像投影到球面对象上。"}, Kind::UnderConstruction},
};

constexpr ViewSplitButton kVisibilitySplits[] = {
    {kHideSplit, 32794, {32974}},
    {kTextureSplit, 33140, {33141, 33142, 33143}},
};

// The commands with an update handler.
constexpr int kUpdatedCommands[] = {32794, 32962, 32797, 32853, 32976};

// Slider positions that act; 90 and above (and -1 for no slider) do nothing.
constexpr int kLastSliderPosition = 89;

// The application name of the extended data that holds the library material.
constexpr const wchar_t* kMaterialApplication = L"材质";
// And the one of the type code the type-code library gives.
constexpr const wchar_t* kChosenTypeCodeApplication = L"类型代码";

// A string member of a library entry (a GBK member name and value) as wide text.
std::wstring libraryEntryText(const Json::Value& entry, const wchar_t* member) {
    if (!entry.isObject()) return {};
    const Json::Value& value = entry[platform::wideToGbk(member)];
    return value.isString() ? platform::gbkToWide(value.asString()) : std::wstring();
}

bool containsViewId(const HvDbObjectIdArray& ids, const DbObjectId& id) {
    for (int32_t i = 0; i < ids.length(); ++i)
        if (ids[i] == id) return true;
    return false;
}

}  // namespace

std::span<const ViewCommand> VisibilityCommandTable() { return kVisibilityCommands; }
std::span<const ViewSplitButton> VisibilitySplitButtons() { return kVisibilitySplits; }

void CStrataviewView::OnHideSelection() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    if (selection.isEmpty()) return;
    // The temporarily shown entities count as hidden while the state is read.
    hvedSHide(m_shownByShowAll);
    const bool allHidden = GetEntitiesHiddenState(selection) == 1;
    if (allHidden) {
        HvDbObjectIdArray kept(0, 8);
        for (int32_t i = 0; i < m_shownByShowAll.length(); ++i)
            if (!containsViewId(selection, m_shownByShowAll[i])) kept.append(m_shownByShowAll[i]);
        m_shownByShowAll = kept;
    }
    hvedSShow(m_shownByShowAll);
    if (allHidden) hvedSShow(selection);
    else hvedSHide(selection);
    RelayEntities(selection, ES_HIDE, allHidden ? 0 : 1);
    hvedCommand(L"redrawall");
}

void CStrataviewView::OnShowAll() {
    if (FramePanes* panes = m_frame ? m_frame->panes() : nullptr) panes->ShowAllItems();
    m_shownByShowAll.removeAll();
}

void CStrataviewView::ForgetModelEntities() { m_shownByShowAll.removeAll(); }

void CStrataviewView::OnIsolate() {
    HvDbObjectIdArray selection, hidden, all;
    hvedSSGet(selection);
    acedGetCurrentHideSet(hidden);
    hvedDbGet(all);
    const bool isolated = GetUnhideSetState(selection) == 1;
    // Isolation in force: the hidden others come back; otherwise every
    // entity that is not selected is hidden.
    const HvDbObjectIdArray& candidates = isolated ? hidden : all;
    HvDbObjectIdArray others(0, 8);
    for (int32_t i = 0; i < candidates.length(); ++i)
        if (!containsViewId(selection, candidates[i])) others.append(candidates[i]);
    if (isolated) hvedSShow(others);
    else hvedSHide(others);
    RelayEntities(selection, ES_ISOLATE, isolated ? 0 : 1);
    hvedCommand(L"redrawall");
}

void CStrataviewView::OnTemporaryShowAll() {
    m_temporaryShowAll = !m_temporaryShowAll;
    if (m_temporaryShowAll) {
        // Exactly the entities hidden now are shown and remembered.
        m_shownByShowAll.removeAll();
        HvDbObjectIdArray all;
        CollectAllEntityIds(all);
        for (int32_t i = 0; i < all.length(); ++i) {
            OpenedViewEntity entity(all[i], KtDb::kForRead);
            if (entity && entity->visibility() != KtDb::kVisible) m_shownByShowAll.append(all[i]);
        }
        hvedSShow(m_shownByShowAll);
    } else {
        hvedSHide(m_shownByShowAll);
    }
    HighlightEntities(m_shownByShowAll);
    if (!m_temporaryShowAll) m_shownByShowAll.removeAll();
    hvedCommand(L"redrawall");
}

void CStrataviewView::OnEntityColor() {
    // 0 is both "no colour button" and black: neither changes anything.
    const uint32_t colour = GetColorButtonColor(m_ribbonBar);
    if (colour == 0) return;
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    if (selection.isEmpty()) return;
    for (int32_t i = 0; i < selection.length(); ++i) {
        OpenedViewEntity entity(selection[i], KtDb::kForWrite);
        if (entity) SetEntityColor(entity.get(), colour);
    }
    hvedCommand(L"redrawall");
    // The properties pane shows the colour the entities have now.
    RelayEntities(selection, ES_PROPERTIES, 1);
}

void CStrataviewView::OnEntitySlider(int id) {
    const int position = GetSliderPos(m_ribbonBar, id);
    if (position < 0 || position > kLastSliderPosition) return;
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    for (int32_t i = 0; i < selection.length(); ++i) {
        OpenedViewEntity entity(selection[i], KtDb::kForWrite);
        if (!entity) continue;
        if (id == kTransparencySlider) SetEntityTransparency(entity.get(), uint16_t(position));
        else SetEntityReflection(entity.get(), uint16_t(position));
    }
    if (selection.isEmpty()) return;
    hvedCommand(L"redrawall");
    // The properties pane shows the values the entities have now.
    RelayEntities(selection, ES_PROPERTIES, 1);
}

void CStrataviewView::OnEntityTexture() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    if (selection.isEmpty()) return;
    CrkBimAttributeDLG dialog(1, this);
    if (dialog.doModal() != platform::IDOK) return;
    const Json::Value& material = dialog.GetChosenMaterial();
    const std::wstring materialId = libraryEntryText(material, L"ID");
    const std::wstring pictureName = libraryEntryText(material, L"贴图");
    // A picture name that is no bare file name names a missing picture.
    const std::wstring picture = TexturePicturePath(pictureName);
    // A picture that is missing, cut short or no picture at all would leave
    // the entities with a texture that cannot be drawn in place of the one
    // they have: they are left as they are, and the user is told.
    if (!pictureName.empty() && !isDrawablePicture(picture)) {
        platform::messageBox(L"不能读取贴图文件：" + (picture.empty() ? pictureName : picture) +
                                 L"\n文件缺失、损坏或不是图片，选定的实体没有改变。",
                             L"贴图", platform::MB_OK | platform::MB_ICONWARNING, static_cast<QWidget*>(this));
        return;
    }
    for (int32_t i = 0; i < selection.length(); ++i) {
        ApplyTextureImage(selection[i], picture);
        if (!materialId.empty()) SetEntityXDataText(selection[i], kMaterialApplication, materialId);
    }
    RelayEntities(selection, ES_PROPERTIES, 1);
}

void CStrataviewView::OnTypeCode() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    if (selection.isEmpty()) return;
    CrkBimTypeDLG dialog(true, this);
    if (dialog.doModal() == platform::IDOK) {
        const std::wstring code = libraryEntryText(dialog.GetChosenEntry(), L"ID");
        if (!code.empty())
            for (int32_t i = 0; i < selection.length(); ++i)
                if (!selection[i].isPtNULL()) SetEntityXDataText(selection[i], kChosenTypeCodeApplication, code);
    }
    // The panes refresh the properties even after Cancel.
    RelayEntities(selection, ES_PROPERTIES, 0);
}

const HvDbObjectIdArray& CStrataviewView::SelectionForUpdate(HvDbObjectIdArray& own) const {
    if (m_updateSelection) return *m_updateSelection;
    hvedSSGet(own);
    return own;
}

void CStrataviewView::UpdateRibbonStates() {
    if (!m_ribbonBar) return;
    // The handlers only read: the selection, read once, serves them all.
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    m_updateSelection = &selection;
    struct Forget {
        const HvDbObjectIdArray*& held;
        ~Forget() { held = nullptr; }
    } forget{m_updateSelection};
    for (std::span<const int> ids : {std::span<const int>(kUpdatedCommands), SceneUpdatedCommands()}) {
        for (int id : ids) {
            CommandUi ui;
            OnUpdateCommand(id, ui);
            for (platform::ui::RibbonElement* element : m_ribbonBar->findElementsById(id)) {
                element->enabled = ui.enabled;
                element->checked = ui.checked || ui.radio;
                if (!ui.text.empty()) element->text = ui.text;
            }
        }
    }
    m_ribbonBar->recalcLayout();
}

bool CStrataviewView::OnUpdateCommand(int id, CommandUi& ui) const {
    switch (id) {
    case 32794: {
        HvDbObjectIdArray own;
        const HvDbObjectIdArray& selection = SelectionForUpdate(own);
        ui = CommandUi{};
        ui.enabled = !selection.isEmpty();
        if (!ui.enabled) return true;
        const int state = GetEntitiesHiddenState(selection);
        ui.checked = state == 1;
        ui.radio = state == 0;
        return true;
    }
    case 32962: {
        HvDbObjectIdArray own, all;
        const HvDbObjectIdArray& selection = SelectionForUpdate(own);
        hvedDbGet(all);
        ui = CommandUi{};
        ui.enabled = !selection.isEmpty() && selection.length() != all.length();
        ui.checked = ui.enabled && GetUnhideSetState(selection) == 1;
        return true;
    }
    case 32797:
        ui.checked = m_temporaryShowAll != 0;
        return true;
    case 32853:
    case 32976: {
        HvDbObjectIdArray own;
        ui.enabled = !SelectionForUpdate(own).isEmpty();
        return true;
    }
    default:
        return OnUpdateSceneCommand(id, ui);
    }
}
