// Dimension texts, text positions and directions as DXF means them, in the
// blocks built for the dimensions of files another program (ezdxf) wrote
// (make_dimension_text_files.py in the data folder writes them), for the
// saves of such drawings read back, and for odd values. Then the sizes of
// such dimensions at their styles' scale (DIMSCALE) and with their own
// overrides (make_dimension_scale_files.py writes those files).

#include "DxfTestSupport.h"
#include "TestFiles.h"
#include "ViewTestSupport.h"

#include "drawing/view/TextEngine.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace drawing;

// The tests stand in the helpers' namespace, so that its names come before
// those of the other test files built into the same unit.
namespace dimension_texts {

const char* const kTextFiles[] = {"dimension_texts_r12.dxf", "dimension_texts_r2000.dxf"};

// What the block of each dimension of the files shows, in file order:
// "-" for no text. R12 has no group for DIMDEC, so there every style takes
// DXF's 2 decimals.
struct ShownText {
    const char* what;
    const char* r2000;
    const char* r12;
};
const ShownText kShownTexts[] = {
    {"DIMDEC 3, zeros kept", "12.400", "12.40"},
    {"DIMDEC 3, trailing zeros left out", "12.5", "12.5"},
    {"leading zero left out", ".50", ".50"},
    {"leading and trailing zeros left out", ".5", ".5"},
    {"rounded to 0.25", "12.50", "12.50"},
    {"DIMPOST <> m", "12.4 m", "12.40 m"},
    {"DIMPOST suffix", "12.4mm", "12.40mm"},
    {"DIMLFAC 10", "12.4", "12.4"},
    {"no group 1", "12.4", "12.4"},
    {"<>", "12.4", "12.4"},
    {"L=<> m", "L=12.4 m", "L=12.4 m"},
    {"one space", "-", "-"},
    {"<> x <>", "12.4 x <>", "12.4 x <>"},
    {"unterminated <>", "L=<", "L=<"},
    {"moved text", "12.4", "12.4"},
    {"DIMLFAC 2 of the dimension", "12.4", "12.4"},
    {"aligned without group 50", "10", "10"},
    {"aligned with group 50", "10", "10"},
    {"radius", "R5", "R5"},
    {"radius, moved text", "R5", "R5"},
    {"angular", "90%%d", "90%%d"},
    {"angular, moved text", "90%%d", "90%%d"},
};

// The tests of text places measure texts with a stroke font whose printable
// characters are all 4 units wide at height 10 (1 at the height 2.5 of the
// files' texts), so that a longer text is wider.
class DimensionTextPlaceTest : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        std::vector<viewtest::ShxShape> shapes;
        for (int c = 32; c < 127; ++c) shapes.push_back({c, viewtest::shapeDefinition("C", {1, 0x40})});
        WriteBytes(m_fonts.path() / "TXT.SHX", viewtest::singleByteFont(10, shapes));
        g_textEngine.UnloadFonts();
        ASSERT_EQ(g_textEngine.LoadShxFont(m_fonts.text().c_str(), "TXT.SHX"), 1);
        ASSERT_FLOAT_EQ(DimensionTextWidth("12.4", 2.5f, 1.0f), 4.0f);
    }
    void TearDown() override {
        g_textEngine.UnloadFonts();
        DxfTest::TearDown();
    }

    TestFolder m_fonts;
};

std::vector<const ACAD_DIMENSION*> dimensionsOf(const DXF& drawing) {
    std::vector<const ACAD_DIMENSION*> found;
    for (const auto& entity : drawing.entities)
        if (entity->GetType() == kAcadDimension) found.push_back(static_cast<const ACAD_DIMENSION*>(entity.get()));
    return found;
}

const ACAD_BLOCK& blockOf(const DXF& drawing, const ACAD_DIMENSION& dim) {
    const ACAD_BLOCK* block = drawing.FindBlockByName(dim.blockName.c_str());
    if (block == nullptr) throw std::runtime_error("no block " + dim.blockName);
    return *block;
}

template <class T>
std::vector<const T*> entitiesOf(const ACAD_BLOCK& block, int type) {
    std::vector<const T*> found;
    for (const auto& entity : block.entities)
        if (entity->GetType() == type) found.push_back(static_cast<const T*>(entity.get()));
    return found;
}

// The text of a block, "-" when it has none.
std::string shownIn(const ACAD_BLOCK& block) {
    const auto texts = entitiesOf<ACAD_TEXT>(block, kAcadText);
    if (texts.size() > 1) return "more than one text";
    return texts.empty() ? "-" : texts.front()->text;
}

// The middle point of a text drawn from its insertion point (the left end
// of its baseline): half its width along it, half its height across.
DxfPoint3 middleOf(const ACAD_TEXT& text) {
    const double w = DimensionTextWidth(text.text, float(text.height), float(text.widthFactor));
    const double a = text.rotation * M_PI / 180.0;
    const double hx = w / 2, hy = text.height / 2;
    return {text.insertion.x + hx * std::cos(a) - hy * std::sin(a),
            text.insertion.y + hx * std::sin(a) + hy * std::cos(a), 0.0};
}

// The file read and merged into a new drawing, which builds the blocks of
// its dimensions.
void readAndMerge(const std::string& path, DXF& source, DXF& target) {
    source.NewDxf();
    ASSERT_EQ(source.ReadDxfFile(path.c_str()), 1) << path;
    target.NewDxf();
    ASSERT_EQ(target.MergeDrawing(source, nullptr, nullptr, nullptr), 1);
}

// The texts of the merged drawing's dimension blocks, in order.
std::vector<std::string> shownTexts(const DXF& merged) {
    std::vector<std::string> texts;
    for (const ACAD_DIMENSION* dim : dimensionsOf(merged)) texts.push_back(shownIn(blockOf(merged, *dim)));
    return texts;
}

std::vector<std::string> wantedTexts(bool r12) {
    std::vector<std::string> texts;
    for (const ShownText& shown : kShownTexts) texts.emplace_back(r12 ? shown.r12 : shown.r2000);
    return texts;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `text` with the first `from` after the marks (each found after the one
// before) replaced by `to`; throws when one is missing.
std::string replacedAfter(std::string text, std::initializer_list<const char*> marks, const std::string& from,
                          const std::string& to) {
    std::size_t at = 0;
    for (const char* mark : marks)
        if (at != std::string::npos) at = text.find(mark, at);
    if (at != std::string::npos) at = text.find(from, at);
    if (at == std::string::npos) throw std::runtime_error("no " + from);
    return text.replace(at, from.size(), to);
}

// Whether every point of the block's lines, texts, solids and references is
// a number.
bool allFinite(const ACAD_BLOCK& block) {
    std::vector<DxfPoint3> points;
    for (const auto& entity : block.entities) {
        switch (entity->GetType()) {
            case kAcadLine: {
                const auto& line = static_cast<const ACAD_LINE&>(*entity);
                points.insert(points.end(), {line.start, line.end});
                break;
            }
            case kAcadText: points.push_back(static_cast<const ACAD_TEXT&>(*entity).insertion); break;
            case kAcadSolid: {
                const auto& solid = static_cast<const ACAD_SOLID&>(*entity);
                points.insert(points.end(), std::begin(solid.corners), std::end(solid.corners));
                break;
            }
            case kAcadInsert: points.push_back(static_cast<const ACAD_INSERT&>(*entity).insertPoint); break;
            default: break;
        }
    }
    for (const DxfPoint3& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

TEST_F(DimensionTextPlaceTest, DimensionsOfOtherProgramsShowTheirTextsAsTheFileMeansThem) {
    for (const char* name : kTextFiles) {
        SCOPED_TRACE(name);
        const bool r12 = std::string(name).find("r12") != std::string::npos;
        DXF source, merged;
        ASSERT_NO_FATAL_FAILURE(readAndMerge(dataFile(name), source, merged));
        const std::vector<std::string> shown = shownTexts(merged);
        const std::vector<std::string> wanted = wantedTexts(r12);
        ASSERT_EQ(shown.size(), wanted.size());
        for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], wanted[i]) << kShownTexts[i].what;

        // The dimensions keep the texts they were read with.
        const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(merged);
        EXPECT_EQ(dims[8]->text, "");
        EXPECT_EQ(dims[9]->text, "<>");
        EXPECT_EQ(dims[10]->text, "L=<> m");
        EXPECT_EQ(dims[11]->text, " ");

        // The measured texts are as high as the style's text and as wide as
        // they are long: a longer text stands further left of the middle.
        const ACAD_BLOCK& plain = blockOf(merged, *dims[9]);
        const ACAD_BLOCK& labelled = blockOf(merged, *dims[10]);
        const ACAD_TEXT& plainText = *entitiesOf<ACAD_TEXT>(plain, kAcadText).at(0);
        const ACAD_TEXT& labelledText = *entitiesOf<ACAD_TEXT>(labelled, kAcadText).at(0);
        EXPECT_EQ(plainText.height, 2.5);
        EXPECT_NEAR(middleOf(plainText).x, 6.2, 1e-4);
        EXPECT_NEAR(middleOf(labelledText).x, 6.2, 1e-4);
        // "L=12.4 m" is 4 characters longer than "12.4": half as much further left.
        const double character = DimensionTextWidth("1", 2.5f, float(plainText.widthFactor));
        EXPECT_GT(character, 0.0);
        EXPECT_NEAR(plainText.insertion.x - labelledText.insertion.x, 2 * character, 1e-4);
        // A suppressed text leaves the lines and arrows.
        EXPECT_EQ(blockOf(merged, *dims[11]).entities.size(), plain.entities.size() - 1);
    }
}

TEST_F(DimensionTextPlaceTest, DimensionTextsTheUserMovedStandWhereTheFileSays) {
    // The rotated, radius and angular dimensions whose texts were moved
    // (flag 128) have them centred on their group 11; the same dimensions
    // with their texts in place keep the places the builders give.
    struct Moved {
        std::size_t index;
        double x, y;
    };
    const Moved moved[] = {{14, 4.0, -138.0}, {19, 41.0, -188.0}, {21, 85.0, -185.0}};
    for (const char* name : kTextFiles) {
        SCOPED_TRACE(name);
        DXF source, merged;
        ASSERT_NO_FATAL_FAILURE(readAndMerge(dataFile(name), source, merged));
        const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(merged);
        for (const Moved& m : moved) {
            SCOPED_TRACE(m.index);
            EXPECT_EQ(dims.at(m.index)->dimType & 128, 128);
            const ACAD_TEXT& text = *entitiesOf<ACAD_TEXT>(blockOf(merged, *dims[m.index]), kAcadText).at(0);
            const DxfPoint3 middle = middleOf(text);
            EXPECT_NEAR(middle.x, m.x, 1e-4);
            EXPECT_NEAR(middle.y, m.y, 1e-4);
        }
        // In place: the rotated dimension's text over the middle of its line
        // at y = -93 (the gap 0.625 above it), the radius one along its line
        // to (53, -196), not where group 11 says.
        const ACAD_TEXT& inPlace = *entitiesOf<ACAD_TEXT>(blockOf(merged, *dims[9]), kAcadText).at(0);
        EXPECT_NEAR(inPlace.insertion.y, -93.0 + 0.625, 1e-4);
        EXPECT_NEAR(middleOf(inPlace).x, 6.2, 1e-4);
        const ACAD_TEXT& radius = *entitiesOf<ACAD_TEXT>(blockOf(merged, *dims[18]), kAcadText).at(0);
        EXPECT_NEAR(radius.rotation, std::atan2(4.0, 3.0) * 180.0 / M_PI, 1e-4);
        EXPECT_GT(std::hypot(middleOf(radius).x - dims[18]->point11.x, middleOf(radius).y - dims[18]->point11.y), 1.0);

        // A merge that moves the drawing moves the moved texts with it.
        DXF shifted;
        shifted.NewDxf();
        ASSERT_EQ(shifted.MergeDrawingAt(source, 100, 50, 0, 0, 0), 1);
        const std::vector<const ACAD_DIMENSION*> shiftedDims = dimensionsOf(shifted);
        const ACAD_TEXT& text = *entitiesOf<ACAD_TEXT>(blockOf(shifted, *shiftedDims.at(14)), kAcadText).at(0);
        EXPECT_NEAR(middleOf(text).x, 104.0, 1e-3);
        EXPECT_NEAR(middleOf(text).y, -88.0, 1e-3);
    }
}

TEST_F(DxfTest, AlignedDimensionsOfOtherProgramsRunAlongTheirPoints) {
    // Both aligned dimensions measure (x, -200)-(x + 6, -192), 10 long at
    // 53.13 degrees, their line 2 off; the second one's group 50 (30
    // degrees) is not theirs to use.
    const double direction = std::atan2(8.0, 6.0);
    for (const char* name : kTextFiles) {
        SCOPED_TRACE(name);
        DXF source, merged;
        ASSERT_NO_FATAL_FAILURE(readAndMerge(dataFile(name), source, merged));
        const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(merged);
        for (std::size_t index : {16u, 17u}) {
            const ACAD_DIMENSION& dim = *dims.at(index);
            SCOPED_TRACE(index);
            ASSERT_EQ(dim.Kind(), 1);
            const ACAD_BLOCK& block = blockOf(merged, dim);
            const auto lines = entitiesOf<ACAD_LINE>(block, kAcadLine);
            ASSERT_EQ(lines.size(), 3u);
            // The dimension line: 10 long, along the points, 2 off their line.
            const ACAD_LINE& line = *lines[2];
            EXPECT_NEAR(std::hypot(line.end.x - line.start.x, line.end.y - line.start.y), 10.0, 1e-4);
            EXPECT_NEAR(std::atan2(line.end.y - line.start.y, line.end.x - line.start.x), direction, 1e-5);
            const double across = std::fabs(-(line.start.x - dim.point13.x) * std::sin(direction) +
                                            (line.start.y - dim.point13.y) * std::cos(direction));
            EXPECT_NEAR(across, 2.0, 1e-4);
            // Each extension line starts DIMEXO (0.625) from its point.
            const double p[2][2] = {{dim.point13.x, dim.point13.y}, {dim.point14.x, dim.point14.y}};
            for (int i = 0; i < 2; ++i) {
                const ACAD_LINE& extension = *lines[std::size_t(i)];
                const double d0 = std::hypot(extension.start.x - p[i][0], extension.start.y - p[i][1]);
                const double d1 = std::hypot(extension.end.x - p[i][0], extension.end.y - p[i][1]);
                EXPECT_NEAR(std::min(d0, d1), 0.625, 1e-4) << "extension line " << i;
            }
            const ACAD_TEXT& text = *entitiesOf<ACAD_TEXT>(block, kAcadText).at(0);
            EXPECT_NEAR(text.rotation, direction * 180.0 / M_PI, 1e-4);
        }
    }
}

TEST_F(DxfTest, AlignedDimensionsOfRealFilesRunAlongTheirPoints) {
    // Aligned dimensions of other programs' files without group 50 or 1:
    // the shared R12 sample's two, slanting, and the R2013 file's one in
    // its model space, 10 long. Built with the file's own styles (a merge
    // into a drawing of the same tables does it), their lines run along
    // their points and show the measured length (the styles' DIMLFAC is 1)
    // to the styles' decimals. (A merge into a new drawing takes the new
    // drawing's STANDARD style, whose arrow block the sample lacks, and
    // keeps the file's blocks.)
    struct RealFile {
        const char* name;
        int aligned;
    };
    const RealFile files[] = {{"sample_AC1009_ascii.dxf", 2}, {"dimension_in_block.dxf", 1}};
    const std::filesystem::path folder = dxfFixtureFolder();
    if (folder.empty()) GTEST_SKIP() << "no shared DXF fixtures";
    for (const RealFile& file : files) {
        SCOPED_TRACE(file.name);
        DXF source;
        source.NewDxf();
        ASSERT_EQ(source.ReadDxfFile((folder / file.name).string().c_str()), 1);
        int aligned = 0;
        for (const ACAD_DIMENSION* read : dimensionsOf(source)) {
            if (read->Kind() != 1) continue;
            SCOPED_TRACE(read->blockName);
            ++aligned;
            ACAD_DIMENSION dim = *read;
            dim.blockName = "*D" + std::to_string(1000 + aligned);
            ASSERT_EQ(BuildDimensionBlock(source, dim), 1);
            const ACAD_BLOCK& block = blockOf(source, dim);
            const auto lines = entitiesOf<ACAD_LINE>(block, kAcadLine);
            ASSERT_GE(lines.size(), 3u);
            const double dx = dim.point14.x - dim.point13.x, dy = dim.point14.y - dim.point13.y;
            const ACAD_LINE& line = *lines[2];
            const double lx = line.end.x - line.start.x, ly = line.end.y - line.start.y;
            EXPECT_NEAR(std::hypot(lx, ly), std::hypot(dx, dy), 1e-3);
            EXPECT_NEAR(lx * dy - ly * dx, 0.0, 1e-3 * std::hypot(dx, dy) * std::hypot(lx, ly));
            EXPECT_EQ(dim.text, "");
            const std::string shown = shownIn(block);
            char* end = nullptr;
            const double value = std::strtod(shown.c_str(), &end);
            EXPECT_TRUE(!shown.empty() && *end == '\0') << shown;
            EXPECT_NEAR(value, std::hypot(dx, dy), 0.005) << shown;
        }
        EXPECT_EQ(aligned, file.aligned);
    }
}

TEST_F(DxfTest, SavedDimensionTextsReadBackAndBuildAsRead) {
    // Saved in either form and read back, the dimensions keep their texts,
    // flags and points as read (other programs read them), and their
    // blocks, built again by a merge, show the same texts at the same places.
    TestFolder out;
    std::vector<std::filesystem::path> saves;
    for (const char* name : kTextFiles) {
        const bool r12File = std::string(name).find("r12") != std::string::npos;
        DXF source, merged;
        ASSERT_NO_FATAL_FAILURE(readAndMerge(dataFile(name), source, merged));
        for (bool r12 : {true, false}) {
            SCOPED_TRACE(std::string(name) + (r12 ? " as R12" : " as R2000"));
            const std::filesystem::path path = out.path() / (std::string(r12 ? "r12_" : "r2000_") + name);
            const std::string file = path.string();
            ASSERT_EQ(r12 ? source.SaveDxfR12(file.c_str(), 1) : source.SaveDxfR2000(file.c_str()), 1);
            saves.push_back(path);
            DXF back, backMerged;
            ASSERT_NO_FATAL_FAILURE(readAndMerge(path.string(), back, backMerged));
            const std::vector<const ACAD_DIMENSION*> read = dimensionsOf(source);
            const std::vector<const ACAD_DIMENSION*> again = dimensionsOf(back);
            ASSERT_EQ(again.size(), read.size());
            for (std::size_t i = 0; i < read.size(); ++i) {
                SCOPED_TRACE(kShownTexts[i].what);
                EXPECT_EQ(again[i]->text, read[i]->text);
                EXPECT_EQ(again[i]->dimType, read[i]->dimType);
                EXPECT_NEAR(again[i]->point11.x, read[i]->point11.x, 0.0051);
                EXPECT_NEAR(again[i]->point11.y, read[i]->point11.y, 0.0051);
            }
            EXPECT_EQ(shownTexts(backMerged), wantedTexts(r12File));
            const std::vector<const ACAD_DIMENSION*> first = dimensionsOf(merged);
            const std::vector<const ACAD_DIMENSION*> second = dimensionsOf(backMerged);
            for (std::size_t i = 0; i < first.size(); ++i) {
                SCOPED_TRACE(kShownTexts[i].what);
                const auto a = entitiesOf<ACAD_TEXT>(blockOf(merged, *first[i]), kAcadText);
                const auto b = entitiesOf<ACAD_TEXT>(blockOf(backMerged, *second[i]), kAcadText);
                ASSERT_EQ(a.size(), b.size());
                if (a.empty()) continue;
                EXPECT_NEAR(a[0]->insertion.x, b[0]->insertion.x, 0.01);
                EXPECT_NEAR(a[0]->insertion.y, b[0]->insertion.y, 0.01);
                EXPECT_NEAR(a[0]->rotation, b[0]->rotation, 0.01);
            }
        }
    }
    const auto rejected = ezdxfRejected(saves, true);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

// A new drawing with the style "ODD" (two decimals, text style STANDARD)
// for the odd-value cases.
ACAD_DIMSTYLE& oddStyle(DXF& drawing) {
    drawing.NewDxf();
    ACAD_DIMSTYLE* style = drawing.AddDimStyle("ODD", 0, 1.25, 0.625, 0.625, 2.5, 2, "STANDARD", 2.5, "", 1, 1, 0, 7);
    if (style == nullptr) throw std::runtime_error("no style ODD");
    return *style;
}

TEST_F(DxfTest, OddStyleValuesAndTextsGiveSaneDimensionTexts) {
    // A rotated dimension 12.4 long, its text and style as each case says.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        const char* text;
        int32_t dec;
        int32_t zin;
        double rnd;
        double lengthFactor;
        const char* post;
        const char* shown;
    };
    const Case cases[] = {
        {"DIMDEC beyond 8", "", 2147483647, 0, 0, 1, "", "12.40000000"},
        {"DIMDEC below 0", "", -5, 0, 0, 1, "", "12"},
        {"DIMRND not a number", "", 2, 0, nan, 1, "", "12.40"},
        {"DIMRND below 0", "", 2, 0, -0.5, 1, "", "12.40"},
        {"DIMRND 5, no decimals", "", 0, 0, 5, 1, "", "10"},
        {"length factor not a number", "", 2, 8, 0, nan, "", "12.4"},
        {"length factor 0", "", 2, 8, 0, 0, "", "0"},
        {"zeros of 0 left out", "", 2, 12, 0, 0, "", "0"},
        {"DIMPOST of two <>", "", 1, 0, 0, 1, "<> (<>)", "12.4 (<>)"},
        {"DIMPOST prefix", "", 1, 0, 0, 1, "L <>", "L 12.4"},
        {"DIMPOST with an unterminated <>", "", 1, 0, 0, 1, "<", "12.4<"},
        {"text of a lone <", "<", 2, 0, 0, 1, "", "<"},
        {"text with <> last", "=<>", 2, 8, 0, 1, "m", "=12.4m"},
        {"text >< is no <>", "><", 2, 8, 0, 1, "", "><"},
        {"text <<>>", "<<>>", 2, 8, 0, 1, "", "<12.4>"},
        {"two spaces are a text", "  ", 2, 8, 0, 1, "", "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DXF drawing;
        ACAD_DIMSTYLE& style = oddStyle(drawing);
        style.DIMDEC = c.dec;
        style.DIMZIN = c.zin;
        style.DIMRND = c.rnd;
        style.DIMPOST = c.post;
        ACAD_DIMENSION* dim = drawing.AddDimension("ODD", 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, c.text, 0, 0, 0, 12.4, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 100, 0, 1, c.lengthFactor, "TC", "0", "BYLAYER",
                                                   "BYLAYER");
        ASSERT_NE(dim, nullptr);
        ASSERT_EQ(drawing.blocks.size(), 1u);
        EXPECT_EQ(shownIn(*drawing.blocks[0]), c.shown);
    }
}

TEST_F(DxfTest, AnglesAndRadiiAreWrittenInTheStylesUnits) {
    // An angular dimension of 30.6125 degrees (30 degrees, 36 minutes, 45
    // seconds) and a radius dimension of 2.6, with the style's angle unit
    // and decimals.
    struct Case {
        int32_t aunit;
        int32_t dec;
        int32_t zin;
        const char* post;
        const char* angle;
        const char* radius;
    };
    const Case cases[] = {
        {0, 2, 8, "", "30.61%%d", "R2.6"},
        {0, 0, 0, "", "31%%d", "R3"},
        {1, 0, 0, "", "31%%d", "R3"},
        {1, 2, 0, "", "30%%d37'", "R2.60"},
        {1, 4, 0, "", "30%%d36'45\"", "R2.6000"},
        {1, 6, 0, "", "30%%d36'45.00\"", "R2.600000"},
        {2, 1, 0, "", "34.0g", "R2.6"},
        {3, 3, 0, "", "0.534r", "R2.600"},
        {0, 1, 0, " mm", "30.6%%d mm", "R2.6 mm"},
        {0, 1, 0, "D=<>", "D=30.6%%d", "D=2.6"},
    };
    const double a = 30.6125 * M_PI / 180.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.angle) + " " + c.radius);
        DXF drawing;
        ACAD_DIMSTYLE& style = oddStyle(drawing);
        style.DIMAUNIT = c.aunit;
        style.DIMDEC = c.dec;
        style.DIMZIN = c.zin;
        style.DIMPOST = c.post;
        ASSERT_NE(drawing.AddDimension("ODD", 10 * std::cos(a / 2), 10 * std::sin(a / 2), 0, 0, 0, 0, 0, 0, 0, 5, "",
                                       20, 0, 0, 20 * std::cos(a), 20 * std::sin(a), 0, 0, 0, 0, 0, 0, 0, 100, 0, 1, 1,
                                       "TC", "0", "BYLAYER", "BYLAYER"),
                  nullptr);
        ASSERT_NE(drawing.AddDimension("ODD", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, "<>", 0, 0, 0, 2.6, 0, 0, 0, 0, 0, 0, 0, 0,
                                       100, 0, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
                  nullptr);
        ASSERT_EQ(drawing.blocks.size(), 2u);
        EXPECT_EQ(shownIn(*drawing.blocks[0]), c.angle);
        EXPECT_EQ(shownIn(*drawing.blocks[1]), c.radius);
    }
}

TEST_F(DxfTest, DimensionsWithPointsBeyondRangeGetNoBlock) {
    // Points 6e38 apart measure beyond single precision: no block is built,
    // the dimension stays. The same file's sound dimension is built.
    DXF drawing;
    oddStyle(drawing);
    ASSERT_NE(drawing.AddDimension("ODD", 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, "", -3e38, 0, 0, 3e38, 0, 0, 0, 0, 0, 0, 0, 0,
                                   100, 0, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    ASSERT_NE(drawing.AddDimension("ODD", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, "", 0, 0, 0, -3e38, 3e38, 0, 3e38, -3e38, 0, 0,
                                   0, 0, 100, 0, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    EXPECT_TRUE(drawing.blocks.empty());
    EXPECT_EQ(drawing.entities.size(), 2u);

    // A file's dimension with a huge DIMDEC, a point that is no number
    // (read as 0) and one beyond range: read and merged, the sound
    // dimensions are built, the one beyond range keeps the file's block.
    std::string text = readWhole(dataFile("dimension_texts_r2000.dxf"));
    text = replacedAfter(text, {"\nDIMSTYLE\n", "\nTRIM\n"}, "\n271\n3\n", "\n271\n99999999999\n");
    text = replacedAfter(text, {"\nENTITIES\n", "\n*D10\n"}, "\n 13\n0.0\n", "\n 13\nnan\n");
    text = replacedAfter(text, {"\nENTITIES\n", "\n*D13\n"}, "\n 13\n0.0\n", "\n 13\n-1e39\n");
    text = replacedAfter(text, {"\nENTITIES\n", "\n*D13\n"}, "\n 14\n12.4\n", "\n 14\n1e39\n");
    TestFolder out;
    const std::filesystem::path path = out.path() / "damaged.dxf";
    std::ofstream(path, std::ios::binary) << text;
    DXF source, merged;
    ASSERT_NO_FATAL_FAILURE(readAndMerge(path.string(), source, merged));
    const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(merged);
    ASSERT_EQ(dims.size(), std::size(kShownTexts));
    EXPECT_EQ(shownIn(blockOf(merged, *dims[1])), "12.5");
    EXPECT_EQ(shownIn(blockOf(merged, *dims[9])), "12.4");
    // The file's own block of the dimension beyond range, as it drew it.
    EXPECT_EQ(shownIn(blockOf(merged, *dims[12])), shownIn(blockOf(source, *dimensionsOf(source)[12])));
    for (const ACAD_DIMENSION* dim : dims) EXPECT_TRUE(allFinite(blockOf(merged, *dim))) << dim->blockName;
}

// ---- Scales and overrides of other programs' dimensions ---------------------------

const char* const kScaleFiles[] = {"dimension_scale_r12.dxf", "dimension_scale_r2000.dxf"};

// The length of a filled arrow: from its tip to the middle of its base,
// the shortest side of the triangle its corners make (one corner given
// twice).
double arrowLength(const ACAD_SOLID& solid) {
    std::vector<DxfPoint3> corners;
    for (const DxfPoint3& c : solid.corners) {
        bool seen = false;
        for (const DxfPoint3& p : corners) seen = seen || (p.x == c.x && p.y == c.y);
        if (!seen) corners.push_back(c);
    }
    if (corners.size() != 3) return -1.0;
    const auto length = [&](std::size_t i, std::size_t j) {
        return std::hypot(corners[i].x - corners[j].x, corners[i].y - corners[j].y);
    };
    std::size_t tip = 0;  // the corner off the shortest side
    if (length(0, 2) < length(1, 2) && length(0, 2) < length(0, 1)) tip = 1;
    if (length(0, 1) < length(1, 2) && length(0, 1) < length(0, 2)) tip = 2;
    const DxfPoint3& a = corners[(tip + 1) % 3];
    const DxfPoint3& b = corners[(tip + 2) % 3];
    return std::hypot((a.x + b.x) / 2 - corners[tip].x, (a.y + b.y) / 2 - corners[tip].y);
}

// What the blocks of the scale files' dimensions draw, in file order: the
// text and its height, the arrow's length and, for the rotated ones, how far
// the extension lines start off the measured point, how far they run beyond
// the dimension line and how far the text stands above it. The style MM100
// draws at DIMSCALE 100 (text and arrows 2.5, extension lines 0.625 off and
// 1.25 beyond, gap 0.625); R12 has no group for DIMDEC, so its override
// of 3 decimals is not in that file.
struct ScaledDimension {
    const char* what;
    const char* r2000;
    const char* r12;
    double height, arrow, offset, beyond, gap;
};
const ScaledDimension kScaled[] = {
    {"style DIMSCALE 100", "5003.3", "5003.3", 250, 250, 62.5, 125, 62.5},
    {"DIMSCALE 50 of the dimension", "5003.3", "5003.3", 125, 125, 31.25, 62.5, 31.25},
    {"format, text and arrows of the dimension", "5003.250 mm", "5003.25 mm", 500, 400, 62.5, 125, 62.5},
    {"style DIMSCALE 0", "5003.3", "5003.3", 2.5, 2.5, 0.625, 1.25, 0.625},
    {"radius", "R3000", "R3000", 250, 250, 0, 0, 0},
    {"angular", "90%%d", "90%%d", 250, 250, 0, 0, 0},
};

// Checks the block of the scale files' dimension `i` against kScaled,
// every size times `factor` (a scaled merge's; its texts are not checked).
void expectScaled(const DXF& merged, const ACAD_DIMENSION& dim, std::size_t i, bool r12, double factor) {
    const ScaledDimension& wanted = kScaled[i];
    SCOPED_TRACE(wanted.what);
    const ACAD_BLOCK& block = blockOf(merged, dim);
    // A scaled merge measures the scaled lengths.
    if (factor == 1.0) EXPECT_EQ(shownIn(block), r12 ? wanted.r12 : wanted.r2000);
    const auto texts = entitiesOf<ACAD_TEXT>(block, kAcadText);
    const auto solids = entitiesOf<ACAD_SOLID>(block, kAcadSolid);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_FALSE(solids.empty());
    const double tolerance = 1e-4 * factor * wanted.height;
    EXPECT_NEAR(texts[0]->height, wanted.height * factor, tolerance);
    for (const ACAD_SOLID* arrow : solids) EXPECT_NEAR(arrowLength(*arrow), wanted.arrow * factor, tolerance);
    if (dim.Kind() != 0) return;

    // A rotated dimension along x, its line below its points.
    const auto lines = entitiesOf<ACAD_LINE>(block, kAcadLine);
    ASSERT_EQ(lines.size(), 3u);
    const double lineY = lines[2]->start.y;
    EXPECT_NEAR(lines[2]->end.y, lineY, tolerance);
    const DxfPoint3 measured[2] = {dim.point13, dim.point14};
    for (int k = 0; k < 2; ++k) {
        const ACAD_LINE& extension = *lines[std::size_t(k)];
        EXPECT_NEAR(std::max(extension.start.y, extension.end.y), measured[k].y - wanted.offset * factor, tolerance);
        EXPECT_NEAR(lineY - std::min(extension.start.y, extension.end.y), wanted.beyond * factor, tolerance);
    }
    EXPECT_NEAR(texts[0]->insertion.y - lineY, wanted.gap * factor, tolerance);
    // Over the middle of the line, as wide as its height makes it.
    EXPECT_NEAR(middleOf(*texts[0]).x, (dim.point13.x + dim.point14.x) / 2, tolerance);
}

TEST_F(DimensionTextPlaceTest, DimensionsOfOtherProgramsAreDrawnAtTheirStylesScale) {
    for (const char* name : kScaleFiles) {
        SCOPED_TRACE(name);
        const bool r12 = std::string(name).find("r12") != std::string::npos;
        DXF source, merged;
        ASSERT_NO_FATAL_FAILURE(readAndMerge(dataFile(name), source, merged));
        const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(merged);
        ASSERT_EQ(dims.size(), std::size(kScaled));
        for (std::size_t i = 0; i < dims.size(); ++i) expectScaled(merged, *dims[i], i, r12, 1.0);
    }

    // This program's dimensions are drawn at their own scale, whatever
    // their style's DIMSCALE says.
    DXF own;
    ACAD_DIMSTYLE& style = oddStyle(own);
    style.DIMSCALE = 100;
    ASSERT_NE(own.AddDimension("ODD", 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, "", 0, 0, 0, 12.4, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0,
                               2, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    ASSERT_EQ(own.blocks.size(), 1u);
    EXPECT_EQ(entitiesOf<ACAD_TEXT>(*own.blocks[0], kAcadText).at(0)->height, 2 * 2.5);
}

// Expects the dimension blocks of `b` to draw what those of `a` draw: the
// same entities, texts, text heights, directions and middles, line ends
// and arrows.
void expectSameBlocks(const DXF& a, const DXF& b, double tolerance) {
    const std::vector<const ACAD_DIMENSION*> first = dimensionsOf(a);
    const std::vector<const ACAD_DIMENSION*> second = dimensionsOf(b);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        const ACAD_BLOCK& x = blockOf(a, *first[i]);
        const ACAD_BLOCK& y = blockOf(b, *second[i]);
        ASSERT_EQ(x.entities.size(), y.entities.size());
        for (std::size_t k = 0; k < x.entities.size(); ++k) {
            const ACAD_ENTITY& p = *x.entities[k];
            const ACAD_ENTITY& q = *y.entities[k];
            ASSERT_EQ(p.GetType(), q.GetType());
            if (p.GetType() == kAcadText) {
                const auto& s = static_cast<const ACAD_TEXT&>(p);
                const auto& t = static_cast<const ACAD_TEXT&>(q);
                EXPECT_EQ(s.text, t.text);
                EXPECT_NEAR(s.height, t.height, tolerance);
                EXPECT_NEAR(s.rotation, t.rotation, tolerance);
                // Their middles: a save in the other form may draw the
                // text in a text style of another width factor (the R12
                // form names no text style of a dimension style).
                EXPECT_NEAR(middleOf(s).x, middleOf(t).x, tolerance);
                EXPECT_NEAR(middleOf(s).y, middleOf(t).y, tolerance);
            } else if (p.GetType() == kAcadLine) {
                const auto& s = static_cast<const ACAD_LINE&>(p);
                const auto& t = static_cast<const ACAD_LINE&>(q);
                EXPECT_NEAR(s.start.x, t.start.x, tolerance);
                EXPECT_NEAR(s.start.y, t.start.y, tolerance);
                EXPECT_NEAR(s.end.x, t.end.x, tolerance);
                EXPECT_NEAR(s.end.y, t.end.y, tolerance);
            } else if (p.GetType() == kAcadSolid) {
                EXPECT_NEAR(arrowLength(static_cast<const ACAD_SOLID&>(p)),
                            arrowLength(static_cast<const ACAD_SOLID&>(q)), tolerance);
            }
        }
    }
}

// The drawing saved in the form asked for and read back.
void saveAndRead(DXF& drawing, const std::filesystem::path& path, bool r12, DXF& back) {
    const std::string file = path.string();
    ASSERT_EQ(r12 ? drawing.SaveDxfR12(file.c_str(), 1) : drawing.SaveDxfR2000(file.c_str()), 1);
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(file.c_str()), 1);
}

TEST_F(DimensionTextPlaceTest, ScaledDimensionsOfOtherProgramsSaveAndMergeAsRead) {
    // Saved in either form, read back and merged again, the read drawing,
    // the merged one and one merged at twice the size build the same
    // blocks as before; the scaled merge's are twice as large.
    TestFolder out;
    std::vector<std::filesystem::path> saves;
    for (const char* name : kScaleFiles) {
        const bool r12File = std::string(name).find("r12") != std::string::npos;
        DXF source, merged, doubled;
        ASSERT_NO_FATAL_FAILURE(readAndMerge(dataFile(name), source, merged));
        doubled.NewDxf();
        ASSERT_EQ(doubled.MergeDrawingAt(source, 0, 0, 0, 2, 2), 1);
        {
            SCOPED_TRACE(std::string(name) + " merged at twice the size");
            const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(doubled);
            ASSERT_EQ(dims.size(), std::size(kScaled));
            for (std::size_t i = 0; i < dims.size(); ++i) expectScaled(doubled, *dims[i], i, r12File, 2.0);
        }
        struct Saved {
            const char* what;
            DXF* drawing;
            const DXF* built;
        };
        const Saved drawings[] = {
            {"read", &source, &merged}, {"merged", &merged, &merged}, {"doubled", &doubled, &doubled}};
        for (const Saved& saved : drawings) {
            for (bool r12 : {true, false}) {
                const std::string label = std::string(saved.what) + (r12 ? "_r12_" : "_r2000_") + name;
                SCOPED_TRACE(label);
                const std::filesystem::path path = out.path() / label;
                DXF back, again;
                ASSERT_NO_FATAL_FAILURE(saveAndRead(*saved.drawing, path, r12, back));
                saves.push_back(path);
                again.NewDxf();
                ASSERT_EQ(again.MergeDrawing(back, nullptr, nullptr, nullptr), 1);
                // The R12 form keeps two decimals of the points.
                expectSameBlocks(*saved.built, again, r12 ? 0.02 : 1e-3);
            }
        }
    }
    const auto rejected = ezdxfRejected(saves, true);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

TEST_F(DxfTest, OddDimensionScalesGiveSaneDimensions) {
    // The style's DIMSCALE and the second dimension's override of it set to
    // each value. 0 (a paper-space viewport's scale) and values DXF does not
    // allow draw at scale 1 (twice that when merged at twice the size);
    // "nan" reads as 0; 1e300 reads as the largest single-precision number,
    // at which no block can be built: those dimensions keep the file's
    // blocks.
    struct Case {
        const char* value;
        double height;  // of the first two dimensions' texts; 0 for the file's block
    };
    const Case cases[] = {{"0", 2.5}, {"-100", 2.5}, {"nan", 2.5}, {"-0", 2.5}, {"1e300", 0}};
    for (const char* name : kScaleFiles) {
        const std::string original = readWhole(dataFile(name));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " DIMSCALE " + c.value);
            std::string text = replacedAfter(original, {"\nDIMSTYLE\n", "\nMM100\n"}, "\n 40\n100.0\n",
                                             std::string("\n 40\n") + c.value + "\n");
            text = replacedAfter(text, {"\nENTITIES\n"}, "\n1070\n40\n1040\n50.0\n",
                                 std::string("\n1070\n40\n1040\n") + c.value + "\n");
            TestFolder out;
            const std::filesystem::path path = out.path() / "odd.dxf";
            std::ofstream(path, std::ios::binary) << text;
            DXF source, merged;
            ASSERT_NO_FATAL_FAILURE(readAndMerge(path.string(), source, merged));
            const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(merged);
            ASSERT_EQ(dims.size(), std::size(kScaled));
            for (std::size_t i = 0; i < 2; ++i) {
                const ACAD_BLOCK& block = blockOf(merged, *dims[i]);
                if (c.height == 0) {
                    EXPECT_EQ(shownIn(block), shownIn(blockOf(source, *dimensionsOf(source)[i])));
                    continue;
                }
                EXPECT_EQ(shownIn(block), "5003.3");
                EXPECT_EQ(entitiesOf<ACAD_TEXT>(block, kAcadText).at(0)->height, c.height);
            }
            // The style MM0 draws at scale 1 whatever MM100 says.
            EXPECT_EQ(entitiesOf<ACAD_TEXT>(blockOf(merged, *dims[3]), kAcadText).at(0)->height, 2.5);
            for (const ACAD_DIMENSION* dim : dims) EXPECT_TRUE(allFinite(blockOf(merged, *dim))) << dim->blockName;
            if (c.height == 0) continue;

            // Merged at twice the size: twice as high.
            DXF doubled;
            doubled.NewDxf();
            ASSERT_EQ(doubled.MergeDrawingAt(source, 0, 0, 0, 2, 2), 1);
            const std::vector<const ACAD_DIMENSION*> doubledDims = dimensionsOf(doubled);
            ASSERT_EQ(doubledDims.size(), std::size(kScaled));
            for (std::size_t i : {0u, 1u, 3u}) {
                SCOPED_TRACE(kScaled[i].what);
                const ACAD_BLOCK& block = blockOf(doubled, *doubledDims[i]);
                EXPECT_EQ(entitiesOf<ACAD_TEXT>(block, kAcadText).at(0)->height, 2 * 2.5);
            }
        }
    }
}

}  // namespace dimension_texts
