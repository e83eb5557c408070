#include "viewer/view/CStrataviewView.h"

#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/RibbonAccess.h"

#include "viewer/common/ClassContextMenus.h"
#include "viewer/common/EntityHelpers.h"

#include "database/HvApInterface.h"
#include "database/HvGsInterface.h"
#include "database/HvWindowEntry.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "platform/os/Prompt.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/QtOsgEvents.h"
#include "platform/ui/QtWindowMessages.h"
#include "runtime/HvEdCommandLine.h"

#include <QContextMenuEvent>
#include <QEvent>

#include <algorithm>

namespace {

// Commands that exist and do nothing: the ribbon's labels "类型：", "名称：",
// "编号：", "材质" and the brightness slider.
constexpr int kViewEmptyCommands[] = {32785, 32903, 32905, 32906, 32909};
// Commands that only answer that they are not built yet.
constexpr int kViewUnderConstructionCommands[] = {32847, 32858, 32859, 33146, 32866, 32867, 32868};
// Printing: the view draws nothing, so there is nothing of the model to print.
constexpr int kViewPrintCommands[] = {57607, 57608, 57609};

template <size_t N>
bool listedViewCommand(const int (&list)[N], int id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

}  // namespace

CStrataviewView::CStrataviewView(CMainFrame* frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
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
    // The cameras on the window's context take the new size; the rendering
    // thread, when one runs, waits meanwhile.
    device->stopRendering();
    device->graphicsContext()->resized(0, 0, width(), height());
    device->resumeRendering();
}

osgGA::EventQueue* CStrataviewView::graphicsEventQueue() const {
    auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    if (!view || !view->kernel()) return nullptr;
    return view->kernel()->getEventQueue();
}

bool CStrataviewView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Resize) ResizeGraphicsWindow();
    // The input goes to the graphics view's queue first, so that the frame
    // the window message draws handles it.
    if (osgGA::EventQueue* queue = graphicsEventQueue()) platform::ui::feedOsgEvent(*event, *queue);
    void* window = windowHandle();
    for (const platform::ui::TranslatedMessage& message : platform::ui::windowMessagesOf(*event, *this))
        handleWindowingProc(window, message.message);
    if (event->type() == QEvent::ContextMenu) {
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        OnContextMenu(menuEvent->globalPos().x(), menuEvent->globalPos().y());
        return true;
    }
    return handled;
}

bool CStrataviewView::OnCommand(int id) {
    if (listedViewCommand(kViewEmptyCommands, id) || listedViewCommand(kViewPrintCommands, id)) return true;
    if (listedViewCommand(kViewUnderConstructionCommands, id)) {
        platform::messageBox(L"建设中....请耐心等待。", L"提示", platform::MB_OK | platform::MB_ICONINFORMATION,
                             static_cast<QWidget*>(this));
        return true;
    }
    return false;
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
