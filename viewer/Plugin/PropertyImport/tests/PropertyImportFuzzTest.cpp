// Seeded damaged copies of a package's property database and of another
// program's property export, read by their importers. A damaged database is
// refused whole (no entries) or read to its last row; every entry either
// importer gives is a NodeInfo document that loads, numbered with its own
// key. Neither importer writes to what it reads.

#include "viewer/Plugin/PropertyImport/CRkBimPropertySqlite.h"
#include "viewer/Plugin/PropertyImport/CRkBimPropertyTxt.h"

#include "PropertyImportTestSupport.h"

#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

constexpr std::size_t kPage = 4096;  // the page size SQLite gives a new database

// Every entry is a NodeInfo document whose Number is the entry's key.
void expectSoundEntries(const std::vector<PropertyXmlEntry>& entries, const std::string& what) {
    for (const PropertyXmlEntry& entry : entries) {
        platform::XmlDocument document;
        ASSERT_TRUE(document.loadXml(entry.xmlText)) << what;
        EXPECT_EQ(document.documentElement().name(), L"NodeInfo") << what;
        EXPECT_EQ(document.documentElement().attribute(L"Number"), entry.elementKey) << what;
    }
}

// The test framework builds a new fixture for each test, so neither test sees the folder, prompts
// or log of the other.
class PropertyImportFuzz : public ::testing::Test {
protected:
    TestFolder m_folder;
    std::shared_ptr<platform::ScriptedPromptResponder> m_prompts = std::make_shared<platform::ScriptedPromptResponder>();
    // Declared after m_prompts because members are initialised in order of declaration and this
    // one reads it.
    platform::ScopedPromptSink m_sink{m_prompts};
    LogRecorder m_log;
};

// A database damaged the ways a file on disk is: bits flipped, bytes changed,
// put in or taken out, the file cut short, runs of bytes zeroed or made
// random, a whole page lost.
std::string damagedDatabase(std::string bytes, std::mt19937& random) {
    // One to three damages per copy. The loop also ends once the text is empty, as the remainder
    // by its size would then divide by zero.
    const int damages = 1 + int(random() % 3);
    for (int d = 0; d < damages && !bytes.empty(); ++d) {
        const std::size_t at = random() % bytes.size();
        // Two of the four cases share the damage at a single spot, so it is drawn about half the
        // time.
        switch (random() % 4) {
        case 0:
        case 1: damageBytesAt(bytes, at, random() % 7, random); break;
        case 2: {
            // Covers 1 to 64 bytes but stops at the end of the file: 10 bytes before the end, a
            // draw of 64 is cut to 10.
            const std::size_t length = std::min<std::size_t>(1 + random() % 64, bytes.size() - at);
            const bool zero = random() % 2 == 0;
            for (std::size_t i = 0; i < length; ++i) bytes[at + i] = zero ? '\0' : char(random());
            break;
        }
        default: {
            // Rounds down to the start of the page: position 10000 gives 8192, and bytes 8192 to
            // 12287 become zero. The last page may be shorter, and the file keeps its length.
            const std::size_t page = at / kPage * kPage;
            bytes.replace(page, std::min(kPage, bytes.size() - page), std::min(kPage, bytes.size() - page), '\0');
            break;
        }
        }
    }
    return bytes;
}

}  // namespace

TEST_F(PropertyImportFuzz, DamagedDatabasesAreRefusedWholeOrReadSound) {
    const std::filesystem::path file = m_folder / "ElementProperty.db";
    std::vector<PropertyRow> rows;
    // Six elements with 24 properties each, in three groups. The values alone come to 18936
    // characters, more than four pages' worth, so a lost page can strike rows as well as the start
    // of the file.
    for (int element = 0; element < 6; ++element) {
        for (int property = 0; property < 24; ++property) {
            rows.push_back({L"0A1B-guid-" + std::to_wstring(element), L"组" + std::to_wstring(property % 3),
                            L"属性_" + std::wstring(1, wchar_t(L'a' + property)),
                            std::wstring(120 + property, wchar_t(L'甲' + element))});
        }
    }
    // A seventh key that must not become an entry: the sound file is expected to give six.
    rows.push_back({L"-1", L"0", L"0", L"0"});
    WritePropertyDatabase(file, rows);
    std::string sound;
    ASSERT_TRUE(platform::readFileBytes(file, sound));
    {
        // The braces end this importer before the file is first overwritten.
        CRkBimPropertySqlite importer(WidePath(file));
        importer.Import();
        // Without this check the rounds below would also pass with an importer that reads nothing.
        ASSERT_EQ(importer.m_entries.size(), 6u);
    }

    const uint32_t seed = fuzzSeed(3201);
    // One generator serves all rounds, so a failing round can be repeated only by running the
    // earlier ones with the same seed.
    std::mt19937 random(seed);
    const int rounds = fuzzRounds(60);
    for (int round = 0; round < rounds; ++round) {
        // Each round starts from the sound bytes, so damage does not pile up from one round to the
        // next.
        const std::string bytes = damagedDatabase(sound, random);
        const std::string what = "round " + std::to_string(round) + ", seed " + std::to_string(seed);
        ASSERT_TRUE(platform::writeFileReplacing(file, bytes)) << what;
        // Makes the message-box check below speak of this round alone.
        m_prompts->clear();
        CRkBimPropertySqlite importer(WidePath(file));
        importer.Import();
        expectSoundEntries(importer.m_entries, what);
        // A refusal that the user is told of leaves nothing behind.
        if (!m_prompts->messageBoxes().empty()) {
            EXPECT_TRUE(importer.m_entries.empty()) << what;
        }
        // A loose bound of 145: damage may alter keys and so split an element, but it should not
        // yield more entries than rows were written.
        EXPECT_LE(importer.m_entries.size(), rows.size()) << what;
        std::string after;
        ASSERT_TRUE(platform::readFileBytes(file, after)) << what;
        EXPECT_EQ(after, bytes) << what;
        // A failed ASSERT inside expectSoundEntries leaves only that function, so the test has to
        // stop itself here.
        if (HasFatalFailure()) return;
    }
}

TEST_F(PropertyImportFuzz, DamagedExportsGiveSoundEntries) {
    const std::wstring exportText =
        L"NodeInfo  Name=Wall  Id=1234  Type=5\r\n"
        L"  P: Name 名称 墙体\r\n"
        L"Attribute  Name=Elem  DisplayName=元素 属性  Internal=LcOaNode\r\n"
        L"  P: revit_Color 颜色 255,0,0\r\n"
        L"  P: Mark 桩号 K1+200\r\n"
        L"  P: LcOaMaterialDiffuse0 漫反射 0.5\r\n"
        L"  P: Width 宽度(mm)/外 300\r\n"
        L"Attribute  Name=Other  DisplayName=其他  Internal=x\r\n"
        L"  P: Height 高度 3.5 m\r\n";
    const std::string utf16 = "\xFF\xFE" + platform::wideToUtf16leBytes(exportText);
    // The same text in three encodings; the UTF-8 and UTF-16 forms start with a byte order mark,
    // the GBK form has none.
    const std::string sources[] = {platform::wideToGbk(exportText), "\xEF\xBB\xBF" + platform::wideToUtf8(exportText),
                                   utf16};
    // Besides empty and misplaced keywords, these include the characters XML reserves, which must
    // be escaped on the way into a document or it will not load.
    constexpr const char* kValues[] = {"", "=", "Id=", "12", "P:", "NodeInfo", "Attribute", "\r", "\n", " ", "<&\"'>"};
    // Byte order marks can thus turn up in the middle of a file, and a lone 0xA1, the lead byte of
    // a GBK pair, can spoil the character after it.
    constexpr const char* kMarkup[] = {"\r\n", "\n", "\r", "=", " ", "\t", "P: ", "NodeInfo a=1 b=2\n", "\xFF\xFE",
                                       "\xEF\xBB\xBF", "\x80", "<", "&", "\xA1"};

    const uint32_t seed = fuzzSeed(3202);
    std::mt19937 random(seed);
    const int rounds = fuzzRounds(300);
    const std::filesystem::path file = m_folder / "element.txt";
    for (int round = 0; round < rounds; ++round) {
        const std::string& source = sources[random() % std::size(sources)];
        const std::string bytes = damagedMarkup(source, kValues, kMarkup, " =:", " \r\n", 8, random);
        const std::string what = "round " + std::to_string(round) + ", seed " + std::to_string(seed);
        ASSERT_TRUE(platform::writeFileReplacing(file, bytes)) << what;
        // The importer gets the folder, not the file, and finds element.txt there.
        CRkBimPropertyTxt importer(WidePath(m_folder.path()));
        importer.Import();
        // The folder holds one file, overwritten in each round, and a file gives one entry at
        // most, even when a second "NodeInfo" line has been put in.
        ASSERT_LE(importer.m_entries.size(), 1u) << what;
        expectSoundEntries(importer.m_entries, what);
        for (const PropertyXmlEntry& entry : importer.m_entries) {
            // Tested on its own because all_of is true for an empty key.
            EXPECT_FALSE(entry.elementKey.empty()) << what;
            EXPECT_TRUE(std::all_of(entry.elementKey.begin(), entry.elementKey.end(),
                                    [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
                << what;
        }
        std::string after;
        ASSERT_TRUE(platform::readFileBytes(file, after)) << what;
        // Comparing all bytes shows that the importer left its input as it was.
        EXPECT_EQ(after, bytes) << what;
        if (HasFatalFailure()) return;
    }
}
