/*
 * Serves file requests from a folder on disk, one request in and one reply out. The public Answer
 * picks the message ids it handles and takes the lock; the private Answer then reads the fields or
 * the by-id header, maps names to paths through Confined and does the work. Confined gives an
 * empty path for a refused name, which ends in a refusal or failure reply. Id files share the root
 * with named files, under "#ids", while the extended-information blocks live only in memory.
 */
#include "net/call/tests/support/PeerFileStore.h"

#include "platform/os/TextCodec.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace netcalltest {

using collabtest::MakeReply;
using collabtest::PeerReply;
using collabtest::PeerRequest;
using collabtest::ReplyImage;

namespace {

// Goes through unsigned char so that bytes from 0x80 up do not sign-extend over the higher ones.
// Too short a string gives 0, so a missing id field counts as id 0.
int32_t StoreLe32At(const std::string& bytes, std::size_t at) {
    if (bytes.size() < at + 4) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
}

// Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void StorePutLe32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A file that cannot be opened reads as an empty string, just like an empty file, so the callers
// check is_regular_file first.
std::string StoreReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the whole content and makes missing parent folders. The folder error is not examined:
// without the folder the stream fails to open and the result is false.
bool StoreWriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

PeerReply StoreStatus(uint32_t msgId, bool success) {
    return MakeReply(ReplyImage(msgId).Text(success ? "SUCCESS" : "FAILURE").Image());
}

PeerReply StoreNumber(uint32_t msgId, long number) {
    return MakeReply(ReplyImage(msgId).Text(std::to_string(number)).Image());
}

// The 224-byte file record: the GBK name at the start, then the size, the
// time of last write and the folder flag at 208, 212 and 216.
std::string StoreFileRecord(const std::filesystem::path& path) {
    std::string record(224, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(record.data());
    // Cut to 207 bytes so that byte 207 stays zero and ends the name before the size field at 208.
    const std::string name = platform::utf8ToGbk(path.filename().string()).substr(0, 207);
    std::memcpy(bytes, name.data(), name.size());
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(path, ec);
    const auto size = folder ? 0 : std::filesystem::file_size(path, ec);
    struct stat info {};
    const time_t written = ::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
    StorePutLe32(bytes + 208, static_cast<uint32_t>(size));
    StorePutLe32(bytes + 212, static_cast<uint32_t>(written));
    StorePutLe32(bytes + 216, folder ? 1 : 0);
    return record;
}

// Knows three pattern forms: everything, "*" plus a literal ending, and an exact name. "*.txt"
// takes any name ending in ".txt", while "*.*" also takes names without a dot. Case matters.
bool StoreMatches(const std::string& name, const std::string& pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    if (pattern.size() > 1 && pattern[0] == '*') {
        const std::string suffix = pattern.substr(1);
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    return name == pattern;
}

}  // namespace

PeerFileStore::PeerFileStore(std::filesystem::path root) : m_root(std::move(root)) {
    std::filesystem::create_directories(m_root);
}

// Builds the path part by part instead of joining the whole name, so a leading separator cannot
// make it absolute: "\a\.\b" gives a/b under the root. A ".." is refused wherever it stands, even
// in "a/../b", which would stay inside.
std::filesystem::path PeerFileStore::Confined(const std::string& serverName) const {
    std::filesystem::path path = m_root;
    std::string part;
    bool any = false;
    // Decoded before splitting, because the second byte of a GBK character can equal "\" and would
    // cut the name in two. The added "/" makes the loop flush the last part too.
    const std::string name = platform::gbkToUtf8(serverName) + "/";
    for (char c : name) {
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == "..") return {};
        if (!part.empty() && part != ".") {
            path /= part;
            any = true;
        }
        part.clear();
    }
    // A name with no real part, such as "/" or ".", gives an empty path, so the root itself is not
    // handed out for removal or renaming.
    return any ? path : std::filesystem::path();
}

std::filesystem::path PeerFileStore::PathOf(const std::string& serverName) const { return Confined(serverName); }

// Store "docs" with id 7 lies at "#ids/docs/7.dat". The store name passes through Confined as
// well, so a ".." in it yields an empty path.
std::filesystem::path PeerFileStore::IdFilePath(const std::string& store, int32_t fileId) const {
    const std::filesystem::path folder = Confined("#ids/" + store);
    return folder.empty() ? folder : folder / (std::to_string(fileId) + ".dat");
}

bool PeerFileStore::Answer(const PeerRequest& request, PeerReply& reply) {
    // These ids must match the cases of the private Answer; an id missing here returns false with
    // `reply` untouched.
    switch (request.MsgId()) {
    case 100: case 101: case 700: case 130: case 131: case 730: case 140: case 150:
    case 6001: case 6002: case 6003: case 6004: case 6005: case 6007: case 6011: case 6027: case 6028:
        break;
    default:
        return false;
    }
    // Held for the whole operation, so file changes and m_extInfo are seen by one request at a
    // time. The private Answer must not lock again, as the mutex is not recursive.
    std::lock_guard<std::mutex> guard(m_lock);
    reply = Answer(request);
    return true;
}

PeerReply PeerFileStore::Store(const std::filesystem::path& path, const PeerRequest& request) {
    return StoreStatus(request.MsgId(), !path.empty() && StoreWriteFile(path, request.FileBytes()));
}

PeerReply PeerFileStore::Fetch(const std::filesystem::path& path, uint32_t msgId) {
    // A name outside the store is refused with a text of its own.
    if (path.empty()) return MakeReply(ReplyImage(msgId).Text("DENIED").Image());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return StoreStatus(msgId, false);
    const std::string bytes = StoreReadFile(path);
    // The length goes into the reply image and the content follows as the reply's file.
    return MakeReply(ReplyImage(msgId).Text("SUCCESS").Image(static_cast<uint32_t>(bytes.size())), bytes);
}

// Takes regular files only; folders go through message 6004.
PeerReply PeerFileStore::Remove(const std::filesystem::path& path, uint32_t msgId) {
    std::error_code ec;
    return StoreStatus(msgId, !path.empty() && std::filesystem::is_regular_file(path, ec) &&
                                  std::filesystem::remove(path, ec));
}

PeerReply PeerFileStore::Answer(const PeerRequest& request) {
    const uint32_t id = request.MsgId();
    const std::vector<std::string> fields = request.Fields();
    // Missing fields read as empty, so a short request ends in a failure reply or a default value
    // instead of an out-of-range access.
    auto field = [&fields](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    // The store and id of a by-id header: store at 0-250, id at 252-255.
    const std::string header = request.image.size() >= 269 ? request.image.substr(13, 256) : std::string(256, '\0');
    // Bounded to 251 bytes, so a store name without a terminator cannot run into the id at 252.
    const std::string headerStore(header.c_str(), strnlen(header.c_str(), 251));
    const int32_t headerId = StoreLe32At(header, 252);
    std::error_code ec;
    switch (id) {
    case 100: return Store(Confined(request.Name()), request);
    case 101: return Fetch(Confined(request.Name()), id);
    case 700: return Remove(Confined(request.Name()), id);
    case 130: return Store(IdFilePath(headerStore, headerId), request);
    case 131: return Fetch(IdFilePath(headerStore, headerId), id);
    case 730: return Remove(IdFilePath(headerStore, headerId), id);
    case 150: return StoreStatus(id, std::filesystem::is_regular_file(IdFilePath(field(1), StoreLe32At(field(0), 0)), ec));
    // The fields are source id, source store, target id, target store. A missing source is told
    // apart from a failed write by the number 2 after "FAILURE".
    case 140: {
        const std::filesystem::path from = IdFilePath(field(1), StoreLe32At(field(0), 0));
        const std::filesystem::path to = IdFilePath(field(3), StoreLe32At(field(2), 0));
        if (from.empty() || !std::filesystem::is_regular_file(from, ec)) {
            return MakeReply(ReplyImage(id).Text("FAILURE").Int(2).Image());
        }
        return StoreStatus(id, !to.empty() && StoreWriteFile(to, StoreReadFile(from)));
    }
    case 6007: {
        const std::filesystem::path path = Confined(field(0));
        if (path.empty() || !std::filesystem::exists(path, ec)) return StoreNumber(id, 0);
        const std::string record = StoreFileRecord(path);
        return MakeReply(ReplyImage(id).Text("1").Bytes(record.data(), 224).Image());
    }
    case 6001:
    case 6002: {
        // An empty field lists the root, which Confined would refuse.
        const std::filesystem::path folder = field(0).empty() ? m_root : Confined(field(0));
        std::vector<std::filesystem::path> entries;
        // With the error code, a missing or refused folder gives an empty range and so the answer
        // "0" instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const bool isFolder = entry.is_directory(ec);
            const std::string name = platform::utf8ToGbk(entry.path().filename().string());
            // Keeps the "#ids" folder out of listings, along with any other entry whose name
            // begins with "#".
            if (name.rfind("#", 0) == 0) continue;
            if (id == 6001 ? isFolder : !isFolder && StoreMatches(name, field(1))) entries.push_back(entry.path());
        }
        // Directory order is unspecified; sorting makes the reply repeatable.
        std::sort(entries.begin(), entries.end());
        if (entries.empty()) return StoreNumber(id, 0);
        std::string records;
        for (const auto& path : entries) {
            // Folder records are 132 bytes, file records 224. Two folders thus answer "2" followed
            // by 264 bytes; the name is cut to 131 to keep a final zero.
            std::string record = id == 6001 ? std::string(132, '\0') : StoreFileRecord(path);
            if (id == 6001) {
                const std::string name = platform::utf8ToGbk(path.filename().string()).substr(0, 131);
                record.replace(0, name.size(), name);
            }
            records += record;
        }
        return MakeReply(ReplyImage(id)
                             .Text(std::to_string(entries.size()))
                             .Bytes(records.data(), static_cast<uint32_t>(records.size()))
                             .Image());
    }
    case 6003: {
        const std::filesystem::path path = Confined(field(0));
        // create_directories is true only when it made something, so a folder that already exists
        // answers "0".
        return StoreNumber(id, !path.empty() && std::filesystem::create_directories(path, ec) ? 1 : 0);
    }
    case 6004: {
        const std::filesystem::path path = Confined(field(0));
        return StoreNumber(id, !path.empty() && std::filesystem::is_directory(path, ec) &&
                                       std::filesystem::remove_all(path, ec) > 0 ? 1 : 0);
    }
    case 6005: {
        const std::filesystem::path from = Confined(field(0));
        const std::filesystem::path to = Confined(field(1));
        if (from.empty() || to.empty() || !std::filesystem::exists(from, ec)) return StoreNumber(id, 0);
        // Unlike the copy in 6011, this makes no parent folders: a target in a missing folder
        // answers "0".
        std::filesystem::rename(from, to, ec);
        return StoreNumber(id, ec ? 0 : 1);
    }
    case 6011: {
        const std::filesystem::path from = Confined(field(0));
        const std::filesystem::path to = Confined(field(1));
        const bool copied = !from.empty() && !to.empty() && std::filesystem::is_regular_file(from, ec) &&
                            StoreWriteFile(to, StoreReadFile(from));
        return StoreNumber(id, copied ? 1 : 0);
    }
    case 6027: {
        const int32_t length = StoreLe32At(field(2), 0);
        // A length of zero or less stores an empty block, which 6028 reports as "0", the same as
        // one never set. The key is the name as sent plus the number in the second field.
        m_extInfo[{field(0), StoreLe32At(field(1), 0)}] = length > 0 ? field(3) : std::string();
        return StoreNumber(id, 1);
    }
    case 6028: {
        const auto found = m_extInfo.find({field(0), StoreLe32At(field(1), 0)});
        if (found == m_extInfo.end() || found->second.empty()) return StoreNumber(id, 0);
        const std::string& block = found->second;
        return MakeReply(ReplyImage(id)
                             .Text("1")
                             .Int(static_cast<uint32_t>(block.size()))
                             .Bytes(block.data(), static_cast<uint32_t>(block.size()))
                             .Image());
    }
    default: return collabtest::CollabTestPeer::EmptyReply(request);
    }
}

}  // namespace netcalltest
