/*
 * Keeps query result files in one folder and finds them again by a text key, using an index that
 * is either an SQLite table or a binary file held in memory. SetFolder has to run first, because
 * it sets the folder and opens the index; until then Store and Lookup return at once with nothing
 * done. Store records the file name in the index and then writes the data file, while Lookup goes
 * from key to name to an unpacked copy. The two index kinds meet in findName and setName, so Store
 * and Lookup read the same for both.
 */
#include "net/call/SqlCache.h"

#include "net/call/GzHelper.h"
#include "net/call/NetText.h"
#include "net/call/SQLite.h"

#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/TextCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

using linkrelay::gbkFromPath;
using platform::pathFromGbk;

namespace {

const char kIndexFileName[] = "rkdbcache.db3";
const char kSection[] = "RkSQL";
const char kMagic[] = "RKDBCACHE10";
// The header is the 11 magic bytes followed by 21 zero bytes. Read compares just the magic and
// skips the rest.
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kMagicSize = 11;
constexpr int32_t kMaxLength = 1048576;
// The index file is read whole; a larger file is not an index of ours.
constexpr std::uintmax_t kMaxIndexFileSize = 256u * 1024 * 1024;
// Bytes of an index-file value that make up a file name.
constexpr std::size_t kMaxNameBytes = 999;
// The unpacked copy is named after the last bytes of the cached file's name.
constexpr std::size_t kCopyNameTail = 16;

// The primary key on ix_sql gives one row per key, which is what lets INSERT OR REPLACE take over
// an existing row.
const char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS rk_tp_sqlindex (ix_sql VARCHAR(1024) PRIMARY KEY ASC, "
    "ix_tempfile VARCHAR(256), ix_IsCompressed int DEFAULT 1)";
const char kSelectName[] = "SELECT ix_tempfile FROM rk_tp_sqlindex WHERE ix_sql=?";
const char kUpdateName[] = "UPDATE rk_tp_sqlindex SET ix_tempfile=? WHERE ix_sql=?";
const char kInsertName[] = "INSERT OR REPLACE INTO rk_tp_sqlindex (ix_sql, ix_tempfile) VALUES (?, ?)";
const char kSelectAllNames[] = "SELECT ix_tempfile FROM rk_tp_sqlindex";
const char kDeleteAll[] = "DELETE FROM rk_tp_sqlindex";

// A name that the index may hold: a bare file name in the cache folder.
bool isPlainFileName(const std::string& name) {
    // A name with a folder part differs from its own last part, so "../x" or "a/b" is refused.
    // This keeps deletes and reads inside the cache folder when the index holds an odd name.
    return !name.empty() && name != "." && name != ".." && linkrelay::fileNameOf(name) == name;
}

// The error_code form doesn't throw, so a file that is already gone or can't be deleted doesn't
// stop the caller.
void removeFile(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Cached files and the index are the user's own: mode 0600 stands in for the
// hidden and system attributes they carry on Windows.
void makePrivate(const std::filesystem::path& path) { chmod(path.c_str(), 0600); }

// Copies `source` over `target` (never through a link); false on any error,
// leaving no partial target.
bool copyFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    // O_TRUNC drops older content, so a shorter source leaves no tail of the previous file behind.
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<char> block(16384);
    bool ok = true;
    // The last read usually comes up short and sets eof, yet its bytes still count: 20,000 bytes
    // arrive as 16,384 and then 3,616.
    while (ok && in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        std::size_t left = static_cast<std::size_t>(in.gcount());
        const char* data = block.data();
        // write may accept fewer bytes than asked, so the rest of the block is offered again until
        // none is left.
        while (ok && left > 0) {
            const ssize_t written = write(fd, data, left);
            ok = written > 0;
            if (ok) { left -= static_cast<std::size_t>(written); data += written; }
        }
    }
    // The loop also ends on a read error; only eof shows that the whole source was seen. close is
    // checked too, since a delayed write error can surface there.
    ok = ok && in.eof();
    if (close(fd) != 0) ok = false;
    if (!ok) removeFile(target);
    return ok;
}

// Creates `folder` and its missing parents, each new one private to the user.
void createFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    // For "/a/b/" this makes "/a" and then "/a/b"; the root and the empty part after the last
    // separator are passed over. A folder that exists makes mkdir fail, which is ignored, and it
    // keeps its mode.
    for (const auto& part : folder) {
        partial /= part;
        if (part.empty() || partial == partial.root_path()) continue;
        mkdir(partial.c_str(), 0700);
    }
}

// The name of a file value: at most 999 bytes, ending at the first zero byte.
std::string nameOfValue(const std::string& value) {
    std::string name = value.substr(0, std::min(value.size(), kMaxNameBytes));
    return name.substr(0, std::strlen(name.c_str()));
}

// The last `tail` bytes of `name`, moved forward so that no GBK character is cut.
std::string nameTail(const std::string& name, std::size_t tail) {
    if (name.size() <= tail) return name;
    std::size_t start = 0;
    // The walk has to start at the front, because a GBK second byte can't be told from a first
    // byte on its own. With 20 bytes and a tail of 16 the target is offset 4; a two-byte character
    // at offset 3 moves the start to 5, giving 15 bytes.
    while (start < name.size() - tail) {
        start += platform::isGbkLeadByte(static_cast<unsigned char>(name[start])) ? 2 : 1;
    }
    return name.substr(start);
}

// Reads little-endian fields from a byte buffer; every read checks the bytes left.
class ByteReader {
public:
    // Only a reference is kept, so the buffer must outlive the reader.
    explicit ByteReader(const std::string& bytes) : m_bytes(bytes) {}
    bool readInt(int32_t& value) {
        // m_pos never passes the end of the buffer, so this unsigned subtraction can't wrap.
        if (m_bytes.size() - m_pos < 4) return false;
        uint32_t v = 0;
        // Works from the highest byte down: 2C 01 00 00 gives 300.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(m_bytes[m_pos + i]);
        value = static_cast<int32_t>(v);
        m_pos += 4;
        return true;
    }
    // A length field clamped to 0..1,048,576, then that many bytes.
    bool readText(std::string& text) {
        int32_t length = 0;
        if (!readInt(length)) return false;
        // A negative length becomes 0 and reads as an empty text, which also keeps the conversion
        // to an unsigned size below in range.
        length = std::clamp(length, 0, kMaxLength);
        if (m_bytes.size() - m_pos < static_cast<std::size_t>(length)) return false;
        text = m_bytes.substr(m_pos, static_cast<std::size_t>(length));
        m_pos += static_cast<std::size_t>(length);
        return true;
    }
    bool skip(std::size_t count) {
        if (m_bytes.size() - m_pos < count) return false;
        m_pos += count;
        return true;
    }

private:
    const std::string& m_bytes;
    std::size_t m_pos = 0;
};

// Low byte first, the mirror of ByteReader::readInt. The two must change together, as must
// appendText and readText.
void appendInt(std::string& bytes, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void appendText(std::string& bytes, const std::string& text) {
    appendInt(bytes, static_cast<int32_t>(text.size()));
    bytes += text;
}

}  // namespace

void CCacheIndexFile::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::string sectionName = platform::lowerAsciiGbk(section);
    // Indexing the map creates a null pointer for an unknown name, so null means the section is
    // new. Entries below work the same way.
    auto& slot = m_sections[sectionName];
    if (!slot) {
        slot = std::make_unique<CCacheIndexSection>();
        slot->m_strName = sectionName;
    }
    const std::string keyName = platform::lowerAsciiGbk(key);
    auto& entry = slot->m_entries[keyName];
    if (!entry) {
        entry = std::make_unique<CCacheIndexEntry>();
        entry->m_strKey = keyName;
    }
    entry->m_value = value;
    entry->m_nSet = 1;
}

// The returned pointer stays owned by the store and is valid only while the entry is in it.
const CCacheIndexEntry* CCacheIndexFile::FindEntry(const std::string& section, const std::string& key) const {
    auto found = m_sections.find(platform::lowerAsciiGbk(section));
    if (found == m_sections.end()) return nullptr;
    auto entry = found->second->m_entries.find(platform::lowerAsciiGbk(key));
    return entry == found->second->m_entries.end() ? nullptr : entry->second.get();
}

CCacheIndexSection* CCacheIndexFile::FindSection(const std::string& section) {
    auto found = m_sections.find(platform::lowerAsciiGbk(section));
    return found == m_sections.end() ? nullptr : found->second.get();
}

int CCacheIndexFile::Read(const std::string& path) {
    const auto file = pathFromGbk(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return 0;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxIndexFileSize) return 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return 0;
    if (bytes.size() < kHeaderSize || bytes.compare(0, kMagicSize, kMagic) != 0) return 0;

    // Parse into a scratch store, so that a file cut short adds nothing.
    ByteReader reader(bytes);
    std::string title;
    int32_t sectionCount = 0;
    std::vector<std::unique_ptr<CCacheIndexSection>> sections;
    if (!reader.skip(kHeaderSize) || !reader.readText(title) || !reader.readInt(sectionCount)) return 0;
    // A zero or negative count runs no pass, and a count that is too large ends at the first field
    // that the buffer can't supply.
    for (int32_t s = 0; s < sectionCount; ++s) {
        auto section = std::make_unique<CCacheIndexSection>();
        int32_t entryCount = 0;
        if (!reader.readText(section->m_strName) || !reader.readInt(entryCount)) return 0;
        for (int32_t e = 0; e < entryCount; ++e) {
            auto entry = std::make_unique<CCacheIndexEntry>();
            if (!reader.readText(entry->m_strKey) || !reader.readText(entry->m_value)) return 0;
            entry->m_nSet = 1;
            std::string key = entry->m_strKey;
            // When a key occurs twice in a section, the later entry wins.
            section->m_entries[key] = std::move(entry);
        }
        sections.push_back(std::move(section));
    }
    m_strTitle = title;
    // Nothing can fail from here on. A section replaces a stored one of the same name as a whole,
    // and names keep the case they have in the file, while lookups search for lower case.
    for (auto& section : sections) {
        std::string name = section->m_strName;
        m_sections[name] = std::move(section);
    }
    return 1;
}

// The layout is header, title, section count, then for each section its name, entry count and
// key/value pairs, in the order Read expects. An empty store gives 32 + 4 + 4 = 40 bytes.
int CCacheIndexFile::Write(const std::string& path) const {
    std::string bytes(kMagic, kMagicSize);
    bytes.append(kHeaderSize - kMagicSize, '\0');
    appendText(bytes, m_strTitle);
    appendInt(bytes, static_cast<int32_t>(m_sections.size()));
    for (const auto& [name, section] : m_sections) {
        appendText(bytes, section->m_strName);
        appendInt(bytes, static_cast<int32_t>(section->m_entries.size()));
        for (const auto& [key, entry] : section->m_entries) {
            appendText(bytes, entry->m_strKey);
            appendText(bytes, entry->m_value);
        }
    }
    return platform::writeFileReplacing(pathFromGbk(path), bytes) ? 1 : 0;
}

// Every kind other than 1 is stored as 0, so later tests need only compare with 1.
CSqlCache::CSqlCache(int indexKind) : m_nIndexKind(indexKind == 1 ? 1 : 0) {}

// Defined here because the header only declares CSQLite, and deleting it through unique_ptr needs
// the full type.
CSqlCache::~CSqlCache() = default;

CSqlCache& CSqlCache::Instance() {
    static CSqlCache cache(1);
    return cache;
}

// Gives "" for every kind of miss: no open database, a key over the limit, no entry, or a stored
// name that isn't a plain file name.
std::string CSqlCache::findName(const std::string& key) {
    std::string name;
    if (m_nIndexKind == 1) {
        if (!m_pDB || key.size() > kMaxSqliteKey) return {};
        CRstData result;
        if (m_pDB->Query(kSelectName, {key}, result) != 0) return {};
        name = result.GetString(0, "ix_tempfile");
    } else {
        if (key.size() > kMaxIndexFileKey) return {};
        const CCacheIndexEntry* entry = m_index.FindEntry(kSection, key);
        if (!entry) return {};
        name = nameOfValue(entry->m_value);
    }
    return isPlainFileName(name) ? name : std::string();
}

bool CSqlCache::setName(const std::string& key, const std::string& name, bool replace) {
    if (m_nIndexKind == 1) {
        if (!m_pDB || key.size() > kMaxSqliteKey) return false;
        // `replace` is false when findName gave nothing, which includes a row whose name was
        // refused. INSERT OR REPLACE covers that row as well as a missing one.
        return replace ? m_pDB->Execute(kUpdateName, {name, key}) == 0
                       : m_pDB->Execute(kInsertName, {key, name}) == 0;
    }
    if (key.size() > kMaxIndexFileKey) return false;
    m_index.SetValue(kSection, key, name);
    // The entry counts as set whatever writing the file gives.
    m_index.Write(m_strFolder + kIndexFileName);
    return true;
}

int CSqlCache::Store(const std::string& key, const std::string& source, int compress) {
    if (m_strFolder.empty() || source.empty() || key.empty()) return 0;
    // The old name must be read before setName overwrites it, or the earlier file could no longer
    // be found for deletion.
    const std::string oldName = findName(key);
    const std::string name = linkrelay::fileNameOf(source);
    if (!isPlainFileName(name)) return 0;
    // The index comes first, so when it can't take the entry the earlier file is left in place.
    if (!setName(key, name, !oldName.empty())) return 0;

    // Deleting has to precede writing: when the old and new names are equal, a later delete would
    // remove the file just stored.
    if (!oldName.empty()) removeFile(pathFromGbk(m_strFolder + oldName));
    const std::string target = m_strFolder + name;
    // A result of 0 means packed; any other result falls through to the plain copy.
    if (compress != 0 && CGzHelper().CompressFile(source.c_str(), target.c_str()) == 0) {
        makePrivate(pathFromGbk(target));
        return 1;
    }
    // A copy that fails leaves the entry pointing at no file: the next
    // lookup misses, and the store reports the failure.
    return copyFile(pathFromGbk(source), pathFromGbk(target)) ? 1 : 0;
}

std::string CSqlCache::Lookup(const std::string& key, int pathOnly) {
    if (m_strFolder.empty() || key.empty()) return {};
    const std::string name = findName(key);
    if (name.empty()) return {};
    const std::string cached = m_strFolder + name;
    // Returns before the disk is touched, so the path may name a file that no longer exists.
    if (pathOnly != 0) return cached;

    const auto folder = platform::privateTempFolder();
    if (folder.empty()) return {};
    const std::string tail = nameTail(name, kCopyNameTail);
    // A copy still held by an earlier caller keeps its name; this one gets
    // a numbered name beside it.
    auto copy = folder / pathFromGbk(tail);
    std::error_code ec;
    // symlink_status doesn't follow links, so even a dangling link counts as taken. With "r.gz" in
    // use the tries go on to "1_r.gz", "2_r.gz" and so on up to 9999. A status error also counts
    // as taken, so the loop ends in a miss rather than in an unchecked name.
    for (int n = 1; std::filesystem::symlink_status(copy, ec).type() != std::filesystem::file_type::not_found; ++n) {
        if (n > 9999) return {};
        copy = folder / pathFromGbk(std::to_string(n) + "_" + tail);
    }
    const std::string copyText = gbkFromPath(copy);
    if (CGzHelper().UncompressFile(cached.c_str(), copyText.c_str()) != 0) {
        // A failed unpacking may have left part of the copy, so both files go. The index entry
        // stays until a Store or Clear changes it.
        removeFile(pathFromGbk(cached));
        removeFile(copy);
        return {};
    }
    return copyText;
}

int CSqlCache::SetFolder(const std::string& path) {
    m_strFolder = path;
    if (!linkrelay::endsWithSeparator(m_strFolder)) m_strFolder += '/';
    createFolders(pathFromGbk(m_strFolder));
    const std::string indexPath = m_strFolder + kIndexFileName;

    if (m_nIndexKind != 1) {
        // The result is ignored: a folder without an index file is a normal start.
        m_index.Read(indexPath);
        return 1;
    }
    m_strDbPath = indexPath;
    // The old database is closed before the new one is opened. If opening fails m_pDB stays null,
    // so lookups miss and Store returns 0, although this method still gives 1.
    m_pDB.reset();
    auto db = std::make_unique<CSQLite>();
    if (db->Open(m_strDbPath.c_str()) != 0) return 1;
    db->Execute(kCreateTable);
    makePrivate(pathFromGbk(m_strDbPath));
    m_pDB = std::move(db);
    return 1;
}

int CSqlCache::clearSqlite() {
    if (!m_pDB) return 0;
    CRstData names;
    if (m_pDB->Query(kSelectAllNames, names) != 0) return 0;
    // Files go before rows, because the rows are the only record of their names.
    for (int row = 0; row < names.GetRowCount(); ++row) {
        const std::string name = names.GetString(row, 0);
        if (isPlainFileName(name)) removeFile(pathFromGbk(m_strFolder + name));
    }
    return m_pDB->Execute(kDeleteAll) == 0 ? 1 : 0;
}

int CSqlCache::clearIndexFile() {
    if (m_strFolder.empty()) return 0;
    CCacheIndexSection* section = m_index.FindSection(kSection);
    if (!section) return 0;
    for (const auto& [key, entry] : section->m_entries) {
        const std::string name = nameOfValue(entry->m_value);
        if (isPlainFileName(name)) removeFile(pathFromGbk(m_strFolder + name));
    }
    // The entries go but the section stays, so clearing an already empty index still returns 1.
    section->m_entries.clear();
    m_index.Write(m_strFolder + kIndexFileName);
    return 1;
}

int CSqlCache::Clear() { return m_nIndexKind == 1 ? clearSqlite() : clearIndexFile(); }
