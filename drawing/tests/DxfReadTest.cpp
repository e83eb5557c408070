// Reading DXF files: sections, tables and their counts, blocks, entities,
// the prompts for missing sections, and round trips of the system's own
// R12 and R2000 files.

#include "DxfTestSupport.h"
#include "TestFiles.h"

#include "drawing/model/DxfEntityRecords.h"
#include "platform/os/CrtRandom.h"

#include <map>
#include <string>

using namespace drawing;

namespace {

// A minimal file: the given TABLES body and ENTITIES body.
std::string dxfFile(const std::string& tables, const std::string& entities, const std::string& header = "") {
    std::string text;
    if (!header.empty()) text += Lines({"  0", "SECTION", "  2", "HEADER"}) + header + Lines({"  0", "ENDSEC"});
    text += Lines({"  0", "SECTION", "  2", "TABLES"}) + tables + Lines({"  0", "ENDSEC"});
    text += Lines({"  0", "SECTION", "  2", "ENTITIES"}) + entities + Lines({"  0", "ENDSEC", "  0", "EOF"});
    return text;
}

std::string table(const char* name, const char* recordName, int records, int firstNumber = 0) {
    std::string text = Lines({"  0", "TABLE", "  2", name, " 70", "0"});
    for (int i = 0; i < records; ++i) {
        std::string recordNameText = std::string(name) == "LAYER" ? "L" : "T";
        text += Lines({"  0", recordName, "  2"}) + recordNameText + std::to_string(firstNumber + i) + "\n" +
                Lines({" 70", "0"});
    }
    return text + Lines({"  0", "ENDTAB"});
}

// The text with CR LF line ends.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

int readText(DXF& drawing, const std::string& text) {
    DxfReader reader(text);
    return drawing.ReadDxfStream(&reader);
}

// The R12 text of an entity, its handle set to 0 first.
std::string entitiesR12(const std::unique_ptr<ACAD_ENTITY>& entity) {
    std::string text;
    DxfWriter out(&text);
    entity->handle = 0;
    entity->exportFlag = 1;
    entity->WriteR12(out);
    return text;
}

// The R12 text of every entity of a list.
std::string entitiesR12(const std::vector<std::unique_ptr<ACAD_ENTITY>>& list) {
    std::string text;
    for (const auto& entity : list) text += entitiesR12(entity);
    return text;
}

}  // namespace

TEST_F(DxfTest, ReadingNeedsMemoryModeAndAStream) {
    DXF drawing;
    DxfReader reader(dxfFile(table("LAYER", "LAYER", 1), ""));
    EXPECT_EQ(drawing.ReadDxfStream(&reader), 0);  // constructed: streaming mode
    drawing.NewDxf();
    EXPECT_EQ(drawing.ReadDxfStream(nullptr), 0);
    EXPECT_EQ(drawing.ReadDxfFile("/no/such/file.dxf"), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, HeaderGivesLtScale) {
    DXF drawing;
    drawing.NewDxf();
    drawing.ltScale = 5;
    ASSERT_EQ(readText(drawing, dxfFile(table("LAYER", "LAYER", 1), "")), 1);
    EXPECT_EQ(drawing.ltScale, 1.0);
    ASSERT_EQ(readText(drawing, dxfFile(table("LAYER", "LAYER", 1), "",
                                        Lines({"  9", "$ACADVER", "  1", "AC1009", "  9", "$LTSCALE", " 40", "0.3"}))),
              1);
    EXPECT_EQ(drawing.ltScale, 0.3);
    EXPECT_EQ(drawing.state, 1);
}

TEST_F(DxfTest, TableCountsAndCapacitiesComeFromTheFile) {
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readText(drawing, dxfFile(table("LAYER", "LAYER", 150) + table("LTYPE", "LTYPE", 300), "")), 1);
    EXPECT_EQ(drawing.Num_Layer, 150);
    EXPECT_EQ(drawing.Max_Layer, 250);
    // The 300 linetypes fill a table of their count; the layers' linetype
    // CONTINUOUS, which they leave out, is added after them in a table
    // grown to twice that size.
    EXPECT_EQ(drawing.Num_LType, 301);
    EXPECT_EQ(drawing.Max_LType, 600);
    EXPECT_EQ(drawing.ltypes.size(), 600u);
    EXPECT_EQ(drawing.ltypes[299].name, "T299");
    EXPECT_EQ(drawing.ltypes[300].name, "CONTINUOUS");
    EXPECT_EQ(drawing.layers[149].name, "L149");
    // No STYLE and no DIMSTYLE table: no records at all, not even defaults.
    EXPECT_EQ(drawing.Num_Style, 0);
    EXPECT_EQ(drawing.Num_DimStyle, 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, EmptyOrOversizedTablesAreNotRead) {
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readText(drawing, dxfFile(table("LTYPE", "LTYPE", 0) + table("LAYER", "LAYER", 1001) +
                                            table("STYLE", "STYLE", 2),
                                        Lines({"  0", "POINT", "  8", "0", " 10", "1"}))),
              1);
    // The layer table is not read: the one layer the point uses is added,
    // and its linetype CONTINUOUS, as the LTYPE table is not read either.
    ASSERT_EQ(drawing.Num_Layer, 1);
    EXPECT_EQ(drawing.layers[0].name, "0");
    ASSERT_EQ(drawing.Num_LType, 1);
    EXPECT_EQ(drawing.ltypes[0].name, "CONTINUOUS");
    EXPECT_EQ(drawing.Num_Style, 2);
    EXPECT_EQ(drawing.entities.size(), 1u);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Num_LType Error !", "Num_Layer Error !"}));
}

TEST_F(DxfTest, DamagedOrIncompleteFilesAreRefusedAndTheDrawingKept) {
    const std::string entities = Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8", "0", " 10", "1",
                                        " 20", "1", " 11", "2", " 21", "2", "  0", "ENDSEC"});
    const std::string cutShort = "DXF文件不完整：文件在结束标志 EOF 之前中断 !";
    const std::string unclosed = "DXF文件已损坏：段没有结束标志 ENDSEC !";
    struct Case {
        const char* what;
        std::string text;
        std::string prompt;
    };
    const Case cases[] = {
        {"empty", "", cutShort},
        // Without its EOF a text is whole only when it ends with the ENDSEC
        // of a section and has its ENTITIES section.
        {"no EOF, no ENTITIES", Lines({"  0", "SECTION", "  2", "TABLES", "  0", "ENDSEC"}), cutShort},
        {"no EOF after a pair past ENDSEC", entities + Lines({"999", "x"}), cutShort},
        {"cut inside a pair", entities + "  0\n", cutShort},
        {"cut inside the next section", entities + Lines({"  0", "SECTION", "  2", "OBJECTS"}), cutShort},
        {"TABLES breaks off", Lines({"  0", "SECTION", "  2", "TABLES"}) + table("LAYER", "LAYER", 1), cutShort},
        {"EOF inside a section", Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "EOF"}), unclosed},
        {"section inside a section",
         Lines({"  0", "SECTION", "  2", "TABLES", "  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"}),
         unclosed},
        {"ENDSEC without section", entities + Lines({"  0", "ENDSEC", "  0", "EOF"}),
         "DXF文件已损坏：结束标志 ENDSEC 之前没有段 !"},
        // Whole frames whose content cannot be read keep their prompts.
        {"no ENTITIES",
         Lines({"  0", "SECTION", "  2", "TABLES", "  0", "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK",
                "  2", "B", "  0", "ENDBLK", "  0", "ENDSEC", "  0", "EOF"}),
         "找不到实体段的开始标志 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes->clear();
        DXF drawing;
        drawing.NewDxf();
        ASSERT_NE(drawing.AddLine(0, 0, 0, 5, 5, 0, 1, "0", "BYLAYER", "CONTINUOUS"), nullptr);
        drawing.ltScale = 2.5;
        const std::string before = entitiesR12(drawing.entities);
        const ACAD_LAYER* layers = drawing.layers.data();
        EXPECT_EQ(readText(drawing, c.text), 0);
        EXPECT_EQ(Errors(), (std::vector<std::string>{c.prompt}));
        // The drawing is as it was: its entities, tables and state.
        EXPECT_EQ(entitiesR12(drawing.entities), before);
        EXPECT_EQ(drawing.layers.data(), layers);
        EXPECT_EQ(drawing.Num_Layer, 1);
        EXPECT_EQ(drawing.ltScale, 2.5);
        EXPECT_EQ(drawing.state, 0);
    }
}

TEST_F(DxfTest, WholeFramesReadWhateverSectionsTheyLeaveOut) {
    // An R12 file may hold only its ENTITIES section; a byte order mark
    // before the first code and whatever follows EOF do not matter.
    const std::string entities = Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8", "0", " 10", "1",
                                        " 20", "1", " 11", "2", " 21", "2", "  0", "ENDSEC", "  0", "EOF"});
    const std::string cases[] = {entities, "\xEF\xBB\xBF" + entities, entities + "\x1A", entities + "junk\n"};
    for (const std::string& text : cases) {
        m_boxes->clear();
        DXF drawing;
        drawing.NewDxf();
        EXPECT_EQ(readText(drawing, text), 1);
        EXPECT_EQ(drawing.entities.size(), 1u);
        // The line's layer, which no table lists, is added.
        EXPECT_EQ(drawing.Num_Layer, 1);
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(DxfTest, GroupCodesAreReadAsIntegersWhateverTheirBlanks) {
    // One drawing written with its code lines in the forms other programs
    // use; every form reads as the standard one does.
    const std::string standard =
        dxfFile(table("LAYER", "LAYER", 2),
                Lines({"  0", "LINE", "  8", "L1", " 10", "1.5", " 20", "2", " 11", "3", " 21", "4", "  0", "TEXT",
                       "  8", "L0", "  1", "A", " 40", "2.5", "1000", "RKEX"}),
                Lines({"  9", "$LTSCALE", " 40", "0.5"}));
    struct Style {
        const char* name;
        std::string (*codeLine)(const std::string& digits);
    };
    const Style styles[] = {
        {"no blanks", [](const std::string& d) { return d; }},
        {"trailing blanks", [](const std::string& d) { return d + "  "; }},
        {"wide", [](const std::string& d) { return "      " + d; }},
        {"tab", [](const std::string& d) { return "\t" + d; }},
        {"CR LF", [](const std::string& d) { return "  " + d + "\r"; }},
    };
    auto rewritten = [&](const Style& style) {
        std::string text;
        std::size_t start = 0;
        for (int line = 0; start < standard.size(); ++line) {
            const std::size_t end = standard.find('\n', start);
            std::string content = standard.substr(start, end - start);
            if (line % 2 == 0) {
                content = style.codeLine(content.substr(content.find_first_not_of(' ')));
            } else if (std::string(style.name) == "CR LF") {
                content += '\r';
            }
            text += content + "\n";
            start = end + 1;
        }
        return text;
    };
    for (const Style& style : styles) {
        SCOPED_TRACE(style.name);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readText(drawing, rewritten(style)), 1);
        EXPECT_EQ(drawing.ltScale, double(0.5f));
        EXPECT_EQ(drawing.Num_Layer, 2);
        EXPECT_EQ(drawing.layers[1].name, "L1");
        ASSERT_EQ(drawing.entities.size(), 2u);
        auto* line = dynamic_cast<ACAD_LINE*>(drawing.entities[0].get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->layer, "L1");
        EXPECT_EQ(line->start.x, 1.5);
        EXPECT_EQ(line->end.y, 4.0);
        auto* text = dynamic_cast<ACAD_TEXT*>(drawing.entities[1].get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, "A");
        EXPECT_EQ(text->height, 2.5);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, CodeLinesThatHoldNoIntegerArePassedOver) {
    DXF drawing;
    drawing.NewDxf();
    // Each broken code line takes its value line with it; the pairs around
    // them are read.
    // A code line beyond the line limit is cut to its blanks.
    const std::string longCode = std::string(300, ' ') + "11\n9\n";
    ASSERT_EQ(readText(drawing, dxfFile(table("LAYER", "LAYER", 1),
                                        Lines({"  0", "LINE", "1 0", "9", "x10", "9", "", "9", "10.0", "9",
                                               "99999999999", "9"}) +
                                            longCode + Lines({" 10", "1", " 20", "2"}))),
              1);
    ASSERT_EQ(drawing.entities.size(), 1u);
    auto* line = dynamic_cast<ACAD_LINE*>(drawing.entities[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->start.x, 1.0);
    EXPECT_EQ(line->start.y, 2.0);
    EXPECT_EQ(line->end.x, 1.0);  // as reset: the cut code line holds no 11
    EXPECT_EQ(DxfGroupCode(" -5 "), -5);
    EXPECT_EQ(DxfGroupCode("1071\r"), 1071);
    EXPECT_EQ(DxfGroupCode("0 0"), kDxfNoCode);
    EXPECT_EQ(DxfGroupCode("-"), kDxfNoCode);
}

TEST_F(DxfTest, FileWithoutTablesSectionHasOnlyTheLayersItsEntitiesUse) {
    // DXF lets a file leave out any section; exporters often write only
    // ENTITIES. The tables are empty but for the layers the entities use,
    // which are added with the defaults of DXF, and their linetype.
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readText(drawing, Lines({"0", "SECTION", "2", "ENTITIES", "0", "POINT", "8", "0", "10", "7", "0",
                                       "ENDSEC", "0", "EOF"})),
              1);
    ASSERT_EQ(drawing.Num_LType, 1);
    EXPECT_EQ(drawing.ltypes[0].name, "CONTINUOUS");
    ASSERT_EQ(drawing.Num_Layer, 1);
    EXPECT_EQ(drawing.layers[0].name, "0");
    EXPECT_EQ(drawing.layers[0].color, 7);
    EXPECT_EQ(drawing.Num_Style, 0);
    EXPECT_EQ(drawing.Num_DimStyle, 0);
    ASSERT_EQ(drawing.entities.size(), 1u);
    EXPECT_EQ(static_cast<ACAD_POINT&>(*drawing.entities[0]).position.x, 7.0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, EntitiesOfUnknownKindsAreSkippedAndSaidAndBlankTextsDropped) {
    DXF drawing;
    drawing.NewDxf();
    const std::string styles = Lines({"  0", "TABLE", "  2", "STYLE", " 70", "1", "  0", "STYLE", "  2", "HZ", " 41",
                                      "0.6", "  0", "ENDTAB"});
    const std::string entities =
        Lines({"  0", "LINE", "  8", "0", " 10", "1", " 20", "2", " 11", "3", " 21", "4",
               // The system's own R2000 files put LWPOLYLINE after LINE.
               "  0", "LWPOLYLINE", "  8", "0", " 90", "1", " 10", "99", " 20", "98",
               "  0", "MTEXT", "  8", "0", "  1", "x", " 10", "77",
               "  0", "TEXT", "  8", "0", "  1", "   ", " 10", "5",
               "  0", "TEXT", "  8", "0", "  1", "A", "  7", "HZ",
               "  0", "TEXT", "  8", "0", "  1", "B", "  7", "HZ", " 41", "0.9",
               // A picture of another program: its boundary is in pixels.
               "  0", "IMAGE", "  8", "0", " 10", "5", " 13", "640", " 23", "480", "340", "7F", " 14", "-0.5", " 24",
               "-0.5", " 14", "639.5", " 24", "479.5"});
    ASSERT_EQ(readText(drawing, dxfFile(table("LAYER", "LAYER", 1) + styles, entities)), 1);
    ASSERT_EQ(drawing.entities.size(), 4u);
    auto* line = dynamic_cast<ACAD_LINE*>(drawing.entities[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->start.x, 1.0);
    EXPECT_EQ(line->start.y, 2.0);
    EXPECT_EQ(line->end.x, 3.0);
    auto* polyline = dynamic_cast<ACAD_POLYLINE*>(drawing.entities[1].get());
    ASSERT_NE(polyline, nullptr);
    ASSERT_EQ(polyline->vertices.size(), 1u);
    EXPECT_EQ(polyline->vertices[0].y, 98.0);
    auto* styled = dynamic_cast<ACAD_TEXT*>(drawing.entities[2].get());
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->text, "A");
    EXPECT_EQ(styled->widthFactor, 0.6);
    auto* own = dynamic_cast<ACAD_TEXT*>(drawing.entities[3].get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->widthFactor, 0.9);
    // What was passed over is counted and said once; the blank text is no loss.
    EXPECT_EQ(drawing.skippedEntities, (DxfSkippedEntities{{"IMAGE", 1}, {"MTEXT", 1}}));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"跳过了 1 个 IMAGE 实体、1 个 MTEXT 实体 !"}));
}

TEST_F(DxfTest, TextsOfR2007AndLaterFilesAreReadFromUtf8) {
    // Files of version AC1021 (R2007) and later hold their texts in UTF-8;
    // earlier ones hold the bytes of their code page, which are kept as
    // they stand. The drawing holds GBK texts either way.
    const std::string utf8Layer = "\xE5\x9B\xBE\xE5\xB1\x82";  // 图层
    const std::string utf8Text = "\xE4\xB8\xAD\xE6\x96\x87";   // 中文
    const std::string gbkLayer = "\xCD\xBC\xB2\xE3";
    const std::string gbkText = "\xD6\xD0\xCE\xC4";
    auto file = [](const std::string& version, const std::string& layer, const std::string& text) {
        std::string header;
        if (!version.empty()) header = Lines({"  9", "$ACADVER", "  1"}) + version + "\n";
        return dxfFile(Lines({"  0", "TABLE", "  2", "LAYER", " 70", "1", "  0", "LAYER", "  2"}) + layer + "\n" +
                           Lines({" 70", "0", " 62", "1", "  6", "CONTINUOUS", "  0", "ENDTAB"}),
                       Lines({"  0", "TEXT", "  8"}) + layer + "\n" +
                           Lines({" 10", "1", " 20", "2", " 40", "2.5", "  1"}) + text + "\n",
                       header);
    };
    struct Case {
        const char* form;
        std::string bytes;
        std::string layer;
        std::string text;
    };
    const Case cases[] = {
        {"R2007", file("AC1021", utf8Layer, utf8Text), gbkLayer, gbkText},
        {"R2018 with a byte order mark", "\xEF\xBB\xBF" + file("AC1032", utf8Layer, utf8Text), gbkLayer, gbkText},
        {"R2013, CR LF", crlf(file("AC1027", utf8Layer, utf8Text)), gbkLayer, gbkText},
        {"a character GBK cannot hold", file("AC1024", "L", "\xF0\x9F\x98\x80" + utf8Text), "L", "?" + gbkText},
        {"R2000 in its code page", file("AC1015", gbkLayer, gbkText), gbkLayer, gbkText},
        {"R12 without header", file("", gbkLayer, gbkText), gbkLayer, gbkText},
        // A writer that marks a later version but writes GBK bytes: they are
        // no UTF-8 and are kept.
        {"R2010 holding GBK bytes", file("AC1024", gbkLayer, gbkText), gbkLayer, gbkText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readText(drawing, c.bytes), 1);
        ASSERT_EQ(drawing.Num_Layer, 1);
        EXPECT_EQ(drawing.layers[0].name, c.layer);
        ASSERT_EQ(drawing.entities.size(), 1u);
        auto* text = dynamic_cast<ACAD_TEXT*>(drawing.entities[0].get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->layer, c.layer);
        EXPECT_EQ(text->text, c.text);
        EXPECT_EQ(text->insertion.y, 2.0);
        EXPECT_EQ(text->height, 2.5);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, SectionsMayComeInAnyOrder) {
    std::string text = Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "POINT", "  8", "0", " 10", "7", "  0",
                              "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  2", "B1", "  0", "LINE",
                              "  8", "0", "  0", "ENDBLK", "  0", "ENDSEC"}) +
                       Lines({"  0", "SECTION", "  2", "TABLES"}) + table("LAYER", "LAYER", 2) +
                       Lines({"  0", "ENDSEC", "  0", "EOF"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readText(drawing, text), 1);
    // The table's two layers, then the layer "0" the entities use.
    ASSERT_EQ(drawing.Num_Layer, 3);
    EXPECT_EQ(drawing.layers[1].name, "L1");
    EXPECT_EQ(drawing.layers[2].name, "0");
    ASSERT_EQ(drawing.blocks.size(), 1u);
    EXPECT_EQ(drawing.blocks[0]->name, "B1");
    EXPECT_EQ(drawing.blocks[0]->entities.size(), 1u);
    ASSERT_EQ(drawing.entities.size(), 1u);
    EXPECT_EQ(drawing.entities[0]->GetType(), kAcadPoint);
}

TEST_F(DxfTest, R12FilesOfTheSystemReadBackWhole) {
    TestFolder folder;
    WriteBytes(folder.path() / "one.pat", "*ANSI31\n45, 0,0, 0,3.175\n");
    DXF drawing;
    buildSample(drawing);
    drawing.AddText(0, 0, 0, 1, 0, "   ", "HZ", "0", "BYLAYER", "BYLAYER");
    ASSERT_NE(drawing.AddDimension("DIM1", 0, -3, 0, 0, 0, 0, 0, 0, 0, 1, "10", 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0,
                                   100, 0, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    ASSERT_EQ(drawing.blocks.size(), 2u);
    const std::string patFile = folder.text() + "one.pat";
    ASSERT_NE(drawing.AddHatchD({0, 10, 10, 0}, {0, 0, 10, 10}, {0, 0, 0, 0}, patFile.c_str(), "ansi31", 0, 1, false,
                                true, 0, "WALLS", "3"),
              nullptr);
    const std::string path = folder.text() + "round.dxf";
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);

    DXF back;
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(path.c_str()), 1);
    ASSERT_EQ(back.Num_LType, drawing.Num_LType);
    ASSERT_EQ(back.Num_Layer, drawing.Num_Layer);
    ASSERT_EQ(back.Num_Style, drawing.Num_Style);
    ASSERT_EQ(back.Num_DimStyle, drawing.Num_DimStyle);
    for (int i = 0; i < drawing.Num_Layer; ++i) {
        EXPECT_EQ(back.layers[std::size_t(i)].name, drawing.layers[std::size_t(i)].name);
        EXPECT_EQ(back.layers[std::size_t(i)].color, drawing.layers[std::size_t(i)].color);
    }
    EXPECT_EQ(back.dimStyles[1].name, "DIM1");
    ASSERT_EQ(back.blocks.size(), drawing.blocks.size());
    for (std::size_t i = 0; i < drawing.blocks.size(); ++i) {
        EXPECT_EQ(back.blocks[i]->name, drawing.blocks[i]->name);
        EXPECT_EQ(entitiesR12(back.blocks[i]->entities), entitiesR12(drawing.blocks[i]->entities));
    }
    // The blank text is dropped; everything else is there in order, at the
    // precision of the R12 forms.
    ASSERT_EQ(back.entities.size(), drawing.entities.size() - 1);
    drawing.entities.erase(drawing.entities.end() - 3);
    EXPECT_EQ(lf(entitiesR12(back.entities)), lf(entitiesR12(drawing.entities)));
    EXPECT_EQ(back.entities[back.entities.size() - 2]->GetType(), kAcadDimension);
    EXPECT_EQ(back.entities.back()->GetType(), kAcadHatch);
}

TEST_F(DxfTest, R2000FilesOfTheSystemReadBackUncorrupted) {
    TestFolder folder;
    DXF drawing;
    buildSample(drawing);
    const std::string path = folder.text() + "r2000.dxf";
    ASSERT_EQ(drawing.SaveDxfR2000(path.c_str()), 1);
    DXF back;
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(path.c_str()), 1);
    // Every entity comes back, the polylines from their LWPOLYLINE records,
    // with its values.
    std::vector<int> types;
    for (const auto& entity : back.entities) types.push_back(entity->GetType());
    EXPECT_EQ(types, (std::vector<int>{kAcadPoint, kAcadLine, kAcadText, kAcadCircle, kAcadArc, kAcadPolyline,
                                       kAcadPolyline, kAcadSolid, kAcad3DFace, kAcadInsert}));
    auto* line = dynamic_cast<ACAD_LINE*>(back.entities[1].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->start.x, 0.0);
    EXPECT_EQ(line->end.x, 10.0);
    EXPECT_EQ(line->end.y, 5.0);
    for (std::size_t i : {5, 6}) {
        auto& wrote = static_cast<ACAD_POLYLINE&>(*drawing.entities[i]);
        auto& read = static_cast<ACAD_POLYLINE&>(*back.entities[i]);
        EXPECT_EQ(entitiesR12(back.entities[i]), entitiesR12(drawing.entities[i])) << i;
        EXPECT_EQ(read.vertices.size(), wrote.vertices.size());
    }
    auto* solid = dynamic_cast<ACAD_SOLID*>(back.entities[7].get());
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->corners[3].x, 1.0);
    EXPECT_EQ(back.Num_Layer, drawing.Num_Layer);
    // The three layout blocks of the R2000 frame, then the drawing's block.
    ASSERT_EQ(back.blocks.size(), 4u);
    // Its polyline's vertices, which have no colour of their own, come back
    // with the polyline's.
    EXPECT_EQ(polylineGeometries(back.blocks[3]->entities), polylineGeometries(drawing.blocks[0]->entities));
    EXPECT_TRUE(back.skippedEntities.empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, RealFixturesReadAndWriteBack) {
    const std::filesystem::path folder = dxfFixtureFolder();
    if (folder.empty()) GTEST_SKIP() << "no fixtures";
    struct Case {
        const char* file;
        std::size_t entities;
        std::size_t blocks;
    };
    const Case cases[] = {
        {"ASCII_R12.dxf", 3, 3},           {"sample_AC1009_ascii.dxf", 156, 95}, {"POLI-ALL210_12.DXF", 31, 2},
        {"hatches_1.dxf", 32, 3},          {"dimension_in_block.dxf", 4, 6},     {"images.dxf", 166, 4},
        {"issue100.dxf", 84, 26},          {"wuson.dxf", 1, 1},                  {"PinkEggFromLW.dxf", 288, 0},
        {"cc_dxflib.dxf", 1, 3},           {"issue1106.dxf", 10, 2},             {"t.r2000.dxf", 1, 2},
        {"dxf_unicode.dxf", 0, 2},
    };
    TestFolder out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DXF drawing;
        drawing.NewDxf();
        EXPECT_EQ(drawing.ReadDxfFile((folder / c.file).string().c_str()), 1);
        EXPECT_EQ(drawing.entities.size(), c.entities);
        EXPECT_EQ(drawing.blocks.size(), c.blocks);
        // What was read is written again, and reads back the same.
        const std::string path = out.text() + "back.dxf";
        ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);
        DXF back;
        back.NewDxf();
        EXPECT_EQ(back.ReadDxfFile(path.c_str()), 1);
        EXPECT_EQ(back.blocks.size(), c.blocks);
        EXPECT_EQ(lf(entitiesR12(back.entities)), lf(entitiesR12(drawing.entities)));
    }
}

TEST_F(DxfTest, FixturesReadTheEntitiesEzdxfReads) {
    const std::vector<std::filesystem::path> files = dxfFixtureFiles();
    if (files.empty()) GTEST_SKIP() << "no fixtures";
    const auto reference = ezdxfEntityCounts(files);
    if (!reference) GTEST_SKIP() << "ezdxf is not installed";
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        DXF drawing;
        drawing.NewDxf();
        EXPECT_EQ(drawing.ReadDxfFile(file.string().c_str()), 1);
        // Per kind the model holds: LWPOLYLINE records are read as
        // polylines; the images and wipeouts of other programs are passed
        // over and counted.
        auto kindOf = [](int type) {
            for (const DxfEntityRecord& kind : kDxfEntityRecords)
                if (kind.type == type) return std::string(kind.name);
            return std::string();
        };
        std::map<std::string, int> ours;
        for (const auto& entity : drawing.entities) ++ours[kindOf(entity->GetType())];
        // The records passed over in the ENTITIES section (blocks left out).
        std::unique_ptr<DxfReader> in = DxfReader::Open(file.string());
        ASSERT_TRUE(in);
        in->Seek(in->FindLineAfterCode(2, "ENTITIES"));
        ACAD_BLOCK section;
        while (section.ReadNextEntity(*in) < ACAD_BLOCK::kReadFailed) {
        }
        for (const char* kind : {"IMAGE", "WIPEOUT"})
            if (auto skipped = section.skippedEntities.find(kind); skipped != section.skippedEntities.end())
                ours[kind] += skipped->second;
        std::map<std::string, int> theirs;
        const auto found = reference->find(file.string());
        if (found != reference->end())
            for (const DxfEntityRecord& kind : kDxfEntityRecords)
                if (auto count = found->second.find(kind.name); count != found->second.end())
                    theirs[kindOf(kind.type)] += count->second;
        EXPECT_EQ(ours, theirs);
    }
}
