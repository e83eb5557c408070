#pragma once

#include "viewer/panes/CFieldscopeBaseCtrl.h"

#include "database/HvApInterface.h"

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class CMainFrame;
class FrameMessages;

class QPainter;
class QPrinter;

namespace osgGA {
class EventQueue;
}
namespace platform::ui {
class PopupMenu;
class RibbonBar;
class RibbonCategory;
}  // namespace platform::ui

// The single 3-D view: a native window on which the document's graphics
// device draws. It draws nothing itself: every event of its window goes to
// the database library's handleWindowingProc under the window message
// number it stands for, and its input goes to the event queue of the
// graphics view that shows the model. It serves the view's commands,
// shows the context menus 346, 129 and 345, and, as one receiver of the
// pane interface, highlights the entities that another pane selects.
// User-interface thread only.
class CStrataviewView : public QWidget, public CFieldscopeBaseCtrl {
public:
    // The context menus.
    static constexpr int kMenuGeneral = 129;
    static constexpr int kMenuGeneralViews = 346;
    static constexpr int kMenuGeology = 345;

    explicit CStrataviewView(CMainFrame* frame, QWidget* parent = nullptr);
    ~CStrataviewView() override;

    // The window handle the graphics device draws into (an X11 window id).
    void* windowHandle() const;
    // Tags the ribbon's categories and keeps the ribbon (once, after creation).
    void OnInitialUpdate();
    // The ribbon the view's commands read (null before OnInitialUpdate).
    platform::ui::RibbonBar* ribbonBar() const { return m_ribbonBar; }

    // The view's commands; false for a command it does not know. Commands
    // that sit in a split button record themselves on it first; split
    // buttons run the command of their data value, else their default.
    bool OnCommand(int id);

    // What an update handler shows on a command's buttons.
    struct CommandUi {
        bool enabled = true;
        bool checked = false;  // the tick
        bool radio = false;    // the radio mark
        std::wstring text;     // the button text; empty leaves it as it is
    };
    // Fills `ui` for the commands that have an update handler (32794,
    // 32962, 32797, 32853, 32976, 32883, the roaming buttons and the
    // frame-line buttons); false for the others.
    bool OnUpdateCommand(int id, CommandUi& ui) const;
    // Runs the update handlers and shows their results on the ribbon's
    // buttons of those commands (a radio mark shows as a tick).
    void UpdateRibbonStates();

    // Where the view's frame messages (the progress display) go: the main
    // frame unless set otherwise (null: nowhere).
    void SetFrameMessages(FrameMessages* messages) { m_frameMessages = messages; }

    // Command handlers that the frame and the split buttons run.
    // Navigation: zoom to the selection, to everything, centre on the selection.
    void OnZoomSelection();
    void OnZoomAll();
    void OnCentreSelection();
    // Selection: the entities sharing a type code or the component list's name.
    void OnSelectSameType();
    void OnSelectSameName();
    // Visibility: hide or show the selection, show all, isolate, temporary show-all.
    void OnHideSelection();
    void OnShowAll();
    void OnIsolate();
    void OnTemporaryShowAll();
    // Appearance: colour, transparency or reflection slider (32800, 32854),
    // texture from the material library, type code from the type-code library.
    void OnEntityColor();
    void OnEntitySlider(int id);
    void OnEntityTexture();
    void OnTypeCode();
    // Editing: move, rotate, copy the selection.
    void OnMoveSelection();
    void OnRotateSelection();
    void OnCopySelection();
    // Section: the section toggle (32883).
    void OnSectionToggle();
    // The model was replaced (new or open): a section that is on ends as the
    // toggle ends it, because its box stood around the old model; the tick
    // clears with it. Nothing when the section is off.
    void EndSection();
    // Scene: the sky-box chooser, the background colour, saving a viewpoint.
    // 着色 (wireframe false) and 线框 (true): draws the model filled or as lines.
    void OnRenderMode(bool wireframe);
    void OnSkyBox();
    void OnBackgroundColor();
    void OnSaveViewpoint();
    // Roaming: the roam toggle, record start and end, play, pause or
    // continue, replay, stop, the suspend button and the two camera-path tests.
    void OnRoamToggle();
    void OnRoamRecordStart();
    void OnRoamRecordEnd();
    void OnRoamPlay();
    // Plays a roam's camera-path file as the play command does once it has
    // the file (the roaming pane's double-click): the roaming category, the
    // playing flag, the path handed to the graphics view, the walk along it.
    // Nothing while a walk is recorded, when the play command is disabled.
    void PlayRoamFile(const std::filesystem::path& path);
    void OnRoamPause();
    void OnRoamReplay();
    void OnRoamStop();
    void OnRoamSuspend();
    void OnAnimationCreate();
    void OnAnimationReplay();
    // Frame lines: show or hide, recompute for the selection, delete.
    void OnFrameLinesCheck();
    void OnFrameLinesRecompute();
    void OnFrameLinesDelete();
    // The model was replaced (new or open): the frame-lines-shown flag, and
    // with it the tick of 显示框线, becomes what the shown model does: set
    // when one of its multi-meshes shows its frame lines, clear otherwise.
    void FollowModelFrameLines();

    // Temporary show-all: whether it is on, and the entities it showed.
    bool temporaryShowAll() const { return m_temporaryShowAll != 0; }
    const HvDbObjectIdArray& shownByShowAll() const { return m_shownByShowAll; }
    // The model was replaced: the temporarily shown entities, which were
    // the old model's, are forgotten; the flag keeps its value, as after
    // "显示全部", so switching it off re-hides nothing.
    void ForgetModelEntities();
    // The view's flags of the section, roaming, camera-path and frame-line commands.
    bool sectionActive() const { return m_sectionActive != 0; }
    bool roamRecording() const { return m_roamRecording != 0; }
    bool roamPlaying() const { return m_roamPlaying != 0; }
    bool roamPaused() const { return m_roamPaused != 0; }
    bool animationRecording() const { return m_animationRecording != 0; }
    bool animationReplay() const { return m_animationReplay != 0; }
    bool frameLinesShown() const { return m_frameLinesShown != 0; }
    // The camera-path file of the last roam recording (empty before one).
    const std::wstring& recordedRoamFile() const { return m_strRoamFile; }
    // Leaving roaming from outside the roam toggle (the main frame, when
    // another category becomes active): ends a running recording (with the
    // roaming pane's question) and clears the playing flag, sending
    // "ModeEngageRotate" for it.
    void EndRoaming();

    // Printing, as the framework's view prints. 57607 asks with the print
    // dialog, 57608 prints straight to the printer when it has a target
    // (else it asks too); then the view's pages go to the application's
    // printer under the document's title. False when nothing was printed.
    bool OnFilePrint(bool direct);
    // 57609: the frame shows the print preview of the view's pages.
    void OnFilePrintPreview();
    // The view's pages on `printer`: one page, drawn by OnDraw; false (and
    // a message) when the printer cannot start.
    bool PrintPages(QPrinter& printer);
    // The view's drawing of a page. It draws nothing: the model is shown by
    // the graphics device on the window only, so none of it is printed.
    void OnDraw(QPainter& painter);

    // The context menu at a screen point: 345 while the ribbon mode is 2,
    // else 129 with a selection and 346 without. Answers the menu's id.
    int OnContextMenu(int screenX, int screenY);
    // The menu of an id (129, 346, 345), made on first use; null for others.
    const platform::ui::PopupMenu* contextMenu(int id);

    // The mode of the ribbon's active category (0, or the tags 1-3).
    int32_t ribbonMode() const { return m_ribbonMode; }
    void SetRibbonMode(int32_t mode) { m_ribbonMode = mode; }
    // Whether the view follows selections made in other panes (always 1).
    int32_t followsSelection() const { return m_followsSelection; }

    // Pane interface: another receiver's selection (bit 1) makes the view
    // un-highlight everything and highlight the set. Answers 0.
    int64_t NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value,
                            const CFieldscopeBaseCtrl* sender) override;
    void SetupPane() override {}
    void PaneHook2() override {}
    void PaneHook3() override {}
    void LayoutLinked(int32_t, int32_t) override {}

    // Qt draws nothing into the window: the graphics device does.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    bool event(QEvent* event) override;

private:
    // The update handlers of the section, roaming and frame-line buttons.
    bool OnUpdateSceneCommand(int id, CommandUi& ui) const;
    bool OnUpdateRoamCommand(int id, CommandUi& ui) const;
    // The current selection for an update handler: the one UpdateRibbonStates
    // read for its round of handlers, else read now into `own`.
    const HvDbObjectIdArray& SelectionForUpdate(HvDbObjectIdArray& own) const;
    // The ribbon category of the roaming context (33008), or null.
    platform::ui::RibbonCategory* RoamCategory() const;
    // Sets the playing flag and walks along the camera-path file.
    void PlayRoamPath(const std::filesystem::path& path);
    // Shows "建设中....请耐心等待。" under "提示".
    void ShowUnderConstruction();
    // Relays the set to the main frame with the flags and value, the view as sender.
    void RelayEntities(const HvDbObjectIdArray& ids, uint32_t flags, uint8_t value);
    // The frame's progress message 1625.
    void SendProgress(int32_t step, int32_t total, const std::wstring& text);

    // Gives the graphics device's window context the window's new size.
    void ResizeGraphicsWindow();
    // The event queue of the graphics view that draws into this window, or null.
    osgGA::EventQueue* graphicsEventQueue() const;
    // Hands an input event to the graphics view's queue and its window
    // messages to the database library's window entry.
    void ForwardInput(const QEvent& event);
    // Tells the scene that the right button went up at `at`, when the scene
    // still takes it for held (the context menu takes the real release).
    void ReleaseRightButtonBeforeMenu(QPoint at);

    CMainFrame* m_frame;
    platform::ui::RibbonBar* m_ribbonBar = nullptr;
    int32_t m_ribbonMode = 0;
    int32_t m_followsSelection = 1;
    std::unique_ptr<platform::ui::PopupMenu> m_menus[3];
    FrameMessages* m_frameMessages = nullptr;
    int32_t m_temporaryShowAll = 0;
    HvDbObjectIdArray m_shownByShowAll{0, 8};
    int32_t m_animationRecording = 0;
    int32_t m_animationReplay = 0;
    int32_t m_frameLinesShown = 0;
    // The selection that UpdateRibbonStates read once for all its handlers,
    // while they run; null otherwise.
    const HvDbObjectIdArray* m_updateSelection = nullptr;
    int32_t m_sectionActive = 0;
    int32_t m_roamRecording = 0;
    int32_t m_roamPlaying = 0;
    int32_t m_roamPaused = 0;
    std::wstring m_strRoamFile;
};
