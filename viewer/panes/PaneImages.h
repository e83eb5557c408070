#pragma once

#include <QIcon>

// The 16 x 16 images of the viewpoint, roam and component panes' lists:
// 0 folder, 1 open folder, 2 viewpoint, 3 entity.
QIcon PaneListImage(int index);
