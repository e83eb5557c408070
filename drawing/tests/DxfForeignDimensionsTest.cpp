// Dimensions and dimension styles of files that another program (ezdxf)
// wrote in R12, R2000, R2007 and R2018 form (make_dimension_files.py in the
// data folder writes them): the styles as the file means them, the
// dimensions with their blocks, new dimensions made with the file's styles,
// merges and saves of such drawings.

#include "DxfTestSupport.h"
#include "TestFiles.h"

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
        // no such group, so the text style is STANDARD, found as Standard.
        const ACAD_DIMSTYLE& site = dimStyleOf(drawing, "SITE");
        EXPECT_EQ(site.DIMTXSTY, file.r12 ? "STANDARD" : "Narrow");
        EXPECT_EQ(site.DIMTXT, 3.5);
        EXPECT_EQ(site.DIMASZ, 2.0);
        EXPECT_EQ(site.DIMEXE, 1.5);
        EXPECT_EQ(site.DIMEXO, double(0.8f));
        EXPECT_EQ(site.DIMGAP, 1.0);
        EXPECT_EQ(site.DIMCLRT, 3);
        EXPECT_EQ(site.DIMBLK, "");

        // BARE gives its arrow size alone: every other variable has the
        // value DXF gives a left-out group, not this program's defaults.
        const ACAD_DIMSTYLE& bare = dimStyleOf(drawing, "BARE");
        EXPECT_EQ(bare.DIMASZ, 3.0);
        EXPECT_EQ(bare.DIMTXSTY, "STANDARD");
        EXPECT_EQ(bare.DIMTXT, double(0.18f));
        EXPECT_EQ(bare.DIMEXE, double(0.18f));
        EXPECT_EQ(bare.DIMEXO, double(0.0625f));
        EXPECT_EQ(bare.DIMGAP, double(0.09f));
        EXPECT_EQ(bare.DIMTAD, 0);
        EXPECT_EQ(bare.DIMCLRT, 0);
        EXPECT_EQ(bare.DIMTIX, 0);
        EXPECT_EQ(bare.DIMDEC, 4);
        EXPECT_EQ(bare.DIMBLK, "");
        EXPECT_EQ(bare.DIMSCALE, 1.0);

        // ezdxf writes every variable of its Standard style.
        const ACAD_DIMSTYLE& standard = dimStyleOf(drawing, "Standard");
        EXPECT_EQ(standard.DIMTXT, 2.5);
        EXPECT_EQ(standard.DIMEXE, 1.25);
        EXPECT_EQ(standard.DIMTAD, 1);
        // R12 has no group for DIMDEC: DXF's 4.
        EXPECT_EQ(standard.DIMDEC, file.r12 ? 4 : 2);

        // TICKS has the tick block: by name in R12 ("ARCHTICK", drawn by
        // the block "_ARCHTICK"), by the handle of its block record later.
        EXPECT_EQ(dimStyleOf(drawing, "TICKS").DIMBLK, "_ARCHTICK");
        EXPECT_NE(drawing.FindBlockByName("_ARCHTICK"), nullptr);

        // The file's text styles are as it lists them: no STANDARD is added.
        EXPECT_LT(drawing.FindStyleIndex("STANDARD"), 0);
        ASSERT_GE(drawing.FindStyleIndex("Narrow"), 0);
        EXPECT_EQ(drawing.styles[std::size_t(drawing.FindStyleIndex("Narrow"))].widthFactor, double(0.7f));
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
                          {"BARE", double(0.18f), 0, false},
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
            EXPECT_EQ(text.style, narrow ? "Narrow" : "STANDARD");
            EXPECT_EQ(text.widthFactor, narrow ? double(0.7f) : 1.0);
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
    // Merged into a new drawing, the rotated, aligned and angular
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
        EXPECT_EQ(dimStyleOf(target, "SITE").DIMTXSTY, file.r12 ? "STANDARD" : "Narrow");
        int built = 0;
        for (const ACAD_DIMENSION* dim : dimensionsOf(target)) {
            const int kind = dim->Kind();
            if (kind != 0 && kind != 1 && kind != 5) continue;
            SCOPED_TRACE(dim->blockName);
            const ACAD_BLOCK* block = target.FindBlockByName(dim->blockName.c_str());
            ASSERT_NE(block, nullptr);
            EXPECT_FALSE(block->entities.empty());
            ++built;
        }
        EXPECT_EQ(built, file.r12 ? 4 : 5);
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
            EXPECT_EQ(bare.DIMTXT, double(0.18f));
            EXPECT_EQ(bare.DIMTAD, 0);
            EXPECT_EQ(bare.DIMEXE, double(0.18f));
            // STANDARD is saved as the handle of the file's Standard.
            EXPECT_EQ(dimStyleOf(back, "SITE").DIMTXSTY, r12 ? "STANDARD" : file.r12 ? "Standard" : "Narrow");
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
    // handles at all, keeps STANDARD and the filled arrow; one whose 340 is
    // lower case names the style all the same.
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
        EXPECT_EQ(dimStyleOf(drawing, name).DIMTXSTY, "STANDARD");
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
    EXPECT_EQ(textOf(*drawing.blocks[0]).widthFactor, double(0.8f));
    EXPECT_EQ(textOf(*drawing.blocks[1]).style, "STANDARD");
    EXPECT_EQ(textOf(*drawing.blocks[2]).style, "Hz");
    EXPECT_EQ(Notes(), "");
    ASSERT_NE(addRotated(drawing, "NONE"), nullptr);
    EXPECT_EQ(drawing.blocks.size(), 3u);
    EXPECT_NE(Notes().find("NONE"), std::string::npos);
}

}  // namespace foreign_dimensions
