#include "geometry/RkGeShx.h"
#include "platform/os/tests/FuzzRounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

struct Glyph {
    uint16_t code;  // single-byte number, or lead byte << 8 | trail byte
    Bytes codes;    // the shape codes, ending with 0
};

void put16(Bytes& b, std::size_t at, int v) {
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void put32(Bytes& b, std::size_t at, int64_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

Bytes definition(const std::string& name, const Bytes& codes) {
    Bytes d(name.begin(), name.end());
    d.push_back(0);
    d.insert(d.end(), codes.begin(), codes.end());
    return d;
}

// A text font: header, index (font information first), then definitions.
Bytes makeTextFont(const std::vector<Glyph>& glyphs, int above) {
    const Bytes info = definition("TESTFONT", {static_cast<unsigned char>(above), 2, 0, 0});
    std::vector<Bytes> defs;
    for (const auto& g : glyphs) defs.push_back(definition("G" + std::to_string(g.code), g.codes));
    const std::size_t n = glyphs.size() + 1;
    Bytes file(30 + 4 * n, 0);
    const std::string signature = "SHAPE FONT TEST 1.0\r\n\x1A";
    std::copy(signature.begin(), signature.end(), file.begin());
    put16(file, 28, static_cast<int>(n));
    put16(file, 30, 0);
    put16(file, 32, static_cast<int>(info.size()));
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        put16(file, 34 + 4 * i, glyphs[i].code);
        put16(file, 36 + 4 * i, static_cast<int>(defs[i].size()));
    }
    file.insert(file.end(), info.begin(), info.end());
    for (const auto& d : defs) file.insert(file.end(), d.begin(), d.end());
    return file;
}

// A big font: header, index of 8-byte entries with absolute offsets, the
// font information right behind the index, then definitions.
Bytes makeBigFont(const std::vector<Glyph>& glyphs, int height) {
    const Bytes info = definition("BIGFONT", {static_cast<unsigned char>(height), 0, 0, 0});
    const std::size_t n = glyphs.size() + 1;
    Bytes file(35 + 8 * n, 0);
    put16(file, 27, static_cast<int>(n));
    const std::size_t infoAt = file.size();
    put16(file, 35, 0);
    put16(file, 37, static_cast<int>(info.size()));
    put32(file, 39, static_cast<int64_t>(infoAt));
    file.insert(file.end(), info.begin(), info.end());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Bytes d = definition("H", glyphs[i].codes);
        const std::size_t entry = 43 + 8 * i;
        put16(file, entry, glyphs[i].code);
        put16(file, entry + 2, static_cast<int>(d.size()));
        put32(file, entry + 4, static_cast<int64_t>(file.size()));
        file.insert(file.end(), d.begin(), d.end());
    }
    return file;
}

// 'A' advances 8, '?' 3; 'S' draws two strokes; 10 is an empty line-feed glyph.
std::vector<Glyph> standardGlyphs() {
    return {
        {'A', {0x80, 0}},
        {'?', {0x30, 0}},
        {'S', {1, 0x24, 1, 0x20, 2, 0x10, 1, 0x4C, 0}},
        {10, {0}},
        {'F', {3, 2, 4, 3, 0x20, 0}},           // factor 1/2 · 3: advances 3
        {'R', {5, 0x40, 6, 0x10, 0}},           // save, move 4, restore, move 1: advances 1
        {'N', {1, 0x20, 6, 0x11, 0}},           // restore before any save: back to the glyph start
        {'K', {0x20, 14, 8, 5, 5, 0x10, 0}},    // the skipped command takes its two operands
        {'Z' + 1, {3, 0, 0x10, 0}},             // division by zero: an unsound glyph, drawn as "?"
        {'W', {9, 2, 0, 1, 1, 0, 0, 0}},        // pairs until (0, 0): advances 3
    };
}

class ShxTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/formkit-shx-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    std::wstring write(const std::string& name, const Bytes& bytes) {
        std::ofstream(m_folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return std::wstring(name.begin(), name.end());
    }
    std::wstring folder() const {
        const std::string f = m_folder.string();
        return std::wstring(f.begin(), f.end());
    }
    // Both fonts loaded: text font above 0 (taken as 6), big font height 0 (16).
    void loadBoth(RkGeShx& shx) {
        ASSERT_EQ(shx.SetTxtFont(folder().c_str(), write("txt.shx", makeTextFont(standardGlyphs(), 0)).c_str()), 1);
        const std::vector<Glyph> big = {{0xB0A1, {1, 0xF0, 0x10, 0}}};  // 啊: advances 16
        ASSERT_EQ(shx.SetHzFont(folder().c_str(), write("big.shx", makeBigFont(big, 0)).c_str()), 1);
    }

    // The stroke points of the text; the stroke starts are not kept.
    static std::vector<RkGePoint> strokePoints(RkGeShx& shx, const wchar_t* text, float height, float widthFactor,
                                               bool mirror) {
        std::vector<int> starts;
        std::vector<RkGePoint> points;
        shx.getLineStripe(text, height, widthFactor, starts, points, mirror);
        return points;
    }

    fs::path m_folder;
};

TEST_F(ShxTest, TextWidthsUseTheHeightAboveTheBaseline) {
    RkGeShx shx;
    EXPECT_EQ(shx.GetTxtWidth(L"A", 6, 1), 0.0f);
    ASSERT_EQ(shx.SetTxtFont(folder().c_str(), write("t.shx", makeTextFont(standardGlyphs(), 0)).c_str()), 1);
    EXPECT_TRUE(shx.IsTxtFontLoaded());
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"A", 6, 1), 8);  // above 0 counts as 6
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"AA", 3, 2), 16);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"Q", 6, 1), 3);  // missing: the "?" glyph
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"[", 6, 1), 3);  // unsound glyph: the "?" glyph
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"F", 6, 1), 3);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"R", 6, 1), 1);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"K", 6, 1), 3);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"W", 6, 1), 3);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(nullptr, 6, 1), 0);
    EXPECT_EQ(shx.GetHzWidth(L"A", 6, 1), 0.0f);  // the big font is missing
    // A second text font is refused; the first stays.
    EXPECT_EQ(shx.SetTxtFont(folder().c_str(), write("t2.shx", makeTextFont({{'A', {0x10, 0}}}, 6)).c_str()), 0);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"A", 6, 1), 8);

    RkGeShx tall;
    ASSERT_EQ(tall.SetTxtFont(folder().c_str(), write("t3.shx", makeTextFont(standardGlyphs(), 12)).c_str()), 1);
    EXPECT_FLOAT_EQ(tall.GetTxtWidth(L"A", 6, 1), 4);
}

TEST_F(ShxTest, AFontWithoutQuestionMarkFallsBackToItsFirstGlyph) {
    RkGeShx shx;
    ASSERT_EQ(shx.SetTxtFont(folder().c_str(), write("t.shx", makeTextFont({{'A', {0x80, 0}}, {'B', {0x20, 0}}}, 6))
                                                       .c_str()),
              1);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"Z", 6, 1), 8);
}

TEST_F(ShxTest, MixedWidthsUseTheBigFontHeight) {
    RkGeShx shx;
    loadBoth(shx);
    EXPECT_FLOAT_EQ(shx.GetHzWidth(L"啊", 16, 1), 16);  // height 0 counts as 16
    EXPECT_FLOAT_EQ(shx.GetHzWidth(L"A啊", 16, 1), 8 * 16 / 6.0f + 16);
    EXPECT_FLOAT_EQ(shx.GetHzWidth(L"阿", 6, 1), 6);    // a missing cell: two "?" at the text scale
    EXPECT_FLOAT_EQ(shx.GetHzWidth(L"啊", 8, 0.5f), 4);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"A", 6, 1), 8);
}

TEST_F(ShxTest, StrokesStartOnlyAfterThePenWasUp) {
    RkGeShx shx;
    loadBoth(shx);
    std::vector<int> starts;
    std::vector<RkGePoint> points;
    shx.getLineStripe(L"S", 6, 1, starts, points, false);
    ASSERT_EQ(starts, (std::vector<int>{0, 3}));
    const double expected[5][2] = {{0, 0}, {0, 2}, {2, 2}, {3, 2}, {3, -2}};
    ASSERT_EQ(points.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(points[i].x, expected[i][0]);
        EXPECT_DOUBLE_EQ(points[i].y, expected[i][1]);
        EXPECT_EQ(points[i].z, 0);
        EXPECT_EQ(points[i].w, 1);
    }

    // Glyphs follow one another by their own moves: "AS" starts the strokes at x 8.
    const std::vector<RkGePoint> p2 = strokePoints(shx, L"AS", 12, 0.5f, false);
    ASSERT_EQ(p2.size(), 5u);
    EXPECT_DOUBLE_EQ(p2[0].x, 8);
    EXPECT_DOUBLE_EQ(p2[1].y, 4);

    const std::vector<RkGePoint> p3 = strokePoints(shx, L"AS", 12, 0.5f, true);
    ASSERT_EQ(p3.size(), p2.size());
    for (std::size_t i = 0; i < p2.size(); ++i) {
        EXPECT_DOUBLE_EQ(p3[i].x, p2[i].x);
        EXPECT_DOUBLE_EQ(p3[i].y, -p2[i].y);
    }

    // A restore before any save returns to the glyph's start.
    const std::vector<RkGePoint> p4 = strokePoints(shx, L"AN", 6, 1, false);
    ASSERT_EQ(p4.size(), 3u);
    EXPECT_DOUBLE_EQ(p4[2].x, 9);
    EXPECT_DOUBLE_EQ(p4[2].y, 0.5);
}

TEST_F(ShxTest, BigFontGlyphsAndMissingCells) {
    RkGeShx shx;
    loadBoth(shx);
    const std::vector<RkGePoint> points = strokePoints(shx, L"啊", 32, 1, false);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[1].x, 30);
    EXPECT_DOUBLE_EQ(points[2].x, 32);

    // A missing cell draws "?" twice at the text scale: the cursor moves 2·3.
    const std::vector<RkGePoint> p2 = strokePoints(shx, L"阿S", 6, 1, false);
    ASSERT_FALSE(p2.empty());
    EXPECT_DOUBLE_EQ(p2[0].x, 6);

    // A line feed returns to x 0 one big-font step lower.
    const std::vector<RkGePoint> p3 = strokePoints(shx, L"A\nS", 16, 1, false);
    ASSERT_FALSE(p3.empty());
    EXPECT_DOUBLE_EQ(p3[0].x, 0);
    EXPECT_DOUBLE_EQ(p3[0].y, -1);
}

TEST_F(ShxTest, MissingOrRepeatedFontsAreRefused) {
    RkGeShx shx;
    EXPECT_EQ(shx.SetTxtFont(folder().c_str(), L"absent.shx"), 0);
    EXPECT_EQ(shx.SetHzFont(folder().c_str(), L"absent.shx"), 0);
    EXPECT_EQ(shx.SetTxtFont(nullptr, nullptr), 0);
    loadBoth(shx);
    EXPECT_EQ(shx.SetHzFont(folder().c_str(), L"big.shx"), 0);
    // A folder given with a Windows separator at its end works as well.
    RkGeShx other;
    const std::wstring withSeparator = folder() + L"\\";
    EXPECT_EQ(other.SetTxtFont(withSeparator.c_str(), L"txt.shx"), 1);
}

TEST_F(ShxTest, TruncatedAndGarbageFontsAreReadSafely) {
    const Bytes text = makeTextFont(standardGlyphs(), 0);
    const Bytes big = makeBigFont({{0xB0A1, {1, 0xF0, 0x10, 0}}, {0xB0A3, {9, 1, 1, 0, 0, 0}}}, 0);
    std::wstring sample;
    for (int c = 1; c < 256; ++c) sample.push_back(static_cast<wchar_t>(c));
    sample += L"啊阿吖";
    const auto exercise = [&](RkGeShx& shx) {
        std::vector<int> starts;
        std::vector<RkGePoint> points;
        shx.GetTxtWidth(sample.c_str(), 6, 1);
        shx.GetHzWidth(sample.c_str(), 6, 1);
        shx.getLineStripe(sample.c_str(), 6, 1, starts, points, true);
        for (const int s : starts) ASSERT_LT(static_cast<std::size_t>(s), points.size());
    };
    int loaded = 0;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        RkGeShx shx;
        const Bytes prefix(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut));
        loaded += shx.SetTxtFont(folder().c_str(), write("cut.shx", prefix).c_str());
        shx.SetHzFont(folder().c_str(), write("big.shx", big).c_str());
        exercise(shx);
    }
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, static_cast<int>(text.size()));
    for (std::size_t cut = 0; cut <= big.size(); ++cut) {
        RkGeShx shx;
        shx.SetTxtFont(folder().c_str(), write("txt.shx", text).c_str());
        const Bytes prefix(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(cut));
        shx.SetHzFont(folder().c_str(), write("cut.shx", prefix).c_str());
        exercise(shx);
    }
    std::mt19937 random(fuzzSeed(12345));
    for (int round = 0, rounds = fuzzRounds(200); round < rounds; ++round) {
        SCOPED_TRACE(round);
        Bytes t = text;
        Bytes b = big;
        for (int k = 0; k < 6; ++k) {
            t[random() % t.size()] = static_cast<unsigned char>(random());
            b[random() % b.size()] = static_cast<unsigned char>(random());
        }
        RkGeShx shx;
        shx.SetTxtFont(folder().c_str(), write("t.shx", t).c_str());
        shx.SetHzFont(folder().c_str(), write("b.shx", b).c_str());
        exercise(shx);
    }
}

}  // namespace
