#include "database/HvDbAppName.h"

#include <atomic>
#include <cwchar>

namespace {

std::atomic<wchar_t*> gAppNameField{nullptr};

}  // namespace

int acdbRegApp(const wchar_t* name) {
    wchar_t* field = gAppNameField.load();
    if (!field) return 1;
    if (!name) name = L"";
    size_t length = std::wcslen(name);
    if (length > kHvDbAppNameLength - 1) length = kHvDbAppNameLength - 1;
    std::wmemmove(field, name, length);
    field[length] = L'\0';
    return 1;
}

const wchar_t* acedGetAppName() { return gAppNameField.load(); }

void hvdbSetAppNameField(wchar_t* field) { gAppNameField.store(field); }
