/*
 * Stacks a text-only tool bar over a QPrintPreviewWidget and sorts the bar's commands by who
 * carries them out. A click on print or close goes to the frame's callback; page and zoom clicks
 * go to OnCommand, which drives the preview widget. Painting runs the other way: the widget asks
 * for pages through paintRequested and the painter fills the printer it hands over. The widget
 * keeps a pointer to the constructor's printer, so that printer must outlive the pane.
 */
#include "viewer/shell/PrintPreviewPane.h"

#include <QAction>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

PrintPreviewPane::PrintPreviewPane(QPrinter& printer, PagePainter paint, CommandSink toFrame, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PrintPreviewPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new QToolBar(this);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(m_bar);
    m_pages = new QPrintPreviewWidget(&printer, this);
    column->addWidget(m_pages, 1);
    QObject::connect(m_pages, &QPrintPreviewWidget::paintRequested, this,
                     [paint = std::move(paint)](QPrinter* target) {
                         // Calling an empty std::function throws, so a pane made without a painter
                         // draws nothing instead.
                         if (target && paint) paint(*target);
                     });
    struct Entry {
        int command;
        const char* text;
    };
    static const Entry entries[] = {
        {kPrint, "打印(&P)..."},     {kNextPage, "下一页(&N)"}, {kPreviousPage, "上一页(&V)"},
        {kZoomIn, "放大(&I)"},       {kZoomOut, "缩小(&O)"},    {kClose, "关闭(&C)"},
    };
    for (const Entry& entry : entries) {
        QAction* action = m_bar->addAction(QString::fromUtf8(entry.text));
        action->setData(entry.command);
        const int command = entry.command;
        // Print and close are the frame's to carry out; the rest the preview's.
        QObject::connect(action, &QAction::triggered, this, [this, command, toFrame] {
            if (command == kPrint || command == kClose) {
                if (toFrame) toFrame(command);
                return;
            }
            OnCommand(command);
        });
    }
    m_pages->fitToWidth();
}

bool PrintPreviewPane::OnCommand(int command) {
    switch (command) {
    case kNextPage:
        // Pages count from 1. On page 5 of 5 this asks for 6, which the widget ignores; the answer
        // is still true.
        m_pages->setCurrentPage(m_pages->currentPage() + 1);
        return true;
    case kPreviousPage:
        m_pages->setCurrentPage(m_pages->currentPage() - 1);
        return true;
    case kZoomIn:
        m_pages->zoomIn();
        return true;
    case kZoomOut:
        m_pages->zoomOut();
        return true;
    // Print and close land here too when passed in directly, because only the click handler routes
    // them to the frame.
    default:
        return false;
    }
}

int PrintPreviewPane::pageCount() const { return m_pages->pageCount(); }
