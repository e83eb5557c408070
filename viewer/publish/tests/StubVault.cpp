#include "StubVault.h"

#include "cloud/tables/RkSnWideRecords.h"

// C linkage and default visibility keep the names plain and findable by symbol lookup.
#define STUB_VAULT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

StubVaultState g_stubVault;

std::u16string stubText(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

template <typename Record>
int32_t recordInsert(const char* function, const Record* records, int32_t count) {
    StubVaultCall call{function, {}, count, {}};
    if (records && count > 0) {
        const auto* bytes = reinterpret_cast<const std::byte*>(records);
        // The rows are copied because the caller's buffer may be reused after the call.
        call.records.assign(bytes, bytes + sizeof(Record) * static_cast<std::size_t>(count));
    }
    g_stubVault.calls.push_back(std::move(call));
    // One counter serves all tables. With failingInsert 2, the first insert answers 1, the second
    // 0 and the third 1 again; 0 never matches, as the count starts at 1. A failing call is
    // recorded too.
    return ++g_stubVault.inserts == g_stubVault.failingInsert ? 0 : 1;
}

int32_t recordText(const char* function, const char16_t* text) {
    g_stubVault.calls.push_back({function, stubText(text), 0, {}});
    return 1;
}

}  // namespace

STUB_VAULT_EXPORT StubVaultState* StubVaultRecord() { return &g_stubVault; }

// The table name forms both the exported symbol and the recorded string, so the two cannot drift
// apart.
#define STUB_VAULT_TABLE(T)                                                         \
    STUB_VAULT_EXPORT int32_t _InsertMult##T(const T##RecW* records, int32_t n) {    \
        return recordInsert("_InsertMult" #T, records, n);                          \
    }                                                                               \
    STUB_VAULT_EXPORT int32_t _Del##T##ByCnd(const char16_t* condition) {           \
        return recordText("_Del" #T "ByCnd", condition);                            \
    }

STUB_VAULT_TABLE(RkSn_Model_EntType)
STUB_VAULT_TABLE(RkSn_Model_GouJianClass)
STUB_VAULT_TABLE(RkSn_Model_GouJian)
STUB_VAULT_TABLE(RkSn_Prop)

STUB_VAULT_EXPORT int32_t _SetCurDbType(int32_t type) {
    g_stubVault.calls.push_back({"_SetCurDbType", {}, type, {}});
    return 1;
}
STUB_VAULT_EXPORT int32_t _OpenLocalDB(const char16_t* name) { return recordText("_OpenLocalDB", name); }
STUB_VAULT_EXPORT int32_t _CloseLocalDB(const char16_t* name) { return recordText("_CloseLocalDB", name); }
