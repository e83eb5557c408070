#pragma once

#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "viewer/shell/ExtensionManager.h"
#include "viewer/shell/FrameMessages.h"

#include "database/HvApInterface.h"
#include "platform/ui/PopupMenu.h"

#include <QMainWindow>
#include <QPalette>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppLogger;
class CMFCRibbonStatusBarEx;
class CEntityFindDialog;
class CStrataviewView;
class DockingPanes;
class EntitySearch;
class FramePanes;
class PrintPreviewPane;
class QDockWidget;
class QProgressBar;
class QVBoxLayout;

namespace platform::ui {
class RibbonBar;
}

// The viewer's main window: the ribbon (the program's ribbon 307, one
// ribbon of each extension library, then the publishing ribbon 1), the
// status bar, the 3-D view in the middle, and the hub through which the
// document, the reactors, the importers and the panes reach each other (the
// frame messages, the entity-set relay). It keeps the application look and
// the accelerators and hands the extension commands 0x9000-0x9FFF to the
// extensions. User-interface thread only.
class CMainFrame : public QMainWindow, public FrameMessages, public platform::ui::CommandStateSource {
public:
    // The window ids of the ribbon and the status bar.
    static constexpr int kRibbonBarId = 59398;
    static constexpr int kStatusBarId = 59393;
    // The transparency slider, whose range is 0..90.
    static constexpr int kTransparencySliderId = 32800;
    static constexpr int kMaxTransparency = 90;

    // Loads the extensions from `extensionFolder` (the program's folder when
    // empty), logging to `log`.
    explicit CMainFrame(const std::wstring& extensionFolder = {}, AppLogger* log = nullptr);
    ~CMainFrame() override;

    // Builds the ribbon, the status bar and the view in the window; false
    // when a part cannot be made.
    bool OnCreate();

    platform::ui::RibbonBar* ribbonBar() const { return m_ribbonBar; }
    CMFCRibbonStatusBarEx* statusBar() const { return m_statusBar; }
    CStrataviewView* activeView() const { return m_view; }
    ExtensionManager& extensions() { return m_extensions; }

    // The panes the frame hands things to: its own docking panes from
    // OnCreate on, or others put in their place (null: none), which the
    // frame does not own. Panes put in a frame start in the normal work
    // mode (1).
    void SetPanes(FramePanes* panes);
    FramePanes* panes() const { return m_panes; }
    // The frame's own docking panes (null before OnCreate).
    DockingPanes* dockingPanes() const { return m_dockingPanes.get(); }
    // Shows the ticks of the pane toggles: checked while the pane is shown,
    // disabled when the program has no such pane.
    void UpdatePaneToggles();
    // F6 and Shift+F6: moves the keyboard focus to the next (previous) of
    // the view and the shown panes, round; answers the widget focused.
    QWidget* MoveToPane(bool forward);

    // Runs a command as the framework routes it: the view, the document, the
    // frame (extension commands to the extensions) and the application, the
    // first that knows the command. False when none did. A command that
    // replaces or closes the model (new, open, a recent file, exit) reached
    // while drawing is held (a hold handles the window messages that waited)
    // runs once the outermost hold has ended, from the event loop: the code
    // that took the hold still holds the model's entity ids. It answers true.
    bool OnCommand(int id);
    // Whether the command replaces or closes the model.
    static bool ReplacesModel(int id);
    // The frame's own commands (looks, pane toggles, exit, extensions).
    bool OnFrameCommand(int id);

    // The application look: stores the id, gives the frame the Qt style,
    // colours and style sheet of its visual manager (ApplicationLooks.h),
    // marks it in the "样式" menu and writes it to the profile.
    void OnApplicationLook(int id);
    int applicationLook() const { return m_applicationLook; }

    // The enabled state and check mark of a command as its update handler
    // says, in the order commands route (the view, the document, the
    // frame); false when no update handler knows it. Menus ask this before
    // they show (platform::ui::CommandStateSource).
    bool commandState(int commandId, bool& enabled, bool& checked) override;

    // The print preview of the view, in the view's place (57609 through the
    // view). While it shows, print (57607, 57608) becomes the preview's
    // print command and 57609 its close command, both posted to the frame;
    // the preview's print closes it and prints as 57607 does.
    void ShowPrintPreview();
    void ClosePrintPreview();
    bool inPrintPreview() const { return !m_preview.isNull(); }
    PrintPreviewPane* printPreview() const;

    // Shows the recently used files in the application menu, under
    // "最近使用的文档"; picking one runs ID_FILE_MRU_FILE1 + its index.
    void ShowRecentFiles(const std::vector<std::wstring>& files);

    // The active category changed: the panes' and the view's mode follow its tag.
    void OnRibbonCategoryChanged();
    // Shows the roaming context category and activates it.
    void ShowContextCategory();
    // The model was replaced (new, open): empties the panes, forgets the
    // entity search's position and the entities the view remembers, ends the
    // view's section, and updates the view and the command states.
    void ResetPanes();

    // A found set of entities: the active view centres on the selection,
    // then the class tree and the component list get the set as a selection
    // and the properties pane as changed properties (value 1, no sender; a
    // pane that is not visible ignores it).
    void SelectFoundEntity(const HvDbObjectIdArray& ids);
    // A copy made by the view: the class tree files `copy` beside `source`,
    // then the component list gets the current selection (value 1).
    void AddCopiedEntity(const DbObjectId& copy, const DbObjectId& source);

    // Hands a relayed entity set to the view and the panes, in order.
    int64_t RelayEntitySet(const EntitySetMessage& message, const CFieldscopeBaseCtrl* sender);

    // FrameMessages: every handler answers 1.
    int OnProjectXml(uint32_t flags, const std::wstring& xml) override;
    int OnProgress(int32_t step, int32_t total, const std::wstring& text) override;
    int OnPropertyFile(const std::wstring& path) override;
    int OnViewpointXml(const std::wstring& xml) override;
    int OnRoamXml(const std::wstring& xml) override;
    int OnReloadGeologyTree() override;
    void OnStatusText(const std::wstring& text) override;

    // --- tool commands of the frame ---------------------------------------
    // The pipeline import, type attributes, entity search, highlight mode and
    // the class tree's classification export and import and the model
    // publishing (32897, 32978, 32789, 32960, 32980, 32981, 32900); false
    // for other commands.
    bool OnToolCommand(int id);
    // 32900: shows the modeless model publishing dialog over the frame.
    void OnPublishModel();
    // 32897: asks for a pipeline workbook and its placement, makes its
    // entities and files them under "管线" in the class tree.
    void OnImportPipelineData();
    // 32978: the type-attribute dialog, modal.
    void OnTypeAttributes();
    // 32789: shows the find dialog, made on first use.
    void OnSearchItem();
    // The find dialog's find-next: the next entity whose name or number
    // matches is highlighted alone, centred and shown in the panes.
    void OnFindNext(const std::wstring& text, bool matchCase, bool wholeWord);
    // The find dialog closed: it and the search position are forgotten.
    void OnFindDialogClosed();
    CEntityFindDialog* findDialog() const;
    // 32960: flips the highlight mode ("_UnHighlightAll" when it goes on,
    // "_UnHideAll" when it goes off); the edit flags of the class tree and
    // the component list follow it.
    void OnHighlightMode();
    bool highlightMode() const { return m_bHighlightMode != 0; }
    // 32977: the class tree's format painter. Nothing while the tree has no
    // selected item; otherwise the tree's flag flips, and when it turns on
    // the tree remembers the selected item's record (forgotten when it turns off).
    void OnFormatPainter();
    bool formatPainter() const;
    // Shows the enabled and checked states of the frame's and the
    // document's commands with update handlers (32776, 32960, 32977, the
    // looks 205-219 with their radio mark, 57609) on the ribbon.
    void UpdateCommandStates();

    // Whether a ribbon of the extensions was added (for tests).
    int extensionRibbonCount() const { return m_extensionRibbons; }

protected:
    // Closing asks the document to save first; a cancelled save keeps the
    // window. Asked for while drawing is held, the close waits until the
    // holds have ended (see OnCommand).
    void closeEvent(QCloseEvent* event) override;
    // A dropped file opens as the document (after the save prompt), once the
    // drawing holds have ended when it is dropped during one; the drag's
    // source is told it was copied, so it keeps the file.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Escape that no widget of the window took (a pane or the ribbon had the
    // focus) goes to the 3-D view, which clears the selection with it.
    void keyPressEvent(QKeyEvent* event) override;
    // The window became the active one: its view takes the keyboard focus,
    // so that keys reach the view from start-up on and after a dialog over
    // the window closed, unless the focus is to go back to a pane or to a
    // field the user can click into (OnActivateFrame).
    bool event(QEvent* event) override;
    // The window itself took the focus: it hands it on to its view.
    void focusInEvent(QFocusEvent* event) override;

private:
    // OnCommand once it is not held back: the routing, then the buttons.
    bool RouteAndUpdate(int id);
    // The routing of OnCommand.
    bool RouteCommand(int id);
    // Opens a dropped file as the document, the buttons following.
    void OpenDroppedFile(const std::wstring& path);
    // The routing while the print preview shows; false for commands it leaves to the usual routing.
    bool RoutePreviewCommand(int id, bool& handled);
    // Runs a command once the current event is done, as a posted WM_COMMAND.
    void PostCommand(int id);
    // The update handlers of the frame and the document.
    bool FrameCommandState(int id, bool& enabled, bool& checked) const;
    void LoadRibbons();
    // Gives the view the keyboard focus unless the window's focus widget
    // (where the activation would put the focus back) lies in a docking pane
    // or takes the focus from a click: the user put the focus there.
    void OnActivateFrame();
    // A pane's dock was hidden, closed or put behind another tab: when the
    // focus was in it, the view takes it (not the next widget in the
    // window's focus chain, which may be another pane).
    void OnPaneHidden(QDockWidget* dock);
    // Gives the shown view the keyboard focus; false while it is hidden (print preview).
    bool FocusActiveView();
    void CreateAccelerators();

    ExtensionManager m_extensions;
    platform::ui::RibbonBar* m_ribbonBar = nullptr;
    CMFCRibbonStatusBarEx* m_statusBar = nullptr;
    CStrataviewView* m_view = nullptr;
    FramePanes* m_panes = nullptr;
    std::unique_ptr<DockingPanes> m_dockingPanes;
    // The widget F6 last moved to, while the focus is in no pane.
    QPointer<QWidget> m_paneWithFocus;
    int m_applicationLook = 216;
    // The Office 2007 style that another look id keeps.
    int m_office2007Look = 216;
    // The application's style before the first look, given back when the frame goes.
    QString m_originalStyle;
    QPalette m_originalPalette;
    bool m_lookApplied = false;
    QVBoxLayout* m_centralColumn = nullptr;
    // The print preview while it shows (a PrintPreviewPane).
    QPointer<QWidget> m_preview;
    int m_extensionRibbons = 0;
    EntitySetFrameHandler m_replacedRelay;
    QPointer<CEntityFindDialog> m_pFindDialog;
    // The progress bar a step last painted and how many pixels of it were
    // filled then: a step repaints the bar only when that changes.
    QPointer<QProgressBar> m_paintedProgress;
    int m_paintedProgressFill = -1;
    std::unique_ptr<EntitySearch> m_pFindIterator;
    int m_bHighlightMode = 0;
};
