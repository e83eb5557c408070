#include "geometry/RkGeShx.h"
#include "platform/os/tests/FuzzRounds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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
// The font information is above, below, modes and 0 (shapes 1.0), or, with
// `encoding` set, above, below, modes, encoding, type and 0 (shapes 1.1).
Bytes makeTextFont(const std::vector<Glyph>& glyphs, int above, bool encoding = false) {
    const Bytes info = encoding ? definition("TESTFONT", {static_cast<unsigned char>(above), 2, 0, 0, 0, 0})
                                : definition("TESTFONT", {static_cast<unsigned char>(above), 2, 0, 0});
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

// A unicode font: its signature, the shape count (32 bits, the font
// information included), the font information (above, below, modes,
// encoding, type, 0) with its 16-bit length, then each shape's 16-bit number,
// 16-bit length and definition.
Bytes makeUnicodeFont(const std::vector<Glyph>& glyphs, int above) {
    const std::string signature = "TESTFONT-1 unifont 1.0\r\n\x1A";
    Bytes file(signature.begin(), signature.end());
    const auto append16 = [&file](int v) {
        file.push_back(static_cast<unsigned char>(v & 0xFF));
        file.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    };
    const Bytes info = definition("UNITEST", {static_cast<unsigned char>(above), 2, 0, 0, 0, 0});
    append16(static_cast<int>(glyphs.size() + 1));
    append16(0);
    append16(static_cast<int>(info.size()));
    file.insert(file.end(), info.begin(), info.end());
    for (const Glyph& g : glyphs) {
        const Bytes d = definition("", g.codes);
        append16(g.code);
        append16(static_cast<int>(d.size()));
        file.insert(file.end(), d.begin(), d.end());
    }
    return file;
}

// A big font: header with its escape ranges (the first 161 to 254, any
// further ones 129 to 160), index of 8-byte entries with absolute offsets,
// the font information right behind the index, then definitions. The font
// information is height, 0, modes and 0, or, with `width` set, height, 0,
// modes, width and 0 (extended big fonts).
Bytes makeBigFont(const std::vector<Glyph>& glyphs, int height, int ranges = 1, int width = 0) {
    const Bytes info = width ? definition("BIGFONT", {static_cast<unsigned char>(height), 0, 0,
                                                      static_cast<unsigned char>(width), 0})
                             : definition("BIGFONT", {static_cast<unsigned char>(height), 0, 0, 0});
    const std::size_t n = glyphs.size() + 1;
    const std::size_t index = 31 + 4 * static_cast<std::size_t>(ranges);
    Bytes file(index + 8 * n, 0);
    const std::string signature = "BIG FONT TEST 1.0\r\n\x1A";
    std::copy(signature.begin(), signature.end(), file.begin());
    put16(file, 27, static_cast<int>(n));
    put16(file, 29, ranges);
    for (int r = 0; r < ranges; ++r) {
        put16(file, 31 + 4 * r, r == 0 ? 0xA1A1 : 0x8181);
        put16(file, 33 + 4 * r, r == 0 ? 0xFEFE : 0xA0A0);
    }
    const std::size_t infoAt = file.size();
    put16(file, index, 0);
    put16(file, index + 2, static_cast<int>(info.size()));
    put32(file, index + 4, static_cast<int64_t>(infoAt));
    file.insert(file.end(), info.begin(), info.end());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Bytes d = definition("H", glyphs[i].codes);
        const std::size_t entry = index + 8 + 8 * i;
        put16(file, entry, glyphs[i].code);
        put16(file, entry + 2, static_cast<int>(d.size()));
        put32(file, entry + 4, static_cast<int64_t>(file.size()));
        file.insert(file.end(), d.begin(), d.end());
    }
    return file;
}

// 'A' advances 8, '?' 3 (both with the pen up, which is down at the start
// of every shape); 'S' draws two strokes; 10 is an empty line-feed glyph.
std::vector<Glyph> standardGlyphs() {
    return {
        {'A', {2, 0x80, 0}},
        {'?', {2, 0x30, 0}},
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

    // A restore before any save returns to the glyph's start, without a
    // line: the next vector starts a new stroke there.
    std::vector<int> s4;
    std::vector<RkGePoint> p4;
    shx.getLineStripe(L"AN", 6, 1, s4, p4, false);
    EXPECT_EQ(s4, (std::vector<int>{0, 2}));
    ASSERT_EQ(p4.size(), 4u);
    EXPECT_DOUBLE_EQ(p4[2].x, 8);
    EXPECT_DOUBLE_EQ(p4[2].y, 0);
    EXPECT_DOUBLE_EQ(p4[3].x, 9);
    EXPECT_DOUBLE_EQ(p4[3].y, 0.5);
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

// Glyphs of a font as shape compilers write them, with every code of the
// format: each is measured (GetTxtWidth at height 6 over an above of 6 gives
// shape units) and drawn (getLineStripe, height 6).
TEST_F(ShxTest, ShapeCodesAreReadAsTheFormatDefinesThem) {
    struct Case {
        const char* what;
        Bytes codes;
        double width;                          // the glyph's advance; NaN: any finite advance
        std::vector<std::array<double, 3>> at;  // points: index (from the end when negative), x, y
        std::size_t strokes;
    };
    const double kStart = 45 + 56 * 45 / 256.0;  // the fractional arc of the format's example, radius 3
    const double kEnd = 90 + 28 * 45 / 256.0;
    const double kRad = 3.14159265358979323846 / 180;
    const double fx = 3 * (std::cos(kEnd * kRad) - std::cos(kStart * kRad));
    const double fy = 3 * (std::sin(kEnd * kRad) - std::sin(kStart * kRad));
    const std::vector<Case> kCases = {
        {"the pen is down when a shape starts", {0x40, 0}, 4, {{0, 0, 0}, {1, 4, 0}}, 1},
        {"a half circle counter-clockwise from octant 4", {10, 2, 0x44, 0}, 4, {{0, 0, 0}, {8, 2, -2}, {-1, 4, 0}}, 1},
        {"a half circle clockwise from octant 4", {10, 2, 0xBC, 0}, 4, {{8, 2, 2}, {-1, 4, 0}}, 1},
        {"a full circle: eight octants", {10, 2, 0x00, 0}, 0, {{8, -2, 2}, {16, -4, 0}, {-1, 0, 0}}, 1},
        {"a fractional arc without offsets is the octant arc", {11, 0, 0, 0, 2, 0x44, 0}, 4, {{-1, 4, 0}}, 1},
        {"the fractional arc of the format's example", {11, 56, 28, 0, 3, 0x12, 0}, fx, {{-1, fx, fy}}, 1},
        {"a fractional arc with a radius over 255", {3, 128, 11, 0, 0, 1, 0, 0x44, 4, 128, 0}, 4, {{-1, 4, 0}}, 1},
        {"a bulge arc: half circle to the right, counter-clockwise", {12, 4, 0, 127, 0}, 4,
         {{8, 2, -2}, {-1, 4, 0}}, 1},
        {"a bulge arc clockwise", {12, 4, 0, 0x81, 0}, 4, {{8, 2, 2}, {-1, 4, 0}}, 1},
        {"a bulge of 0 is a line", {12, 0, 4, 0, 0x20, 0}, 2, {{0, 0, 0}, {1, 0, 4}, {2, 2, 4}}, 1},
        {"a polyarc", {13, 0, 4, 127, 0, 4, 0x81, 0, 0, 0x10, 0}, 1,
         {{8, 2, 2}, {16, 0, 4}, {24, -2, 6}, {32, 0, 8}, {-1, 1, 8}}, 1},
        {"a subshape is drawn in place, its pen state carries on", {7, 'A', 1, 0x10, 0}, 9, {{0, 8, 0}, {1, 9, 0}}, 1},
        {"a subshape the font lacks draws nothing", {7, '~', 0x10, 0}, 1, {{0, 0, 0}, {1, 1, 0}}, 1},
        {"a shape naming itself twice as subshape ends", {7, 'L', 7, 'L', 0x10, 0}, std::nan(""), {}, 0},
        {"positions are saved on a stack", {2, 5, 0x10, 5, 0x10, 6, 6, 0x40, 0}, 4, {}, 0},
        {"scale factors run to 255", {2, 4, 200, 0x10, 3, 200, 0x10, 0}, 201, {}, 0},
        {"a vertical-only XY list is skipped whole", {2, 14, 9, 1, 0, 0, 0, 0x20, 0}, 2, {}, 0},
        {"a vertical-only octant arc is skipped whole", {2, 14, 10, 0x30, 0x04, 0x20, 0}, 2, {}, 0},
        {"a vertical-only bulge arc is skipped whole", {2, 14, 12, 0, 4, 0, 0x20, 0}, 2, {}, 0},
        {"a vertical-only polyarc is skipped whole", {2, 14, 13, 4, 0, 1, 0, 0, 0x20, 0}, 2, {}, 0},
        {"a vertical-only subshape is skipped whole", {2, 14, 7, 'A', 0x20, 0}, 2, {}, 0},
    };
    std::vector<Glyph> glyphs = standardGlyphs();
    glyphs.push_back({'L', {}});
    std::vector<char> codes;
    for (std::size_t i = 0; i < kCases.size(); ++i) {
        const char code = static_cast<char>('a' + i);
        codes.push_back(code);
        if (kCases[i].codes.front() == 7 && kCases[i].codes[1] == 'L') glyphs.back().codes = kCases[i].codes;
        else glyphs.push_back({static_cast<uint16_t>(static_cast<unsigned char>(code)), kCases[i].codes});
    }
    RkGeShx shx;
    ASSERT_EQ(shx.SetTxtFont(folder().c_str(), write("codes.shx", makeTextFont(glyphs, 6)).c_str()), 1);
    ASSERT_EQ(shx.SetHzFont(folder().c_str(), write("big.shx", makeBigFont({{0xB0A1, {2, 0x10, 0}}}, 0)).c_str()), 1);
    for (std::size_t i = 0; i < kCases.size(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.what);
        const bool self = c.codes[1] == 'L' && c.codes.front() == 7;
        const std::wstring text(1, self ? L'L' : static_cast<wchar_t>(codes[i]));
        const float width = shx.GetTxtWidth(text.c_str(), 6, 1);
        if (std::isnan(c.width)) {
            EXPECT_TRUE(std::isfinite(width));
        } else {
            EXPECT_NEAR(width, c.width, 1e-4);
        }
        std::vector<int> starts;
        std::vector<RkGePoint> points;
        shx.getLineStripe(text.c_str(), 6, 1, starts, points, false);
        if (c.strokes) {
            EXPECT_EQ(starts.size(), c.strokes);
        }
        for (const auto& [index, x, y] : c.at) {
            const auto n = static_cast<long>(points.size());
            const long k = index < 0 ? n + static_cast<long>(index) : static_cast<long>(index);
            if (k < 0 || k >= n) {
                ADD_FAILURE() << "no point " << index << " of " << n;
                continue;
            }
            EXPECT_NEAR(points[static_cast<std::size_t>(k)].x, x, 1e-4) << index;
            EXPECT_NEAR(points[static_cast<std::size_t>(k)].y, y, 1e-4) << index;
        }
    }
}

// Arcs are drawn as chords whose ends lie on the circle.
TEST_F(ShxTest, ArcChordsEndOnTheirCircle) {
    RkGeShx shx;
    const Bytes font = makeTextFont({{'O', {10, 5, 0x00, 0}}}, 6);  // a full circle of radius 5
    ASSERT_EQ(shx.SetTxtFont(folder().c_str(), write("arc.shx", font).c_str()), 1);
    ASSERT_EQ(shx.SetHzFont(folder().c_str(), write("big.shx", makeBigFont({{0xB0A1, {2, 0x10, 0}}}, 0)).c_str()), 1);
    const std::vector<RkGePoint> points = strokePoints(shx, L"O", 6, 1, false);
    ASSERT_GE(points.size(), 17u);
    for (const RkGePoint& p : points) EXPECT_NEAR(std::hypot(p.x + 5, p.y), 5, 1e-4);
}

// The font information as shape files 1.1 and extended big fonts lay it out,
// and big fonts with more than one escape range.
TEST_F(ShxTest, FontInformationAndEscapeRangesOfEveryLayout) {
    const std::vector<Glyph> big = {{0xB0A1, {2, 0xC0, 0}}};  // 啊: advances 12
    struct Case {
        const char* what;
        Bytes text;
        Bytes bigFont;
        float above;   // the text font's height above the baseline
        float height;  // the big font's character height
    };
    const Case kCases[] = {
        {"shapes 1.0, big font with one range", makeTextFont(standardGlyphs(), 12), makeBigFont(big, 24), 12, 24},
        {"shapes 1.1 with encoding and type", makeTextFont(standardGlyphs(), 12, true), makeBigFont(big, 24), 12, 24},
        {"extended big font with a character width", makeTextFont(standardGlyphs(), 12),
         makeBigFont(big, 24, 1, 24), 12, 24},
        {"big font with two escape ranges", makeTextFont(standardGlyphs(), 12), makeBigFont(big, 24, 2), 12, 24},
        {"big font with three escape ranges", makeTextFont(standardGlyphs(), 12), makeBigFont(big, 0, 3), 12, 16},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        RkGeShx shx;
        ASSERT_EQ(shx.SetTxtFont(folder().c_str(), write("t.shx", c.text).c_str()), 1);
        ASSERT_EQ(shx.SetHzFont(folder().c_str(), write("b.shx", c.bigFont).c_str()), 1);
        EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"A", 6, 1), 8 * 6 / c.above);
        EXPECT_FLOAT_EQ(shx.GetHzWidth(L"啊", 6, 1), 12 * 6 / c.height);
    }
}

// Big-font subshapes: a one-byte number, as GB2312 big fonts begin and end
// their glyphs with subshapes 142 and 143 that they do not hold; the
// extended form (7, 0, primitive in two bytes, origin, size) is passed over
// whole.
TEST_F(ShxTest, BigFontSubshapesAsBigFontsWriteThem) {
    const std::vector<Glyph> big = {
        {0x0001, {2, 0x40, 0}},                                            // a primitive: advances 4
        {0xB0A1, {7, 1, 0x10, 0}},                                         // 啊: the primitive, then 1
        {0xB0A2, {2, 7, 0, 1, 2, 0, 0, 8, 8, 0x20, 0}},                    // 阿: an extended primitive, then 2
        {0xB0A4, {7, 142, 5, 2, 8, 12, 0, 1, 8, 42, 0, 7, 143, 0}},        // 挨: 54 between absent subshapes
    };
    RkGeShx shx;
    ASSERT_EQ(shx.SetTxtFont(folder().c_str(), write("t.shx", makeTextFont(standardGlyphs(), 6)).c_str()), 1);
    ASSERT_EQ(shx.SetHzFont(folder().c_str(), write("b.shx", makeBigFont(big, 6)).c_str()), 1);
    EXPECT_FLOAT_EQ(shx.GetHzWidth(L"啊", 6, 1), 5);
    EXPECT_FLOAT_EQ(shx.GetHzWidth(L"阿", 6, 1), 2);
    EXPECT_FLOAT_EQ(shx.GetHzWidth(L"挨", 6, 1), 54);
    std::vector<int> starts;
    std::vector<RkGePoint> points;
    shx.getLineStripe(L"挨", 6, 1, starts, points, false);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].x, 12);
    EXPECT_DOUBLE_EQ(points[1].x, 54);
    EXPECT_DOUBLE_EQ(points[1].y, 0);
}

// A unicode font serves the single-byte codes with its shapes up to 255;
// its subshapes take two-byte numbers. Every cut of it loads or is refused
// without harm.
TEST_F(ShxTest, UnicodeFontsServeTheSingleByteCodes) {
    const std::vector<Glyph> glyphs = {
        {'A', {2, 0x80, 0}},
        {'?', {2, 0x30, 0}},
        {0x20AC, {2, 0x50, 0}},              // the euro sign: advances 5
        {'E', {7, 0x20, 0xAC, 0x10, 0}},     // the euro sign as subshape, then 1
        {0x4E2D, {2, 0xF0, 0}},
    };
    const Bytes font = makeUnicodeFont(glyphs, 12);
    RkGeShx shx;
    ASSERT_EQ(shx.SetTxtFont(folder().c_str(), write("uni.shx", font).c_str()), 1);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"A", 12, 1), 8);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"E", 12, 1), 6);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"Q", 12, 1), 3);  // missing: the "?" glyph
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"AE", 6, 1), 7);   // above 12

    int loaded = 0;
    for (std::size_t cut = 0; cut < font.size(); ++cut) {
        RkGeShx part;
        loaded += part.SetTxtFont(folder().c_str(),
                                  write("cut.shx", Bytes(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(cut)))
                                      .c_str());
        part.SetHzFont(folder().c_str(), write("big.shx", makeBigFont({{0xB0A1, {2, 0x10, 0}}}, 0)).c_str());
        std::vector<int> starts;
        std::vector<RkGePoint> points;
        part.GetTxtWidth(L"AEQ?", 6, 1);
        part.getLineStripe(L"AEQ?啊", 6, 1, starts, points, false);
        for (const int s : starts) ASSERT_LT(static_cast<std::size_t>(s), points.size());
    }
    EXPECT_EQ(loaded, 0) << "a cut unicode font lacks shapes its count announces";
}

// Fonts whose glyphs use arcs, polyarcs, subshapes (naming each other) and
// vertical-only codes, in each layout, damaged byte by byte: every glyph is
// drawn with finite points and strokes that start at points, and ends.
TEST_F(ShxTest, DamagedGlyphsOfEveryCodeAreDrawnSafely) {
    const std::vector<Glyph> glyphs = {
        {'?', {2, 0x30, 0}},
        {'A', {10, 2, 0x44, 11, 56, 28, 0, 3, 0x12, 0}},
        {'B', {12, 4, 0, 127, 13, 0, 4, 127, 0, 4, 0x81, 0, 0, 0}},
        {'C', {7, 'D', 5, 7, 'A', 6, 14, 9, 1, 1, 0, 0, 0}},
        {'D', {7, 'C', 7, 'C', 4, 9, 0x10, 3, 9, 0}},
    };
    const std::vector<Glyph> big = {
        {0x0001, {7, 1, 0x40, 0}},
        {0xB0A1, {7, 1, 7, 0, 1, 2, 0, 0, 8, 8, 10, 3, 0x00, 0}},
    };
    const Bytes fonts[] = {makeTextFont(glyphs, 6), makeUnicodeFont(glyphs, 6)};
    const Bytes bigFont = makeBigFont(big, 0, 2, 16);
    std::mt19937 random(fuzzSeed(20261221u));
    for (int round = 0, rounds = fuzzRounds(300); round < rounds; ++round) {
        SCOPED_TRACE(round);
        Bytes text = fonts[static_cast<std::size_t>(round) % 2];
        Bytes b = bigFont;
        if (round % 3 == 0) {
            text.resize(random() % text.size());
        } else {
            for (int k = 0; k < 4; ++k) {
                text[random() % text.size()] = static_cast<unsigned char>(random());
                b[random() % b.size()] = static_cast<unsigned char>(random());
            }
        }
        RkGeShx shx;
        shx.SetTxtFont(folder().c_str(), write("t.shx", text).c_str());
        shx.SetHzFont(folder().c_str(), write("b.shx", b).c_str());
        EXPECT_TRUE(std::isfinite(shx.GetHzWidth(L"ABCD啊", 6, 1)));
        std::vector<int> starts;
        std::vector<RkGePoint> points;
        shx.getLineStripe(L"ABCD啊?", 6, 1, starts, points, false);
        for (const int start : starts) ASSERT_LT(static_cast<std::size_t>(start), points.size());
        for (const RkGePoint& p : points) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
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
