// Writing R12 files: whole drawings, streamed files, the golden file of a new
// drawing, files that ezdxf accepts, and real DXF files read and written back.

#include "DxfTestSupport.h"
#include "TestFiles.h"

#include "drawing/DlgPrompt.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/tests/FileSizeLimit.h"

#include <cstdlib>
#include <filesystem>

using namespace drawing;
namespace fs = std::filesystem;


// Exercises the ways a drawing becomes a DXF file and checks the bytes, the handles, the messages
// and what is left on disk. A drawing made by NewDxf is held in memory and written in one go by a
// save, which also stamps handles into its records. A drawing opened with OpenDxfForWrite sends
// its parts to the file as they are added: tables first, then blocks, then entities, and CloseDxf
// makes the file appear. Several tests read the result back, through ReadDxfFile, the block reader
// or loadSections, and some hand it to ezdxf.
TEST_F(DxfTest, NewDrawingMatchesTheGoldenR12File) {
    TestFolder folder;
    // Handles in a saved file count up from a random start. The fixed seed makes that start
    // repeatable, without which the bytes could not match a stored file.
    platform::crtSrand(7);
    DXF drawing;
    ASSERT_EQ(drawing.NewDxf(), 1);
    std::string path = folder.text() + "new.dxf";
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);
    std::string bytes = ReadBytes(folder.path() / "new.dxf");
    std::string golden = ReadBytes(dataFile("new_drawing_r12.dxf"));
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(bytes, golden);
    EXPECT_TRUE(bytes.ends_with("  0\r\nEOF\r\n"));
    EXPECT_FALSE(fs::exists(folder.path() / "new.dxf.tmp"));
    EXPECT_EQ(drawing.inMemory, 1);
    EXPECT_EQ(drawing.state, 0);
    EXPECT_FALSE(drawing.file);
}

TEST_F(DxfTest, SaveSkeletonHandlesAndHeader) {
    TestFolder folder;
    DXF drawing;
    drawing.NewDxf();
    drawing.ltScale = 2.5;
    drawing.AddLType("DASHED", "", 0, 0, nullptr, 1);
    drawing.AddLayer("A", 1, "DASHED");
    drawing.AddLayer("B", 1, "DASHED");
    std::string path = folder.text() + "s.dxf";
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);
    std::string text = lf(ReadBytes(path));
    // The header declares the code page of the texts (GBK) and $LTSCALE.
    EXPECT_TRUE(text.starts_with(Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$DWGCODEPAGE", "  3", "ANSI_936",
                                        "  9", "$LTSCALE", " 40", "2.50", "  0", "ENDSEC", "  0", "SECTION", "  2",
                                        "TABLES", "  0", "TABLE", "  2", "APPID"})));
    // The first handle of the file belongs to the APPID table, and the numbers checked below are
    // offsets from it.
    uint32_t h = handleAfter(text, "  2\nAPPID\n  5\n");
    EXPECT_TRUE(Contains(text, " 70\n     3\n  0\nAPPID\n  5\n" + FormatHex(h + 1) + "\n  2\nACAD\n 70\n     0\n"));
    EXPECT_TRUE(Contains(text, "  5\n" + FormatHex(h + 3) + "\n  2\nRKDIMSTY\n"));
    // Handles follow the order of the file: the table takes h, its three applications h + 1 to h +
    // 3, the two linetypes h + 4 and h + 5, the three layers h + 6 to h + 8. One number, h + 9,
    // lies between the last layer and the first dimension style.
    EXPECT_EQ(drawing.ltypes[0].handle, h + 4);
    EXPECT_EQ(drawing.ltypes[1].handle, h + 5);
    EXPECT_EQ(drawing.layers[0].handle, h + 6);
    EXPECT_EQ(drawing.layers[2].handle, h + 8);
    EXPECT_EQ(drawing.dimStyles[0].handle, h + 10);
    // Three layers are counted: the one a new drawing starts with, then A and B.
    EXPECT_TRUE(Contains(text, "  2\nLAYER\n 70\n3\n"));
    EXPECT_TRUE(Contains(text, "  2\nDIMSTYLE\n 70\n1\n"));
    EXPECT_TRUE(text.ends_with(Lines({"  0", "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC", "  0",
                                      "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"})));

    // Saving the same drawing again renumbers it, so a handle noted after one save does not
    // identify the record in the file of the next.
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);
    EXPECT_NE(handleAfter(lf(ReadBytes(path)), "  2\nAPPID\n  5\n"), h);
}

TEST_F(DxfTest, DimensionStylesKeepTheirTextStyleThroughAnR12File) {
    // A dimension style names its text style by the handle of the STYLE
    // record (group 340), which the text style carries in the R12 form too:
    // read back, the style still names HZ, and dimensions made with it are
    // built in HZ.
    TestFolder folder;
    DXF drawing;
    drawing.NewDxf();
    ASSERT_NE(drawing.AddStyle("HZ", "txt", "hztxt", 0, 0.75), nullptr);
    ASSERT_NE(drawing.AddDimStyle("SITE", 0, 2, 0, 0.7, 1, 0, "HZ", 3, "", 1, 1, 1, 7), nullptr);
    const std::string path = folder.text() + "dims.dxf";
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);
    const std::string text = lf(ReadBytes(path));
    // The handle is taken after the save, because the save is what stamps it. Index 1 is HZ, as a
    // new drawing already has a text style at index 0.
    const std::string hz = FormatHex(drawing.styles.at(1).handle);
    EXPECT_TRUE(Contains(text, "  0\nSTYLE\n  5\n" + hz + "\n  2\nHZ\n"));
    const std::size_t record = text.find("  2\nSITE\n");
    ASSERT_NE(record, std::string::npos);
    // The search starts at the SITE record, so a group 340 of an earlier dimension style is not
    // picked up.
    const std::size_t reference = text.find("340\n", record);
    ASSERT_NE(reference, std::string::npos);
    // Skips the four characters of "340" and its line end. The line end after the handle is
    // compared too, so a longer handle that merely begins with the same digits does not pass.
    EXPECT_EQ(text.substr(reference + 4, hz.size() + 1), hz + "\n");

    DXF back;
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(path.c_str()), 1);
    const int site = back.FindDimStyleIndex("SITE");
    ASSERT_GE(site, 0);
    EXPECT_EQ(back.dimStyles[std::size_t(site)].DIMTXSTY, "HZ");
    ACAD_DIMENSION* dim = back.AddDimension("SITE", 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, "10", 0, 0, 0, 10, 0, 0, 0, 0, 0, 0,
                                            0, 0, 100, 0, 1, 1, "TC", "0", "BYLAYER", "BYLAYER");
    ASSERT_NE(dim, nullptr);
    // The dimension names a block that holds its drawn parts, so the text style it was built with
    // has to be looked up there.
    const ACAD_BLOCK* block = back.FindBlockByName(dim->blockName.c_str());
    ASSERT_NE(block, nullptr);
    int texts = 0;
    for (const auto& entity : block->entities) {
        if (entity->GetType() != kAcadText) continue;
        ++texts;
        EXPECT_EQ(static_cast<const ACAD_TEXT&>(*entity).style, "HZ");
        // The exact comparison holds because 0.75 is a binary fraction that float and double both
        // store without rounding.
        EXPECT_EQ(static_cast<const ACAD_TEXT&>(*entity).widthFactor, double(0.75f));
    }
    EXPECT_EQ(texts, 1);
}

TEST_F(DxfTest, SaveStampsTopLevelEntitiesOnly) {
    TestFolder folder;
    DXF drawing;
    drawing.NewDxf();
    drawing.AddArrowBlock("ARROW", 0, 2, 0, 0, 0, 0, 0, "0", "1", "BYLAYER");
    drawing.AddPoint(0, 0, 0, "0");
    drawing.AddPoint(1, 1, 1, "0");
    ACAD_ENTITY* inBlock = drawing.blocks[0]->entities[0].get();
    // Noted before the save, so that the check below can tell whether the save touched it.
    uint32_t blockEntityHandle = inBlock->handle;
    std::string path = folder.text() + "h.dxf";
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 0), 1);
    uint32_t g = drawing.blocks[0]->handle;
    // The bounds are those of a start of 500 plus a random number from 0 to 32767, the range of
    // rand() in the Microsoft C runtime.
    EXPECT_GE(g, 500u);
    EXPECT_LE(g, 500u + 32767u);
    // The two points come directly after the block, at g + 1 and g + 2, so the entity inside the
    // block has used up no number.
    EXPECT_EQ(drawing.entities[0]->handle, g + 1);
    EXPECT_EQ(drawing.entities[1]->handle, g + 2);
    EXPECT_EQ(drawing.entities[1]->exportFlag, 0);
    EXPECT_EQ(inBlock->handle, blockEntityHandle);
    EXPECT_EQ(inBlock->exportFlag, 1);
}

TEST_F(DxfTest, SavesRefuseStreamingDrawingsAndKeepOldFilesOnFailure) {
    struct Form {
        const char* name;
        int (*save)(DXF&, const std::string&);
    };
    // Both save forms go through the same checks. The lambdas capture nothing, which is what lets
    // them convert to the plain function pointer in Form.
    const Form forms[] = {
        {"R12", [](DXF& d, const std::string& path) { return d.SaveDxfR12(path.c_str(), 1); }},
        {"R2000", [](DXF& d, const std::string& path) { return d.SaveDxfR2000(path.c_str()); }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        TestFolder folder;
        DXF streaming;
        std::string streamed = folder.text() + "stream.dxf";
        ASSERT_EQ(streaming.OpenDxfForWrite(streamed.c_str()), 1);
        std::string other = folder.text() + "other.dxf";
        // A streaming drawing does not keep its entities in memory, so there is nothing complete
        // to save: the call returns 0 and creates no file.
        EXPECT_EQ(form.save(streaming, other), 0);
        EXPECT_FALSE(fs::exists(folder.path() / "other.dxf"));

        DXF drawing;
        drawing.NewDxf();
        std::string missingFolder = folder.text() + "no/such/x.dxf";
        EXPECT_EQ(form.save(drawing, missingFolder), 0);
        // The path that was tried stays in filePath even though the save failed, so filePath does
        // not prove that such a file exists.
        EXPECT_EQ(drawing.filePath, missingFolder);
        EXPECT_EQ(drawing.inMemory, 1);

        WriteBytes(folder.path() / "keep.dxf", "old");
        std::string keep = folder.text() + "keep.dxf";
        {
            // In the R12 form the lines up to ANSI_936 already take 61 bytes with their CR LF
            // ends, so the limit is reached within the header. The limit has a scope of its own so
            // that it ends before the next file is set up.
            const FileSizeLimit full(64);  // the disk fills while the drawing is written
            ASSERT_TRUE(full.set());
            EXPECT_EQ(form.save(drawing, keep), 0);
        }
        EXPECT_EQ(ReadBytes(folder.path() / "keep.dxf"), "old");

        // A drawing the user made read-only is kept, even from root.
        WriteBytes(folder.path() / "mine.dxf", "the user's drawing");
        // On POSIX, renaming over a file needs write access to the folder and not to the file, so
        // the mode by itself would not stop a save that ends in a rename.
        fs::permissions(folder.path() / "mine.dxf", fs::perms(0444));
        std::string mine = folder.text() + "mine.dxf";
        EXPECT_EQ(form.save(drawing, mine), 0);
        // The mode is checked before the next line changes it back to a writable one.
        EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms(0444));
        fs::permissions(folder.path() / "mine.dxf", fs::perms(0644));
        EXPECT_EQ(ReadBytes(folder.path() / "mine.dxf"), "the user's drawing");
        EXPECT_EQ(drawing.inMemory, 1);
        // A name counts as a leftover when it starts with "mine.dxf." including the last dot:
        // mine.dxf itself passes, mine.dxf.tmp would not.
        for (const auto& entry : fs::directory_iterator(folder.path()))
            EXPECT_NE(entry.path().filename().string().rfind("mine.dxf.", 0), 0u) << "left beside: " << entry.path();
    }
}

// A drawing may hold no records in its LTYPE or STYLE table; the R12 file
// leaves such tables out (as an empty table is refused with a message when
// read) and reads back without a message, its layer's CONTINUOUS added.
TEST_F(DxfTest, EmptyTablesAreLeftOutOfTheFile) {
    TestFolder folder;
    DXF drawing;
    drawing.NewDxf();
    // Only the counts are set to 0 while the records stay in their vectors, so the writer has to
    // go by the counts and not by the vector sizes.
    drawing.Num_LType = 0;
    drawing.Num_Style = 0;
    drawing.Num_DimStyle = 0;
    std::string path = folder.text() + "e.dxf";
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);
    std::string text = lf(ReadBytes(path));
    // The table before LAYER is APPID, so its ENDTAB directly followed by LAYER shows that no
    // empty LTYPE table was put between them.
    EXPECT_TRUE(Contains(text, Lines({"  0", "ENDTAB", "  0", "TABLE", "  2", "LAYER", " 70", "1"})));
    EXPECT_TRUE(Contains(text, Lines({"  6", "CONTINUOUS", "  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2",
                                      "BLOCKS"})));
    EXPECT_FALSE(Contains(text, "LTYPE"));
    // This one search covers DIMSTYLE as well, since that name contains STYLE. The application
    // name RKDIMSTY ends too early to match.
    EXPECT_FALSE(Contains(text, "STYLE"));
    DXF back;
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(path.c_str()), 1);
    ASSERT_EQ(back.Num_LType, 1);
    EXPECT_EQ(back.ltypes[0].name, "CONTINUOUS");
    EXPECT_EQ(back.Num_Layer, 1);
    // NewDxf gave this drawing a text style, so a count of 0 shows that reading replaces the
    // records instead of adding to them.
    EXPECT_EQ(back.Num_Style, 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, StreamedFilesAreWrittenAsTheyAreBuilt) {
    TestFolder folder;
    std::string path = folder.text() + "stream.dxf";
    DXF drawing;
    EXPECT_EQ(drawing.CloseDxf(), 1);  // no file: nothing happens
    ASSERT_EQ(drawing.OpenDxfForWrite(path.c_str()), 1);
    EXPECT_EQ(drawing.inMemory, 0);
    // The layer has to be added before WriteTablesR12, because the layer table is already in the
    // file when the entities that use it follow.
    drawing.AddLayer("A", 2, "CONTINUOUS");
    ASSERT_EQ(drawing.WriteTablesR12(), 1);
    drawing.BeginBlocks();
    drawing.BeginBlock("B", 1, 2, 3, "0", "", 0);
    drawing.AddPoint(0, 0, 0, "0");
    drawing.EndBlock();
    drawing.EndSection();
    drawing.BeginEntities();
    ACAD_CIRCLE* first = drawing.AddCircle(0, 0, 0, 1, 1, "A", "BYLAYER", "BYLAYER");
    ACAD_CIRCLE* second = drawing.AddCircle(1, 1, 0, 2, 1, "A", "BYLAYER", "BYLAYER");
    // While streaming, each accepted circle is built in the one working object curCircle, so the
    // returned pointer shows the latest circle and must not be kept across calls.
    EXPECT_EQ(first, &drawing.curCircle);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(drawing.entities.empty());
    // A layer that is not in the table is refused with a null result and one message, and nothing
    // goes to the file: only two circles are counted below.
    EXPECT_EQ(drawing.AddCircle(1, 1, 0, 2, 1, "NOLAYER", "BYLAYER", "BYLAYER"), nullptr);
    EXPECT_FALSE(fs::exists(folder.path() / "stream.dxf"));  // appears when ended
    // EndEntities is not called here. CloseDxf itself ends the open section and writes EOF.
    ASSERT_EQ(drawing.CloseDxf(), 1);
    EXPECT_FALSE(drawing.file);

    std::string text = ReadBytes(folder.path() / "stream.dxf");
    // The line ends are checked on the raw bytes, before lf folds them for the comparisons that
    // follow.
    EXPECT_TRUE(Contains(text, "\r\n"));
    text = lf(text);
    EXPECT_TRUE(Contains(text, Lines({"  0", "BLOCK", "  8", "0", "  2", "B", " 70", "0", " 10", "1.00", " 20", "2.00",
                                      " 30", "3.00", "  0", "POINT"})));
    std::size_t circles = 0;
    for (std::size_t at = text.find("CIRCLE"); at != std::string::npos; at = text.find("CIRCLE", at + 1)) ++circles;
    EXPECT_EQ(circles, 2u);
    EXPECT_TRUE(text.ends_with(Lines({" 48", "1.000000", "  0", "ENDSEC", "  0", "EOF"})));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Layer Name Error !"});
    EXPECT_EQ(drawing.AddCircle(0, 0, 0, 1, 1, "A", "1", "BYLAYER"), nullptr);  // the file is closed
}

TEST_F(DxfTest, UnfinishedStreamedFilesLeaveNothingBehind) {
    TestFolder folder;
    std::string path = folder.text() + "unfinished.dxf";
    {
        // The drawing goes out of scope without CloseDxf, and its destructor has to remove
        // whatever was written so far, under any name in the folder.
        DXF drawing;
        ASSERT_EQ(drawing.OpenDxfForWrite(path.c_str()), 1);
        drawing.WriteTablesR12();
    }
    EXPECT_TRUE(fs::is_empty(folder.path()));
    DXF drawing;
    std::string bad = folder.text() + "no/such/folder.dxf";
    EXPECT_EQ(drawing.OpenDxfForWrite(bad.c_str()), 0);
    // A failed open leaves state at -1 and the lists empty, unlike the 0 that a saved in-memory
    // drawing shows.
    EXPECT_EQ(drawing.state, -1);
    EXPECT_TRUE(drawing.ltypes.empty());
}

TEST_F(DxfTest, SectionWritersWriteNothingInMemoryMode) {
    DXF drawing;
    drawing.NewDxf();
    // In memory mode the section calls report success without opening a file, so the same building
    // code can run in either mode.
    EXPECT_EQ(drawing.WriteTablesR12(), 1);
    EXPECT_EQ(drawing.BeginBlocks(), 1);
    EXPECT_EQ(drawing.BeginBlock("B", 0, 0, 0, "0", "", 0), 1);
    EXPECT_EQ(drawing.EndBlock(), 1);
    EXPECT_EQ(drawing.EndSection(), 1);
    EXPECT_EQ(drawing.BeginEntities(), 1);
    EXPECT_EQ(drawing.EndEntities(), 1);
    EXPECT_EQ(drawing.CloseDxf(), 1);
    EXPECT_FALSE(drawing.file);
}

TEST_F(DxfTest, SampleDrawingRoundTripsAndOpensInEzdxf) {
    TestFolder folder;
    DXF drawing;
    buildSample(drawing);
    std::string path = folder.text() + "sample.dxf";
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);
    std::string text = lf(ReadBytes(path));
    EXPECT_TRUE(Contains(text, "  1\n标高 %%135 12.5\n"));
    EXPECT_TRUE(Contains(text, "1071\n11\n1071\n0\n1071\n"));

    // Read the entities back with the block reader's entity loop.
    DxfReader in(text);
    int32_t code = 0;
    std::string_view value;
    // The condition does all the work: it stops just after the section's name, where
    // ReadNextEntity can take the first entity.
    while (in.ReadPair(code, value) && !(code == 2 && value == "ENTITIES")) {
    }
    ACAD_BLOCK reader;
    std::vector<int> types;
    // Results below kReadFailed are entity types. That value or a greater one ends the loop.
    for (int type = reader.ReadNextEntity(in); type < ACAD_BLOCK::kReadFailed; type = reader.ReadNextEntity(in))
        types.push_back(type);
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 6, 7, 8}));
    // The reader still holds the last insert it read in curInsert, so it can be examined after the
    // loop.
    EXPECT_EQ(reader.curInsert.rotation, 45.0);

    // The result 77 means that ezdxf is missing. The skip leaves the test at once, so this check
    // comes after those that do not need ezdxf.
    int check = ezdxfCheck(path);
    if (check == 77) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(check, 0);
}

namespace {

// Reads what the model's record readers can take from a DXF text: the
// linetype, layer and style records, the blocks and the top-level entities.
void loadSections(DXF& drawing, DxfReader& in) {
    int32_t code = 0;
    std::string_view value;
    while (!in.AtEnd()) {
        // The record readers start at the record's own group 0 pair, so its position is kept and
        // the reader goes back there once the kind is known.
        std::size_t mark = in.Tell();
        in.ReadPair(code, value);
        // Table names come with group 2, so the LAYER that names a table is not taken for a layer
        // record.
        if (code != 0) continue;
        if (value == "LTYPE" || value == "LAYER" || value == "STYLE") {
            in.Seek(mark);
            if (value == "LTYPE") {
                ACAD_LTYPE record;
                // A record whose name is already known is read but dropped: the first one wins,
                // including those NewDxf made. One that finds the list full is dropped too.
                if (record.ReadDxf(in) && drawing.FindLTypeIndex(record.name.c_str()) < 0 &&
                    drawing.Num_LType < drawing.Max_LType)
                    drawing.ltypes[std::size_t(drawing.Num_LType++)] = record;
            } else if (value == "LAYER") {
                ACAD_LAYER record;
                if (record.ReadDxf(in) && drawing.FindLayerIndex(record.name.c_str()) < 0 &&
                    drawing.Num_Layer < drawing.Max_Layer)
                    drawing.layers[std::size_t(drawing.Num_Layer++)] = record;
            } else {
                ACAD_STYLE record;
                if (record.ReadDxf(in) && drawing.FindStyleIndex(record.name.c_str()) < 0 &&
                    drawing.Num_Style < drawing.Max_Style)
                    drawing.styles[std::size_t(drawing.Num_Style++)] = record;
            }
        } else if (value == "BLOCK") {
            in.Seek(mark);
            // curBlock serves only as working space and is filled again by the next block, so a
            // copy of its own goes into the list. A block that fails to read is left out.
            if (drawing.curBlock.ReadDxf(in)) {
                auto block = std::make_unique<ACAD_BLOCK>();
                block->CopyFrom(drawing.curBlock);
                drawing.blocks.push_back(std::move(block));
            }
        } else if (value == "SECTION") {
            // The pair after SECTION names it. Other sections are not skipped: the outer loop goes
            // on looking for records inside them.
            in.ReadPair(code, value);
            if (code != 2 || value != "ENTITIES") continue;
            ACAD_BLOCK& reader = drawing.curBlock;
            // The reader reuses one working entity for a type, so each entity is cloned before the
            // next read. A type that yields no clone is left out.
            for (int type = reader.ReadNextEntity(in); type < ACAD_BLOCK::kReadFailed; type = reader.ReadNextEntity(in))
                if (auto entity = CloneEntity(type, *reader.WorkingEntity(type)))
                    drawing.entities.push_back(std::move(entity));
        }
    }
}

}  // namespace

TEST_F(DxfTest, RealDxfFilesAreReadAndWrittenBack) {
    const std::vector<fs::path> files = dxfFixtureFiles();
    if (files.empty()) GTEST_SKIP() << "no DXF fixtures";
    ShowPrompt(-8888, "FALSE");  // foreign names need not resolve
    TestFolder folder;
    for (const fs::path& file : files) {
        std::string name = file.filename().string();
        SCOPED_TRACE(name);
        std::unique_ptr<DxfReader> in = DxfReader::Open(file.string());
        ASSERT_TRUE(in);
        DXF drawing;
        ASSERT_EQ(drawing.NewDxf(), 1);
        loadSections(drawing, *in);
        // All fixtures share one folder, and keeping the fixture's name in the new one keeps the
        // written files apart.
        fs::path written = folder.path() / (name + ".r12.dxf");
        ASSERT_EQ(drawing.SaveDxfR12(written.string().c_str(), 1), 1);

        // What was written reads back into the same lists.
        std::unique_ptr<DxfReader> back = DxfReader::Open(written.string());
        ASSERT_TRUE(back);
        DXF again;
        again.NewDxf();
        loadSections(again, *back);
        // The comparison is with what was loaded, not with the fixture itself, so content that
        // loadSections does not take is not counted as lost.
        EXPECT_EQ(again.entities.size(), drawing.entities.size());
        EXPECT_EQ(again.blocks.size(), drawing.blocks.size());
        EXPECT_EQ(again.Num_Layer, drawing.Num_Layer);
        // A size mismatch above does not end the test, so the shorter list sets the bound and
        // neither is read past its end.
        for (std::size_t i = 0; i < std::min(again.entities.size(), drawing.entities.size()); ++i)
            EXPECT_EQ(again.entities[i]->GetType(), drawing.entities[i]->GetType());
        // ezdxf 0.18 refuses the non-ASCII layer names of ASCII_R12.dxf
        // whoever writes them (the fixtures' notes say so).
        if (name == "ASCII_R12.dxf") continue;
        int check = ezdxfCheck(written);
        // A missing ezdxf is accepted here instead of skipping, since a skip would leave the loop
        // and the remaining files would not be read back.
        EXPECT_TRUE(check == 0 || check == 77) << "ezdxf rejected the written file";
    }
    // Turned on again because the setting is made through a free function and belongs to no
    // drawing that ends with this test.
    ShowPrompt(-8888, "TRUE");
}
