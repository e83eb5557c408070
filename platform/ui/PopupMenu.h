#pragma once

#include "platform/ui/PlatformUiExport.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawTypes.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace platform::ui {

class PopupMenu;

// One entry of a pop-up menu: a command (id and text), a separator, or a
// submenu (text and the menu it opens). Texts may mark an access key with
// "&" and put an accelerator's text after a tab.
struct MenuItem {
    int commandId = 0;
    std::wstring text;
    bool enabled = true;
    bool separator = false;
    std::shared_ptr<PopupMenu> submenu;
    bool checked = false;  // shows a check mark
    draw::Bitmap icon;  // the picture beside the text; null for none
};

// What a pop-up menu showed, as its test responder saw it.
struct ShownMenuItem {
    int commandId = 0;
    std::wstring text;
    bool enabled = true;
    bool separator = false;
    std::vector<ShownMenuItem> submenu;
    bool checked = false;
    bool hasIcon = false;
};

// A window that routes commands (a main frame) and answers, before one of
// its menus shows, what the update handler of a command says: whether the
// command is enabled and whether it carries a check mark. False when no
// update handler knows the command: its item stays as the menu made it.
class PLATFORM_UI_API CommandStateSource {
public:
    virtual ~CommandStateSource();
    virtual bool commandState(int commandId, bool& enabled, bool& checked) = 0;
};

// The first of `window` and its parents that is a command-state source, or null.
PLATFORM_UI_API CommandStateSource* commandStateSourceOf(QWidget* window);

struct ShownMenu {
    draw::Point position;  // screen coordinates
    std::vector<ShownMenuItem> items;
};

// A pop-up menu built in code: items by command id, addressed by position
// (0-based) or by command id, greyed or renamed in place, shown at a screen
// point until the user picks a command or dismisses it. Submenus are shared
// with the menu that holds them, as menu handles are.
class PLATFORM_UI_API PopupMenu {
public:
    void appendItem(int commandId, std::wstring_view text, bool enabled = true);
    void appendSeparator();
    void appendSubmenu(std::wstring_view text, std::shared_ptr<PopupMenu> submenu);

    int itemCount() const { return int(m_items.size()); }
    const std::vector<MenuItem>& items() const { return m_items; }
    // The submenu at a position, or null.
    PopupMenu* submenuAt(int position) const;

    // Greys (false) or enables the item at a position; false for a bad position.
    bool enableByPosition(int position, bool enabled);
    // Greys or enables the command wherever it is, submenus included; false when absent.
    bool enableByCommand(int commandId, bool enabled);
    // Sets or clears the command's check mark wherever it is; false when absent.
    bool checkByCommand(int commandId, bool checked);
    // A copy whose command items, submenus included, carry the enabled
    // states and check marks the source's update handlers give (an item no
    // handler knows keeps its own); this menu and its submenus stay as they are.
    std::unique_ptr<PopupMenu> withCommandStates(CommandStateSource& source) const;
    // Renames the item at a position; false for a bad position or a separator.
    bool setTextByPosition(int position, std::wstring_view text);
    // Removes the item at a position; false for a bad position.
    bool removeByPosition(int position);
    // Gives the command (wherever it is, submenus included) a picture; false when absent.
    bool setIconByCommand(int commandId, const draw::Bitmap& icon);
    // A copy whose submenus are copies too, so that changing one leaves the other as it was.
    std::unique_ptr<PopupMenu> deepCopy() const;

    // Shows the menu with its top-left corner at `screenPosition` and waits;
    // answers the command picked, 0 when the menu was dismissed. Before it
    // shows, the command-state source of `owner` (commandStateSourceOf)
    // gives each command item its enabled state and check mark, as the
    // update handlers say; the menu itself keeps what it had. When a
    // command was picked and `owner` is given, WM_COMMAND (the id in the low
    // word) is also sent to the owner unless `returnOnly` is set.
    int track(QWidget* owner, draw::Point screenPosition, bool returnOnly = false) const;
    // track at the cursor position (SystemMetrics' cursorPos).
    int trackAtCursor(QWidget* owner, bool returnOnly = false) const;

private:
    MenuItem* findCommand(int commandId);
    std::vector<MenuItem> m_items;
};

// A test responder for pop-up menus: while one is installed, a menu that
// would be shown is recorded instead and answered with the next queued
// command. A queued command that the menu does not hold, or holds greyed,
// dismisses the menu (0), as a user could not pick it; so does an empty queue.
class PLATFORM_UI_API PopupMenuResponder {
public:
    // Queues the command the next menu picks (0: dismiss it).
    void queuePick(int commandId);
    // The menus shown so far, oldest first.
    std::vector<ShownMenu> shown() const;
    void clear();

    // Takes the next queued pick (0 when none is left).
    int takePick();
    void record(ShownMenu menu);

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_picks;
    std::vector<ShownMenu> m_shown;
};

// Installs `responder` (null removes it) and answers the one it replaces.
PLATFORM_UI_API std::shared_ptr<PopupMenuResponder> setPopupMenuResponder(std::shared_ptr<PopupMenuResponder> responder);

// Installs a responder for the life of the object and restores the previous one.
class PLATFORM_UI_API ScopedPopupMenuResponder {
public:
    explicit ScopedPopupMenuResponder(std::shared_ptr<PopupMenuResponder> responder);
    ~ScopedPopupMenuResponder();
    ScopedPopupMenuResponder(const ScopedPopupMenuResponder&) = delete;
    ScopedPopupMenuResponder& operator=(const ScopedPopupMenuResponder&) = delete;

private:
    std::shared_ptr<PopupMenuResponder> m_previous;
};

}  // namespace platform::ui
