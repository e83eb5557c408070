// Dimensions and dimension styles of files that another program (ezdxf)
// wrote in R12, R2000, R2007 and R2018 form (make_dimension_files.py in the
// data folder writes them): the styles as the file means them, the
// dimensions with their blocks, new dimensions made with the file's styles,
// merges and saves of such drawings.

#include "DxfTestSupport.h"
#include "TestFiles.h"

#include "drawing/DlgPrompt.h"
#include "platform/os/tests/FuzzRounds.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace drawing;

// The tests stand in the helpers' namespace, so that its names come before
// those of the other test files built into the same unit.
namespace foreign_dimensions {

struct DimensionFile {
    const char* name;
    bool r12;
};

const DimensionFile kDimensionFiles[] = {{"dimensions_r12.dxf", true},
                                         {"dimensions_r2000.dxf", false},
                                         {"dimensions_r2007.dxf", false},
                                         {"dimensions_r2018.dxf", false}};

const ACAD_DIMSTYLE& dimStyleOf(const DXF& drawing, const char* name) {
    const int index = drawing.FindDimStyleIndex(name);
    if (index < 0) throw std::runtime_error(std::string("no dimension style ") + name);
    return drawing.dimStyles[std::size_t(index)];
}

std::vector<int> typesOf(const ACAD_BLOCK& block) {
    std::vector<int> types;
    for (const auto& entity : block.entities) types.push_back(entity->GetType());
    return types;
}

// The dimensions of the drawing, in order.
std::vector<const ACAD_DIMENSION*> dimensionsOf(const DXF& drawing) {
    std::vector<const ACAD_DIMENSION*> found;
    for (const auto& entity : drawing.entities)
        if (entity->GetType() == kAcadDimension) found.push_back(static_cast<const ACAD_DIMENSION*>(entity.get()));
    return found;
}

// A rotated (kind 0) dimension of (0, 0)-(10, 0) with its line at y = -3,
// made with `style`.
ACAD_DIMENSION* addRotated(DXF& drawing, const char* style, double scale = 1) {
    return drawing.AddDimension(style, 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, "10", 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 100,
                                0, scale, 1, "TC", "0", "BYLAYER", "BYLAYER");
}

const ACAD_TEXT& textOf(const ACAD_BLOCK& block) {
    for (const auto& entity : block.entities)
        if (entity->GetType() == kAcadText) return static_cast<const ACAD_TEXT&>(*entity);
    throw std::runtime_error("a block without text");
}

TEST_F(DxfTest, DimensionStylesOfOtherProgramsAreReadAsTheirFilesMeanThem) {
    for (const DimensionFile& file : kDimensionFiles) {
        SCOPED_TRACE(file.name);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(file.name).c_str()), 1);

        // SITE names its text style Narrow by handle from R2000 on; R12 has
        // no such group, so the text style is STANDARD: the file's Standard,
        // named as its record names it.
        const ACAD_DIMSTYLE& site = dimStyleOf(drawing, "SITE");
        EXPECT_EQ(site.DIMTXSTY, file.r12 ? "Standard" : "Narrow");
        EXPECT_EQ(site.DIMTXT, 3.5);
        EXPECT_EQ(site.DIMASZ, 2.0);
        EXPECT_EQ(site.DIMEXE, 1.5);
        EXPECT_EQ(site.DIMEXO, 0.8);
        EXPECT_EQ(site.DIMGAP, 1.0);
        EXPECT_EQ(site.DIMCLRT, 3);
        EXPECT_EQ(site.DIMBLK, "");

        // BARE gives its arrow size alone: every other variable has the
        // value DXF gives a left-out group (the metric defaults), not this
        // program's defaults.
        const ACAD_DIMSTYLE& bare = dimStyleOf(drawing, "BARE");
        EXPECT_EQ(bare.DIMASZ, 3.0);
        EXPECT_EQ(bare.DIMTXSTY, "Standard");
        EXPECT_EQ(bare.DIMTXT, 2.5);
        EXPECT_EQ(bare.DIMEXE, 1.25);
        EXPECT_EQ(bare.DIMEXO, 0.625);
        EXPECT_EQ(bare.DIMGAP, 0.625);
        EXPECT_EQ(bare.DIMTAD, 1);
        EXPECT_EQ(bare.DIMCLRT, 0);
        EXPECT_EQ(bare.DIMTIX, 0);
        EXPECT_EQ(bare.DIMDEC, 2);
        EXPECT_EQ(bare.DIMBLK, "");
        EXPECT_EQ(bare.DIMSCALE, 1.0);

        // ezdxf writes every variable of its Standard style.
        const ACAD_DIMSTYLE& standard = dimStyleOf(drawing, "Standard");
        EXPECT_EQ(standard.DIMTXT, 2.5);
        EXPECT_EQ(standard.DIMEXE, 1.25);
        EXPECT_EQ(standard.DIMTAD, 1);
        // R12 has no group for DIMDEC: DXF's 2.
        EXPECT_EQ(standard.DIMDEC, 2);

        // TICKS has the tick block: by name in R12 ("ARCHTICK", drawn by
        // the block "_ARCHTICK"), by the handle of its block record later.
        EXPECT_EQ(dimStyleOf(drawing, "TICKS").DIMBLK, "_ARCHTICK");
        EXPECT_NE(drawing.FindBlockByName("_ARCHTICK"), nullptr);

        // The file's text styles are as it lists them: no STANDARD is added.
        EXPECT_LT(drawing.FindStyleIndex("STANDARD"), 0);
        ASSERT_GE(drawing.FindStyleIndex("Narrow"), 0);
        EXPECT_EQ(drawing.styles[std::size_t(drawing.FindStyleIndex("Narrow"))].widthFactor, 0.7);
    }
}

TEST_F(DxfTest, DimensionStyleVariablesAFileLeavesOutAreAsEzdxfTakesThem) {
    // BARE keeps its name, flags and arrow size alone: each variable it
    // leaves out has the value ezdxf gives it, in every form.
    struct Variable {
        const char* name;
        double ACAD_DIMSTYLE::*real;
        int32_t ACAD_DIMSTYLE::*integer;
    };
    using S = ACAD_DIMSTYLE;
    const Variable variables[] = {
        {"dimscale", &S::DIMSCALE, nullptr}, {"dimasz", &S::DIMASZ, nullptr},   {"dimexo", &S::DIMEXO, nullptr},
        {"dimdli", &S::DIMDLI, nullptr},     {"dimexe", &S::DIMEXE, nullptr},   {"dimrnd", &S::DIMRND, nullptr},
        {"dimdle", &S::DIMDLE, nullptr},     {"dimtp", &S::DIMTP, nullptr},     {"dimtm", &S::DIMTM, nullptr},
        {"dimtxt", &S::DIMTXT, nullptr},     {"dimcen", &S::DIMCEN, nullptr},   {"dimtsz", &S::DIMTSZ, nullptr},
        {"dimaltf", &S::DIMALTF, nullptr},   {"dimlfac", &S::DIMLFAC, nullptr}, {"dimtvp", &S::DIMTVP, nullptr},
        {"dimtfac", &S::DIMTFAC, nullptr},   {"dimgap", &S::DIMGAP, nullptr},   {"dimtol", nullptr, &S::DIMTOL},
        {"dimlim", nullptr, &S::DIMLIM},     {"dimtih", nullptr, &S::DIMTIH},   {"dimtoh", nullptr, &S::DIMTOH},
        {"dimse1", nullptr, &S::DIMSE1},     {"dimse2", nullptr, &S::DIMSE2},   {"dimtad", nullptr, &S::DIMTAD},
        {"dimzin", nullptr, &S::DIMZIN},     {"dimalt", nullptr, &S::DIMALT},   {"dimaltd", nullptr, &S::DIMALTD},
        {"dimtofl", nullptr, &S::DIMTOFL},   {"dimsah", nullptr, &S::DIMSAH},   {"dimtix", nullptr, &S::DIMTIX},
        {"dimsoxd", nullptr, &S::DIMSOXD},   {"dimclrd", nullptr, &S::DIMCLRD}, {"dimclre", nullptr, &S::DIMCLRE},
        {"dimclrt", nullptr, &S::DIMCLRT},   {"dimdec", nullptr, &S::DIMDEC},   {"dimtdec", nullptr, &S::DIMTDEC},
        {"dimaltu", nullptr, &S::DIMALTU},   {"dimalttd", nullptr, &S::DIMALTTD}, {"dimaunit", nullptr, &S::DIMAUNIT},
        {"dimjust", nullptr, &S::DIMJUST},   {"dimsd1", nullptr, &S::DIMSD1},   {"dimsd2", nullptr, &S::DIMSD2},
        {"dimtolj", nullptr, &S::DIMTOLJ},   {"dimtzin", nullptr, &S::DIMTZIN}, {"dimaltz", nullptr, &S::DIMALTZ},
        {"dimalttz", nullptr, &S::DIMALTTZ}, {"dimupt", nullptr, &S::DIMUPT},
    };
    std::vector<std::string> names;
    for (const Variable& v : variables) names.emplace_back(v.name);
    for (const DimensionFile& file : kDimensionFiles) {
        SCOPED_TRACE(file.name);
        const auto wanted = ezdxfDimStyleValues(dataFile(file.name), "BARE", names);
        if (!wanted) GTEST_SKIP() << "ezdxf is not installed";
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(file.name).c_str()), 1);
        const ACAD_DIMSTYLE& bare = dimStyleOf(drawing, "BARE");
        for (const Variable& v : variables) {
            SCOPED_TRACE(v.name);
            ASSERT_EQ(wanted->count(v.name), 1u);
            const double ours = v.real != nullptr ? bare.*v.real : double(bare.*v.integer);
            EXPECT_NEAR(ours, wanted->at(v.name), 1e-7);
        }
    }
}

TEST_F(DxfTest, DimensionsOfOtherProgramsAreReadWithTheirBlocks) {
    for (const DimensionFile& file : kDimensionFiles) {
        SCOPED_TRACE(file.name);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(file.name).c_str()), 1);
        const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(drawing);
        // Rotated and aligned (which ezdxf writes as rotated along its
        // points), radius, diameter, angular by three points and
        // by two lines, ordinate of x, rotated with ticks and (R2000 on) the
        // one with its own text. Every writer since R13 adds the flag 32,
        // the ordinate 64 too; the kinds are what they flag.
        std::vector<int> types, kinds;
        for (const ACAD_DIMENSION* dim : dims) {
            types.push_back(dim->dimType);
            kinds.push_back(dim->Kind());
        }
        std::vector<int> wantedTypes{32, 32, 36, 35, 37, 34, 102, 32};
        if (!file.r12) wantedTypes.push_back(32);
        EXPECT_EQ(types, wantedTypes);
        std::vector<int> wantedKinds{0, 0, 4, 3, 5, 2, 6, 0};
        if (!file.r12) wantedKinds.push_back(0);
        EXPECT_EQ(kinds, wantedKinds);
        for (const ACAD_DIMENSION* dim : dims) {
            SCOPED_TRACE(dim->blockName);
            const ACAD_BLOCK* block = drawing.FindBlockAnyCase(dim->blockName.c_str());
            ASSERT_NE(block, nullptr);
            EXPECT_FALSE(block->entities.empty());
        }
        // The rotated dimension's block: two extension lines, the arrows
        // as references to the filled arrow's block, the dimension line, the
        // text (a multi-line text from R2000 on, which the drawing does not
        // hold) and the definition points.
        const ACAD_BLOCK* first = drawing.FindBlockAnyCase(dims.at(0)->blockName.c_str());
        ASSERT_NE(first, nullptr);
        std::vector<int> wanted{kAcadLine, kAcadLine, kAcadInsert, kAcadInsert, kAcadLine};
        if (file.r12) wanted.push_back(kAcadText);
        for (int i = 0; i < 3; ++i) wanted.push_back(kAcadPoint);
        EXPECT_EQ(typesOf(*first), wanted);
        if (!file.r12) {
            EXPECT_EQ(dims.back()->text, "宽 10");
            EXPECT_EQ(Errors(), (std::vector<std::string>{"跳过了 9 个 MTEXT 实体 !"}));
        } else {
            EXPECT_EQ(Errors(), std::vector<std::string>{});
        }
        m_boxes->clear();
    }
}

TEST_F(DxfTest, DimensionsMadeWithTheStylesOfOtherProgramsFilesAreBuilt) {
    // Each style of each file gives a rotated dimension its block: the
    // text in the style's text style (Narrow, 0.7 wide, for SITE from R2000
    // on; the file's Standard otherwise), of the style's height and colour,
    // and the style's arrows.
    struct Case {
        const char* style;
        double height;
        int32_t textColour;
        bool ticks;
    };
    const Case cases[] = {{"SITE", 3.5, 3, false},
                          {"BARE", 2.5, 0, false},
                          {"Standard", 2.5, 0, false},
                          {"TICKS", 2.5, 0, true}};
    for (const DimensionFile& file : kDimensionFiles) {
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(file.name).c_str()), 1);
        m_boxes->clear();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file.name) + " " + c.style);
            ACAD_DIMENSION* dim = addRotated(drawing, c.style);
            ASSERT_NE(dim, nullptr);
            // The block is the one just built, under a name the file's own
            // dimension blocks (*D1 to *D8 or *D9) leave free.
            const ACAD_BLOCK* block = drawing.FindBlockByName(dim->blockName.c_str());
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block, drawing.blocks.back().get());
            const int arrow = c.ticks ? kAcadInsert : kAcadSolid;
            EXPECT_EQ(typesOf(*block), (std::vector<int>{kAcadLine, kAcadLine, kAcadLine, kAcadText, arrow, arrow}));
            const ACAD_TEXT& text = textOf(*block);
            const bool narrow = !file.r12 && std::string(c.style) == "SITE";
            EXPECT_EQ(text.style, narrow ? "Narrow" : "Standard");
            EXPECT_EQ(text.widthFactor, narrow ? 0.7 : 1.0);
            EXPECT_EQ(text.height, double(float(c.height)));
            EXPECT_EQ(text.color, c.textColour);
            if (c.ticks) {
                EXPECT_EQ(static_cast<const ACAD_INSERT&>(*block->entities[4]).blockName, "_ARCHTICK");
            }
        }
        EXPECT_EQ(Notes(), "");
        EXPECT_EQ(Errors(), std::vector<std::string>{});
    }
}

TEST_F(DxfTest, DrawingsOfOtherProgramsMergeWithTheirDimensionsBuilt) {
    // Merged into a new drawing, the rotated, aligned, radius and angular
    // dimensions of the file get blocks built in the target with the file's
    // styles, which the merge copies.
    for (const DimensionFile& file : kDimensionFiles) {
        SCOPED_TRACE(file.name);
        DXF source;
        source.NewDxf();
        ASSERT_EQ(source.ReadDxfFile(dataFile(file.name).c_str()), 1);
        m_boxes->clear();
        DXF target;
        target.NewDxf();
        ASSERT_EQ(target.MergeDrawing(source, nullptr, nullptr, nullptr), 1);
        ASSERT_GE(target.FindDimStyleIndex("SITE"), 0);
        EXPECT_EQ(dimStyleOf(target, "SITE").DIMTXSTY, file.r12 ? "Standard" : "Narrow");
        // The radius dimension's block is built too; the diameter, two-line
        // angular and ordinate dimensions, which have no builder, keep the
        // blocks of the file under their new names.
        const std::vector<const ACAD_DIMENSION*> from = dimensionsOf(source);
        const std::vector<const ACAD_DIMENSION*> merged = dimensionsOf(target);
        ASSERT_EQ(merged.size(), from.size());
        int built = 0;
        for (std::size_t i = 0; i < merged.size(); ++i) {
            const ACAD_DIMENSION* dim = merged[i];
            SCOPED_TRACE(dim->blockName);
            const ACAD_BLOCK* block = target.FindBlockByName(dim->blockName.c_str());
            ASSERT_NE(block, nullptr);
            EXPECT_FALSE(block->entities.empty());
            const int kind = dim->Kind();
            if (kind == 0 || kind == 1 || kind == 4 || kind == 5) {
                ++built;
            } else {
                const ACAD_BLOCK* own = source.FindBlockByName(from[i]->blockName.c_str());
                ASSERT_NE(own, nullptr);
                EXPECT_EQ(typesOf(*block), typesOf(*own));
            }
        }
        EXPECT_EQ(built, file.r12 ? 5 : 6);
        EXPECT_EQ(Notes(), "");
    }
}

TEST_F(DxfTest, DrawingsOfOtherProgramsSaveTheirDimensionsAndStylesAsRead) {
    // Saved in either form and read back: the styles keep the values the
    // file meant (the R2000 form names the text style by handle, as the
    // R12 form cannot be read to), and the flagged dimensions keep their
    // measured points. ezdxf reads the saves.
    TestFolder out;
    std::vector<std::filesystem::path> saved;
    for (const DimensionFile& file : kDimensionFiles) {
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(file.name).c_str()), 1);
        m_boxes->clear();
        for (bool r12 : {true, false}) {
            SCOPED_TRACE(std::string(file.name) + (r12 ? " as R12" : " as R2000"));
            const std::filesystem::path path =
                out.path() / (std::string(r12 ? "r12_" : "r2000_") + file.name);
            ASSERT_EQ(r12 ? drawing.SaveDxfR12(path.string().c_str(), 1) : drawing.SaveDxfR2000(path.string().c_str()),
                      1);
            saved.push_back(path);
            DXF back;
            back.NewDxf();
            ASSERT_EQ(back.ReadDxfFile(path.string().c_str()), 1);
            const ACAD_DIMSTYLE& bare = dimStyleOf(back, "BARE");
            EXPECT_EQ(bare.DIMTXT, 2.5);
            EXPECT_EQ(bare.DIMTAD, 1);
            EXPECT_EQ(bare.DIMEXE, 1.25);
            // Both forms name the text style by the handle of its record.
            EXPECT_EQ(dimStyleOf(back, "SITE").DIMTXSTY, file.r12 ? "Standard" : "Narrow");
            EXPECT_EQ(dimStyleOf(back, "TICKS").DIMBLK, "_ARCHTICK");
            const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(back);
            ASSERT_GE(dims.size(), 2u);
            EXPECT_EQ(dims[0]->dimType, 32);
            EXPECT_EQ(dims[0]->point14.x, 10.0);
            EXPECT_EQ(dims[1]->point14.x, 6.0);
            EXPECT_EQ(dims[1]->point14.y, 13.0);
        }
    }
    const auto rejected = ezdxfRejected(saved, true);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

TEST_F(DxfTest, DimensionStyleHandlesThatNameNoRecordKeepTheDefaults) {
    // A DIMSTYLE whose 340 and 342 name no record of the file, or are no
    // handles at all, keeps STANDARD (the file's Standard) and the filled
    // arrow; one whose 340 is lower case names the style all the same.
    const std::string head =
        Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015", "  0", "ENDSEC", "  0", "SECTION",
               "  2", "TABLES", "  0", "TABLE", "  2", "LAYER", " 70", "1", "  0", "LAYER", "  2", "0", " 70", "0",
               " 62", "7", "  6", "CONTINUOUS", "  0", "ENDTAB", "  0", "TABLE", "  2", "STYLE", "  5", "3", " 70", "2",
               "  0", "STYLE", "  5", "1A",
               "100", "AcDbSymbolTableRecord", "100", "AcDbTextStyleTableRecord", "  2", "Standard", " 70", "0", " 41",
               "1.0", "  3", "txt", "  0", "STYLE", "  5", "2B", "  2", "Hz", " 70", "0", " 41", "0.8", "  3", "txt",
               "  0", "ENDTAB", "  0", "TABLE", "  2", "DIMSTYLE", "  5", "A", " 70", "3"});
    const std::string tail = Lines({"  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES", "  0",
                                    "ENDSEC", "  0", "EOF"});
    const std::string records =
        Lines({"  0", "DIMSTYLE", "105", "30", "  2", "GONE", " 70", "0", "340", "FFF", "342", "ABC"}) +
        Lines({"  0", "DIMSTYLE", "105", "31", "  2", "JUNK", " 70", "0", "340", "not a handle", "342", "0"}) +
        Lines({"  0", "DIMSTYLE", "105", "32", "  2", "LOWER", " 70", "0", "340", "2b"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, head + records + tail), 1);
    for (const char* name : {"GONE", "JUNK"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dimStyleOf(drawing, name).DIMTXSTY, "Standard");
        EXPECT_EQ(dimStyleOf(drawing, name).DIMBLK, "");
    }
    EXPECT_EQ(dimStyleOf(drawing, "LOWER").DIMTXSTY, "Hz");
    // Each builds its block, LOWER also when it is named in another case,
    // with its text in Hz; a style the table lacks in any case still
    // builds nothing and says so.
    ASSERT_NE(addRotated(drawing, "LOWER"), nullptr);
    ASSERT_NE(addRotated(drawing, "GONE"), nullptr);
    ASSERT_NE(addRotated(drawing, "lower"), nullptr);
    ASSERT_EQ(drawing.blocks.size(), 3u);
    EXPECT_EQ(textOf(*drawing.blocks[0]).style, "Hz");
    EXPECT_EQ(textOf(*drawing.blocks[0]).widthFactor, 0.8);
    EXPECT_EQ(textOf(*drawing.blocks[1]).style, "Standard");
    EXPECT_EQ(textOf(*drawing.blocks[2]).style, "Hz");
    EXPECT_EQ(Notes(), "");
    ASSERT_NE(addRotated(drawing, "NONE"), nullptr);
    EXPECT_EQ(drawing.blocks.size(), 3u);
    EXPECT_NE(Notes().find("NONE"), std::string::npos);
}

// ---- radius and diameter dimensions, overrides and traces of other programs ----------

// radial_dimensions_r12.dxf and radial_dimensions_r2000.dxf
// (make_radial_dimension_files.py in the data folder): two radius
// dimensions, the first with DSTYLE overrides, a diameter dimension and a
// trace.
const DimensionFile kRadialFiles[] = {{"radial_dimensions_r12.dxf", true}, {"radial_dimensions_r2000.dxf", false}};

// What a radius or diameter dimension of those files is, in this program's
// points.
struct RadialDimension {
    int kind;
    DxfPoint3 centre;    // point15
    DxfPoint3 onCurve;   // point14
    DxfPoint3 opposite;  // point10 (the centre for a radius)
    DxfPoint3 textAt;    // point11
    double angle;        // the direction from the centre to the point on the curve
};

const double kRoot = 3.5355339059327373;  // 5 cos 45
const RadialDimension kRadial[] = {
    {4, {30, 0, 0}, {30 + kRoot, kRoot, 0}, {30, 0, 0}, {45.026019100214135, 15.026019100214134, 0}, 45},
    {4, {10, 10, 0}, {8.5, 12.598076211353316, 0}, {10, 10, 0}, {7.5625, 14.221873843449139, 0}, 120},
    {3, {50, 0, 0}, {46.53589838486224, -2, 0}, {53.46410161513776, 2, 0}, {44.91210075276642, -2.937499999999999, 0},
     210},
};

void expectPoint(const DxfPoint3& p, const DxfPoint3& wanted, double tolerance, const char* what) {
    EXPECT_NEAR(p.x, wanted.x, tolerance) << what;
    EXPECT_NEAR(p.y, wanted.y, tolerance) << what;
    EXPECT_NEAR(p.z, wanted.z, tolerance) << what;
}

// The drawing's radius and diameter dimensions hold the points the file
// gives, each where this program keeps it (within `tolerance`), and the
// first one the overrides its file gives (R12 has no group for DIMJUST:
// `noJust`).
void expectRadialDimensions(const DXF& drawing, bool noJust, double tolerance) {
    std::vector<const ACAD_DIMENSION*> dims;
    for (const ACAD_DIMENSION* dim : dimensionsOf(drawing))
        if (dim->Kind() == 3 || dim->Kind() == 4) dims.push_back(dim);
    ASSERT_EQ(dims.size(), std::size(kRadial));
    for (std::size_t i = 0; i < dims.size(); ++i) {
        SCOPED_TRACE(i);
        const ACAD_DIMENSION& dim = *dims[i];
        const RadialDimension& wanted = kRadial[i];
        EXPECT_EQ(dim.Kind(), wanted.kind);
        EXPECT_TRUE(dim.dxfPointForm);
        expectPoint(dim.point15, wanted.centre, tolerance, "centre");
        expectPoint(dim.point14, wanted.onCurve, tolerance, "point on the curve");
        expectPoint(dim.point10, wanted.opposite, tolerance, "point 10");
        expectPoint(dim.point11, wanted.textAt, tolerance, "text");
        EXPECT_NEAR(dim.angle, wanted.angle, tolerance > 1e-3 ? 0.2 : 1e-4);
    }
    const ACAD_DIMENSION& first = *dims[0];
    EXPECT_EQ(first.dimScale, 2.0);
    EXPECT_EQ(first.lengthFactor, 0.5);
    EXPECT_EQ(first.dimTad, 0);
    EXPECT_EQ(first.dimJust, noJust ? 0 : 2);
    EXPECT_EQ(first.dimFit, 3);
    EXPECT_EQ(first.textPosition, "TC");
    for (const ACAD_DIMENSION* other : {dims[1], dims[2]}) {
        EXPECT_EQ(other->dimScale, 1.0);
        EXPECT_EQ(other->lengthFactor, 1.0);
        EXPECT_EQ(other->dimTad, 1);
        EXPECT_EQ(other->acadOverrides, 0u);
    }
}

TEST_F(DxfTest, RadiusAndDiameterDimensionsOfOtherProgramsKeepTheirPoints) {
    // DXF gives a radius dimension's centre in 10 and its point on the
    // circle in 15, a diameter's two ends in 15 and 10: they are read into
    // the centre (15), the point on the curve (14) and the direction of
    // the line from one to the other, and the text point stays.
    for (const DimensionFile& file : kRadialFiles) {
        SCOPED_TRACE(file.name);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(file.name).c_str()), 1);
        expectRadialDimensions(drawing, file.r12, 1e-5);
    }
}

TEST_F(DxfTest, MergedRadiusDimensionsOfOtherProgramsAreBuiltAboutTheirCentre) {
    // Merged into a new drawing, as it is and turned by 90 degrees about
    // the origin and moved by (10, 0): each radius dimension's block is
    // built from its centre to its point on the circle, its arrow and text
    // of the style's sizes times the scale its overrides give (the first
    // overrides the scale with 2, the arrow size with 1.5 and the text
    // height with 3); the diameter, which has no builder, keeps the file's
    // block.
    struct Case {
        double dx, angle;
    };
    const Case cases[] = {{0, 0}, {10, 90}};
    for (const DimensionFile& file : kRadialFiles) {
        DXF source;
        source.NewDxf();
        ASSERT_EQ(source.ReadDxfFile(dataFile(file.name).c_str()), 1);
        const ACAD_DIMSTYLE& standard = dimStyleOf(source, "Standard");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file.name) + " turned by " + std::to_string(c.angle));
            DXF target;
            target.NewDxf();
            ASSERT_EQ(target.MergeDrawingAt(source, c.dx, 0, c.angle, 0, 0), 1);
            const double a = c.angle * 3.141592653589793 / 180.0;
            auto placed = [&](const DxfPoint3& p) {
                return DxfPoint3{p.x * std::cos(a) - p.y * std::sin(a) + c.dx, p.x * std::sin(a) + p.y * std::cos(a), 0};
            };
            std::vector<const ACAD_DIMENSION*> dims;
            for (const ACAD_DIMENSION* dim : dimensionsOf(target))
                if (dim->Kind() == 3 || dim->Kind() == 4) dims.push_back(dim);
            ASSERT_EQ(dims.size(), std::size(kRadial));
            for (std::size_t i = 0; i < dims.size(); ++i) {
                SCOPED_TRACE(i);
                const RadialDimension& wanted = kRadial[i];
                const ACAD_BLOCK* block = target.FindBlockByName(dims[i]->blockName.c_str());
                ASSERT_NE(block, nullptr);
                if (wanted.kind == 3) {
                    // No builder: the file's own block, moved as the
                    // drawing is.
                    expectPoint(dims[i]->point15, placed(wanted.centre), 1e-4, "diameter's centre");
                    const ACAD_BLOCK* from = source.FindBlockByName(dimensionsOf(source)[2]->blockName.c_str());
                    ASSERT_NE(from, nullptr);
                    ASSERT_EQ(typesOf(*block), typesOf(*from));
                    int lines = 0;
                    for (std::size_t k = 0; k < block->entities.size(); ++k) {
                        if (block->entities[k]->GetType() != kAcadLine) continue;
                        ++lines;
                        expectPoint(static_cast<const ACAD_LINE&>(*block->entities[k]).start,
                                    placed(static_cast<const ACAD_LINE&>(*from->entities[k]).start), 1e-4, "line");
                    }
                    EXPECT_GT(lines, 0);
                    continue;
                }
                EXPECT_EQ(typesOf(*block),
                          (std::vector<int>{kAcadLine, kAcadText, kAcadSolid, kAcadLine, kAcadLine, kAcadLine}));
                const auto& line = static_cast<const ACAD_LINE&>(*block->entities[0]);
                expectPoint(line.start, placed(wanted.centre), 1e-4, "line start");
                expectPoint(line.end, placed(wanted.onCurve), 1e-4, "line end");
                // The arrow's tip is on the circle, its base one arrow
                // length nearer the centre.
                const double scale = i == 0 ? 2.0 : 1.0;
                const double arrowSize = i == 0 ? 1.5 : standard.DIMASZ;
                const double textHeight = i == 0 ? 3.0 : standard.DIMTXT;
                const auto& arrow = static_cast<const ACAD_SOLID&>(*block->entities[2]);
                expectPoint(arrow.corners[0], placed(wanted.onCurve), 1e-4, "arrow tip");
                const double baseX = (arrow.corners[1].x + arrow.corners[2].x) / 2;
                const double baseY = (arrow.corners[1].y + arrow.corners[2].y) / 2;
                EXPECT_NEAR(std::hypot(baseX - arrow.corners[0].x, baseY - arrow.corners[0].y), arrowSize * scale,
                            1e-4);
                EXPECT_NEAR(static_cast<const ACAD_TEXT&>(*block->entities[1]).height, textHeight * scale, 1e-5);
            }
        }
    }
}

TEST_F(DxfTest, RadiusDimensionsAndOverridesOfOtherProgramsSaveAsRead) {
    // Saved in either form: the radius and diameter dimensions of another
    // program's file are written with DXF's points (15 on the curve, 10 the
    // centre or the opposite end) and their overrides in an "ACAD" DSTYLE
    // group, without this program's RKDIMSTY group, which would make them
    // read back in this program's form. This program reads the saves as it
    // read the file, and so does ezdxf. A radius dimension this program
    // made keeps its own form.
    TestFolder out;
    std::vector<std::filesystem::path> originals, saves;
    for (const DimensionFile& file : kRadialFiles) {
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(file.name).c_str()), 1);
        for (bool r12 : {true, false}) {
            SCOPED_TRACE(std::string(file.name) + (r12 ? " as R12" : " as R2000"));
            const std::filesystem::path path = out.path() / (std::string(r12 ? "r12_" : "r2000_") + file.name);
            ASSERT_EQ(r12 ? drawing.SaveDxfR12(path.string().c_str(), 1) : drawing.SaveDxfR2000(path.string().c_str()),
                      1);
            originals.push_back(dataFile(file.name));
            saves.push_back(path);
            const std::string text = lf(ReadBytes(path));
            EXPECT_FALSE(Contains(text, "1001\nRKDIMSTY\n"));
            EXPECT_TRUE(Contains(text, Lines({"1001", "ACAD", "1000", "DSTYLE", "1002", "{", "1070", "40", "1040",
                                              "2.000000", "1070", "144", "1040", "0.500000"})));
            DXF back;
            back.NewDxf();
            ASSERT_EQ(back.ReadDxfFile(path.string().c_str()), 1);
            // The R12 form keeps two decimals.
            expectRadialDimensions(back, r12 || file.r12, r12 ? 0.006 : 1e-5);
        }
    }

    // A radius dimension made here: its centre in 15 and its point on the
    // circle in 14, this program's group and no other.
    DXF own;
    own.NewDxf();
    own.AddDimStyle("R", 0, 1, 1, 0.5, 1, 2, "STANDARD", 2, "", 1, 1, 0, 2);
    ASSERT_NE(own.AddDimension("R", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, "R5", 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 53.13, 1,
                               1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    const std::filesystem::path ownPath = out.path() / "own.dxf";
    ASSERT_EQ(own.SaveDxfR12(ownPath.string().c_str(), 1), 1);
    const std::string ownText = lf(ReadBytes(ownPath));
    EXPECT_TRUE(Contains(ownText, "1001\nRKDIMSTY\n"));
    EXPECT_FALSE(Contains(ownText, "1001\nACAD\n"));
    DXF ownBack;
    ownBack.NewDxf();
    ASSERT_EQ(ownBack.ReadDxfFile(ownPath.string().c_str()), 1);
    const std::vector<const ACAD_DIMENSION*> ownDims = dimensionsOf(ownBack);
    ASSERT_EQ(ownDims.size(), 1u);
    EXPECT_FALSE(ownDims[0]->dxfPointForm);
    expectPoint(ownDims[0]->point15, {0, 0, 0}, 0, "own centre");
    expectPoint(ownDims[0]->point14, {3, 4, 0}, 0, "own point on the circle");

    const auto original = ezdxfRadialDimensions(originals);
    if (!original) GTEST_SKIP() << "ezdxf is not installed";
    const auto saved = ezdxfRadialDimensions(saves);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(original->size(), saves.size() * std::size(kRadial));
    // What ezdxf reads of the saves is what it reads of the files, apart
    // from DIMJUST in the R12 form, which has no group for it.
    auto held = [](std::string line, bool r12) {
        const std::string dropped = " dimjust=2";
        const std::size_t at = line.find(dropped);
        if (r12 && at != std::string::npos) line.erase(at, dropped.size());
        return line;
    };
    ASSERT_EQ(saved->size(), original->size());
    for (std::size_t i = 0; i < saved->size(); ++i) {
        const bool r12 = (i / std::size(kRadial)) % 2 == 0;
        EXPECT_EQ((*saved)[i], held((*original)[i], r12)) << saves[i / std::size(kRadial)];
    }
}

TEST_F(DxfTest, DimensionOverrideGroupsOfOtherProgramsAreReadSafely) {
    // DXF's DSTYLE group names each variable by its group code, with or
    // without blanks, and gives reals under 1040 and integers under 1070.
    // A group cut short by the record's end, a variable without its value
    // or one the dimension does not hold leaves the rest as it is. A
    // record with this program's group besides is in this program's form.
    const std::string head = Lines({"  0", "DIMENSION", "  8", "0", "  2", "*D7", " 10", "1", " 20", "2", " 70", "4",
                                    "100", "AcDbRadialDimension", " 15", "4", " 25", "6"});
    struct Case {
        const char* name;
        std::string groups;
        double scale, lengthFactor;
        int32_t just, tad;
        uint32_t overrides;
        bool dxfForm;
    };
    using D = ACAD_DIMENSION;
    const Case cases[] = {
        {"every held variable", Lines({"1001", "ACAD", "1000", "DSTYLE", "1002", "{", "1070", "    40", "1040", "3.5",
                                       "1070", "144", "1040", "0.25", "1070", "280", "1070", "1", "1070", "77", "1070",
                                       "0", "1070", "41", "1040", "9", "1070", "3", "1000", "mm", "1002", "}"}),
         3.5, 0.25, 1, 0,
         D::kOverrideScale | D::kOverrideLengthFactor | D::kOverrideJust | D::kOverrideTad | D::kOverrideAsz |
             D::kOverridePost,
         true},
        {"cut short by the record's end", Lines({"1001", "ACAD", "1000", "DSTYLE", "1002", "{", "1070", "40", "1040",
                                                 "1.5", "1070", "77"}),
         1.5, 1.0, 0, 1, D::kOverrideScale, true},
        {"a variable without its value", Lines({"1001", "ACAD", "1000", "DSTYLE", "1002", "{", "1070", "144", "1002",
                                                "}", "1001", "ACAD", "1000", "DSTYLE", "1002", "{", "1070", "40",
                                                "1040", "4", "1002", "}"}),
         4.0, 1.0, 0, 1, D::kOverrideScale, true},
        {"another application's DSTYLE text", Lines({"1001", "OTHERAPP", "1000", "DSTYLE", "1002", "{", "1070", " 40",
                                                     "1040", "5", "1002", "}"}),
         5.0, 1.0, 0, 1, 0, false},
        {"this program's group besides", Lines({"1001", "ACAD", "1000", "DSTYLE", "1002", "{", "1070", "40", "1040",
                                                "6", "1002", "}", "1001", "RKDIMSTY", "1000", "DSTYLE", "1002", "{",
                                                "1070", "144", "1040", "0.75", "1002", "}"}),
         6.0, 0.75, 0, 1, D::kOverrideScale, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfReader in(head + c.groups + Lines({"  0", "LINE"}));
        ACAD_DIMENSION dim;
        ASSERT_EQ(dim.ReadDxf(in), 1);
        EXPECT_EQ(dim.dimScale, c.scale);
        EXPECT_EQ(dim.lengthFactor, c.lengthFactor);
        EXPECT_EQ(dim.dimJust, c.just);
        EXPECT_EQ(dim.dimTad, c.tad);
        EXPECT_EQ(dim.dimFit, 3);
        EXPECT_EQ(dim.acadOverrides, c.overrides);
        EXPECT_EQ(dim.dxfPointForm, c.dxfForm);
        if (c.overrides & D::kOverrideAsz) {
            EXPECT_EQ(dim.dimAsz, 9.0);
            EXPECT_EQ(dim.dimPost, "mm");
        }
        // Another program's form: 10 the centre, 15 on the circle.
        expectPoint(dim.point15, c.dxfForm ? DxfPoint3{1, 2, 0} : DxfPoint3{4, 6, 0}, 0, "15");
        expectPoint(dim.point14, c.dxfForm ? DxfPoint3{4, 6, 0} : DxfPoint3{}, 0, "14");
        if (c.dxfForm) {
            EXPECT_NEAR(dim.angle, 53.130102, 1e-4);
        }
        int32_t code = 0;
        std::string_view value;
        ASSERT_TRUE(in.ReadPair(code, value));
        EXPECT_EQ(value, "LINE");
        // Written back, the overrides read again as they were.
        DxfReader again(R2000Of(dim) + Lines({"  0", "LINE"}));
        ACAD_DIMENSION back;
        ASSERT_EQ(back.ReadDxf(again), 1);
        EXPECT_EQ(back.dimScale, c.scale);
        EXPECT_EQ(back.lengthFactor, c.lengthFactor);
        EXPECT_EQ(back.dimJust, c.just);
        EXPECT_EQ(back.dimTad, c.tad);
        EXPECT_EQ(back.dxfPointForm, c.dxfForm);
        EXPECT_EQ(back.acadOverrides, dim.acadOverrides);
        EXPECT_EQ(back.dimAsz, dim.dimAsz);
        EXPECT_EQ(back.dimPost, dim.dimPost);
        expectPoint(back.point15, dim.point15, 0, "15 again");
        expectPoint(back.point14, c.dxfForm ? dim.point14 : DxfPoint3{}, 0, "14 again");
    }

    // Another program's dimension without overrides writes none; one that
    // a scaled merge gave a scale writes it, in both forms.
    DxfReader plain(head + Lines({"  0", "LINE"}));
    ACAD_DIMENSION dim;
    ASSERT_EQ(dim.ReadDxf(plain), 1);
    EXPECT_TRUE(dim.dxfPointForm);
    EXPECT_FALSE(Contains(R2000Of(dim), "DSTYLE"));
    EXPECT_FALSE(Contains(R12Of(dim), "DSTYLE"));
    const double scale[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    dim.TransformD(nullptr, nullptr, scale);
    for (const std::string& written : {R12Of(dim), R2000Of(dim)}) {
        DxfReader again(written + Lines({"  0", "LINE"}));
        ACAD_DIMENSION back;
        ASSERT_EQ(back.ReadDxf(again), 1);
        EXPECT_EQ(back.dimScale, 2.0);
        EXPECT_EQ(back.acadOverrides, ACAD_DIMENSION::kOverrideScale);
        expectPoint(back.point15, {2, 4, 0}, 0, "scaled centre");
        expectPoint(back.point14, {8, 12, 0}, 0, "scaled point on the circle");
    }
}

TEST_F(DxfTest, TracesAreReadAsSolids) {
    // A TRACE has a SOLID's groups: the files' trace is a solid of its four
    // corners, and one in a block and one in a mirrored plane are read
    // alike; saves write it as a SOLID.
    for (const DimensionFile& file : kRadialFiles) {
        SCOPED_TRACE(file.name);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(file.name).c_str()), 1);
        const ACAD_SOLID* trace = nullptr;
        for (const auto& entity : drawing.entities)
            if (entity->GetType() == kAcadSolid) trace = static_cast<const ACAD_SOLID*>(entity.get());
        ASSERT_NE(trace, nullptr);
        const DxfPoint3 corners[] = {{0, 20, 0}, {4, 20, 0}, {0, 22, 0}, {4, 22, 0}};
        for (int i = 0; i < 4; ++i) expectPoint(trace->corners[i], corners[i], 0, "corner");
        EXPECT_TRUE(drawing.skippedEntities.find("TRACE") == drawing.skippedEntities.end());
    }
    const std::string mirrored = Lines({"  0", "TRACE", "  8", "0", " 62", "5", " 10", "1", " 20", "2", " 11", "3",
                                        " 21", "2", " 12", "1", " 22", "4", " 13", "3", " 23", "4", "210", "0", "220",
                                        "0", "230", "-1", "  0", "LINE"});
    DxfReader in(mirrored);
    ACAD_SOLID solid;
    ASSERT_EQ(solid.ReadDxf(in), 1);
    EXPECT_EQ(solid.color, 5);
    expectPoint(solid.corners[0], {-1, 2, 0}, 0, "mirrored corner");
    expectPoint(solid.corners[3], {-3, 4, 0}, 0, "mirrored corner");
    EXPECT_TRUE(R12Of(solid).starts_with(Lines({"  0", "SOLID"})));
    DxfReader notOne(Lines({"  0", "LINE"}));
    EXPECT_EQ(solid.ReadDxf(notOne), 0);

    const std::string file = Lines({"  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  8", "0", "  2", "B", " 70",
                                    "0", " 10", "0", " 20", "0", "  0", "TRACE", "  8", "0", " 10", "0", " 20", "0",
                                    " 11", "1", " 21", "0", " 12", "0", " 22", "1", " 13", "1", " 23", "1", "  0",
                                    "ENDBLK", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES", "  0", "INSERT",
                                    "  8", "0", "  2", "B", " 10", "5", " 20", "5", "  0", "ENDSEC", "  0", "EOF"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, file), 1);
    const ACAD_BLOCK* block = drawing.FindBlockByName("B");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(typesOf(*block), std::vector<int>{kAcadSolid});
    EXPECT_TRUE(drawing.skippedEntities.empty());
}

// ---- this program's radius dimensions saved, leader lengths, mirrored merges ----------

// A merge's placement as MergeDrawingAt takes it: turned by `angle` degrees
// about the origin, scaled by (sx, sy) (0 and 0: not scaled), then moved.
struct Placement {
    const char* name;
    double dx, dy, angle, sx, sy;
    DxfPoint3 operator()(const DxfPoint3& p) const {
        const double a = angle * 3.141592653589793 / 180.0;
        const bool scaled = sx != 0 || sy != 0;
        const double x = p.x * std::cos(a) - p.y * std::sin(a);
        const double y = p.x * std::sin(a) + p.y * std::cos(a);
        return {x * (scaled ? sx : 1) + dx, y * (scaled ? sy : 1) + dy, p.z};
    }
};

// The geometry of a block, entity by entity: its kind, then the points of
// lines and solids, the insertion point, height and rotation of texts.
std::vector<double> blockGeometry(const ACAD_BLOCK& block) {
    std::vector<double> values;
    auto point = [&](const DxfPoint3& p) { values.insert(values.end(), {p.x, p.y}); };
    for (const auto& entity : block.entities) {
        values.push_back(entity->GetType());
        switch (entity->GetType()) {
            case kAcadLine:
                point(static_cast<const ACAD_LINE&>(*entity).start);
                point(static_cast<const ACAD_LINE&>(*entity).end);
                break;
            case kAcadSolid:
                for (const DxfPoint3& corner : static_cast<const ACAD_SOLID&>(*entity).corners) point(corner);
                break;
            case kAcadText: {
                const auto& text = static_cast<const ACAD_TEXT&>(*entity);
                point(text.insertion);
                values.insert(values.end(), {text.height, text.rotation});
                break;
            }
            default: break;
        }
    }
    return values;
}

void expectSameGeometry(const std::vector<double>& got, const std::vector<double>& wanted, double tolerance) {
    ASSERT_EQ(got.size(), wanted.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], wanted[i], tolerance) << "value " << i;
}

// Two radius dimensions (their lines at 90 and 233.13 degrees) and a
// diameter dimension, made through the builder as this program makes them:
// 15 the centre, 14 the point on the curve, 50 the direction between them.
void addOwnRadialDimensions(DXF& drawing) {
    drawing.AddDimStyle("R", 0, 1, 1, 0.5, 1, 2, "STANDARD", 2, "", 1, 1, 0, 2);
    ASSERT_NE(drawing.AddDimension("R", 1, 2, 0, 10, 11.5, 0, 0, 0, 0, 4, "R4", 0, 0, 0, 10, 9, 0, 10, 5, 0, 0, 0, 0,
                                   100, 90, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    ASSERT_NE(drawing.AddDimension("R", 0, 0, 0, -4, -6, 0, 0, 0, 0, 4, "R5", 0, 0, 0, -3, -4, 0, 0, 0, 0, 0, 0, 0, 2.5,
                                   233.13, 1.5, 1, "TL", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    ASSERT_NE(drawing.AddDimension("R", 27, -4, 0, 36, 4, 0, 0, 0, 0, 3, "%%c10", 0, 0, 0, 33, 4, 0, 30, 0, 0, 0, 0, 0,
                                   100, 53.13, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
}

TEST_F(DxfTest, RadiusDimensionsMadeHereSaveReadBackAndMergeAsMade) {
    // Saved in either form and read back, a radius or diameter dimension
    // made here keeps its centre, its point on the curve and its
    // direction, and merged (as it is, turned, moved, scaled, mirrored) it
    // is built as the one never saved is: from its centre to its point on
    // the circle.
    DXF made;
    made.NewDxf();
    addOwnRadialDimensions(made);
    const std::vector<const ACAD_DIMENSION*> madeDims = dimensionsOf(made);
    ASSERT_EQ(madeDims.size(), 3u);
    const Placement placements[] = {{"as it is", 0, 0, 0, 0, 0},      {"turned", 0, 0, 30, 0, 0},
                                    {"moved", 10, -5, 0, 0, 0},       {"scaled", 0, 0, 0, 2, 2},
                                    {"mirrored", 3, 0, 0, -1, 1},     {"turned, scaled, moved", 5, 5, 90, 1.5, 1.5}};
    TestFolder out;
    std::vector<std::filesystem::path> saves;
    for (bool r12 : {true, false}) {
        SCOPED_TRACE(r12 ? "R12" : "R2000");
        const std::filesystem::path path = out.path() / (r12 ? "own_r12.dxf" : "own_r2000.dxf");
        saves.push_back(path);
        ASSERT_EQ(r12 ? made.SaveDxfR12(path.string().c_str(), 1) : made.SaveDxfR2000(path.string().c_str()), 1);
        DXF back;
        back.NewDxf();
        ASSERT_EQ(back.ReadDxfFile(path.string().c_str()), 1);
        const std::vector<const ACAD_DIMENSION*> backDims = dimensionsOf(back);
        ASSERT_EQ(backDims.size(), madeDims.size());
        for (std::size_t i = 0; i < backDims.size(); ++i) {
            SCOPED_TRACE(i);
            const ACAD_DIMENSION& got = *backDims[i];
            const ACAD_DIMENSION& wanted = *madeDims[i];
            EXPECT_FALSE(got.dxfPointForm);
            EXPECT_EQ(got.Kind(), wanted.Kind());
            expectPoint(got.point15, wanted.point15, 1e-6, "centre");
            expectPoint(got.point14, wanted.point14, 1e-6, "point on the curve");
            expectPoint(got.point10, wanted.point10, 1e-6, "point 10");
            expectPoint(got.point11, wanted.point11, 1e-6, "text");
            // Angles are read at single precision.
            EXPECT_NEAR(got.angle, wanted.angle, 1e-4);
            EXPECT_EQ(got.leaderLength, wanted.leaderLength);
            EXPECT_EQ(got.dimScale, wanted.dimScale);
            EXPECT_EQ(got.textPosition, wanted.textPosition);
        }
        for (const Placement& placement : placements) {
            SCOPED_TRACE(placement.name);
            DXF fromMade, fromBack;
            fromMade.NewDxf();
            fromBack.NewDxf();
            ASSERT_EQ(fromMade.MergeDrawingAt(made, placement.dx, placement.dy, placement.angle, placement.sx,
                                              placement.sy),
                      1);
            ASSERT_EQ(fromBack.MergeDrawingAt(back, placement.dx, placement.dy, placement.angle, placement.sx,
                                              placement.sy),
                      1);
            const std::vector<const ACAD_DIMENSION*> a = dimensionsOf(fromMade);
            const std::vector<const ACAD_DIMENSION*> b = dimensionsOf(fromBack);
            ASSERT_EQ(a.size(), madeDims.size());
            ASSERT_EQ(b.size(), madeDims.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                SCOPED_TRACE(i);
                expectPoint(b[i]->point15, placement(madeDims[i]->point15), 1e-4, "merged centre");
                expectPoint(b[i]->point14, placement(madeDims[i]->point14), 1e-4, "merged point on the curve");
                EXPECT_NEAR(b[i]->angle, a[i]->angle, 1e-4);
                const ACAD_BLOCK* blockA = fromMade.FindBlockByName(a[i]->blockName.c_str());
                const ACAD_BLOCK* blockB = fromBack.FindBlockByName(b[i]->blockName.c_str());
                if (madeDims[i]->Kind() == 3) {
                    // No builder, and no block in the source either.
                    EXPECT_EQ(blockA, nullptr);
                    EXPECT_EQ(blockB, nullptr);
                    continue;
                }
                ASSERT_NE(blockA, nullptr);
                ASSERT_NE(blockB, nullptr);
                expectSameGeometry(blockGeometry(*blockB), blockGeometry(*blockA), 1e-4);
                const auto& line = static_cast<const ACAD_LINE&>(*blockB->entities.at(0));
                expectPoint(line.start, placement(madeDims[i]->point15), 1e-4, "line from the centre");
                expectPoint(line.end, placement(madeDims[i]->point14), 1e-4, "line to the circle");
            }
        }
    }
    // Other programs read the saves, the extended data of the R2000 form
    // included.
    const auto rejected = ezdxfRejected(saves);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

TEST_F(DxfTest, PointsOnTheCurveInThisProgramsGroupAreReadSafely) {
    // The point on the curve in this program's group: whole, cut short by
    // the group's end or the record's, or given under another code (passed
    // over); the rest of the group and the record are read as they are.
    const std::string head = Lines({"  0", "DIMENSION", "  8", "0", "  2", "*D7", " 70", "4", "100",
                                    "AcDbRadialDimension", " 15", "1", " 25", "2", "1001", "RKDIMSTY", "1000", "DSTYLE",
                                    "1002", "{"});
    struct Case {
        const char* name;
        std::string groups;
        DxfPoint3 onCurve;
        double angle, lengthFactor;
    };
    const Case cases[] = {
        {"whole", Lines({"1070", " 14", "1010", "4", "1020", "6", "1030", "1", "1070", " 50", "1040", "53.5", "1070",
                         "144", "1040", "0.5", "1002", "}"}),
         {4, 6, 1}, 53.5, 0.5},
        {"without z", Lines({"1070", " 14", "1010", "4", "1020", "6", "1070", "144", "1040", "0.5", "1002", "}"}),
         {4, 6, 0}, 0, 0.5},
        {"cut short by the group's end", Lines({"1070", " 14", "1010", "4", "1002", "}"}), {4, 0, 0}, 0, 1},
        {"cut short by the record's end", Lines({"1070", " 14", "1010", "4"}), {4, 0, 0}, 0, 1},
        {"under another code", Lines({"1070", " 14", "1040", "4", "1070", "144", "1040", "0.5", "1002", "}"}),
         {0, 0, 0}, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfReader in(head + c.groups + Lines({"  0", "LINE"}));
        ACAD_DIMENSION dim;
        ASSERT_EQ(dim.ReadDxf(in), 1);
        EXPECT_FALSE(dim.dxfPointForm);
        expectPoint(dim.point15, {1, 2, 0}, 0, "centre");
        expectPoint(dim.point14, c.onCurve, 0, "point on the curve");
        EXPECT_EQ(dim.angle, c.angle);
        EXPECT_EQ(dim.lengthFactor, c.lengthFactor);
        int32_t code = 0;
        std::string_view value;
        ASSERT_TRUE(in.ReadPair(code, value));
        EXPECT_EQ(value, "LINE");
    }
}

TEST_F(DxfTest, LeaderLengthsOfOtherProgramsDimensionsAreWrittenAsRead) {
    // Another program's radius dimension without a leader length (40) is
    // written back without one, in either form; one with it keeps its
    // value. A dimension made here always writes its own.
    const std::string head = Lines({"  0", "DIMENSION", "  8", "0", "  2", "*D7", " 10", "1", " 20", "2", " 70", "4",
                                    "100", "AcDbRadialDimension", " 15", "4", " 25", "6"});
    // The values of group 40 in a written record.
    auto leaderLengths = [](const std::string& written) {
        std::vector<double> found;
        DxfReader in(written);
        int32_t code = 0;
        std::string_view value;
        while (in.ReadPair(code, value))
            if (code == 40) found.push_back(DxfReal(value));
        return found;
    };
    struct Case {
        const char* name;
        std::string record;
        std::vector<double> written;
    };
    const Case cases[] = {
        {"without a leader length", head, {}},
        {"with one", head + Lines({" 40", "7.5"}), {7.5}},
        {"with one of 100", head + Lines({" 40", "100"}), {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfReader in(c.record + Lines({"  0", "LINE"}));
        ACAD_DIMENSION dim;
        ASSERT_EQ(dim.ReadDxf(in), 1);
        ASSERT_TRUE(dim.dxfPointForm);
        for (const std::string& written : {R12Of(dim), R2000Of(dim)}) {
            EXPECT_EQ(leaderLengths(written), c.written);
            // And read back, it is written again alike.
            DxfReader again(written + Lines({"  0", "LINE"}));
            ACAD_DIMENSION back;
            ASSERT_EQ(back.ReadDxf(again), 1);
            EXPECT_EQ(leaderLengths(R2000Of(back)), c.written);
            expectPoint(back.point15, {1, 2, 0}, 0, "centre");
            expectPoint(back.point14, {4, 6, 0}, 0, "point on the circle");
        }
    }

    // Through a whole drawing: read, saved, read again.
    const std::string file = Lines({"  0", "SECTION", "  2", "ENTITIES"}) + head +
                             Lines({"  0", "ENDSEC", "  0", "EOF"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, file), 1);
    ASSERT_NE(drawing.AddDimension("STANDARD", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, "R5", 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0,
                                   100, 53.13, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    TestFolder out;
    for (bool r12 : {true, false}) {
        SCOPED_TRACE(r12 ? "R12" : "R2000");
        const std::filesystem::path path = out.path() / "leader.dxf";
        ASSERT_EQ(r12 ? drawing.SaveDxfR12(path.string().c_str(), 1) : drawing.SaveDxfR2000(path.string().c_str()), 1);
        DXF back;
        back.NewDxf();
        ASSERT_EQ(back.ReadDxfFile(path.string().c_str()), 1);
        const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(back);
        ASSERT_EQ(dims.size(), 2u);
        // The saved file holds no leader length for the first; written
        // again, neither does its record, and the one made here keeps its.
        const std::string text = lf(ReadBytes(path));
        const std::size_t first = text.find("  0\nDIMENSION\n");
        const std::size_t second = text.find("  0\nDIMENSION\n", first + 1);
        ASSERT_NE(second, std::string::npos);
        EXPECT_TRUE(leaderLengths(text.substr(first, second - first)).empty());
        ACAD_DIMENSION foreignBack = *dims[0], ownBack = *dims[1];
        EXPECT_TRUE(leaderLengths(R2000Of(foreignBack)).empty());
        EXPECT_EQ(leaderLengths(R2000Of(ownBack)), std::vector<double>{100});
    }
}

TEST_F(DxfTest, MirroredMergesTurnDimensionsWithTheirPoints) {
    // Merged with a negative scale on one axis (or on both), a dimension's
    // direction is mirrored as its points are: each line of its built block
    // is the mirror image of a line of the block merged unmirrored, and its
    // arrows and texts keep their sizes. So for another program's radius
    // dimensions, this program's and a rotated dimension.
    DXF foreign;
    foreign.NewDxf();
    ASSERT_EQ(foreign.ReadDxfFile(dataFile("radial_dimensions_r2000.dxf").c_str()), 1);
    DXF own;
    own.NewDxf();
    addOwnRadialDimensions(own);
    ASSERT_NE(own.AddDimension("R", 2, 6, 0, 0, 0, 0, 0, 0, 0, 0, "10", 0, 0, 0, 8.660254, 5, 0, 0, 0, 0, 0, 0, 0, 100,
                               30, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    struct Mirror {
        double sx, sy;
    };
    for (const DXF* source : {&foreign, &own}) {
        DXF plain;
        plain.NewDxf();
        ASSERT_EQ(plain.MergeDrawingAt(*source, 0, 0, 0, 0, 0), 1);
        const std::vector<const ACAD_DIMENSION*> plainDims = dimensionsOf(plain);
        for (const Mirror m : {Mirror{-1, 1}, Mirror{1, -1}, Mirror{-1, -1}, Mirror{-2, 2}}) {
            SCOPED_TRACE(std::to_string(m.sx) + ", " + std::to_string(m.sy));
            const Placement mirror{"mirror", 0, 0, 0, m.sx, m.sy};
            DXF mirrored;
            mirrored.NewDxf();
            ASSERT_EQ(mirrored.MergeDrawingAt(*source, 0, 0, 0, m.sx, m.sy), 1);
            const std::vector<const ACAD_DIMENSION*> dims = dimensionsOf(mirrored);
            ASSERT_EQ(dims.size(), plainDims.size());
            int checked = 0;
            for (std::size_t i = 0; i < dims.size(); ++i) {
                SCOPED_TRACE(i);
                const ACAD_DIMENSION& dim = *dims[i];
                EXPECT_EQ(dim.dimScale, plainDims[i]->dimScale * std::fabs(m.sx));
                // The direction is that of the mirrored unit vector.
                const double a = plainDims[i]->angle * 3.141592653589793 / 180.0;
                double wanted = std::atan2(std::sin(a) * m.sy, std::cos(a) * m.sx) * 180.0 / 3.141592653589793;
                if (wanted < 0) wanted += 360.0;
                EXPECT_NEAR(std::fmod(dim.angle + 360.0, 360.0), wanted, 1e-3);
                if (dim.Kind() == 4) {
                    const double r = std::atan2(dim.point14.y - dim.point15.y, dim.point14.x - dim.point15.x);
                    EXPECT_NEAR(std::remainder(dim.angle - r * 180.0 / 3.141592653589793, 360.0), 0.0, 1e-3);
                }
                if (dim.Kind() != 0 && dim.Kind() != 4) continue;
                const ACAD_BLOCK* block = mirrored.FindBlockByName(dim.blockName.c_str());
                const ACAD_BLOCK* unmirrored = plain.FindBlockByName(plainDims[i]->blockName.c_str());
                ASSERT_NE(block, nullptr);
                ASSERT_NE(unmirrored, nullptr);
                ASSERT_EQ(typesOf(*block), typesOf(*unmirrored));
                for (std::size_t k = 0; k < block->entities.size(); ++k) {
                    const int type = block->entities[k]->GetType();
                    if (type == kAcadText) {
                        EXPECT_NEAR(static_cast<const ACAD_TEXT&>(*block->entities[k]).height,
                                    static_cast<const ACAD_TEXT&>(*unmirrored->entities[k]).height * std::fabs(m.sx),
                                    1e-5);
                        continue;
                    }
                    if (type != kAcadLine) continue;
                    // The mirror turns the arrow's outline round: its
                    // lines may come in another order.
                    const auto& line = static_cast<const ACAD_LINE&>(*block->entities[k]);
                    auto near = [](const DxfPoint3& p, const DxfPoint3& q) {
                        return std::hypot(p.x - q.x, p.y - q.y) < 1e-3;
                    };
                    bool found = false;
                    for (const auto& other : unmirrored->entities) {
                        if (other->GetType() != kAcadLine) continue;
                        const auto& was = static_cast<const ACAD_LINE&>(*other);
                        const DxfPoint3 start = mirror(was.start), end = mirror(was.end);
                        found = found || (near(line.start, start) && near(line.end, end)) ||
                                (near(line.start, end) && near(line.end, start));
                    }
                    EXPECT_TRUE(found) << "line " << k << " (" << line.start.x << ", " << line.start.y << ")-("
                                       << line.end.x << ", " << line.end.y << ")";
                    ++checked;
                }
            }
            EXPECT_GT(checked, 0);
        }
    }
}

// ---- damaged dimension records ----------------------------------------------------------

// The lines of `text` (without their line ends).
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// The indexes of the value lines of every DIMENSION record of `lines`
// (their DSTYLE groups among them).
std::vector<std::size_t> dimensionValueLines(const std::vector<std::string>& lines) {
    std::vector<std::size_t> values;
    bool inside = false;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::size_t digits = lines[i].find_first_not_of(' ');
        const std::string code = digits == std::string::npos ? std::string() : lines[i].substr(digits);
        if (code == "0")
            inside = lines[i + 1] == "DIMENSION";
        else if (inside)
            values.push_back(i + 1);
    }
    return values;
}

// Dimensions of other programs and of this one (points, DSTYLE overrides of
// both groups, the point on the curve of this program's group) with their
// values made edge values (not numbers, beyond a float, huge integers,
// empty), their codes changed or their pairs cut out: each drawing is read
// or refused without a fault, and one that is read merges into another
// drawing moved, turned and scaled, the merge building the dimensions'
// blocks from the damaged values, and saves in both forms to files that
// read back.
TEST_F(DxfTest, DamagedDimensionRecordsAreReadMergedAndSavedSafely) {
    static const char* const kValues[] = {"nan", "-nan", "inf", "-inf", "1e39", "-1e39", "3.4028235e38", "1e300",
                                          "-1e300", "0", "-0", "1e-45", "99999999999", "-2147483649", "2147483647",
                                          "-1", "7", "", "x", "1070", "1002", "}", "DSTYLE"};
    std::vector<std::string> sources;
    for (const DimensionFile& file : kDimensionFiles) sources.push_back(ReadBytes(dataFile(file.name)));
    for (const DimensionFile& file : kRadialFiles) sources.push_back(ReadBytes(dataFile(file.name)));
    for (const std::string& source : sources) ASSERT_FALSE(source.empty());
    ShowPrompt(-8888, "FALSE");
    TestFolder out;
    std::mt19937 random(fuzzSeed(20261221u));
    int read = 0, refused = 0;
    const int rounds = fuzzRounds(12);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> lines = linesOf(sources[std::size_t(round) % sources.size()]);
        const std::vector<std::size_t> values = dimensionValueLines(lines);
        ASSERT_FALSE(values.empty());
        for (int edits = 1 + int(random() % 6); edits > 0; --edits) {
            const std::size_t at = values[random() % values.size()];
            switch (random() % 5) {
            case 0:  // a code changed
                lines[at - 1] = std::to_string(random() % 2 ? 1000 + random() % 80 : random() % 300);
                break;
            case 1:  // a pair cut out
                lines[at - 1] = "999";
                lines[at] = "";
                break;
            default: lines[at] = kValues[random() % std::size(kValues)]; break;
            }
        }
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        DXF drawing;
        drawing.NewDxf();
        DxfReader reader(text);
        const int result = drawing.ReadDxfStream(&reader);
        ASSERT_TRUE(result == 0 || result == 1) << result;
        if (result != 1) {
            ++refused;
            continue;
        }
        ++read;
        DXF merged;
        merged.NewDxf();
        EXPECT_EQ(merged.MergeDrawingAt(drawing, 12.5, -3, 30, 2, 2), 1);
        EXPECT_EQ(merged.MergeDrawingAt(drawing, 0, 0, 0, -1, 1), 1);
        for (DXF* saved : {&drawing, &merged}) {
            for (bool r12 : {true, false}) {
                SCOPED_TRACE(r12 ? "R12" : "R2000");
                const std::string path = out.text() + (r12 ? "saved12.dxf" : "saved2000.dxf");
                ASSERT_EQ(r12 ? saved->SaveDxfR12(path.c_str(), 1) : saved->SaveDxfR2000(path.c_str()), 1);
                DXF back;
                back.NewDxf();
                EXPECT_EQ(back.ReadDxfFile(path.c_str()), 1);
            }
        }
    }
    ShowPrompt(-8888, "TRUE");
    EXPECT_GT(read, rounds / 2) << "refused " << refused;
}

}  // namespace foreign_dimensions
