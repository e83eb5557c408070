// Files of every DXF version another program (ezdxf) writes, R12 to R2018
// (make_version_files.py in the data folder writes them): text styles other
// than STANDARD, layers with colours and linetypes, a block with a base point
// and an attribute, Chinese names and texts in the code page or the escapes
// of their version, mirrored entities and survey coordinates. Each is read,
// saved in both forms and read back with what it held, and the saves are
// read by ezdxf with their names and texts as written.

#include "DxfTestSupport.h"
#include "TestFiles.h"

#include "platform/os/TextCodec.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace drawing;

namespace versions {

struct VersionFile {
    const char* name;
    bool r12;
};

const VersionFile kVersionFiles[] = {{"versions_r12.dxf", true},           {"versions_r2000.dxf", false},
                                     {"versions_r2000_ansi_1252.dxf", false}, {"versions_r2004.dxf", false},
                                     {"versions_r2007.dxf", false},         {"versions_r2010.dxf", false},
                                     {"versions_r2013.dxf", false},         {"versions_r2018.dxf", false}};

// Reals as a save keeps them in either form: two decimals (the R12 form's
// and the reference's precision).
std::string real(double value) { return FormatReal(value, 2); }

std::string point(const DxfPoint3& p) { return "(" + real(p.x) + "," + real(p.y) + "," + real(p.z) + ")"; }

// One line of what a save keeps of an entity: its kind, layer, linetype and
// colour, and the fields of its kind.
std::string entityLine(const ACAD_ENTITY& entity) {
    std::string line = std::to_string(entity.GetType()) + " " + entity.layer + " " + entity.lineType + " " +
                       std::to_string(entity.color);
    switch (entity.GetType()) {
    case kAcadPoint:
        return line + " " + point(static_cast<const ACAD_POINT&>(entity).position);
    case kAcadLine: {
        const auto& l = static_cast<const ACAD_LINE&>(entity);
        return line + " " + point(l.start) + point(l.end) + " " + real(l.ltScale);
    }
    case kAcadText: {
        const auto& t = static_cast<const ACAD_TEXT&>(entity);
        line += " [" + t.text + "] " + t.style + " " + point(t.insertion) + " " + real(t.height) + " " +
                real(t.widthFactor) + " " + real(t.rotation) + " " + std::to_string(t.hAlign) + " " +
                std::to_string(t.vAlign);
        if (t.hAlign != 0 || t.vAlign != 0) line += " " + point(t.alignPoint);
        return line;
    }
    case kAcadCircle: {
        const auto& c = static_cast<const ACAD_CIRCLE&>(entity);
        return line + " " + point(c.centre) + " " + real(c.radius);
    }
    case kAcadArc: {
        const auto& a = static_cast<const ACAD_ARC&>(entity);
        return line + " " + point(a.centre) + " " + real(a.radius) + " " + real(a.startAngle) + " " + real(a.endAngle);
    }
    case kAcadPolyline: {
        const auto& p = static_cast<const ACAD_POLYLINE&>(entity);
        line += " " + std::to_string(p.flags & 9);
        for (const auto& v : p.vertices)
            line += " " + point({v.x, v.y, v.z}) + real(v.startWidth) + "," + real(v.endWidth) + "," + real(v.bulge);
        return line;
    }
    case kAcadSolid:
    case kAcad3DFace: {
        for (const DxfPoint3& corner : static_cast<const AcadCornerEntity&>(entity).corners) line += point(corner);
        return line;
    }
    case kAcadInsert: {
        const auto& i = static_cast<const ACAD_INSERT&>(entity);
        return line + " " + i.blockName + " " + point(i.insertPoint) + " " + real(i.scaleX) + " " + real(i.scaleY) +
               " " + real(i.rotation);
    }
    case kAcadDimension: {
        const auto& d = static_cast<const ACAD_DIMENSION&>(entity);
        return line + " " + d.blockName + " " + d.dimStyle + " [" + d.text + "] " + point(d.point10) +
               point(d.point13) + point(d.point14);
    }
    case kAcadHatch: {
        const auto& h = static_cast<const ACAD_HATCH&>(entity);
        return line + " " + h.patternName + " " + std::to_string(h.solidFill) + " " + std::to_string(h.pathCount);
    }
    default:
        return line;
    }
}

// The layouts' own blocks, which the R2000 form writes of its own.
bool isLayoutBlock(const std::string& name) {
    const std::string lower = platform::lowerAsciiGbk(name);
    return lower.starts_with("*model_space") || lower.starts_with("*paper_space");
}

// What a save keeps of a drawing, one line per record, block and entity:
// the text styles with their fonts, widths, obliquing and heights, the
// layers with their colours, linetypes and frozen flag, the linetypes'
// dashes (ByBlock and ByLayer, which only the R2000 form lists, aside), the
// dimension styles' text styles, the blocks with their entities and the
// entities.
std::vector<std::string> keptOf(const DXF& drawing) {
    std::vector<std::string> lines;
    for (int i = 0; i < drawing.Num_Style; ++i) {
        const ACAD_STYLE& s = drawing.styles.at(std::size_t(i));
        lines.push_back("STYLE " + s.name + " " + s.fontFile + " " + s.bigFontFile + " " + real(s.widthFactor) + " " +
                        real(s.obliqueAngle) + " " + real(s.height));
    }
    for (int i = 0; i < drawing.Num_Layer; ++i) {
        const ACAD_LAYER& l = drawing.layers.at(std::size_t(i));
        lines.push_back("LAYER " + l.name + " " + std::to_string(l.color) + " " + l.lineType + " " +
                        std::to_string(l.flags & 1));
    }
    for (int i = 0; i < drawing.Num_LType; ++i) {
        const ACAD_LTYPE& t = drawing.ltypes.at(std::size_t(i));
        const std::string lower = platform::lowerAsciiGbk(t.name);
        if (lower == "byblock" || lower == "bylayer") continue;
        std::string line = "LTYPE " + t.name;
        for (int e = 0; e < t.elementCount && e < 30; ++e) line += " " + real(t.elements[std::size_t(e)]);
        lines.push_back(line);
    }
    for (int i = 0; i < drawing.Num_DimStyle; ++i) {
        const ACAD_DIMSTYLE& d = drawing.dimStyles.at(std::size_t(i));
        lines.push_back("DIMSTYLE " + d.name + " " + d.DIMTXSTY);
    }
    for (const auto& block : drawing.blocks) {
        if (isLayoutBlock(block->name)) continue;
        lines.push_back("BLOCK " + block->name + " " + point(block->basePoint));
        for (const auto& entity : block->entities) lines.push_back("  " + entityLine(*entity));
    }
    for (const auto& entity : drawing.entities) lines.push_back(entityLine(*entity));
    return lines;
}

}  // namespace versions

using namespace versions;

TEST_F(DxfTest, FilesOfEveryVersionSaveAndReadBackWithWhatTheyHeld) {
    TestFolder out;
    for (const VersionFile& file : kVersionFiles) {
        SCOPED_TRACE(file.name);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(dataFile(file.name).c_str()), 1);
        // What the drawing leaves out is said once: the attribute and its
        // definition, and from R2000 on the multi-line texts (the dimension's
        // among them).
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_TRUE(Contains(Errors()[0], "ATTRIB"));
        EXPECT_EQ(Contains(Errors()[0], "MTEXT"), !file.r12);
        m_boxes->clear();

        const std::vector<std::string> read = keptOf(drawing);
        // The names and texts came in as they were written, whatever the
        // version and code page.
        const std::string layer = "钻孔";
        EXPECT_NE(std::find(read.begin(), read.end(), "LAYER " + layer + " 3 CENTER 0"), read.end());
        EXPECT_NE(std::find(read.begin(), read.end(), "LAYER Frozen 2 Continuous 1"), read.end());
        EXPECT_NE(std::find(read.begin(), read.end(), "STYLE Narrow romans.shx  0.70 15.00 0.00"), read.end());
        EXPECT_NE(std::find(read.begin(), read.end(), "STYLE HZ txt.shx gbcbig.shx 0.80 0.00 0.00"), read.end());
        EXPECT_NE(std::find(read.begin(), read.end(), "BLOCK 孔口 (1.00,1.00,0.00)"), read.end());
        const auto text = std::find_if(read.begin(), read.end(), [](const std::string& line) {
            return Contains(line, "[地质剖面图 ZK-1] HZ (0.00,20.00,0.00) 3.00 0.80 ");
        });
        EXPECT_NE(text, read.end());

        for (bool r12 : {true, false}) {
            SCOPED_TRACE(r12 ? "saved as R12" : "saved as R2000");
            const std::string path = out.text() + (r12 ? "r12_" : "r2000_") + file.name;
            ASSERT_EQ(r12 ? drawing.SaveDxfR12(path.c_str(), 1) : drawing.SaveDxfR2000(path.c_str()), 1);
            DXF back;
            back.NewDxf();
            ASSERT_EQ(back.ReadDxfFile(path.c_str()), 1);
            EXPECT_EQ(Errors(), std::vector<std::string>{});
            EXPECT_EQ(keptOf(back), read);

            // ezdxf reads the layers and texts of the save as this program
            // holds them.
            const auto elsewhere = ezdxfLayersAndTexts(path);
            if (!elsewhere) continue;
            for (int i = 0; i < drawing.Num_Layer; ++i) {
                const std::string name = "layer " + platform::gbkToUtf8(drawing.layers.at(std::size_t(i)).name);
                EXPECT_NE(std::find(elsewhere->begin(), elsewhere->end(), name), elsewhere->end()) << name;
            }
            for (const auto& entity : drawing.entities) {
                if (entity->GetType() != kAcadText) continue;
                const std::string line = "text " + platform::gbkToUtf8(static_cast<const ACAD_TEXT&>(*entity).text);
                EXPECT_NE(std::find(elsewhere->begin(), elsewhere->end(), line), elsewhere->end()) << line;
            }
        }
    }
}
