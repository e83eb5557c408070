#pragma once

#include "cloud/localdb/LocalDbAccess.h"
#include "cloud/localdb/LocalDbTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Every test of this binary runs with local time pinned to a zone eight hours
// east of UTC without daylight saving, so the time literals are known.
inline constexpr const char* kTestZone = "Asia/Shanghai";

// A fresh database with the cloud-data schema in a temporary folder, opened on
// g_localData under its path, which is made the layer's key. Every statement
// text the component receives is recorded.
class LocalDbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs raw SQL on the test database, bypassing the layer; fails the test on error.
    void rawExec(const std::string& utf8Sql);
    // Returns the first column of the first row of a raw query as UTF-8 text ("" for none or null).
    std::string rawText(const std::string& utf8Sql);
    // Returns the statements recorded since the last call, and forgets them.
    std::vector<std::string> takeStatements();

    std::filesystem::path m_folder;
    std::filesystem::path m_dbPath;
    std::vector<std::string> m_statements;
    std::vector<std::string> m_keys;
};

// Creates a unique empty temporary folder and returns it.
std::filesystem::path makeTempFolder();
