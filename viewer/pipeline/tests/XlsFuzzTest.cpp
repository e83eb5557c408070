// Damaged .xls workbooks: the recorded ones that made FreeXL read or free
// past its blocks, damaged records made from the stored pipeline workbook,
// and structured mutations of real workbooks (directory entries,
// allocation-table entries, header fields, record and text lengths changed;
// bytes flipped; files cut) go to the workbook reader. A workbook whose
// structure passes the check is read whole by FreeXL (under the sanitizers a
// read past a buffer fails the test); any other is refused before FreeXL
// sees it. The mutations are seeded, so a failure repeats.
#include "platform/os/TextCodec.h"
#include "platform/os/XlsWorkbookCheck.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"
#include "PipelineWorkbooks.h"
#include "viewer/pipeline/SpreadsheetWorkbook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

namespace fs = std::filesystem;

fs::path pipelineData(const char* name) { return fs::path(std::getenv("STRATA_PIPELINE_TEST_DATA")) / name; }

// The Excel 5/95 workbooks of texts in four code pages.
const char* const kBiff5Workbooks[] = {"biff5_cp1252.xls", "biff5_cp950.xls", "biff5_cp932.xls", "biff5_cp936.xls"};

// Real workbooks: the pipeline workbook, one of formula cells with their
// results, one laid out as other writers lay it out, two of the user
// import's, and the Excel 5/95 ones.
std::vector<std::string> seeds() {
    const fs::path source = std::getenv("STRATA_SOURCE_DIR");
    std::vector<std::string> all = {readTestFile(pipelineData("pipeline.xls")),
                                    readTestFile(pipelineData("formula_results.xls")),
                                    readTestFile(pipelineData("biff8_other_writer.xls")),
                                    readTestFile(source / "collab/admin/tests/data/three_sheets.xls"),
                                    readTestFile(source / "collab/admin/tests/data/users_reordered.xls")};
    for (const char* name : kBiff5Workbooks) all.push_back(readTestFile(pipelineData(name)));
    return all;
}

// Every offset where `pattern` occurs.
std::vector<size_t> occurrences(const std::string& bytes, std::string_view pattern) {
    std::vector<size_t> found;
    for (size_t at = bytes.find(pattern); at != std::string::npos; at = bytes.find(pattern, at + 1)) found.push_back(at);
    return found;
}

uint32_t edge(std::mt19937& random) {
    const uint32_t values[] = {0, 1, 2, 0x40, 0x41, 0x7F, 0xFF, 0x100, 0x1FFF, 0x2020, 0x2021, 0x7FFF, 0xFFFF,
                               0x10000, 0xFFFFFFFA, 0xFFFFFFFE, 0xFFFFFFFF, 0x7FFFFFFF};
    return values[random() % std::size(values)];
}

// One to four edits aimed at what readers trust: the directory entry of the
// workbook stream (name length, start, size), the header's table fields, the
// lengths of shared-string, label, sheet, formula and formula-text records
// and of their texts;
// else a flipped byte or a cut.
std::string mutated(std::string bytes, std::mt19937& random) {
    static const std::string workbookName("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    static const std::string bookName("B\0o\0o\0k\0\0\0", 10);  // the Excel 5/95 stream
    static const std::vector<std::string> records = {std::string("\xFC\x00", 2), std::string("\x04\x02", 2),
                                                     std::string("\x85\x00", 2), std::string("\xFD\x00", 2),
                                                     std::string("\x3C\x00", 2), std::string("\x1E\x04", 2),
                                                     std::string("\x06\x00", 2), std::string("\x07\x02", 2)};
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        switch (random() % 7) {
        case 0: {
            auto names = occurrences(bytes, workbookName);
            if (names.empty()) names = occurrences(bytes, bookName);
            if (names.empty()) break;
            const size_t entry = names[random() % names.size()];
            const size_t fields[] = {64, 116, 120};
            putLe(bytes, entry + fields[random() % 3], edge(random), random() % 2 ? 2 : 4);
            break;
        }
        case 1: {
            const size_t fields[] = {30, 44, 48, 60, 64, 68, 72, 76, 80};
            putLe(bytes, fields[random() % std::size(fields)], edge(random), 4);
            break;
        }
        case 2:
        case 3: {
            const auto found = occurrences(bytes, records[random() % records.size()]);
            if (found.empty()) break;
            const size_t at = found[random() % found.size()];
            // The record length, or a length inside its text.
            putLe(bytes, at + 2 + 2 * (random() % 6), edge(random), 2);
            break;
        }
        case 4: {
            // An allocation-table entry (the table sits in some sector: any aligned word).
            if (bytes.size() < 516) break;
            const size_t at = 512 + (random() % ((bytes.size() - 512) / 4)) * 4;
            putLe(bytes, at, edge(random), 4);
            break;
        }
        case 5: bytes[random() % bytes.size()] ^= static_cast<char>(1u << (random() % 8)); break;
        default: bytes.resize(random() % bytes.size()); break;
        }
    }
    return bytes;
}

// Opens the workbook and reads every cell of every sheet; whether it opened.
bool readWhole(const fs::path& path) {
    std::wstring error;
    std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetWorkbook::Open(path, error);
    if (!book) {
        EXPECT_FALSE(error.empty());
        return false;
    }
    for (const std::wstring& name : book->SheetNames()) {
        if (!book->SelectSheet(name, error)) continue;
        for (int32_t row = 0; row < book->RowCount(); ++row) book->RowCells(row);
    }
    return true;
}

// Every cell text of every sheet, sheet by sheet and row by row.
std::vector<std::wstring> cellTexts(const fs::path& path) {
    std::wstring error;
    std::vector<std::wstring> texts;
    const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetWorkbook::Open(path, error);
    if (!book) return texts;
    for (const std::wstring& name : book->SheetNames()) {
        EXPECT_TRUE(book->SelectSheet(name, error)) << platform::wideToUtf8(error);
        for (int32_t row = 0; row < book->RowCount(); ++row)
            for (std::wstring& text : book->RowCells(row)) texts.push_back(std::move(text));
    }
    return texts;
}

TEST(XlsFuzz, TheSeedsPassTheCheckAndRead) {
    TestFolder folder;
    for (const std::string& seed : seeds()) {
        std::string reason;
        EXPECT_TRUE(platform::checkXlsWorkbook(seed, &reason)) << reason;
        writeTestFile(folder / "seed.xls", seed);
        EXPECT_TRUE(readWhole(folder / "seed.xls"));
    }
}

TEST(XlsFuzz, TheRecordedHostileWorkbooksAreRefusedBeforeFreeXL) {
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        // A damaged directory: FreeXL converted 65 535 bytes past its buffer.
        {"xls_freexl_iconv_overread.xls", "compound file directory chain damaged"},
        // pipeline.xls with a row record of its first sheet turned into a
        // second dimension record of 16 777 216 rows and 256 columns: FreeXL
        // kept the sheet's cells under a size it could not allocate and read
        // and freed past them when it gave the workbook up.
        {"xls_freexl_bad_free.xls", "sheet with more than one dimension record"},
        // A sound workbook stream at mini sector 2, behind a workbook whose
        // label claims 65 535 two-byte characters at the mini stream's
        // start: FreeXL reads from the start whatever the chain says, and
        // copied 131 070 bytes past its workbook block.
        {"xls_freexl_mini_stream_overread.xls", "workbook stream not at the start of the mini stream"},
        // A sound workbook stream of exactly 4 096 bytes in regular sectors,
        // and that workbook with the long label in the mini stream: with a
        // mini table FreeXL reads a stream of the cut-off from the mini
        // stream, and copied past its block likewise.
        {"xls_freexl_cut_off_overread.xls", "workbook stream chain damaged"},
        // mini_stream.xls with the EOF of its globals turned into a record of
        // type 0 and length 0 and its label claiming 65 530 characters: in
        // the mini stream FreeXL reads on past such a record, and read past
        // its workbook block (found by a fuzz run under Valgrind).
        {"xls_freexl_mini_stream_end_overread.xls", "label text past its record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string reason;
        EXPECT_FALSE(platform::checkXlsWorkbookFile(pipelineData(c.file), &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(readWhole(pipelineData(c.file)));
    }
}

// A formula's text result whose record does not hold it, or that no text
// record follows, is left out; the sheet's other cells read as before.
TEST(XlsFuzz, FormulaTextsTheirRecordsDoNotHoldAreLeftOut) {
    const std::string sound = readTestFile(pipelineData("formula_results.xls"));
    const std::vector<size_t> texts = occurrences(sound, std::string("\x07\x02", 2));
    ASSERT_EQ(texts.size(), 2u);
    const struct {
        const char* damage;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"characters past the record", texts[0] + 4, 0x7FFF},
        {"no text record after the formula", texts[0], 0x0208},  // a row record instead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::string book = sound;
        putLe(book, c.at, c.value, 2);
        TestFolder folder;
        writeTestFile(folder / "damaged.xls", book);
        std::wstring error;
        auto opened = SpreadsheetWorkbook::Open(folder / "damaged.xls", error);
        ASSERT_NE(opened, nullptr) << platform::wideToUtf8(error);
        ASSERT_TRUE(opened->SelectSheet(L"管线", error)) << platform::wideToUtf8(error);
        EXPECT_EQ(opened->RowCells(1),
                  (std::vector<std::wstring>{L"P1", L"12.5", L"10.25", L"2.25", L"", L"pipe P1", L"1", L"#DIV/0!"}));
    }
}

TEST(XlsFuzz, AWorkbookInTheMiniStreamIsRead) {
    // One sheet "S" whose cell A1 holds "ok", its stream at the start of
    // the mini stream.
    std::string reason;
    EXPECT_TRUE(platform::checkXlsWorkbookFile(pipelineData("mini_stream.xls"), &reason)) << reason;
    EXPECT_EQ(cellTexts(pipelineData("mini_stream.xls")), std::vector<std::wstring>{L"ok"});
}

TEST(XlsFuzz, SheetSizesFreeXLCannotTakeAreRefusedBeforeFreeXL) {
    constexpr uint16_t kDimension = 0x0200, kRow = 0x0208, kBof = 0x0809, kMulRk = 0x00BD, kRk = 0x027E,
                       kLabelSst = 0x00FD, kNumber = 0x0203;
    constexpr uint16_t kUnknown = 0x0867;  // a record type FreeXL passes over
    const struct {
        const char* what;
        void (*damage)(std::string& book);
        const char* reason;
    } cases[] = {
        // FreeXL would size the sheet again and drop the cells read before.
        {"a second dimension record after cells of its sheet",
         [](std::string& book) {
             rewriteXlsRecord(book, storedXlsRecord(book, 1, kMulRk), kDimension, xlsDimensionRecord(10, 15));
         },
         "sheet with more than one dimension record"},
        // A BOF inside a sheet does not start another sheet for FreeXL.
        {"a second dimension record past a BOF inside its sheet",
         [](std::string& book) {
             const size_t row = storedXlsRecord(book, 1, kRow), cells = storedXlsRecord(book, 1, kMulRk);
             rewriteXlsRecord(book, row, kBof, std::string("\x00\x06\x10\x00", 4));
             rewriteXlsRecord(book, cells, kDimension, xlsDimensionRecord(0x01000000, 0x100));
         },
         "sheet with more than one dimension record"},
        // FreeXL would take the size from the bytes of the record before.
        {"a dimension record too short for its fields",
         [](std::string& book) {
             rewriteXlsRecord(book, storedXlsRecord(book, 1, kDimension), kUnknown);
             rewriteXlsRecord(book, storedXlsRecord(book, 1, kRk), kDimension);
         },
         "dimension record too short"},
        // An empty first sheet without a dimension record: FreeXL would size
        // it after the stream and drop the cells of the last sheet instead.
        {"a sheet without a dimension record before the last sheet",
         [](std::string& book) {
             for (uint16_t type : {kDimension, kLabelSst, kNumber, kRk, kMulRk})
                 for (size_t at; (at = storedXlsRecord(book, 1, type)) != std::string::npos;)
                     rewriteXlsRecord(book, at, kUnknown);
         },
         "sheet without a dimension record before the last sheet"},
        // The last sheet without one is sized and read whole.
        {"the last sheet without a dimension record",
         [](std::string& book) { rewriteXlsRecord(book, storedXlsRecord(book, 2, kDimension), kUnknown); }, nullptr},
    };
    TestFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string book = readTestFile(storedTwinXls());
        c.damage(book);
        std::string reason;
        EXPECT_EQ(platform::checkXlsWorkbook(book, &reason), c.reason == nullptr);
        EXPECT_EQ(reason, c.reason ? c.reason : "");
        writeTestFile(folder / "damaged.xls", book);
        EXPECT_EQ(readWhole(folder / "damaged.xls"), c.reason == nullptr);
        if (!c.reason) {
            EXPECT_EQ(cellTexts(folder / "damaged.xls"), cellTexts(storedTwinXls()));
        }
    }
    EXPECT_FALSE(cellTexts(storedTwinXls()).empty());
}

TEST(XlsFuzz, AWorkbookFreeXLGivesUpOnAfterTheCheckIsUnreadable) {
    // Cells of the first sheet below the rows its dimension record gives:
    // the structure is sound, but FreeXL stops at the first such cell (and
    // answers FREEXL_OK without a workbook).
    std::string book = readTestFile(storedTwinXls());
    rewriteXlsRecord(book, storedXlsRecord(book, 1, 0x0200), 0x0200, xlsDimensionRecord(2, 15));
    std::string reason;
    EXPECT_TRUE(platform::checkXlsWorkbook(book, &reason)) << reason;
    TestFolder folder;
    writeTestFile(folder / "short.xls", book);
    std::wstring error;
    EXPECT_EQ(SpreadsheetWorkbook::Open(folder / "short.xls", error), nullptr);
    EXPECT_EQ(error, L"不是可读的工作簿");
}

// An Excel 5/95 workbook cut short, at any of several places in its
// stream, is refused whole, with a message.
TEST(XlsFuzz, Biff5WorkbooksCutShortAreRefused) {
    TestFolder folder;
    for (const char* name : kBiff5Workbooks) {
        const std::string sound = readTestFile(pipelineData(name));
        ASSERT_GT(sound.size(), 1024u) << name;
        for (size_t keep : {size_t{512}, size_t{600}, sound.size() / 2, sound.size() - 512, sound.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep));
            writeTestFile(folder / "cut.xls", sound.substr(0, keep));
            EXPECT_FALSE(platform::checkXlsWorkbook(sound.substr(0, keep)));
            EXPECT_FALSE(readWhole(folder / "cut.xls"));
        }
    }
}

TEST(XlsFuzz, MutatedWorkbooksAreReadSafelyOrRefused) {
    TestFolder folder;
    const std::vector<std::string> all = seeds();
    std::mt19937 random(fuzzSeed(20261221u));
    int passed = 0, refused = 0;
    for (int round = 0, rounds = fuzzRounds(3000); round < rounds; ++round) {
        SCOPED_TRACE(round);
        const std::string bytes = mutated(all[static_cast<size_t>(round) % all.size()], random);
        const bool sound = platform::checkXlsWorkbook(bytes);
        writeTestFile(folder / "m.xls", bytes);
        const bool opened = readWhole(folder / "m.xls");
        // Nothing the check refuses reaches FreeXL.
        if (!sound) {
            ASSERT_FALSE(opened);
        }
        (sound ? passed : refused) += 1;
    }
    // Both sides of the check are reached.
    EXPECT_GT(passed, 200);
    EXPECT_GT(refused, 200);
}

}  // namespace
