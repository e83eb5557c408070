/*
 * Tests the cache of query results and the gzip helper on real files. Store copies a result file
 * into the cache folder, packed or plain, and notes its name under a key; Lookup with 1 gives the
 * path of that cached file, and with 0 the path of a readable, unpacked copy. The index is a file
 * named rkdbcache.db3, which is an SQLite database for kind 1 and a small binary format for kind
 * 0. SetFolder has to come first, as it decides where files and index live. The helper's tests
 * cover its return codes and what it leaves on disk after a failure.
 */
#include "net/call/GzHelper.h"
#include "net/call/SQLite.h"
#include "net/call/SqlCache.h"

#include "LinkrelayTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A cache of the given kind in <scratch>/cache, with a result file to store.
struct CacheFixture {
    // Must stay the first member: the constructor derives folder from it, and it has to outlive
    // the cache that works inside it.
    ScratchFolder scratch;
    CSqlCache cache;
    std::string folder;

    explicit CacheFixture(int kind = 1) : cache(kind), folder(scratch.text("cache")) {
        EXPECT_EQ(cache.SetFolder(folder), 1);
    }
    // Writes a result file named `name` in the scratch folder and gives its path.
    std::string result(const std::string& name, const std::string& bytes) const {
        writeFileBytes(scratch.path() / name, bytes);
        return scratch.text(name);
    }
    fs::path cached(const std::string& name) const { return fs::path(folder) / name; }
    // Counts the index rows through a connection of its own, so the cache's view of itself is not
    // involved. This suits kind 1, as the kind 0 index is not a database. If the query fails, rows
    // has no cell and GetInt gives -100, which matches no expected count.
    int rowCount() {
        CSQLite db((folder + "/rkdbcache.db3").c_str());
        CRstData rows;
        db.Query("SELECT COUNT(*) FROM rk_tp_sqlindex", rows);
        return rows.GetInt(0, 0);
    }
};

bool isGzip(const fs::path& path) {
    const std::string bytes = readFileBytes(path);
    // Both sides are plain char, so the comparison holds where char is signed. Against the integer
    // 0x8b a signed byte would not match.
    return bytes.size() > 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b';
}

std::string le32(int32_t value) {
    std::string bytes;
    // The low byte comes first whatever the host's byte order: 15 becomes 0F 00 00 00. The cast to
    // unsigned keeps the shift well defined for negative values.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
    return bytes;
}

}  // namespace

TEST(SqlCache, StoresNothingBeforeItHasAFolder) {
    ScratchFolder scratch;
    CSqlCache cache;
    writeFileBytes(scratch.path() / "r.txt", "data");
    // The source file exists, so the 0 is due to the missing folder alone.
    EXPECT_EQ(cache.Store("k", scratch.text("r.txt"), 1), 0);
    EXPECT_EQ(cache.Lookup("k", 0), "");
    EXPECT_EQ(cache.Lookup("k", 1), "");
    EXPECT_EQ(cache.Clear(), 0);
    EXPECT_EQ(cache.GetIndexKind(), 1);
    // A kind other than the known ones falls back to 0, the index file, although the default
    // constructor chooses 1.
    EXPECT_EQ(CSqlCache(5).GetIndexKind(), 0);
}

TEST(SqlCache, SetFolderCreatesTheFolderAndTheIndexTable) {
    ScratchFolder scratch;
    CSqlCache cache;
    // Both levels, a and a/b, are made in one call, and the folder is kept with a slash at its
    // end.
    EXPECT_EQ(cache.SetFolder(scratch.text("a/b")), 1);
    EXPECT_EQ(cache.GetFolder(), scratch.text("a/b") + "/");
    ASSERT_TRUE(fs::is_directory(scratch.path() / "a/b"));
    CSQLite db(scratch.text("a/b/rkdbcache.db3").c_str());
    CRstData columns;
    ASSERT_EQ(db.Query("PRAGMA table_info(rk_tp_sqlindex)", columns), 0);
    ASSERT_EQ(columns.GetRowCount(), 3);
    EXPECT_EQ(columns.GetString(0, "name"), "ix_sql");
    EXPECT_EQ(columns.GetString(0, "type"), "VARCHAR(1024)");
    // The key column is the primary key, so the index cannot hold two rows for one key.
    EXPECT_EQ(columns.GetInt(0, "pk"), 1);
    EXPECT_EQ(columns.GetString(1, "name"), "ix_tempfile");
    EXPECT_EQ(columns.GetString(2, "name"), "ix_IsCompressed");
    EXPECT_EQ(columns.GetString(2, "dflt_value"), "1");

    // A folder that cannot be made still answers 1; the cache then stores nothing.
    writeFileBytes(scratch.path() / "file", "x");
    // "file" is a regular file, so no folder can be made below it. The answer is still 1, and a
    // caller learns of the trouble when Store gives 0.
    EXPECT_EQ(cache.SetFolder(scratch.text("file/sub\\")), 1);
    // A backslash at the end already counts as a separator, so no slash is added.
    EXPECT_EQ(cache.GetFolder(), scratch.text("file/sub\\"));
    writeFileBytes(scratch.path() / "r.txt", "data");
    EXPECT_EQ(cache.Store("k", scratch.text("r.txt"), 1), 0);
    EXPECT_EQ(cache.Lookup("k", 1), "");
}

TEST(SqlCache, StoresPackedAndFindsAnUnpackedCopy) {
    CacheFixture f;
    const std::string content(50000, 'q');
    const std::string source = f.result("TempClient_{A}.txt", content);
    ASSERT_EQ(f.cache.Store("srv>PLATDB:select 1", source, 1), 1);
    EXPECT_TRUE(fs::exists(source));  // the source is never deleted
    EXPECT_TRUE(isGzip(f.cached("TempClient_{A}.txt")));

    // With 1 the path leads to the cached file itself, which is still packed.
    EXPECT_EQ(f.cache.Lookup("srv>PLATDB:select 1", 1), f.folder + "/TempClient_{A}.txt");
    const std::string copy = f.cache.Lookup("srv>PLATDB:select 1", 0);
    ASSERT_FALSE(copy.empty());
    // The name has 18 characters, so keeping the last 16 drops "Te".
    EXPECT_EQ(fs::path(copy).filename(), "mpClient_{A}.txt");  // the last 16 characters of the name
    // The copy goes into a folder named after the user id, so users sharing a temporary folder do
    // not share copies.
    EXPECT_EQ(fs::path(copy).parent_path(), f.scratch.path() / "tmp" / ("strata-" + std::to_string(getuid())));
    EXPECT_EQ(readFileBytes(copy), content);

    // A second copy while the first is still there gets a name of its own.
    const std::string second = f.cache.Lookup("srv>PLATDB:select 1", 0);
    EXPECT_NE(second, copy);
    EXPECT_EQ(readFileBytes(second), content);
    // A key that was not stored and an empty key are plain misses and give an empty path.
    EXPECT_EQ(f.cache.Lookup("srv>PLATDB:select 2", 0), "");
    EXPECT_EQ(f.cache.Lookup("", 0), "");
}

TEST(SqlCache, PlainCopiesAreFoundUnchanged) {
    CacheFixture f;
    const std::string source = f.result("plain.txt", "<xml/>");
    ASSERT_EQ(f.cache.Store("k", source, 0), 1);
    EXPECT_EQ(readFileBytes(f.cached("plain.txt")), "<xml/>");
    // The index remembers how each entry was stored, so the same Lookup call serves packed and
    // plain files.
    EXPECT_EQ(readFileBytes(f.cache.Lookup("k", 0)), "<xml/>");
}

TEST(SqlCache, StoringAKeyAgainReplacesItsFile) {
    CacheFixture f;
    ASSERT_EQ(f.cache.Store("K", f.result("one.txt", "first"), 1), 1);
    ASSERT_EQ(f.cache.Store("K", f.result("two.txt", "second"), 1), 1);
    // One row shows that the entry was replaced. The old file has to go with it, because nothing
    // in the index would lead to it any more.
    EXPECT_EQ(f.rowCount(), 1);
    EXPECT_FALSE(fs::exists(f.cached("one.txt")));
    EXPECT_TRUE(fs::exists(f.cached("two.txt")));
    EXPECT_EQ(readFileBytes(f.cache.Lookup("K", 0)), "second");
}

TEST(SqlCache, MissingOrDamagedFilesMissAndAreRemoved) {
    CacheFixture f;
    ASSERT_EQ(f.cache.Store("gone", f.result("gone.txt", "x"), 1), 1);
    fs::remove(f.cached("gone.txt"));
    EXPECT_EQ(f.cache.Lookup("gone", 1), f.folder + "/gone.txt");  // path only: not checked
    // With 0 the file has to be opened to make a copy, so here its absence becomes a miss.
    EXPECT_EQ(f.cache.Lookup("gone", 0), "");

    ASSERT_EQ(f.cache.Store("bad", f.result("bad.txt", std::string(10000, 'z')), 1), 1);
    const std::string packed = readFileBytes(f.cached("bad.txt"));
    // Half a gzip stream still begins with the right two bytes, so the damage shows only while
    // unpacking.
    writeFileBytes(f.cached("bad.txt"), packed.substr(0, packed.size() / 2));
    EXPECT_EQ(f.cache.Lookup("bad", 0), "");
    // The damaged file is deleted, so it is not unpacked in vain again.
    EXPECT_FALSE(fs::exists(f.cached("bad.txt")));
    const fs::path privateTemp = f.scratch.path() / "tmp" / ("strata-" + std::to_string(getuid()));
    // is_empty throws for a missing path, so this needs the folder to exist. Being empty, it holds
    // no half-written copy from the failed unpacking.
    EXPECT_TRUE(fs::is_empty(privateTemp));

    // The next store of the key replaces the entry.
    ASSERT_EQ(f.cache.Store("bad", f.result("bad2.txt", "good"), 1), 1);
    EXPECT_EQ(readFileBytes(f.cache.Lookup("bad", 0)), "good");
}

TEST(SqlCache, KeysAreExactTextsIncludingQuotesAndCase) {
    CacheFixture f;
    // The quotes would break a statement built by joining texts; the key must come through as a
    // plain value.
    const std::string quoted = "srv>PLATDB:select * from t where a='x' or b=''''";
    ASSERT_EQ(f.cache.Store(quoted, f.result("q.txt", "quoted"), 1), 1);
    ASSERT_EQ(f.cache.Store("KEY", f.result("upper.txt", "upper"), 1), 1);
    ASSERT_EQ(f.cache.Store("key", f.result("lower.txt", "lower"), 1), 1);
    EXPECT_EQ(readFileBytes(f.cache.Lookup(quoted, 0)), "quoted");
    EXPECT_EQ(readFileBytes(f.cache.Lookup("KEY", 0)), "upper");
    EXPECT_EQ(readFileBytes(f.cache.Lookup("key", 0)), "lower");
    // Three rows: "KEY" and "key" are separate entries in the SQLite index, unlike in the index
    // file.
    EXPECT_EQ(f.rowCount(), 3);

    // Keys longer than the index can hold are not cached.
    EXPECT_EQ(f.cache.Store(std::string(CSqlCache::kMaxSqliteKey + 1, 'k'), f.result("long.txt", "x"), 1), 0);
    // A key of exactly the maximum length is still accepted.
    EXPECT_EQ(f.cache.Store(std::string(CSqlCache::kMaxSqliteKey, 'k'), f.result("max.txt", "x"), 1), 1);
}

TEST(SqlCache, ClearWithTheSqliteIndexRemovesFilesAndRows) {
    CacheFixture f;
    ASSERT_EQ(f.cache.Store("a", f.result("a.txt", "1"), 1), 1);
    // One entry is packed and one is plain, so Clear is shown to delete both forms.
    ASSERT_EQ(f.cache.Store("b", f.result("b.txt", "2"), 0), 1);
    EXPECT_EQ(f.cache.Clear(), 1);
    EXPECT_FALSE(fs::exists(f.cached("a.txt")));
    EXPECT_FALSE(fs::exists(f.cached("b.txt")));
    EXPECT_EQ(f.rowCount(), 0);
    // Lookup with 1 does not check the file, so an empty path proves that the entry is gone and
    // not just its file.
    EXPECT_EQ(f.cache.Lookup("a", 1), "");
}

TEST(SqlCache, ReopensTheIndexOfANewFolder) {
    CacheFixture f;
    ASSERT_EQ(f.cache.Store("k", f.result("r.txt", "one"), 1), 1);
    EXPECT_EQ(f.cache.SetFolder(f.scratch.text("other")), 1);
    // The key belongs to the first folder's index, so the new folder does not know it.
    EXPECT_EQ(f.cache.Lookup("k", 1), "");
    // Going back finds the entry again, since the index stays on disk. The slash at the end makes
    // no difference to the folder meant.
    EXPECT_EQ(f.cache.SetFolder(f.folder + "/"), 1);
    EXPECT_EQ(readFileBytes(f.cache.Lookup("k", 0)), "one");
}

TEST(SqlCacheIndexFile, WritesTheIndexFileAndMatchesKeysWithoutCase) {
    CacheFixture f(0);
    ASSERT_EQ(f.cache.Store("Srv>DB:Select 1", f.result("r1.txt", "one"), 1), 1);
    const std::string index = readFileBytes(f.cached("rkdbcache.db3"));
    // The layout, spelled out: 11 characters of magic padded to 32 bytes, a zero, one section, the
    // section name with its length, one entry, then key and file name, each behind its length. The
    // key is stored in lower case, with 15 characters, and "r1.txt" has 6; the whole file is 82
    // bytes.
    const std::string expected = std::string("RKDBCACHE10") + std::string(21, '\0') + le32(0) + le32(1) + le32(5) +
                                 "rksql" + le32(1) + le32(15) + "srv>db:select 1" + le32(6) + "r1.txt";
    EXPECT_EQ(index, expected);

    EXPECT_EQ(readFileBytes(f.cache.Lookup("SRV>DB:SELECT 1", 0)), "one");
    // This differs from the first key in case alone, so it replaces that entry, and r1.txt is
    // deleted with it.
    ASSERT_EQ(f.cache.Store("srv>db:select 1", f.result("r2.txt", "two"), 1), 1);
    EXPECT_FALSE(fs::exists(f.cached("r1.txt")));

    // A new cache reads the entries back from the file.
    CSqlCache reread(0);
    // The first cache is still alive, so Store must already have written the index to disk by the
    // time this one reads it.
    reread.SetFolder(f.folder);
    EXPECT_EQ(readFileBytes(reread.Lookup("Srv>DB:Select 1", 0)), "two");

    EXPECT_EQ(f.cache.Store(std::string(CSqlCache::kMaxIndexFileKey + 1, 'k'), f.result("l.txt", "x"), 1), 0);
}

TEST(SqlCacheIndexFile, ClearDeletesTheFilesAndRewritesTheIndex) {
    CacheFixture f(0);
    // With nothing to clear the answer is 0; the first Store creates the section.
    EXPECT_EQ(f.cache.Clear(), 0);  // no section yet
    ASSERT_EQ(f.cache.Store("a", f.result("a.txt", "1"), 1), 1);
    ASSERT_EQ(f.cache.Store("b", f.result("b.txt", "2"), 0), 1);
    EXPECT_EQ(f.cache.Clear(), 1);
    EXPECT_FALSE(fs::exists(f.cached("a.txt")));
    EXPECT_FALSE(fs::exists(f.cached("b.txt")));
    // The section stays after clearing, with an entry count of 0.
    const std::string expected = std::string("RKDBCACHE10") + std::string(21, '\0') + le32(0) + le32(1) + le32(5) +
                                 "rksql" + le32(0);
    EXPECT_EQ(readFileBytes(f.cached("rkdbcache.db3")), expected);
    EXPECT_EQ(f.cache.Lookup("a", 1), "");
}

TEST(SqlCacheIndexFile, IgnoresFilesWithAnotherMagicOrCutShort) {
    ScratchFolder scratch;
    fs::create_directory(scratch.path() / "c");
    writeFileBytes(scratch.path() / "c" / "keep.txt", "kept");
    // A valid file of 70 bytes that the cases below damage at fixed places. Its second number
    // starts at byte 36, after 32 bytes of header and one number of 4. Its last 12 bytes are the
    // file name's length and the 8 characters of "keep.txt". A change to this layout moves the
    // offsets used in the cases.
    const std::string good = std::string("RKDBCACHE10") + std::string(21, '\0') + le32(0) + le32(1) + le32(5) +
                             "rksql" + le32(1) + le32(1) + "k" + le32(8) + "keep.txt";
    // The cut-short case loses the last 3 characters of a name whose length still says 8. In the
    // zero-byte case the length 9 covers "keep.txt" and the zero. The last case is well formed,
    // but its name would lead out of the cache folder, so it is refused.
    const struct { const char* what; std::string bytes; bool loaded; } cases[] = {
        {"good", good, true},
        {"other magic", "RKDBCACHE11" + good.substr(11), false},
        {"cut short", good.substr(0, good.size() - 3), false},
        {"huge count", good.substr(0, 36) + le32(0x7FFFFFFF) + good.substr(40), false},
        {"header only", good.substr(0, 20), false},
        {"value with a zero byte", good.substr(0, good.size() - 12) + le32(9) + std::string("keep.txt\0x", 9), true},
        {"path in the name", good.substr(0, good.size() - 12) + le32(8) + "../x.txt", false},
    };
    for (const auto& c : cases) {
        writeFileBytes(scratch.path() / "c" / "rkdbcache.db3", c.bytes);
        CSqlCache cache(0);
        cache.SetFolder(scratch.text("c"));
        // The key was written as "k" and is asked for as "K", which the index file treats as
        // equal. Asking with 1 tests the index alone, without opening keep.txt.
        EXPECT_EQ(cache.Lookup("K", 1).empty(), !c.loaded) << c.what;
    }
}

TEST(GzHelper, PacksAndUnpacksByteForByte) {
    ScratchFolder scratch;
    std::string content;
    // The pattern repeats every 251 bytes, a prime, so it does not line up with buffers sized in
    // powers of two. A block lost or repeated would show.
    for (int i = 0; i < 70000; ++i) content.push_back(static_cast<char>(i * 7 % 251));
    writeFileBytes(scratch.path() / "src.bin", content);
    CGzHelper gz;
    ASSERT_EQ(gz.CompressFile(scratch.text("src.bin").c_str(), scratch.text("packed.gz").c_str()), 0);
    EXPECT_TRUE(isGzip(scratch.path() / "packed.gz"));
    ASSERT_EQ(gz.UncompressFile(scratch.text("packed.gz").c_str(), scratch.text("out.bin").c_str()), 0);
    EXPECT_EQ(readFileBytes(scratch.path() / "out.bin"), content);
    // A file that is not gzip passes through unchanged.
    ASSERT_EQ(gz.UncompressFile(scratch.text("src.bin").c_str(), scratch.text("same.bin").c_str()), 0);
    EXPECT_EQ(readFileBytes(scratch.path() / "same.bin"), content);
}

TEST(GzHelper, AStreamThatUnpacksPastTheLimitIsRefusedAndLeavesNoFile) {
    ScratchFolder scratch;
    // 4 MiB of zeros pack into a few kilobytes.
    const std::string zeros(std::size_t{4} << 20, '\0');
    writeFileBytes(scratch.path() / "zeros.bin", zeros);
    CGzHelper gz;
    ASSERT_EQ(gz.CompressFile(scratch.text("zeros.bin").c_str(), scratch.text("bomb.gz").c_str()), 0);
    // The packed file is below 64 KiB, so the refusal that follows can come only from counting the
    // bytes unpacked, not the size of the source.
    EXPECT_LT(fs::file_size(scratch.path() / "bomb.gz"), std::uintmax_t{64} << 10);
    // One byte less than the content: 4194303 against 4194304.
    gz.SetUnpackLimit(zeros.size() - 1);
    EXPECT_EQ(gz.UncompressFile(scratch.text("bomb.gz").c_str(), scratch.text("out.bin").c_str()), -1);
    EXPECT_FALSE(fs::exists(scratch.path() / "out.bin"));
    // A file that is not gzip counts alike.
    EXPECT_EQ(gz.UncompressFile(scratch.text("zeros.bin").c_str(), scratch.text("out.bin").c_str()), -1);
    EXPECT_FALSE(fs::exists(scratch.path() / "out.bin"));
    // Exactly at the limit it unpacks whole.
    gz.SetUnpackLimit(zeros.size());
    ASSERT_EQ(gz.UncompressFile(scratch.text("bomb.gz").c_str(), scratch.text("out.bin").c_str()), 0);
    EXPECT_EQ(fs::file_size(scratch.path() / "out.bin"), zeros.size());
    EXPECT_EQ(CGzHelper().UncompressFile(scratch.text("bomb.gz").c_str(), scratch.text("default.bin").c_str()), 0)
        << "the default limit is far above this";
}

// A target the user made read-only is not created over: both directions
// report -3 (target cannot be created) and leave its bytes and mode.
TEST(GzHelper, AReadOnlyTargetIsRefusedAndKept) {
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "files";
    fs::create_directory(folder);
    writeFileBytes(folder / "src.txt", std::string(5000, 'q'));
    CGzHelper gz;
    // The unpacking case needs a packed source, which has to be made before the loop.
    ASSERT_EQ(gz.CompressFile((folder / "src.txt").c_str(), (folder / "src.gz").c_str()), 0);
    struct Case {
        const char* what;
        bool pack;
        const char* source;
    };
    const Case cases[] = {
        {"packing", true, "src.txt"},
        {"unpacking", false, "src.gz"},
        {"unpacking a file that is not gzip", false, "src.txt"},
    };
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = folder / "kept.bin";
        writeFileBytes(target, "the user's own bytes");
        fs::permissions(target, readOnly);
        const std::string source = (folder / c.source).string();
        const int result = c.pack ? gz.CompressFile(source.c_str(), target.string().c_str())
                                  : gz.UncompressFile(source.c_str(), target.string().c_str());
        // The same answer is expected for all three routes, including the one that merely copies a
        // source that is not gzip.
        EXPECT_EQ(result, -3);
        EXPECT_EQ(readFileBytes(target), "the user's own bytes");
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, readOnly);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted. The exact list also shows that
        // no temporary file was left next to the target.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"kept.bin", "src.gz", "src.txt"}));
        // With write permission back, the same call succeeds, so the mode was the sole reason for
        // the refusal.
        fs::permissions(target, readOnly | fs::perms::owner_write);
        EXPECT_EQ(c.pack ? gz.CompressFile(source.c_str(), target.string().c_str())
                         : gz.UncompressFile(source.c_str(), target.string().c_str()),
                  0) << "a writable target is replaced";
        // The next case has to start with a target of its own and not with this one's output.
        fs::remove(target);
    }
}

TEST(GzHelper, ReportsFailuresAndLeavesNoPartialFile) {
    ScratchFolder scratch;
    CGzHelper gz;
    writeFileBytes(scratch.path() / "src.txt", std::string(40000, 'a') + std::string(40000, 'b'));
    // A name of 1030 characters is over the length accepted for a path. As a source it gives -1
    // and not the -2 of a missing file, so the length is checked before the file is opened.
    const std::string longPath = scratch.text(std::string(1030, 'x'));
    EXPECT_EQ(gz.CompressFile(longPath.c_str(), scratch.text("t.gz").c_str()), -1);
    EXPECT_EQ(gz.CompressFile(scratch.text("src.txt").c_str(), longPath.c_str()), -1);
    EXPECT_EQ(gz.CompressFile(scratch.text("missing").c_str(), scratch.text("t.gz").c_str()), -2);
    EXPECT_EQ(gz.CompressFile(scratch.text("src.txt").c_str(), scratch.text("no/such/t.gz").c_str()), -3);
    EXPECT_EQ(gz.UncompressFile(longPath.c_str(), scratch.text("t.txt").c_str()), -1);
    EXPECT_EQ(gz.UncompressFile(scratch.text("missing").c_str(), scratch.text("t.txt").c_str()), -2);
    // The target's folder does not exist and is not created, which gives -3 as for packing.
    EXPECT_EQ(gz.UncompressFile(scratch.text("src.txt").c_str(), scratch.text("no/such/t.txt").c_str()), -3);

    ASSERT_EQ(gz.CompressFile(scratch.text("src.txt").c_str(), scratch.text("p.gz").c_str()), 0);
    const std::string packed = readFileBytes(scratch.path() / "p.gz");
    // A gzip file ends with 8 bytes of checksum and length. Cutting 6 leaves the packed data whole
    // and only this trailer incomplete, so the content could be unpacked in full and must still be
    // refused.
    writeFileBytes(scratch.path() / "cut.gz", packed.substr(0, packed.size() - 6));
    EXPECT_EQ(gz.UncompressFile(scratch.text("cut.gz").c_str(), scratch.text("cut.txt").c_str()), -1);
    // By then output may already have been written, so the failure has to remove it.
    EXPECT_FALSE(fs::exists(scratch.path() / "cut.txt"));
}
