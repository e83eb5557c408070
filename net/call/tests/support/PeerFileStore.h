#pragma once

#include "net/tcp/tests/support/CollabTestPeer.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>

// The file store of the collaboration server for a TCP test peer: named
// files and folders under a root folder, id files by store and id, and the
// extended-information blocks of files, answering the file, folder and
// id-file requests of the net-call layer as the server does. Server names
// use "\" or "/" between folders; a name that would leave the root is
// refused (a download of one is answered "DENIED", of a missing file
// "FAILURE"). Safe to use from the peer's connection threads.
namespace netcalltest {

class PeerFileStore {
public:
    explicit PeerFileStore(std::filesystem::path root);

    // Answers a file, folder or id-file request into `reply`; false when the
    // message id is not one of them.
    bool Answer(const collabtest::PeerRequest& request, collabtest::PeerReply& reply);

    // Where a named file or an id file lies in the root folder.
    std::filesystem::path PathOf(const std::string& serverName) const;
    std::filesystem::path IdFilePath(const std::string& store, int32_t fileId) const;

    const std::filesystem::path& Root() const { return m_root; }

private:
    // The path of a server name inside the root; empty when the name is empty
    // or would leave the root.
    std::filesystem::path Confined(const std::string& serverName) const;
    collabtest::PeerReply Store(const std::filesystem::path& path, const collabtest::PeerRequest& request);
    collabtest::PeerReply Fetch(const std::filesystem::path& path, uint32_t msgId);
    collabtest::PeerReply Remove(const std::filesystem::path& path, uint32_t msgId);
    collabtest::PeerReply Answer(const collabtest::PeerRequest& request);

    std::filesystem::path m_root;
    std::mutex m_lock;
    std::map<std::pair<std::string, int32_t>, std::string> m_extInfo;
};

}  // namespace netcalltest
