// Seeded damaged copies of a slide and of a slide library: cut short, bits
// flipped, bytes changed, put in or taken out, counts and offsets set to edge
// values. A slide is read as far as its records go (or refused for its
// identification) and then measured, fitted, drawn and written out; a library
// is refused whole or holds a directory whose every slide lies inside the
// file, reads and extracts inside the folder it is given.

#include "drawing/view/SlideDrawing.h"
#include "drawing/view/SlideLibrary.h"

#include "SlideFiles.h"
#include "TestFiles.h"

#include "platform/draw/DrawContext.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

using drawing::CSlideItem;
using drawing::SlideDrawing;
using drawing::SlideLibrary;
using platform::draw::DeviceKind;
using platform::draw::DrawContext;
using platform::draw::Rect;
using slidetest::SldWriter;

namespace {

std::string soundSlide(bool oldHeader) {
    return SldWriter(oldHeader)
        .colour(3)
        .vector(10, 20, 300, 400)
        .offsetVector(5, -5, 20, 30)
        .commonEndpoint(-7, 9)
        .fill(4, -1)
        .fill(0, 0)
        .fill(100, 0)
        .fill(100, 100)
        .fill(0, 100)
        .colour(0)
        .fill(3, -1)
        .fill(1, 1)
        .fill(50, 2)
        .fill(9, 60)
        .word(0x9000)
        .vector(1023, 767, 0, 0)
        .end()
        .bytes();
}

std::string soundLibrary() {
    const std::string slides[] = {soundSlide(false), soundSlide(true), SldWriter().vector(1, 2, 3, 4).end().bytes()};
    const char* names[] = {"BOLT", "NUT", "WASHER"};
    std::string out("AutoCAD Slide Library 1.0\r\n\x1A", 28);
    out.append(4, '\0');
    uint32_t at = 32 + 36 * 4;
    for (int i = 0; i < 3; ++i) {
        std::string name = names[i];
        name.resize(32, '\0');
        out += name;
        out.append(4, '\0');
        putLe(out, out.size() - 4, at, 4);
        at += uint32_t(slides[i].size());
    }
    out.append(36, '\0');
    for (const std::string& s : slides) out += s;
    return out;
}

// One to three damages of `bytes`; a 32-bit field in the directory or a word
// of the records may be set to an edge value instead.
std::string damaged(std::string bytes, std::mt19937& random) {
    static constexpr uint32_t kEdges[] = {0, 1, 31, 32, 0x7F, 0x80, 0xFB00, 0xFC00, 0xFD00, 0xFDFF, 0xFE80, 0xFF00,
                                          0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    const int edits = 1 + int(random() % 3);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        const uint32_t kind = random() % 9;
        if (kind >= 7) {
            putLe(bytes, at, kEdges[random() % std::size(kEdges)], kind == 7 ? 2 : 4);
        } else {
            damageBytesAt(bytes, at, kind, random);
        }
    }
    return bytes;
}

bool identified(const std::string& bytes) {
    return bytes.size() >= 19 && bytes.compare(0, 17, std::string("AutoCAD Slide\r\n\x1A\0", 17)) == 0 &&
           bytes.size() >= (bytes[18] == 1 ? 34u : 31u);
}

// What a caller does with a slide it read: every item finite and among the
// three kinds, the bounds fitted to a window, the slide drawn and written.
void useSlide(SlideDrawing& slide, size_t bytesRead, const std::filesystem::path& textFile, const std::string& what) {
    ASSERT_LE(slide.Items().size(), bytesRead / 2) << what;
    for (const auto& item : slide.Items()) {
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(std::isfinite(item->x[i]) && std::isfinite(item->y[i])) << what;
            ASSERT_LE(std::fabs(item->x[i]), 70000.0f) << what;
            ASSERT_LE(std::fabs(item->y[i]), 70000.0f) << what;
        }
    }
    const Rect bounds = slide.GetBounds();
    ASSERT_LE(bounds.left, bounds.right) << what;
    ASSERT_LE(bounds.top, bounds.bottom) << what;
    if (slide.FitToRect(Rect{0, 0, 640, 480}) == 1) {
        ASSERT_TRUE(std::isfinite(slide.scale) && slide.scale > 0.0f) << what;
    }
    auto dc = DrawContext::createRecording(DeviceKind::Window, {640, 480});
    slide.Draw(dc.get(), Rect{0, 0, 640, 480});
    ASSERT_EQ(slide.WriteText(textFile.string().c_str()), 1) << what;
}

}  // namespace

TEST(SlideDamageTest, DamagedSlidesReadAsFarAsTheirRecordsGoOrAreRefused) {
    TestFolder folder;
    const int rounds = fuzzRounds(1000);
    std::mt19937 random(fuzzSeed(0x51D3u));
    const std::string sources[] = {soundSlide(false), soundSlide(true)};
    for (int round = 0; round < rounds; ++round) {
        const std::string bytes = damaged(sources[round % 2], random);
        const std::string what = "round " + std::to_string(round) + ", " + std::to_string(bytes.size()) + " bytes";
        SlideDrawing slide;
        const int result = slide.Read(bytes);
        ASSERT_EQ(result, identified(bytes) ? 1 : 0) << what;
        if (result == 0) {
            ASSERT_TRUE(slide.Items().empty()) << what;
            continue;
        }
        useSlide(slide, bytes.size(), folder.path() / "slide.txt", what);
    }
}

TEST(SlideDamageTest, DamagedLibrariesAreRefusedOrReadAndExtractedWithinTheFileAndFolder) {
    TestFolder folder;
    const int rounds = fuzzRounds(300);
    std::mt19937 random(fuzzSeed(0x51B1u));
    const std::string source = soundLibrary();
    const std::filesystem::path file = folder.path() / "parts.slb";
    int opened = 0;
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string bytes = damaged(source, random);
        const std::string what = "round " + std::to_string(round) + ", " + std::to_string(bytes.size()) + " bytes";
        WriteBytes(file, bytes);
        SlideLibrary library;
        if (library.Open(file.string().c_str()) == 0) {
            ASSERT_EQ(library.Count(), 0) << what;
            ++refused;
            continue;
        }
        ++opened;
        ASSERT_GE(library.Count(), 1) << what;
        for (const auto& entry : library.Entries()) {
            ASSERT_FALSE(entry.name.empty()) << what;
            ASSERT_LE(entry.name.size(), 32u) << what;
            ASSERT_LE(uint64_t(entry.offset) + entry.length, bytes.size()) << what;
        }
        for (int i = 0; i < library.Count(); ++i) {
            SlideDrawing slide;
            if (library.ReadSlide(i, slide) == 1) {
                useSlide(slide, library.Entries()[size_t(i)].length, folder.path() / "slide.txt", what);
            } else {
                ASSERT_TRUE(slide.Items().empty()) << what;
            }
        }
        const std::filesystem::path out = folder.path() / ("out" + std::to_string(round));
        std::filesystem::create_directory(out);
        library.ExtractAll((out.string() + "/").c_str());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            const std::filesystem::path name = entry.path().filename();
            if (entry.path().parent_path() == folder.path()) {
                ASSERT_TRUE(name == "parts.slb" || name == "slide.txt" || name.string().rfind("out", 0) == 0)
                    << what << ": " << entry.path();
            } else {
                ASSERT_EQ(entry.path().parent_path(), out) << what << ": " << entry.path();
                ASSERT_TRUE(entry.is_regular_file()) << what << ": " << entry.path();
            }
        }
        std::filesystem::remove_all(out);
    }
    // Both ways are taken: damage of the directory refuses, damage of a slide opens.
    EXPECT_GT(opened, rounds / 4);
    EXPECT_GT(refused, rounds / 50);
}
