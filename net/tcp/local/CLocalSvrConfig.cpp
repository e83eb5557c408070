/*
 * Holds the local server's configuration, read from GBK-named files, and resolves function numbers
 * and file numbers from it. The constructor derives default folders from the program's path and
 * reads the server settings over them. ReadSvrDllList then builds the library entries, LoadSvrDlls
 * opens the libraries and fills in the addresses, and FindFunc searches the result; ReadFileStores
 * likewise feeds FindDir. The loading and unloading methods hold m_lock for writing, while the two
 * lookups take no lock, so callers have to keep changes out while they search or use a found
 * address.
 */
#include "net/tcp/local/CLocalSvrConfig.h"

#include "net/tcp/EventsinkClient.h"
#include "net/tcp/TransferFiles.h"
#include "platform/os/DecimalText.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string_view>

namespace {

constexpr char kSettingsFile[] = "RkNetSvr.ini";
constexpr char kDllListFile[] = "RkNetSvrEx.cfg";
constexpr std::size_t kLineChars = 299;
// A library list or function file names a few libraries or functions; a
// longer file (or an endless stream) is not one.
constexpr std::size_t kMaxListFileBytes = 1024 * 1024;
constexpr std::size_t kServerValueChars = 998;
constexpr std::size_t kFileStoreValueChars = 1022;
constexpr std::size_t kProgramPathChars = 481;
constexpr std::size_t kDefaultFolderChars = 499;
// One byte less than kDefaultFolderChars: ApplySeparatorRule may add a separator, giving 498 + 1 =
// 499.
constexpr std::size_t kFolderChars = 498;

// The first `maxBytes` bytes of a GBK text, never cutting a character.
std::string Cut(std::string_view text, std::size_t maxBytes) { return platform::cutGbk(text, maxBytes); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The position of the last '\' or '/' of a GBK text (npos when none); a
// trail byte 0x5C is not a separator.
std::size_t LastSeparator(std::string_view text) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (platform::isGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (IsSeparator(text[i])) last = i;
    }
    return last;
}

// The tokens of a list line: runs separated by spaces, commas, tabs and line
// ends.
std::vector<std::string> Tokens(std::string_view line) {
    // Empty fields do not count: "10,,20 Lib" gives "10", "20" and "Lib", so a missing value moves
    // the later ones forward.
    std::vector<std::string> tokens;
    std::size_t i = 0;
    auto isDelimiter = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && isDelimiter(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !isDelimiter(line[i])) ++i;
        if (i > start) tokens.emplace_back(line.substr(start, i - start));
    }
    return tokens;
}

// The lines of a text file, each cut to 299 bytes; a UTF-8 byte-order mark at
// its start is no part of its first line. False (no lines) when it cannot be
// opened or is longer than kMaxListFileBytes (a log line).
bool ReadLines(const std::string& gbkPath, std::vector<std::string>& lines) {
    std::ifstream in(sockrelay::PathOfText(gbkPath), std::ios::binary);
    if (!in) return false;
    // Only the first 299 bytes of a line are kept; the rest is skipped
    // without being held in memory.
    std::string line;
    // Tells an unfinished last line from nothing after the last line end: "a\nb" gives two lines,
    // "a\n" one.
    bool pending = false;
    const auto take = [&](char c) {
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            pending = false;
            return;
        }
        pending = true;
        if (line.size() < kLineChars) line.push_back(c);
    };
    char lead[platform::kUtf8ByteOrderMark.size()] = {};
    in.read(lead, sizeof lead);
    std::size_t read = static_cast<std::size_t>(in.gcount());
    if (std::string_view(lead, read) != platform::kUtf8ByteOrderMark) {
        for (std::size_t i = 0; i < read; ++i) take(lead[i]);
    }
    for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
        // The count already includes the leading bytes, mark or not, so exactly 1048576 bytes pass
        // and one more drops the whole file with the lines gathered so far.
        if (++read > kMaxListFileBytes) {
            LogPrint(1, "Local server: %s is longer than %zu bytes; not read", gbkPath.c_str(), kMaxListFileBytes);
            lines.clear();
            return false;
        }
        take(static_cast<char>(c));
    }
    if (pending) lines.push_back(std::move(line));
    return true;
}

std::string Trim(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// The file name a list name loads: as written, or with the platform's module
// suffix when it has no extension (the loader adds none).
std::string ModuleFileName(const std::string& libName) {
    // A dot in first place is not an extension: ".x" gets the suffix, "a.b" is kept. Searching
    // bytes is enough, as a GBK trail byte is never 0x2E.
    std::size_t dot = libName.rfind('.');
    if (dot == std::string::npos || dot == 0) return libName + platform::kModuleSuffix;
    return libName;
}

}  // namespace

CSvrDllInfo::CSvrDllInfo() = default;
CSvrDllInfo::~CSvrDllInfo() = default;

CLocalSvrConfig::CLocalSvrConfig(const std::string& programPath) {
    std::string path = Cut(programPath, kProgramPathChars);
    std::size_t separator = LastSeparator(path);
    // The root keeps its separator, so names can be appended directly: "D:\srv\app" gives
    // "D:\srv\". Without a separator the root is empty and the defaults below become relative
    // names.
    m_rootDir = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string finalSeparator = m_rootDir.empty() ? std::string() : std::string(1, m_rootDir.back());
    m_serverName = "协同服务器";
    m_outputDir = Cut(m_rootDir + "RkCo_SYS_output" + finalSeparator, kDefaultFolderChars);
    m_logDir = Cut(m_rootDir + "RkCo_SYS_log" + finalSeparator, kDefaultFolderChars);
    m_setupDir = Cut(m_rootDir + "RkCo_SYS_setup" + finalSeparator, kDefaultFolderChars);
    m_iniFile = Cut(m_rootDir + kSettingsFile, kDefaultFolderChars);
    m_dllList.RootDir = m_rootDir;
    ReadServerInfo();
}

CLocalSvrConfig::~CLocalSvrConfig() = default;

// Ends a folder with the separator it used last: "D:\a/b" becomes "D:\a/b/". A text without any
// separator stays as it is, having no style to follow.
std::string CLocalSvrConfig::ApplySeparatorRule(std::string folder) {
    if (folder.empty()) return folder;
    std::size_t last = LastSeparator(folder);
    if (last == std::string::npos) return folder;
    if (last == folder.size() - 1) return folder;
    folder.push_back(folder[last]);
    return folder;
}

int CLocalSvrConfig::SetRootDir(const char* folder) {
    // A null folder marks the configuration as failed, and ReadServerInfo then refuses to run.
    if (!folder) {
        m_state = -1;
        return -1;
    }
    std::string root = ApplySeparatorRule(Cut(folder, kFolderChars));
    {
        // Every login sets the same folder again: the lock for writing is
        // taken only for a change, so a login from inside a running server
        // function does not wait on its own dispatch.
        std::shared_lock reading(m_lock);
        if (root == m_rootDir) return 0;
    }
    std::unique_lock guard(m_lock);
    // m_dllList.RootDir follows only at the next ReadSvrDllList, so a library list already read
    // keeps the folder it came from.
    m_rootDir = std::move(root);
    return 0;
}

int CLocalSvrConfig::ReadServerInfo() {
    if (m_state == -1) return -1;
    const std::filesystem::path ini = sockrelay::PathOfText(m_iniFile);
    // An absent key reads as empty text, which leaves the name and folder defaults in place; IP
    // and connection string are overwritten even so.
    auto read = [&ini](const char* section, const char* key) {
        return Cut(platform::iniGetString(section, key, "", ini), kServerValueChars);
    };
    if (std::string name = read("ServerInfo", "Name"); !name.empty()) m_serverName = Cut(name, kServerNameBytes);
    if (std::string output = read("ServerInfo", "OutputDir"); !output.empty()) {
        m_outputDir = ApplySeparatorRule(Cut(output, kFolderChars));
    }
    if (std::string log = read("ServerInfo", "LogDir"); !log.empty()) {
        m_logDir = ApplySeparatorRule(Cut(log, kFolderChars));
    }
    // 5 is the length of "setup": an output folder of 493 bytes just fits in 498, while one of 494
    // marks the state as failed and keeps the earlier setup folder.
    if (m_outputDir.size() + 5 > kFolderChars) {
        m_state = -1;
    } else {
        m_setupDir = ApplySeparatorRule(m_outputDir + "setup");
    }
    m_ip = Cut(read("ServerInfo", "IP"), kIpChars);
    const int32_t port = platform::iniGetInt("ServerInfo", "PORT", 0, ini);
    // A missing port reads as 0 and is accepted; 70000 or -1 also ends as 0 but marks the state as
    // failed.
    if (port >= 0 && port <= 65535) {
        m_port = static_cast<uint16_t>(port);
    } else {
        m_port = 0;
        m_state = -1;
    }
    m_connectionString = Cut(read("DbInfo", "ConnectionString"), kConnectionChars);
    return 0;
}

// Runs under the write lock that ReadSvrDllList holds and takes none itself. A line "120 DoWork"
// becomes function 120 with that name if the library's range covers 120; a number outside the
// range is dropped.
void CLocalSvrConfig::ReadFunctionFile(CSvrDllInfo& dll) {
    std::vector<std::string> lines;
    if (!ReadLines(m_dllList.RootDir + dll.LibName + ".cfg", lines)) {
        LogPrint(1, "Local server: no function file for %s", dll.LibName.c_str());
        return;
    }
    for (const std::string& line : lines) {
        const std::vector<std::string> tokens = Tokens(line);
        CSvrFuncInfo func;
        if (!tokens.empty()) func.FuncID = platform::readDecimalInt(tokens[0]);
        if (tokens.size() > 1) func.FuncName = tokens[1];
        func.LibPath = dll.LibPath;
        if (dll.BeginFuncID <= func.FuncID && func.FuncID <= dll.EndFuncID) dll.Funcs.push_back(std::move(func));
    }
}

void CLocalSvrConfig::ReadSvrDllList() {
    std::unique_lock guard(m_lock);
    m_dllList.RootDir = m_rootDir;
    std::vector<std::string> lines;
    if (!ReadLines(m_dllList.RootDir + kDllListFile, lines)) {
        LogPrint(1, "Local server: no library list %s%s", m_dllList.RootDir.c_str(), kDllListFile);
        return;
    }
    // A repeated call appends its entries behind the earlier ones. Only the new ones get their
    // function files read, otherwise the older entries would list their functions twice.
    const std::size_t firstNew = m_dllList.Dlls.size();
    // The first line of the list is skipped, whatever it holds. A line "100 199 Orders" becomes an
    // entry for 100 to 199 whose functions come from Orders.cfg.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> tokens = Tokens(lines[i]);
        auto dll = std::make_unique<CSvrDllInfo>();
        if (tokens.size() > 0) dll->BeginFuncID = platform::readDecimalInt(tokens[0]);
        if (tokens.size() > 1) dll->EndFuncID = platform::readDecimalInt(tokens[1]);
        if (tokens.size() > 2) dll->LibName = tokens[2];
        dll->LibPath = m_dllList.RootDir + dll->LibName;
        m_dllList.Dlls.push_back(std::move(dll));
    }
    for (std::size_t i = firstNew; i < m_dllList.Dlls.size(); ++i) {
        CSvrDllInfo& dll = *m_dllList.Dlls[i];
        // A name that is not a plain file name could reach outside the
        // folder: such an entry is kept but never read or loaded.
        if (!platform::isPlainFileName(dll.LibName)) continue;
        ReadFunctionFile(dll);
    }
}

void CLocalSvrConfig::LoadSvrDlls() {
    std::unique_lock guard(m_lock);
    for (const auto& entry : m_dllList.Dlls) {
        CSvrDllInfo& dll = *entry;
        std::string error = "not a plain file name";
        if (platform::isPlainFileName(dll.LibName)) {
            dll.Module = platform::DynamicLibrary::openFromFolder(sockrelay::PathOfText(m_dllList.RootDir),
                                                                  platform::gbkToUtf8(ModuleFileName(dll.LibName)),
                                                                  &error);
        } else {
            dll.Module.reset();
        }
        if (!dll.Module) {
            LogPrint(1, "Local server: library %s not loaded (%s)", dll.LibName.c_str(), error.c_str());
        } else {
            LogPrint(3, "Local server: library %s loaded", dll.LibName.c_str());
        }
        // A range such as 200 to 100 admits no number, so ReadFunctionFile stored nothing to
        // resolve.
        if (dll.EndFuncID < dll.BeginFuncID) continue;
        for (CSvrFuncInfo& func : dll.Funcs) {
            // The address is written again on each load, null when library or function is missing,
            // so none from an earlier module survives; FindFunc passes over null.
            func.FuncAddr = dll.Module ? dll.Module->function<LocalServerFunc>(func.FuncName.c_str()) : nullptr;
            if (!func.FuncAddr && dll.Module) {
                LogPrint(1, "Local server: %s has no function %s", dll.LibName.c_str(), func.FuncName.c_str());
            }
        }
    }
}

// Splits a value at '*': "D:\files*EndID=500" gives folder "D:\files\" and EndID 500. The result
// is built in a local and moved out at the end, so dir is untouched when the answer is false.
// Parts after the second are ignored.
bool CLocalSvrConfig::ParseStoreDir(const std::string& value, CStoreDir& dir) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < value.size();) {
        std::size_t star = value.find('*', i);
        if (star == std::string::npos) star = value.size();
        if (star > i) tokens.push_back(value.substr(i, star - i));
        i = star + 1;
    }
    if (tokens.empty()) return false;
    CStoreDir parsed;
    parsed.Folder = Trim(tokens[0]);
    if (parsed.Folder.size() > 1 && !IsSeparator(parsed.Folder.back())) parsed.Folder.push_back('\\');
    if (tokens.size() > 1) {
        static constexpr std::string_view kEndId = "EndID=";
        const std::string second = Trim(tokens[1]);
        // The prefix must match in case and have something after it; a bare "EndID=" rejects the
        // whole value.
        if (second.size() <= kEndId.size() || second.compare(0, kEndId.size(), kEndId) != 0) return false;
        parsed.EndID = platform::readDecimalInt(std::string_view(second).substr(kEndId.size()));
    }
    dir = std::move(parsed);
    return true;
}

void CLocalSvrConfig::ReadFileStores() {
    std::unique_lock guard(m_lock);
    const std::filesystem::path ini = sockrelay::PathOfText(m_rootDir + kSettingsFile);
    const std::string subStores = Cut(platform::iniGetString("FileStore", "SubStores", "", ini), kFileStoreValueChars);
    std::vector<std::string> names;
    // The limit counts empty names too, though these are skipped below: "a,,b" uses three places
    // for two stores.
    for (std::size_t i = 0; names.size() < static_cast<std::size_t>(kMaxSubStores);) {
        std::size_t comma = subStores.find(',', i);
        if (comma == std::string::npos) {
            names.push_back(subStores.substr(i));
            break;
        }
        names.push_back(subStores.substr(i, comma - i));
        i = comma + 1;
    }
    for (const std::string& name : names) {
        if (name.empty()) continue;
        CFileSubStore store;
        store.Name = "FileStore_" + name;
        for (int n = 1; n <= kMaxStoreDirs; ++n) {
            const std::string key = "Dir" + std::to_string(n);
            const std::string value = Cut(platform::iniGetString(store.Name, key, "", ini), kFileStoreValueChars);
            // A gap in the numbering does not end the search: Dir3 is still read when Dir2 is
            // missing. The folders keep the order of their numbers, on which FindDir depends.
            if (value.empty()) continue;
            CStoreDir dir;
            if (ParseStoreDir(value, dir)) {
                store.Dirs.push_back(std::move(dir));
            } else {
                LogPrint(1, "Local server: [%s] %s dropped", store.Name.c_str(), key.c_str());
            }
        }
        m_fileStore.push_back(std::move(store));
    }
}

void CLocalSvrConfig::UnloadSvrDlls() {
    std::unique_lock guard(m_lock);
    for (const auto& entry : m_dllList.Dlls) {
        // The addresses point into the library, so they are cleared before the module is released.
        // Entries and function lists stay, and LoadSvrDlls can resolve them again.
        for (CSvrFuncInfo& func : entry->Funcs) func.FuncAddr = nullptr;
        entry->Module.reset();
    }
}

// Ranges may overlap: when a library covers the number but has no address for it, the next one
// covering it is tried. The output is written only on success, and its address must not be called
// after UnloadSvrDlls.
bool CLocalSvrConfig::FindFunc(int32_t funcId, CFoundFunc& found) const {
    for (const auto& entry : m_dllList.Dlls) {
        const CSvrDllInfo& dll = *entry;
        if (funcId < dll.BeginFuncID || funcId > dll.EndFuncID) continue;
        for (const CSvrFuncInfo& func : dll.Funcs) {
            if (func.FuncID != funcId || !func.FuncAddr) continue;
            found.FuncAddr = func.FuncAddr;
            found.LibPath = m_dllList.RootDir + dll.LibName;
            found.LibName = dll.LibName;
            found.FuncName = func.FuncName;
            return true;
        }
    }
    return false;
}

// Takes the first folder whose limit reaches the number. With limits 100, 200 and -1 (no limit),
// file 100 goes to the first, 150 to the second and 500 to the third, so limits have to rise and
// an open one has to come last. The answer is empty when no folder fits or the store is unknown.
std::string CLocalSvrConfig::FindDir(const std::string& subStore, int32_t fileId) const {
    const std::string key = "FileStore_" + subStore;
    for (const CFileSubStore& store : m_fileStore) {
        if (store.Name != key) continue;
        for (const CStoreDir& dir : store.Dirs) {
            if (dir.EndID == -1 || dir.EndID >= fileId) return dir.Folder;
        }
    }
    return {};
}

// The object is built on the first call, which also reads the server settings; C++ makes
// concurrent first calls wait for it. The path is turned into GBK because the object cuts and
// splits its texts as GBK bytes.
CLocalSvrConfig& LocalSvrConfig() {
    static CLocalSvrConfig config(platform::utf8ToGbk(platform::programPath().string()));
    return config;
}
