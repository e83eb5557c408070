#pragma once

// What the viewpoint, roam, component and properties panes share around
// their lists: the list images, the toolbar, the layout (toolbar on top, the
// list below, one pixel in from the pane's edges) and the frame drawn round
// the list.

#include <QIcon>

class QToolBar;
class QWidget;

// The 16 x 16 images of the panes' lists: 0 folder, 1 open folder,
// 2 viewpoint, 3 entity.
QIcon PaneListImage(int index);
// A fixed toolbar of 16-pixel buttons for `pane`.
QToolBar* MakePaneToolBar(QWidget* pane);
// Puts the toolbar across the top of the pane and `body` below it, one
// pixel in from every edge; the pane's focus goes to `body`.
void LayOutPane(QWidget* pane, QToolBar* toolBar, QWidget* body);
// Draws the one-pixel frame in the shadow colour round `body`; called from
// the pane's paint event.
void DrawPaneFrame(QWidget* pane, const QWidget* body);
