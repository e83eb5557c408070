#pragma once

// The viewpoint pane: the saved viewpoints of the open drawing as a tree of
// folders and viewpoints. Selecting or clicking a viewpoint sets the 3-D
// view's camera to it; new viewpoints take the view's current camera. After
// every change the pane stores its whole content as the exchange XML text
// "ViewPoint" of the drawing; the frame hands that text back when a drawing
// opens. The pane owns the record of every item. User-interface thread only.

#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "viewer/panes/CRkViewPointData.h"
#include "viewer/panes/ViewPointCamera.h"

#include <QWidget>

#include <map>
#include <memory>
#include <string>

class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
namespace platform {
class XmlElement;
}
namespace platform::ui {
class PopupMenu;
}

// Commands of the viewpoint pane's menu and message map.
inline constexpr int ID_VIEWPOINT_ADD = 33043;
inline constexpr int ID_VIEWPOINT_ADD_FOLDER = 33044;
inline constexpr int ID_VIEWPOINT_DELETE = 33047;
// The main window's "保存视点", which adds a viewpoint as the pane's own command does.
inline constexpr int ID_SAVE_VIEWPOINT = 32869;
// The Xrecord of the drawing's viewer dictionary that holds the viewpoints.
inline constexpr const wchar_t* kViewpointXrecord = L"ViewPoint";

class CrkBimViewPointView : public QWidget, public CFieldscopeBaseCtrl {
public:
    static constexpr int kTreeId = 339;
    // Item images.
    static constexpr int kFolderImage = 0;
    static constexpr int kViewpointImage = 2;

    explicit CrkBimViewPointView(QWidget* parent = nullptr);
    ~CrkBimViewPointView() override;

    void SetupPane() override {}
    void PaneHook2() override {}
    void PaneHook3() override {}
    void LayoutLinked(int32_t, int32_t) override {}
    // Takes no action on any set; 0 for the pane's own sets, 1 otherwise.
    int64_t NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value,
                            const CFieldscopeBaseCtrl* sender) override;

    // A new viewpoint (or folder) with the current camera of the graphics
    // view: at the top level without a caret item, inside a caret folder,
    // beside a caret viewpoint; named "视点" ("文件夹") made unique among
    // its siblings; its label is edited; the content is stored.
    void OnAddViewpoint();
    void OnAddFolder();
    // Asks under "删除警告" and on Yes deletes the caret item with its
    // descendants and stores the content; nothing without a caret item.
    void OnDeleteItem();
    // Runs a command of the pane's menu or toolbar; false when the pane
    // does not handle it.
    bool OnCommand(int commandId);
    // The end of a label edit: a non-empty text becomes the item's text and
    // its record's name and the content is stored; an empty one changes nothing.
    void OnEndLabelEdit(QTreeWidgetItem* item, const std::wstring& text);
    // Applies the record of the item to the graphics view (nothing for a folder).
    void ApplyItem(QTreeWidgetItem* item);

    // Writes BuildExchangeXml as the drawing's Xrecord "ViewPoint".
    void StoreViewpoints();
    // The exchange XML of every item, folders holding their items.
    std::wstring BuildExchangeXml() const;
    // Replaces the tree by the viewpoints of an exchange XML text; a text
    // that does not parse leaves the tree empty.
    void LoadFromXml(const std::wstring& text);
    // Frees the records of the item and its descendants (null: of every
    // item); the items stay until RemoveAllItems or their removal.
    void DeleteItem(QTreeWidgetItem* item);
    // Frees every record and removes every item (the frame's clearing).
    void ResetContent();
    // The first free name of "视点" (kind 0) or "文件夹" (kind 1), then
    // "%s(1)", "%s(2)" ..., among the children of `parent` (null: the top level).
    std::wstring MakeUniqueName(QTreeWidgetItem* parent, int kind) const;

    // The first popup of menu 328 as the pane shows it at `screenPoint`
    // (may take the selection highlight off); a picked command goes to OnCommand.
    void ShowContextMenu(QPoint screenPoint, bool fromMouse);
    std::unique_ptr<platform::ui::PopupMenu> ContextMenu() const;

    // The record of an item, or null.
    static CRkViewPointData* RecordOf(const QTreeWidgetItem* item);
    QTreeWidget& Tree() const { return *m_pTree; }
    QToolBar& ToolBar() const { return *m_pToolBar; }

    // Where new viewpoints take their camera from and selected ones go.
    GraphicsViewSource graphicsView = CurrentGraphicsViewSource();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTreeWidgetItem* AddRecordItem(std::unique_ptr<CRkViewPointData> record, QTreeWidgetItem* parent);
    void AddItem(int kind);
    void AppendViewXml(const QTreeWidgetItem* item, platform::XmlElement parent) const;
    void LoadItems(QTreeWidgetItem* parent, const platform::XmlElement& element, int depth);
    void FreeRecord(QTreeWidgetItem* item);

    QTreeWidget* m_pTree = nullptr;
    QToolBar* m_pToolBar = nullptr;
    std::map<const CRkViewPointData*, std::unique_ptr<CRkViewPointData>> m_records;
    // Set while the pane itself removes or loads items: the tree's
    // selection changes then apply nothing.
    bool m_bChanging = false;
};
