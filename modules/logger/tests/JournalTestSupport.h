#pragma once

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A test whose user folders (XDG data and config) are fresh temporary folders,
// so that the settings store and the default log folder are the test's own.
// The previous values come back afterwards.
class JournalFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The per-user data folder of the test.
    std::filesystem::path dataFolder() const { return mRoot / "data"; }
    // The default log folder: "Log" in the per-user data folder.
    std::filesystem::path defaultLogFolder() const { return dataFolder() / "Log"; }
    // Stores the "LogFolder" setting.
    void setLogFolder(std::wstring_view folder);

    TestFolder mRoot;

private:
    std::optional<std::string> mSavedData;
    std::optional<std::string> mSavedConfig;
};

// The lines of a file, without their line feeds; a last line without a line
// feed is reported with "<unterminated>" appended.
std::vector<std::string> fileLines(const std::filesystem::path& file);
