#pragma once

// The classification pane: the project classification as a tree of classes,
// each holding entities of the drawing, kept in step with the selection of
// the 3-D view and the other panes, with a second tree of geology topics
// shown in display mode 2. It loads the classification from project XML and
// from a package's element tree, writes it back as project XML, and marks
// classes hidden or isolated as the view hides them. User-interface thread
// only.

#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "viewer/panes/CRkGeoTreeCtrl.h"
#include "viewer/panes/CTreeCtrlEx.h"
#include "viewer/panes/TreeItemRecord.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class QProgressBar;
class QToolBar;
namespace platform {
class XmlElement;
}
namespace platform::ui {
class PopupMenu;
}
namespace Json {
class Value;
}

// The project XML of an empty classification.
inline constexpr const wchar_t* kEmptyProjectXml = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><Project/>";
// The text of the two root items.
inline constexpr const wchar_t* kModelRootText = L"BIM模型";
inline constexpr const wchar_t* kGeologyRootText = L"Tarnel地质BIM模型";
// The catch-all class and the name its entities get.
inline constexpr const wchar_t* kUnclassifiedClassName = L"未定义";
inline constexpr const wchar_t* kUnclassifiedEntityName = L"未定义实体";
// The root choices of LoadClassificationUnderRoot.
inline constexpr int kModelRoot = 16;
inline constexpr int kGeologyRoot = 32;
// The new-class command of the toolbar.
inline constexpr int ID_NEW_CLASS = 143;
// The text of a new class.
inline constexpr const wchar_t* kNewClassText = L"新建分类别";
// The move commands of the class menu (display mode 1 only).
inline constexpr int ID_CLASS_MOVE_UP = 33158;
inline constexpr int ID_CLASS_MOVE_DOWN = 33159;
inline constexpr int ID_CLASS_MOVE_FIRST = 33160;
inline constexpr int ID_CLASS_MOVE_LAST = 33161;
// The view's delete command, run by the Delete key in structure editing.
inline constexpr int ID_VIEW_DELETE = 32776;
// The classification export and import commands.
inline constexpr int ID_CLASSIFY_EXPORT = 32980;
inline constexpr int ID_CLASSIFY_IMPORT = 32981;
// The empty attribute document of an entity.
inline constexpr const wchar_t* kEmptyAttribExXml = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><AttribEx/>";
// The context menus: a class was hit, nothing was hit, the geology tree.
inline constexpr int IDR_CLASS_ITEM_MENU = 129;
inline constexpr int IDR_CLASS_PANE_MENU = 346;
inline constexpr int IDR_GEOLOGY_MENU = 345;

// Item images of the classification tree.
inline constexpr int kClassImage = 0;
inline constexpr int kHiddenClassImage = 2;
inline constexpr int kSelectedClassImage = 3;
inline constexpr int kForcedShowClassImage = 4;

class CClassView : public QWidget, public CFieldscopeBaseCtrl {
public:
    static constexpr int kClassTreeId = 157;
    static constexpr int kGeologyTreeId = 182;

    explicit CClassView(QWidget* parent = nullptr);
    ~CClassView() override;

    void SetupPane() override {}
    void PaneHook2() override {}
    void PaneHook3() override {}
    void LayoutLinked(int32_t, int32_t) override {}
    // ES_SELECT selects the first class holding each id (and sends nothing
    // back); ES_HIDE marks the selected classes hidden or shown; ES_ISOLATE
    // marks everything but the selected classes and their ancestors. Sets
    // from this pane itself, or while the pane is hidden, are ignored.
    int64_t NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value,
                            const CFieldscopeBaseCtrl* sender) override;

    // Frame message 1624: `text` is project XML (kind 0) or the path of a
    // package's element tree file (kind 1), read under the model root (16)
    // or the geology root (32), made when missing; other roots do nothing.
    void LoadClassificationUnderRoot(const std::wstring& text, int kind, int root);
    // Reads a package's element tree file (GBK JSON) under `parent`, then
    // puts every entity that no lookup placed under the catch-all class.
    // A file that cannot be read or does not parse changes nothing.
    void LoadElementsTreeFile(const std::wstring& path, QTreeWidgetItem* parent);
    // Puts the entities into the catch-all class `className` (found by its
    // text, else made with id "0"), each with a new GUID and the name `entityName`.
    void PlaceUnclassifiedEntities(const std::set<DbObjectId>& ids, const std::wstring& className,
                                   const std::wstring& entityName);
    // Rebuilds the tree from the project XML in the file `path` when it holds
    // one (root `Project`), else from the drawing's stored project XML.
    void ReloadProjectTree(const std::wstring& path);
    // Deletes every item and record and forgets both roots.
    void ClearTree();
    // Display mode 0 or 1 shows the classification tree (1 with label
    // editing), 2 the geology tree, anything else neither. Leaving mode 2
    // copies the geology tree under the geology root.
    void SetDisplayMode(int mode);
    int DisplayMode() const { return m_nDisplayMode; }
    // Frame message 1629: reads the geology tree file again.
    void ReloadGeologyTree();

    // The project XML of the first top-level item and its subtree (the
    // model root written without a name); the empty document for an empty tree.
    std::wstring BuildProjectXml(std::wstring& text);
    // As BuildProjectXml, with every further top-level item as an `UnDefine` element.
    std::wstring BuildExportProjectXml(std::wstring& text);
    // Replaces the tree with the classes of the project XML `text`; a text
    // that does not parse or has no `Project` changes nothing.
    void LoadProjectXmlText(const std::wstring& text);
    // Rebuilds the GUID index and reads the classes of `text` under `parent`.
    void LoadProjectXmlUnder(const std::wstring& text, QTreeWidgetItem* parent);
    // The drawing's stored project XML (Xrecord "Construct"); empty when none.
    std::wstring ReadStoredProjectXml(std::wstring& text);

    // --- editing --------------------------------------------------------
    // The first popup of the context menu `menuId` (129, 346 or 345) as
    // display mode `displayMode` shows it: outside mode 1 the class menu
    // loses its move commands and the separator before them; the geology
    // menu's entries have no handler here and are shown greyed.
    static std::unique_ptr<platform::ui::PopupMenu> ContextMenu(int menuId, int displayMode);
    // The context menu of the visible tree at `screenPoint`; `fromMouse`
    // false (menu key) skips the hit test. A picked command goes to OnCommand.
    void ShowContextMenu(QPoint screenPoint, bool fromMouse);
    // Runs the new-class, move, classification export and import commands;
    // every other command goes to onViewCommand. Answers whether the pane
    // handled it itself.
    bool OnCommand(int commandId);
    // A new class "新建分类别" with a new GUID as last child of the caret
    // item, made the caret, its label edited; nothing without a caret.
    QTreeWidgetItem* NewClass();
    // Moves the caret item among its siblings (33160 first, 33158 one up,
    // 33159 one down, 33161 last) with its branch and records; nothing
    // without a caret.
    void MoveCaretClass(int commandId);
    // After the view erased entities: removes the ids from the selected
    // classes, descending into a class that keeps entities; a class left
    // empty is deleted with its sub-classes (their records stay, unlinked).
    void DetachEntities(const HvDbObjectIdArray& ids);
    // Groups a model's entities by their "节点名称" text under a new model
    // item named `modelName`, last child of the first top-level item (made
    // with `rootName` when the tree is empty). Answers the model item.
    QTreeWidgetItem* AddModelItems(const HvDbObjectIdArray& ids, const std::wstring& modelName,
                                   const std::wstring& rootName);
    // The copy `added` joins the class of the first record holding `existing`
    // that still has an item in the tree (nothing when no class shows it).
    void AddEntityBeside(const DbObjectId& existing, const DbObjectId& added);
    // Selected items take their records' names as text.
    void RefreshSelectedLabels();
    // Clears every hidden mark from the first top-level item down and shows
    // the entities of each class, running "redrawall" after each class and once more at the end.
    void ShowAllItems();
    // --- files ----------------------------------------------------------
    // The settings files the shell keeps: Config.ini (section AppFilePath,
    // keys EXPORT and IMPORT) and TypeAttribConfig.ini.
    void SetSettingsFiles(const std::wstring& configIni, const std::wstring& typeAttribIni);
    // For every class from the first top-level item down (an item without a
    // record is skipped with its branch): the tags of the class's type-code
    // section ("Count", "Tag%d") pick lines of each entity's parameter
    // listing `folder`/para_<GUID>.txt (GBK); every picked line "P: word
    // name value" becomes an Item (AttName, AttValue) of the attribute
    // document written as `folder`/paraEx_<GUID>.txt, empty when nothing
    // matched or the listing is missing. Entities whose "ID" is not a GUID
    // text get no document. `progress` (may be null) advances by one per entity.
    void ApplyTypeAttributes(const std::wstring& folder, QProgressBar* progress);
    // Command 32980: asks for a file and writes the project XML to it; the
    // chosen folder becomes EXPORT. False when nothing was written.
    bool ExportClassification();
    // Command 32981: asks for a classification file and rebuilds the tree
    // from it; the chosen folder becomes IMPORT.
    void ImportClassification();

    // The frame's handling of commands this pane does not handle (the view's
    // display commands, the delete command of the Delete key).
    std::function<void(int commandId)> onViewCommand;
    // Called when ReloadProjectTree has rebuilt the tree: the records that
    // were handed to the other panes are gone.
    std::function<void()> onTreeRebuilt;

    CTreeCtrlEx& ClassTree() { return *m_pClassTree; }
    CRkGeoTreeCtrl& GeoTree() { return *m_pGeoTree; }
    QToolBar& ToolBar() { return *m_pToolBar; }
    // The root items, or null while they do not exist.
    QTreeWidgetItem* ModelRoot() const;
    QTreeWidgetItem* GeologyRoot() const;
    // Every record the pane made, in creation order.
    const TreeItemRecords& Records() const { return m_records; }
    // The text and background colours the tree draws an item with (invalid: default).
    std::pair<QColor, QColor> ItemColours(QTreeWidgetItem* item, bool selected, bool focused) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A 1-pixel frame in the 3-D shadow colour around the classification tree.
    void paintEvent(QPaintEvent* event) override;

private:
    TreeItemRecord* NewRecord();
    QTreeWidgetItem* EnsureRoot(TreeItemRecord*& rootRecord, const wchar_t* text);
    void EmptyTree();
    void OnTreeSelectionChanged(const TreeSelectionChange& change);
    void ApplySelection(const HvDbObjectIdArray& ids);
    void MarkBranch(QTreeWidgetItem* item, int32_t value);
    void MarkBranchKeeping(QTreeWidgetItem* item, int32_t value, const std::set<QTreeWidgetItem*>& keep);
    void ReadElementsTreeNode(const Json::Value& node, QTreeWidgetItem* current, bool isRoot, int depth);
    void ReadProjectElement(const platform::XmlElement& element, QTreeWidgetItem* parent, int depth);
    void WriteProjectItem(platform::XmlElement& element, QTreeWidgetItem* item);
    std::wstring BuildProjectXmlText(bool exportForm);
    QTreeWidgetItem* NewClassItem(const std::wstring& text, QTreeWidgetItem* parent);
    void DetachFromItem(QTreeWidgetItem* item, const HvDbObjectIdArray& ids, std::vector<QTreeWidgetItem*>& emptied);
    void ShowBranch(QTreeWidgetItem* item, int32_t forcedShow);
    void OnTreeKeyDown(int key);
    void ApplyTypeAttributesTo(QTreeWidgetItem* item, const std::wstring& folder, QProgressBar* progress);

    int32_t m_nDisplayMode = 0;
    CTreeCtrlEx* m_pClassTree = nullptr;
    CRkGeoTreeCtrl* m_pGeoTree = nullptr;
    // The roots are reached through their records, which follow the items
    // when they move and lose them when they are deleted.
    TreeItemRecord* m_pModelRootRecord = nullptr;
    TreeItemRecord* m_pGeologyRootRecord = nullptr;
    int32_t m_bApplying = 0;
    QToolBar* m_pToolBar = nullptr;
    TreeItemRecords m_records;
    std::wstring m_configIni;
    std::wstring m_typeAttribIni;
};
