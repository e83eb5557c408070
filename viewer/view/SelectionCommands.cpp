// The 3-D view's commands that choose the picking mode and change the
// selection: pick modes, select all, clear, invert, and selecting the
// entities that share a type code or a name with the selected ones.
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/ViewCommandSupport.h"

#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/TextRecords.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/FramePanes.h"

#include "runtime/HvEdCommandLine.h"

#include <algorithm>
#include <vector>

namespace {

using Kind = ViewCommandKind;

constexpr int kPickSplit = 33104;
constexpr int kSelectAllSplit = 33108;
constexpr int kSelectSameSplit = 33145;

constexpr ViewCommand kSelectionCommands[] = {
    {32779, {kPickSplit, L"选择", L"选择", L"通过单击鼠标选择项目。"}, Kind::TextCommands, {L"ModePick"}},
    {40021, {kPickSplit, L"单选", L"单选", L"通过单击鼠标单选项目。"}, Kind::TextCommands, {L"ModeRaidoPick"}},
    {32781, {kPickSplit, L"框选", L"框选", L"选择矩形区域内的项目。"}, Kind::TextCommands, {L"ModeFrameSaw"}},
    {40018, {kPickSplit, L"取消", L"取消选择", L"退出选择模式。"}, Kind::SelectionTexts,
     {L"_UnHighlightAll", L"ModeEngageRotate"}},
    {32782, {kSelectAllSplit, L"全部选择", L"全部选择", L"选择场景中的所有项目。"}, Kind::SelectionTexts,
     {L"_HighlightAll"}},
    {32783, {kSelectAllSplit, L"取消选定", L"取消选定", L"取消选择场景中的所有项目。"}, Kind::SelectionTexts,
     {L"_UnHighlightAll"}},
    {32784, {kSelectAllSplit, L"反向选择", L"反向选择", L"取消选择所有选定项目并选择所有未选定项目。"},
     Kind::SelectionTexts, {L"_purlselect "}},
    {33151, {kSelectAllSplit, L"退出选择", L"退出选择", L"退出选择模式。"}, Kind::SelectionTexts,
     {L"_UnHighlightAll", L"ModeEngageRotate"}},
    {32788, {kSelectSameSplit, L"选择相同对象", L"同类型", L"选择与当前选定的项目有相同类型的项目。"}, Kind::Handler,
     {}, [](CStrataviewView& view) { view.OnSelectSameType(); }},
    {32787, {kSelectSameSplit, L"选择相同对象", L"同名称", L"选择与当前选定的项目有相同名称的项目。"}, Kind::Handler,
     {}, [](CStrataviewView& view) { view.OnSelectSameName(); }},
};

constexpr ViewSplitButton kSelectionSplits[] = {
    {kPickSplit, 32779, {32781, 40018, 40021}},
    {kSelectAllSplit, 32782, {32782, 32783, 32784, 33151}},
    {kSelectSameSplit, 32787, {32788, 32787}},
};

// The extended-data applications of a type code: the one imported models
// carry, then the one the type-code command writes.
constexpr const wchar_t* kImportedTypeCodeApplication = L"EntTypeCode";
constexpr const wchar_t* kTypeCodeApplication = L"类型代码";

// The entity's type code: its "EntTypeCode" text, or when it has none its
// "类型代码" text; empty when it has neither or does not open.
std::wstring entityTypeCode(const DbObjectId& id) {
    OpenedViewEntity entity(id, KtDb::kForRead);
    if (!entity) return {};
    std::wstring code;
    if (ReadXDataText(entity.get(), kImportedTypeCodeApplication, code) && !code.empty()) return code;
    code.clear();
    ReadXDataText(entity.get(), kTypeCodeApplication, code);
    return code;
}

// Names compare without regard to the case of Latin letters.
bool sameNameNoCase(const std::wstring& a, const std::wstring& b) {
    auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
    return std::ranges::equal(a, b, [&fold](wchar_t x, wchar_t y) { return fold(x) == fold(y); });
}

}  // namespace

std::span<const ViewCommand> SelectionCommandTable() { return kSelectionCommands; }
std::span<const ViewSplitButton> SelectionSplitButtons() { return kSelectionSplits; }

void CStrataviewView::OnSelectSameType() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    std::vector<std::wstring> codes;
    for (int32_t i = 0; i < selection.length(); ++i) {
        std::wstring code = entityTypeCode(selection[i]);
        if (!code.empty()) codes.push_back(std::move(code));
    }
    hvedSSFree(selection);
    if (codes.empty()) return;
    // An entity matches once for every equal code of the list.
    HvDbObjectIdArray all;
    hvedDbGet(all);
    HvDbObjectIdArray found(0, 8);
    for (int32_t i = 0; i < all.length(); ++i) {
        const std::wstring code = entityTypeCode(all[i]);
        for (const std::wstring& wanted : codes)
            if (code == wanted) found.append(all[i]);
    }
    if (found.isEmpty()) return;
    hvedCommand(L"_unHighlightAll");
    HighlightEntities(found);
}

void CStrataviewView::OnSelectSameName() {
    FramePanes* panes = m_frame ? m_frame->panes() : nullptr;
    std::wstring name;
    if (!panes || !panes->SelectedComponentName(name)) return;
    HvDbObjectIdArray all;
    CollectAllEntityIds(all);
    HvDbObjectIdArray found(0, 8);
    for (int32_t i = 0; i < all.length(); ++i) {
        OpenedViewEntity entity(all[i], KtDb::kForRead);
        if (!entity) continue;
        std::wstring entityName;
        ReadXDataText(entity.get(), kNameApplication, entityName);
        if (sameNameNoCase(entityName, name)) found.append(all[i]);
    }
    if (found.isEmpty()) return;
    hvedCommand(L"_unHighlightAll");
    HighlightEntities(found);
    m_frame->SelectFoundEntity(found);
}
