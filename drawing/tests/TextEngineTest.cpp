#include "drawing/tests/TestFiles.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/TextEngine.h"

using drawing::CDC;
using drawing::TextEngine;
using platform::draw::DeviceKind;
using platform::draw::DrawContext;
using platform::draw::Point;
using viewtest::ShxShape;
using viewtest::recordsOf;
using viewtest::shapeDefinition;

namespace {

using Strokes = std::vector<std::pair<Point, Point>>;

// The single-byte test font: height 10; "A" a stroke 4 to the right;
// "?" a stroke 2 up, back down, advance 3; byte 0xB0 a stroke 1 up; "X" is
// replaced per test.
std::vector<ShxShape> baseShapes() {
    return {
        {65, shapeDefinition("A", {1, 0x40})},
        {63, shapeDefinition("Q", {1, 0x24, 2, 0x2C, 0x30})},
        {0xB0, shapeDefinition("L", {1, 0x14, 2, 0x1C})},
    };
}

class TextEngineTest : public viewtest::PinnedScreenTest {
protected:
    // Writes a font file and answers its name within the folder.
    std::string writeFont(const std::string& name, const std::string& bytes) {
        WriteBytes(m_folder.path() / name, bytes);
        return name;
    }
    // Loads the base single-byte font with an extra shape "X".
    void loadSingle(TextEngine& engine, const std::vector<int>& xCodes, int above = 10) {
        auto shapes = baseShapes();
        shapes.push_back({'X', shapeDefinition("X", xCodes)});
        ASSERT_EQ(engine.LoadShxFont(m_folder.text().c_str(), writeFont("TXT.SHX", viewtest::singleByteFont(above, shapes)).c_str()), 1);
    }
    // Loads a big font of height 10 with "啊" (B0 A1) a stroke 8 to the right.
    void loadBig(TextEngine& engine, std::vector<ShxShape> extra = {}, int ranges = 1) {
        std::vector<ShxShape> shapes = {{0xB0A1, shapeDefinition("G", {1, 0x80})}};
        shapes.insert(shapes.end(), extra.begin(), extra.end());
        ASSERT_EQ(engine.LoadBigFont(m_folder.text().c_str(),
                                     writeFont("HZTXT.SHX", viewtest::bigFont(7, 3, shapes, ranges)).c_str()),
                  1);
    }
    Strokes drawShx(TextEngine& engine, const char* text, float rotation = 0.0f, float widthFactor = 1.0f) {
        auto dc = DrawContext::createRecording(DeviceKind::Window, {});
        engine.DrawShxText(dc.get(), 100, 100, text, 10.0f, rotation, widthFactor, 1);
        return linesOf(*dc);
    }
    Strokes drawMixed(TextEngine& engine, const char* text) {
        auto dc = DrawContext::createRecording(DeviceKind::Window, {});
        engine.DrawMixedText(dc.get(), 100, 100, text, 10.0f, 0.0f, 1.0f, 1);
        return linesOf(*dc);
    }
    static Strokes linesOf(const DrawContext& dc) {
        Strokes lines;
        for (const auto& r : recordsOf(dc, "lineTo")) lines.emplace_back(r.points[0], r.points[1]);
        return lines;
    }

    TestFolder m_folder;
};

}  // namespace

TEST_F(TextEngineTest, ShapeCodes) {
    // A shape that calls itself: each level lowers its own pen and draws one
    // stroke, down to the nesting limit.
    Strokes selfNested;
    for (int i = 0; i <= 16; ++i) selfNested.push_back({{100 + i, 100}, {101 + i, 100}});
    struct Case {
        const char* what;
        std::vector<int> codes;
        Strokes lines;
    };
    const Case cases[] = {
        {"a vector before pen down only moves", {0x30, 1, 0x14}, {{{103, 100}, {103, 99}}}},
        // Two saves, two restores: back at the second save; the restore
        // itself does not move the clipping context's current point.
        {"save slot", {5, 0x20, 5, 0x20, 6, 6, 1, 0x10}, {{{104, 100}, {103, 100}}}},
        {"14 skips code 8 and its two bytes", {14, 8, 5, 5, 1, 0x10}, {{{100, 100}, {101, 100}}}},
        {"14 skips only code 7", {14, 7, 0x10, 1, 0x10}, {{{101, 100}, {102, 100}}}},
        {"4 multiplies", {4, 3, 1, 0x10}, {{{100, 100}, {103, 100}}}},
        {"3 divides, halves round away from zero", {3, 2, 1, 0x10}, {{{100, 100}, {101, 100}}}},
        {"3 by zero is ignored", {3, 0, 1, 0x10}, {{{100, 100}, {101, 100}}}},
        {"9 pairs up to (0, 0)", {1, 9, 2, 0, 0, 2, 0, 0, 0x10}, {{{100, 100}, {102, 100}}, {{102, 100}, {102, 98}}, {{102, 98}, {103, 98}}}},
        {"8 one step", {1, 8, 0xFE, 0x03}, {{{100, 100}, {98, 97}}}},
        {"arc code 10 is a zero-length vector", {1, 10, 0x10}, {{{100, 100}, {100, 100}}, {{100, 100}, {101, 100}}}},
        {"7 draws a subshape", {7, 65}, {{{100, 100}, {104, 100}}}},
        {"a subshape of itself ends", {1, 0x10, 7, 'X'}, selfNested},
    };
    for (const Case& c : cases) {
        TextEngine engine;
        loadSingle(engine, c.codes);
        EXPECT_EQ(drawShx(engine, "X"), c.lines) << c.what;
    }
}

TEST_F(TextEngineTest, RotationWidthFactorAndConsecutiveCharacters) {
    TextEngine engine;
    loadSingle(engine, {});
    EXPECT_EQ(drawShx(engine, "AA"), (Strokes{{{100, 100}, {104, 100}}, {{104, 100}, {108, 100}}}));
    EXPECT_EQ(drawShx(engine, "A", 90.0f), (Strokes{{{100, 100}, {100, 96}}}));
    EXPECT_EQ(drawShx(engine, "A", 0.0f, 2.0f), (Strokes{{{100, 100}, {108, 100}}}));
    auto dc = DrawContext::createRecording(DeviceKind::Window, {});
    engine.DrawShxTextAt(dc.get(), drawing::POINT{100, 100}, "A", 10.0f, float(M_PI / 2), 20.0f, 1);
    EXPECT_EQ(linesOf(*dc), (Strokes{{{100, 100}, {100, 92}}}));
    // Nothing for an empty or missing text.
    EXPECT_TRUE(drawShx(engine, "").empty());
    EXPECT_TRUE(drawShx(engine, nullptr).empty());
    EXPECT_EQ(engine.TextWidth("", 10, 1), 0.0f);
}

TEST_F(TextEngineTest, HeightsDefaultGlyphAndSecondLoad) {
    TextEngine engine;
    // Above-baseline 0 stands for 6; "A" is 4 units wide.
    loadSingle(engine, {}, 0);
    EXPECT_FLOAT_EQ(engine.TextWidth("A", 6.0f, 1.0f), 4.0f);
    EXPECT_FLOAT_EQ(engine.TextWidth("AA", 12.0f, 0.5f), 8.0f);
    // An undefined code takes "?" (advance 3).
    EXPECT_FLOAT_EQ(engine.TextWidth("C", 6.0f, 1.0f), 3.0f);

    // A second load is refused and the first font stays.
    const std::string other = writeFont("OTHER.SHX", viewtest::singleByteFont(10, {{65, shapeDefinition("A", {0x10})}}));
    EXPECT_EQ(engine.LoadShxFont(m_folder.text().c_str(), other.c_str()), 0);
    EXPECT_FLOAT_EQ(engine.TextWidth("A", 6.0f, 1.0f), 4.0f);

    // Without shape 63 every undefined code takes the first shape of the data.
    TextEngine noQuestion;
    const std::string plain =
        writeFont("PLAIN.SHX", viewtest::singleByteFont(10, {{66, shapeDefinition("B", {0x50})}, {65, shapeDefinition("A", {0x40})}}));
    ASSERT_EQ(noQuestion.LoadShxFont(m_folder.text().c_str(), plain.c_str()), 1);
    EXPECT_FLOAT_EQ(noQuestion.TextWidth("Z", 10.0f, 1.0f), 5.0f);

    // The big font's height bytes adding up to 0 stand for 16.
    TextEngine big;
    loadSingle(big, {});
    ASSERT_EQ(big.LoadBigFont(m_folder.text().c_str(),
                              writeFont("ZERO.SHX", viewtest::bigFont(0, 0, {{0xB0A1, shapeDefinition("G", {0x80})}})).c_str()),
              1);
    EXPECT_FLOAT_EQ(big.TextWidthBig("\xB0\xA1", 16.0f, 1.0f), 8.0f);
}

TEST_F(TextEngineTest, MixedTexts) {
    TextEngine engine;
    loadSingle(engine, {});
    loadBig(engine);
    const Strokes a{{{100, 100}, {104, 100}}};
    struct Case {
        const char* what;
        const char* text;
        Strokes lines;
    };
    const Case cases[] = {
        {"double-byte glyph", "\xB0\xA1", {{{100, 100}, {108, 100}}}},
        {"single then double", "A\xB0\xA1", {{{100, 100}, {104, 100}}, {{104, 100}, {112, 100}}}},
        // A lead byte followed by a single byte: "?" once, the B is consumed.
        {"lone lead byte inside", "A\xB0" "B", {{{100, 100}, {104, 100}}, {{104, 100}, {104, 98}}}},
        // A lead byte at the end is drawn through the single-byte table.
        {"lone lead byte at the end", "A\xB0", {{{100, 100}, {104, 100}}, {{104, 100}, {104, 99}}}},
        {"missing double-byte glyph", "\xB0\xA2", {{{100, 100}, {100, 98}}, {{103, 100}, {103, 98}}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(drawMixed(engine, c.text), c.lines) << c.what;

    EXPECT_FLOAT_EQ(engine.TextWidthBig("\xB0\xA2", 10, 1), 2 * engine.TextWidth("?", 10, 1));
    EXPECT_FLOAT_EQ(engine.TextWidthBig("A\xB0\xA1", 10, 1), 12.0f);
    EXPECT_FLOAT_EQ(engine.TextWidthBig("A\xB0" "B", 10, 1), 7.0f);
    EXPECT_FLOAT_EQ(engine.TextWidthBig("", 10, 1), 0.0f);
}

TEST_F(TextEngineTest, BigFontSubshapesAndEscapeRanges) {
    TextEngine engine;
    loadSingle(engine, {});
    // Glyph B0A3 calls big-font shape 5 (a stroke 2 up); B0A4 calls the
    // missing shape 6: "?" twice.
    loadBig(engine,
            {{5, shapeDefinition("S", {1, 0x24})},
             {0xB0A3, shapeDefinition("H", {7, 5})},
             {0xB0A4, shapeDefinition("I", {7, 6})}},
            2);
    EXPECT_EQ(drawMixed(engine, "\xB0\xA1"), (Strokes{{{100, 100}, {108, 100}}}));
    EXPECT_EQ(drawMixed(engine, "\xB0\xA3"), (Strokes{{{100, 100}, {100, 98}}}));
    EXPECT_EQ(drawMixed(engine, "\xB0\xA4"), (Strokes{{{100, 100}, {100, 98}}, {{103, 100}, {103, 98}}}));
    EXPECT_FLOAT_EQ(engine.TextWidthBig("\xB0\xA4", 10, 1), 6.0f);
}

TEST_F(TextEngineTest, UnsoundFontsAreRefusedOrCutShort) {
    std::string good = viewtest::singleByteFont(10, baseShapes());
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string hugeCount = good;
    hugeCount[28] = char(0xFF);
    hugeCount[29] = char(0x7F);
    std::string shortInfo = good;
    shortInfo[32] = 2;
    const Case refused[] = {
        {"empty file", ""},
        {"header only", good.substr(0, 30)},
        {"index beyond the file", hugeCount},
        {"font description shorter than its height bytes", shortInfo},
        {"data cut inside the index", good.substr(0, 40)},
    };
    for (const Case& c : refused) {
        TextEngine engine;
        EXPECT_EQ(engine.LoadShxFont(m_folder.text().c_str(), writeFont("BAD.SHX", c.bytes).c_str()), 0) << c.what;
        EXPECT_EQ(engine.IsShxFontLoaded(), 0);
    }
    TextEngine missing;
    EXPECT_EQ(missing.LoadShxFont(m_folder.text().c_str(), "NOSUCH.SHX"), 0);
    EXPECT_EQ(missing.TextWidth("A", 10, 1), 0.0f);

    // A last shape cut inside an operand stops at the data's end.
    auto shapes = baseShapes();
    shapes.push_back({'Z', std::string("Z\0\x01\x08\x05", 5)});
    TextEngine cut;
    ASSERT_EQ(cut.LoadShxFont(m_folder.text().c_str(), writeFont("CUT.SHX", viewtest::singleByteFont(10, shapes)).c_str()), 1);
    EXPECT_TRUE(drawShx(cut, "Z").empty());
    EXPECT_FLOAT_EQ(cut.TextWidth("ZA", 10, 1), 4.0f);

    // Big fonts: no font-description entry, or an index beyond the file.
    std::string big = viewtest::bigFont(7, 3, {{0xB0A1, shapeDefinition("G", {1, 0x80})}});
    std::string noInfo = big;
    noInfo[31 + 4 + 2] = 0;  // the first entry's length
    noInfo[31 + 4 + 3] = 0;
    std::string longIndex = big;
    longIndex[27] = char(0xFF);
    for (const std::string& bytes : {noInfo, longIndex, big.substr(0, 34)}) {
        TextEngine engine;
        EXPECT_EQ(engine.LoadBigFont(m_folder.text().c_str(), writeFont("BADBIG.SHX", bytes).c_str()), 0);
    }
    // A glyph whose offset lies beyond the file is missing: "?" twice.
    std::string farGlyph = big;
    const std::size_t entry = 31 + 4 + 8;
    farGlyph[entry + 4] = char(0xFF);
    farGlyph[entry + 5] = char(0xFF);
    TextEngine far;
    loadSingle(far, {});
    ASSERT_EQ(far.LoadBigFont(m_folder.text().c_str(), writeFont("FAR.SHX", farGlyph).c_str()), 1);
    EXPECT_FLOAT_EQ(far.TextWidthBig("\xB0\xA1", 10, 1), 6.0f);
}

TEST_F(TextEngineTest, UnloadKeepsNothing) {
    TextEngine engine;
    loadSingle(engine, {});
    loadBig(engine);
    engine.UnloadFonts();
    EXPECT_EQ(engine.IsShxFontLoaded(), 0);
    EXPECT_EQ(engine.IsBigFontLoaded(), 0);
    EXPECT_EQ(engine.TextWidthBig("\xB0\xA1", 10, 1), 0.0f);
    EXPECT_TRUE(drawMixed(engine, "A").empty());
    // A font can be loaded again afterwards.
    loadSingle(engine, {});
    EXPECT_FLOAT_EQ(engine.TextWidth("A", 10, 1), 4.0f);
}

TEST_F(TextEngineTest, StrokesAreClippedToTheScreen) {
    TextEngine engine;
    loadSingle(engine, {});
    auto dc = DrawContext::createRecording(DeviceKind::Window, {});
    engine.DrawShxText(dc.get(), 1918, 100, "A", 10.0f, 0.0f, 1.0f, 1);
    EXPECT_EQ(linesOf(*dc), (Strokes{{{1918, 100}, {1920, 100}}}));
    dc->clearRecords();
    engine.DrawShxText(dc.get(), 1000000, 1000000, "AAAA", 10.0f, 0.0f, 1.0f, 1);
    EXPECT_TRUE(dc->records().empty());
}
