#pragma once

// CDxfWnd: the child window that shows one drawing (or a slide or a
// metafile) and lets the user zoom, pan, rotate, zoom to a window, go back
// to the previous view, save the drawing as DXF or the window as a bitmap,
// open a file into what is shown, print and view it in a separate window.
//
// Painting is double-buffered through an image of the client size; the
// rubber band of a drag is drawn over it at paint time. While no mode is
// set, mouse events reach the owner as message 0x1680 (wParam: 1 left down,
// 2 right down, 3 move, 4 left up, 5 left double click; lParam: the key
// flags); an owner answering -1106 to a move keeps the window from setting
// the arrow cursor. The owner sets the contents and flags directly, keeps
// ownership of them and calls RefreshView after changing them.

#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRect.h"
#include "platform/draw/DrawContext.h"

#include <QWidget>

#include <memory>
#include <string>

class QToolBar;

namespace platform::ui {
class PopupMenu;
}

namespace drawing {

class DXF;

// The message that carries the window's mouse notifications to its owner,
// and the answer to a move that keeps the owner's cursor.
inline constexpr uint32_t kDxfWndNotify = 0x1680;
inline constexpr intptr_t kDxfWndKeepCursor = -1106;

// Command ids of the view menu.
enum DxfWndCommand : int {
    ID_DXF_SAVEDXF = 32731,
    ID_DXF_SAVEIMAGE = 32797,
    ID_DXF_FULL = 32732,
    ID_DXF_CANCEL = 32737,
    ID_DXF_PAN = 32734,
    ID_DXF_PREVIOUS = 32736,
    ID_DXF_WINDOW = 32733,
    ID_DXF_ZOOM = 32735,
    ID_DXF_SEPARATE = 32788,
    ID_DXF_ROTATE = 32757,
    ID_DXF_LOCK = 32758,
    ID_DXF_PRINT = 32796,
};

// Cursor ids of the modes.
enum DxfWndCursor : int {
    kCursorArrow = 0,
    kCursorPan = 32738,
    kCursorWindowZoom = 32739,
    kCursorZoom = 32740,
    kCursorRotate = 32756,
};

// A layer of drawing objects drawn over the window's content.
class DrawingOverlay {
public:
    virtual ~DrawingOverlay() = default;
    // Draws the layer; the window passes the factor 1000.
    virtual void Draw(platform::draw::DrawContext* dc, const platform::draw::Rect* client, CFCoor* view, int flag,
                      float factor) = 0;

    int visible = 1;    // drawn only while set
    int angleView = 0;  // the window's angle-view flag during a draw call
};

// An AutoCAD slide shown instead of a drawing.
class SlideImage {
public:
    virtual ~SlideImage() = default;
    virtual void Draw(platform::draw::DrawContext* dc, const platform::draw::Rect& client) = 0;
    // The box of every vector (1e10, 1e10, -1e10, -1e10 when empty).
    virtual platform::draw::Rect PixelRect() const = 0;
    virtual void Clear() = 0;
    // 0 when the file cannot be read.
    virtual int Load(const char* path) = 0;
    // Loads the file in place of the slide shown (Clear, then Load); a slide
    // that can read into a fresh one first keeps what it shows when the file
    // cannot be read.
    virtual int Replace(const char* path) {
        Clear();
        return Load(path);
    }
    // Adds the slide's vectors to the drawing as lines and solids.
    virtual int CopyToDrawing(DXF& drawing) = 0;

    float scale = 1.0f;   // set from the window's view before each draw
    float originX = 0.0f;
    float originY = 0.0f;
};

// A Windows metafile shown instead of a drawing.
class MetafileImage {
public:
    virtual ~MetafileImage() = default;
    // Draws the picture fitted into the client rectangle; 0 without one.
    virtual int Draw(platform::draw::DrawContext* dc, CFCoor* view, const platform::draw::Rect& client) = 0;
    virtual CFRect Extents(const platform::draw::Rect& client) const = 0;
    virtual void Clear() = 0;
    virtual int Load(const char* path) = 0;
    // Loads the file in place of the picture shown (Clear, then Load); a
    // picture that can read into a fresh one first keeps what it shows when
    // the file cannot be read.
    virtual int Replace(const char* path) {
        Clear();
        return Load(path);
    }
};

// A raster picture drawn at its world position under or over the content.
class PictureImage {
public:
    virtual ~PictureImage() = default;
    virtual void Draw(platform::draw::DrawContext* dc, CFCoor* view) = 0;
};

class CDxfWnd : public QWidget {
public:
    CDxfWnd();
    ~CDxfWnd() override;
    CDxfWnd(const CDxfWnd&) = delete;
    CDxfWnd& operator=(const CDxfWnd&) = delete;

    // The id of the zoom toolbar a placed window shows at its top right
    // while m_bToolbar is set (buttons: fit, window zoom, pan, zoom, previous).
    static constexpr int kZoomToolbarId = 32709;

    // Makes the window a hidden child of `parent` (its owner) at `rect`
    // with the id. An unplaced window gets no toolbar.
    bool Create(const platform::draw::Rect& rect, QWidget* parent, unsigned id);
    // Copies the current view into the previous one, fits unless the scale
    // is locked, repaints; 1.
    int RefreshView();

    // The extents of the content: the slide's pixel box, the metafile's
    // extents, the drawing's view extents (angle view) or extents; empty
    // without content.
    virtual CFRect GetExtents();
    // Background, axes, pictures, overlay and the one content onto dc.
    virtual void DrawView(platform::draw::DrawContext* dc);
    virtual void OnBeforeDraw(platform::draw::DrawContext*) {}
    virtual void OnAfterDraw(platform::draw::DrawContext*) {}
    // The axis tripod of the angle view at the lower-left corner.
    virtual void DrawAxes(platform::draw::DrawContext* dc);
    // Shows the view coordinates of a client point at the lower right.
    virtual void ShowCoordinates(const platform::draw::Point* point);
    // A new drawing made from the shown slide (the caller deletes it), or null.
    virtual DXF* GetDrawingCopy();
    // Fits the view to the content with the margin 1.02.
    virtual void Fit();
    virtual void ZoomOut(float factor);
    virtual void ZoomIn(float factor);
    virtual void MoveViewDown();
    virtual void MoveViewUp();
    virtual void MoveViewRight();
    virtual void MoveViewLeft();
    // Fits the view to the rectangle of the two view points (margin 1).
    virtual void ZoomToRect(const float* p1, const float* p2);
    // Moves the view so that the drawing point under `from` comes under `to`.
    virtual void Pan(const float* from, const float* to);
    // Cursor, owner notification and rubber band of a mouse move.
    virtual void TrackMouse(unsigned flags, platform::draw::Point point);
    virtual void OnAfterPaint(platform::draw::DrawContext*) {}
    virtual void OnMouseMoveHook(unsigned, platform::draw::Point) {}
    virtual void OnLButtonDownHook(unsigned, platform::draw::Point) {}
    virtual void OnLButtonUpHook(unsigned, platform::draw::Point) {}

    // Wheel zoom about the cursor (screen point); with Ctrl the view moves
    // up or down, with Ctrl and Shift left or right.
    void WheelZoom(unsigned flags, short delta, platform::draw::Point screenPoint);
    // Asks for a file and loads it into what is shown; the loader's result,
    // 0 when cancelled or when nothing is shown.
    int OpenFile();
    // The print preview of what is shown; 1.
    int Print();
    // The last mouse point as a view point; answers out.
    float* GetLastViewPoint(float* out) const;
    // Repaints the screen rectangle of d's extents; 0 for a null drawing.
    int InvalidateDrawing(DXF* d);
    // Loads an image file and draws it into the client rectangle; 1.
    int DrawPictureFile(const char* path);
    // Runs a view command; false for an unknown id.
    bool OnCommand(int id);

    // The menu the right button opens, after the flags' deletions.
    std::unique_ptr<platform::ui::PopupMenu> BuildMenu() const;
    // The cursor the window shows (a DxfWndCursor).
    int CursorId() const { return m_cursorId; }
    // The client rectangle as the view has it.
    platform::draw::Rect ClientRect() const;

    // ---- state the owner sets ------------------------------------------------------
    platform::draw::ColorRef m_crBackground = 0;
    QWidget* m_pOwner = nullptr;
    DXF* m_pDxf = nullptr;
    DrawingOverlay* m_pOverlay = nullptr;
    SlideImage* m_pSlide = nullptr;
    MetafileImage* m_pMetafile = nullptr;
    PictureImage* m_pPicture = nullptr;
    float m_fRotation = 15.0f;  // degrees, angle view
    float m_fTilt = 30.0f;      // degrees, angle view
    int m_bAngleView = 0;
    int m_bScaleLocked = 0;
    int m_bShowCoordinates = 0;
    int m_bToolbar = 0;
    int m_bMenu = 1;
    int m_bLockItem = 1;
    int m_bPlaced = 0;
    int m_bSeparateItem = 1;
    int m_bPrintItem = 1;
    int m_bDxfItem = 1;
    int m_bImageItem = 1;
    int m_nOverlayFlag = 1;
    int m_bPictureUnder = 0;
    int m_nR12ExportFlag = 1;

    // ---- view state ---------------------------------------------------------------
    int m_bFirstFit = 1;
    int m_bFirstErase = 1;
    CFCoor m_previousView;
    CFCoor m_view;
    std::unique_ptr<DXF> m_pPrintCopy;
    unsigned m_nLastFlags = 0;
    platform::draw::Point m_ptLastMouse;
    int m_nMode = 0;  // 0 none, 1 window zoom, 2 pan, 3 zoom, 4 rotate
    int m_bDragging = 0;
    platform::draw::Point m_ptFirst;
    platform::draw::Point m_ptSecond;
    platform::draw::Point m_ptLast;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void LButtonDown(unsigned flags, platform::draw::Point point);
    void LButtonUp(unsigned flags, platform::draw::Point point);
    void LButtonDoubleClick(unsigned flags, platform::draw::Point point);
    // Ends a drag at `point`: the view points of its first and second points.
    void EndDrag(platform::draw::Point point, float first[3], float second[3]);
    void RButtonDown(unsigned flags, platform::draw::Point point);
    void MouseMove(unsigned flags, platform::draw::Point point);
    // Stores the flags and point and sends the notification; the owner's answer.
    intptr_t Notify(int code, unsigned flags, platform::draw::Point point);
    void SetModeCursor();
    void SetCursorId(int id);
    void ShowMenu(platform::draw::Point point);
    void CreateZoomToolbar();
    void PlaceZoomToolbar();
    void SaveAsDxf();
    void SaveAsImage();
    void ShowSeparately();
    float* ScreenToView(platform::draw::Point p, float out[3]) const;
    void PaintRubberBand(QPainter& painter) const;

    int m_cursorId = kCursorArrow;
    QToolBar* m_toolbar = nullptr;  // a child; null without toolbar
    // The coordinate text shown at the lower right, or empty.
    std::string m_coordinateText;
    // A picture file drawn into the client area at the next paint, or empty.
    std::string m_pendingPictureFile;
};

// Creates the window over the dialog's control `controlId` (which stays),
// marks it placed and shows it with the command (0 hidden, else shown); 1.
int PlaceDxfWndOnControl(QWidget* dialog, CDxfWnd* wnd, unsigned controlId, int showCommand);

// Writes the drawing as a Windows metafile file: its extents (view extents
// at the angles, in radians, when useAngles is set) widened by a twentieth
// on each side and scaled so that the longer side becomes *width (wider
// than high) or *height; *width and *height receive the picture's size in
// its logical units. The file is replaced only when it is written whole.
// 1 when written; 0 for a missing drawing or path, a size that is not
// positive or beyond 32767 units, or a failed write.
int SaveDxfAsMetafile(DXF* d, const char* path, float* width, float* height, int useAngles, float rotation,
                      float tilt);

// The view menu with every item, in menu order.
std::unique_ptr<platform::ui::PopupMenu> CreateViewMenu();

}  // namespace drawing
