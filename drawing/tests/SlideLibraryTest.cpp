/*
 * Checks how a library's directory leads to its slides. slideLibrary assembles a file in memory
 * with computed or replaced offsets, put writes it into the test's folder, and Open accepts or
 * refuses it. An open library then finds slides by index or by name regardless of case, and either
 * reads them into a SlideDrawing or writes them out as .SLD files. ReadSlideByReference needs no
 * Open before it, since the reference names the library as well.
 */
#include "drawing/view/SlideDrawing.h"
#include "drawing/view/SlideLibrary.h"

#include "SlideFiles.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using drawing::SlideDrawing;
using drawing::SlideLibrary;
using slidetest::SldWriter;

namespace {

// Writes the low byte first, whatever the machine's own order: 140 goes out as 8C 00 00 00.
void libraryDword(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A slide library of the named slides: the header, one entry per slide,
// the empty entry, then the slides; `offsets` replaces the computed
// offsets when given.
std::string slideLibrary(const std::vector<std::pair<std::string, std::string>>& slides,
                         std::vector<uint32_t> offsets = {}) {
    std::string out("AutoCAD Slide Library 1.0\r\n\x1A", 28);
    out.append(4, '\0');
    // The first slide follows the 32-byte header and the 36-byte entries, the empty one included:
    // 32 + 36 * 3 = 140 for two slides, 104 for one.
    uint32_t at = uint32_t(32 + 36 * (slides.size() + 1));
    for (std::size_t i = 0; i < slides.size(); ++i) {
        std::string name = slides[i].first;
        name.resize(32, '\0');
        out += name;
        // A replaced offset changes the directory alone; the slides stay where they are, and later
        // computed offsets remain right.
        libraryDword(out, i < offsets.size() ? offsets[i] : at);
        at += uint32_t(slides[i].second.size());
    }
    out.append(36, '\0');
    for (const auto& slide : slides) out += slide.second;
    return out;
}

std::string boltSlide() { return SldWriter().vector(1, 2, 3, 4).end().bytes(); }
std::string nutSlide() { return SldWriter().colour(3).vector(5, 6, 7, 8).vector(9, 9, 9, 9).end().bytes(); }

class SlideLibraryTest : public ::testing::Test {
protected:
    std::string put(const std::string& name, const std::string& bytes) {
        WriteBytes(m_folder.path() / name, bytes);
        return m_folder.text() + name;
    }
    TestFolder m_folder;
};

}  // namespace

TEST_F(SlideLibraryTest, ReadsTheDirectoryAndItsSlides) {
    SlideLibrary library;
    EXPECT_EQ(library.ExtractAll(m_folder.text().c_str()), 0);
    const std::string path = put("parts.slb", slideLibrary({{"BOLT", boltSlide()}, {"NUT", nutSlide()}}));
    ASSERT_EQ(library.Open(path.c_str()), 1);
    ASSERT_EQ(library.Count(), 2);
    EXPECT_EQ(library.Entries()[0].name, "BOLT");
    // The directory stores no lengths. BOLT's is the distance to the next offset, 181 - 140 = 41,
    // and NUT, the last, runs to the file's end, 232 - 181 = 51.
    EXPECT_EQ(library.Entries()[0].length, boltSlide().size());
    EXPECT_EQ(library.Entries()[1].length, nutSlide().size());

    SlideDrawing slide;
    EXPECT_EQ(library.ReadSlideByName("nut", slide), 1);
    EXPECT_EQ(slide.Items().size(), 3u);
    // Reading appends to the slide: NUT gave a colour and two lines, and BOLT adds a fourth item.
    EXPECT_EQ(library.ReadSlide(0, slide), 1);
    EXPECT_EQ(slide.Items().size(), 4u);
    EXPECT_EQ(library.ReadSlide(2, slide), 0);
    EXPECT_EQ(library.ReadSlide(-1, slide), 0);
    EXPECT_EQ(library.ReadSlideByName("washer", slide), 0);

    TestFolder out;
    EXPECT_EQ(library.ExtractSlideByName("bolt", out.text().c_str()), 1);
    // The file takes its name from the directory entry, not from the spelling asked for.
    EXPECT_EQ(ReadBytes(out.path() / "BOLT.SLD"), boltSlide());
    EXPECT_EQ(library.ExtractAll(out.text().c_str()), 1);
    EXPECT_EQ(ReadBytes(out.path() / "NUT.SLD"), nutSlide());
    EXPECT_EQ(library.ExtractSlide(5, out.text().c_str()), 0);

    library.Close();
    EXPECT_EQ(library.ReadSlideByName("bolt", slide), 0);
}

TEST_F(SlideLibraryTest, ReadsASlideByReference) {
    put("parts.slb", slideLibrary({{"BOLT", boltSlide()}, {"NUT", nutSlide()}}));
    SlideLibrary library;
    SlideDrawing slide;
    // Windows separators are taken too.
    std::string reference = m_folder.text() + "parts.bolt";
    // The reference is the library's path without its extension, a dot and the slide's name, so
    // parts.bolt means BOLT in parts.slb.
    for (char& c : reference) c = c == '/' ? '\\' : c;
    EXPECT_EQ(library.ReadSlideByReference(reference.c_str(), slide), 1);
    EXPECT_EQ(slide.Items().size(), 1u);
    EXPECT_EQ(library.ReadSlideByReference((m_folder.text() + "parts").c_str(), slide), 0);
    EXPECT_EQ(library.ReadSlideByReference((m_folder.text() + "other.bolt").c_str(), slide), 0);
}

TEST_F(SlideLibraryTest, AFirstOffsetOf32MeansOneEntry) {
    // The offset points into the directory itself; the one slide runs to the end.
    const std::string bytes = slideLibrary({{"ONLY", boltSlide()}}, {32});
    SlideLibrary library;
    ASSERT_EQ(library.Open(put("one.slb", bytes).c_str()), 1);
    EXPECT_EQ(library.Count(), 1);
    // The file has 32 + 72 + 41 = 145 bytes, so the length is 113 and takes in the directory as
    // well as the slide.
    EXPECT_EQ(library.Entries()[0].length, bytes.size() - 32);
}

TEST_F(SlideLibraryTest, RefusesDirectoriesThatDoNotFitTheFile) {
    const std::string good = slideLibrary({{"A", boltSlide()}, {"B", nutSlide()}});
    std::string badId = good;
    badId[3] = 'x';
    // The sound two-slide file has 232 bytes, with slides at 140 and 181. Each case breaks one
    // condition: a matching identification, room for the directory, and offsets that lie behind
    // the header, rise and stay within the file.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrong header", badId},
        {"too short for a directory", good.substr(0, 50)},
        {"offset past the end", slideLibrary({{"A", boltSlide()}, {"B", nutSlide()}}, {140, 100000})},
        {"offsets falling", slideLibrary({{"A", boltSlide()}, {"B", nutSlide()}}, {160, 140})},
        {"offset inside the header", slideLibrary({{"A", boltSlide()}}, {8})},
        {"first offset claims more entries than the file holds", slideLibrary({{"A", boltSlide()}}, {60000})},
    };
    for (const auto& c : cases) {
        SlideLibrary library;
        EXPECT_EQ(library.Open(put("bad.slb", c.bytes).c_str()), 0) << c.name;
        EXPECT_FALSE(library.IsOpen()) << c.name;
    }
    SlideLibrary library;
    EXPECT_EQ(library.Open((m_folder.text() + "missing.slb").c_str()), 0);
}

TEST_F(SlideLibraryTest, ExtractsOnlyPlainNamesIntoTheFolder) {
    const std::string path = put("evil.slb", slideLibrary({{"../ESCAPE", boltSlide()},
                                                          {"SUB/DIR", boltSlide()},
                                                          {"C:X", boltSlide()},
                                                          {"TAB\tNAME", boltSlide()},
                                                          {"GOOD", boltSlide()}}));
    SlideLibrary library;
    ASSERT_EQ(library.Open(path.c_str()), 1);
    TestFolder target;
    const std::filesystem::path inner = target.path() / "inner";
    // SUB exists, so the refusal of SUB/DIR cannot come from a missing folder. The extra level
    // "inner" keeps the place that ../ESCAPE points to within the temporary folder, where the test
    // can look for it.
    std::filesystem::create_directories(inner / "SUB");
    const std::string folder = target.text() + "inner/";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(library.ExtractSlide(i, folder.c_str()), 0) << i;
    // One refused name makes the whole call answer 0, yet extraction goes on: GOOD comes last and
    // is still written.
    EXPECT_EQ(library.ExtractAll(folder.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(target.path() / "ESCAPE.SLD"));
    EXPECT_FALSE(std::filesystem::exists(inner / "SUB" / "DIR.SLD"));
    EXPECT_TRUE(std::filesystem::exists(inner / "GOOD.SLD"));
    // Names that are no files are still read.
    SlideDrawing slide;
    EXPECT_EQ(library.ReadSlideByName("../escape", slide), 1);
}
