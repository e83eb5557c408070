#pragma once

// Printing of drawings: one print window "打印" at a time, showing the
// print preview of the drawing fitted into the page area inside the
// margins, with a page set-up button "页面设置". Printing from the preview
// goes through the print dialog to the application's printer, then closes
// the window. The margins (twips) persist in the settings store under
// "RkPrint" / "PageMargin" as 16 bytes (left, top, right, bottom as 32-bit
// little-endian ints, written as 32 hexadecimal digits).

#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRect.h"
#include "platform/draw/DrawContext.h"

#include <QMainWindow>

#include <memory>
#include <string>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;
class QPrintPreviewWidget;
class QPushButton;

namespace drawing {

class DXF;

// Page margins in twips (1/1440 inch).
struct PageMargins {
    int32_t left = 1132;
    int32_t top = 1132;
    int32_t right = 1132;
    int32_t bottom = 1132;
    friend bool operator==(const PageMargins&, const PageMargins&) = default;
};

// An object that draws itself on a page from the page area's top-left corner.
class PrintableObject {
public:
    virtual ~PrintableObject() = default;
    virtual void Draw(platform::draw::DrawContext* dc) = 0;
};

// The stored margins; 1132 twips each when none are stored.
PageMargins LoadPageMargins();
// Stores the margins; false when the store cannot be written.
bool SavePageMargins(const PageMargins& margins);

// The page area in device units: the clip box, or with margins and paper
// size (twips) the paper inside the margins, converted by the context's
// pixels per inch.
platform::draw::Rect GetPageRect(const platform::draw::DrawContext& dc, const PageMargins* margins,
                                 const platform::draw::Size* paperTwips);
// Fits the extents into the page rectangle keeping their proportions,
// centred, y up; nothing for extents thinner than 1e-7 or a page under 2.
void FitExtentsToPage(CFCoor& coor, const CFRect& extents, const platform::draw::Rect& page);
// Draws the drawing of the current print request into the page area; 0
// without a drawing.
int PrintDrawingPage(platform::draw::DrawContext* dc, const PageMargins& margins, platform::draw::Size paperTwips);
// The value moved to the nearest multiple of 10 (halves away from zero).
int RoundToTen(int value);
// Margins in hundredths of a millimetre as the page set-up shows them, and back.
PageMargins MarginsToHundredthsMm(const PageMargins& twips);
PageMargins MarginsFromHundredthsMm(const PageMargins& hundredthsMm);

// The print window.
class CRkPrintWindow : public QMainWindow {
public:
    using PageFunction = int (*)(platform::draw::DrawContext*, const PageMargins&, platform::draw::Size);

    explicit CRkPrintWindow(QWidget* parent);
    ~CRkPrintWindow() override;

    // Draws the page with the page function, or, when there is none, the
    // document's text over as many pages as it needs; preview pages also
    // show dotted guides of the margins. `device` is the printer, or a PDF
    // writer set up as the printer is.
    void PaintPages(QPagedPaintDevice* device, bool preview = true);
    // The page set-up: margins and paper, then the preview again (also
    // when cancelled).
    void PageSetup();
    // Prints through the print dialog, then closes the window. Printed into
    // a PDF file, the pages are made whole first and the file replaced only
    // by all of them: a file that cannot be written is said, and what was
    // there before stays.
    void PrintAndClose();
    void NextPage();
    void PreviousPage();
    int CurrentPage() const;
    int PageCount() const;

    PageFunction m_pageFunction = nullptr;
    QTextDocument* m_document = nullptr;  // the text shown without a page function; owned by the window
    PageMargins m_margins;
    QPrintPreviewWidget* m_preview = nullptr;
    QPushButton* m_setupButton = nullptr;

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The pages printed into the printer's PDF file, through memory.
    void PrintToPdfFile(const QPrinter& printer);
};

// Opens the print window for the drawing with its extents and, for a
// rotated view, a view whose angle fields hold the angles in degrees (the
// view is copied); a print window already open is closed first. 1.
int PrintDrawing(QWidget* parent, DXF* drawing, const CFRect& extents, const CFCoor* view);
// The same for a drawable object.
int PrintObject(QWidget* parent, PrintableObject* object);
// The print window over a text or rich-text (RTF) file (GBK path): RTF with
// its paragraphs and character formats, any other file as plain GBK text. A
// file that cannot be read, or an RTF file that is damaged, shows an error
// message and an empty page. 1.
int PreviewFile(QWidget* parent, const char* path);
// The open print window, or null.
CRkPrintWindow* CurrentPrintWindow();
// Closes the open print window.
void ClosePrintWindow();
// The application's printer: the page set-up and the print dialog use it.
QPrinter& ApplicationPrinter();

}  // namespace drawing
