/*
 * Gives the update tests a private world by replacing the process-wide hooks of the code under
 * test: the library folder, the host address lister and the cached file server. SetUp installs the
 * replacements before each test and TearDown takes them out again, so that nothing carries over to
 * the next test.
 */
#pragma once

#include "collab/client/update/CUpdatePackagesInfo.h"
#include "collab/client/update/HostAddresses.h"
#include "collab/client/userservice/ServiceDatabase.h"
#include "platform/os/IniFile.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The update files in a test folder that stands for the library's folder,
// this machine at fixed addresses, and a fresh file-server cache.
class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CUpdatePackagesInfo::SetLibraryFolder(m_folder.path());
        SetHostAddresses({"10.0.0.5"});
        CUpdatePackagesInfo::ResetFileServer();
    }

    void TearDown() override {
        CUpdatePackagesInfo::SetLibraryFolder({});
        updatelookup::SetHostAddressLister({});
        // Cleared here although SetUp sets no database, because tests install their own.
        userservice::SetServiceDatabase(nullptr);
        CUpdatePackagesInfo::ResetFileServer();
    }

    void SetHostAddresses(std::vector<std::string> addresses) {
        // The list is captured by value, since the lister is called after this method has
        // returned.
        updatelookup::SetHostAddressLister([addresses] { return addresses; });
    }

    // A failed assertion ends only this helper; the test itself goes on.
    void WriteFile(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(platform::writeFileReplacing(m_folder / name, bytes));
    }

    std::string ReadFile(const std::string& name) {
        std::string bytes;
        platform::readFileBytes(m_folder / name, bytes);
        return bytes;
    }

    TestFolder m_folder;
};
