/*
 * Keeps menus as plain lists of items and builds a QMenu only for the time one is shown. track()
 * copies the items, lets the nearest CommandStateSource above the owner adjust them, gives them to
 * an installed PopupMenuResponder or else to a QMenu, and may then send WM_COMMAND for the pick. A
 * result of 0 means that nothing was picked. Submenus are shared pointers, so an edit through one
 * holder shows in the others unless withCommandStates() or deepCopy() made separate ones.
 */
#include "platform/ui/PopupMenu.h"

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiApplication.h"
#include "platform/ui/WindowMessage.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QMenu>
#include <QWidget>

namespace platform::ui {

namespace {

std::mutex& popupMenuResponderMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must hold popupMenuResponderMutex() while they use the reference.
std::shared_ptr<PopupMenuResponder>& currentPopupMenuResponder() {
    static std::shared_ptr<PopupMenuResponder> responder;
    return responder;
}

std::vector<ShownMenuItem> shownItems(const std::vector<MenuItem>& items) {
    std::vector<ShownMenuItem> shown;
    shown.reserve(items.size());
    for (const MenuItem& item : items) {
        ShownMenuItem entry{item.commandId, item.text, item.enabled, item.separator, {}, item.checked,
                            !item.icon.isNull()};
        if (item.submenu) entry.submenu = shownItems(item.submenu->items());
        shown.push_back(std::move(entry));
    }
    return shown;
}


// True when a user could pick `commandId`: an enabled command reached
// through enabled submenus.
bool canPick(const std::vector<MenuItem>& items, int commandId) {
    for (const MenuItem& item : items) {
        // A greyed submenu is skipped with everything in it, so an enabled command 7 inside one
        // cannot be picked there. An id that occurs twice counts if either place can be reached.
        if (!item.enabled || item.separator) continue;
        if (item.submenu) {
            if (canPick(item.submenu->items(), commandId)) return true;
        } else if (item.commandId == commandId) {
            return true;
        }
    }
    return false;
}

void fillQMenu(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        const QString text = QString::fromStdWString(item.text);
        if (item.separator) {
            menu->addSeparator();
        } else if (item.submenu) {
            QMenu* sub = menu->addMenu(text);
            sub->setEnabled(item.enabled);
            fillQMenu(sub, item.submenu->items());
        } else {
            QAction* action = menu->addAction(text);
            if (!item.icon.isNull()) action->setIcon(QIcon(QPixmap::fromImage(*item.icon.image())));
            // track() reads the id back from the chosen action's data.
            action->setData(item.commandId);
            action->setEnabled(item.enabled);
            if (item.checked) {
                // Only a checkable action can carry a check mark, so this must come before
                // setChecked().
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
}

}  // namespace

// The braces fill MenuItem's fields in declaration order, so reordering that struct means changing
// the append functions too.
void PopupMenu::appendItem(int commandId, std::wstring_view text, bool enabled) {
    m_items.push_back(MenuItem{commandId, std::wstring(text), enabled, false, nullptr, false, {}});
}

void PopupMenu::appendSeparator() { m_items.push_back(MenuItem{0, {}, true, true, nullptr, false, {}}); }

// `submenu` must not contain this menu at any depth, or the recursive functions here would not
// end. With null the item acts as a plain command with id 0, which track() answers like a
// dismissal.
void PopupMenu::appendSubmenu(std::wstring_view text, std::shared_ptr<PopupMenu> submenu) {
    m_items.push_back(MenuItem{0, std::wstring(text), true, false, std::move(submenu), false, {}});
}

PopupMenu* PopupMenu::submenuAt(int position) const {
    if (position < 0 || position >= itemCount()) return nullptr;
    return m_items[size_t(position)].submenu.get();
}

bool PopupMenu::enableByPosition(int position, bool enabled) {
    if (position < 0 || position >= itemCount()) return false;
    m_items[size_t(position)].enabled = enabled;
    return true;
}

// Searches depth first and stops at the first match, so of two items with the same id only the
// earlier is changed. The pointer leads into the item vector and must not be kept across an append
// or a removal.
MenuItem* PopupMenu::findCommand(int commandId) {
    for (MenuItem& item : m_items) {
        if (item.submenu) {
            if (MenuItem* found = item.submenu->findCommand(commandId)) return found;
        } else if (!item.separator && item.commandId == commandId) {
            return &item;
        }
    }
    return nullptr;
}

bool PopupMenu::enableByCommand(int commandId, bool enabled) {
    MenuItem* item = findCommand(commandId);
    if (item == nullptr) return false;
    item->enabled = enabled;
    return true;
}

bool PopupMenu::checkByCommand(int commandId, bool checked) {
    MenuItem* item = findCommand(commandId);
    if (item == nullptr) return false;
    item->checked = checked;
    return true;
}

std::unique_ptr<PopupMenu> PopupMenu::withCommandStates(CommandStateSource& source) const {
    auto copy = std::make_unique<PopupMenu>();
    copy->m_items = m_items;
    for (MenuItem& item : copy->m_items) {
        if (item.separator) continue;
        if (item.submenu) {
            // The copied items still share their submenus; giving each its own copy keeps the
            // states out of the original menu.
            item.submenu = item.submenu->withCommandStates(source);
            continue;
        }
        // The source writes to locals, so its values are dropped when it answers false.
        bool enabled = item.enabled, checked = item.checked;
        if (source.commandState(item.commandId, enabled, checked)) {
            item.enabled = enabled;
            item.checked = checked;
        }
    }
    return copy;
}

// Defined out of line so that the vtable and type information, which the dynamic_cast below needs,
// are emitted in this library.
CommandStateSource::~CommandStateSource() = default;

CommandStateSource* commandStateSourceOf(QWidget* window) {
    // The interface is unrelated to QWidget, hence the dynamic_cast. A null window skips the loop
    // and gives null.
    for (QWidget* at = window; at; at = at->parentWidget())
        if (auto* source = dynamic_cast<CommandStateSource*>(at)) return source;
    return nullptr;
}

bool PopupMenu::setTextByPosition(int position, std::wstring_view text) {
    if (position < 0 || position >= itemCount() || m_items[size_t(position)].separator) return false;
    m_items[size_t(position)].text = std::wstring(text);
    return true;
}

bool PopupMenu::setIconByCommand(int commandId, const draw::Bitmap& icon) {
    MenuItem* item = findCommand(commandId);
    if (item == nullptr) return false;
    item->icon = icon;
    return true;
}

std::unique_ptr<PopupMenu> PopupMenu::deepCopy() const {
    auto copy = std::make_unique<PopupMenu>(*this);
    for (MenuItem& item : copy->m_items) {
        // A submenu held at two positions becomes two independent copies.
        if (item.submenu) item.submenu = std::shared_ptr<PopupMenu>(item.submenu->deepCopy());
    }
    return copy;
}

bool PopupMenu::removeByPosition(int position) {
    if (position < 0 || position >= itemCount()) return false;
    // Later items move down by one: once position 1 is removed, the old position 2 is 1. Remove
    // several from the highest position downwards.
    m_items.erase(m_items.begin() + position);
    return true;
}

int PopupMenu::track(QWidget* owner, draw::Point screenPosition, bool returnOnly) const {
    std::shared_ptr<PopupMenuResponder> responder;
    {
        std::lock_guard<std::mutex> lock(popupMenuResponderMutex());
        // Only the pointer is read under the lock; holding it while the menu is open would block
        // setPopupMenuResponder().
        responder = currentPopupMenuResponder();
    }
    // The update handlers have their say on what shows.
    CommandStateSource* source = commandStateSourceOf(owner);
    // Must be a copy, not a reference: the temporary menu from withCommandStates() is gone at the
    // end of this statement.
    const std::vector<MenuItem> items = source ? withCommandStates(*source)->items() : m_items;
    // Stays 0 when there is no responder and either no application or no items.
    int picked = 0;
    if (responder) {
        responder->record(ShownMenu{screenPosition, shownItems(items)});
        // The pick is used up even if the menu cannot offer it: with 5 queued and command 5
        // greyed, the answer is 0 and the next menu gets the entry after it.
        const int wanted = responder->takePick();
        picked = canPick(items, wanted) ? wanted : 0;
    } else if (hasApplication() && !items.empty()) {
        QMenu menu(owner);
        fillQMenu(&menu, items);
        if (QAction* chosen = menu.exec(QPoint(screenPosition.x, screenPosition.y))) picked = chosen->data().toInt();
    }
    if (picked != 0 && owner != nullptr && !returnOnly) {
        // The id travels in 16 bits, so ids must lie between 1 and 65535 to arrive whole; the zero
        // high word marks a menu as the source, as in Windows. Any QMenu shown above is already
        // destroyed here.
        sendWindowMessage(owner, WM_COMMAND, makeWParam(uint16_t(picked), 0), 0);
    }
    return picked;
}

int PopupMenu::trackAtCursor(QWidget* owner, bool returnOnly) const { return track(owner, cursorPos(), returnOnly); }

void PopupMenuResponder::queuePick(int commandId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_picks.push_back(commandId);
}

std::vector<ShownMenu> PopupMenuResponder::shown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

void PopupMenuResponder::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_picks.clear();
    m_shown.clear();
}

int PopupMenuResponder::takePick() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_picks.empty()) return 0;
    const int pick = m_picks.front();
    m_picks.pop_front();
    return pick;
}

void PopupMenuResponder::record(ShownMenu menu) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back(std::move(menu));
}

std::shared_ptr<PopupMenuResponder> setPopupMenuResponder(std::shared_ptr<PopupMenuResponder> responder) {
    std::lock_guard<std::mutex> lock(popupMenuResponderMutex());
    std::shared_ptr<PopupMenuResponder> previous = std::move(currentPopupMenuResponder());
    currentPopupMenuResponder() = std::move(responder);
    return previous;
}

ScopedPopupMenuResponder::ScopedPopupMenuResponder(std::shared_ptr<PopupMenuResponder> responder)
    : m_previous(setPopupMenuResponder(std::move(responder))) {}

// Nested scopes must end innermost first, or the wrong responder is left installed.
ScopedPopupMenuResponder::~ScopedPopupMenuResponder() { setPopupMenuResponder(std::move(m_previous)); }

}  // namespace platform::ui
