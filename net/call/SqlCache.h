#pragma once

#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CSQLite;

// One entry of the index file: a key and its value bytes.
class LINKRELAY_API CCacheIndexEntry {
public:
    int32_t m_nSet = 0;
    std::string m_strKey;
    std::string m_value;  // the value bytes; its size is the value length
};

// One section of the index file: entries by key.
class LINKRELAY_API CCacheIndexSection {
public:
    std::string m_strName;
    std::map<std::string, std::unique_ptr<CCacheIndexEntry>> m_entries;
};

// The index file "RKDBCACHE10" in memory: a title and sections by name.
// Section names and keys are lower-cased (ASCII) when set or looked up, so
// they match without regard to case.
class LINKRELAY_API CCacheIndexFile {
public:
    // Sets the value of `key` in `section`, creating both as needed.
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    // The value of `key` in `section`; null when there is none.
    const CCacheIndexEntry* FindEntry(const std::string& section, const std::string& key) const;
    // The section named `section`; null when there is none.
    CCacheIndexSection* FindSection(const std::string& section);
    // Reads an index file and adds its sections and entries to this store
    // (names as read); 0 when the file cannot be opened, has another magic or
    // ends before its counts say (then nothing is added), else 1.
    int Read(const std::string& path);
    // Writes the store to `path` (replacing it only once fully written); 1 on
    // success, 0 otherwise.
    int Write(const std::string& path) const;

    std::string m_strTitle;
    std::map<std::string, std::unique_ptr<CCacheIndexSection>> m_sections;
};

// The process's offline cache of query result files: a folder of gzip files
// and an index from a text key to a file name, kept in the SQLite table
// rk_tp_sqlindex of rkdbcache.db3 (index kind 1) or in the index file of the
// same name (any other kind). Keys are opaque GBK texts; paths are GBK texts.
// Not locked: callers use it one call at a time.
class LINKRELAY_API CSqlCache {
public:
    // The longest keys that are cached, per index kind.
    static constexpr std::size_t kMaxSqliteKey = 4095;
    static constexpr std::size_t kMaxIndexFileKey = 2047;

    // A cache without a folder; `indexKind` 1 gives the SQLite index, any
    // other value the index file.
    explicit CSqlCache(int indexKind = 1);
    ~CSqlCache();
    CSqlCache(const CSqlCache&) = delete;
    CSqlCache& operator=(const CSqlCache&) = delete;

    // The library's single cache (SQLite index).
    static CSqlCache& Instance();

    // Files the result file `source` under `key`, gzip-packed when `compress`
    // is non-zero (a plain copy when not, or when packing fails); an earlier
    // file of the key is deleted. 1 when filed, 0 otherwise (no folder, no
    // index, a key too long, or the copy failed).
    int Store(const std::string& key, const std::string& source, int compress);
    // The cached file of `key`: with `pathOnly` non-zero its path in the cache
    // folder (existing or not); otherwise the path of an unpacked copy in the
    // user's private temporary folder, which the caller deletes. "" for a
    // miss; a cached file that cannot be unpacked is deleted.
    std::string Lookup(const std::string& key, int pathOnly);
    // Makes `path` the cache folder (a separator is appended when missing),
    // creates it and opens its index. Always 1.
    int SetFolder(const std::string& path);
    // Deletes every cached file and empties the index; 1 when done, 0 when
    // there is no index (or, with the index file, no section "RkSQL").
    int Clear();

    // The cache state: 0 online, 1 cache use switched on by the host, 2 the
    // network was found bad. The cache operations do not read it.
    int32_t GetState() const { return m_nState; }
    void SetState(int32_t state) { m_nState = state; }
    // The cache folder, ending with a separator once SetFolder has run.
    const std::string& GetFolder() const { return m_strFolder; }
    // The index kind (1 SQLite, 0 index file).
    int32_t GetIndexKind() const { return m_nIndexKind; }

private:
    std::string findName(const std::string& key);
    bool setName(const std::string& key, const std::string& name, bool replace);
    int clearSqlite();
    int clearIndexFile();

    int32_t m_nState = 0;
    std::string m_strFolder;
    int32_t m_nIndexKind = 1;
    std::unique_ptr<CSQLite> m_pDB;
    std::string m_strDbPath;
    CCacheIndexFile m_index;
};
