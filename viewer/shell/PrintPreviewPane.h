#pragma once

#include <QWidget>

#include <functional>

class QPrinter;
class QPrintPreviewWidget;
class QToolBar;

// The print preview that takes the view's place in the main frame: the
// pages as they would print, and a bar with the preview's commands (print,
// next and previous page, zoom in and out, close). Print and close are not
// carried out here: they go to the frame as its commands 0xE304 and 0xE300,
// through the frame's routing, as the framework's preview sends them.
// User-interface thread only.
class PrintPreviewPane : public QWidget {
public:
    // The preview's commands.
    static constexpr int kClose = 0xE300;
    static constexpr int kNextPage = 0xE302;
    static constexpr int kPreviousPage = 0xE303;
    static constexpr int kPrint = 0xE304;
    static constexpr int kZoomIn = 0xE305;
    static constexpr int kZoomOut = 0xE306;

    using PagePainter = std::function<void(QPrinter& printer)>;
    using CommandSink = std::function<void(int command)>;

    // Shows the pages that `paint` prints on `printer`; the bar's print and
    // close go to `toFrame`.
    PrintPreviewPane(QPrinter& printer, PagePainter paint, CommandSink toFrame, QWidget* parent = nullptr);

    // The preview's own commands (pages and zoom); false for others.
    bool OnCommand(int command);
    // The number of pages the preview shows.
    int pageCount() const;
    QToolBar& bar() const { return *m_bar; }
    QPrintPreviewWidget& pages() const { return *m_pages; }

private:
    QToolBar* m_bar = nullptr;
    QPrintPreviewWidget* m_pages = nullptr;
};
