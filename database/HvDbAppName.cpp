/*
 * Stores and answers the application name through the current document client when there is one,
 * and otherwise through a field registered by the caller.
 */
#include "database/HvDbAppName.h"

#include "database/HvRxDocClient.h"
#include "database/KtWideCopy.h"

#include <atomic>

namespace {

// Borrowed: nothing here frees it, so its owner must keep it alive until another field or null is
// registered.
std::atomic<wchar_t*> gAppNameField{nullptr};

}  // namespace

int acdbRegApp(const wchar_t* name) {
    if (HvRxDocClient* client = hvCurrentDocClient()) {
        client->setAppName(name);
        return 1;
    }
    // A name may be the field's own text: copy through a buffer.
    if (wchar_t* field = gAppNameField.load()) {
        wchar_t copy[kHvDbAppNameLength];
        ktCopyBounded(copy, kHvDbAppNameLength, name);
        ktCopyBounded(field, kHvDbAppNameLength, copy);
    }
    return 1;
}

const wchar_t* acedGetAppName() {
    if (HvRxDocClient* client = hvCurrentDocClient()) return client->appName();
    return gAppNameField.load();
}

void hvdbSetAppNameField(wchar_t* field) { gAppNameField.store(field); }
