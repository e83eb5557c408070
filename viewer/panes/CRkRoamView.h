#pragma once

// The roam pane: the recorded walks of the open drawing in a three-column
// list (编号, 名称, 备注). A finished recording is offered for keeping and
// naming; double-clicking a roam writes its camera path into a file of the
// roam folder, hands the file to the 3-D view and walks along it. After
// every change the pane stores all roams as the exchange XML text "RoamXml"
// of the drawing; the frame hands that text back when a drawing opens. The
// pane owns the record of every row. User-interface thread only.

#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "viewer/panes/RoamPathData.h"
#include "viewer/panes/ViewPointCamera.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
namespace platform::ui {
class PopupMenu;
}

// Commands of the roam pane's menu 374.
inline constexpr int ID_ROAM_PLAY = 33170;
inline constexpr int ID_ROAM_IMPORT = 33167;
inline constexpr int ID_ROAM_MODIFY = 33165;
inline constexpr int ID_ROAM_DELETE = 33164;
// The Xrecord of the drawing's viewer dictionary that holds the roams.
inline constexpr const wchar_t* kRoamXrecord = L"RoamXml";

class CRkRoamView : public QWidget, public CFieldscopeBaseCtrl {
public:
    static constexpr int kListId = 340;

    explicit CRkRoamView(QWidget* parent = nullptr);
    ~CRkRoamView() override;

    // SetUpColumns.
    void SetupPane() override;
    void PaneHook2() override {}
    void PaneHook3() override {}
    void LayoutLinked(int32_t, int32_t) override {}
    // Takes no action on any set; 0 for the pane's own sets, 1 otherwise.
    int64_t NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value,
                            const CFieldscopeBaseCtrl* sender) override;

    // The folder the camera-path files of played roams are written to.
    void SetRoamFolder(const std::filesystem::path& folder) { m_roamFolder = folder; }
    const std::filesystem::path& RoamFolder() const { return m_roamFolder; }

    // A recording ended with the camera-path file `path`: asks whether to
    // keep it (No deletes the file); on Yes asks for name and remarks and,
    // on OK, adds a row with the file's path text and stores the roams.
    void SaveRecordedRoam(const std::filesystem::path& path);
    // Writes the roam of `row` (-1: the first selected row) into its
    // camera-path file in the roam folder and answers the file's path; empty
    // when there is no such row, no roam folder or no file was written.
    std::filesystem::path GetItemRoam(int row);
    // Plays the roam of `row`: its path file, "ModeEngageRotate", the path
    // given to the graphics view, "Mode_3DWALKBYPATH" (or the file handed to
    // playRoamFile). Nothing when the row has no path file.
    void OnPlayItem(int row);
    // The first selected row is deleted (no question) and the roams stored.
    void OnDeleteRoam();
    // The first selected row's name and remarks are edited in the roam
    // dialog; the roams are stored after OK and Cancel alike.
    void OnModifyRoam();
    // Asks for a roam exchange XML file and adds its roams to the list; a
    // file that does not parse or holds no named roam adds nothing and says
    // "读取漫游数据错误。". The roams are stored.
    void OnImportRoam();
    // Runs a command of the pane's menu; false when the pane does not handle it.
    bool OnCommand(int commandId);

    // Writes BuildExchangeXml as the drawing's Xrecord "RoamXml".
    void StoreRoams();
    // The exchange XML of every row's roam, in row order.
    std::wstring BuildExchangeXml() const;
    // Replaces every row by the roams of an exchange XML text; a text that
    // does not parse leaves the list empty. Roams without a name are dropped.
    void LoadFromXml(const std::wstring& text);
    // Frees the row's record and removes the row; a row out of range or
    // without a record is ignored.
    void DeleteItem(int row);
    // Deletes every row, from the last to the first.
    void ResetContent();
    // "漫游", else the first free "漫游(n)" among the rows' names.
    std::wstring MakeUniqueName() const;

    // The first popup of menu 374; beside the rows only "导入" remains.
    static std::unique_ptr<platform::ui::PopupMenu> ContextMenu(bool rowHit);
    // Shows it at `screenPoint`; a picked command goes to OnCommand.
    void ShowContextMenu(QPoint screenPoint);

    int RowCount() const;
    // The first selected row, -1 when none is.
    int FirstSelectedRow() const;
    // The record of a row, or null.
    RoamPathData* RecordOf(int row) const;
    QTreeWidget& List() const { return *m_pList; }
    QToolBar& ToolBar() const { return *m_pToolBar; }

    // Where played roams go.
    GraphicsViewSource graphicsView = CurrentGraphicsViewSource();
    // Shows the ribbon's roam category when it is hidden (the frame's).
    std::function<void()> showRoamCategory;
    // The view's playback (the frame's): when set, a double-clicked roam's
    // path file is played by it, and the menu's "播放" runs its play
    // command (33170), so that its playing flag and its buttons show the
    // walk; unset, the pane walks along the path itself.
    std::function<void(const std::filesystem::path& path)> playRoamFile;
    std::function<void(int commandId)> onViewCommand;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void AddRow(std::unique_ptr<RoamPathData> record);
    int AddRoamsOf(const std::wstring& text);

    QTreeWidget* m_pList = nullptr;
    QToolBar* m_pToolBar = nullptr;
    std::map<const RoamPathData*, std::unique_ptr<RoamPathData>> m_records;
    std::filesystem::path m_roamFolder;
};
