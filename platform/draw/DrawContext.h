#pragma once

#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawObjects.h"
#include "platform/draw/DrawRecord.h"
#include "platform/draw/DrawTypes.h"
#include "platform/draw/Font.h"
#include "platform/draw/PlatformDrawExport.h"
#include "platform/draw/Region.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QBrush;
class QImage;
class QPaintDevice;
class QPainter;
class QPointF;
class QString;
class QTransform;

namespace platform::draw {

class MetafileWriter;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment of textOut.
inline constexpr unsigned TA_NOUPDATECP = 0;
inline constexpr unsigned TA_UPDATECP = 1;
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;

// Formats of drawText.
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;

// Raster operations of the block copies.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

// Device capabilities of deviceCaps.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Kinds of clip region, as the clip operations answer them.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// What a drawing context draws on.
enum class DeviceKind {
    Window,   // a widget, inside its paint event
    Image,    // a QImage given by the caller
    Memory,   // the bitmap selected into a memory context
    Printer,  // a PDF writer or printer; pages of vector output
    Screen,   // measuring as the screen does; drawing goes nowhere
    Metafile, // a recorded picture; output is never clipped to a device
};

// Font measures of the selected font, in device units.
struct TextMetrics {
    int32_t height = 0;  // ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;  // height less the character height (em)
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
};

// A drawing context with the conventions of the system's device contexts,
// drawn with QPainter: a selected pen, brush, font and (for memory contexts)
// bitmap; text colour, background colour and mode, text alignment, a current
// position, window and viewport origins (logical = device - viewport origin
// + window origin), and a clip region in device units. Pixel rules:
// rectangles leave out their right and bottom edges, lines leave out their
// end point, one-pixel lines are laid out pixel by pixel on raster devices.
// Narrow texts are GBK; wide texts are drawn as they are. A context is used
// on the thread of the user interface (or of its image's owner) only.
class PLATFORM_DRAW_API DrawContext {
public:
    // Draws on `device` with a painter of its own: a widget (only inside its
    // paint event), a QImage, a PDF writer or a printer. When painting cannot
    // start the context draws nothing but still measures text.
    explicit DrawContext(QPaintDevice* device);
    // Draws through `painter`, which the caller began and keeps; the painter's
    // state is restored when the context ends (item delegates, paint hooks).
    explicit DrawContext(QPainter& painter);
    // A memory context: it draws into the bitmap selected into it, a 1 x 1
    // black bitmap until another is selected.
    static std::unique_ptr<DrawContext> createMemory();
    // An information context of the screen: it measures text and answers the
    // screen's capabilities; what is drawn on it goes nowhere.
    static std::unique_ptr<DrawContext> createScreen();
    // A recording context that stands for a device of the given kind and
    // size (HORZRES x VERTRES; ignored for Screen, which answers the screen):
    // it draws nothing and logs every primitive (records()). Its pixels read
    // as CLR_INVALID; setPixel answers the colour.
    static std::unique_ptr<DrawContext> createRecording(DeviceKind kind, Size deviceSize);
    // A metafile context: what is drawn on it becomes the records of a
    // Windows metafile (metafileData), in device units, never clipped. It
    // measures text as the screen does; its pixels read as CLR_INVALID.
    // Formatted texts (drawText), world texts and block copies are not
    // recorded.
    static std::unique_ptr<DrawContext> createMetafile();
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    DeviceKind kind() const { return m_kind; }
    // True for printer contexts.
    bool isPrinting() const { return m_kind == DeviceKind::Printer; }
    // True for metafile contexts.
    bool isMetafile() const { return m_kind == DeviceKind::Metafile; }
    // The primitives logged so far by a recording context (empty for others).
    const std::vector<DrawRecord>& records() const;
    // Forgets the logged primitives.
    void clearRecords();
    // HORZRES, VERTRES (device size in pixels) or LOGPIXELSX, LOGPIXELSY
    // (pixels per inch; the screen's density for screen, window and image
    // contexts); 0 for other indices.
    int deviceCaps(int index) const;
    // Metafile contexts only: records the anisotropic map mode with the
    // logical window that a player maps onto its target rectangle.
    void setMetafileWindow(Point origin, Size extent);
    // Metafile contexts only: the metafile drawn so far as a file holds it
    // (header, records, end record); empty for other contexts.
    std::string metafileData();
    // Ends the printer page and starts a new one; false for other kinds.
    bool newPage();

    // Selection: each answers what was selected before.
    Pen selectPen(const Pen& pen);
    Brush selectBrush(const Brush& brush);
    // A null font selects the context's default font (defaultLogFont).
    Font selectFont(const Font& font);
    // The picture that BS_PATTERN brushes repeat, aligned to the device's
    // origin; null makes them fill with their colour.
    void selectBrushPattern(std::shared_ptr<const QImage> pattern);
    const std::shared_ptr<const QImage>& brushPattern() const { return m_brushPattern; }
    // Memory contexts only: draws into `bitmap` from now on. Answers the
    // bitmap selected before, or a null bitmap (and keeps the selection) when
    // this is no memory context or `bitmap` is null or selected elsewhere.
    Bitmap selectBitmap(const Bitmap& bitmap);
    const Pen& pen() const { return m_pen; }
    const Brush& brush() const { return m_brush; }
    const Font& font() const { return m_font; }
    const Bitmap& bitmap() const { return m_bitmap; }

    ColorRef setTextColor(ColorRef color);
    ColorRef textColor() const { return m_textColor; }
    ColorRef setBkColor(ColorRef color);
    ColorRef bkColor() const { return m_bkColor; }
    // TRANSPARENT or OPAQUE; answers the previous mode (0 for another value).
    int setBkMode(int mode);
    int bkMode() const { return m_bkMode; }
    unsigned setTextAlign(unsigned align);
    unsigned textAlign() const { return m_textAlign; }

    Point setWindowOrg(Point origin);
    Point windowOrg() const { return m_windowOrg; }
    Point setViewportOrg(Point origin);
    Point viewportOrg() const { return m_viewportOrg; }
    Point logicalToDevice(Point p) const;
    Point deviceToLogical(Point p) const;

    // Moves the current position; answers the previous one.
    Point moveTo(Point p);
    Point currentPosition() const { return m_current; }
    // A line from the current position to p (p itself not drawn); p becomes
    // the current position.
    void lineTo(Point p);
    // Lines through the points, each leaving out its end; the current
    // position is neither used nor changed.
    void polyline(std::span<const Point> points);
    // The polygon filled with the brush (alternate rule) and outlined with the pen.
    void polygon(std::span<const Point> points);
    // The rectangle filled with the brush and outlined with the pen; with a
    // null pen the fill is one pixel smaller on the right and bottom.
    void rectangle(const Rect& rect);
    // As rectangle, with corners rounded by ellipses of the given size.
    void roundRect(const Rect& rect, Size ellipse);
    // The ellipse inscribed in the rectangle, filled and outlined.
    void ellipse(const Rect& rect);
    // Fills the rectangle with the brush; no outline.
    void fillRect(const Rect& rect, const Brush& brush);
    // Fills the rectangle with one colour. Like the framework's call it also
    // makes `color` the background colour.
    void fillSolidRect(const Rect& rect, ColorRef color);
    // A one-pixel frame inside the rectangle, in the brush.
    void frameRect(const Rect& rect, const Brush& brush);
    // A 3-D frame inside the rectangle: the top and left edges in topLeft,
    // the right and bottom edges (and the corners they share with the
    // others) in bottomRight. Leaves bottomRight as the background colour.
    void draw3dRect(const Rect& rect, ColorRef topLeft, ColorRef bottomRight);
    // Fills the region (logical coordinates) with the brush.
    void fillRegion(const Region& region, const Brush& brush);

    // The pixel at p, or CLR_INVALID outside the device or the clip, and for
    // contexts whose pixels cannot be read (windows, printers).
    ColorRef getPixel(Point p) const;
    // Sets the pixel at p (inside the clip); answers the colour set, or
    // CLR_INVALID when nothing was set.
    ColorRef setPixel(Point p, ColorRef color);

    // Width and height (ascent + descent) of a text in the selected font.
    Size textExtent(std::string_view gbk) const;
    Size textExtent(std::wstring_view text) const;
    TextMetrics textMetrics() const;
    // Draws a text at (x, y) as the text alignment says (or at and from the
    // current position with TA_UPDATECP), in the text colour, over a
    // background-colour box in OPAQUE mode, turned by the font's escapement.
    void textOut(int x, int y, std::string_view gbk);
    void textOut(int x, int y, std::wstring_view text);
    // Draws a text into the rectangle with the DT_* format: lines broken at
    // line ends unless DT_SINGLELINE, left/centre/right, vertical centring
    // and bottom alignment of single lines, clipped to the rectangle unless
    // DT_NOCLIP, "&" marking the next character unless DT_NOPREFIX ("&&" is
    // one "&"). DT_CALCRECT only sets the rectangle's right and bottom to fit
    // the text. Answers the height of the text (with DT_VCENTER or DT_BOTTOM
    // of a single line: the distance from the rectangle's top to its bottom).
    int drawText(std::string_view gbk, Rect& rect, unsigned format);
    int drawText(std::wstring_view text, Rect& rect, unsigned format);
    // Draws a text as a vector-graphics library lays strings out: in the
    // installed family `family` at `emSize` world units per em, its layout box
    // (left padding of one sixth of the em, then the first line's ascent) at
    // `origin`, under `world` (world to logical units), in `color`; the
    // background is never filled. Nothing is drawn for an empty family.
    void drawWorldText(const QTransform& world, const QPointF& origin, const QString& family, double emSize,
                       ColorRef color, const QString& text);

    // Clipping. The region is in device units; each answers the kind of
    // the resulting clip (NULLREGION, SIMPLEREGION, COMPLEXREGION).
    int selectClipRegion(const Region& deviceRegion);
    // Removes the clip: the whole device is drawn again.
    int removeClip();
    // The clip region in device units; none when the whole device is drawn.
    std::optional<Region> clipRegion() const;
    // Limits the clip to a rectangle given in logical units.
    int intersectClipRect(const Rect& rect);
    // Leaves a rectangle given in logical units out of the clip.
    int excludeClipRect(const Rect& rect);
    // The smallest rectangle around the clip (or the device), in logical units.
    Rect clipBox() const;

    // Block copies from the pixels of an image-backed context (memory,
    // image, screen) or a bitmap; the source point is in the source's
    // logical units. SRCCOPY works on every device; SRCPAINT, SRCAND,
    // SRCINVERT and NOTSRCCOPY on raster devices. False when the source has
    // no readable pixels or the operation is not available.
    bool bitBlt(int x, int y, int width, int height, const DrawContext& source, int xSrc, int ySrc,
                uint32_t rop = SRCCOPY);
    bool bitBlt(int x, int y, int width, int height, const Bitmap& source, int xSrc, int ySrc, uint32_t rop = SRCCOPY);
    // A block copy scaled from the source rectangle to the destination rectangle.
    bool stretchBlt(int x, int y, int width, int height, const DrawContext& source, int xSrc, int ySrc,
                    int widthSrc, int heightSrc, uint32_t rop = SRCCOPY);
    // A masked copy: as stretchBlt with SRCCOPY, except that source pixels
    // of the transparent colour leave the destination untouched.
    bool transparentBlt(int x, int y, int width, int height, const DrawContext& source, int xSrc, int ySrc,
                        int widthSrc, int heightSrc, ColorRef transparent);
    bool transparentBlt(int x, int y, int width, int height, const Bitmap& source, int xSrc, int ySrc,
                        int widthSrc, int heightSrc, ColorRef transparent);

    // Draws the `source` part of `image` scaled into `target` (logical
    // units; a negative width or height mirrors the picture) with a raster
    // operation of the block copies. False when nothing could be drawn.
    bool drawImage(const Rect& target, const QImage& image, const QRect& source, uint32_t rop = SRCCOPY);
    // Fills the rectangle by a pattern raster operation: PATCOPY with the
    // brush, BLACKNESS, WHITENESS; DSTINVERT and PATINVERT on raster
    // devices only. False for other operations.
    bool patBlt(const Rect& rect, uint32_t rop);

    // The pixels of an image-backed context (image, memory, screen), or null.
    QImage* image() const;
    // The painter, for Qt drawing this class does not offer; null when
    // painting could not start.
    QPainter* painter() const;

private:
    DrawContext(DeviceKind kind, const Bitmap& bitmap);
    struct Painting;
    struct Recording;

    // Logs a primitive on a recording context with the pen, the brush (the
    // fill's own brush when given), the font and the clip.
    void record(DrawRecord entry, const Brush* fillBrush = nullptr) const;
    bool recording() const { return m_recording != nullptr || m_metafile != nullptr; }
    std::vector<Point> toDevice(std::span<const Point> points) const;
    std::vector<Point> deviceCorners(const Rect& rect) const;

    void beginOwnPainter(QPaintDevice* device);
    void endOwnPainter();
    void applyTransform();
    void applyClip();
    bool active() const;
    bool isRaster() const;
    QPoint deviceOffset() const;
    void plotThinLine(Point from, Point to, ColorRef color, bool dotted);
    void strokeWideLine(Point from, Point to);
    void strokeOutline(std::span<const Point> points, bool closed);
    void fillShapeRegion(const Region& region, const Brush& brush);
    QBrush qBrushOf(const Brush& brush) const;
    // The device rows and columns worth laying shapes out over, in logical units.
    std::optional<Rect> visibleArea() const;
    void outlineRegion(const Region& region);
    void drawTextLine(const QString& line, int x, int baseline, int underlineIndex);
    int drawQText(const QString& text, Rect& rect, unsigned format);
    void textOutQ(int x, int y, const QString& text);
    bool blit(const QRect& target, const QImage& source, const QRect& sourceRect, uint32_t rop,
              std::optional<ColorRef> transparent);
    const QImage* sourcePixels(const DrawContext& source, QPoint* offset) const;
    int clipKind() const;

    DeviceKind m_kind;
    std::unique_ptr<Painting> m_painting;
    std::unique_ptr<Recording> m_recording;
    std::unique_ptr<MetafileWriter> m_metafile;
    Pen m_pen;
    Brush m_brush = WHITE_BRUSH;
    std::shared_ptr<const QImage> m_brushPattern;
    Font m_font;
    Bitmap m_bitmap;
    ColorRef m_textColor = 0;
    ColorRef m_bkColor = rgb(255, 255, 255);
    int m_bkMode = OPAQUE;
    unsigned m_textAlign = TA_LEFT | TA_TOP;
    Point m_windowOrg;
    Point m_viewportOrg;
    Point m_current;
};

}  // namespace platform::draw
