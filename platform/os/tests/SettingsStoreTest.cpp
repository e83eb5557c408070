/*
 * Exercises the settings file through real files in temporary folders: values are written by one
 * store and read by a second one opened on the same path, so the checks depend on what reached the
 * disk. The last test covers where the per-user store puts its file.
 */
#include "platform/os/SettingsStore.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

using platform::SettingsStore;

TEST(SettingsStore, KeepsTextAndNumberValuesPerKeyPath) {
    TestFolder folder;
    SettingsStore store(folder / "cfg" / "settings.ini");
    const std::wstring key = L"Tarnel\\RkStratahub\\Strataview\\Data";
    EXPECT_FALSE(store.getString(key, L"File1"));

    ASSERT_TRUE(store.setString(key, L"File1", L"  /数据/模型 1.hvp  "));
    // A backslash, a line feed and a carriage return inside a value must survive being kept in a
    // text file.
    ASSERT_TRUE(store.setString(key, L"Multi", L"a\\b\nc\r"));
    ASSERT_TRUE(store.setNumber(key, L"Count", 9));
    ASSERT_TRUE(store.setNumber(L"Other\\Key", L"Count", 4294967295u));

    SettingsStore reopened(store.file());
    EXPECT_EQ(reopened.getString(key, L"File1"), L"  /数据/模型 1.hvp  ");
    // Key paths and value names are found regardless of ASCII case.
    EXPECT_EQ(reopened.getString(L"tarnel\\rkstratahub\\strataview\\data", L"multi"), L"a\\b\nc\r");
    EXPECT_EQ(reopened.getNumber(key, L"Count"), 9u);
    EXPECT_EQ(reopened.getNumber(L"Other\\Key", L"Count"), 4294967295u);
    // A value read as the other kind is absent.
    EXPECT_FALSE(reopened.getNumber(key, L"File1"));
    EXPECT_FALSE(reopened.getString(key, L"Count"));

    ASSERT_TRUE(reopened.deleteValue(key, L"Count"));
    EXPECT_FALSE(reopened.getNumber(key, L"Count"));
    ASSERT_TRUE(reopened.deleteKey(key));
    EXPECT_FALSE(reopened.getString(key, L"File1"));
    EXPECT_EQ(reopened.getNumber(L"Other\\Key", L"Count"), 4294967295u);
}

TEST(SettingsStore, UserStoreLivesUnderConfigFolder) {
    TestFolder folder;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because the pointer from getenv may no longer be valid after setenv.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    SettingsStore store = SettingsStore::user();
    EXPECT_EQ(store.file(), folder / "Strata" / "settings.ini");
    EXPECT_TRUE(store.setNumber(L"K", L"V", 1));
    EXPECT_TRUE(std::filesystem::exists(store.file()));
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}
