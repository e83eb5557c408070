#pragma once

#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"

#include <cstdint>

// A service prototype; nothing in the system creates one.
class MUROVANTEX_API HvRxServicePrototype : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvRxServicePrototype)

public:
    HvRxServicePrototype() = default;

private:
    int64_t mValue1 = 0;
    int64_t mValue2 = 0;
};

// A service holding one object of its own; nothing in the system creates one.
class MUROVANTEX_API HvRxService : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvRxService)

public:
    HvRxService() = default;
    // Deletes the held object.
    ~HvRxService() override;
    HvRxService(const HvRxService&) = delete;
    HvRxService& operator=(const HvRxService&) = delete;

    HvRxObject* object() const { return mObject; }
    // Takes `object` over, deleting the one held before.
    void setObject(HvRxObject* object);

private:
    HvRxObject* mObject = nullptr;
};

extern "C" {
// Service functions that every module's entry point calls; they keep nothing.
// Answers 0.
MUROVANTEX_API void* hvrxRegisterService(const wchar_t* name);
// False for every name.
MUROVANTEX_API bool hvrxServiceIsRegistered(const wchar_t* name);
// False.
MUROVANTEX_API bool hvrxRegisterAppMDIAware(void* module);
// False.
MUROVANTEX_API bool hvrxUnlockApplication(void* module);

// Wrappers of the registry's module loader ("DynamicLinker"); each answers
// false and does nothing when the registry has none.
MUROVANTEX_API bool hvrxLoadModule(const wchar_t* path, bool a, bool b);
MUROVANTEX_API bool hvrxLoadApp(const wchar_t* path, bool b);
MUROVANTEX_API bool hvrxUnloadModule(const wchar_t* name, bool b);
MUROVANTEX_API bool hvrxUnloadApp(const wchar_t* name, bool b);
}
