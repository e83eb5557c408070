/*
 * Shows a drawing, slide or metafile in a widget, with zooming, panning, turning, a context menu,
 * saving and printing. Qt events are turned into key flags and integer points and passed to
 * handlers that act by m_nMode: 0 reports to the owner, 1 zooms to a window, 2 pans, 3 zooms by
 * dragging and 4 rotates. The handlers change m_view, the one mapping between screen and view
 * coordinates, and ask for a repaint. paintEvent then draws everything through DrawView into an
 * off-screen image before copying it to the widget. Menu, toolbar and WM_COMMAND messages all end
 * in OnCommand. Angles are held in degrees in m_fRotation and m_fTilt and converted to radians
 * wherever the view or the extents need them.
 */
#include "drawing/view/CDxfWnd.h"

#include "drawing/DlgPrompt.h"
#include "drawing/NumericLocale.h"
#include "drawing/PlaneSpaceUtils.h"
#include "drawing/construction/CBase_SGT.h"
#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CDlgTXXX.h"
#include "drawing/view/CRkPic.h"
#include "drawing/view/CRkPrint.h"
#include "drawing/view/DibImage.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/QtWindowMessages.h"
#include "platform/ui/WindowMessage.h"

#include <QAction>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace drawing {

namespace {

using platform::draw::DrawContext;
using platform::draw::Point;
using platform::draw::Rect;

constexpr double kWndPi = 3.141592653589793;
// The smallest factor a zoom drag applies: a release far beyond the view
// would otherwise give a factor of 0 or below.
constexpr float kMinDragZoomFactor = 0.01f;

unsigned keyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    unsigned flags = 0;
    if (buttons & Qt::LeftButton) flags |= platform::ui::MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= platform::ui::MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= platform::ui::MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= platform::ui::MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= platform::ui::MK_CONTROL;
    return flags;
}

// Rounds down instead of toward zero, so a position just left of or above the widget, such as
// -0.5, gives -1 and not the edge pixel 0.
Point pointOf(const QPointF& p) { return {int(std::floor(p.x())), int(std::floor(p.y()))}; }

Qt::CursorShape cursorShapeOf(int id) {
    switch (id) {
    case kCursorPan: return Qt::OpenHandCursor;
    case kCursorWindowZoom: return Qt::CrossCursor;
    case kCursorZoom: return Qt::SizeVerCursor;
    case kCursorRotate: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// Takes off or adds one turn at most, which is enough for a value that leaves the range by less
// than a full turn: 170 + 30 = 200 becomes -160.
float wrapDegrees(float a) {
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}

// Removes the command wherever it sits in the menu.
void removeCommand(platform::ui::PopupMenu& menu, int id) {
    const auto& items = menu.items();
    // Runs backwards, because removing an item shifts the positions of those after it.
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        if (!items[size_t(i)].separator && items[size_t(i)].commandId == id) menu.removeByPosition(i);
    }
}

// The path with the extension "DXF" unless it already ends in ".dxf" in
// any case; folder and name stay as typed.
std::string withDxfExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/plan" has no extension and becomes
    // "a.b/plan.DXF", while "plan.dwg" becomes "plan.DXF".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasExtension) {
        std::string ext = path.substr(dot + 1);
        for (char& c : ext) c = char(std::toupper((unsigned char)c));
        if (ext == "DXF") return path;
        return path.substr(0, dot) + ".DXF";
    }
    return path + ".DXF";
}

bool hasBmpExtension(const std::wstring& path) {
    const size_t dot = path.find_last_of(L'.');
    // A slash after the last dot means the dot is part of a folder name and the file has no
    // extension.
    if (dot == std::wstring::npos || path.find_first_of(L"/\\", dot) != std::wstring::npos) return false;
    std::wstring ext = path.substr(dot + 1);
    for (wchar_t& c : ext) c = wchar_t(std::towupper(c));
    return ext == L"BMP";
}

}  // namespace

// ---- creation ----------------------------------------------------------------------

CDxfWnd::CDxfWnd() {
    // Tells Qt not to erase the background before a paint, so paintEvent must cover the whole
    // widget itself. It does so by copying a buffer of the full window size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is down, and neither the coordinate
    // display nor the owner's move notifications would follow a free cursor.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

CDxfWnd::~CDxfWnd() = default;

// Attaches the window to its parent and leaves it hidden, so the caller has to show it. m_bPlaced
// and m_bToolbar must be set beforehand, since they decide here whether the zoom toolbar is made.
bool CDxfWnd::Create(const Rect& rect, QWidget* parent, unsigned id) {
    m_pOwner = parent;
    setParent(parent);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    setObjectName(QStringLiteral("CDxfWnd"));
    platform::ui::setControlId(this, int(id));
    setToolTip(QString::fromWCharArray(L"点鼠标右键->“放大操作菜单”"));
    m_view.client = ClientRect();
    if (m_bPlaced == 0) m_bToolbar = 0;
    if (m_bToolbar != 0) CreateZoomToolbar();
    hide();
    return true;
}

void CDxfWnd::CreateZoomToolbar() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("zoomToolbar"));
    platform::ui::setControlId(m_toolbar, kZoomToolbarId);
    const struct {
        int command;
        const wchar_t* text;
    } buttons[] = {{ID_DXF_FULL, L"全屏"}, {ID_DXF_WINDOW, L"开窗"}, {ID_DXF_PAN, L"平移"}, {ID_DXF_ZOOM, L"缩放"},
                   {ID_DXF_PREVIOUS, L"前屏"}};
    for (const auto& b : buttons) {
        QAction* action = m_toolbar->addAction(QString::fromWCharArray(b.text));
        action->setData(b.command);
        // Copied so that the lambda captures a value: b refers to an array that is gone when the
        // button is pressed.
        const int command = b.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    PlaceZoomToolbar();
    m_toolbar->show();
}

void CDxfWnd::PlaceZoomToolbar() {
    if (m_toolbar == nullptr || m_bToolbar == 0) return;
    // The left edge stays 180 pixels from the window's right edge, at 420 in a window 600 wide,
    // which is why resizeEvent calls this again.
    m_toolbar->setGeometry(width() - 180, -6, width() + 5, 23);
}

int PlaceDxfWndOnControl(QWidget* dialog, CDxfWnd* wnd, unsigned controlId, int showCommand) {
    if (dialog == nullptr || wnd == nullptr) return 0;
    // Stays empty when the dialog has no such control; the window is then created without size at
    // the dialog's corner, and the result is still 1.
    Rect rect{0, 0, 0, 0};
    if (const QWidget* control = platform::ui::findControl(dialog, int(controlId))) {
        const QPoint topLeft = control->mapTo(dialog, QPoint(0, 0));
        rect = {topLeft.x(), topLeft.y(), topLeft.x() + control->width(), topLeft.y() + control->height()};
    }
    // Has to come before Create, which switches the toolbar off for a window that is not placed.
    wnd->m_bPlaced = 1;
    wnd->Create(rect, dialog, controlId);
    wnd->setVisible(showCommand != 0);
    return 1;
}

// Refits and repaints. With the scale locked the view keeps its scale and origin, and only the
// repaint happens.
int CDxfWnd::RefreshView() {
    m_previousView = m_view;
    if (m_bScaleLocked == 0) Fit();
    update();
    return 1;
}

Rect CDxfWnd::ClientRect() const { return {0, 0, width(), height()}; }

float* CDxfWnd::ScreenToView(Point p, float out[3]) const { return m_view.ScreenToView(p, out); }

// ---- content ---------------------------------------------------------------------------

CFRect CDxfWnd::GetExtents() {
    if (m_pSlide != nullptr) {
        const Rect r = m_pSlide->PixelRect();
        return CFRect(float(r.left), float(r.top), float(r.right), float(r.bottom));
    }
    if (m_pMetafile != nullptr) return m_pMetafile->Extents(ClientRect());
    if (m_pDxf == nullptr) return {};
    if (m_bAngleView != 0) return m_pDxf->GetViewExtents(m_fRotation * kWndPi / 180.0, m_fTilt * kWndPi / 180.0);
    return m_pDxf->GetExtents();
}

// Turns the slide shown into a drawing that the caller owns and must delete. Null means there is
// no slide or no copy could be made; callers then fall back on m_pDxf.
DXF* CDxfWnd::GetDrawingCopy() {
    if (m_pSlide == nullptr) return nullptr;
    std::unique_ptr<CBase_SGT> copy = CBase_SGT::NewLike(nullptr);
    if (copy == nullptr) return nullptr;
    m_pSlide->CopyToDrawing(*copy);
    return copy.release();
}

// Paints from back to front: background, axes, picture, overlay, content. What comes later covers
// what came before, so the order of these calls decides what stays visible.
void CDxfWnd::DrawView(DrawContext* dc) {
    const Rect client = ClientRect();
    dc->setBkColor(m_crBackground);
    dc->selectClipRegion(platform::draw::Region::fromRect(client));
    dc->fillSolidRect(client, m_crBackground);
    if (m_bAngleView != 0) {
        DrawAxes(dc);
        // m_view holds radians and the members hold degrees. They are converted on every paint, so
        // changing the members is enough to turn the next picture.
        m_view.rotation = float(m_fRotation * kWndPi / 180.0);
        m_view.tilt = float(m_fTilt * kWndPi / 180.0);
    } else {
        m_view.rotation = 0.0f;
        // Pi/2, the tilt used whenever the angle view is off.
        m_view.tilt = 1.5707964f;
    }
    m_view.client = client;
    if (m_bPictureUnder != 0 && m_pPicture != nullptr) m_pPicture->Draw(dc, &m_view);
    OnBeforeDraw(dc);
    if (m_pOverlay != nullptr && m_pOverlay->visible != 0) {
        // The overlay belongs to the caller and may be shown elsewhere with another setting, so
        // its flag is only borrowed for this call.
        const int saved = m_pOverlay->angleView;
        m_pOverlay->angleView = m_bAngleView;
        m_pOverlay->Draw(dc, &client, &m_view, m_nOverlayFlag, 1000.0f);
        m_pOverlay->angleView = saved;
    }
    if (m_pSlide != nullptr) {
        // The slide's Draw is not given the view, so the current scale and origin are copied into
        // it before each drawing.
        m_pSlide->scale = m_view.scale;
        m_pSlide->originX = m_view.origin[0];
        m_pSlide->originY = m_view.origin[1];
        m_pSlide->Draw(dc, client);
    } else if (m_pMetafile != nullptr) {
        m_pMetafile->Draw(dc, &m_view, client);
    } else {
        // A window that is not placed is refitted on every paint and keeps no zoom, which is why
        // BuildMenu drops the zoom commands for it. For a placed one this runs only until the
        // first successful Fit clears m_bFirstFit.
        if (m_bPlaced == 0 || m_bFirstFit != 0) Fit();
        if (m_pDxf != nullptr) {
            if (m_bAngleView != 0) {
                m_pDxf->Draw(dc, &m_view, m_fRotation * kWndPi / 180.0, m_fTilt * kWndPi / 180.0);
            } else {
                m_pDxf->DrawInRect(dc, &m_view, client);
            }
        }
    }
    OnAfterDraw(dc);
    dc->removeClip();
}

void CDxfWnd::DrawAxes(DrawContext* dc) {
    const Rect client = ClientRect();
    // The axes meet 30 pixels in from the left and bottom edges: in a client area of 400 x 300
    // that is (30, 270).
    const int x = client.left + 30, y = client.bottom - 30;
    const float a = float(m_fRotation * kWndPi / 180.0), b = float(m_fTilt * kWndPi / 180.0);
    const float axes[3][3] = {{30, 0, 0}, {0, 30, 0}, {0, 0, 30}};
    const char* names[3] = {"X", "Y", "Z"};
    const platform::draw::Pen old = dc->selectPen(platform::draw::Pen::solid(1, platform::draw::rgb(255, 255, 255)));
    Point ends[3];
    for (int i = 0; i < 3; ++i) {
        float vx = 0, vy = 0;
        ProjectToView(axes[i][0], axes[i][1], axes[i][2], a, b, &vx, &vy);
        // View y grows upward and screen y downward, hence the subtraction: from y 270, a
        // projected vy of 30 ends at 240.
        ends[i] = {x + int(vx), y - int(vy)};
        dc->moveTo({x, y});
        dc->lineTo(ends[i]);
    }
    // The pen and the three text settings below are put back, because the same context goes on to
    // draw the picture, overlay and drawing.
    dc->selectPen(old);
    const int oldMode = dc->setBkMode(platform::draw::TRANSPARENT);
    const unsigned oldAlign = dc->setTextAlign(platform::draw::TA_LEFT | platform::draw::TA_TOP);
    const platform::draw::ColorRef oldColour = dc->setTextColor(platform::draw::rgb(0, 0, 255));
    for (int i = 0; i < 3; ++i) dc->textOut(ends[i].x, ends[i].y, names[i]);
    dc->setTextColor(oldColour);
    dc->setTextAlign(oldAlign);
    dc->setBkMode(oldMode);
}

void CDxfWnd::ShowCoordinates(const Point* point) {
    if (point == nullptr) return;
    float v[3];
    ScreenToView(*point, v);
    char text[64];
    {
        // "x,y" with decimal points: a German locale's decimal comma would
        // run into the comma between the two.
        ScopedCLocale cLocale;
        std::snprintf(text, sizeof text, "%10.3f,%10.3f", double(v[0]), double(v[1]));
    }
    // Only stored here; paintEvent writes it in the bottom right corner, so the text survives
    // later repaints.
    m_coordinateText = text;
    update();
}

// ---- view changes -----------------------------------------------------------------------

void CDxfWnd::Fit() {
    if (m_pDxf == nullptr && m_pSlide == nullptr && m_pMetafile == nullptr) return;
    const CFRect extents = GetExtents();
    // Extents without width or height give no usable scale. The view then stays as it is and
    // m_bFirstFit stays set, so the next paint tries again.
    if (std::fabs(extents.Width()) < 1e-7f || std::fabs(extents.Height()) < 1e-7f) return;
    m_view.client = ClientRect();
    m_view.FitToRect(extents, 1.02f);
    if (m_bFirstFit == 0) m_previousView = m_view;
    m_bFirstFit = 0;
}

void CDxfWnd::ZoomOut(float factor) {
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    // Hands over the reciprocal, so a factor below 1 enlarges: ZoomOut(0.5) is ZoomIn(2). The drag
    // zoom in LButtonUp relies on this.
    ZoomIn(1.0f / factor);
}

// Multiplies the scale and then moves the origin so that the view point at the window's centre
// stays there. With centre x 100, scale 1 and origin 0, that point is 100; at factor 2 the origin
// becomes 100 - 100 / 2 = 50, and the centre still shows 50 + 100 / 2 = 100.
void CDxfWnd::ZoomIn(float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    m_previousView = m_view;
    const Rect client = ClientRect();
    const Point c{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    float v[3];
    // Must be read before the scale changes, since afterwards the same pixel stands for another
    // view point.
    ScreenToView(c, v);
    m_view.scale *= factor;
    m_view.origin[0] = v[0] - float(c.x) / m_view.scale;
    m_view.origin[1] = float(c.y) / m_view.scale + v[1];
    update();
}

void CDxfWnd::MoveViewDown() {
    m_previousView = m_view;
    // The step is a fifth of the window height in pixels, 96 for a height of 480, turned into view
    // units so that it looks the same at any scale. The four moves differ only in axis and sign.
    m_view.origin[1] -= float(m_view.LenToWorld((2 * height()) / 10));
    update();
}

void CDxfWnd::MoveViewUp() {
    m_previousView = m_view;
    m_view.origin[1] += float(m_view.LenToWorld((2 * height()) / 10));
    update();
}

void CDxfWnd::MoveViewRight() {
    m_previousView = m_view;
    m_view.origin[0] += float(m_view.LenToWorld((2 * width()) / 10));
    update();
}

void CDxfWnd::MoveViewLeft() {
    m_previousView = m_view;
    m_view.origin[0] -= float(m_view.LenToWorld((2 * width()) / 10));
    update();
}

void CDxfWnd::ZoomToRect(const float* p1, const float* p2) {
    m_previousView = m_view;
    // Corners that share an x or a y, as after two clicks on one spot, span no area to fit, and
    // the view stays unchanged.
    if (p1[0] == p2[0] || p1[1] == p2[1]) return;
    m_view.client = ClientRect();
    m_view.FitToRect(CFRect(p1, p2), 1.0f);
}

// Shifts the origin against the drag so that the point taken hold of lands under the cursor.
// Dragging from view x 10 to 14 moves the origin by -4, and the release pixel, which showed 14,
// now shows 10. Like ZoomToRect, this does not repaint; the caller does.
void CDxfWnd::Pan(const float* from, const float* to) {
    m_previousView = m_view;
    m_view.origin[0] += from[0] - to[0];
    m_view.origin[1] += from[1] - to[1];
}

void CDxfWnd::WheelZoom(unsigned flags, short delta, Point screenPoint) {
    // The wheel works only while no mouse command is active, so the view cannot change under a
    // drag that has begun.
    if (m_nMode != 0) return;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const QRect window(topLeft, size());
    // The dialog around this window passes on its own wheel events, whose position may lie outside
    // the window.
    if (!window.contains(QPoint(screenPoint.x, screenPoint.y))) return;
    const bool ctrl = (flags & platform::ui::MK_CONTROL) != 0;
    const bool shift = (flags & platform::ui::MK_SHIFT) != 0;
    // Ctrl scrolls vertically and Ctrl+Shift horizontally; without Ctrl the wheel zooms.
    if (ctrl && !shift) {
        delta > 0 ? MoveViewDown() : MoveViewUp();
        return;
    }
    if (ctrl && shift) {
        delta > 0 ? MoveViewLeft() : MoveViewRight();
        return;
    }
    const Point p{screenPoint.x - topLeft.x(), screenPoint.y - topLeft.y()};
    float v[3];
    ScreenToView(p, v);
    const float scale = m_view.scale * (delta > 0 ? 1.2f : 0.8f);
    // Solves the mapping for the origin that leaves the view point v under the cursor at the new
    // scale. The y term has the opposite sign because screen y runs downward.
    m_view.origin[0] = v[0] - float(p.x) / scale;
    m_view.origin[1] = v[1] + float(p.y) / scale;
    m_view.scale = scale;
    update();
}

// ---- mouse ------------------------------------------------------------------------------

intptr_t CDxfWnd::Notify(int code, unsigned flags, Point point) {
    m_nLastFlags = flags;
    m_ptLastMouse = point;
    QObject* owner = m_pOwner != nullptr ? static_cast<QObject*>(m_pOwner) : parent();
    return platform::ui::sendWindowMessage(owner, kDxfWndNotify, uintptr_t(code), intptr_t(flags));
}

void CDxfWnd::SetCursorId(int id) {
    m_cursorId = id;
    setCursor(cursorShapeOf(id));
}

void CDxfWnd::SetModeCursor() {
    switch (m_nMode) {
    case 1: SetCursorId(kCursorWindowZoom); break;
    case 2: SetCursorId(kCursorPan); break;
    case 3: SetCursorId(kCursorZoom); break;
    case 4: SetCursorId(kCursorRotate); break;
    // Mode 0 leaves the cursor alone, because there the owner may have set its own.
    default: break;
    }
}

// Outside mode 0 the first press marks the start of a drag. In mode 1 the rectangle stays open
// after the button is released and a second press closes it; modes 2 and 3 are finished by
// LButtonUp instead.
void CDxfWnd::LButtonDown(unsigned flags, Point point) {
    OnLButtonDownHook(flags, point);
    if (m_nMode == 0) Notify(1, flags, point);
    SetModeCursor();
    // In the angle view m_ptLastMouse serves as the start of the turn. It survives the moves in
    // between, since Notify, which also writes it, is called in mode 0 only.
    if (m_nMode == 4 && m_bAngleView != 0) m_ptLastMouse = point;
    if (m_nMode == 0) return;
    if (m_bDragging == 0) {
        m_ptFirst = m_ptLast = point;
        m_bDragging = 1;
    } else if (m_nMode == 1) {
        float a[3], b[3];
        EndDrag(point, a, b);
        ZoomToRect(a, b);
        update();
    }
}

// Converts both ends with the view as it is now, so it has to run before the zoom or pan that uses
// them changes m_view.
void CDxfWnd::EndDrag(Point point, float first[3], float second[3]) {
    m_ptSecond = point;
    ScreenToView(m_ptFirst, first);
    ScreenToView(m_ptSecond, second);
    m_bDragging = 0;
}

void CDxfWnd::LButtonUp(unsigned flags, Point point) {
    OnLButtonUpHook(flags, point);
    if (m_nMode == 0) Notify(4, flags, point);
    SetModeCursor();
    if (m_nMode == 4 && m_bAngleView != 0) {
        const int dx = point.x - m_ptLastMouse.x, dy = point.y - m_ptLastMouse.y;
        // A release within 10 pixels of the press in both directions counts as a click and turns
        // nothing.
        if (std::abs(dx) <= 10 && std::abs(dy) <= 10) return;
        const Rect client = ClientRect();
        const int w = std::max(1, client.right - client.left), h = std::max(1, client.bottom - client.top);
        // Dragging across the full width turns by 60 degrees: 100 pixels right in a window 400
        // wide takes 15 degrees off the rotation. The tilt follows the vertical distance in the
        // same way and grows when dragging down.
        m_fRotation = wrapDegrees(m_fRotation - 60.0f * float(dx) / float(w));
        m_fTilt = wrapDegrees(m_fTilt + 60.0f * float(dy) / float(h));
        RefreshView();
        return;
    }
    // Ends only a pan or a drag zoom; the open rectangle of mode 1 waits for its second press.
    if (m_bDragging == 0 || (m_nMode != 2 && m_nMode != 3)) return;
    float a[3], b[3];
    EndDrag(point, a, b);
    if (m_nMode == 3) {
        CFRect visible;
        m_view.ScreenRectToView(ClientRect(), visible);
        const float h = visible.Height();
        // View y grows upward, so this is a drag up the screen, which enlarges. With a visible
        // height of 100 and a drag of 50 the factor is 1 - 0.9 / 100 * 50 = 0.55, and ZoomOut
        // multiplies the scale by 1 / 0.55, about 1.8. The same drag downward multiplies it by
        // 0.55 through ZoomIn.
        if (h > 0.0f && b[1] > a[1]) {
            ZoomOut(std::max(kMinDragZoomFactor, 1.0f - 0.9f / h * (b[1] - a[1])));
        } else if (h > 0.0f && a[1] > b[1]) {
            ZoomIn(std::max(kMinDragZoomFactor, 1.0f - 0.9f / h * (a[1] - b[1])));
        }
    } else {
        Pan(a, b);
    }
    update();
}

// Ctrl opens another file of the kind shown and Shift toggles the scale lock, both in any mode. A
// double click without these keys reaches the owner, but only in mode 0.
void CDxfWnd::LButtonDoubleClick(unsigned flags, Point point) {
    if ((flags & platform::ui::MK_CONTROL) != 0) {
        if (OpenFile() == 1) {
            Fit();
            update();
        }
        return;
    }
    if ((flags & platform::ui::MK_SHIFT) != 0) {
        m_bScaleLocked = m_bScaleLocked != 0 ? 0 : 1;
        return;
    }
    if (m_nMode == 0) Notify(5, flags, point);
}

void CDxfWnd::RButtonDown(unsigned flags, Point point) {
    if (m_nMode == 0) Notify(2, flags, point);
    if (m_bMenu != 0) ShowMenu(point);
}

void CDxfWnd::MouseMove(unsigned flags, Point point) {
    if (m_bShowCoordinates != 0) ShowCoordinates(&point);
    TrackMouse(flags, point);
    OnMouseMoveHook(flags, point);
}

void CDxfWnd::TrackMouse(unsigned flags, Point point) {
    // The arrow is set again on each move unless the owner answers kDxfWndKeepCursor, which is how
    // an owner keeps a cursor of its own.
    if (m_nMode == 0 && Notify(3, flags, point) != kDxfWndKeepCursor) SetCursorId(kCursorArrow);
    SetModeCursor();
    if (m_bDragging != 0 && m_nMode >= 1 && m_nMode <= 3) {
        m_ptLast = point;
        // The rubber band is drawn by paintEvent alone, so following the cursor takes a repaint.
        update();
    }
}

void CDxfWnd::mousePressEvent(QMouseEvent* event) {
    const unsigned flags = keyFlagsOf(event->buttons(), event->modifiers());
    const Point p = pointOf(event->position());
    switch (event->button()) {
    case Qt::LeftButton:
        setFocus();
        LButtonDown(flags, p);
        break;
    case Qt::RightButton: RButtonDown(flags, p); break;
    case Qt::MiddleButton:
        // Holding the middle button pans whatever the mode was. The mode is set before LButtonDown
        // so that the press starts a drag and is not reported to the owner; the release returns to
        // mode 0, not to the earlier mode.
        m_nMode = 2;
        m_bDragging = 0;
        LButtonDown(flags, p);
        break;
    default: break;
    }
}

void CDxfWnd::mouseReleaseEvent(QMouseEvent* event) {
    // For a release, Qt no longer counts the released button in buttons(), so the flags passed on
    // name only those still held.
    const unsigned flags = keyFlagsOf(event->buttons(), event->modifiers());
    const Point p = pointOf(event->position());
    if (event->button() == Qt::LeftButton) {
        LButtonUp(flags, p);
    } else if (event->button() == Qt::MiddleButton) {
        // Must run while the mode is still 2, since LButtonUp carries out the pan by it.
        LButtonUp(flags, p);
        m_nMode = 0;
        m_bDragging = 0;
    }
}

void CDxfWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Qt sends a double click in place of the second press. Without this, a quick second
        // middle press would start no pan and a quick second right press would open no menu.
        mousePressEvent(event);
        return;
    }
    LButtonDoubleClick(keyFlagsOf(event->buttons(), event->modifiers()), pointOf(event->position()));
}

void CDxfWnd::mouseMoveEvent(QMouseEvent* event) {
    MouseMove(keyFlagsOf(event->buttons(), event->modifiers()), pointOf(event->position()));
}

void CDxfWnd::wheelEvent(QWheelEvent* event) {
    // Limited before the cast to short, where a larger value could change sign and reverse the
    // direction: 40000 would turn into -25536.
    const int delta = std::clamp(event->angleDelta().y(), -32768, 32767);
    WheelZoom(keyFlagsOf(event->buttons(), event->modifiers()), short(delta), pointOf(event->globalPosition()));
    // Keeps the event from going on to the parent dialog, which would zoom a second time.
    event->accept();
}

bool CDxfWnd::event(QEvent* event) {
    if (auto* message = platform::ui::windowMessageOf(event)) {
        // Commands sent as window messages share OnCommand with the menu and toolbar. An id it
        // does not know falls through to Qt's normal handling.
        if (message->message() == platform::ui::WM_COMMAND && OnCommand(platform::ui::loWord(message->wParam()))) {
            message->setResult(0);
            return true;
        }
    }
    return QWidget::event(event);
}

// ---- painting -----------------------------------------------------------------------------

void CDxfWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the client rectangle follows the new size; scale and origin stay, and a refit is left
    // to whoever calls RefreshView or Fit.
    m_view.client = ClientRect();
    PlaceZoomToolbar();
}

void CDxfWnd::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    QPainter painter(this);
    if (m_bFirstErase != 0) {
        // The colour holds red in its lowest byte, then green, then blue, and is taken apart in
        // that order for QColor.
        painter.fillRect(rect(), QColor(int(m_crBackground & 0xFF), int((m_crBackground >> 8) & 0xFF),
                                        int((m_crBackground >> 16) & 0xFF)));
        m_bFirstErase = 0;
    }
    if (w <= 0 || h <= 0) return;
    // Everything up to the rubber band is drawn here first and copied in one step, so the
    // half-drawn stages never show.
    QImage buffer(w, h, QImage::Format_RGB32);
    if (buffer.isNull()) return;
    // The shared clipping context may be left pointing at memory, which ends with the block below.
    // Putting the former target back prevents a dangling pointer and also lets a paint interrupt
    // other drawing.
    DrawContext* previous = g_clipDC.m_pDC;
    {
        DrawContext memory(&buffer);
        DrawView(&memory);
        OnAfterPaint(&memory);
        if (m_bPictureUnder == 0 && m_pPicture != nullptr) {
            m_pPicture->Draw(&memory, &m_view);
            // The picture has just covered what the hook drew the first time, so the hook runs
            // again on top of it.
            OnAfterPaint(&memory);
        }
        g_clipDC.m_pDC = previous;
    }
    painter.drawImage(0, 0, buffer);
    if (!m_pendingPictureFile.empty()) {
        DrawContext client(painter);
        CRkPic picture;
        picture.LoadAndDraw(m_pendingPictureFile.c_str(), &client, ClientRect());
        // Emptied after one use, so the next paint shows the window without the picture.
        m_pendingPictureFile.clear();
    }
    // Goes onto the widget and not into the buffer, so it lies above the content and disappears
    // with the next paint.
    PaintRubberBand(painter);
    if (!m_coordinateText.empty()) {
        DrawContext client(painter);
        client.setBkColor(m_crBackground);
        client.setTextAlign(platform::draw::TA_RIGHT);
        client.setTextColor(platform::draw::rgb(0x5C, 0x5C, 0x5C));
        client.textOut(w, h - 15, m_coordinateText);
    }
}

void CDxfWnd::PaintRubberBand(QPainter& painter) const {
    if (m_bDragging == 0 || m_nMode < 1 || m_nMode > 3) return;
    painter.save();
    // Combines the inverted pen colour with what lies below, so the line stands out on dark and
    // light alike: blue gives yellow on black and blue on white.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    if (m_nMode == 1) {
        // Normalized because a drag to the left or upward would give a negative size.
        painter.drawRect(QRect(QPoint(m_ptFirst.x, m_ptFirst.y), QPoint(m_ptLast.x, m_ptLast.y)).normalized());
    } else {
        painter.drawLine(m_ptFirst.x, m_ptFirst.y, m_ptLast.x, m_ptLast.y);
    }
    // Puts back pen, brush and composition mode, which would otherwise affect the coordinate text
    // painted next.
    painter.restore();
}

// Asks for a repaint of just the box the drawing covers on the screen, measured in the same
// projection in which DrawView paints it. Without a drawing it does nothing and answers 0.
int CDxfWnd::InvalidateDrawing(DXF* d) {
    if (d == nullptr) return 0;
    const CFRect e = m_bAngleView != 0 ? d->GetViewExtents(m_fRotation * kWndPi / 180.0, m_fTilt * kWndPi / 180.0)
                                       : d->GetExtents();
    Rect r;
    m_view.ViewRectToScreen(e, r);
    // View and screen y run in opposite directions, so top and bottom may arrive swapped and are
    // sorted. The 2 pixels on each side take in line width and rounding: 10 to 50 becomes 8 to 52.
    const int left = std::min(r.left, r.right) - 2, right = std::max(r.left, r.right) + 2;
    const int top = std::min(r.top, r.bottom) - 2, bottom = std::max(r.top, r.bottom) + 2;
    update(QRect(QPoint(left, top), QPoint(right, bottom)));
    return 1;
}

// Uses the point stored by the latest Notify, or the start of a turn in the angle view's rotate
// mode. out must have room for three floats.
float* CDxfWnd::GetLastViewPoint(float* out) const { return ScreenToView(m_ptLastMouse, out); }

// Only the latest name waits for the paint. A null path cancels one still waiting, because
// paintEvent skips an empty name.
int CDxfWnd::DrawPictureFile(const char* path) {
    // Drawn over the next paint only, as a picture drawn straight onto the
    // window stays until the window is painted again.
    m_pendingPictureFile = path != nullptr ? path : "";
    update();
    return 1;
}

// ---- menu and commands ----------------------------------------------------------------------

std::unique_ptr<platform::ui::PopupMenu> CreateViewMenu() {
    auto menu = std::make_unique<platform::ui::PopupMenu>();
    menu->appendItem(ID_DXF_CANCEL, L"取    消");
    menu->appendItem(ID_DXF_FULL, L"全    屏");
    menu->appendItem(ID_DXF_WINDOW, L"开窗放大");
    menu->appendItem(ID_DXF_PAN, L"平移显示");
    menu->appendItem(ID_DXF_ZOOM, L"缩    放");
    menu->appendItem(ID_DXF_ROTATE, L"旋    转");
    menu->appendItem(ID_DXF_PREVIOUS, L"恢复前屏");
    menu->appendSeparator();
    menu->appendItem(ID_DXF_SAVEDXF, L"存为DXF文件");
    menu->appendItem(ID_DXF_SAVEIMAGE, L"存为图像文件");
    menu->appendItem(ID_DXF_SEPARATE, L"在独立窗口中查看");
    menu->appendItem(ID_DXF_LOCK, L"自动全屏显示");
    menu->appendItem(ID_DXF_PRINT, L"打印...");
    return menu;
}

// Starts from the full menu and removes what the present content and settings do not offer. The
// conditions overlap, and removing a command that is already gone changes nothing.
std::unique_ptr<platform::ui::PopupMenu> CDxfWnd::BuildMenu() const {
    auto menu = CreateViewMenu();
    for (int i = 0; i < menu->itemCount(); ++i) {
        // The text names what choosing the item will do, not the present state: while locked it
        // offers to unlock.
        if (menu->items()[size_t(i)].commandId == ID_DXF_LOCK)
            menu->setTextByPosition(i, m_bScaleLocked != 0 ? L"解除显示比例锁定" : L"锁定显示比例");
    }
    if (m_bPlaced == 0) {
        for (int id : {ID_DXF_FULL, ID_DXF_WINDOW, ID_DXF_PAN, ID_DXF_ZOOM, ID_DXF_ROTATE, ID_DXF_PREVIOUS, ID_DXF_LOCK})
            removeCommand(*menu, id);
    }
    if (m_bAngleView == 0) removeCommand(*menu, ID_DXF_ROTATE);
    if (m_bSeparateItem == 0) removeCommand(*menu, ID_DXF_SEPARATE);
    if (m_pMetafile != nullptr) {
        for (int id : {ID_DXF_SAVEDXF, ID_DXF_SAVEIMAGE, ID_DXF_PRINT}) removeCommand(*menu, id);
    }
    if (m_pSlide != nullptr) removeCommand(*menu, ID_DXF_PRINT);
    if (m_bPrintItem == 0) removeCommand(*menu, ID_DXF_PRINT);
    if (m_bDxfItem == 0) removeCommand(*menu, ID_DXF_SAVEDXF);
    if (m_bImageItem == 0) removeCommand(*menu, ID_DXF_SAVEIMAGE);
    if (m_bLockItem == 0) removeCommand(*menu, ID_DXF_LOCK);
    return menu;
}

void CDxfWnd::ShowMenu(Point point) {
    // The menu is built anew for each click, so it reflects the settings of that moment.
    const auto menu = BuildMenu();
    const QPoint screen = mapToGlobal(QPoint(point.x, point.y));
    const int picked = menu->track(this, {screen.x(), screen.y()}, true);
    // 0 means the menu was closed without a choice.
    if (picked != 0) OnCommand(picked);
}

// Answers true only for ids it handles, which event() relies on to pass other commands on. The
// four mouse commands just set the mode and drop a drag in progress, so an earlier half-finished
// one cannot continue under the new mode; the mode then stays until it is cancelled or replaced,
// or the middle button is released.
bool CDxfWnd::OnCommand(int id) {
    switch (id) {
    case ID_DXF_CANCEL:
        m_nMode = 0;
        m_bDragging = 0;
        update();
        SetCursorId(kCursorArrow);
        return true;
    case ID_DXF_FULL:
        m_previousView = m_view;
        Fit();
        update();
        return true;
    case ID_DXF_WINDOW: m_nMode = 1; m_bDragging = 0; return true;
    case ID_DXF_PAN: m_nMode = 2; m_bDragging = 0; return true;
    case ID_DXF_ZOOM: m_nMode = 3; m_bDragging = 0; return true;
    case ID_DXF_ROTATE: m_nMode = 4; m_bDragging = 0; return true;
    case ID_DXF_PREVIOUS:
        m_view = m_previousView;
        // The saved view may date from before a resize, so its client rectangle is replaced by the
        // current one. m_previousView itself is kept, and choosing the command twice gives the
        // same view again.
        m_view.client = ClientRect();
        update();
        return true;
    case ID_DXF_SAVEDXF: SaveAsDxf(); return true;
    case ID_DXF_SAVEIMAGE: SaveAsImage(); return true;
    case ID_DXF_SEPARATE: ShowSeparately(); return true;
    case ID_DXF_LOCK: m_bScaleLocked = m_bScaleLocked != 0 ? 0 : 1; return true;
    case ID_DXF_PRINT: Print(); return true;
    default: return false;
    }
}

void CDxfWnd::SaveAsDxf() {
    int filterIndex = 1;
    platform::FileDialogRequest request;
    request.save = true;
    request.filter = L"AutoCAD R12(*.DXF)|*.DXF|AutoCAD 2000(*.DXF)|*.DXF||";
    request.owner = this;
    request.filterIndex = &filterIndex;
    const auto chosen = platform::askFileName(request);
    if (!chosen) return;
    const std::string path = withDxfExtension(platform::wideToAnsiPath(*chosen));
    // Holds a drawing only when a slide is shown and frees it on return; m_pDxf is not owned here
    // and must not be deleted.
    std::unique_ptr<DXF> copy(GetDrawingCopy());
    DXF* drawing = copy != nullptr ? copy.get() : m_pDxf;
    if (drawing == nullptr) return;
    // The filter index counts from 1, so 2 is the second entry of the filter above, AutoCAD 2000,
    // and anything else writes R12.
    const int written = filterIndex == 2 ? drawing->SaveDxfR2000(path.c_str())
                                         : drawing->SaveDxfR12(path.c_str(), m_nR12ExportFlag);
    if (written == 0) ShowPromptF(301, "不能写入DXF文件：\n%s!\n ", path.c_str());
}

void CDxfWnd::SaveAsImage() {
    DibImage capture;
    // The window drawn at one image pixel per window pixel: a grab on a
    // scaled screen has more pixels than the client rectangle counts.
    QImage pixels(size(), QImage::Format_RGB32);
    pixels.fill(Qt::black);
    // Runs the normal paintEvent into the image, so the coordinate text and any rubber band are
    // saved too. It happens before the file dialog opens, so the image shows the window as it was
    // when the command was chosen.
    render(&pixels);
    DrawContext source(&pixels);
    capture.FromDcArea(source, ClientRect());
    platform::FileDialogRequest request;
    request.save = true;
    request.filter = L"bmp格式 (*.bmp)|*.bmp||";
    request.defaultExtension = L"bmp";
    request.owner = this;
    const auto chosen = platform::askFileName(request);
    // A name with another extension writes nothing.
    if (chosen && hasBmpExtension(*chosen)) {
        // A bitmap that could not be written is said, as a drawing is.
        const std::string path = platform::wideToAnsiPath(*chosen);
        if (capture.WriteBmp(path.c_str()) == 0) ShowPromptF(301, "不能写入图像文件：\n%s!\n ", path.c_str());
    }
    capture.Free();
}

void CDxfWnd::ShowSeparately() {
    std::unique_ptr<DXF> copy(GetDrawingCopy());
    if (copy != nullptr) {
        // The slide is passed as null since its content is now in the copy, and a slide would take
        // precedence over the drawing. The dialog is modal, so the copy lives until it has closed.
        ShowGraphOfWindow(copy.get(), m_pOverlay, nullptr, m_pMetafile, m_pPicture, this);
    } else {
        ShowGraphOfWindow(m_pDxf, m_pOverlay, m_pSlide, m_pMetafile, m_pPicture, this);
    }
}

int CDxfWnd::OpenFile() {
    platform::FileDialogRequest request;
    request.owner = this;
    if (m_pDxf != nullptr) {
        request.filter = L"AutoCAD交换文件(*.DXF)|*.DXF||";
    } else if (m_pSlide != nullptr) {
        request.filter = L"AutoCAD幻灯片文件(*.SLD)|*.SLD||";
    } else if (m_pMetafile != nullptr) {
        request.filter = L"Windows MetaFile文件(*.WMF)|*.WMF||";
    } else {
        return 0;
    }
    const auto chosen = platform::askFileName(request);
    if (!chosen) return 0;
    const std::string path = platform::wideToAnsiPath(*chosen);
    // What is shown is replaced only by a file that was read; one that was
    // not is said and leaves it.
    if (m_pSlide != nullptr || m_pMetafile != nullptr) {
        // Replace reads into the object already shown, so the pointers held by this window and its
        // owner stay valid.
        const int loaded = m_pSlide != nullptr ? m_pSlide->Replace(path.c_str()) : m_pMetafile->Replace(path.c_str());
        if (loaded == 0) ShowPromptF(301, "不能读取文件：\n%s!", path.c_str());
        return loaded;
    }
    // The drawing shown is replaced only by a file read whole; one that
    // cannot be opened is said, as a refused one is by the reader.
    std::unique_ptr<DxfReader> in = DxfReader::Open(path);
    if (!in) {
        ShowPromptF(301, "不能打开文件：\n%s!", path.c_str());
        return 0;
    }
    // The reader's result is passed on, and LButtonDoubleClick refits only when it is 1.
    return m_pDxf->ReadDxfStream(in.get());
}

int CDxfWnd::Print() {
    // Held in a member and not a local, so the drawing given to PrintDrawing stays alive after
    // this returns, until the next Print or the end of the window.
    m_pPrintCopy.reset(GetDrawingCopy());
    DXF* drawing = m_pPrintCopy != nullptr ? m_pPrintCopy.get() : m_pDxf;
    // With nothing to print the call still answers 1.
    if (drawing == nullptr) return 1;
    // Turned in 3-D, the page is fitted to the drawing as the view projects
    // it, as the window is: its plan extents put a turned model off the page.
    const CFRect extents = m_bAngleView != 0
                               ? drawing->GetViewExtents(m_fRotation * kWndPi / 180.0, m_fTilt * kWndPi / 180.0)
                               : drawing->GetExtents();
    if (m_bAngleView != 0) {
        // The preview takes the angles in degrees in a copy of the view; the
        // window's own view keeps its radians.
        CFCoor view = m_view;
        view.rotation = m_fRotation;
        view.tilt = m_fTilt;
        PrintDrawing(this, drawing, extents, &view);
    } else {
        PrintDrawing(this, drawing, extents, nullptr);
    }
    return 1;
}

}  // namespace drawing
