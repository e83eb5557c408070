/*
 * Holds bitmaps in one store per copy of the kit and hands out copies of them. Registering and
 * loading bring an id or name into the same form before touching the maps, so both sides meet on
 * one key. Every access to the maps holds the store's one mutex. A failed lookup answers a null
 * bitmap, and registering a null bitmap erases the entry.
 */
#include "tablekit/grid/KitBitmaps.h"

#include "platform/os/TextCodec.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace tablekit {

namespace {

struct KitBitmapStore {
    std::mutex mutex;
    std::map<int, platform::draw::Bitmap> byId;
    std::map<std::pair<ModuleHandle, std::string>, platform::draw::Bitmap> byName;
};

KitBitmapStore& kitBitmapStore() {
    // Built on first use, so a registration made while other static objects are still being
    // constructed finds a working store.
    static KitBitmapStore store;
    return store;
}

// 0x10000 + 300 becomes 300, and 0x10000 becomes 0, which registration refuses.
int resourceId(int id) { return id & 0xFFFF; }

// Each load makes a bitmap of its own, as loading a resource does, so a
// caller may select it into a context or draw on it freely.
platform::draw::Bitmap freshCopy(const platform::draw::Bitmap& bitmap) {
    return platform::draw::Bitmap::fromImage(*bitmap.image());
}

}  // namespace

ModuleHandle KitModule() {
    // Only the address matters: it is unique to this copy of the kit, and the value is never read.
    static const char tag = 0;
    return &tag;
}

void RegisterKitBitmap(int id, const platform::draw::Bitmap& bitmap) {
    if (resourceId(id) == 0) return;
    KitBitmapStore& store = kitBitmapStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    if (bitmap.isNull()) {
        store.byId.erase(resourceId(id));
    } else {
        store.byId[resourceId(id)] = bitmap;
    }
}

void RegisterKitBitmap(ModuleHandle module, std::string_view name, const platform::draw::Bitmap& bitmap) {
    if (name.empty()) return;
    KitBitmapStore& store = kitBitmapStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto key = std::make_pair(module, platform::lowerAsciiGbk(name));
    if (bitmap.isNull()) {
        store.byName.erase(key);
    } else {
        store.byName[key] = bitmap;
    }
}

platform::draw::Bitmap LoadKitBitmap(int id) {
    KitBitmapStore& store = kitBitmapStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto found = store.byId.find(resourceId(id));
    return found == store.byId.end() ? platform::draw::Bitmap() : freshCopy(found->second);
}

platform::draw::Bitmap LoadKitBitmap(ModuleHandle module, std::string_view name) {
    KitBitmapStore& store = kitBitmapStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto found = store.byName.find(std::make_pair(module, platform::lowerAsciiGbk(name)));
    return found == store.byName.end() ? platform::draw::Bitmap() : freshCopy(found->second);
}

void ClearKitBitmaps() {
    KitBitmapStore& store = kitBitmapStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.byId.clear();
    store.byName.clear();
}

}  // namespace tablekit
