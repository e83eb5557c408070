// The 3-D view's printing: the framework's print, direct print and print
// preview of a view. The view's drawing is empty (the graphics device shows
// the model on the window only), so a printed page carries nothing of it.
#include "viewer/view/CStrataviewView.h"

#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"

#include "platform/os/Prompt.h"
#include "platform/ui/ModalRun.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Whether the printer can print without asking: a printer of the system
// is chosen, or a file to print into is named.
bool printerHasTarget(const QPrinter& printer) {
    if (!printer.outputFileName().isEmpty()) return true;
    return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

}  // namespace

bool CStrataviewView::OnFilePrint(bool direct) {
    CStrataviewApp* app = CStrataviewApp::Instance();
    if (!app) return false;
    QPrinter& printer = app->printer();
    // The view's page count is not known beforehand: pages from 1 on.
    printer.setFromTo(0, 0);
    if (!direct || !printerHasTarget(printer)) {
        QPrintDialog dialog(&printer, window());
        dialog.setWindowTitle(QStringLiteral("打印"));
        dialog.setMinMax(1, 0xFFFF);
        if (platform::ui::runModal(dialog) != platform::IDOK) return false;
    }
    // Only page 1 exists; a range that starts past it prints nothing.
    if (printer.fromPage() > 1) return false;
    if (CStrataviewDoc* document = app->document()) printer.setDocName(QString::fromStdWString(document->GetTitle()));
    return PrintPages(printer);
}

void CStrataviewView::OnFilePrintPreview() {
    if (m_frame) m_frame->ShowPrintPreview();
}

bool CStrataviewView::PrintPages(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        platform::messageBox(L"无法启动打印作业。", L"Strataview", platform::MB_OK | platform::MB_ICONWARNING,
                             static_cast<QWidget*>(window()));
        return false;
    }
    OnDraw(painter);
    return painter.end();
}

void CStrataviewView::OnDraw(QPainter&) {}
