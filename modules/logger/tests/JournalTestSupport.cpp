/*
 * Points the user's data and config folders at a temporary folder for the length of a test, and
 * reads files back line by line. SetUp keeps the old values before it replaces them, and TearDown
 * puts them back.
 */
#include "JournalTestSupport.h"

#include "modules/logger/CLoggerWrapper.h"
#include "platform/os/SettingsStore.h"

#include <cstdlib>
#include <vector>

namespace {

std::optional<std::string> replaceVariable(const char* name, const std::filesystem::path& value) {
    std::optional<std::string> saved;
    // Copied at once, because setenv may invalidate the text that getenv returned.
    if (const char* old = std::getenv(name)) saved = old;
    setenv(name, value.c_str(), 1);
    return saved;
}

void restoreVariable(const char* name, const std::optional<std::string>& saved) {
    // A variable that did not exist is removed again; an empty one would not be the same.
    if (saved) setenv(name, saved->c_str(), 1);
    else unsetenv(name);
}

}  // namespace

void JournalFolderTest::SetUp() {
    mSavedData = replaceVariable("XDG_DATA_HOME", dataFolder());
    mSavedConfig = replaceVariable("XDG_CONFIG_HOME", mRoot / "config");
}

void JournalFolderTest::TearDown() {
    restoreVariable("XDG_DATA_HOME", mSavedData);
    restoreVariable("XDG_CONFIG_HOME", mSavedConfig);
}

void JournalFolderTest::setLogFolder(std::wstring_view folder) {
    ASSERT_TRUE(platform::SettingsStore::user().setString(kJournalSettingsKey, kJournalLogFolderValue, folder));
}

std::vector<std::string> fileLines(const std::filesystem::path& file) {
    const std::string bytes = readTestFile(file);
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\nb" gives "a" and "b<unterminated>", while "a\n" gives only "a".
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start) + "<unterminated>");
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
