#pragma once

#include "platform/ui/PlatformUiExport.h"

class QWidget;

namespace platform::ui {

// Numeric control ids, as the system's dialogs and windows address their
// child controls (item(1023)). An id is a property of the widget; 0 means none.

// Gives `control` the id (0 removes it).
PLATFORM_UI_API void setControlId(QWidget* control, int id);

// The id of `control`, or 0 when it has none (or is null).
PLATFORM_UI_API int controlId(const QWidget* control);

// The control of `parent` with the id: a direct child first, else the first
// deeper descendant in breadth-first order (controls placed inside frames or
// pages of a dialog); null when there is none. The id 0 finds nothing.
PLATFORM_UI_API QWidget* findControl(const QWidget* parent, int id);

}  // namespace platform::ui
