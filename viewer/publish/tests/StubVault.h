#pragma once

// The test stand-in for the cloud-data library: it exports the table and
// database-selection functions the publish binds, records every call with a
// copy of the records it was given, and fails a chosen insert call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StubVaultCall {
    std::string function;
    std::u16string text;             // condition or database path
    int32_t count = 0;               // rows of an insert
    std::vector<std::byte> records;  // copies of the inserted records
};

struct StubVaultState {
    std::vector<StubVaultCall> calls;
    int failingInsert = 0;  // 1-based insert call that answers 0; 0: none
    int inserts = 0;
};

// Exported by the stub library; looked up by the tests with dlsym.
using StubVaultStateFn = StubVaultState* (*)();
inline constexpr const char* kStubVaultStateName = "StubVaultRecord";
