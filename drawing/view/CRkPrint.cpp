/*
 * Previews and prints a drawing, an object that draws itself, or a text or RTF file from one
 * window. PrintDrawing and PrintObject put their subject into a shared request and give the window
 * a page function; PreviewFile fills the window's text document instead. PaintPages serves
 * preview, printer and PDF output, choosing between the two ways by that function. Margins are
 * held in twips (1440 to the inch), loaded when the window is built and saved when it is
 * destroyed. The request holds bare pointers, so the subject must outlive the window.
 */
#include "drawing/view/CRkPrint.h"

#include "drawing/model/Dxf.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/RtfReader.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/WindowMessage.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPageSetupDialog>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace drawing {

namespace {

using platform::draw::DrawContext;
using platform::draw::Rect;
using platform::draw::Size;

constexpr wchar_t kPrintSection[] = L"RkPrint";
constexpr wchar_t kMarginEntry[] = L"PageMargin";
// The message the page set-up button sends to the preview.
constexpr uint32_t kPageSetupMessage = 0x1617;
// Text files larger than this are not previewed.
constexpr std::uintmax_t kMaxPreviewBytes = 16u << 20;

// What the current print request draws.
struct PrintRequest {
    // Borrowed, like object below: the preview repaints from it for as long as the window is open.
    DXF* drawing = nullptr;
    CFRect extents;
    std::optional<CFCoor> view;  // angles in degrees
    PrintableObject* object = nullptr;
};

// Shared state, because a page function is handed just the context, the margins and the paper size
// and has to find its subject here.
PrintRequest& printRequest() {
    static PrintRequest request;
    return request;
}

// The window deletes itself on close; the QPointer then turns null, so no stale pointer is left
// behind.
QPointer<CRkPrintWindow>& printWindow() {
    static QPointer<CRkPrintWindow> window;
    return window;
}

// value * numerator / denominator, rounded to nearest with halves away from zero. The product is
// formed in double, so it cannot overflow int; a zero denominator answers -1.
int mulDiv(int32_t value, int numerator, int denominator) {
    if (denominator == 0) return -1;
    return int(std::lround(double(value) * numerator / denominator));
}

// Rounds to the nearest ten, halves away from zero. The remainder has the sign of v, hence the two
// tests: 47 gives 40, then 50; -47 gives -40, then -50; 44 stays at 40.
int roundTowardTen(int v) {
    const int r = v % 10;
    v -= r;
    if (r >= 5) v += 10;
    if (r <= -5) v -= 10;
    return v;
}

int PrintObjectPage(DrawContext* dc, const PageMargins& margins, Size paper) {
    const Rect page = GetPageRect(*dc, &margins, &paper);
    PrintableObject* object = printRequest().object;
    if (object == nullptr) return 0;
    // Moves the origin to the corner of the margins, so the object draws from (0, 0) without
    // knowing them.
    dc->setViewportOrg({page.left, page.top});
    object->Draw(dc);
    return 1;
}

// The full sheet in twips, 20 to the point: 595 x 842 points give 11900 x 16840.
Size paperTwipsOf(const QPagedPaintDevice& device) {
    const QRectF paper = device.pageLayout().fullRect(QPageLayout::Point);
    return {int(std::lround(paper.width() * 20.0)), int(std::lround(paper.height() * 20.0))};
}

CRkPrintWindow* openPrintWindow(QWidget* parent) {
    // Must come before the new window is built: the old window's destructor saves its margins and
    // the new constructor loads them.
    ClosePrintWindow();
    auto* window = new CRkPrintWindow(parent);
    printWindow() = window;
    // A print window still open when the application quits goes with it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
    return window;
}

}  // namespace

// ---- margins and page geometry -----------------------------------------------------

PageMargins LoadPageMargins() {
    PageMargins margins;
    const auto text = platform::SettingsStore::user().getString(kPrintSection, kMarginEntry);
    // Four values of eight hex digits each; a missing entry or another length gives the default
    // margins.
    if (!text || text->size() != 32) return margins;
    int32_t values[4];
    for (int i = 0; i < 4; ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) {
            const std::wstring pair = text->substr(size_t(8 * i + 2 * b), 2);
            wchar_t* end = nullptr;
            const unsigned long byte = std::wcstoul(pair.c_str(), &end, 16);
            // Both characters must be consumed as hex digits. One bad pair drops the whole entry,
            // so margins are not a mix of stored and default values.
            if (end != pair.c_str() + 2) return PageMargins{};
            // The lowest byte comes first: "A0050000" reads as 0x000005A0, which is 1440 twips or
            // one inch.
            v |= uint32_t(byte) << (8 * b);
        }
        values[i] = int32_t(v);
    }
    return {values[0], values[1], values[2], values[3]};
}

// Writes the form LoadPageMargins reads: left, top, right, bottom, each as four bytes with the
// lowest first. The two must change together, or stored margins are misread or dropped.
bool SavePageMargins(const PageMargins& m) {
    std::wstring text;
    for (int32_t value : {m.left, m.top, m.right, m.bottom}) {
        for (int b = 0; b < 4; ++b) {
            wchar_t pair[3];
            // The unsigned cast keeps the shift well defined for a negative margin, which is
            // stored as its two's complement bytes.
            std::swprintf(pair, 3, L"%02X", unsigned((uint32_t(value) >> (8 * b)) & 0xFF));
            text += pair;
        }
    }
    return platform::SettingsStore::user().setString(kPrintSection, kMarginEntry, text);
}

// The area inside the margins in device units, measured from the sheet's corner. At 600 dpi, 11900
// twips of paper with side margins of 1440 give left 600 and right (11900 - 1440) * 600 / 1440 =
// 4358. Without margins or paper it is the context's clip box.
Rect GetPageRect(const DrawContext& dc, const PageMargins* margins, const Size* paper) {
    Rect page = dc.clipBox();
    if (margins == nullptr || paper == nullptr) return page;
    const int dpiX = dc.deviceCaps(platform::draw::LOGPIXELSX), dpiY = dc.deviceCaps(platform::draw::LOGPIXELSY);
    page.left = mulDiv(margins->left, dpiX, 1440);
    page.top = mulDiv(margins->top, dpiY, 1440);
    page.right = mulDiv(paper->cx - margins->right, dpiX, 1440);
    page.bottom = mulDiv(paper->cy - margins->bottom, dpiY, 1440);
    return page;
}

// Centres the extents on the page at the largest scale that fits both ways. Extents (0, 0) to
// (200, 100) on a page of 1000 x 1000 give scale 5 and origin (0, 150): device y runs down, so the
// centre (100, 50) lands on (500, 500).
void FitExtentsToPage(CFCoor& coor, const CFRect& e, const Rect& page) {
    const float w = e.Width(), h = e.Height();
    const float pw = float(page.right - page.left), ph = float(page.bottom - page.top);
    // Extents without width or height, or a page under two units, leave coor as it was and avoid a
    // division by zero.
    if (w < 1e-7f || h < 1e-7f || pw < 2.0f || ph < 2.0f) return;
    const float s = w / h > pw / ph ? pw / w : ph / h;
    const float cx = (e.xMin + e.xMax) / 2.0f, cy = (e.yMin + e.yMax) / 2.0f;
    coor.scale = s;
    coor.origin[0] = cx - float(page.left + page.right) / (2.0f * s);
    coor.origin[1] = cy + float(page.top + page.bottom) / (2.0f * s);
    coor.client = {0, 0, int(w), int(h)};
}

int PrintDrawingPage(DrawContext* dc, const PageMargins& margins, Size paper) {
    const Rect page = GetPageRect(*dc, &margins, &paper);
    const PrintRequest& request = printRequest();
    if (request.drawing == nullptr) return 0;
    CFCoor coor;
    // Just the angles are taken from the caller's view; scale and origin come from the fit to the
    // page.
    if (request.view) {
        coor.rotation = request.view->rotation;
        coor.tilt = request.view->tilt;
    }
    FitExtentsToPage(coor, request.extents, page);
    DrawContext* previous = g_clipDC.m_pDC;
    CFCoor* previousView = request.drawing->coor;
    if (request.view) {
        // The request keeps degrees, while Draw is given radians: 90 becomes about 1.571.
        const double k = 3.141592653589793 / 180.0;
        request.drawing->Draw(dc, &coor, coor.rotation * k, coor.tilt * k);
    } else {
        request.drawing->DrawInRect(dc, &coor, {0, 0, 0, 0});
    }
    // Neither the drawing nor the clipping context may keep pointing at
    // this page's transform and context.
    request.drawing->coor = previousView;
    g_clipDC.m_pDC = previous;
    return 1;
}

int RoundToTen(int value) { return roundTowardTen(value); }

// Twips to hundredths of a millimetre, rounded to a tenth of a millimetre: 567 gives 1000.1, then
// 1000, which is 10 mm.
PageMargins MarginsToHundredthsMm(const PageMargins& t) {
    return {roundTowardTen(mulDiv(t.left, 2540, 1440)), roundTowardTen(mulDiv(t.top, 2540, 1440)),
            roundTowardTen(mulDiv(t.right, 2540, 1440)), roundTowardTen(mulDiv(t.bottom, 2540, 1440))};
}

// The way back, rounding first so that small deviations from the dialog vanish: 999 becomes 1000,
// then 567 twips. MarginsToHundredthsMm turns 567 into 1000 again, so reopening the dialog does
// not make that margin drift.
PageMargins MarginsFromHundredthsMm(const PageMargins& m) {
    const PageMargins r{roundTowardTen(m.left), roundTowardTen(m.top), roundTowardTen(m.right),
                        roundTowardTen(m.bottom)};
    return {mulDiv(r.left, 1440, 2540), mulDiv(r.top, 1440, 2540), mulDiv(r.right, 1440, 2540),
            mulDiv(r.bottom, 1440, 2540)};
}

// One printer for the preview and both dialogs, so a paper or printer choice carries over to the
// next window. It is built on first use, which needs a running QApplication, and is not deleted at
// exit.
QPrinter& ApplicationPrinter() {
    static QPrinter* printer = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        p->setResolution(600);
        p->setPageSize(QPageSize(QPageSize::A4));
        return p;
    }();
    return *printer;
}

// ---- the print window ----------------------------------------------------------------

CRkPrintWindow::CRkPrintWindow(QWidget* parent) : QMainWindow(parent, Qt::Window) {
    setObjectName(QStringLiteral("CRkPrintWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromWCharArray(L"打印"));
    resize(640, 480);
    if (parent != nullptr) setWindowIcon(parent->windowIcon());
    m_margins = LoadPageMargins();
    m_document = new QTextDocument(this);
    QPrinter& printer = ApplicationPrinter();
    // Puts the device origin at the sheet's corner, which GetPageRect counts from; otherwise the
    // printer's own margins would be added to ours.
    printer.setFullPage(true);
    m_preview = new QPrintPreviewWidget(&printer, this);
    setCentralWidget(m_preview);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { PaintPages(p); });
    QToolBar* bar = addToolBar(QStringLiteral("preview"));
    bar->addAction(QString::fromWCharArray(L"打印..."), this, [this] { PrintAndClose(); });
    bar->addAction(QString::fromWCharArray(L"下一页"), this, [this] { NextPage(); });
    bar->addAction(QString::fromWCharArray(L"上一页"), this, [this] { PreviousPage(); });
    bar->addAction(QString::fromWCharArray(L"放大"), m_preview, [this] { m_preview->zoomIn(); });
    bar->addAction(QString::fromWCharArray(L"缩小"), m_preview, [this] { m_preview->zoomOut(); });
    bar->addAction(QString::fromWCharArray(L"关闭"), this, [this] { close(); });
    m_setupButton = new QPushButton(QString::fromWCharArray(L"页面设置"), bar);
    bar->addWidget(m_setupButton);
    connect(m_setupButton, &QPushButton::clicked, this,
            [this] { platform::ui::sendWindowMessage(this, kPageSetupMessage, 0, 0); });
}

// Runs for a close by the user as well as for ClosePrintWindow, so the margins are stored either
// way.
CRkPrintWindow::~CRkPrintWindow() { SavePageMargins(m_margins); }

bool CRkPrintWindow::event(QEvent* event) {
    if (auto* message = platform::ui::windowMessageOf(event)) {
        if (message->message() == kPageSetupMessage) {
            PageSetup();
            message->setResult(0);
            return true;
        }
    }
    return QMainWindow::event(event);
}

namespace {

// Dotted guides of the margins on a preview page.
void DrawMarginGuides(DrawContext& dc, const Rect& page) {
    // The 10000-unit lines below run past the sheet: A4 at 600 dpi is about 4960 x 7016.
    const platform::draw::Pen old = dc.selectPen({platform::draw::PS_DOT, 0, dc.textColor()});
    for (int y : {page.top, page.bottom}) {
        dc.moveTo({0, y});
        dc.lineTo({10000, y});
    }
    for (int x : {page.left, page.right}) {
        dc.moveTo({x, 0});
        dc.lineTo({x, 10000});
    }
    dc.selectPen(old);
}

}  // namespace

void CRkPrintWindow::PaintPages(QPagedPaintDevice* printer, bool preview) {
    DrawContext dc(printer);
    const Size paper = paperTwipsOf(*printer);
    const Rect page = GetPageRect(dc, &m_margins, &paper);
    // A page function draws a single page; the text document below may run over several.
    if (m_pageFunction != nullptr) {
        m_pageFunction(&dc, m_margins, paper);
        if (preview) DrawMarginGuides(dc, page);
        return;
    }
    QPainter* painter = dc.painter();
    if (painter == nullptr || page.width() < 2 || page.height() < 2) return;
    // The text is laid out in the printer's own units, one page area a page.
    m_document->documentLayout()->setPaintDevice(printer);
    m_document->setPageSize(QSizeF(page.width(), page.height()));
    // An empty document still yields one page.
    const int pages = std::max(1, m_document->pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0) dc.newPage();
        painter->save();
        // Page i occupies i * height to (i + 1) * height in the document. With height 1000 and top
        // 100, page 2 is shifted by -1900, so its strip 2000 to 3000 lands at 100 to 1100.
        painter->translate(page.left, page.top - double(i) * page.height());
        m_document->drawContents(painter, QRectF(0, double(i) * page.height(), page.width(), page.height()));
        painter->restore();
        if (preview) DrawMarginGuides(dc, page);
    }
    // The printer may go before the document does.
    m_document->documentLayout()->setPaintDevice(nullptr);
}

void CRkPrintWindow::PageSetup() {
    QPrinter& printer = ApplicationPrinter();
    const PageMargins shown = MarginsToHundredthsMm(m_margins);
    printer.setPageMargins(QMarginsF(shown.left / 100.0, shown.top / 100.0, shown.right / 100.0, shown.bottom / 100.0),
                           QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer, this);
    // Cancelling keeps m_margins as they were.
    if (platform::ui::runModal(dialog) == QDialog::Accepted) {
        const QMarginsF mm = printer.pageLayout().margins(QPageLayout::Millimeter);
        m_margins = MarginsFromHundredthsMm({int(std::lround(mm.left() * 100)), int(std::lround(mm.top() * 100)),
                                             int(std::lround(mm.right() * 100)), int(std::lround(mm.bottom() * 100))});
    }
    m_preview->updatePreview();
}

void CRkPrintWindow::PrintAndClose() {
    QPrinter& printer = ApplicationPrinter();
    QPrintDialog dialog(&printer, this);
    if (platform::ui::runModal(dialog) == QDialog::Accepted) {
        // A PDF with a known file name takes the checked way through memory.
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            PrintToPdfFile(printer);
        } else {
            PaintPages(&printer, false);
        }
    }
    // Closes after a cancelled dialog too.
    close();
}

void CRkPrintWindow::PrintToPdfFile(const QPrinter& printer) {
    // The printer's own PDF output writes straight into the file and does
    // not tell when a write fails: a full disk left half a file, printed as
    // if whole. The same pages go to memory first.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(printer.pdfVersion());
        // The same resolution and layout as the printer's, so GetPageRect gives the same page area
        // as printing directly.
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        PaintPages(&writer, false);
    }
    const QString file = printer.outputFileName();
    // The block above has ended the writer and the buffer, so bytes is final here. No output at
    // all counts as a failed write.
    if (bytes.isEmpty() ||
        !platform::writeFileReplacing(std::filesystem::path(file.toStdString()),
                                      std::string_view(bytes.constData(), size_t(bytes.size())))) {
        platform::messageBox(L"无法写入文件：" + file.toStdWString(), L"打印", platform::MB_OK | platform::MB_ICONERROR,
                             this);
    }
}

void CRkPrintWindow::NextPage() { m_preview->setCurrentPage(m_preview->currentPage() + 1); }

void CRkPrintWindow::PreviousPage() { m_preview->setCurrentPage(m_preview->currentPage() - 1); }

int CRkPrintWindow::CurrentPage() const { return m_preview->currentPage(); }

int CRkPrintWindow::PageCount() const { return m_preview->pageCount(); }

void CRkPrintWindow::wheelEvent(QWheelEvent* event) {
    // A wheel step towards the user (-120) turns forward, one away (+120) turns back.
    if (event->angleDelta().y() <= 0) {
        NextPage();
    } else {
        PreviousPage();
    }
    event->accept();
}

// ---- entry points -------------------------------------------------------------------

int PrintDrawing(QWidget* parent, DXF* drawing, const CFRect& extents, const CFCoor* view) {
    PrintRequest& request = printRequest();
    // Drops the view of an earlier request. A given view is copied, so the caller's may go; the
    // drawing is kept by pointer.
    request.view.reset();
    if (view != nullptr) request.view = *view;
    request.extents = extents;
    request.drawing = drawing;
    CRkPrintWindow* window = openPrintWindow(parent);
    // Set before the window is shown, because painting the preview already chooses its way by it.
    window->m_pageFunction = &PrintDrawingPage;
    window->showMaximized();
    window->m_preview->updatePreview();
    return 1;
}

int PrintObject(QWidget* parent, PrintableObject* object) {
    printRequest().object = object;
    CRkPrintWindow* window = openPrintWindow(parent);
    window->m_pageFunction = &PrintObjectPage;
    window->showMaximized();
    window->m_preview->updatePreview();
    return 1;
}

int PreviewFile(QWidget* parent, const char* path) {
    CRkPrintWindow* window = openPrintWindow(parent);
    std::string bytes;
    // Files over the size limit count as unreadable, as does a null path.
    const bool read = path != nullptr && platform::readFileBytes(platform::pathFromGbk(path), bytes, kMaxPreviewBytes);
    bool shown = read;
    if (read && LooksLikeRtf(bytes)) {
        shown = ReadRtf(bytes, *window->m_document);
    } else if (read) {
        window->m_document->setPlainText(QString::fromStdWString(platform::gbkToWide(bytes)));
    }
    window->showMaximized();
    // A null path opens an empty preview without a message. The answer is 1 even when reading
    // failed.
    if (!shown && path != nullptr) {
        platform::messageBox(L"无法读取文件：" + platform::gbkToWide(path), L"打印",
                             platform::MB_OK | platform::MB_ICONERROR, window);
    }
    window->m_preview->updatePreview();
    return 1;
}

CRkPrintWindow* CurrentPrintWindow() { return printWindow().data(); }

void ClosePrintWindow() {
    // Deletes at once instead of through close(), so the margins are already saved when this
    // returns.
    if (CRkPrintWindow* window = printWindow().data()) delete window;
    printWindow() = nullptr;
}

}  // namespace drawing
