/*
 * Keeps one process-wide store of menus and toolbar pictures, keyed by the low 16 bits of their
 * id, behind a single mutex. Menus are deep-copied on the way in and again on the way out, so a
 * caller's changes do not reach the stored menu. Loading and attaching look up under the lock,
 * then copy or change menus after releasing it.
 */
#include "platform/ui/MenuResources.h"

#include <map>
#include <mutex>

namespace platform::ui {

namespace {

struct ResourceStore {
    std::mutex mutex;
    std::map<int, std::shared_ptr<const PopupMenu>> menus;
    std::map<int, std::vector<ToolbarImage>> toolbars;
};

ResourceStore& resourceStore() {
    static ResourceStore store;
    return store;
}

// 0x10064 and 0x64 both become 100, so registering one replaces the other.
int resourceId(int id) { return id & 0xFFFF; }

int attachTo(PopupMenu& menu, const std::vector<ToolbarImage>& images) {
    int attached = 0;
    for (const ToolbarImage& picture : images) {
        // A null picture is skipped before it reaches the menu, and the count grows only when
        // setIconByCommand reports success.
        if (!picture.image.isNull() && menu.setIconByCommand(picture.commandId, picture.image)) ++attached;
    }
    return attached;
}

}  // namespace

void registerMenuResource(int id, const PopupMenu& menu) {
    ResourceStore& store = resourceStore();
    std::shared_ptr<const PopupMenu> copy = menu.deepCopy();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.menus[resourceId(id)] = std::move(copy);
}

void unregisterMenuResource(int id) {
    ResourceStore& store = resourceStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.menus.erase(resourceId(id));
}

std::unique_ptr<PopupMenu> loadMenuResource(int id) {
    ResourceStore& store = resourceStore();
    std::shared_ptr<const PopupMenu> menu;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        const auto found = store.menus.find(resourceId(id));
        if (found == store.menus.end()) return nullptr;
        // Shared ownership keeps this menu alive for the deepCopy below, even if another thread
        // unregisters or replaces it once the lock is released.
        menu = found->second;
    }
    return menu->deepCopy();
}

void registerToolbarResource(int id, std::vector<ToolbarImage> images) {
    ResourceStore& store = resourceStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.toolbars[resourceId(id)] = std::move(images);
}

void unregisterToolbarResource(int id) {
    ResourceStore& store = resourceStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.toolbars.erase(resourceId(id));
}

int attachToolbarImages(PopupMenu& menu, int toolbarId) {
    ResourceStore& store = resourceStore();
    std::vector<ToolbarImage> images;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        const auto found = store.toolbars.find(resourceId(toolbarId));
        if (found == store.toolbars.end()) return 0;
        images = found->second;
    }
    return attachTo(menu, images);
}

}  // namespace platform::ui
