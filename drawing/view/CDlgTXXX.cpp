/*
 * Opens a drawing in a dialog, either modally for the length of one call or in a single shared
 * modeless one. The entry functions fill the embedded drawing window's public fields before the
 * dialog runs. During initialization that window then takes over the rectangle of a hidden
 * placeholder button, and every later resize stretches and refits it. The place of the last hidden
 * dialog is kept in a function-local static that all graph dialogs share, so they must be used
 * from one thread.
 */
#include "drawing/view/CDlgTXXX.h"

#include "platform/ui/QtWindowMessages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace drawing {

namespace {

// The rectangle the last graph dialog closed at, and whether none has shown yet.
struct GraphDialogPlace {
    // Written by hideEvent and read by the next onInitDialog. An invalid rectangle means centring
    // again.
    QRect saved;
    bool firstShow = true;
};

GraphDialogPlace& graphPlace() {
    static GraphDialogPlace place;
    return place;
}

// A QPointer turns null by itself when the dialog is deleted elsewhere, so ShowGraphModeless never
// meets a dangling pointer.
QPointer<CDlgTXXX>& modelessGraph() {
    static QPointer<CDlgTXXX> graph;
    return graph;
}

constexpr uint32_t kGraphDialogStyle = 0x10CF0880;

}  // namespace

CDlgTXXX::CDlgTXXX(QWidget* parent) : platform::ui::Dialog(parent) {
    setObjectName(QStringLiteral("CDlgTXXX"));
    setWindowStyle(kGraphDialogStyle);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setWindowTitle(QString::fromWCharArray(L"图形信息(单击右键->图形菜单)"));
    const platform::draw::Rect size = mapDialogRect({0, 0, 250, 167});
    resize(size.right - size.left, size.bottom - size.top);
    // Never seen or pressed: the button only carries the rectangle and the id by which
    // PlaceDxfWndOnControl finds the spot for m_wnd.
    QPushButton* mark = addButton(kPlaceholderId, QString::fromWCharArray(L"确定"), size);
    mark->setEnabled(false);
    mark->hide();
    m_wnd.m_bPlaced = 1;
    m_wnd.m_bLockItem = 0;
    m_wnd.m_bSeparateItem = 0;
}

CDlgTXXX::~CDlgTXXX() = default;

void CDlgTXXX::CreateModeless() {
    initialize();
    show();
}

bool CDlgTXXX::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    // This makes m_wnd a child of the dialog although it is a member. Members are destroyed before
    // the QWidget base, so m_wnd leaves the child list before Qt deletes the remaining children.
    PlaceDxfWndOnControl(this, &m_wnd, kPlaceholderId, 1);
    GraphDialogPlace& place = graphPlace();
    if (!place.firstShow && place.saved.isValid()) {
        setGeometry(place.saved);
    } else {
        place.firstShow = false;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    PlaceDrawingWindow();
    return true;
}

void CDlgTXXX::PlaceDrawingWindow() {
    // isVisibleTo also accepts a window that will appear together with the dialog, so placing
    // already works from onInitDialog, before the dialog itself is on screen.
    if (!m_wnd.isVisible() && !m_wnd.isVisibleTo(this)) return;
    m_wnd.setGeometry(0, m_wnd.m_bAngleView != 0 ? 25 : 0, width(), height());
    if (!isMinimized()) m_wnd.RefreshView();
}

void CDlgTXXX::resizeEvent(QResizeEvent* event) {
    platform::ui::Dialog::resizeEvent(event);
    PlaceDrawingWindow();
}

void CDlgTXXX::wheelEvent(QWheelEvent* event) {
    // Covers wheel events that reach the dialog itself. WheelZoom expects screen coordinates and
    // ignores points outside the drawing window.
    if (hasFocus()) {
        unsigned flags = 0;
        if (event->modifiers() & Qt::ShiftModifier) flags |= platform::ui::MK_SHIFT;
        if (event->modifiers() & Qt::ControlModifier) flags |= platform::ui::MK_CONTROL;
        const QPointF global = event->globalPosition();
        m_wnd.WheelZoom(flags, short(std::clamp(event->angleDelta().y(), -32768, 32767)),
                        {int(global.x()), int(global.y())});
    }
    platform::ui::Dialog::wheelEvent(event);
}

void CDlgTXXX::hideEvent(QHideEvent* event) {
    graphPlace().saved = geometry();
    platform::ui::Dialog::hideEvent(event);
}

int ShowGraphOfWindow(DXF* drawing, DrawingOverlay* overlay, SlideImage* slide, MetafileImage* metafile,
                      PictureImage* picture, CDxfWnd* source) {
    CDlgTXXX dialog;
    CDxfWnd& wnd = dialog.m_wnd;
    wnd.m_pDxf = drawing;
    wnd.m_pOverlay = overlay;
    wnd.m_pSlide = slide;
    wnd.m_pMetafile = metafile;
    wnd.m_pPicture = picture;
    if (source != nullptr) {
        wnd.m_bAngleView = source->m_bAngleView;
        wnd.m_crBackground = source->m_crBackground;
        wnd.m_bPlaced = source->m_bPlaced;
        wnd.m_bMenu = source->m_bMenu;
        wnd.m_bPrintItem = source->m_bPrintItem;
        wnd.m_bImageItem = source->m_bImageItem;
        wnd.m_bDxfItem = source->m_bDxfItem;
    }
    // The lock and separate-view items are not copied from source, so they stay off as the
    // constructor set them.
    wnd.m_bShowCoordinates = 1;
    dialog.doModal();
    return 1;
}

int ShowGraphDialog2(DXF* drawing, DrawingOverlay* overlay, int angleView, platform::draw::ColorRef background) {
    CDlgTXXX dialog;
    dialog.m_wnd.m_pDxf = drawing;
    dialog.m_wnd.m_pOverlay = overlay;
    dialog.m_wnd.m_bAngleView = angleView;
    dialog.m_wnd.m_crBackground = background;
    dialog.m_wnd.m_bShowCoordinates = 1;
    dialog.doModal();
    return 1;
}

int ShowGraphDialog(DXF* drawing, int angleView, platform::draw::ColorRef background) {
    return ShowGraphDialog2(drawing, nullptr, angleView, background);
}

int ShowGraphModeless(DXF* drawing, int refit, int angleView, platform::draw::ColorRef background) {
    QPointer<CDlgTXXX>& graph = modelessGraph();
    if (drawing == nullptr) {
        // Deleting a null pointer does nothing, so closing a graph that was never opened is
        // harmless.
        delete graph.data();
        graph = nullptr;
        return 1;
    }
    if (graph == nullptr) {
        graph = new CDlgTXXX();
        // A graph still open when the application quits goes with it.
        CDlgTXXX* made = graph.data();
        // With the dialog as context object, Qt drops this connection when the dialog dies
        // earlier, so it cannot be deleted twice.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, made, [made] { delete made; });
        graph->CreateModeless();
    }
    CDxfWnd& wnd = graph->m_wnd;
    wnd.m_bAngleView = angleView;
    wnd.m_pDxf = drawing;
    wnd.m_bShowCoordinates = 1;
    wnd.m_crBackground = background;
    graph->show();
    if (refit != 0) {
        wnd.RefreshView();
    } else {
        wnd.update();
    }
    return 1;
}

CDlgTXXX* ModelessGraph() { return modelessGraph().data(); }

void ForgetGraphDialogPlace() { graphPlace() = GraphDialogPlace(); }

}  // namespace drawing
