/*
 * Answers requests of the local client without a network: a message id selects either a built-in
 * file operation or a function of a loaded server library. CallFunc takes the record's lock for
 * reading, and the file operations turn names or ids into paths below the configured folders, copy
 * through one shared routine and write a result text into the reply. Other ids go through
 * CallServerFunction, which moves the request's file in before the call and the returned file out
 * after it. Login calls the function of id 0 directly, under the same lock. Texts stay GBK until a
 * path is handed to the file system.
 */
#include "net/tcp/local/CRkLocalClient.h"

#include "collab/common/CAutoBuf.h"
#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "collab/common/MsgByteOrder.h"
#include "net/tcp/EventsinkClient.h"
#include "net/tcp/TransferFiles.h"
#include "net/tcp/local/CLocalSvrConfig.h"
#include "platform/os/FileReplace.h"
#include "platform/os/TextCodec.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <system_error>

namespace {

constexpr char kSuccess[] = "SUCCESS";
constexpr char kFailure[] = "FAILURE";
constexpr char kAddr[] = "local";
constexpr uint32_t kLoginBlockBytes = 102400;

// The ids differ in where they carry their arguments: 100, 101 and 700 hold a file name in the
// name area, 130, 131 and 730 hold a sub-store name and a binary id there, while 140 and 150 carry
// ids and store names as fields that are read in order.
enum FileMessage : int32_t {
    kStoreByName = 100,
    kFetchByName = 101,
    kStoreById = 130,
    kFetchById = 131,
    kCopyById = 140,
    kCheckById = 150,
    kDeleteByName = 700,
    kDeleteById = 730,
};

// The name area of a message as text (at most its 256 bytes).
std::string NameOf(const CMsgContent& msg) {
    // strnlen bounds the read, so a name that fills the whole area without a terminating zero is
    // still read within it.
    const char* name = msg.GetName();
    return name ? std::string(name, strnlen(name, CMsgContentBase::kNameSize)) : std::string();
}

// The local file is the source path in a request and the wanted destination in a reply. A null or
// empty field gives an empty text, which the callers take as "no file".
std::string LocalFileOf(const CMsgContent& msg) {
    const char* file = msg.GetLocalFile();
    return file ? std::string(file, strnlen(file, CMsgContent::kLocalFileSize)) : std::string();
}

// The sub-store name and the file id a by-id message carries in its name area.
void SubStoreAndIdOf(const CMsgContent& msg, std::string& subStore, int32_t& fileId) {
    // The name area is split here: up to kIdNameChars bytes of text, then four little-endian bytes
    // at kIdOffsetInName. Bytes 2A 00 00 00 there give file id 42. A null area leaves an empty
    // store name and id 0.
    const char* name = msg.GetName();
    subStore.clear();
    fileId = 0;
    if (!name) return;
    subStore.assign(name, strnlen(name, CMsgContent::kIdNameChars));
    const auto* id = reinterpret_cast<const unsigned char*>(name + CMsgContent::kIdOffsetInName);
    fileId = static_cast<int32_t>(collab::LoadLe32(id));
}

// The error_code overload keeps a missing or unreadable path from throwing; it simply counts as no
// file, and so does a directory.
bool FileExists(const std::string& gbkPath) {
    std::error_code ec;
    return !gbkPath.empty() && std::filesystem::is_regular_file(sockrelay::PathOfText(gbkPath), ec);
}

// Copies `source` to `target` through a temporary file beside the target, so
// that a failed copy never leaves a half-written target. With `replace` an
// existing target is replaced, otherwise the copy fails when it exists.
// Answers 0 or the system's error number.
int CopyFileSafely(const std::string& source, const std::string& target, bool replace) {
    const std::filesystem::path from = sockrelay::PathOfText(source);
    const std::filesystem::path to = sockrelay::PathOfText(target);
    std::error_code ec;
    // A path that exists but is not a regular file, such as a directory, leaves `ec` clear and is
    // therefore answered with ENOENT.
    if (!std::filesystem::is_regular_file(from, ec)) return ec ? ec.value() : ENOENT;
    // This check only spares the work of copying when the target is already there. The decision
    // that holds is made by link() below, because the target can appear in between.
    if (!replace && std::filesystem::exists(to, ec)) return EEXIST;
    // Beside the file the target names (the end of its links), with the mode
    // it keeps from the first byte: a replaced file's, or a new copy's source's.
    std::filesystem::path temporary;
    const int fd = platform::createReplacement(to, temporary, platform::NewFile::Umask, ".~rkcopy.tmp");
    if (fd < 0) return errno;
    // Only a copy without an existing target takes over the source's permission bits. When a file
    // is being replaced, the temporary file keeps the mode it was created with.
    const std::filesystem::perms sourceMode = std::filesystem::status(from, ec).permissions();
    const bool newCopy = replace ? !std::filesystem::exists(to, ec) : true;
    bool copied = !newCopy || ::fchmod(fd, static_cast<mode_t>(sourceMode) & 07777) == 0;
    copied = copied && platform::copyFileInto(from, fd);
    // errno is saved before close() can overwrite it. If the data was copied and only close()
    // fails, copyError stays 0 and the caller gets EIO, since a failed close can mean that the
    // data was not written.
    const int copyError = copied ? 0 : errno;
    if (::close(fd) != 0 && copied) copied = false;
    if (!copied) {
        std::filesystem::remove(temporary, ec);
        return copyError != 0 ? copyError : EIO;
    }
    int error = 0;
    // The finished file gets its final name in one step. link() fails with EEXIST when the target
    // exists, so a copy without `replace` cannot overwrite a file that appeared after the earlier
    // check.
    if (replace) {
        // A replaced file keeps its mode and group; a read-only one is kept.
        if (!platform::replaceFile(temporary, to)) error = errno;
    } else if (::link(temporary.c_str(), to.c_str()) != 0) {
        error = errno;
    }
    std::error_code ignored;
    // After link() the temporary path is a second name of the same file, so removing it leaves the
    // target in place. After a failure this clears away the leftover copy.
    std::filesystem::remove(temporary, ignored);
    return error;
}

// An empty path and a failed unlink() both give false, so deleting a file that is already gone is
// reported as a failure.
bool DeleteFile(const std::string& gbkPath) {
    return !gbkPath.empty() && ::unlink(sockrelay::PathOfText(gbkPath).c_str()) == 0;
}

void MakeFolders(const std::string& gbkPath) { sockrelay::MakeFileFolders(gbkPath, 0); }

// The result text is the first thing the file operations write into a reply; copy and check append
// their numbers after it, so a reader has to take the fields in that order.
void WriteResult(CMsgContent& reply, bool success) { reply.WriteString(success ? kSuccess : kFailure); }

void WriteInt(CMsgContent& reply, int32_t value) {
    unsigned char bytes[4];
    collab::StoreLe32(bytes, static_cast<uint32_t>(value));
    reply.WriteBytes(bytes, 4);
}

// A failed read gives 0, which a caller can tell from a real 0 only by looking at `error`.
int32_t ReadInt(CMsgContent& request, int* error) {
    unsigned char bytes[4] = {};
    request.ReadBytes(bytes, 4, error);
    if (*error != 0) return 0;
    return static_cast<int32_t>(collab::LoadLe32(bytes));
}

// A by-name request whose name would leave the output folder is answered
// with a failure and goes no further.
bool RefusedName(CMsgContent& reply, const std::string& name) {
    if (CRkLocalClient::IsConfinedName(name)) return false;
    LogPrint(1, "addr:%s CRkLocalClient::CallFunc refused file name (%s) (L:%d)", kAddr, name.c_str(), __LINE__);
    WriteResult(reply, false);
    return true;
}

// The path of a by-id file; a file id whose sub-store has no folder is kept
// in the output folder.
std::string IdFilePathOf(const CLocalSvrConfig& config, const std::string& subStore, int32_t fileId) {
    // Storing and fetching by id share this fallback, so both end up at the same path when no
    // directory holds the id. Copy, check and delete ask FindDir themselves and do not fall back
    // to the output folder.
    std::string folder = config.FindDir(subStore, fileId);
    if (folder.empty()) {
        LogPrint(1, "addr:%s CRkLocalClient::CallFunc - DownloadIdFile - Empty dir for FileID (%d) (L:%d)", kAddr,
                 fileId, __LINE__);
        folder = config.GetOutputDir();
    }
    return folder + CRkLocalClient::MakeIdFilePath(fileId);
}

// `func` is read only when the lookup succeeded, because FindFunc leaves it untouched otherwise.
// The address is cut to 32 bits to fit the %08X format, so on a 64-bit system the log shows just
// its lower half.
void LogLookup(bool found, int32_t funcId, const CFoundFunc& func) {
    if (found) {
        LogPrint(2, "SUCCESS in FindFunc ,  (FuncID=%d) ---- %s ( %s ) , FuncName: %s ,  [FuncAddr is 0x%08X] ", funcId,
                 func.LibPath.c_str(), func.LibName.c_str(), func.FuncName.c_str(),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(func.FuncAddr)));
    } else {
        LogPrint(2, "FATAL ERROR:  in FindFunc ,  (FuncID=%d) ----  (  ) , FuncName: ", funcId);
    }
}

}  // namespace

CRkLocalClient::CRkLocalClient(CLocalSvrConfig& config) : m_config(config) {}

// Walks the digits except the last two and closes a folder where 6, 4 or 2 digits remain. Id 42
// becomes "0000042" and gives "0/00/00/0000042.dat". With eight digits the first folder grows:
// 12345678 gives "12/34/56/12345678.dat". Stored files are found again only through this layout,
// so changing it would lose the existing ones.
std::string CRkLocalClient::MakeIdFilePath(int32_t fileId) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07d", fileId);
    const std::string text(digits);
    std::string path;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        path.push_back(text[i]);
        const std::size_t after = text.size() - 1 - i;
        if (after == 6 || after == 4 || after == 2) path.push_back('/');
    }
    return path + text + ".dat";
}

// Scans from the front because the second byte of a GBK character can have the value of '\'; a
// search from the end could cut such a character in half. "a/b\c.txt" gives "c.txt", and a path
// that ends in a separator gives an empty text.
std::string CRkLocalClient::FileNameOfPath(const std::string& path) {
    std::size_t last = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (platform::isGbkLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (path[i] == '/' || path[i] == '\\') last = i;
    }
    return last == std::string::npos ? path : path.substr(last + 1);
}

// Splits the name at both kinds of separator and checks each part as it ends. "/a" fails on the
// empty part before the first separator, "a//b" on the one in the middle and "a/../b" on "..". The
// colon test refuses drive prefixes such as "C:".
bool CRkLocalClient::IsConfinedName(const std::string& name) {
    if (name.empty()) return false;
    std::size_t partStart = 0;
    auto partIsBad = [&name](std::size_t start, std::size_t end) {
        const std::string_view part(name.data() + start, end - start);
        return part.empty() || part == "." || part == "..";
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The second byte of a GBK pair may equal '\' and must not end a part. A lead byte at the
        // very end has no partner and is checked like a single byte.
        if (platform::isGbkLeadByte(c) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (c < 0x20 || c == ':') return false;
        if (c == '/' || c == '\\') {
            if (partIsBad(partStart, i)) return false;
            partStart = i + 1;
        }
    }
    // The last part has no separator after it and is checked here, so "a/" is refused for its
    // empty ending.
    return !partIsBad(partStart, name.size());
}

// The name is checked before any folder is made or path joined. Output folder and name are joined
// without a separator, because the configured folder already ends with one. An existing file of
// that name is replaced, and a failed copy shows only in the reply text, as the return value stays
// 0.
int32_t CRkLocalClient::StoreByName(const CMsgContent& request, CMsgContent& reply, const std::string& name) {
    if (RefusedName(reply, name)) return 0;
    const std::string target = m_config.GetOutputDir() + name;
    MakeFolders(target);
    WriteResult(reply, CopyFileSafely(LocalFileOf(request), target, true) == 0);
    return 0;
}

// The counterpart of StoreByName: the output folder is the source and the caller's destination is
// replaced if it exists. Only `name` is checked for confinement; the destination is a path the
// caller chose.
int32_t CRkLocalClient::FetchByName(CMsgContent& reply, const std::string& name, const std::string& destination) {
    if (RefusedName(reply, name)) return 0;
    MakeFolders(destination);
    WriteResult(reply, CopyFileSafely(m_config.GetOutputDir() + name, destination, true) == 0);
    return 0;
}

int32_t CRkLocalClient::DeleteByName(CMsgContent& reply, const std::string& name) {
    if (RefusedName(reply, name)) return 0;
    WriteResult(reply, DeleteFile(m_config.GetOutputDir() + name));
    return 0;
}

int32_t CRkLocalClient::StoreById(const CMsgContent& request, CMsgContent& reply) {
    std::string subStore;
    int32_t fileId = 0;
    SubStoreAndIdOf(request, subStore, fileId);
    const std::string target = IdFilePathOf(m_config, subStore, fileId);
    const std::string source = LocalFileOf(request);
    MakeFolders(target);
    if (CopyFileSafely(source, target, true) == 0) {
        LogPrint(3, "addr:%s CRkLocalClient::CallFunc upload (id) file success (%s)(%s) (L:%d)", kAddr, subStore.c_str(),
                 source.c_str(), __LINE__);
        WriteResult(reply, true);
    } else {
        LogPrint(2, "addr:%s CRkLocalClient::CallFunc upload (id) file failure (%s)(%s) (L:%d)", kAddr, subStore.c_str(),
                 source.c_str(), __LINE__);
        WriteResult(reply, false);
    }
    return 0;
}

// The destination comes from the reply's local file, which the caller has to fill before the call.
// Folders for it are made only once the stored file is known to exist, so a failed lookup leaves
// no empty folders behind.
int32_t CRkLocalClient::FetchById(const CMsgContent& request, CMsgContent& reply) {
    std::string subStore;
    int32_t fileId = 0;
    SubStoreAndIdOf(request, subStore, fileId);
    const std::string path = IdFilePathOf(m_config, subStore, fileId);
    const std::string destination = LocalFileOf(reply);
    bool copied = false;
    if (FileExists(path) && !destination.empty()) {
        MakeFolders(destination);
        copied = CopyFileSafely(path, destination, true) == 0;
    }
    if (copied) {
        LogPrint(3, "addr:%s CRkLocalClient::CallFunc download id file success (%s) (L:%d)", kAddr, path.c_str(), __LINE__);
    } else {
        LogPrint(2, "addr:%s CRkLocalClient::CallFunc download id file failure (%s) (L:%d)", kAddr, path.c_str(), __LINE__);
    }
    WriteResult(reply, copied);
    return 0;
}

// Replies with the result text, a cause and a system error number. Causes are 1 for no source
// folder, 2 for no target folder, 3 for the same path, 4 for a missing source file, 5 for an
// existing target and 6 for other copy errors. The error number is nonzero only for failures of
// the copy itself; success writes 0 and 0.
int32_t CRkLocalClient::CopyById(CMsgContent& request, CMsgContent& reply) {
    int error = 0;
    // The four fields have to be read in the order they lie in the request: source id, source
    // store, target id, target store.
    const int32_t sourceId = ReadInt(request, &error);
    const std::string sourceStore = request.ReadString(&error);
    const int32_t targetId = ReadInt(request, &error);
    const std::string targetStore = request.ReadString(&error);

    auto pathFor = [this](int32_t id, const std::string& store) {
        const std::string folder = m_config.FindDir(store, id);
        if (folder.empty()) {
            LogPrint(1, "addr:%s CRkLocalClient::CallFunc Empty Dir for (FileID %d, SubStore %s) (L:%d)", kAddr, id,
                     store.c_str(), __LINE__);
            return std::string();
        }
        return folder + MakeIdFilePath(id);
    };
    const std::string source = pathFor(sourceId, sourceStore);
    const std::string target = pathFor(targetId, targetStore);
    if (source.empty() || target.empty()) {
        // When neither side has a folder, the source wins and cause 1 is reported.
        const int32_t cause = source.empty() ? 1 : 2;
        LogPrint(2, "addr:%s CRkLocalClient::CallFunc copy id file failure(nCause=%d). Src of Dst is EMPTY (Src:%s) (Dst:%s) (L:%d)",
                 kAddr, cause, source.c_str(), target.c_str(), __LINE__);
        WriteResult(reply, false);
        WriteInt(reply, cause);
        WriteInt(reply, 0);
        return 0;
    }
    // Without this test the copy would fail because the target exists and be reported as cause 5;
    // cause 3 lets the caller tell the two cases apart.
    if (source == target) {
        LogPrint(2, "addr:%s CRkLocalClient::CallFunc copy id file failure(nCause=%d). Src of Dst is SAME (Src:%s) (Dst:%s) (L:%d)",
                 kAddr, 3, source.c_str(), target.c_str(), __LINE__);
        WriteResult(reply, false);
        WriteInt(reply, 3);
        WriteInt(reply, 0);
        return 0;
    }
    MakeFolders(target);
    // Stored files are not overwritten here, unlike in StoreById: an existing target makes the
    // copy fail with EEXIST.
    const int copyError = CopyFileSafely(source, target, false);
    if (copyError == 0) {
        LogPrint(3, "addr:%s CRkLocalClient::CallFunc copy id file success (Src:%s) (Dst:%s) (L:%d)", kAddr, source.c_str(),
                 target.c_str(), __LINE__);
        WriteResult(reply, true);
        WriteInt(reply, 0);
        WriteInt(reply, 0);
        return 0;
    }
    std::error_code ec;
    // The cause is worked out after the failure by looking at the files again. The source is
    // tested first, so a missing source gives 4 even when the target exists as well. Something
    // like a full disk stays at 6, with the details in copyError.
    int32_t cause = 6;
    if (!FileExists(source)) {
        cause = 4;
    } else if (std::filesystem::exists(sockrelay::PathOfText(target), ec)) {
        cause = 5;
    }
    LogPrint(2, "addr:%s CRkLocalClient::CallFunc copy id file failure(nCause=%d). (Src:%s) (Dst:%s) (L:%d)", kAddr, cause,
             source.c_str(), target.c_str(), __LINE__);
    WriteResult(reply, false);
    WriteInt(reply, cause);
    WriteInt(reply, copyError);
    return 0;
}

// Writes the result text and a number. "FAILURE" with 0 means that no directory holds the id,
// "FAILURE" with 1 that the directory is known but the file is not there; "SUCCESS" comes with 0.
int32_t CRkLocalClient::CheckById(CMsgContent& request, CMsgContent& reply) {
    int error = 0;
    const int32_t fileId = ReadInt(request, &error);
    const std::string subStore = request.ReadString(&error);
    const std::string folder = m_config.FindDir(subStore, fileId);
    if (folder.empty()) {
        LogPrint(1, "addr:%s CRkLocalClient::CallFunc Empty Dir for CheckIdFile (FileID %d, SubStore %s) (L:%d)", kAddr,
                 fileId, subStore.c_str(), __LINE__);
        LogPrint(2, "addr:%s CRkLocalClient::CallFunc check id file failure (FilePath:%s) (L:%d)", kAddr, "", __LINE__);
        WriteResult(reply, false);
        WriteInt(reply, 0);
        return 0;
    }
    const std::string path = folder + MakeIdFilePath(fileId);
    if (FileExists(path)) {
        WriteResult(reply, true);
        WriteInt(reply, 0);
    } else {
        LogPrint(2, "addr:%s CRkLocalClient::CallFunc check id file failure (FilePath:%s) (L:%d)", kAddr, path.c_str(),
                 __LINE__);
        WriteResult(reply, false);
        WriteInt(reply, 1);
    }
    return 0;
}

int32_t CRkLocalClient::DeleteById(const CMsgContent& request, CMsgContent& reply) {
    std::string subStore;
    int32_t fileId = 0;
    SubStoreAndIdOf(request, subStore, fileId);
    const std::string folder = m_config.FindDir(subStore, fileId);
    if (folder.empty()) return 0;
    const std::string path = folder + MakeIdFilePath(fileId);
    if (DeleteFile(path)) {
        LogPrint(3, "addr:%s CRkLocalClient::CallFunc del id file success (%s) (L:%d)", kAddr, path.c_str(), __LINE__);
        WriteResult(reply, true);
    } else {
        LogPrint(2, "addr:%s CRkLocalClient::CallFunc del id file failure (%s) (L:%d)", kAddr, path.c_str(), __LINE__);
        WriteResult(reply, false);
    }
    return 0;
}

// Runs in three stages: the request's file is copied into the output folder, the function
// registered for the id is called, and a file it returned is copied to the caller's destination. A
// failure in the first stage returns -1 before the function runs; a failure in the last returns -1
// although it has already run and its effects remain.
int32_t CRkLocalClient::CallServerFunction(const CMsgContent& constRequest, CMsgContent& reply,
                                           const std::string& destination) {
    // The request arrives as a constant, but the hand-over rewrites its local
    // file name and the server function reads (and so consumes) its fields.
    CMsgContent& request = const_cast<CMsgContent&>(constRequest);
    const int32_t funcId = request.GetMsgId();
    const std::string requestFile = LocalFileOf(request);
    const std::string requestName = NameOf(request);
    // A file is taken in only when the request has both a path and a name and its first file flag
    // is 0; otherwise the request goes to the function as it is.
    if (!requestFile.empty() && !requestName.empty() && request.GetFirstFileFlag() == 0) {
        if (!IsConfinedName(requestName)) {
            LogPrint(1, "addr:%s CRkLocalClient::CallFunc refused file name (%s) (L:%d)", kAddr, requestName.c_str(),
                     __LINE__);
            return -1;
        }
        const std::string target = m_config.GetOutputDir() + requestName;
        MakeFolders(target);
        // An existing file of that name is not replaced, so sending the same name twice fails with
        // -1 as long as the first copy is still there. The request's local file is changed to the
        // target even when the copy failed.
        const int copyError = CopyFileSafely(requestFile, target, false);
        request.SetLocalFile(platform::cutGbk(target, CMsgContent::kLocalFileSize - 1).c_str(),
                             request.GetSecondFileFlag());
        if (copyError != 0) return -1;
    }

    CFoundFunc found;
    const bool isFound = m_config.FindFunc(funcId, found);
    LogLookup(isFound, funcId, found);
    if (!isFound) return -1;
    const int32_t result = found.FuncAddr(request, reply);

    const std::string replyFile = LocalFileOf(reply);
    char* replyName = reply.GetName();
    if (!replyName) return result;
    // The reply still names the caller's own destination: the function
    // returned no file, and there is nothing to hand over.
    if (!destination.empty() && replyFile == destination) return result;
    // A function may give only the path of its file; the name area is then filled from the last
    // part of that path. The cut to kNameSize - 1 bytes after clearing the area keeps a
    // terminating zero.
    if (!replyFile.empty() && replyName[0] == '\0') {
        const std::string fileName = platform::cutGbk(FileNameOfPath(replyFile), CMsgContentBase::kNameSize - 1);
        std::memset(replyName, 0, CMsgContentBase::kNameSize);
        std::memcpy(replyName, fileName.data(), fileName.size());
    }
    // From here on the name decides whether a file was returned. If the name is set but the local
    // file is empty, the copy below finds no source and the call ends with -1.
    if (replyName[0] == '\0') return result;
    // The function returned a file: it goes to the caller's destination.
    if (destination.empty()) {
        LogPrint(2, "if (sNM8_ClientFile.IsEmpty())");
        return -1;
    }
    MakeFolders(destination);
    // The caller's destination must not exist yet, as this copy does not replace it.
    if (CopyFileSafely(replyFile, destination, false) != 0) return -1;
    // A second file flag of 0 lets the function's own file be removed once it has been copied;
    // with another value it stays. The flag has to be read before SetLocalFile sets it to 1.
    if (reply.GetSecondFileFlag() == 0) DeleteFile(replyFile);
    reply.SetLocalFile(destination.c_str(), 1);
    return result;
}

int32_t CRkLocalClient::CallFunc(const CMsgContent& request, CMsgContent& reply) {
    LogPrint(1, "Begin Sockrelay.dll 's CallFunc.");
    // Taken before the dispatch, because a server function can write its own file path over this
    // field of the reply.
    const std::string destination = LocalFileOf(reply);
    const std::string name = NameOf(request);
    // Held until the request is answered, including the time inside the server function, so Fini
    // waits for running calls. A server function must not call anything on this thread that takes
    // the same lock for writing, as it would wait for itself.
    std::shared_lock guard(m_config.Lock());
    switch (request.GetMsgId()) {
    case kStoreByName:
        // Without a name, or with a nonzero first file flag, message 100 is not an error: it goes
        // on to a server function registered for id 100. Messages 101 and 700 return -1 when their
        // arguments are missing.
        if (name.empty() || request.GetFirstFileFlag() != 0) break;
        return StoreByName(request, reply, name);
    case kFetchByName:
        if (name.empty() || request.GetFirstFileFlag() != 0 || destination.empty()) return -1;
        return FetchByName(reply, name, destination);
    case kDeleteByName:
        if (name.empty()) return -1;
        return DeleteByName(reply, name);
    case kStoreById:
        return StoreById(request, reply);
    case kFetchById:
        return FetchById(request, reply);
    case kCopyById:
        // Reading fields needs a message that can be changed, so the cast is made here and the
        // caller's request is consumed by the copy.
        return CopyById(const_cast<CMsgContent&>(request), reply);
    case kCheckById:
        return CheckById(const_cast<CMsgContent&>(request), reply);
    case kDeleteById:
        return DeleteById(request, reply);
    default:
        break;
    }
    return CallServerFunction(request, reply, destination);
}

int32_t CRkLocalClient::Login(const CTeamadminInfo& user, CMsgContent& reply) {
    LogPrint(1, "Begin Sockrelay.dll 's Login.");
    std::shared_lock guard(m_config.Lock());
    LogPrint(1, "%s", m_config.GetRootDir().c_str());
    CFoundFunc found;
    // Id 0 is looked up like other ids, so a library of the list has to cover 0 in its range and
    // provide a function for it.
    const bool isFound = m_config.FindFunc(0, found);
    LogLookup(isFound, 0, found);
    CAutoBuf block(kLoginBlockBytes);
    CMsgContent request(block);
    request.SetMsgId(0);
    // The record goes in as raw bytes, so the login function has to be built with the same layout
    // of CTeamadminInfo; a changed field order or size would be misread there.
    request.WriteBytes(&user, sizeof user);
    if (!isFound) {
        LogPrint(1, "FATAL ERROR: Login Function NOT found ( FuncID==0 ) .");
        return 0;
    }
    LogPrint(1, "Call xxxxSvr.dll 's  UserLogin Function ( FuncID==0 ) .");
    // The function's result is only logged. Both a missing login function and a rejected login
    // return 0, so callers have to judge the outcome by the reply, which stays as it was when no
    // function is found.
    const int32_t result = found.FuncAddr(request, reply);
    LogPrint(1, "Call xxxxSvr.dll 's  UserLogin Function ( FuncID==0 ) . Call Result is %d", result);
    return 0;
}
