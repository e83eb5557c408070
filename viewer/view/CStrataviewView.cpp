#include "viewer/view/CStrataviewView.h"

#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/RibbonAccess.h"
#include "viewer/view/ViewCommandSupport.h"

#include "viewer/common/ClassContextMenus.h"
#include "viewer/common/EntityHelpers.h"

#include "database/HvApInterface.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/HvWindowEntry.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "platform/os/Prompt.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/QtOsgEvents.h"
#include "platform/ui/QtWindowMessages.h"
#include "runtime/HvEdCommandLine.h"

#include <osgGA/EventQueue>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QEvent>

#include <algorithm>

namespace {

// Commands that exist and do nothing: the ribbon's labels "类型：", "名称：",
// "编号：", "材质" and the brightness slider.
constexpr int kViewEmptyCommands[] = {32785, 32903, 32905, 32906, 32909};
// Commands that only answer that they are not built yet.
constexpr int kViewUnderConstructionCommands[] = {32847, 32858, 32859, 33146, 32866, 32867, 32868};

template <size_t N>
bool listedViewCommand(const int (&list)[N], int id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

}  // namespace

OpenedViewEntity::OpenedViewEntity(const DbObjectId& id, KtDb::OpenMode mode) {
    if (id.isPtNULL()) return;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, mode, false) != Vand::eOk) return;
    m_entity = RkDbEntity::cast(object);
}

OpenedViewEntity::~OpenedViewEntity() {
    if (m_entity) m_entity->close();
}

CStrataviewView::CStrataviewView(CMainFrame* frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_frameMessages(frame) {
    // A window of its own that Qt never paints: the graphics device does.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(64, 64);
}

CStrataviewView::~CStrataviewView() = default;

void* CStrataviewView::windowHandle() const { return reinterpret_cast<void*>(winId()); }

void CStrataviewView::OnInitialUpdate() { TagRibbonCategories(m_ribbonBar, m_frame ? m_frame->ribbonBar() : nullptr); }

void CStrataviewView::ResizeGraphicsWindow() {
    auto* device = dynamic_cast<RkGsOsgDevice*>(hvCurrentGsDevice());
    if (!device || device->window() != windowHandle() || !device->graphicsContext()) return;
    // The cameras on the window's context take the new size: their viewports
    // and projections change together, so the redraw worker's frame in
    // progress ends first and the next waits, and the rendering thread, when
    // one runs, waits meanwhile. (Without a document client there is no
    // worker to hold, only the rendering threads to stop.)
    HvSceneChangeScope drawingHeld;
    if (!drawingHeld.holds()) device->stopRendering();
    // The context draws into the native window, whose size is in device
    // pixels: Qt's size times the device pixel ratio.
    const double scale = devicePixelRatioF();
    device->graphicsContext()->resized(0, 0, platform::ui::devicePixels(width(), scale),
                                       platform::ui::devicePixels(height(), scale));
    if (!drawingHeld.holds()) device->resumeRendering();
}

osgGA::EventQueue* CStrataviewView::graphicsEventQueue() const {
    auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    if (!view || !view->kernel()) return nullptr;
    return view->kernel()->getEventQueue();
}

void CStrataviewView::ForwardInput(const QEvent& event) {
    // The input goes to the graphics view's queue first, so that the frame
    // the window message draws handles it.
    if (osgGA::EventQueue* queue = graphicsEventQueue()) {
        const double scale = devicePixelRatioF();
        platform::ui::feedOsgEvent(event, *queue, platform::ui::devicePixels(height(), scale), scale);
    }
    void* window = windowHandle();
    for (const platform::ui::TranslatedMessage& message : platform::ui::windowMessagesOf(event, *this))
        handleWindowingProc(window, message.message);
}

void CStrataviewView::ReleaseRightButtonBeforeMenu(QPoint at) {
    osgGA::EventQueue* queue = graphicsEventQueue();
    if (!queue || !(queue->getCurrentEventState()->getButtonMask() & osgGA::GUIEventAdapter::RIGHT_MOUSE_BUTTON))
        return;
    const QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(mapToGlobal(at)), Qt::RightButton,
                              QGuiApplication::mouseButtons() & ~Qt::RightButton, QGuiApplication::keyboardModifiers());
    ForwardInput(release);
}

bool CStrataviewView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Resize) ResizeGraphicsWindow();
    ForwardInput(*event);
    if (event->type() == QEvent::ContextMenu) {
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // Qt asks for the menu as the right button goes down, and the menu
        // then takes the button's release: the scene would never hear of it
        // and would take the button for held from then on, so that every
        // later drag panned and zoomed as with both buttons instead of doing
        // what the mode says. The scene hears of the release first, as in
        // the window messages of a right click, where the release comes
        // before the menu.
        if (menuEvent->reason() == QContextMenuEvent::Mouse) ReleaseRightButtonBeforeMenu(menuEvent->pos());
        OnContextMenu(menuEvent->globalPos().x(), menuEvent->globalPos().y());
        return true;
    }
    // The scene took the keys: they go no further (the main frame hands
    // Escape that reaches it to the view).
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        event->accept();
        return true;
    }
    return handled;
}

bool CStrataviewView::OnCommand(int id) {
    if (listedViewCommand(kViewEmptyCommands, id)) return true;
    switch (id) {
    case 57607:  // ID_FILE_PRINT
    case 57608:  // ID_FILE_PRINT_DIRECT
        OnFilePrint(id == 57608);
        return true;
    case 57609:  // ID_FILE_PRINT_PREVIEW
        OnFilePrintPreview();
        return true;
    default:
        break;
    }
    if (listedViewCommand(kViewUnderConstructionCommands, id)) {
        ShowUnderConstruction();
        return true;
    }
    using CommandTable = std::span<const ViewCommand> (*)();
    using SplitTable = std::span<const ViewSplitButton> (*)();
    static constexpr CommandTable commandTables[] = {NavigationCommandTable, SelectionCommandTable,
                                                     VisibilityCommandTable, EditingCommandTable,
                                                     SceneCommandTable,      RoamingCommandTable};
    static constexpr SplitTable splitTables[] = {NavigationSplitButtons, SelectionSplitButtons,
                                                 VisibilitySplitButtons, EditingSplitButtons,
                                                 SceneSplitButtons,      RoamingSplitButtons};
    for (SplitTable table : splitTables) {
        for (const ViewSplitButton& split : table()) {
            if (split.id != id) continue;
            const int data = GetButtonData(m_ribbonBar, id);
            const bool member = std::find(split.members.begin(), split.members.end(), data) != split.members.end();
            return OnCommand(member && data != 0 ? data : split.defaultId);
        }
    }
    for (CommandTable table : commandTables) {
        for (const ViewCommand& command : table()) {
            if (command.id != id) continue;
            const ViewSplitChoice& choice = command.choice;
            if (choice.splitId != 0)
                SetButtonChoice(m_ribbonBar, choice.splitId, choice.text, choice.toolTip, choice.description, id);
            switch (command.kind) {
            case ViewCommandKind::TextCommands:
            case ViewCommandKind::SelectionTexts:
                for (const wchar_t* line : command.lines)
                    if (line) hvedCommand(line);
                // The panes and the ribbon hear of a changed selection as
                // they do after a click in the view; without it they kept
                // the earlier selection, and a pane's commands acted on it.
                if (command.kind == ViewCommandKind::SelectionTexts) hvedCommand(L"SelectedCmds");
                break;
            case ViewCommandKind::UnderConstruction:
                ShowUnderConstruction();
                break;
            case ViewCommandKind::Handler:
                command.handler(*this);
                break;
            }
            return true;
        }
    }
    return false;
}

void CStrataviewView::ShowUnderConstruction() {
    platform::messageBox(L"建设中....请耐心等待。", L"提示", platform::MB_OK | platform::MB_ICONINFORMATION,
                         static_cast<QWidget*>(this));
}

void CStrataviewView::RelayEntities(const HvDbObjectIdArray& ids, uint32_t flags, uint8_t value) {
    RelayEntitySetToFrame(EntitySetMessage{&ids, flags, value}, this);
}

void CStrataviewView::SendProgress(int32_t step, int32_t total, const std::wstring& text) {
    if (m_frameMessages) m_frameMessages->OnProgress(step, total, text);
}

const platform::ui::PopupMenu* CStrataviewView::contextMenu(int id) {
    switch (id) {
    case kMenuGeneral:
        if (!m_menus[0]) m_menus[0] = MakeClassItemMenu();
        return m_menus[0].get();
    case kMenuGeneralViews:
        if (!m_menus[1]) m_menus[1] = MakeClassPaneMenu();
        return m_menus[1].get();
    case kMenuGeology:
        if (!m_menus[2]) m_menus[2] = MakeGeologyMenu();
        return m_menus[2].get();
    default:
        return nullptr;
    }
}

int CStrataviewView::OnContextMenu(int screenX, int screenY) {
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    int id = kMenuGeology;
    if (m_ribbonMode != kRibbonTagGeology) id = selection.length() > 0 ? kMenuGeneral : kMenuGeneralViews;
    // The view receives the menu's commands itself.
    const int picked = contextMenu(id)->track(this, platform::draw::Point{screenX, screenY}, true);
    if (picked != 0 && m_frame) m_frame->OnCommand(picked);
    return id;
}

int64_t CStrataviewView::NotifyEntitySet(const void* payload, uint32_t flags, uint8_t, const CFieldscopeBaseCtrl* sender) {
    if (sender == this || !(flags & ES_SELECT) || !m_followsSelection || !payload) return 0;
    hvedCommand(L"_unHighlightAll");
    HighlightEntities(*static_cast<const HvDbObjectIdArray*>(payload));
    return 0;
}
