// Reading DXF files as other programs write them: blocks with a base point
// of their own, texts in the code page a file declares and in \U+ escapes,
// names in another case than their table's, the hidden edges of 3-D faces,
// files that end without their EOF marker and entities of the paper space.

#include "DxfTestSupport.h"

#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzRounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <regex>
#include <stdexcept>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

using namespace drawing;

namespace other_writers {

// The frame of an R2000 file as AutoCAD writes it: a header with its
// version and code page, handles, subclass markers and owner handles.
std::string r2000File(const std::string& codePage, const std::string& tables, const std::string& blocks,
                      const std::string& entities, const std::string& version = "AC1015") {
    std::string header = Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1"}) + version + "\n";
    if (!codePage.empty()) header += Lines({"  9", "$DWGCODEPAGE", "  3"}) + codePage + "\n";
    header += Lines({"  9", "$HANDSEED", "  5", "FFFF", "  0", "ENDSEC"});
    return header + Lines({"  0", "SECTION", "  2", "TABLES"}) + tables + Lines({"  0", "ENDSEC"}) +
           Lines({"  0", "SECTION", "  2", "BLOCKS"}) + blocks + Lines({"  0", "ENDSEC"}) +
           Lines({"  0", "SECTION", "  2", "ENTITIES"}) + entities + Lines({"  0", "ENDSEC"}) +
           Lines({"  0", "SECTION", "  2", "OBJECTS", "  0", "DICTIONARY", "  5", "C", "330", "0", "100",
                  "AcDbDictionary", "  0", "ENDSEC", "  0", "EOF"});
}

// A LAYER table of AutoCAD 2000 form holding the given layers (name,
// colour, linetype).
std::string layerTable(const std::vector<std::tuple<std::string, int, std::string>>& layers) {
    std::string text = Lines({"  0", "TABLE", "  2", "LAYER", "  5", "2", "330", "0", "100", "AcDbSymbolTable", " 70"}) +
                       std::to_string(layers.size()) + "\n";
    int handle = 0x10;
    for (const auto& [name, colour, lineType] : layers) {
        text += Lines({"  0", "LAYER", "  5"}) + std::to_string(handle++) + "\n" +
                Lines({"330", "2", "100", "AcDbSymbolTableRecord", "100", "AcDbLayerTableRecord", "  2"}) + name +
                "\n" + Lines({" 70", "     0", " 62"}) + std::to_string(colour) + "\n" + Lines({"  6"}) + lineType +
                "\n" + Lines({"370", "    -3", "390", "F"});
    }
    return text + Lines({"  0", "ENDTAB"});
}

// The names of the first `count` records of one of a drawing's tables.
template <class Record>
std::vector<std::string> namesOf(const std::vector<Record>& records, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(records.at(std::size_t(i)).name);
    return names;
}

// The DXF text without its handle pairs (group 5, which the R12 form writes
// for text styles only), whose values each save draws anew.
std::string withoutHandles(const std::string& text) {
    static const std::regex handle("(^|\n)  5\r?\n[0-9A-F]+(\r?\n)");
    return std::regex_replace(text, handle, "$1");
}

// Whether a saved file (LF line ends) lists a record `name` of a table: by
// its record kind in the R12 form (its handle aside), by its subclass marker
// in the R2000 form.
bool listsRecord(const std::string& saved, bool r12, const char* kind, const char* marker, const std::string& name) {
    return r12 ? Contains(withoutHandles(saved), "\n" + std::string(kind) + "\n  2\n" + name + "\n")
               : Contains(saved, "\n" + std::string(marker) + "\n  2\n" + name + "\n");
}

// Saves `drawing` in the R12 and in the R2000 form into `folder` and calls
// check(r12, the saved text with LF line ends, the file read back, its path)
// for each.
template <class Check>
void saveInBothFormsAndReadBack(DXF& drawing, const std::string& folder, Check check) {
    for (bool r12 : {true, false}) {
        SCOPED_TRACE(r12 ? "R12" : "R2000");
        const std::string path = folder + (r12 ? "r12.dxf" : "r2000.dxf");
        ASSERT_EQ(r12 ? drawing.SaveDxfR12(path.c_str(), 1) : drawing.SaveDxfR2000(path.c_str()), 1);
        DXF back;
        back.NewDxf();
        ASSERT_EQ(back.ReadDxfFile(path.c_str()), 1);
        check(r12, lf(ReadBytes(path)), back, path);
    }
}

}  // namespace other_writers

using namespace other_writers;

// ---- blocks and their base points ---------------------------------------------

TEST_F(DxfTest, BlocksArePlacedByTheirBasePoint) {
    // A block drawn away from the origin and given its base point there, as
    // AutoCAD, QCAD and LibreCAD make blocks: the base point lands on the
    // insertion point of every reference.
    const std::string blocks =
        Lines({"  0", "BLOCK", "  5", "20", "330", "1F", "100", "AcDbEntity", "  8", "0", "100", "AcDbBlockBegin",
               "  2", "DOOR", " 70", "     0", " 10", "100.0", " 20", "50.0", " 30", "0.0", "  3", "DOOR", "  1", "",
               "  0", "LINE", "  5", "21", "330", "1F", "100", "AcDbEntity", "  8", "0", "100", "AcDbLine", " 10",
               "100.0", " 20", "50.0", " 30", "0.0", " 11", "101.0", " 21", "50.0", " 31", "0.0", "  0", "ENDBLK", "  5",
               "22", "330", "1F", "100", "AcDbEntity", "  8", "0", "100", "AcDbBlockEnd"});
    auto reference = [](const char* x, const char* rotation) {
        return Lines({"  0", "INSERT", "  5", "30", "330", "1F", "100", "AcDbEntity", "  8", "0", "100",
                      "AcDbBlockReference", "  2", "DOOR", " 10", x, " 20", "0.0", " 30", "0.0", " 50", rotation});
    };
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, r2000File("ANSI_936", "", blocks, reference("10.0", "0.0") + reference("20.0", "90.0"))),
              1);
    ASSERT_EQ(drawing.entities.size(), 2u);
    ASSERT_EQ(drawing.blocks.size(), 1u);
    EXPECT_EQ(drawing.blocks[0]->basePoint.x, 100.0);
    struct Case {
        float xMin, yMin, xMax, yMax;
    } expected[] = {{10, 0, 11, 0}, {20, 0, 20, 1}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto& insert = entityAs<ACAD_INSERT>(drawing, i);
        insert.owner = &drawing;
        const CFRect box = insert.GetExtents();
        EXPECT_NEAR(box.xMin, expected[i].xMin, 1e-4);
        EXPECT_NEAR(box.yMin, expected[i].yMin, 1e-4);
        EXPECT_NEAR(box.xMax, expected[i].xMax, 1e-4);
        EXPECT_NEAR(box.yMax, expected[i].yMax, 1e-4);
    }
    // The base point is kept through a save and read back: the reference
    // stays where it was.
    std::string saved;
    {
        DxfWriter out(&saved);
        drawing.blocks[0]->WriteR12(out);
    }
    EXPECT_TRUE(Contains(saved, " 10\n100.00\n 20\n50.00\n"));
}

// ---- texts: code pages and \U+ escapes ------------------------------------------

TEST_F(DxfTest, TextsBeforeR2007AreReadInTheCodePageTheirFileDeclares) {
    // A layer and a text as AutoCAD writes them in the code page of the
    // drawing ($DWGCODEPAGE); the drawing holds GBK. A character GBK lacks
    // (the "ß" of German) is kept as the escape DXF gives it.
    struct Case {
        const char* what;
        std::string version, codePage, layer, text;
        std::string wantedLayer, wantedText;
    };
    const Case cases[] = {
        {"ANSI_1252", "AC1015", "ANSI_1252", "Stra\xDF" "e", "caf\xE9 \xB0", "Stra\\U+00DFe", "caf\xA8\xA6 \xA1\xE3"},
        // R12 writes its code page in lower case.
        {"ansi_1251 of R12", "AC1009", "ansi_1251", "\xCF\xEB\xE0\xED", "\xEF",
         "\xA7\xB1\xA7\xDD\xA7\xD1\xA7\xDF", "\xA7\xE1"},
        {"ANSI_932", "AC1018", "ANSI_932", "\x83\x65", "\x93\xFA", "\xA5\xC6", "\xC8\xD5"},
        {"DOS850", "AC1012", "DOS850", "L", "\x82", "L", "\xA8\xA6"},
        // GBK already, or no page that says otherwise: kept as they stand.
        {"ANSI_936", "AC1015", "ANSI_936", "\xCD\xBC\xB2\xE3", "\xD6\xD0", "\xCD\xBC\xB2\xE3", "\xD6\xD0"},
        {"no code page", "AC1015", "", "\xCD\xBC\xB2\xE3", "\xD6\xD0", "\xCD\xBC\xB2\xE3", "\xD6\xD0"},
        {"unknown code page", "AC1015", "ANSI_9999", "\xCD\xBC", "\xD6\xD0", "\xCD\xBC", "\xD6\xD0"},
        // From R2007 on texts are UTF-8 whatever the page says.
        {"R2007 marked ANSI_1252", "AC1021", "ANSI_1252", "\xE5\x9B\xBE", "\xC3\xA9\xE2\x82\xAC", "\xCD\xBC",
         "\xA8\xA6\\U+20AC"},
    };
    // So are those of a file that begins with a UTF-8 byte order mark,
    // whatever its version and code page.
    {
        m_boxes->clear();
        const std::string text = Lines({"  0", "TEXT", "  8", "0", " 10", "0", " 20", "0", " 40", "1", "  1",
                                        "caf\xC3\xA9 \xE4\xB8\xAD"});
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readDxfText(drawing, "\xEF\xBB\xBF" + r2000File("ANSI_1252", "", "", text)), 1);
        ASSERT_EQ(drawing.entities.size(), 1u);
        EXPECT_EQ(entityAs<ACAD_TEXT>(drawing, 0).text, "caf\xA8\xA6 \xD6\xD0");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes->clear();
        const std::string text =
            Lines({"  0", "TEXT", "  5", "40", "330", "1F", "100", "AcDbEntity", "  8"}) + c.layer + "\n" +
            Lines({"100", "AcDbText", " 10", "1.0", " 20", "2.0", " 30", "0.0", " 40", "2.5", "  1"}) + c.text + "\n" +
            Lines({"100", "AcDbText"});
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readDxfText(drawing, r2000File(c.codePage, layerTable({{c.layer, 3, "CONTINUOUS"}}), "", text,
                                                   c.version)),
                  1);
        ASSERT_EQ(drawing.Num_Layer, 1);
        EXPECT_EQ(drawing.layers[0].name, c.wantedLayer);
        ASSERT_EQ(drawing.entities.size(), 1u);
        const auto& read = entityAs<ACAD_TEXT>(drawing, 0);
        EXPECT_EQ(read.layer, c.wantedLayer);
        EXPECT_EQ(read.text, c.wantedText);
        EXPECT_EQ(read.height, 2.5);
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(DxfTest, UnicodeEscapesOfCharactersGbkHoldsAreDecoded) {
    // ezdxf and AutoCAD write a character that the file's code page lacks
    // as \U+XXXX; the character is taken where GBK holds it. Control
    // characters (a line feed would split the line), surrogates, characters
    // GBK lacks and escapes that are no escapes stay as they are.
    struct Case {
        const char* what;
        std::string written, read;
        const char* codePage = "ANSI_1252";
    };
    const Case cases[] = {
        {"Chinese", "\\U+4E2D\\U+6587 A", "\xD6\xD0\xCE\xC4 A"},
        {"Chinese in a GBK file", "\xD6\xD0\\U+6587", "\xD6\xD0\xCE\xC4", "ANSI_936"},
        {"lower-case digits", "\\U+4e2d", "\xD6\xD0"},
        {"line feed", "a\\U+000Ab", "a\\U+000Ab"},
        {"surrogate", "\\U+D83D", "\\U+D83D"},
        {"GBK lacks it", "\\U+00DF", "\\U+00DF"},
        {"too few digits", "\\U+4E2", "\\U+4E2"},
        {"not hexadecimal", "\\U+4E2G", "\\U+4E2G"},
        // The trail byte of a GBK character may be a backslash: 昞 (95 5C).
        {"backslash as a trail byte", "\xD6\xD0\x95\\U+4E2D", "\xD6\xD0\x95\\U+4E2D", "ANSI_936"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string layerName = "L\\U+5C42";  // 层, in the table and in the entity
        const std::string entities = Lines({"  0", "TEXT", "  8"}) + layerName + "\n" +
                                     Lines({" 10", "0", " 20", "0", " 40", "1", "  1"}) + c.written + "\n";
        const std::string tables = Lines({"  0", "TABLE", "  2", "LAYER", " 70", "1", "  0", "LAYER", "  2"}) +
                                   layerName + "\n" + Lines({" 70", "0", " 62", "1", "  6", "CONTINUOUS", "  0", "ENDTAB"});
        const std::string file = Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1009", "  9",
                                        "$DWGCODEPAGE", "  3", c.codePage, "  0", "ENDSEC", "  0", "SECTION", "  2",
                                        "TABLES"}) +
                                 tables + Lines({"  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"}) + entities +
                                 Lines({"  0", "ENDSEC", "  0", "EOF"});
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readDxfText(drawing, file), 1);
        ASSERT_EQ(drawing.entities.size(), 1u);
        const auto& text = entityAs<ACAD_TEXT>(drawing, 0);
        EXPECT_EQ(text.text, c.read);
        EXPECT_EQ(text.layer, "L\xB2\xE3");
        EXPECT_EQ(drawing.layers[0].name, "L\xB2\xE3");
    }
}

// ---- names in another case -------------------------------------------------------

TEST_F(DxfTest, NamesAreTheirTableRecordsWhateverTheirCase) {
    // The table writes "WALLS" and "DASHED", the entities "Walls" and
    // "dashed", a style "standard": one layer, one linetype, one style.
    const std::string tables =
        Lines({"  0", "TABLE", "  2", "LTYPE", " 70", "2", "  0", "LTYPE", "  2", "CONTINUOUS", " 70", "0", "  3", "",
               " 72", "65", " 73", "0", " 40", "0.0", "  0", "LTYPE", "  2", "DASHED", " 70", "0", "  3", "__ __", " 72",
               "65", " 73", "2", " 40", "0.75", " 49", "0.5", " 49", "-0.25", "  0", "ENDTAB"}) +
        layerTable({{"0", 7, "CONTINUOUS"}, {"WALLS", 3, "Dashed"}}) +
        Lines({"  0", "TABLE", "  2", "STYLE", " 70", "1", "  0", "STYLE", "  2", "STANDARD", " 70", "0", " 40", "0.0",
               " 41", "0.7", " 50", "0.0", " 71", "0", " 42", "2.5", "  3", "txt", "  4", "", "  0", "ENDTAB"});
    const std::string blocks = Lines({"  0", "BLOCK", "  8", "0", "  2", "Door", " 70", "0", " 10", "0", " 20", "0",
                                      "  0", "LINE", "  8", "0", " 10", "0", " 20", "0", " 11", "1", " 21", "0", "  0",
                                      "ENDBLK"});
    const std::string entities =
        Lines({"  0", "LINE", "  8", "Walls", " 10", "0", " 20", "0", " 11", "5", " 21", "0", "  0", "LINE", "  8",
               "walls", "  6", "dashed", " 10", "0", " 20", "1", " 11", "5", " 21", "1", "  0", "TEXT", "  8", "WALLS",
               "  7", "standard", " 10", "0", " 20", "2", " 40", "1", "  1", "A", "  0", "INSERT", "  8", "wAlls", "  2",
               "DOOR", " 10", "10", " 20", "10"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, r2000File("ANSI_1252", tables, blocks, entities)), 1);
    ASSERT_EQ(drawing.entities.size(), 4u);
    for (auto& entity : drawing.entities) entity->owner = &drawing;
    auto& byLayer = entityAs<ACAD_LINE>(drawing, 0);
    ASSERT_NE(byLayer.FindLayer(byLayer.layer), nullptr);
    EXPECT_EQ(byLayer.FindLayer(byLayer.layer)->name, "WALLS");
    // By layer: the layer's colour (3, green) and linetype ("Dashed" in the
    // layer, "DASHED" in the table).
    EXPECT_EQ(byLayer.GetRGBColour(256), byLayer.GetRGBColour(3));
    ASSERT_NE(byLayer.FindLType("BYLAYER"), nullptr);
    EXPECT_EQ(byLayer.FindLType("BYLAYER")->name, "DASHED");
    auto& own = entityAs<ACAD_LINE>(drawing, 1);
    EXPECT_EQ(own.FindLType(own.lineType)->name, "DASHED");
    // The text takes the width factor of its style.
    EXPECT_NEAR(entityAs<ACAD_TEXT>(drawing, 2).widthFactor, 0.7, 1e-6);
    // The reference finds its block, and its block's layer-0 entities take
    // the reference's layer's colour.
    auto& insert = entityAs<ACAD_INSERT>(drawing, 3);
    EXPECT_EQ(insert.ExpandableBlock(), drawing.blocks.at(0).get());
    const CFRect box = insert.GetExtents();
    EXPECT_NEAR(box.xMin, 10, 1e-4);
    EXPECT_NEAR(box.xMax, 11, 1e-4);
    // The building operations keep to the very names.
    EXPECT_EQ(drawing.FindLayerIndex("Walls"), -1);
    EXPECT_EQ(drawing.FindLayerIndexAnyCase("Walls"), 1);
    EXPECT_EQ(drawing.FindLayerIndexAnyCase("WALLS"), 1);
    EXPECT_EQ(drawing.FindLayerIndexAnyCase("Wall"), -1);
}

TEST_F(DxfTest, AnyCaseLookupsTakeTheVeryNameFirst) {
    // Writers other than AutoCAD may give two layers names that differ only
    // in case: each entity keeps its own.
    DXF drawing;
    drawing.NewDxf();
    ASSERT_NE(drawing.AddLayer("walls", 1, "CONTINUOUS"), nullptr);
    ASSERT_NE(drawing.AddLayer("WALLS", 2, "CONTINUOUS"), nullptr);
    EXPECT_EQ(drawing.FindLayerIndexAnyCase("WALLS"), 2);
    EXPECT_EQ(drawing.FindLayerIndexAnyCase("walls"), 1);
    EXPECT_EQ(drawing.FindLayerIndexAnyCase("Walls"), 1);
    // GBK letters are not folded: only ASCII ones.
    ASSERT_NE(drawing.AddLayer("\xA3\xC1", 3, "CONTINUOUS"), nullptr);  // full-width A
    EXPECT_EQ(drawing.FindLayerIndexAnyCase("\xA3\xE1"), -1);           // full-width a
    EXPECT_EQ(drawing.FindLayerIndexAnyCase(nullptr), -1);
}

TEST_F(DxfTest, MergedTextsAndDimensionsKeepTheTextStyleOfTheirFile) {
    // DXF's default style names STANDARD: a text without group 7 and a
    // dimension without group 3 take the file's "Standard" (here a TrueType
    // font, 0.9 wide), and so does a dimension style that names no text
    // style (every R12 one). Merged into a new drawing, which has a
    // STANDARD of its own, they keep the file's style: their text is drawn,
    // and the dimension's block built, in the file's font and width.
    const std::string tables =
        layerTable({{"0", 7, "CONTINUOUS"}}) +
        Lines({"  0", "TABLE", "  2", "STYLE", " 70", "1", "  0", "STYLE", "  5", "11", "  2", "Standard", " 70", "0",
               " 40", "0.0", " 41", "0.9", " 50", "0.0", " 71", "0", " 42", "2.5", "  3", "simsun.ttf", "  4", "", "  0",
               "ENDTAB", "  0", "TABLE", "  2", "DIMSTYLE", " 70", "1", "  0", "DIMSTYLE", "105", "12", "  2", "Standard",
               " 70", "0", "140", "2.5", " 41", "2.5", "  0", "ENDTAB"});
    const std::string blocks = Lines({"  0", "BLOCK", "  8", "0", "  2", "*D1", " 70", "1", " 10", "0", " 20", "0",
                                      "  0", "LINE", "  8", "0", " 10", "0", " 20", "-3", " 11", "10", " 21", "-3",
                                      "  0", "ENDBLK"});
    const std::string entities =
        Lines({"  0", "TEXT", "  8", "0", " 10", "0", " 20", "5", " 40", "2", "  1", "plain", "  0", "DIMENSION", "  8",
               "0", "  2", "*D1", " 10", "0", " 20", "-3", " 11", "5", " 21", "-3", " 70", "0", " 13", "0", " 23", "0",
               " 14", "10", " 24", "0"});
    for (const char* version : {"AC1009", "AC1015", "AC1032"}) {
        SCOPED_TRACE(version);
        DXF source;
        source.NewDxf();
        ASSERT_EQ(readDxfText(source, r2000File("", tables, blocks, entities, version)), 1);
        DXF target;
        target.NewDxf();
        ASSERT_EQ(target.MergeDrawing(source, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(target.entities.size(), 2u);
        auto& text = entityAs<ACAD_TEXT>(target, 0);
        text.owner = &target;
        const ACAD_STYLE* style = text.FindStyle(text.style);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->fontFile, "simsun.ttf");
        EXPECT_EQ(text.widthFactor, 0.9);
        // The dimension is built with the file's dimension style (filled
        // arrows; the new drawing's own STANDARD names an arrow block it
        // lacks) and text style.
        const auto& dim = entityAs<ACAD_DIMENSION>(target, 1);
        const ACAD_BLOCK* block = target.FindBlockByName(dim.blockName.c_str());
        ASSERT_NE(block, nullptr);
        const ACAD_TEXT* shown = nullptr;
        for (const auto& entity : block->entities)
            if (entity->GetType() == kAcadText) shown = static_cast<const ACAD_TEXT*>(entity.get());
        ASSERT_NE(shown, nullptr);
        const int shownStyle = target.FindStyleIndex(shown->style.c_str());
        ASSERT_GE(shownStyle, 0);
        EXPECT_EQ(target.styles[std::size_t(shownStyle)].fontFile, "simsun.ttf");
        EXPECT_EQ(shown->widthFactor, 0.9);
        EXPECT_EQ(Notes(), "");
    }
}

// ---- 3-D faces ---------------------------------------------------------------------

TEST_F(DxfTest, FacesKeepTheirInvisibleEdges) {
    // A surface of two triangles as survey programs write it, the shared
    // edge hidden (70), and a face of AutoCAD 2000 form.
    const std::string faces =
        Lines({"  0", "3DFACE", "  8", "TIN", " 10", "0", " 20", "0", " 30", "1", " 11", "10", " 21", "0", " 31", "2",
               " 12", "10", " 22", "10", " 32", "3", " 13", "10", " 23", "10", " 33", "3", " 70", "     4"}) +
        Lines({"  0", "3DFACE", "  5", "2A", "330", "1F", "100", "AcDbEntity", "  8", "TIN", "100", "AcDbFace", " 10",
               "0", " 20", "0", " 30", "1", " 11", "10", " 21", "10", " 31", "3", " 12", "0", " 22", "10", " 32", "1",
               " 13", "0", " 23", "10", " 33", "1", " 70", "1"}) +
        Lines({"  0", "3DFACE", "  8", "TIN", " 10", "0", " 20", "0", " 11", "1", " 21", "0", " 12", "1", " 22", "1",
               " 13", "1", " 23", "1"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, r2000File("", "", "", faces)), 1);
    ASSERT_EQ(drawing.entities.size(), 3u);
    const int expected[] = {4, 1, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto& face = entityAs<ACAD_3DFACE>(drawing, i);
        EXPECT_EQ(face.invisibleEdges, expected[i]);
        // Both forms write them back, only when an edge is hidden.
        for (bool r2000 : {false, true}) {
            const std::string written = r2000 ? R2000Of(face) : R12Of(face);
            EXPECT_EQ(Contains(written, " 70\n"), expected[i] != 0);
            ACAD_3DFACE back;
            DxfReader in(written);
            ASSERT_EQ(back.ReadDxf(in), 1);
            EXPECT_EQ(back.invisibleEdges, expected[i]);
        }
    }
    // A face built by the drawing shows every edge, after a read as before.
    ASSERT_NE(drawing.AddLType("CONTINUOUS", "", 0, 0, nullptr, 1), nullptr);
    ASSERT_NE(drawing.AddLayer("0", 7, "CONTINUOUS"), nullptr);
    ACAD_3DFACE* built = drawing.Add3DFace(0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, "0", "BYLAYER", "BYLAYER");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->invisibleEdges, 0);
}

// ---- files without EOF --------------------------------------------------------------

TEST_F(DxfTest, FilesThatEndWithTheirLastSectionAreWhole) {
    // Some exporters write the ENDSEC of their last section and no EOF; what
    // follows may be a line end, blank lines or a DOS end-of-file mark.
    const std::string entities = Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8", "0", " 10", "1",
                                        " 20", "1", " 11", "2", " 21", "2", "  0", "ENDSEC"});
    const std::string withBlocks = Lines({"  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  2", "B", " 10", "0",
                                          " 20", "0", "  0", "ENDBLK", "  0", "ENDSEC"}) +
                                   entities;
    std::string crlf;
    for (char c : entities) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::pair<const char*, std::string> cases[] = {
        {"ends with ENDSEC", entities},
        {"without the last line end", entities.substr(0, entities.size() - 1)},
        {"blank lines after it", entities + "\n\n  \n"},
        {"CR LF and a DOS mark", crlf + "\x1A"},
        {"blocks, then entities", withBlocks},
        // Sections after ENTITIES that close are whole as well.
        {"OBJECTS last", entities + Lines({"  0", "SECTION", "  2", "OBJECTS", "  0", "ENDSEC"})},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        m_boxes->clear();
        DXF drawing;
        drawing.NewDxf();
        EXPECT_EQ(readDxfText(drawing, text), 1);
        EXPECT_EQ(drawing.entities.size(), 1u);
        EXPECT_TRUE(Errors().empty());
    }
    // Cut anywhere else, the file is refused and the drawing keeps what it
    // held.
    const std::string whole = withBlocks + Lines({"  0", "EOF"});
    // (The last cut leaves out only the final line end: that file is whole.)
    for (std::size_t cut = 1; cut + 1 < whole.size(); ++cut) {
        const std::string copy = whole.substr(0, cut);
        // The cuts that end just after a closing ENDSEC of ENTITIES, blank
        // lines aside, are the whole file less its EOF.
        const std::size_t kept = copy.find_last_not_of(" \r\n");
        if (kept != std::string::npos && copy.compare(0, kept + 1, whole, 0, withBlocks.size() - 1) == 0 &&
            kept + 1 == withBlocks.size() - 1)
            continue;
        SCOPED_TRACE(cut);
        m_boxes->clear();
        DXF drawing;
        drawing.NewDxf();
        drawing.AddPoint(1, 1, 0, "0");
        EXPECT_EQ(readDxfText(drawing, copy), 0);
        ASSERT_EQ(drawing.entities.size(), 1u);
        EXPECT_EQ(drawing.entities[0]->GetType(), kAcadPoint);
        EXPECT_EQ(Errors().size(), 1u);
    }
}

// ---- paper space -------------------------------------------------------------------

TEST_F(DxfTest, EntitiesOfThePaperSpaceAreLeftOutAndSaid) {
    // AutoCAD writes the entities of the active layout into the ENTITIES
    // section beside the model's, marked 67 = 1 and owned by *Paper_Space:
    // the sheet's viewport and frame, in sheet units.
    const std::string entities =
        Lines({"  0", "LINE", "  5", "50", "330", "1F", "100", "AcDbEntity", "  8", "0", "100", "AcDbLine", " 10",
               "67.0", " 20", "0.0", " 11", "68.0", " 21", "1.0"}) +
        Lines({"  0", "VIEWPORT", "  5", "51", "330", "58", "100", "AcDbEntity", " 67", "     1", "  8", "0", "100",
               "AcDbViewport", " 10", "148.5", " 20", "105.0", " 69", "1"}) +
        Lines({"  0", "LWPOLYLINE", "  5", "52", "330", "58", "100", "AcDbEntity", " 67", "1", "  8", "FRAME", "100",
               "AcDbPolyline", " 90", "2", " 70", "0", " 10", "0", " 20", "0", " 10", "420", " 20", "0"}) +
        // Group 67 = 0 is the model space.
        Lines({"  0", "CIRCLE", "  5", "53", "330", "1F", "100", "AcDbEntity", " 67", "0", "  8", "0", "100",
               "AcDbCircle", " 10", "5", " 20", "5", " 40", "1"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, r2000File("ANSI_1252", "", "", entities)), 1);
    ASSERT_EQ(drawing.entities.size(), 2u);
    EXPECT_EQ(drawing.entities[0]->GetType(), kAcadLine);
    EXPECT_EQ(entityAs<ACAD_LINE>(drawing, 0).start.x, 67.0);
    EXPECT_EQ(drawing.entities[1]->GetType(), kAcadCircle);
    EXPECT_EQ(drawing.skippedEntities, (DxfSkippedEntities{{"VIEWPORT", 1}, {"图纸空间", 1}}));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"跳过了 1 个 VIEWPORT 实体、1 个 图纸空间 实体 !"}));
}

TEST_F(DxfTest, WhatTheLayoutBlocksHoldIsNotSaidToBeLeftOut) {
    // The layouts other than the active one keep their entities in blocks
    // of their own, which no reference of the model places.
    auto block = [](const char* name, const char* kind) {
        return Lines({"  0", "BLOCK", "  8", "0", "  2", name, " 70", "0", " 10", "0", " 20", "0", "  0", kind, "  8",
                      "0", " 10", "0", " 20", "0", "  0", "ENDBLK"});
    };
    const std::string blocks = block("*Paper_Space0", "VIEWPORT") + block("*PAPER_SPACE1", "MTEXT") +
                               block("$PAPER_SPACE", "MTEXT") + block("DETAIL", "ELLIPSE");
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, r2000File("", "", blocks, Lines({"  0", "POINT", "  8", "0"}))), 1);
    EXPECT_EQ(drawing.blocks.size(), 4u);
    EXPECT_EQ(drawing.skippedEntities, (DxfSkippedEntities{{"ELLIPSE", 1}}));
}

TEST_F(DxfTest, LayoutBlocksAreSavedOnceAsTheLayouts) {
    // A drawing read from an R2000 file holds the layouts' blocks as its
    // own (in whatever case their writer gave the names). An R2000 save
    // writes each once, with what it holds, in the place of the layout's
    // empty block; saved and read again any number of times, the drawing
    // holds the same blocks.
    auto block = [](const char* name, const std::string& body) {
        return Lines({"  0", "BLOCK", "  5", "20", "100", "AcDbEntity", "  8", "0", "100", "AcDbBlockBegin", "  2",
                      name, " 70", "     0", " 10", "0.0", " 20", "0.0", " 30", "0.0", "  3", name, "  1", ""}) +
               body + Lines({"  0", "ENDBLK", "  5", "21", "100", "AcDbEntity", "  8", "0", "100", "AcDbBlockEnd"});
    };
    const std::string frame = Lines({"  0", "LINE", "  5", "30", "100", "AcDbEntity", "  8", "FRAME", "100",
                                     "AcDbLine", " 10", "0.0", " 20", "0.0", " 11", "420.0", " 21", "0.0"});
    const std::string blocks = block("*MODEL_SPACE", "") + block("*Paper_Space", "") +
                               block("*Paper_Space0", frame) + block("DOOR", frame);
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, r2000File("ANSI_1252", "", blocks, Lines({"  0", "POINT", "  8", "0"}))), 1);
    auto blockList = [](const DXF& d) {
        std::vector<std::string> list;
        for (const auto& b : d.blocks) list.push_back(b->name + " " + std::to_string(b->entities.size()));
        return list;
    };
    const std::vector<std::string> read = {"*MODEL_SPACE 0", "*Paper_Space 0", "*Paper_Space0 1", "DOOR 1"};
    ASSERT_EQ(blockList(drawing), read);
    TestFolder out;
    std::vector<std::filesystem::path> saved;
    DXF* current = &drawing;
    DXF again[2];
    for (DXF& back : again) {
        const std::string path = out.text() + std::to_string(saved.size()) + ".dxf";
        ASSERT_EQ(current->SaveDxfR2000(path.c_str()), 1);
        saved.push_back(path);
        const std::string text = lf(ReadBytes(path));
        for (const char* name : {"*MODEL_SPACE", "*Paper_Space", "*Paper_Space0", "DOOR"}) {
            SCOPED_TRACE(name);
            const std::string record = std::string("AcDbBlockTableRecord\n  2\n") + name + "\n";
            const std::string begin = std::string("AcDbBlockBegin\n  2\n") + name + "\n";
            EXPECT_EQ(text.find(record), text.rfind(record));
            EXPECT_NE(text.find(record), std::string::npos);
            EXPECT_EQ(text.find(begin), text.rfind(begin));
            EXPECT_NE(text.find(begin), std::string::npos);
        }
        EXPECT_FALSE(Contains(text, "\n*Model_Space\n"));
        back.NewDxf();
        ASSERT_EQ(back.ReadDxfFile(path.c_str()), 1);
        EXPECT_EQ(blockList(back), read);
        current = &back;
    }
    const auto rejected = ezdxfRejected(saved);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

// ---- references mirrored or scaled unequally --------------------------------------

TEST_F(DxfTest, ReferencesScaleTheirBlockBeforeTheyTurnIt) {
    // DXF scales a block along its own axes, then turns it: a door mirrored
    // by a negative x scale in a wall turned by 30 degrees, as AutoCAD's
    // MIRROR leaves it, and a block stretched along its x axis and turned a
    // quarter. The block: a line from (0, 0) to (1, 0).
    const std::string blocks = Lines({"  0", "BLOCK", "  8", "0", "  2", "B", " 70", "0", " 10", "0", " 20", "0", "  0",
                                      "LINE", "  8", "0", " 10", "0", " 20", "0", " 11", "1", " 21", "0", "  0",
                                      "ENDBLK"});
    struct Case {
        const char* what;
        const char *x, *y, *rotation;
        float xMin, yMin, xMax, yMax;
    } cases[] = {
        // (-1, 0) turned by 30 degrees: (-0.866, -0.5).
        {"mirrored and turned", "-1", "1", "30", 9.1339746f, -0.5f, 10, 0},
        {"mirrored, half a turn", "-1", "1", "180", 10, 0, 11, 0},
        // (2, 0) turned a quarter: (0, 2).
        {"stretched and turned a quarter", "2", "1", "90", 10, 0, 10, 2},
        {"stretched and turned three quarters", "2", "1", "270", 10, -2, 10, 0},
        {"equal scales", "2", "2", "90", 10, 0, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string insert = Lines({"  0", "INSERT", "  8", "0", "  2", "B", " 10", "10", " 20", "0", " 41", c.x,
                                          " 42", c.y, " 50", c.rotation});
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readDxfText(drawing, r2000File("", "", blocks, insert)), 1);
        auto& read = entityAs<ACAD_INSERT>(drawing, 0);
        read.owner = &drawing;
        auto expectPlaced = [&](const ACAD_INSERT& ref) {
            const CFRect box = ref.GetExtents();
            EXPECT_NEAR(box.xMin, c.xMin, 1e-4);
            EXPECT_NEAR(box.yMin, c.yMin, 1e-4);
            EXPECT_NEAR(box.xMax, c.xMax, 1e-4);
            EXPECT_NEAR(box.yMax, c.yMax, 1e-4);
        };
        expectPlaced(read);
        // Written back in the form it was read in, and read again in place.
        const std::string saved = R12Of(read);
        EXPECT_TRUE(Contains(saved, std::string(" 50\n") + FormatReal(DxfDouble(c.rotation), 2) + "\n")) << saved;
        EXPECT_TRUE(Contains(saved, std::string(" 41\n") + FormatReal(DxfDouble(c.x), 2) + "\n")) << saved;
        DxfReader in(saved);
        ACAD_INSERT back;
        ASSERT_EQ(back.ReadDxf(in), 1);
        back.owner = &drawing;
        expectPlaced(back);
    }
}

// ---- references' colours ------------------------------------------------------------

TEST_F(DxfTest, ReferencesKeepTheirColourWhenSaved) {
    // A reference's colour colours its block's entities of colour BYBLOCK:
    // a save in either form writes it where it is given (by block and by
    // layer included), and other readers take the files.
    const std::string blocks =
        Lines({"  0", "BLOCK", "  5", "20", "100", "AcDbEntity", "  8", "0", "100", "AcDbBlockBegin", "  2", "MARK",
               " 70", "     0", " 10", "0.0", " 20", "0.0", " 30", "0.0", "  3", "MARK", "  1", "", "  0", "LINE",
               "  5", "21", "100", "AcDbEntity", "  8", "0", " 62", "     0", "100", "AcDbLine", " 10", "0.0", " 20",
               "0.0", " 30", "0.0", " 11", "1.0", " 21", "0.0", " 31", "0.0", "  0", "ENDBLK", "  5", "22", "100",
               "AcDbEntity", "  8", "0", "100", "AcDbBlockEnd"});
    struct Case {
        const char* colour;  // group 62 of the reference, or none
        int32_t read;
    } cases[] = {{"3", 3}, {"0", 0}, {"256", 256}, {nullptr, -1}};
    TestFolder out;
    std::vector<std::filesystem::path> saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour != nullptr ? c.colour : "none");
        std::string reference = Lines({"  0", "INSERT", "  5", "30", "100", "AcDbEntity", "  8", "0"});
        if (c.colour != nullptr) reference += Lines({" 62"}) + c.colour + "\n";
        reference += Lines({"100", "AcDbBlockReference", "  2", "MARK", " 10", "5.0", " 20", "5.0", " 30", "0.0"});
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readDxfText(drawing, r2000File("ANSI_936", "", blocks, reference)), 1);
        ASSERT_EQ(drawing.entities.size(), 1u);
        EXPECT_EQ(entityAs<ACAD_INSERT>(drawing, 0).color, c.read);
        const std::string folder = out.text() + std::to_string(saved.size() / 2);
        saveInBothFormsAndReadBack(drawing, folder, [&](bool, const std::string&, DXF& back, const std::string& path) {
            ASSERT_EQ(back.entities.size(), 1u);
            EXPECT_EQ(entityAs<ACAD_INSERT>(back, 0).color, c.read);
            saved.push_back(path);
        });
    }
    const auto rejected = ezdxfRejected(saved);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

// ---- layers the LAYER table does not list --------------------------------------------

TEST_F(DxfTest, LayersTheTableDoesNotListAreAddedWithTheDefaultsOfDxf) {
    // DXF lets entities use layers the LAYER table leaves out; other
    // programs take them as colour 7, CONTINUOUS, on and thawed. Each is
    // added once, after the listed ones, in the order of first use (the
    // blocks come before the entities in a file), whatever the case of its
    // later uses.
    const std::string lineOn = "  0\nLINE\n  8\n%s\n 10\n0\n 20\n0\n 11\n5\n 21\n0\n";
    auto line = [&](const std::string& layer) {
        std::string text = lineOn;
        return text.replace(text.find("%s"), 2, layer);
    };
    const std::string block = Lines({"  0", "BLOCK", "  8", "0", "  2", "B", " 70", "0", " 10", "0", " 20", "0"}) +
                              line("Inner") + Lines({"  0", "ENDBLK", "  8", "0"});
    const std::string reference = Lines({"  0", "INSERT", "  8", "0", "  2", "B", " 10", "10", " 20", "0"});
    const std::string face = Lines({"  0", "3DFACE", "  8", "0", " 70", "0", " 10", "0", " 20", "0", " 30", "0",
                                    " 11", "1", " 21", "0", " 31", "0", " 12", "1", " 22", "1", " 32", "0", " 13",
                                    "0", " 23", "1", " 33", "0"});
    auto section = [](const char* name, const std::string& body) {
        return Lines({"  0", "SECTION", "  2"}) + name + "\n" + body + Lines({"  0", "ENDSEC"});
    };
    const std::string header = section("HEADER", Lines({"999", "made by a mesh modeller"}));
    const std::string eof = Lines({"  0", "EOF"});
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> layers;  // the table after reading
        std::size_t listed;               // how many of them the file lists
    } cases[] = {
        // No TABLES section at all, as mesh exporters write.
        {"no tables", header + section("BLOCKS", block) + section("ENTITIES", line("Meshes") + line("MESHES") + reference) + eof,
         {"Inner", "Meshes", "0"}, 0},
        // A TABLES section with no table in it.
        {"empty tables", header + section("TABLES", "") + section("BLOCKS", "") + section("ENTITIES", face + face) + eof,
         {"0"}, 0},
        // A table that lists some of the layers only.
        {"table in part",
         r2000File("ANSI_1252", layerTable({{"0", 3, "CONTINUOUS"}, {"WALLS", 1, "CONTINUOUS"}}), "",
                   line("Walls") + line("Pipes") + line("0") + line("pipes")),
         {"0", "WALLS", "Pipes"}, 2},
    };
    TestFolder out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readDxfText(drawing, c.file), 1);
        EXPECT_EQ(namesOf(drawing.layers, drawing.Num_Layer), c.layers);
        for (std::size_t i = c.listed; i < c.layers.size(); ++i) {
            const ACAD_LAYER& added = drawing.layers.at(i);
            EXPECT_EQ(added.color, 7);
            EXPECT_EQ(added.lineType, "CONTINUOUS");
            EXPECT_EQ(added.flags & 1, 0);
            EXPECT_EQ(added.owner, &drawing);
        }
        // Every entity finds its layer, and by layer its colour and linetype.
        std::vector<ACAD_ENTITY*> all;
        for (auto& entity : drawing.entities) all.push_back(entity.get());
        for (auto& b : drawing.blocks)
            for (auto& entity : b->entities) all.push_back(entity.get());
        for (ACAD_ENTITY* entity : all) {
            entity->owner = &drawing;
            SCOPED_TRACE(entity->layer);
            ASSERT_NE(entity->FindLayer(entity->layer), nullptr);
            EXPECT_NE(entity->FindLType("BYLAYER"), nullptr);
            EXPECT_EQ(entity->GetRGBColour(256), entity->GetRGBColour(entity->FindLayer(entity->layer)->color));
        }
        EXPECT_FALSE(Contains(Notes(), "\xD5\xD2\xB2\xBB\xB5\xBD\xB2\xE3"));  // 找不到层
        // A save lists every layer it writes, and reads back as it was.
        saveInBothFormsAndReadBack(drawing, out.text(), [&](bool r12, const std::string& saved, DXF& back, const std::string&) {
            for (const std::string& name : c.layers)
                EXPECT_TRUE(listsRecord(saved, r12, "LAYER", "AcDbLayerTableRecord", name)) << name;
            EXPECT_EQ(namesOf(back.layers, back.Num_Layer), c.layers);
        });
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(DxfTest, DrawingsThatListTheirNamesKeepTheirTables) {
    // The drawings this system writes list every layer, linetype and text
    // style their entities and layers use, among them records that nothing
    // uses: reading one adds nothing, and its LTYPE, LAYER and STYLE tables
    // (the handles of the R12 text styles, which each save draws anew, set
    // aside) and its entities are written again byte for byte.
    DXF drawing;
    drawing.NewDxf();
    drawing.AddDefaultLTypes();
    const float dashes[] = {1.0f, -0.5f};
    ASSERT_NE(drawing.AddLType("UNUSED", "", 2, 1.5f, dashes, 1), nullptr);
    ASSERT_NE(drawing.AddLayer("WALLS", 3, "DASHED"), nullptr);
    ASSERT_NE(drawing.AddLayer("EMPTY", 5, "DOT"), nullptr);
    ASSERT_NE(drawing.AddStyle("HZ", "txt", "hztxt", 0, 0.75), nullptr);
    ASSERT_NE(drawing.AddStyle("SPARE", "romans", 2.5, 0.9), nullptr);
    ASSERT_NE(drawing.AddLine(0, 0, 0, 1, 1, 0, 1, "WALLS", "BYLAYER", "BYLAYER"), nullptr);
    ASSERT_NE(drawing.AddLine(0, 1, 0, 1, 2, 0, 1, "0", "BYLAYER", "DASHDOT"), nullptr);
    ASSERT_NE(drawing.AddText(0, 2, 0, 1, 0, "label", "HZ", "WALLS", "BYLAYER", "BYLAYER"), nullptr);
    ASSERT_NE(drawing.AddText(0, 4, 0, 1, 0, "note", "STANDARD", "0", "1", "BYLAYER"), nullptr);
    TestFolder out;
    const std::string path = out.text() + "own.dxf", again = out.text() + "again.dxf";
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 1), 1);
    DXF back;
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(path.c_str()), 1);
    ASSERT_EQ(back.Num_Layer, drawing.Num_Layer);
    for (int i = 0; i < back.Num_Layer; ++i)
        EXPECT_EQ(R12Of(back.layers.at(std::size_t(i))), R12Of(drawing.layers.at(std::size_t(i))));
    ASSERT_EQ(back.Num_LType, drawing.Num_LType);
    for (int i = 0; i < back.Num_LType; ++i)
        EXPECT_EQ(R12Of(back.ltypes.at(std::size_t(i))), R12Of(drawing.ltypes.at(std::size_t(i))));
    ASSERT_EQ(back.Num_Style, drawing.Num_Style);
    for (int i = 0; i < back.Num_Style; ++i)
        EXPECT_EQ(withoutHandles(R12Of(back.styles.at(std::size_t(i)))),
                  withoutHandles(R12Of(drawing.styles.at(std::size_t(i)))));
    ASSERT_EQ(back.SaveDxfR12(again.c_str(), 1), 1);
    auto part = [](const std::string& text, const std::string& from, const std::string& to) {
        const std::size_t start = text.find(from);
        if (start == std::string::npos) return std::string();
        return text.substr(start, text.find(to, start) - start);
    };
    auto tables = [&](const std::string& text) {
        return withoutHandles(part(text, "  2\r\nLTYPE\r\n", "  2\r\nDIMSTYLE\r\n"));
    };
    auto entities = [&](const std::string& text) { return part(text, "  2\r\nENTITIES\r\n", "  0\r\nEOF"); };
    const std::string first = ReadBytes(path), second = ReadBytes(again);
    for (const char* unused : {"EMPTY", "UNUSED", "SPARE"}) EXPECT_TRUE(Contains(tables(first), unused)) << unused;
    EXPECT_EQ(tables(second), tables(first));
    EXPECT_TRUE(Contains(entities(first), "label"));
    EXPECT_EQ(entities(second), entities(first));
    EXPECT_TRUE(Errors().empty());
}

// ---- text styles and linetypes the tables do not list --------------------------------

// An LTYPE table of AutoCAD 2000 form holding the given linetypes (name,
// elements), and a STYLE table of that form holding the given styles (name,
// width factor) on the font "txt".
std::string ltypeTable(const std::vector<std::pair<std::string, std::vector<std::string>>>& ltypes) {
    std::string text = Lines({"  0", "TABLE", "  2", "LTYPE", "  5", "5", "330", "0", "100", "AcDbSymbolTable", " 70"}) +
                       std::to_string(ltypes.size()) + "\n";
    int handle = 0x40;
    for (const auto& [name, elements] : ltypes) {
        text += Lines({"  0", "LTYPE", "  5"}) + std::to_string(handle++) + "\n" +
                Lines({"330", "5", "100", "AcDbSymbolTableRecord", "100", "AcDbLinetypeTableRecord", "  2"}) + name +
                "\n" + Lines({" 70", "     0", "  3", "", " 72", "    65", " 73"}) + std::to_string(elements.size()) +
                "\n" + Lines({" 40", "2.0"});
        for (const std::string& element : elements) text += Lines({" 49"}) + element + "\n" + Lines({" 74", "     0"});
    }
    return text + Lines({"  0", "ENDTAB"});
}

std::string styleTable(const std::vector<std::pair<std::string, std::string>>& styles) {
    std::string text = Lines({"  0", "TABLE", "  2", "STYLE", "  5", "3", "330", "0", "100", "AcDbSymbolTable", " 70"}) +
                       std::to_string(styles.size()) + "\n";
    int handle = 0x60;
    for (const auto& [name, widthFactor] : styles) {
        text += Lines({"  0", "STYLE", "  5"}) + std::to_string(handle++) + "\n" +
                Lines({"330", "3", "100", "AcDbSymbolTableRecord", "100", "AcDbTextStyleTableRecord", "  2"}) + name +
                "\n" + Lines({" 70", "     0", " 40", "0.0", " 41"}) + widthFactor + "\n" +
                Lines({" 50", "0.0", " 71", "     0", " 42", "2.5", "  3", "txt", "  4", ""});
    }
    return text + Lines({"  0", "ENDTAB"});
}

TEST_F(DxfTest, StylesAndLinetypesTheTablesDoNotListAreAddedWithTheDefaultsOfDxf) {
    // DXF lets texts use styles the STYLE table leaves out, and entities and
    // layers linetypes the LTYPE table leaves out; other programs take such
    // a style as STANDARD's defaults (font txt, height 0, width factor 1,
    // oblique 0) and such a linetype as CONTINUOUS. Each is added once,
    // after the listed ones, in the order of first use (for linetypes the
    // layers' first, then the blocks' entities, then the drawing's).
    auto text = [](const std::string& style, const std::string& widthFactor) {
        std::string record = Lines({"  0", "TEXT", "  8", "0", " 10", "0", " 20", "0", " 40", "1", "  1", "abc"});
        if (!widthFactor.empty()) record += Lines({" 41"}) + widthFactor + "\n";
        return record + Lines({"  7"}) + style + "\n";
    };
    auto line = [](const std::string& layer, const std::string& lineType) {
        std::string record = Lines({"  0", "LINE", "  8"}) + layer + "\n";
        if (!lineType.empty()) record += Lines({"  6"}) + lineType + "\n";
        return record + Lines({" 10", "0", " 20", "0", " 11", "5", " 21", "0"});
    };
    auto section = [](const char* name, const std::string& body) {
        return Lines({"  0", "SECTION", "  2"}) + name + "\n" + body + Lines({"  0", "ENDSEC"});
    };
    // The block's texts without a width factor of their own take their
    // style's as the drawing's do.
    const std::string block = Lines({"  0", "BLOCK", "  8", "0", "  2", "B", " 70", "0", " 10", "0", " 20", "0"}) +
                              line("0", "Phantom") + text("Labels", "0.9") + text("standard", "") +
                              text("Marks", "") + Lines({"  0", "ENDBLK", "  8", "0"});
    const std::string reference = Lines({"  0", "INSERT", "  8", "0", "  2", "B", " 10", "10", " 20", "0"});
    const std::vector<std::string> dashes = {"1.25", "-0.25", "0.25", "-0.25"};
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> styles, ltypes;  // the tables after reading
        std::size_t listedStyles, listedLtypes;   // how many of them the file lists
        std::vector<float> textWidths;            // of the texts, blocks' first
        std::vector<std::string> lineRecords;     // the linetype record each line is drawn with
    } cases[] = {
        // No TABLES section at all: the added layer's CONTINUOUS is added too.
        {"no tables",
         section("HEADER", Lines({"999", "made by a survey exporter"})) +
             section("ENTITIES", text("STANDARD", "") + text("Notes", "0.8") + line("Pipes", "DASHED") +
                                     line("Pipes", "") + text("notes", "")) +
             Lines({"  0", "EOF"}),
         {"STANDARD", "Notes"}, {"CONTINUOUS", "DASHED"}, 0, 0, {1.0f, 0.8f, 1.0f}, {"DASHED", "CONTINUOUS"}},
        // Tables that list some of the names only; the first linetype listed
        // is dashed, which a line of a linetype no table lists, or by block
        // outside a block, is not drawn in.
        {"tables in part",
         r2000File("ANSI_1252",
                   ltypeTable({{"CENTER", dashes}}) +
                       layerTable({{"0", 7, "CONTINUOUS"}, {"WALLS", 1, "HIDDEN"}}) +
                       styleTable({{"STANDARD", "0.8"}}),
                   block,
                   text("standard", "") + text("Labels", "") + line("WALLS", "") + line("0", "dashed") +
                       line("0", "DASHED") + line("0", "center") + line("0", "ByBlock") + reference),
         {"STANDARD", "Labels", "Marks"}, {"CENTER", "CONTINUOUS", "HIDDEN", "Phantom", "dashed"}, 1, 1,
         {0.9f, 0.8f, 1.0f, 0.8f, 1.0f}, {"Phantom", "HIDDEN", "dashed", "dashed", "CENTER", "CONTINUOUS"}},
        // Only dashed linetypes listed: by block outside a block is solid,
        // CONTINUOUS being added for it.
        {"dashes only",
         r2000File("ANSI_1252",
                   ltypeTable({{"CENTER", dashes}}) + layerTable({{"0", 7, "CENTER"}}) +
                       styleTable({{"STANDARD", "1.0"}}),
                   "", line("0", "BYBLOCK") + line("0", "")),
         {"STANDARD"}, {"CENTER", "CONTINUOUS"}, 1, 1, {}, {"CONTINUOUS", "CENTER"}},
    };
    TestFolder out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readDxfText(drawing, c.file), 1);
        auto styleNames = [](const DXF& d) { return namesOf(d.styles, d.Num_Style); };
        auto ltypeNames = [](const DXF& d) { return namesOf(d.ltypes, d.Num_LType); };
        EXPECT_EQ(styleNames(drawing), c.styles);
        EXPECT_EQ(ltypeNames(drawing), c.ltypes);
        for (std::size_t i = c.listedStyles; i < c.styles.size(); ++i) {
            const ACAD_STYLE& added = drawing.styles.at(i);
            EXPECT_EQ(added.fontFile, "txt");
            EXPECT_EQ(added.bigFontFile, "");
            EXPECT_EQ(added.height, 0.0);
            EXPECT_EQ(added.widthFactor, 1.0);
            EXPECT_EQ(added.obliqueAngle, 0.0);
            EXPECT_EQ(added.owner, &drawing);
        }
        for (std::size_t i = c.listedLtypes; i < c.ltypes.size(); ++i) {
            EXPECT_EQ(drawing.ltypes.at(i).elementCount, 0);
            EXPECT_EQ(drawing.ltypes.at(i).owner, &drawing);
        }
        // Every text finds its style, every line its linetype record: solid
        // but for the listed dashed one.
        std::vector<ACAD_ENTITY*> all;
        for (auto& b : drawing.blocks)
            for (auto& entity : b->entities) all.push_back(entity.get());
        for (auto& entity : drawing.entities) all.push_back(entity.get());
        std::vector<float> widths;
        std::vector<std::string> records;
        for (ACAD_ENTITY* entity : all) {
            entity->owner = &drawing;
            if (auto* t = dynamic_cast<ACAD_TEXT*>(entity)) {
                EXPECT_NE(t->FindStyle(t->style), nullptr) << t->style;
                widths.push_back(float(t->widthFactor));
            } else if (dynamic_cast<ACAD_LINE*>(entity) != nullptr) {
                const ACAD_LTYPE* record = entity->FindLType(entity->lineType);
                ASSERT_NE(record, nullptr);
                records.push_back(record->name);
                EXPECT_EQ(record->elementCount, record->name == "CENTER" ? 4 : 0);
            }
        }
        EXPECT_EQ(widths, c.textWidths);
        EXPECT_EQ(records, c.lineRecords);
        EXPECT_FALSE(Contains(Notes(), "找不到字型"));
        // A save lists every style and linetype it writes, and reads back
        // as it was.
        saveInBothFormsAndReadBack(drawing, out.text(), [&](bool r12, const std::string& saved, DXF& back,
                                                            const std::string& path) {
            for (const std::string& name : c.styles)
                EXPECT_TRUE(listsRecord(saved, r12, "STYLE", "AcDbTextStyleTableRecord", name)) << name;
            for (const std::string& name : c.ltypes)
                EXPECT_TRUE(listsRecord(saved, r12, "LTYPE", "AcDbLinetypeTableRecord", name)) << name;
            EXPECT_EQ(styleNames(back), c.styles);
            // The R2000 form writes the linetypes ByBlock and ByLayer ahead
            // of the drawing's own, which read back as records of their own;
            // saved and read again, the drawing holds them once.
            std::vector<std::string> ltypes = c.ltypes;
            if (!r12) ltypes.insert(ltypes.begin(), {"ByBlock", "ByLayer"});
            EXPECT_EQ(ltypeNames(back), ltypes);
            if (r12) return;
            ASSERT_EQ(back.SaveDxfR2000(path.c_str()), 1);
            DXF again;
            again.NewDxf();
            ASSERT_EQ(again.ReadDxfFile(path.c_str()), 1);
            EXPECT_EQ(ltypeNames(again), ltypes);
            // R12 has no ByBlock and ByLayer records: an R12 save of the
            // drawing read from the R2000 file lists its own linetypes only.
            const std::string r12Path = path + ".r12.dxf";
            ASSERT_EQ(again.SaveDxfR12(r12Path.c_str(), 1), 1);
            const std::string r12Text = lf(ReadBytes(r12Path));
            for (const char* name : {"ByBlock", "ByLayer"})
                EXPECT_FALSE(listsRecord(r12Text, true, "LTYPE", "", name)) << name;
            EXPECT_TRUE(Contains(r12Text, "  2\nLTYPE\n 70\n" + std::to_string(c.ltypes.size()) + "\n"));
            DXF fromR12;
            fromR12.NewDxf();
            ASSERT_EQ(fromR12.ReadDxfFile(r12Path.c_str()), 1);
            EXPECT_EQ(ltypeNames(fromR12), c.ltypes);
        });
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(DxfTest, NamesOfVerticesAndDimensionStylesAreFoundInTheTables) {
    // A polyline's vertices name a layer and a linetype of their own, and a
    // dimension style a text style (STANDARD, the one the reader gives it):
    // names the tables leave out are added as the entities' are, and a
    // dimension style written in the R2000 form refers to its text style
    // found whatever its case.
    const std::string dimStyles =
        Lines({"  0", "TABLE", "  2", "DIMSTYLE", "  5", "A", "330", "0", "100", "AcDbSymbolTable", " 70", "     1",
               "100", "AcDbDimStyleTable", "  0", "DIMSTYLE", "105", "27", "330", "A", "100", "AcDbSymbolTableRecord",
               "100", "AcDbDimStyleTableRecord", "  2", "ISO-25", " 70", "     0", "  0", "ENDTAB"});
    auto vertex = [](const char* handle, const char* layer, const char* lineType, const char* z) {
        return Lines({"  0", "VERTEX", "  5", handle, "100", "AcDbEntity", "  8", layer, "  6", lineType, "100",
                      "AcDbVertex", "100", "AcDb3dPolylineVertex", " 10", "1.0", " 20", "2.0", " 30", z, " 70",
                      "    32"});
    };
    const std::string polyline =
        Lines({"  0", "POLYLINE", "  5", "50", "100", "AcDbEntity", "  8", "0", "100", "AcDb3dPolyline", " 66",
               "     1", " 10", "0.0", " 20", "0.0", " 30", "0.0", " 70", "     8"}) +
        vertex("51", "Kerb", "Dashdot2", "0.0") + vertex("52", "kerb", "DASHDOT2", "1.0") +
        Lines({"  0", "SEQEND", "  5", "53", "100", "AcDbEntity", "  8", "0"});
    struct Case {
        const char* what;
        std::string listedStyle;
        std::vector<std::string> styles;  // the STYLE table after reading
    } cases[] = {
        {"style left out", "Notes", {"Notes", "STANDARD"}},
        {"style in another case", "Standard", {"Standard"}},
    };
    const std::vector<std::string> layers = {"0", "Kerb"}, ltypes = {"CONTINUOUS", "Dashdot2"};
    TestFolder out;
    std::vector<std::filesystem::path> saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DXF drawing;
        drawing.NewDxf();
        const std::string tables = ltypeTable({{"CONTINUOUS", {}}}) + layerTable({{"0", 7, "CONTINUOUS"}}) +
                                   styleTable({{c.listedStyle, "1.0"}}) + dimStyles;
        ASSERT_EQ(readDxfText(drawing, r2000File("ANSI_1252", tables, "", polyline)), 1);
        EXPECT_EQ(namesOf(drawing.layers, drawing.Num_Layer), layers);
        EXPECT_EQ(namesOf(drawing.ltypes, drawing.Num_LType), ltypes);
        EXPECT_EQ(namesOf(drawing.styles, drawing.Num_Style), c.styles);
        ASSERT_EQ(drawing.Num_DimStyle, 1);
        const std::string folder = out.text() + std::to_string(saved.size() / 2);
        saveInBothFormsAndReadBack(drawing, folder, [&](bool r12, const std::string& text, DXF& back,
                                                        const std::string& path) {
            saved.push_back(path);
            for (const std::string& name : layers)
                EXPECT_TRUE(listsRecord(text, r12, "LAYER", "AcDbLayerTableRecord", name)) << name;
            for (const std::string& name : c.styles)
                EXPECT_TRUE(listsRecord(text, r12, "STYLE", "AcDbTextStyleTableRecord", name)) << name;
            EXPECT_TRUE(listsRecord(text, r12, "LTYPE", "AcDbLinetypeTableRecord", "Dashdot2"));
            EXPECT_EQ(namesOf(back.styles, back.Num_Style), c.styles);
            if (r12) return;
            // The 340 of the dimension style is the handle of its text style.
            const std::size_t style = text.find("AcDbTextStyleTableRecord\n  2\n" + c.styles.back() + "\n");
            const std::size_t head = text.rfind("\nSTYLE\n  5\n", style);
            ASSERT_NE(style, std::string::npos);
            ASSERT_NE(head, std::string::npos);
            const std::size_t start = head + std::string("\nSTYLE\n  5\n").size();
            const std::string handle = text.substr(start, text.find('\n', start) - start);
            EXPECT_TRUE(Contains(text, "AcDbDimStyleTableRecord\n  2\nISO-25\n")) << text;
            EXPECT_TRUE(Contains(text, "\n340\n" + handle + "\n")) << handle;
        });
    }
    EXPECT_FALSE(Contains(Notes(), "找不到"));
    const auto rejected = ezdxfRejected(saved);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

// ---- damaged texts in other code pages -----------------------------------------------

TEST_F(DxfTest, DamagedTextsOfEveryCodePageAreReadSafely) {
    // Texts of random bytes, escape fragments among them, in files of each
    // code page the reader converts from: each file is read whole or
    // refused, alike at every reading, without a fault, and no text read
    // reaches past its line.
    const char* const pages[] = {"ANSI_932", "ANSI_949", "ANSI_950", "ANSI_1252", "DOS850", "BIG5", "JOHAB",
                                 "ANSI_936", ""};
    std::mt19937 random(fuzzSeed(150));
    const int rounds = fuzzRounds(40);
    const std::string fragments[] = {"\\U+", "\\U+4E2D", "\\U+000", "\\U+D800", "\xE2\x82", "\x80", "\r", "%%d"};
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        for (int round = 0; round < rounds; ++round) {
            std::string value;
            const int length = int(random() % 60);
            for (int i = 0; i < length; ++i) {
                if (random() % 5 == 0) {
                    value += fragments[random() % std::size(fragments)];
                } else {
                    char c = char(random() % 256);
                    value += c == '\n' ? ' ' : c;
                }
            }
            const std::string version = round % 3 == 0 ? "AC1021" : "AC1015";
            const std::string text = Lines({"  0", "TEXT", "  8", "0", " 10", "0", " 20", "0", " 40", "1", "  1"}) +
                                     value + "\n";
            const std::string file = r2000File(page, "", "", text, version);
            DXF first;
            first.NewDxf();
            const int result = readDxfText(first, file);
            EXPECT_TRUE(result == 0 || result == 1);
            DXF second;
            second.NewDxf();
            ASSERT_EQ(readDxfText(second, file), result);
            ASSERT_EQ(second.entities.size(), first.entities.size());
            if (result != 1 || first.entities.empty()) continue;
            const std::string& read = entityAs<ACAD_TEXT>(first, 0).text;
            EXPECT_EQ(entityAs<ACAD_TEXT>(second, 0).text, read);
            EXPECT_EQ(read.find('\n'), std::string::npos);
        }
    }
}

// ---- saves that other programs read ------------------------------------------------

TEST_F(DxfTest, HatchesSaveTheirExtendedDataAtTheEndOfTheirRecord) {
    // Two solid hatches with RKEX values: the first as older saves of this
    // program wrote them (right after the record's name), the second as DXF
    // has it (at the end of the record). Both are read; the saves of either
    // form write the values at the end, where other programs look for them,
    // and read back the same.
    auto hatch = [](const char* handle, const std::string& head, const std::string& tail, const char* seedX) {
        return Lines({"  0", "HATCH"}) + head + Lines({"  5"}) + handle + "\n" +
               Lines({"330", "1F", "100", "AcDbEntity", "  8", "0", " 62", "3", "100", "AcDbHatch", " 10", "0.0",
                      " 20", "0.0", " 30", "0.0", "210", "0.0", "220", "0.0", "230", "1.0", "  2", "SOLID", " 70",
                      "1", " 71", "0", " 91", "1", " 92", "2", " 72", "0", " 73", "1", " 93", "3", " 10", "0.0",
                      " 20", "0.0", " 10", "4.0", " 20", "0.0", " 10", "4.0", " 20", "3.0", " 97", "0", " 75", "0",
                      " 76", "1", " 98", "1", " 10"}) +
               seedX + "\n" + Lines({" 20", "1.0"}) + tail;
    };
    auto rkex = [](const char* first, const char* second) {
        return Lines({"1001", "RAVEVO", "1000", "RKEX", "1002", "{", "1071"}) + first + "\n" + Lines({"1071"}) +
               second + "\n" + Lines({"1002", "}"});
    };
    const std::string entities =
        hatch("2A", rkex("7", "8"), "", "1.0") + hatch("2B", "", rkex("9", "10"), "2.0");
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, r2000File("ANSI_1252", "", "", entities)), 1);
    struct Held {
        uint32_t ex1, ex2;
        double seedX;
    };
    const Held held[] = {{7, 8, 1.0}, {9, 10, 2.0}};
    auto expectHeld = [&](DXF& d) {
        ASSERT_EQ(d.entities.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const auto& h = entityAs<ACAD_HATCH>(d, i);
            EXPECT_EQ(h.exValue1, held[i].ex1);
            EXPECT_EQ(h.exValue2, held[i].ex2);
            EXPECT_EQ(h.color, 3);
            EXPECT_EQ(h.boundary.polyline.x, (std::vector<double>{0.0, 4.0, 4.0}));
            EXPECT_EQ(h.boundary.polyline.y, (std::vector<double>{0.0, 0.0, 3.0}));
            EXPECT_EQ(h.seedX, std::vector<double>{held[i].seedX});
            EXPECT_EQ(h.seedY, std::vector<double>{1.0});
        }
    };
    expectHeld(drawing);

    TestFolder out;
    std::vector<std::filesystem::path> saved;
    saveInBothFormsAndReadBack(drawing, out.text(), [&](bool r12, const std::string& text, DXF& back,
                                                        const std::string& path) {
        saved.push_back(path);
        // Each HATCH record ends with its extended data.
        std::size_t records = 0;
        for (std::size_t at = text.find("\n  0\nHATCH\n"); at != std::string::npos;
             at = text.find("\n  0\nHATCH\n", at + 1)) {
            const std::size_t end = text.find("\n  0\n", at + 1);
            ASSERT_NE(end, std::string::npos);
            const std::string record = text.substr(at + 1, end - at);
            const char* ending = r12 ? "\n 98\n1\n 10\n%s\n 20\n1.00\n1001\nRAVEVO\n" :
                                       "\n 98\n1\n 10\n%s\n 20\n1.000000\n1001\nRAVEVO\n";
            std::string seeds = ending;
            seeds.replace(seeds.find("%s"), 2, r12 ? (records == 0 ? "1.00" : "2.00")
                                                   : (records == 0 ? "1.000000" : "2.000000"));
            EXPECT_TRUE(Contains(record, seeds)) << record;
            EXPECT_TRUE(record.ends_with("1002\n}\n")) << record;
            ++records;
        }
        EXPECT_EQ(records, 2u);
        expectHeld(back);
    });
    const auto rejected = ezdxfRejected(saved);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

TEST_F(DxfTest, SavedChineseNamesAndTextsAreReadElsewhereAsWritten) {
    // The saves hold GBK and say so ($DWGCODEPAGE ANSI_936): ezdxf, which
    // takes a file that names no code page for ANSI_1252, reads the Chinese
    // layer name and text of either form as they were written, and so does
    // this program's reader.
    const std::string layer = "钻孔";
    const std::string text = "地质剖面图 ZK-1";
    DXF drawing;
    drawing.NewDxf();
    ASSERT_NE(drawing.AddLayer(layer.c_str(), 3, "CONTINUOUS"), nullptr);
    ASSERT_NE(drawing.AddText(0, 0, 0, 2.5, 0, text.c_str(), "STANDARD", layer.c_str(), "BYLAYER", "BYLAYER"), nullptr);
    TestFolder folder;
    saveInBothFormsAndReadBack(drawing, folder.text(), [&](bool, const std::string&, DXF& back, const std::string& path) {
        ASSERT_EQ(back.entities.size(), 1u);
        EXPECT_EQ(back.entities[0]->layer, layer);
        EXPECT_EQ(entityAs<ACAD_TEXT>(back, 0).text, text);
        const auto read = ezdxfLayersAndTexts(path);
        if (!read) GTEST_SKIP() << "ezdxf is not installed";
        EXPECT_NE(std::find(read->begin(), read->end(), "layer " + platform::gbkToUtf8(layer)), read->end());
        EXPECT_NE(std::find(read->begin(), read->end(), "text " + platform::gbkToUtf8(text)), read->end());
    });
}

TEST_F(DxfTest, DimensionStylesThatNameNoArrowBlockKeepTheFilledArrow) {
    // ezdxf's R2000 file has the dimension style SITE with the default
    // arrow: its writer leaves group 5 (DIMBLK) out. Read, the style names
    // no block, so the dimensions made with it get filled arrows, and the
    // saves name no block the drawing lacks (ezdxf can write them again).
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(drawing.ReadDxfFile(dataFile("dimstyle_without_arrow_block_r2000.dxf").c_str()), 1);
    const int site = drawing.FindDimStyleIndex("SITE");
    ASSERT_GE(site, 0);
    EXPECT_EQ(drawing.dimStyles[std::size_t(site)].DIMBLK, "");
    EXPECT_EQ(drawing.dimStyles[std::size_t(site)].DIMTXT, 2.5);
    EXPECT_EQ(drawing.dimStyles[std::size_t(site)].DIMASZ, 1.5);
    // The record names no text style: STANDARD, the file's "Standard".
    EXPECT_EQ(drawing.dimStyles[std::size_t(site)].DIMTXSTY, "Standard");
    ACAD_DIMENSION* dimension = drawing.AddDimension("SITE", 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, "10", 0, 0, 0, 10, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 100, 0, 1, 1, "TC", "0", "BYLAYER", "BYLAYER");
    ASSERT_NE(dimension, nullptr);
    ACAD_BLOCK* block = drawing.FindBlockByName(dimension->blockName.c_str());
    ASSERT_NE(block, nullptr);
    std::vector<int> types;
    for (const auto& entity : block->entities) types.push_back(entity->GetType());
    EXPECT_EQ(types, (std::vector<int>{kAcadLine, kAcadLine, kAcadLine, kAcadText, kAcadSolid, kAcadSolid}));

    // The styles this program makes keep the tick block they name, and a
    // record that names a block keeps it when read.
    ACAD_DIMSTYLE fresh;
    EXPECT_EQ(fresh.DIMBLK, "ARCHITECTURE");
    ASSERT_EQ(drawing.AddArrowBlock("ARCHITECTURE", 0.5, 2, 0, 0, 0, 0, 0, "0", "BYLAYER", "BYLAYER"), 1);
    ASSERT_NE(drawing.AddDimStyle("TICKS", 0, 2, 0, 0.7, 1, 0, "STANDARD", 3, "ARCHITECTURE", 100, 1, 1, 7), nullptr);

    TestFolder out;
    std::vector<std::filesystem::path> saved;
    saveInBothFormsAndReadBack(drawing, out.text(), [&](bool, const std::string& text, DXF& back,
                                                        const std::string& path) {
        saved.push_back(path);
        EXPECT_TRUE(Contains(text, "AcDbDimStyleTableRecord\n  2\nSITE\n 70\n0\n  3\n\n  4\n\n  5\n\n") ||
                    Contains(text, "\nDIMSTYLE\n  2\nSITE\n 70\n0\n  3\n\n  4\n\n  5\n\n"));
        const int backSite = back.FindDimStyleIndex("SITE");
        const int backTicks = back.FindDimStyleIndex("TICKS");
        ASSERT_GE(backSite, 0);
        ASSERT_GE(backTicks, 0);
        EXPECT_EQ(back.dimStyles[std::size_t(backSite)].DIMBLK, "");
        EXPECT_EQ(back.dimStyles[std::size_t(backTicks)].DIMBLK, "ARCHITECTURE");
    });
    const auto rejected = ezdxfRejected(saved, true);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

// ---- every entity kind of another program's files ----------------------------------

TEST_F(DxfTest, EveryEntityKindOfAnotherProgramIsReadOrSaidLeftOut) {
    // ezdxf's files of every entity kind it writes (make_entity_files.py in
    // the data folder), with its full tables. The kinds the drawing holds
    // are read (light-weight polylines as polylines, the trace as a solid,
    // the array reference as its six copies); the others, the attributes
    // and the paper space's line are left out and said so once. Saved in either form,
    // the drawing reads back alike and ezdxf can read and write the saves.
    struct Case {
        const char* file;
        std::map<int, int> kinds;
        std::string leftOut;
    };
    const std::map<int, int> r12Kinds{{kAcadPoint, 1}, {kAcadLine, 1},     {kAcadText, 1},   {kAcadCircle, 1},
                                      {kAcadArc, 1},   {kAcadPolyline, 4}, {kAcadSolid, 2},  {kAcad3DFace, 1},
                                      {kAcadInsert, 7}};
    auto laterKinds = [&](int hatches) {
        std::map<int, int> kinds = r12Kinds;
        kinds[kAcadPolyline] = 5;
        kinds[kAcadHatch] = hatches;
        kinds[kAcadDimension] = 1;
        return kinds;
    };
    const std::string later =
        "跳过了 1 个 3DSOLID 实体、1 个 ARC_DIMENSION 实体、1 个 ATTDEF 实体、1 个 ATTRIB 实体、1 个 BODY 实体、"
        "1 个 ELLIPSE 实体、";
    const Case cases[] = {
        {"entities_r12.dxf", r12Kinds, "跳过了 1 个 ATTDEF 实体、1 个 ATTRIB 实体、1 个 图纸空间 实体 !"},
        {"entities_r2000.dxf", laterKinds(3), later + "1 个 IMAGE 实体、1 个 LEADER 实体、另外 12 种共 14 个实体 !"},
        {"entities_r2007.dxf", laterKinds(4), later + "1 个 HELIX 实体、1 个 IMAGE 实体、另外 13 种共 15 个实体 !"},
        {"entities_r2018.dxf", laterKinds(4), later + "1 个 HELIX 实体、1 个 IMAGE 实体、另外 13 种共 15 个实体 !"},
    };
    TestFolder out;
    std::vector<std::filesystem::path> saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m_boxes->clear();
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(c.file).c_str()), 1);
        std::map<int, int> kinds;
        for (const auto& entity : drawing.entities) ++kinds[entity->GetType()];
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(Errors(), std::vector<std::string>{c.leftOut});
        // The line of layer "walls" lies on Walls, drawn dashed.
        const ACAD_ENTITY* line = nullptr;
        for (const auto& entity : drawing.entities)
            if (entity->GetType() == kAcadLine && entity->layer == "walls") line = entity.get();
        ASSERT_NE(line, nullptr);
        const int layer = drawing.FindLayerIndexAnyCase(line->layer.c_str());
        ASSERT_GE(layer, 0);
        EXPECT_EQ(drawing.layers[std::size_t(layer)].name, "Walls");
        EXPECT_EQ(drawing.layers[std::size_t(layer)].lineType, "DASHED");
        ASSERT_GE(drawing.FindLTypeIndex("DASHED"), 0);
        EXPECT_GT(drawing.ltypes[std::size_t(drawing.FindLTypeIndex("DASHED"))].elementCount, 0);
        EXPECT_EQ(Notes(), "");

        const std::string folder = out.text() + std::filesystem::path(c.file).stem().string() + "_";
        saveInBothFormsAndReadBack(drawing, folder, [&](bool, const std::string&, DXF& back, const std::string& path) {
            std::map<int, int> backKinds;
            for (const auto& entity : back.entities) ++backKinds[entity->GetType()];
            EXPECT_EQ(backKinds, c.kinds);
            saved.push_back(path);
        });
    }
    const auto rejected = ezdxfRejected(saved, true);
    if (!rejected) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(*rejected, std::vector<std::string>{});
}

// ---- where points stand after a save ---------------------------------------------------

TEST_F(DxfTest, PointsKeepTheirPlaceThroughSavesAsEzdxfReadsThem) {
    // Survey coordinates whose easting carries its zone (eight digits before
    // the point), a 2-D polyline at an elevation (given only in its header,
    // as other programs write it), mirrored entities (extrusion (0, 0, -1))
    // and a 2-D polyline in a tilted plane: read, saved in either form and
    // read back they stand where they stood, here and for ezdxf, at the
    // decimals of each form.
    const std::string file =
        Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1009", "  0", "ENDSEC",
               "  0", "SECTION", "  2", "TABLES",
               "  0", "TABLE", "  2", "LTYPE", " 70", "1", "  0", "LTYPE", "  2", "CONTINUOUS", " 70", "0", "  3",
               "Solid line", " 72", "65", " 73", "0", " 40", "0.0", "  0", "ENDTAB",
               "  0", "TABLE", "  2", "LAYER", " 70", "1", "  0", "LAYER", "  2", "0", " 70", "0", " 62", "7", "  6",
               "CONTINUOUS", "  0", "ENDTAB",
               "  0", "TABLE", "  2", "STYLE", " 70", "1", "  0", "STYLE", "  2", "STANDARD", " 70", "0", " 40",
               "0.0", " 41", "1.0", " 50", "0.0", " 71", "0", " 42", "2.5", "  3", "txt", "  4", "", "  0", "ENDTAB",
               "  0", "ENDSEC",
               "  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  8", "0", "  2", "MARK", " 70", "0", " 10", "0.0",
               " 20", "0.0", " 30", "0.0", "  3", "MARK", "  0", "LINE", "  8", "0", " 10", "0.0", " 20", "0.0", " 30",
               "0.0", " 11", "1.0", " 21", "0.0", " 31", "0.0", "  0", "ENDBLK", "  8", "0", "  0", "ENDSEC",
               "  0", "SECTION", "  2", "ENTITIES",
               "  0", "LINE", "  8", "0", " 10", "39500001.123", " 20", "4300001.456", " 30", "12.5", " 11",
               "39500101.789", " 21", "4300101.321", " 31", "13.25",
               "  0", "TEXT", "  8", "0", " 10", "39500020.371", " 20", "4300030.625", " 30", "0.0", " 40", "2.5",
               "  1", "BM1",
               "  0", "CIRCLE", "  8", "0", " 10", "-39500010.25", " 20", "4300020.75", " 30", "0.0", " 40", "2.0",
               "210", "0.0", "220", "0.0", "230", "-1.0",
               "  0", "ARC", "  8", "0", " 10", "5.0", " 20", "6.0", " 30", "1.5", " 40", "3.0", " 50", "10.0", " 51",
               "80.0", "210", "0.0", "220", "0.0", "230", "-1.0",
               "  0", "POLYLINE", "  8", "0", " 66", "1", " 10", "0.0", " 20", "0.0", " 30", "7.125", " 70", "0",
               "  0", "VERTEX", "  8", "0", " 10", "39500000.5", " 20", "4300000.25", " 30", "0.0",
               "  0", "VERTEX", "  8", "0", " 10", "39500010.5", " 20", "4300005.75", " 30", "0.0",
               "  0", "SEQEND", "  8", "0",
               "  0", "INSERT", "  8", "0", "  2", "MARK", " 10", "-100.25", " 20", "200.5", " 30", "0.0", " 50",
               "30.0", "210", "0.0", "220", "0.0", "230", "-1.0",
               // A 2-D polyline in a tilted plane, at its elevation there.
               "  0", "POLYLINE", "  8", "0", " 66", "1", " 10", "0.0", " 20", "0.0", " 30", "3.0", " 70", "0",
               "210", "0.0", "220", "0.6", "230", "0.8",
               "  0", "VERTEX", "  8", "0", " 10", "4300000.5", " 20", "2000.25", " 30", "0.0",
               "  0", "VERTEX", "  8", "0", " 10", "4300010.5", " 20", "2000.75", " 30", "0.0",
               "  0", "VERTEX", "  8", "0", " 10", "4300010.5", " 20", "2010.25", " 30", "0.0",
               "  0", "SEQEND", "  8", "0",
               "  0", "ENDSEC", "  0", "EOF"});
    TestFolder out;
    const std::filesystem::path original = out.path() / "survey.dxf";
    WriteBytes(original, file);
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(drawing.ReadDxfFile(original.string().c_str()), 1);
    ASSERT_EQ(drawing.entities.size(), 7u);
    const auto& line = entityAs<ACAD_LINE>(drawing, 0);
    EXPECT_EQ(line.start.x, 39500001.123);
    EXPECT_EQ(line.end.y, 4300101.321);
    EXPECT_EQ(entityAs<ACAD_TEXT>(drawing, 1).insertion.x, 39500020.371);
    EXPECT_EQ(entityAs<ACAD_CIRCLE>(drawing, 2).centre.x, 39500010.25);
    const auto& polyline = entityAs<ACAD_POLYLINE>(drawing, 4);
    ASSERT_EQ(polyline.vertices.size(), 2u);
    EXPECT_EQ(polyline.vertices[1].x, 39500010.5);
    EXPECT_EQ(polyline.vertices[1].z, 7.125);

    std::vector<std::filesystem::path> files = {original};
    saveInBothFormsAndReadBack(drawing, out.text(), [&](bool r12, const std::string& saved, DXF& back,
                                                        const std::string& path) {
        // The R12 form writes lines, texts and references with two decimals,
        // circles, arcs and vertices with six; the R2000 form all with six.
        const double within = r12 ? 0.005 + 1e-6 : 1e-6;
        ASSERT_EQ(back.entities.size(), 7u);
        EXPECT_NEAR(entityAs<ACAD_LINE>(back, 0).start.x, 39500001.123, within);
        EXPECT_NEAR(entityAs<ACAD_LINE>(back, 0).end.y, 4300101.321, within);
        EXPECT_NEAR(entityAs<ACAD_TEXT>(back, 1).insertion.x, 39500020.371, within);
        EXPECT_EQ(entityAs<ACAD_CIRCLE>(back, 2).centre.x, 39500010.25);
        EXPECT_EQ(polylineGeometry(entityAs<ACAD_POLYLINE>(back, 4)), polylineGeometry(polyline));
        // The 2-D polyline's elevation stands in its header, where other
        // programs take it from.
        EXPECT_TRUE(Contains(saved, r12 ? " 30\n7.125000\n" : " 38\n7.125000\n")) << saved;
        // The tilted one is written in its plane and read back where it was.
        const auto& tilted = entityAs<ACAD_POLYLINE>(drawing, 6);
        const auto& tiltedBack = entityAs<ACAD_POLYLINE>(back, 6);
        ASSERT_EQ(tiltedBack.vertices.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(tiltedBack.vertices[i].x, tilted.vertices[i].x, 2e-6);
            EXPECT_NEAR(tiltedBack.vertices[i].y, tilted.vertices[i].y, 2e-6);
            EXPECT_NEAR(tiltedBack.vertices[i].z, tilted.vertices[i].z, 2e-6);
        }
        EXPECT_EQ(tiltedBack.flags, 0);
        files.push_back(path);
    });
    ASSERT_EQ(files.size(), 3u);
    const auto read = ezdxfWorldPoints(files);
    if (!read) GTEST_SKIP() << "ezdxf is not installed";
    const EzdxfEntityPoints& before = read->at(0);
    ASSERT_EQ(before.size(), 7u);
    for (bool r12 : {true, false}) {
        SCOPED_TRACE(r12 ? "R12" : "R2000");
        const EzdxfEntityPoints& after = read->at(r12 ? 1 : 2);
        const double within = r12 ? 0.005 + 1e-6 : 2e-6;
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const auto& [kind, numbers] = before[i];
            SCOPED_TRACE(kind);
            // The R2000 form writes a 2-D polyline at one height as an
            // LWPOLYLINE, the tilted one as a POLYLINE.
            const bool lightweight = !r12 && kind == "POLYLINE" && entityAs<ACAD_POLYLINE>(drawing, i).IsLightweight();
            EXPECT_EQ(after[i].first, lightweight ? "LWPOLYLINE" : kind);
            ASSERT_EQ(after[i].second.size(), numbers.size());
            for (std::size_t k = 0; k < numbers.size(); ++k)
                EXPECT_NEAR(after[i].second[k], numbers[k], within) << "number " << k;
        }
    }
}

TEST_F(DxfTest, JustifiedTextsThatGiveTheirAlignmentPointAsInsertionStandAtIt) {
    // Some writers give a justified text's alignment point (11) as its
    // insertion point (10) too. The drawing starts a text at 10, so such a
    // text is given the start that puts it at 11 (the right end of a
    // right-justified text there, the middle of a centred one); texts whose
    // 10 is worked out already, and texts aligned between both points, keep
    // their 10. Alike in blocks; saves keep the place, here and for ezdxf.
    struct Case {
        const char* what;
        int hAlign, vAlign;
        double x10, y10;   // 11 is (50, 60)
        double rotation;
        double alongWidth;   // the start from 11 along the text, in widths
        double upHeight;     // and across it, in heights
        bool placed;         // whether 10 is worked out from 11
    };
    const Case cases[] = {
        {"right, baseline", 2, 0, 50, 60, 0, -1, 0, true},
        {"centre, baseline", 1, 0, 50, 60, 0, -0.5, 0, true},
        {"middle", 4, 0, 50, 60, 0, -0.5, -0.5, true},
        {"top right, turned a quarter", 2, 3, 50, 60, 90, -1, -1, true},
        {"middle left", 0, 2, 50, 60, 0, 0, -0.5, true},
        {"bottom left: starts at 11", 0, 1, 50, 60, 0, 0, 0, false},
        {"right, its start worked out", 2, 0, 41.25, 60, 0, 0, 0, false},
        {"aligned between its points", 3, 0, 50, 60, 0, 0, 0, false},
        {"left, baseline", 0, 0, 50, 60, 0, 0, 0, false},
    };
    TestFolder out;
    // Per case the original and its two saves.
    std::vector<std::filesystem::path> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto number = [](double value) { return FormatReal(value, 6); };
        const std::string text = Lines({"  0", "TEXT", "  8", "0", " 10"}) + number(c.x10) + "\n" + Lines({" 20"}) +
                                 number(c.y10) + "\n" +
                                 Lines({" 30", "0.0", " 40", "2.5", "  1", "BM-12", " 50"}) + number(c.rotation) +
                                 "\n" + Lines({" 72"}) + std::to_string(c.hAlign) + "\n" + Lines({" 73"}) +
                                 std::to_string(c.vAlign) + "\n" +
                                 Lines({" 11", "50.0", " 21", "60.0", " 31", "0.0"});
        const std::string file =
            Lines({"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LAYER", " 70", "1", "  0", "LAYER", "  2",
                   "0", " 70", "0", " 62", "7", "  6", "CONTINUOUS", "  0", "ENDTAB", "  0", "TABLE", "  2", "STYLE",
                   " 70", "1", "  0", "STYLE", "  2", "STANDARD", " 70", "0", " 40", "0.0", " 41", "1.0", " 50", "0.0",
                   " 71", "0", " 42", "2.5", "  3", "txt", "  4", "", "  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION",
                   "  2", "BLOCKS", "  0", "BLOCK", "  8", "0", "  2", "TAG", " 70", "0", " 10", "0.0", " 20", "0.0",
                   " 30", "0.0", "  3", "TAG"}) +
            text + Lines({"  0", "ENDBLK", "  8", "0", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"}) + text +
            Lines({"  0", "ENDSEC", "  0", "EOF"});
        const std::string name = std::to_string(files.size() / 3);
        const std::filesystem::path original = out.path() / (name + ".dxf");
        WriteBytes(original, file);
        files.push_back(original);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(original.string().c_str()), 1);
        ASSERT_EQ(drawing.entities.size(), 1u);
        ASSERT_EQ(drawing.blocks.size(), 1u);
        ASSERT_EQ(drawing.blocks[0]->entities.size(), 1u);
        for (ACAD_ENTITY* entity : {drawing.entities[0].get(), drawing.blocks[0]->entities[0].get()}) {
            auto& read = dynamic_cast<ACAD_TEXT&>(*entity);
            read.owner = &drawing;
            const double width = read.GetTextWidth();
            ASSERT_GT(width, 1.0);
            EXPECT_EQ(read.alignPoint.x, 50.0);
            EXPECT_EQ(read.alignPoint.y, 60.0);
            EXPECT_EQ(read.hAlign, c.hAlign);
            EXPECT_EQ(read.vAlign, c.vAlign);
            double x = c.x10, y = c.y10;
            if (c.placed) {
                const double a = c.rotation * M_PI / 180.0;
                const double along = c.alongWidth * width, up = c.upHeight * 2.5;
                x = 50.0 + along * std::cos(a) - up * std::sin(a);
                y = 60.0 + along * std::sin(a) + up * std::cos(a);
            }
            EXPECT_NEAR(read.insertion.x, x, 1e-9);
            EXPECT_NEAR(read.insertion.y, y, 1e-9);
        }
        // A right-justified text's box ends at its alignment point.
        if (c.hAlign == 2 && c.vAlign == 0 && c.placed) {
            const CFRect box = entityAs<ACAD_TEXT>(drawing, 0).GetExtents();
            EXPECT_NEAR(box.xMax, 50.0, 1e-3);
            EXPECT_NEAR(box.yMin, 60.0, 1e-3);
        }
        const DxfPoint3 placed = entityAs<ACAD_TEXT>(drawing, 0).insertion;
        saveInBothFormsAndReadBack(
            drawing, out.text() + name + "_",
            [&](bool r12, const std::string&, DXF& back, const std::string& path) {
                ASSERT_EQ(back.entities.size(), 1u);
                const auto& saved = entityAs<ACAD_TEXT>(back, 0);
                const double within = r12 ? 0.005 + 1e-6 : 1e-6;
                EXPECT_NEAR(saved.insertion.x, placed.x, within);
                EXPECT_NEAR(saved.insertion.y, placed.y, within);
                EXPECT_EQ(saved.hAlign, c.hAlign);
                EXPECT_EQ(saved.vAlign, c.vAlign);
                // The R2000 form leaves 11 out of a text of neither justification.
                if (c.hAlign != 0 || c.vAlign != 0) {
                    EXPECT_EQ(saved.alignPoint.x, 50.0);
                }
                files.push_back(path);
            });
    }
    // ezdxf places each saved text where it placed the original.
    const auto read = ezdxfWorldPoints(files);
    if (!read) GTEST_SKIP() << "ezdxf is not installed";
    ASSERT_EQ(files.size(), 3 * std::size(cases));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        const EzdxfEntityPoints& before = read->at(i - i % 3);
        const EzdxfEntityPoints& after = read->at(i);
        ASSERT_EQ(before.size(), 1u);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].first, "TEXT");
        ASSERT_EQ(after[0].second.size(), before[0].second.size());
        for (std::size_t k = 0; k < before[0].second.size(); ++k)
            EXPECT_NEAR(after[0].second[k], before[0].second[k], 0.005 + 1e-6) << "number " << k;
    }
}

TEST_F(DxfTest, TiltedPolylinesAreWrittenInTheirPlane) {
    // A 2-D polyline in a tilted plane holds world points here; saved with
    // the world's direction, other programs laid it flat at one height. It
    // is written in its plane: the one it was read in (here pointing down,
    // so that its arc turns the other way in it), or that of its vertices
    // when built so; one whose vertices lie in no one plane as before. Each
    // reads back where it was, saves the same again, and ezdxf places its
    // vertices where they are.
    const std::string file =
        Lines({"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LAYER", " 70", "1", "  0", "LAYER", "  2", "0",
               " 70", "0", " 62", "7", "  6", "CONTINUOUS", "  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2",
               "ENTITIES", "  0", "POLYLINE", "  8", "0", " 66", "1", " 10", "0.0", " 20", "0.0", " 30", "-2.5", " 70",
               "1", "210", "0.0", "220", "-0.6", "230", "-0.8", "  0", "VERTEX", "  8", "0", " 10", "1.5", " 20", "2.0",
               " 30", "0.0", " 42", "0.5", "  0", "VERTEX", "  8", "0", " 10", "11.5", " 20", "2.0", " 30", "0.0", "  0",
               "VERTEX", "  8", "0", " 10", "11.5", " 20", "9.0", " 30", "0.0", "  0", "SEQEND", "  8", "0", "  0",
               "ENDSEC", "  0", "EOF"});
    TestFolder out;
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, file), 1);
    ASSERT_EQ(drawing.entities.size(), 1u);
    // Built: a triangle on the plane z = x, and a bent line on no one plane.
    auto built = std::make_unique<ACAD_POLYLINE>();
    for (const DxfPoint3& p : {DxfPoint3{0, 0, 0}, DxfPoint3{4, 0, 4}, DxfPoint3{4, 3, 4}}) {
        ACAD_POLYLINE::VERTEX_DATA& v = built->vertices.emplace_back();
        v.x = p.x, v.y = p.y, v.z = p.z;
    }
    auto bent = std::make_unique<ACAD_POLYLINE>(*built);
    bent->vertices.emplace_back().x = 1;
    bent->vertices.back().y = 5;
    bent->vertices.back().z = -3;
    drawing.entities.push_back(std::move(built));
    drawing.entities.push_back(std::move(bent));
    const std::vector<std::string> wanted = polylineGeometries(drawing.entities);
    std::vector<std::filesystem::path> files;
    saveInBothFormsAndReadBack(drawing, out.text(), [&](bool r12, const std::string& saved, DXF& back,
                                                        const std::string& path) {
        // The read and the built plane are written, the bent line's none.
        std::size_t directions = 0;
        for (std::size_t at = saved.find("\n210\n"); at != std::string::npos; at = saved.find("\n210\n", at + 1))
            ++directions;
        EXPECT_EQ(directions, 2u) << saved;
        ASSERT_EQ(back.entities.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& a = entityAs<ACAD_POLYLINE>(drawing, i);
            const auto& b = entityAs<ACAD_POLYLINE>(back, i);
            ASSERT_EQ(b.vertices.size(), a.vertices.size());
            EXPECT_EQ(b.flags, a.flags);
            for (std::size_t k = 0; k < a.vertices.size(); ++k) {
                EXPECT_NEAR(b.vertices[k].x, a.vertices[k].x, 1e-6);
                EXPECT_NEAR(b.vertices[k].y, a.vertices[k].y, 1e-6);
                EXPECT_NEAR(b.vertices[k].z, a.vertices[k].z, 1e-6);
                EXPECT_EQ(b.vertices[k].bulge, a.vertices[k].bulge);
            }
        }
        EXPECT_EQ(polylineGeometries(back.entities), wanted);
        // Saved again, the file is the same.
        const std::string again = out.text() + (r12 ? "again12.dxf" : "again2000.dxf");
        ASSERT_EQ(r12 ? back.SaveDxfR12(again.c_str(), 1) : back.SaveDxfR2000(again.c_str()), 1);
        const auto entitiesOf = [](const std::string& text) { return text.substr(text.find("ENTITIES")); };
        std::string second = lf(ReadBytes(again));
        std::string first = saved;
        // R2000 handles are drawn afresh by each save.
        if (r12) {
            EXPECT_EQ(entitiesOf(second), entitiesOf(first));
        }
        files.push_back(path);
    });
    const auto read = ezdxfWorldPoints(files);
    if (!read) GTEST_SKIP() << "ezdxf is not installed";
    for (std::size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f].filename().string());
        ASSERT_EQ(read->at(f).size(), 3u);
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& a = entityAs<ACAD_POLYLINE>(drawing, i);
            const auto& numbers = read->at(f)[i].second;
            ASSERT_EQ(numbers.size(), 3 * a.vertices.size());
            for (std::size_t k = 0; k < a.vertices.size(); ++k) {
                EXPECT_NEAR(numbers[3 * k], a.vertices[k].x, 1e-6);
                EXPECT_NEAR(numbers[3 * k + 1], a.vertices[k].y, 1e-6);
                EXPECT_NEAR(numbers[3 * k + 2], a.vertices[k].z, 1e-6);
            }
        }
    }
}
