/*
 * Checks which typeface a text style resolves to and how wide text comes out, with and without
 * stroke fonts loaded. Each test starts from a new drawing holding three styles and an engine
 * without fonts; loadFonts then writes two small font files and loads them. Because the engine is
 * a global shared by the tests, its state has to be set before each measurement.
 */
#include "drawing/model/AcadDimension.h"
#include "drawing/model/Dxf.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/TestFiles.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/TextEngine.h"
#include "drawing/view/TextMeasure.h"

using drawing::DXF;
using drawing::HasDoubleByteChar;
using drawing::MeasureTextWidth;
using drawing::StyleTrueTypeFace;
using viewtest::shapeDefinition;

namespace {

class TextMeasureTest : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        viewtest::ensureGuiApplication();
        // Fonts left in the global engine would change the results of the no-fonts cases, so they
        // are dropped both before and after each test.
        drawing::g_textEngine.UnloadFonts();
        m_drawing.NewDxf();
        m_drawing.AddStyle("HEI", "黑体", "", 0.0, 1.0);
        m_drawing.AddStyle("FS", "仿宋_gb2312", "", 0.0, 1.0);
        m_drawing.AddStyle("SHX", "txt", "hztxt", 0.0, 1.0);
    }
    void TearDown() override {
        drawing::g_textEngine.UnloadFonts();
        DxfTest::TearDown();
    }
    // Writes TXT.SHX ("A" 4 wide, "?" 3 wide, height 10) and HZTXT.SHX ("啊"
    // 8 wide, height 10) and loads them into the module's engine.
    void loadFonts() {
        WriteBytes(m_folder.path() / "TXT.SHX",
                   viewtest::singleByteFont(10, {{65, shapeDefinition("A", {1, 0x40})}, {63, shapeDefinition("Q", {0x30})}}));
        WriteBytes(m_folder.path() / "HZTXT.SHX", viewtest::bigFont(7, 3, {{0xB0A1, shapeDefinition("G", {1, 0x80})}}));
        EXPECT_EQ(drawing::LoadShxFonts(m_folder.text()), 1);
        // A failed ASSERT here only returns from loadFonts; the calling test carries on.
        ASSERT_EQ(drawing::g_textEngine.IsShxFontLoaded(), 1);
        ASSERT_EQ(drawing::g_textEngine.IsBigFontLoaded(), 1);
    }
    // Gives null for an unknown name. The pointer leads into m_drawing's styles, so fetch it again
    // after adding one.
    const drawing::ACAD_STYLE* style(const char* name) {
        const int index = m_drawing.FindStyleIndex(name);
        return index >= 0 ? &m_drawing.styles[std::size_t(index)] : nullptr;
    }

    DXF m_drawing;
    TestFolder m_folder;
};

}  // namespace

TEST_F(TextMeasureTest, HasDoubleByteChar) {
    EXPECT_EQ(HasDoubleByteChar("abc"), 0);
    EXPECT_EQ(HasDoubleByteChar(""), 0);
    EXPECT_EQ(HasDoubleByteChar(nullptr), 0);
    // 0xA1 is the lowest byte that counts as part of a double-byte character; 0xA0 does not.
    EXPECT_EQ(HasDoubleByteChar("a\xA1"), 1);
    EXPECT_EQ(HasDoubleByteChar("a\xA0"), 0);
}

TEST_F(TextMeasureTest, StyleTrueTypeFaceChoosesTheWindowsFace) {
    struct Case {
        const char* style;
        bool fontsLoaded;
        int result;
        const char* face;
    };
    // A result of 1 means the text is drawn with the Windows face. The stroke style returns 0 once
    // its fonts are loaded, but the face name is still filled in.
    const Case cases[] = {
        {"HEI", false, 1, "黑体"},
        // Lower-case letters match, the Chinese bytes are left alone.
        {"FS", false, 1, "仿宋_GB2312"},
        {"SHX", false, 1, "宋体"},
        {"HEI", true, 1, "黑体"},
        {"SHX", true, 0, "宋体"},
    };
    // Every row sets the engine state it needs, so rows can be reordered or added freely.
    for (const Case& c : cases) {
        if (c.fontsLoaded) {
            loadFonts();
        } else {
            drawing::g_textEngine.UnloadFonts();
        }
        std::string face;
        EXPECT_EQ(StyleTrueTypeFace(style(c.style), &face), c.result) << c.style;
        EXPECT_EQ(face, c.face) << c.style;
    }
}

TEST_F(TextMeasureTest, WidthsByStyleAndFonts) {
    struct Case {
        const char* what;
        bool fontsLoaded;
        const char* text;
        const char* style;
        float width;
    };
    // At height 10 the loaded shapes keep their drawn widths, so "AA" is (4 + 4) * 0.5 = 4 and the
    // mixed text (4 + 8) * 0.5 = 6. Windows faces use an estimate instead: 1.4 * 2 * 10 * 0.5 *
    // 1.015 / 2 = 7.105.
    const Case cases[] = {
        {"empty text", false, "", "HEI", 0.0f},
        {"no style, no fonts", false, "AA", nullptr, 0.0f},
        {"stroke style, no fonts: drawn with a Windows face", false, "AA", "SHX", float(1.4 * 2 * 10 * 0.5 * 1.015 / 2)},
        {"Windows face", false, "AA", "HEI", float(1.42 * 2 * 10 * 0.5 * 1.015 / 2)},
        // The estimate classes the style's font file as written: "gb" is not "GB".
        {"Windows face with fonts loaded", true, "AA", "FS", float(1.4 * 2 * 10 * 0.5 * 1.015 / 2)},
        {"stroke style with fonts", true, "AA", "SHX", 4.0f},
        {"no style with fonts", true, "AA", nullptr, 4.0f},
        {"mixed text with fonts", true, "A\xB0\xA1", "SHX", 6.0f},
        // A negative width factor measures as its size.
        {"empty text with fonts", true, "", "SHX", 0.0f},
    };
    for (const Case& c : cases) {
        if (c.fontsLoaded) {
            loadFonts();
        } else {
            drawing::g_textEngine.UnloadFonts();
        }
        EXPECT_NEAR(MeasureTextWidth(&m_drawing, c.text, 10.0f, -0.5f, c.style), c.width, 1e-4) << c.what;
    }
    // None of these cases, not even a null style name, may raise a message box.
    EXPECT_TRUE(m_boxes->messageBoxes().empty());
}

TEST_F(TextMeasureTest, MissingStyleIsReportedAndMeasuredWithTheEngine) {
    // The fallback for an unknown style measures with the loaded stroke fonts, so they must be
    // present for the width of 4.
    loadFonts();
    EXPECT_FLOAT_EQ(MeasureTextWidth(&m_drawing, "A", 10.0f, 1.0f, "NOPE"), 4.0f);
    EXPECT_NE(Notes().find("找不到字型NOPE!"), std::string::npos);
    // Without a drawing there is no style to look up, and the engine measures the text just the
    // same.
    EXPECT_FLOAT_EQ(MeasureTextWidth(nullptr, "A", 10.0f, 1.0f, "NOPE"), 4.0f);
    EXPECT_EQ(MeasureTextWidth(&m_drawing, nullptr, 10.0f, 1.0f, nullptr), 0.0f);
}

TEST_F(TextMeasureTest, DimensionTextsAreMeasuredWithTheStrokeFont) {
    // No style is passed, so there is no Windows estimate to fall back on: the width is 0 until
    // fonts are loaded, then 2 * 4 * 0.75 = 6.
    EXPECT_EQ(drawing::DimensionTextWidth("AA", 10.0f, 1.0f), 0.0f);
    loadFonts();
    EXPECT_FLOAT_EQ(drawing::DimensionTextWidth("AA", 10.0f, 0.75f), 6.0f);
}
