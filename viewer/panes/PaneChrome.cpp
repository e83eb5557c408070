/*
 * Paints the small list images in code and gives a pane its toolbar, layout and frame. A pane
 * makes its toolbar first, hands it with its list to LayOutPane, and calls DrawPaneFrame while
 * painting. The frame fits into the one-pixel margin and spacing that the layout leaves round the
 * list.
 */
#include "viewer/panes/PaneChrome.h"

#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QVBoxLayout>

QIcon PaneListImage(int index) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    switch (index) {
    case 0:
    case 1:
        painter.setPen(QColor(150, 110, 20));
        painter.setBrush(index == 0 ? QColor(240, 200, 80) : QColor(250, 225, 130));
        painter.drawRect(1, 4, 13, 10);
        painter.drawRect(1, 2, 6, 2);
        break;
    case 2:
        painter.setPen(QColor(40, 70, 130));
        painter.setBrush(QColor(90, 140, 220));
        painter.drawRect(1, 5, 9, 7);
        painter.drawPolygon(QPolygon({QPoint(10, 8), QPoint(15, 5), QPoint(15, 12)}));
        break;
    default:
        painter.setPen(QColor(90, 90, 90));
        painter.setBrush(QColor(200, 200, 200));
        painter.drawRect(2, 2, 11, 11);
        break;
    }
    // The painter must let go of the pixmap before the icon copies it.
    painter.end();
    return QIcon(picture);
}

QToolBar* MakePaneToolBar(QWidget* pane) {
    auto* toolBar = new QToolBar(pane);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setMovable(false);
    return toolBar;
}

void LayOutPane(QWidget* pane, QToolBar* toolBar, QWidget* body) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(toolBar);
    layout->addWidget(body, 1);
    pane->setFocusProxy(body);
}

void DrawPaneFrame(QWidget* pane, const QWidget* body) {
    QPainter painter(pane);
    painter.setPen(pane->palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the rectangle's size: a body at x 1 and 100 wide
    // gives x 0 and width 101, so the lines fall on columns 0 and 101, just outside the body.
    painter.drawRect(body->geometry().adjusted(-1, -1, 0, 0));
}
