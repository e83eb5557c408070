#pragma once

// The context menus of the classification: 129 (a class was hit: general
// commands, the "视图" and "查看" submenus and the four move commands), 346
// (nothing hit: the two submenus only) and 345 (the geology topics, commands
// 33053-33101, which no part of the program handles). Shown by the view and
// by the classification pane.

#include "platform/ui/PopupMenu.h"

#include <memory>

std::unique_ptr<platform::ui::PopupMenu> MakeClassItemMenu();
std::unique_ptr<platform::ui::PopupMenu> MakeClassPaneMenu();
std::unique_ptr<platform::ui::PopupMenu> MakeGeologyMenu();
