#include "tablekit/grid/DrawScriptText.h"

#include "KitTestSupport.h"

#include <algorithm>

using namespace tablekit;
using namespace platform::draw;

namespace {

class DrawScriptTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        image = QImage(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        dc = std::make_unique<DrawContext>(&image);
        normal = defaultLogFont();
        small = normal;
        small.height = normal.height * 3 / 4;
    }
    // The extent of a text in a font.
    Size Extent(const LogFont& font, const std::string& text) {
        const Font old = dc->selectFont(Font::create(font));
        const Size size = dc->textExtent(text);
        dc->selectFont(old);
        return size;
    }
    Size Measure(const std::string& text) { return DrawScriptText(dc.get(), 0, 0, text, 0, &normal, 0); }

    QImage image;
    std::unique_ptr<DrawContext> dc;
    LogFont normal;
    LogFont small;
};

}  // namespace

TEST_F(DrawScriptTextTest, SubscriptRunAddsItsSmallWidthOnTheLine) {
    const Size size = Measure("H`2~O");
    EXPECT_EQ(size.cx, Extent(normal, "H").cx + Extent(small, "2").cx + Extent(normal, "O").cx);
    EXPECT_EQ(size.cy, Extent(normal, "O").cy);
    const Size superscript = Measure("m^3~");
    EXPECT_EQ(superscript.cx, std::max(Extent(normal, "好").cx, Extent(normal, "m").cx + Extent(small, "3").cx));
    EXPECT_EQ(superscript.cy, Extent(normal, "m").cy);
}

TEST_F(DrawScriptTextTest, SizesOfLinesAndEdges) {
    const int lineHeight = Extent(normal, "A").cy;
    const int fullWidth = Extent(normal, "好").cx;
    struct Case {
        std::string text;
        Size expected;
    } cases[] = {
        {"", {0, 0}},
        {"1", {fullWidth, lineHeight}},  // never narrower than one full-width character
        {"a\n\nb", {fullWidth, 3 * lineHeight}},  // an empty line is as high as "好"
        {"abc\n", {std::max(fullWidth, Extent(normal, "abc").cx), lineHeight}},
        // The widest line sets the width, also when a narrower one holds a run.
        {"WWWWWWWW\nm^3~", {Extent(normal, "WWWWWWWW").cx, 2 * lineHeight}},
        // A text ending in a mark still closes its last line.
        {"WWWW^3", {Extent(normal, "WWWW").cx + Extent(small, "3").cx, lineHeight}},
        {"WWWW^3~", {Extent(normal, "WWWW").cx + Extent(small, "3").cx, lineHeight}},
        {"WWWW^", {Extent(normal, "WWWW").cx, lineHeight}},
        // A doubled mark is one literal mark in the normal font.
        {"WW``WW", {Extent(normal, "WW").cx + Extent(normal, "`WW").cx, lineHeight}},
        {"WW^^WW", {Extent(normal, "WW").cx + Extent(normal, "^WW").cx, lineHeight}},
        // A tilde outside a run is a literal, also on the line after an unclosed run.
        {"W~W", {std::max(fullWidth, Extent(normal, "W~W").cx), lineHeight}},
        {"WW^2\n~WWWWWW", {Extent(normal, "~WWWWWW").cx, 2 * lineHeight}},
        // Mark bytes inside double-byte characters are no marks.
        {"癭癪皛WW", {Extent(normal, "癭癪皛WW").cx, lineHeight}},
    };
    for (const Case& c : cases) EXPECT_EQ(Measure(c.text), c.expected) << c.text;
    EXPECT_EQ(DrawScriptText(nullptr, 0, 0, "abc", 0, &normal, 1), (Size{0, 0}));
}

TEST_F(DrawScriptTextTest, SubscriptsSitLowAndSuperscriptsHighAndTheContextIsRestored) {
    dc->setBkMode(OPAQUE);
    dc->setTextColor(rgb(1, 2, 3));
    const Font before = Font::create(normal);
    dc->selectFont(before);
    const int xWidth = Extent(normal, "x").cx;
    const int right = xWidth + 1;  // ink of the run lies right of this column
    auto runInk = [&](const std::string& text) {
        image.fill(Qt::white);
        DrawScriptText(dc.get(), 0, 0, text, rgb(0, 0, 0), &normal, 1);
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = right; x < 60; ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    };
    const QRect low = runInk("x`2~");
    const QRect high = runInk("x^2~");
    ASSERT_FALSE(low.isEmpty());
    ASSERT_FALSE(high.isEmpty());
    EXPECT_GT(low.top(), high.top());
    EXPECT_GT(low.bottom(), high.bottom());
    // Drawing off leaves the picture alone.
    image.fill(Qt::white);
    DrawScriptText(dc.get(), 0, 0, "x`2~", rgb(0, 0, 0), &normal, 0);
    EXPECT_EQ(image.pixel(right + 2, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(dc->bkMode(), OPAQUE);
    EXPECT_EQ(dc->textColor(), rgb(1, 2, 3));
    EXPECT_EQ(dc->font(), before);
}
