// The 3-D view's commands that move, rotate and copy the selection, and the
// solid-modelling commands that are not built yet.
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/PlacementDialogs.h"
#include "viewer/view/ViewCommandSupport.h"

#include "viewer/common/ClassificationXml.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/shell/CMFCRibbonStatusBarEx.h"
#include "viewer/shell/CMainFrame.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbEntity.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "geometry/RkGeMatrix.h"
#include "platform/os/Prompt.h"
#include "runtime/HvEdCommandLine.h"

#include <cstdio>

namespace {

using Kind = ViewCommandKind;

constexpr int kMergeSplit = 33157;

constexpr ViewCommand kEditingCommands[] = {
    {32861, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnMoveSelection(); }},
    {32857, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnRotateSelection(); }},
    {32860, {}, Kind::Handler, {}, [](CStrataviewView& view) { view.OnCopySelection(); }},
    {33134, {kMergeSplit, L"合并", L"合并：并集", L"使用并集合并选定的三维实体。"}, Kind::UnderConstruction},
    {33135, {kMergeSplit, L"合并", L"合并：差集", L"使用差集合并选定的三维实体。"}, Kind::UnderConstruction},
    {33136, {kMergeSplit, L"合并", L"合并：交集", L"从选定的重叠实体创建三维实体。"}, Kind::UnderConstruction},
};

constexpr ViewSplitButton kEditingSplits[] = {
    {kMergeSplit, 33134, {33135, 33136}},
};

// The application name of the extended data that holds a component's
// attribute XML (its "构件ID" parameter is the component's GUID).
constexpr const wchar_t* kAttributeApplication = L"ExAttribute";

// Runs the placement dialog on the selection and moves the visible selected
// entities by its matrix on OK.
void placeSelection(RkPlacementDialog& dialog, const HvDbObjectIdArray& selection) {
    if (dialog.doModal() == platform::IDOK) TransformEntities(selection, dialog.m_matrix);
}

// The four tables a copy is appended with, open for write while the object
// lives; valid() only when all four opened.
class CopyTables {
public:
    explicit CopyTables(HvDbDatabase* db) {
        if (!db) return;
        if (db->getBlockTable(m_blocks, KtDb::kForWrite) != Vand::eOk) m_blocks = nullptr;
        if (db->getLayerTable(m_layers, KtDb::kForWrite) != Vand::eOk) m_layers = nullptr;
        if (db->getSymbolTable(m_materials, KtDb::kForWrite) != Vand::eOk) m_materials = nullptr;
        if (db->getSymbolTable(m_textures, KtDb::kForWrite) != Vand::eOk) m_textures = nullptr;
    }
    ~CopyTables() {
        if (m_blocks) m_blocks->close();
        if (m_layers) m_layers->close();
        if (m_materials) m_materials->close();
        if (m_textures) m_textures->close();
    }
    CopyTables(const CopyTables&) = delete;
    CopyTables& operator=(const CopyTables&) = delete;

    bool valid() const { return m_blocks && m_layers && m_materials && m_textures; }
    // Appends a clone of `entity`; true with `entity` the clone, open for write.
    bool appendClone(RkDbEntity*& entity) {
        return valid() && AppendEntSinglePtrToDb(entity, m_blocks, m_layers, m_materials, m_textures, true);
    }

private:
    HvDbBlockTable* m_blocks = nullptr;
    HvDbLayerTable* m_layers = nullptr;
    HvDbMaterialTextureTable* m_materials = nullptr;
    HvDbTextureTable* m_textures = nullptr;
};

std::wstring copyProgressText(int32_t step, int32_t total) {
    const float share = float(double(step) * 100.0 / double(total));
    wchar_t text[64];
    std::swprintf(text, 64, L"正在复制实体（%.0f%%）", double(share));
    return text;
}

// Gives a clone (open for write) a GUID of its own: the source's GUID,
// registered in the index, is replaced by a new one in the clone's "ID" and
// in the "构件ID" of its attribute XML. Answers the clone's entry in the index.
DbObjectId giveCloneOwnGuid(EntityGuidIndex& index, RkDbEntity* clone, const DbObjectId& sourceId) {
    std::wstring guid;
    std::wstring attributes;
    ReadXDataText(clone, kGuidApplication, guid);
    const bool hasAttributes = ReadXDataText(clone, kAttributeApplication, attributes);
    if (guid.empty()) {
        guid = NewGuidText();
    } else if (index.GuidMap().count(guid) == 0) {
        // The index may not know the source yet (it is emptied on new and
        // open): the source keeps its GUID, so the clone must get another.
        std::wstring sourceGuid = guid;
        index.RegisterEntity(sourceId, sourceGuid);
    }
    index.RegisterEntity(clone->objectId(), guid);
    AppendXDataText(clone, kGuidApplication, guid);
    if (hasAttributes) AppendXDataText(clone, kAttributeApplication, SetNodeInfoGuid(guid, attributes));
    return index.FindEntity(guid);
}

}  // namespace

std::span<const ViewCommand> EditingCommandTable() { return kEditingCommands; }
std::span<const ViewSplitButton> EditingSplitButtons() { return kEditingSplits; }

void CStrataviewView::OnMoveSelection() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    if (selection.isEmpty()) return;
    CRkDataBaseMoveDlg dialog(this);
    // The move turns about nothing; the extents are what it must keep finite.
    dialog.m_extents = GetEntitiesExtents(selection);
    placeSelection(dialog, selection);
}

void CStrataviewView::OnRotateSelection() {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    if (selection.isEmpty()) return;
    // The selection turns about the vertical axis through the centre of its
    // common extents.
    CRkDataBaseAngleDlg dialog(this);
    dialog.m_extents = GetEntitiesExtents(selection);
    placeSelection(dialog, selection);
}

void CStrataviewView::OnCopySelection() {
    EntityGuidIndex& index = EntityGuidIndex::Instance();
    index.ClearReplacedGuidMap();
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    CRkDataBaseMoveAngleDlg dialog(this);
    if (!selection.isEmpty()) dialog.m_extents = GetEntitiesExtents(selection);
    if (!selection.isEmpty() && dialog.doModal() == platform::IDOK) {
        DbHostApplicationServices* services = dbHostApplicationServices();
        CopyTables tables(services ? services->workingDatabase() : nullptr);
        const int32_t count = selection.length();
        SendProgress(0, count, {});
        for (int32_t i = 0; i < count; ++i) {
            SendProgress(i + 1, 0, copyProgressText(i + 1, count));
            OpenedViewEntity source(selection[i], KtDb::kForRead);
            // Invisible entities are not copied.
            if (!source || source->visibility() != KtDb::kVisible) continue;
            RkGeMatrix placed;
            if (HvDbEntity* graphics = HvDbEntity::cast(source.get())) {
                placed = graphics->GetHvDbShapeEntityMartix();
                placed *= dialog.m_matrix;
            }
            RkDbEntity* clone = source.get();
            if (!tables.appendClone(clone)) continue;
            clone->transformBy(placed);
            const DbObjectId copy = giveCloneOwnGuid(index, clone, selection[i]);
            clone->close();
            if (m_frame) m_frame->AddCopiedEntity(copy, selection[i]);
        }
        SendProgress(-1, 0, {});
        CMFCRibbonStatusBarEx* statusBar = m_frame ? m_frame->statusBar() : nullptr;
        if (statusBar) statusBar->ShowStatusText(L"正在重绘图形，请耐心等候...");
        hvedCommand(L"redrawall");
        if (statusBar) statusBar->ShowStatusText(L"就绪");
    }
    index.ClearReplacedGuidMap();
}
