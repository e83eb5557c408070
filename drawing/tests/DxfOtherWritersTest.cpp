// Reading DXF files as other programs write them: blocks with a base point
// of their own, texts in the code page a file declares and in \U+ escapes,
// names in another case than their table's, the hidden edges of 3-D faces,
// files that end without their EOF marker and entities of the paper space.

#include "DxfTestSupport.h"

#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

using namespace drawing;

namespace other_writers {

int readOtherFile(DXF& drawing, const std::string& text) {
    DxfReader reader(text);
    return drawing.ReadDxfStream(&reader);
}

template <class T>
T& otherEntityAt(DXF& drawing, std::size_t index) {
    auto* entity = dynamic_cast<T*>(drawing.entities.at(index).get());
    if (entity == nullptr) throw std::runtime_error("entity of another class");
    return *entity;
}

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
    ASSERT_EQ(readOtherFile(drawing, r2000File("ANSI_936", "", blocks, reference("10.0", "0.0") + reference("20.0", "90.0"))),
              1);
    ASSERT_EQ(drawing.entities.size(), 2u);
    ASSERT_EQ(drawing.blocks.size(), 1u);
    EXPECT_EQ(drawing.blocks[0]->basePoint.x, 100.0);
    struct Case {
        float xMin, yMin, xMax, yMax;
    } expected[] = {{10, 0, 11, 0}, {20, 0, 20, 1}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto& insert = otherEntityAt<ACAD_INSERT>(drawing, i);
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
