/*
 * Checks two XML record set readers, one for a schema form in UTF-8 and one for a rowset form in
 * UTF-16LE, by the fields, types, sizes and values they leave in a CBqsDbRes. The input is a
 * committed sample, an edited copy of it, a generated file or a randomly damaged one, and a read
 * gives 1 when the file was taken and 0 when it was refused. Binary values land as files in the
 * bin folder that tempInfo prepares inside the test's own scratch folder, and the column then
 * holds the file's path. Two tests share one tagTEMPFILEINFO between threads and check that no two
 * values get the same file.
 */
#include "net/call/BqsDbRes.h"
#include "net/call/RowsetXmlReader.h"
#include "net/call/SchemaXmlReader.h"
#include "net/call/TempFileInfo.h"

#include "LinkrelayTestSupport.h"

#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using linkrelay::OleDateTime;

namespace {

// Narrow literals of this file are GBK bytes, as the result set holds them.

tagTEMPFILEINFO tempInfo(const ScratchFolder& scratch) {
    tagTEMPFILEINFO info;
    SetTempFileInfo(info, scratch.text("bin"), "rkcd", "tmp");
    // The folder has to be there before a read, and the tests that put a file or a pipe at
    // bin/rkcd.tmp themselves rely on it too. An existing folder is no error for create_directory.
    fs::create_directory(scratch.path() / "bin");
    return info;
}

int readSchema(const fs::path& file, CBqsDbRes& res, const tagTEMPFILEINFO& info) {
    return CSchemaXmlReader().Read(file.c_str(), &res, &info);
}

int readRowset(const fs::path& file, CBqsDbRes& res, const tagTEMPFILEINFO& info) {
    return CRowsetXmlReader().Read(file.c_str(), &res, &info);
}

// The committed file with `from` replaced by `to` (UTF-8 texts), written into
// the scratch folder.
fs::path editedSchema(const ScratchFolder& scratch, const std::string& name, const std::string& from,
                      const std::string& to) {
    std::string text = readFileBytes(testDataFile(name));
    // Only the first occurrence is replaced. A text that is not found is reported here, at its
    // cause, and the copy is then written unedited; ASSERT_NE cannot be used because it returns
    // without a value.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    // The name depends only on the source file, so the next edit of the same file overwrites this
    // copy. Callers read it before they ask for another.
    writeFileBytes(scratch.path() / ("edited-" + name), text);
    return scratch.path() / ("edited-" + name);
}

// The same for the UTF-16LE rowset file.
fs::path editedRowset(const ScratchFolder& scratch, const std::string& from, const std::string& to) {
    // The search runs on the decoded text, so that position and length both count wide characters;
    // byte offsets could match across the middle of a character.
    std::wstring text = platform::utf16leBytesToWide(readFileBytes(testDataFile("rowset_types.xml")));
    const std::wstring wideFrom = platform::utf8ToWide(from);
    const auto at = text.find(wideFrom);
    EXPECT_NE(at, std::wstring::npos) << from;
    if (at != std::wstring::npos) text.replace(at, wideFrom.size(), platform::utf8ToWide(to));
    writeFileBytes(scratch.path() / "edited-rowset.xml", platform::wideToUtf16leBytes(text));
    return scratch.path() / "edited-rowset.xml";
}

// True when `path` is "<scratch>/bin/rkcd_<seconds>_<number>.tmp"; gives the number.
bool binaryFileNumber(const ScratchFolder& scratch, const std::string& path, int& number) {
    const std::string prefix = scratch.text("bin/rkcd_");
    const std::string suffix = ".tmp";
    // The strict size test comes first: it leaves at least one character between prefix and
    // suffix, so the two cannot overlap and the unsigned subtraction below cannot wrap.
    if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string middle = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    const auto separator = middle.find('_');
    // Both parts must be non-empty: "1700000000_12" passes with the separator at 10, while "_12"
    // and "1700000000_" do not.
    if (separator == std::string::npos || separator == 0 || separator + 1 == middle.size()) return false;
    if (middle.find_first_not_of("0123456789_") != std::string::npos) return false;
    number = std::stoi(middle.substr(separator + 1));
    // For "1700000000_12" the number is 12 and the first part is 1700000000. The lower bound, a
    // Unix time in 2001, makes sure that the first part is a current time in seconds and not a
    // small counter.
    return std::stol(middle.substr(0, separator)) > 1000000000L;
}

}  // namespace

TEST(SchemaXmlReader, ReadsFieldsTypesAndThreeRecords) {
    ScratchFolder scratch;
    CBqsDbRes res;
    ASSERT_EQ(readSchema(testDataFile("schema_three_records.xml"), res, tempInfo(scratch)), 1);

    const struct { const char* name; int type; } fields[] = {
        {"id", 3}, {"name", 200}, {"created", 135}, {"active", 11},
        {"price", 5}, {"level", 2}, {"ratio", 4}, {"odd", 0},
    };
    // ASSERT and not EXPECT, because the loop below indexes the result and the table by this
    // count.
    ASSERT_EQ(res.GetFieldCount(), 8);  // the element without a name adds nothing
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(res.GetFiledName(i), fields[i].name);
        EXPECT_EQ(res.GetFieldType(i), fields[i].type) << fields[i].name;
        // The schema form yields size 0 for each field here; the rowset form yields real sizes.
        EXPECT_EQ(res.GetFieldSize(i), 0);
    }
    ASSERT_EQ(res.GetRecordCount(), 3);

    EXPECT_EQ(res._int(0, "id"), 1);
    EXPECT_EQ(res._str(0, "name"), "钻孔 A-1");  // trimmed, in GBK
    EXPECT_EQ(res._time(0, "created"), OleDateTime::fromParts(2015, 3, 7, 8, 9, 10));
    EXPECT_EQ(res._int(0, "active"), 1);
    EXPECT_DOUBLE_EQ(res._dabl(0, "price"), 12.5);
    EXPECT_EQ(res._int(0, "level"), -7);
    // Compared as text, as is "odd" of type 0, whose trailing zero in "3.10" would be lost in a
    // number.
    EXPECT_EQ(res._str(0, "ratio"), "0.25");
    EXPECT_EQ(res._str(0, "odd"), "3.10");

    EXPECT_EQ(res._str(1, "name"), "a & b > c <d>");
    EXPECT_TRUE(res._time(1, "created").isZero());  // a date without its time
    EXPECT_EQ(res._int(1, "active"), 0);
    EXPECT_DOUBLE_EQ(res._dabl(1, "price"), 0.0);
    EXPECT_EQ(res._int(1, "level"), 0);  // missing values get defaults
    EXPECT_EQ(res._str(1, "ratio"), "");

    EXPECT_TRUE(res._time(2, "created").isZero());  // 30 February
    EXPECT_EQ(res._int(2, "active"), 0);            // "yes" is not true

    // The length belongs to the column and not to one record. The name of record 0 takes 8 bytes
    // in GBK (two characters of two bytes, a space and "A-1"), that of record 1 takes 13, and 13
    // is the result. A double counts as text with six decimals, so 12.5 counts 9.
    EXPECT_EQ(res.GetFiledLength(0), 3);   // "300"
    EXPECT_EQ(res.GetFiledLength(1), 13);  // "a & b > c <d>"
    EXPECT_EQ(res.GetFiledLength(2), 16);  // "1899-12-30 0-0-0" of the zero date-time
    EXPECT_EQ(res.GetFiledLength(4), 9);   // "12.500000"
}

TEST(SchemaXmlReader, ReadsATableWithoutRecords) {
    ScratchFolder scratch;
    CBqsDbRes res;
    // A table without records is a successful read with its fields filled in, not a refusal.
    ASSERT_EQ(readSchema(testDataFile("schema_no_records.xml"), res, tempInfo(scratch)), 1);
    ASSERT_EQ(res.GetFieldCount(), 2);
    EXPECT_EQ(res.GetFieldType(0), 20);
    EXPECT_EQ(res.GetFieldType(1), 17);
    EXPECT_EQ(res.GetRecordCount(), 0);
}

TEST(SchemaXmlReader, WritesEachBinaryValueToAFileOfItsOwn) {
    ScratchFolder scratch;
    CBqsDbRes res;
    const tagTEMPFILEINFO info = tempInfo(scratch);
    ASSERT_EQ(readSchema(testDataFile("schema_binaries.xml"), res, info), 1);
    ASSERT_EQ(res.GetRecordCount(), 3);
    EXPECT_EQ(res.GetFieldType(1), 205);
    // The first binary value gets the plain name and the second the suffix _2; there is no
    // rkcd_1.tmp.
    EXPECT_EQ(res._str(0, 1), scratch.text("bin/rkcd.tmp"));
    EXPECT_EQ(res._str(1, 1), scratch.text("bin/rkcd_2.tmp"));
    EXPECT_EQ(readFileBytes(scratch.path() / "bin/rkcd.tmp"), "Hello");
    // The length is given because the value starts with a zero byte; built from the bare literal,
    // the string would be empty.
    EXPECT_EQ(readFileBytes(scratch.path() / "bin/rkcd_2.tmp"), std::string("\x00\x01\xff", 3));
    // A record element that closes itself is a record of defaults.
    EXPECT_EQ(res._int(2, 0), 0);
    // A record without a value names no file, so its column is empty and not a path.
    EXPECT_EQ(res._str(2, 1), "");
    // The longest path decides: "rkcd_2.tmp" is two characters longer than "rkcd.tmp".
    EXPECT_EQ(res.GetFiledLength(1), static_cast<int>(scratch.text("bin/rkcd_2.tmp").size()));
}

// The record's own path, made read-only by the user, keeps its bytes and
// mode; the column still names it, and later values go to new files.
TEST(SchemaXmlReader, AReadOnlyFileAtTheRecordsPathIsNotWritten) {
    ScratchFolder scratch;
    CBqsDbRes res;
    const tagTEMPFILEINFO info = tempInfo(scratch);
    const fs::path kept = scratch.path() / "bin/rkcd.tmp";
    // The file must exist with its mode set before the read, since the first value would otherwise
    // simply be written at this path.
    writeFileBytes(kept, "the user's own bytes");
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(kept, readOnly);
    ASSERT_EQ(readSchema(testDataFile("schema_binaries.xml"), res, info), 1);
    EXPECT_EQ(res._str(0, 1), scratch.text("bin/rkcd.tmp"));
    EXPECT_EQ(readFileBytes(kept), "the user's own bytes");
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, readOnly);
    EXPECT_EQ(readFileBytes(scratch.path() / "bin/rkcd_2.tmp"), std::string("\x00\x01\xff", 3));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path() / "bin")) names.push_back(entry.path().filename());
    // Directory iteration has no defined order, hence the sort. The full listing shows that the
    // first value was not written under some other name either.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"rkcd.tmp", "rkcd_2.tmp"}));
}

TEST(SchemaXmlReader, RefusesFilesWithoutTheRequiredParts) {
    ScratchFolder scratch;
    const tagTEMPFILEINFO info = tempInfo(scratch);
    // Each case breaks one part and leaves the rest intact, so the refusal can only come from that
    // part. In the last case the damage sits in the third record: two complete records before it
    // do not save the file.
    const struct { const char* what; const char* from; const char* to; } cases[] = {
        {"no schema end", "</xs:schema>", "</xs:schemx>"},
        {"no main table", "msdata:MainDataTable=\"Table\"", "msdata:Other=\"Table\""},
        {"empty main table", "msdata:MainDataTable=\"Table\"", "msdata:MainDataTable=\"\""},
        {"no data set name", "name=\"NewDataSet\" msdata", "id=\"NewDataSet\" msdata"},
        {"no sequence end", "</xs:sequence>", "</xs:sequencx>"},
        {"record not closed", "    <active>yes</active>\n  </Table>", "    <active>yes</active>\n  <Tab>"},
    };
    for (const auto& c : cases) {
        // A fresh result for each case, so that nothing from an earlier read can influence the
        // next.
        CBqsDbRes res;
        EXPECT_EQ(readSchema(editedSchema(scratch, "schema_three_records.xml", c.from, c.to), res, info), 0) << c.what;
    }
    CBqsDbRes res;
    EXPECT_EQ(readSchema(scratch.path() / "missing.xml", res, info), 0);
    writeFileBytes(scratch.path() / "empty.xml", "");
    EXPECT_EQ(readSchema(scratch.path() / "empty.xml", res, info), 0);
    // A null path is refused like a missing or an empty file, with 0 and without a crash.
    EXPECT_EQ(CSchemaXmlReader().Read(nullptr, &res, &info), 0);
}

TEST(RowsetXmlReader, ReadsFieldsTypesAndRows) {
    ScratchFolder scratch;
    CBqsDbRes res;
    ASSERT_EQ(readRowset(testDataFile("rowset_types.xml"), res, tempInfo(scratch)), 1);

    // Unlike the schema form, this one carries sizes. The one of "blob", 2147483647, is the
    // largest 32-bit int, so a size must not be enlarged or rounded on its way into the field.
    const struct { const char* name; int type; int size; } fields[] = {
        {"id", 3, 4},        {"title", 200, 50}, {"code", 129, 8},  {"memo", 201, 1073741823},
        {"stamp", 135, 16},  {"day", 7, 16},     {"amount", 0, 8},  {"weight", 5, 8},
        {"ok", 11, 2},       {"blob", 205, 2147483647},             {"tiny", 17, 1},
    };
    ASSERT_EQ(res.GetFieldCount(), 11);  // the block without a name adds nothing
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(res.GetFiledName(i), fields[i].name);
        EXPECT_EQ(res.GetFieldType(i), fields[i].type) << fields[i].name;
        EXPECT_EQ(res.GetFieldSize(i), fields[i].size) << fields[i].name;
    }
    ASSERT_EQ(res.GetRecordCount(), 3);

    EXPECT_EQ(res._int(0, "id"), 1);
    EXPECT_EQ(res._str(0, "title"), "地质钻孔 ?");  // GBK, "?" for what GBK lacks
    EXPECT_EQ(res._str(0, "code"), "AB");
    EXPECT_EQ(res._str(0, "memo"), "a <b> 'c' & \"d\"");
    EXPECT_EQ(res._time(0, "stamp"), OleDateTime::fromParts(2015, 3, 7, 8, 9, 10));
    EXPECT_EQ(res._str(0, "day"), "2015-03-07 00:00:00");
    // A field of type 0 stays text, which keeps the two trailing zeros that a conversion to a
    // number would drop.
    EXPECT_EQ(res._str(0, "amount"), "12.3400");
    EXPECT_DOUBLE_EQ(res._dabl(0, "weight"), 1.5);
    EXPECT_EQ(res._int(0, "ok"), 1);
    // A value that passed through a signed byte would come out as -1 here.
    EXPECT_EQ(res._int(0, "tiny"), 255);

    EXPECT_EQ(res._int(1, "ok"), 0);
    EXPECT_EQ(res._str(1, "memo"), "");  // a row without the attribute gets the default
    EXPECT_TRUE(res._time(1, "stamp").isZero());
    EXPECT_EQ(res._int(2, "id"), 3);
    EXPECT_EQ(res._str(2, "blob"), "");  // an empty binary value gives no file
}

TEST(RowsetXmlReader, WritesHexValuesToNumberedFiles) {
    ScratchFolder scratch;
    CBqsDbRes res;
    ASSERT_EQ(readRowset(testDataFile("rowset_types.xml"), res, tempInfo(scratch)), 1);
    const std::string path0 = res._str(0, "blob"), path1 = res._str(1, "blob");
    int number0 = 0, number1 = 0;
    ASSERT_TRUE(binaryFileNumber(scratch, path0, number0)) << path0;
    ASSERT_TRUE(binaryFileNumber(scratch, path1, number1)) << path1;
    // Only the step between the two numbers is checked, so the test does not depend on where the
    // numbering starts. Both rows belong to one read, with no other read running meanwhile.
    EXPECT_EQ(number1, number0 + 1);
    EXPECT_EQ(readFileBytes(path0), "\x0a\x1b");
    EXPECT_EQ(readFileBytes(path1), "\x0a\x1b");  // upper-case digits too
    // Three rows but two files: the third row's empty value must not leave an empty file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path() / "bin"), fs::directory_iterator()), 2);
}

TEST(RowsetXmlReader, RefusesFilesWithoutTheRequiredParts) {
    ScratchFolder scratch;
    const tagTEMPFILEINFO info = tempInfo(scratch);
    // One edit per case, as in the schema test. The unclosed row is the third, the one with the
    // empty blob, so the two good rows before it are dropped with the file.
    const struct { const char* what; const char* from; const char* to; } cases[] = {
        {"no element type end", "</s:ElementType>", "</s:ElementTypx>"},
        {"no element type", "<s:ElementType name", "<s:ElementTypx name"},
        {"no data", "<rs:data>", "<rs:datx>"},
        {"row not closed", "blob=''/>", "blob=''>"},
    };
    for (const auto& c : cases) {
        CBqsDbRes res;
        EXPECT_EQ(readRowset(editedRowset(scratch, c.from, c.to), res, info), 0) << c.what;
    }
    // Fields of type "number" hold texts; an odd last byte is ignored.
    std::string bytes = readFileBytes(testDataFile("rowset_types.xml")) + "x";
    // UTF-16LE takes two bytes for each unit, so the added byte is half a unit at the end of an
    // otherwise complete file.
    writeFileBytes(scratch.path() / "odd.xml", bytes);
    CBqsDbRes res;
    ASSERT_EQ(readRowset(scratch.path() / "odd.xml", res, info), 1);
    EXPECT_EQ(res.GetFieldType(6), 0);
}

TEST(RowsetXmlReader, ReadsOnSeveralThreadsAtOnce) {
    ScratchFolder scratch;
    const tagTEMPFILEINFO info = tempInfo(scratch);
    constexpr int kThreads = 4;
    // Sized in advance, two slots for each thread. Thread t writes only slots 2t and 2t+1 (thread
    // 3 writes 6 and 7), so no lock is needed as long as the vector does not grow while they run.
    std::vector<std::string> paths(kThreads * 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop variable moves on while the thread runs.
        threads.emplace_back([&, t] {
            CBqsDbRes res;
            // A failed read leaves its two slots empty. The two equal strings then count once in
            // the set below, giving at most 7 distinct paths instead of 8, and the test fails.
            if (readRowset(testDataFile("rowset_types.xml"), res, info) != 1) return;
            paths[2 * t] = res._str(0, "blob");
            paths[2 * t + 1] = res._str(1, "blob");
        });
    }
    for (auto& thread : threads) thread.join();
    const std::set<std::string> distinct(paths.begin(), paths.end());
    EXPECT_EQ(distinct.size(), paths.size());
    // All threads read the same file, so equal bytes are expected everywhere; it is the distinct
    // count above that shows that no file was shared.
    for (const auto& path : paths) EXPECT_EQ(readFileBytes(path), "\x0a\x1b") << path;
}

TEST(RowsetXmlReader, DecodesEntitiesOncePerValue) {
    ScratchFolder scratch;
    const tagTEMPFILEINFO info = tempInfo(scratch);
    struct Case {
        const char* written;  // the attribute value as the file holds it (UTF-8)
        const char* read;     // the text read (GBK literal)
    };
    // The third case tells one pass from two: "&amp;lt;" must become "&lt;", and a second pass
    // would turn that into "<". Hexadecimal 3e and decimal 62 are the same character. An unknown
    // name, a missing semicolon and bad digits leave the text as written.
    const Case cases[] = {
        {"a &amp; b", "a & b"},
        {"&lt;c&gt; &quot;q&quot; &apos;s&apos;", "<c> \"q\" 's'"},
        {"&amp;lt; stays an entity text", "&lt; stays an entity text"},
        {"&#x3e;&#62;&#x4E2D;", ">>中"},
        {"&unknown; &amp &#xZZ;", "&unknown; &amp &#xZZ;"},
    };
    for (const Case& c : cases) {
        CBqsDbRes res;
        // The replaced title is in the second row, hence record 1 below. Its value stands between
        // apostrophes, so a case must write an apostrophe as an entity or it would end the
        // attribute early.
        ASSERT_EQ(readRowset(editedRowset(scratch, "title='plain'", std::string("title='") + c.written + "'"), res,
                             info),
                  1);
        EXPECT_EQ(res._str(1, "title"), c.read) << c.written;
    }
}

TEST(SchemaXmlReader, ReadsOnTwoThreadsWithOneTemporaryFileRecordIntoDistinctFiles) {
    ScratchFolder scratch;
    const tagTEMPFILEINFO info = tempInfo(scratch);
    // Records whose binary values differ ("rec<n>" in base64).
    constexpr int kRecords = 300;
    // Packs three bytes into 24 bits and cuts them into four 6-bit digits, with zero bits for
    // missing bytes and "=" for unused digits. "rec0" gives "cmVj" for the first three bytes; the
    // last byte, 0x30, gives digits 12 and 0, so "MA==".
    auto base64 = [](const std::string& bytes) {
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
            uint32_t group = 0;
            for (std::size_t k = 0; k < 3; ++k) group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
            for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
        }
        return out;
    };
    std::string file = readFileBytes(testDataFile("schema_binaries.xml"));
    std::string records;
    for (int n = 0; n < kRecords; ++n) {
        records += "  <Table>\n    <id>" + std::to_string(n) + "</id>\n    <data>" + base64("rec" + std::to_string(n)) +
                   "</data>\n  </Table>\n";
    }
    // Everything from the first record up to the closing data set tag gives way to the generated
    // records; the schema part before it stays, so the fields are those of the sample.
    file.replace(file.find("  <Table>"), file.find("</NewDataSet>") - file.find("  <Table>"), records);
    writeFileBytes(scratch.path() / "many.xml", file);

    // The record's exact path is a pipe. The read that claims it waits there,
    // still in progress, until the other read has ended; only then is the pipe
    // opened for reading. So the two reads overlap whatever the timing.
    const std::string exact = scratch.text("bin") + "/rkcd.tmp";
    // Made before the threads start, so that whichever read reaches this path first finds the
    // pipe. Opening a pipe for writing blocks until someone opens it for reading.
    ASSERT_EQ(::mkfifo(exact.c_str(), 0600), 0);
    std::vector<std::vector<std::string>> paths(2);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            CBqsDbRes res;
            // A failed read leaves its vector empty, which the size checks after the join report.
            if (readSchema(scratch.path() / "many.xml", res, info) == 1) {
                for (int n = 0; n < res.GetRecordCount(); ++n) paths[t].push_back(res._str(n, "data"));
            }
            // Counted after a failed read too, so that the wait below ends early and does not run
            // to its limit.
            ++finished;
        });
    }
    // Both reads waiting at the pipe would be a fault; the wait is bounded so
    // that the test then fails instead of hanging.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished.load() < 1 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // 0 means that both reads are stuck and 2 that neither waited at the pipe. EXPECT lets the
    // test go on to open the pipe, which releases a waiting read so that the threads can be
    // joined.
    EXPECT_EQ(finished.load(), 1) << "one read ends while the other waits at the exact path";
    // With O_NONBLOCK this open returns at once even when no writer waits. The descriptor stays
    // open across the join, so the writer has a reader for its whole write, and its few bytes fit
    // into the pipe's buffer until they are read below.
    const int pipe = ::open(exact.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    for (auto& thread : threads) thread.join();
    std::string piped;
    char buffer[256];
    // The writer has ended by now, so read gives the buffered bytes and then 0, the end of the
    // data.
    for (ssize_t got; (got = ::read(pipe, buffer, sizeof buffer)) > 0;) piped.append(buffer, static_cast<size_t>(got));
    ::close(pipe);

    ASSERT_EQ(paths[0].size(), static_cast<std::size_t>(kRecords));
    ASSERT_EQ(paths[1].size(), static_cast<std::size_t>(kRecords));
    std::set<std::string> distinct(paths[0].begin(), paths[0].end());
    distinct.insert(paths[1].begin(), paths[1].end());
    // Two reads of 300 records must name 600 different files; a name used by both would lower the
    // count.
    EXPECT_EQ(distinct.size(), 2u * kRecords) << "no file is shared between the reads";
    EXPECT_EQ(distinct.count(exact), 1u) << "one read wrote its first value at the exact path";
    for (int t = 0; t < 2; ++t) {
        for (int n = 0; n < kRecords; ++n) {
            const std::string& path = paths[t][n];
            // The exact path is still a pipe, and opening it again would wait for a writer, so its
            // bytes come from what was read above. The value must match its own record number,
            // which shows that the reads did not mix up their files.
            EXPECT_EQ(path == exact ? piped : readFileBytes(path), "rec" + std::to_string(n)) << path;
        }
    }
}

namespace {

// Damaged XML text: values made edge values, bits flipped, markup put in,
// bytes taken out, the text cut short.
std::string damagedRecordsetXml(std::string text, std::mt19937& random) {
    // Values at the edge of what a number or date parser takes: 2147483648 is one above the
    // largest 32-bit int, "0x" is a prefix without digits, and the date has a month and an hour
    // that do not exist.
    static const char* const kValues[] = {"0", "-1", "2147483648", "99999999999", "1e308", "nan", "",
                                          "zz", "0x", "9999-99-99T99:99:99"};
    // Pieces of both forms in one list, so a schema file can receive a rowset row and the other
    // way round, besides unclosed sections, stray quotes and bad entities.
    static const char* const kMarkup[] = {"<Table>", "</Table>", "<z:row id='1'/>", "<![CDATA[", "&#0;", "&bogus;",
                                          "<", "'", "\"", "<xs:element name=\"x\" type=\"xs:int\"/>"};
    return damagedMarkup(std::move(text), kValues, kMarkup, "\"'>", "\"'<", 7, random);
}

}  // namespace

// Damaged record sets of both forms (the schema form in UTF-8, the rowset
// form in UTF-16LE): each is read or refused without a fault, and every
// value of what was read can be asked for. The damage is seeded, so a
// failure repeats.
TEST(XmlRecordsetFuzz, DamagedRecordSetsAreReadOrRefused) {
    ScratchFolder scratch;
    const tagTEMPFILEINFO info = tempInfo(scratch);
    const std::string schema = readFileBytes(testDataFile("schema_three_records.xml"));
    // Decoded to UTF-8 so that the same damage function serves both forms; each round encodes the
    // damaged text back to UTF-16LE before it is written.
    const std::string rowset = platform::wideToUtf8(platform::utf16leBytesToWide(readFileBytes(testDataFile("rowset_types.xml"))));
    ASSERT_FALSE(schema.empty());
    ASSERT_FALSE(rowset.empty());
    // One generator runs through all rounds, so a round's damage depends on the rounds before it.
    // To repeat a failing round, run from the start with the same seed.
    std::mt19937 random(fuzzSeed(20261227u));
    int read = 0, refused = 0;
    const int rounds = fuzzRounds(600);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const bool schemaForm = round % 2 == 0;
        const fs::path file = scratch.path() / "damaged.xml";
        const std::string text = damagedRecordsetXml(schemaForm ? schema : rowset, random);
        writeFileBytes(file, schemaForm ? text : platform::wideToUtf16leBytes(platform::utf8ToWide(text)));
        CBqsDbRes res;
        const int result = schemaForm ? readSchema(file, res, info) : readRowset(file, res, info);
        ASSERT_TRUE(result == 0 || result == 1) << result;
        if (result == 0) {
            ++refused;
        } else {
            ++read;
            // The values themselves are not checked, since nobody knows what damaged text should
            // give; asking for each as text must merely work, whatever the field's type.
            for (int record = 0; record < res.GetRecordCount(); ++record)
                for (int field = 0; field < res.GetFieldCount(); ++field) res._str(record, field);
        }
        // The binary values' files of this round go, so that the rounds stay small.
        std::error_code ignored;
        // The error_code forms keep a failed listing or removal from throwing and ending the test
        // for a reason that has nothing to do with the readers.
        for (const auto& entry : fs::directory_iterator(scratch.path() / "bin", ignored)) fs::remove(entry.path(), ignored);
    }
    // Guards the strength of the damage: with 600 rounds, more than 60 must be read and more than
    // 60 refused. Otherwise the rounds would exercise only one of the two outcomes.
    EXPECT_GT(read, rounds / 10);
    EXPECT_GT(refused, rounds / 10);
}
