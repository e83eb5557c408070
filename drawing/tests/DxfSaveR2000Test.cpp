// Writing R2000 files: the fixed frame, the handle order, the golden file of
// a new drawing, and files that ezdxf accepts.

#include "DxfTestSupport.h"
#include "TestFiles.h"

#include "platform/os/CrtRandom.h"

#include <algorithm>
#include <cstdlib>

using namespace drawing;
namespace fs = std::filesystem;


// These tests save a drawing as a DXF file in a temporary folder and compare the file with what
// the drawing's objects hold. Saving gives out the handles and leaves them in the objects, so the
// handle checks read the drawing only after SaveDxfR2000 has returned 1. NewDxf comes first each
// time, directly or through buildSample. The last two tests check from outside the saving code:
// ezdxf audits one file, and DxfReader collects the handles of another to look for repeats.
TEST_F(DxfTest, NewDrawingMatchesTheGoldenR2000File) {
    TestFolder folder;
    // The seed is set before NewDxf so that numbers drawn from this generator repeat from run to
    // run, as a comparison byte for byte needs.
    platform::crtSrand(11);
    DXF drawing;
    ASSERT_EQ(drawing.NewDxf(), 1);
    std::string path = folder.text() + "new2000.dxf";
    ASSERT_EQ(drawing.SaveDxfR2000(path.c_str()), 1);
    std::string bytes = ReadBytes(path);
    std::string golden = ReadBytes(dataFile("new_drawing_r2000.dxf"));
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(bytes, golden);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_EQ(drawing.inMemory, 1);
    EXPECT_FALSE(drawing.file);
}

TEST_F(DxfTest, R2000FrameAndHandleOrder) {
    TestFolder folder;
    DXF drawing;
    drawing.NewDxf();
    drawing.AddLType("DASHED", "", 0, 0, nullptr, 1);
    drawing.AddLayer("A", 1, "DASHED");
    drawing.AddArrowBlock("ARROW", 0, 2, 0, 0, 0, 0, 0, "0", "1", "BYLAYER");
    drawing.AddPoint(0, 0, 0, "0");
    drawing.AddLine(0, 0, 0, 1, 1, 0, 1, "A", "BYLAYER", "BYLAYER");
    // With the count at 0 the DIMSTYLE table is left out, and the handles run straight on from UCS
    // at c + 16 to BLOCK_RECORD at c + 17.
    drawing.Num_DimStyle = 0;
    std::string path = folder.text() + "frame.dxf";
    ASSERT_EQ(drawing.SaveDxfR2000(path.c_str()), 1);
    std::string text = lf(ReadBytes(path));

    EXPECT_TRUE(text.starts_with(Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", " 1", "AC1015", "  9",
                                        "$DWGCODEPAGE", "  3", "ANSI_936", "  9", "$LTSCALE", " 40", "1.000000", "  0",
                                        "ENDSEC", "  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "VPORT"})));
    // Only a lower bound is known for the first handle, so the ones below are checked as offsets
    // from it. One more table or record shifts the offsets that follow.
    const uint32_t c = handleAfter(text, "  2\nVPORT\n  5\n");
    // The OBJECTS section checked further down has fixed low handles such as 13 and 19 hex;
    // starting at 1F4 hex or above keeps the counted handles clear of them.
    EXPECT_GE(c, 0x1F4u);
    EXPECT_EQ(handleAfter(text, "  2\nAPPID\n  5\n"), c + 1);
    EXPECT_TRUE(Contains(text, "  5\n" + FormatHex(c + 4) + "\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n"
                               "  2\nRKDIMSTY\n"));
    // LTYPE: the table, ByBlock, ByLayer, then the drawing's two linetypes;
    // the count leaves the two fixed records out.
    EXPECT_EQ(handleAfter(text, "  2\nLTYPE\n  5\n"), c + 5);
    EXPECT_TRUE(Contains(text, "  2\nLTYPE\n  5\n" + FormatHex(c + 5) + "\n100\nAcDbSymbolTable\n 70\n2\n"));
    EXPECT_TRUE(Contains(text, "  2\nByLayer\n 70\n0\n  3\n \n 72\n65\n 73\n0\n 40\n0.0\n"));
    EXPECT_EQ(drawing.ltypes[0].handle, c + 8);
    EXPECT_EQ(drawing.ltypes[1].handle, c + 9);
    // A table takes one handle and its records the next ones: LAYER c + 10, layers[0] c + 11,
    // layers[1] c + 12. VIEW and UCS have no records, so they follow each other directly.
    EXPECT_EQ(handleAfter(text, "  2\nLAYER\n  5\n"), c + 10);
    EXPECT_EQ(drawing.layers[1].handle, c + 12);
    EXPECT_EQ(handleAfter(text, "  2\nSTYLE\n  5\n"), c + 13);
    EXPECT_EQ(handleAfter(text, "  2\nVIEW\n  5\n"), c + 15);
    EXPECT_EQ(handleAfter(text, "  2\nUCS\n  5\n"), c + 16);
    EXPECT_FALSE(Contains(text, "DIMSTYLE"));
    const uint32_t blockTable = handleAfter(text, "  2\nBLOCK_RECORD\n  5\n");
    EXPECT_EQ(blockTable, c + 17);
    EXPECT_TRUE(Contains(text, "  0\nBLOCK_RECORD\n  5\n" + FormatHex(c + 18) +
                                   "\n  330\n" + FormatHex(blockTable) +
                                   "\n  100\nAcDbSymbolTableRecord\n  100\nAcDbBlockTableRecord\n  2\n*Model_Space\n"
                                   "  340\n0\n"));
    EXPECT_TRUE(Contains(text, "  5\n" + FormatHex(c + 21) + "\n  330\n" + FormatHex(blockTable) +
                                   "\n  100\nAcDbSymbolTableRecord\n  100\nAcDbBlockTableRecord\n  2\nARROW\n"));
    // Fixed layout blocks c+22..c+27, then the block (1 entity: 3 handles),
    // then one handle per entity.
    EXPECT_TRUE(Contains(text, "  0\nBLOCK\n  5\n" + FormatHex(c + 22) + "\n100\nAcDbEntity\n  8\n0\n100\n"
                                   "AcDbBlockBegin\n  2\n*Model_Space\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                   "  3\n*Model_Space\n  1\n\n  0\nENDBLK\n  5\n" + FormatHex(c + 23)));
    // The block writes c + 28 for itself, c + 29 for its entity and c + 30 for ENDBLK. Its handle
    // member ends one past these, at c + 31, which the first entity then gets.
    EXPECT_EQ(drawing.blocks[0]->handle, c + 28 + 3);
    EXPECT_EQ(drawing.entities[0]->handle, c + 31);
    EXPECT_EQ(drawing.entities[1]->handle, c + 32);
    EXPECT_TRUE(text.ends_with(Lines({"  0", "ACDBPLACEHOLDER", "  5", " 19", "102", "{ACAD_REACTORS", "330", " 18",
                                      "102", "}", "330", " 18", "  0", "ENDSEC", "  0", "EOF"})));
    EXPECT_TRUE(Contains(text, Lines({"  0", "SECTION", "  2", "OBJECTS", "  0", "DICTIONARY", "  5", " 13", "330",
                                      "0", "100", "AcDbDictionary", "281", "     1", "  3", "ACAD_GROUP", "350", " 14",
                                      " 3", "ACAD_MLINESTYLE"})));
    EXPECT_TRUE(Contains(text, Lines({"100", "AcDbWipeoutVariables", "70", "1"})));
}

TEST_F(DxfTest, SavingKeepsThePathAsGiven) {
    TestFolder folder;
    fs::create_directory(folder.path() / "Mixed");
    DXF drawing;
    drawing.NewDxf();
    std::string path = folder.text() + "Mixed/Plan.dxf";
    ASSERT_EQ(drawing.SaveDxfR2000(path.c_str()), 1);
    EXPECT_TRUE(fs::exists(folder.path() / "Mixed" / "Plan.dxf"));
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);
    // The listing gives the name as stored. On a file system that ignores case, exists() would
    // also accept plan.dxf, while this comparison would not.
    EXPECT_EQ(fs::directory_iterator(folder.path() / "Mixed")->path().filename(), "Plan.dxf");
}

TEST_F(DxfTest, R2000FilesPassTheEzdxfAudit) {
    TestFolder folder;
    WriteBytes(folder.path() / "p.pat", "*NET\n0, 0,0, 0,.125\n90, 0,0, 0,.125\n");
    DXF drawing;
    buildSample(drawing);
    ASSERT_NE(drawing.AddDimension("DIM1", 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, "10", 0, 0, 0, 10, 5, 0, 0, 0, 0, 0, 0, 0,
                                   100, 0, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    ASSERT_NE(drawing.AddDimension("DIM1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, "R5", 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 100,
                                   30, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    const std::string pat = folder.text() + "p.pat";
    ASSERT_NE(drawing.AddHatchD({0, 10, 10, 0}, {0, 0, 10, 10}, {0, 0, 0, 0}, pat.c_str(), "NET", 0, 1, false, true,
                                0, "WALLS", "BYLAYER"),
              nullptr);
    ASSERT_NE(drawing.AddWipeoutRectD(0, 0, 4, 3, "0", "BYLAYER"), nullptr);
    ASSERT_NE(drawing.AddWipeoutD({20, 25, 22}, {0, 0, 6}, "0", "2"), nullptr);
    const std::string path = folder.text() + "audit.dxf";
    ASSERT_EQ(drawing.SaveDxfR2000(path.c_str()), 1);
    int check = ezdxfCheck(path);
    // 77 is ezdxfCheck's answer for a missing ezdxf. A file that ezdxf rejects gives 1 and fails
    // below, with the messages on stderr.
    if (check == 77) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(check, 0);
}

TEST_F(DxfTest, R2000HandlesNeverRepeat) {
    // Hatches and wipeouts take two handles each (group 5, then group 330),
    // at the top level and inside blocks; whatever follows them takes the
    // next free handle.
    TestFolder folder;
    WriteBytes(folder.path() / "p.pat", "*SOLID, solid fill\n");
    const std::string pat = folder.text() + "p.pat";
    DXF drawing;
    ASSERT_EQ(drawing.NewDxf(), 1);
    ASSERT_NE(drawing.AddHatchD({0, 1, 1}, {0, 0, 1}, {0, 0, 0}, pat.c_str(), "SOLID", 0, 1, false, true, 0, "0", "1"),
              nullptr);
    ASSERT_NE(drawing.AddWipeoutRectD(0, 0, 4, 3, "0", "BYLAYER"), nullptr);
    ASSERT_NE(drawing.AddLine(0, 0, 0, 1, 1, 0, 1, "0", "BYLAYER", "BYLAYER"), nullptr);
    auto block = std::make_unique<ACAD_BLOCK>();
    block->name = "B";
    block->entities.push_back(CloneEntity(kAcadHatch, *drawing.entities[0]));
    block->entities.push_back(CloneEntity(kAcadWipeout, *drawing.entities[1]));
    block->entities.push_back(CloneEntity(kAcadLine, *drawing.entities[2]));
    drawing.blocks.push_back(std::move(block));
    const std::string path = folder.text() + "handles.dxf";
    ASSERT_EQ(drawing.SaveDxfR2000(path.c_str()), 1);

    DxfReader in(ReadBytes(path));
    std::vector<uint32_t> handles;
    std::string_view record;
    bool secondTaken = false;
    int32_t code = 0;
    std::string_view value;
    while (in.ReadPair(code, value)) {
        if (code == 0) {
            record = value;
            secondTaken = false;
        }
        // Elsewhere group 330 points to another object and may repeat its handle. In these records
        // the first 330 is a handle of its own; secondTaken lets it through once and is cleared at
        // the next group 0.
        const bool takesTwo = record == "HATCH" || record == "WIPEOUT" || record == "IMAGE";
        // DIMSTYLE records carry their handle in group 105 instead of 5.
        if (code == 5 || code == 105 || (code == 330 && takesTwo && !secondTaken)) {
            handles.push_back(uint32_t(std::stoul(std::string(value), nullptr, 16)));
            if (code == 330) secondTaken = true;
        }
    }
    std::vector<uint32_t> sorted = handles;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal handles side by side, so a repeat is found wherever the two stood in the
    // file.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a handle is written twice";
    // Top level: hatch h (330 h+1), wipeout h+2 (330 h+3), line h+4.
    const uint32_t first = drawing.entities[0]->handle - 2;
    // After saving, the member of a hatch or wipeout holds the next free handle, a line's holds
    // its own. With h = first that gives h + 2, h + 4 and h + 4, so the last two are equal.
    EXPECT_EQ(drawing.entities[1]->handle, first + 4);
    EXPECT_EQ(drawing.entities[2]->handle, first + 4);
    // In the block: hatch b+1, wipeout b+3, line b+5, ENDBLK b+6.
    const ACAD_BLOCK& written = *drawing.blocks[0];
    // By the same rule the members hold b + 3, b + 5 and b + 5. The block's ends one past ENDBLK,
    // at b + 7, which is the line's plus 2.
    EXPECT_EQ(written.entities[1]->handle, written.entities[0]->handle + 2);
    EXPECT_EQ(written.entities[2]->handle, written.entities[0]->handle + 2);
    EXPECT_EQ(written.handle, written.entities[2]->handle + 2);
}
