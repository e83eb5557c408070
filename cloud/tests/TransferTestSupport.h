#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "net/call/tests/support/PeerFileStore.h"
#include "net/call/tests/support/PeerSqlEngine.h"
#include "net/tcp/tests/support/CollabTestPeer.h"
#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Points the user's configuration and data folders (XDG_CONFIG_HOME,
// XDG_DATA_HOME) into `folder` for the life of the object, so that settings
// a test writes stay in its folder; the values before come back after.
class ScopedUserFolders {
public:
    explicit ScopedUserFolders(const std::filesystem::path& folder);
    ~ScopedUserFolders();
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// The collaboration server for the model and task transfers: a TCP test peer
// on 127.0.0.1 whose database is a SQLite file with the cloud-data schema and
// whose file store is a folder, the net-call layer logged in to it, a prompt
// responder that records message boxes and answers file questions, and the
// user's settings in the test's folder. A user "张工" is the session's user;
// the library's folder is the test's "lib" folder.
class TransferPeerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The first column of the first row of a query on the server's database
    // (GBK texts both ways, as the library sees them); "" for no row or NULL.
    std::string ServerValue(const std::string& sql);
    // The first column of every row.
    std::vector<std::string> ServerColumn(const std::string& sql);
    // Runs statements (GBK) on the server's database; the test fails when one does.
    void ServerExecute(const std::string& sql);
    // The file of a server path in the store.
    std::filesystem::path StoreFile(const std::string& serverPath) const { return m_store->PathOf(serverPath); }

    // Adds a model row of project "P1" with that id, version 0 and no file ids.
    void AddServerModel(const std::string& modelId);
    // The model row as the library reads it.
    RkSn_ModelRec ServerModel(const std::string& modelId);

    // The texts of the message boxes since the last call, in GBK.
    std::vector<std::string> TakeMessages();

    TestFolder m_folder;
    std::unique_ptr<netcalltest::PeerSqlEngine> m_engine;
    std::unique_ptr<netcalltest::PeerFileStore> m_store;
    std::unique_ptr<collabtest::CollabTestPeer> m_peer;
    std::shared_ptr<platform::ScriptedPromptResponder> m_prompts;

private:
    std::unique_ptr<ScopedUserFolders> m_userFolders;
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
    std::string m_savedModuleFolder;
};

// A publish package as publishing leaves it: "pubinfo.ini", the files named
// (relative paths with "/", e.g. "main.hvps/d1/a.hvbx") with their bytes,
// every file's modification time set to `fileTime`, and "main.db" copied
// from the package template with component rows of an empty ModelID written
// through the exported table functions (2 entity types, 1 component class, 3
// components, 2 properties). Sub-models are given as "[SubModel_n]"
// sections in `subModels`. Answers the path of "pubinfo.ini".
struct PackageFiles {
    int mainPubType = 0;
    std::map<std::string, std::string> files;
    std::string subModels;  // ini text of the sub-model sections
    int subModelCount = 0;
};
std::filesystem::path WritePackage(const std::filesystem::path& folder, const PackageFiles& package,
                                   int32_t fileTime = 1600000000);

// The CRC-32 of the bytes as 8 lower-case hexadecimal digits.
std::string Crc32Text(const std::string& bytes);
