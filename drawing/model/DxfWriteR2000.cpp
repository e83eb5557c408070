// R2000 ("AC1015") writing of DXF: the fixed frame around the drawing's own
// records (header, fixed tables, layout blocks, the OBJECTS dictionaries)
// and the numbering of every record from one handle counter.

#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace drawing {

namespace {

// The OBJECTS section: the root dictionary and the fixed objects it names.
const char* const kObjectGroups[][2] = {
    {"  0", "DICTIONARY"},   {"  5", " 13"},           {"330", "0"},
    {"100", "AcDbDictionary"}, {"281", "     1"},      {"  3", "ACAD_GROUP"},
    {"350", " 14"},          {" 3", "ACAD_MLINESTYLE"}, {"350", " 16"},
    {"  3", "ACAD_PLOTSETTINGS"}, {"350", " 17"},      {"  3", "ACAD_PLOTSTYLENAME"},
    {"350", " 18"},          {" 3", "ACAD_WIPEOUT_VARS"}, {"350", "1B2"},
    {"  0", "DICTIONARY"},   {"  5", " 14"},           {"330", " 13"},
    {"100", "AcDbDictionary"}, {"281", "     1"},      {"  0", "DICTIONARY"},
    {"  5", " 16"},          {"330", " 13"},           {"100", "AcDbDictionary"},
    {"281", "     1"},       {"  0", "DICTIONARY"},    {"  5", " 17"},
    {"102", "{ACAD_REACTORS"}, {"330", " 13"},         {"102", "}"},
    {"330", " 13"},          {"100", "AcDbDictionary"}, {"281", "     1"},
    {"  0", "WIPEOUTVARIABLES"}, {"  5", "1B2"},       {"102", "{ACAD_REACTORS"},
    {"330", " 13"},          {"102", "}"},             {"330", " 13"},
    {"100", "AcDbWipeoutVariables"}, {"70", "1"},      {"  0", "ACDBDICTIONARYWDFLT"},
    {"  5", " 18"},          {"102", "{ACAD_REACTORS"}, {"330", " 13"},
    {"102", "}"},            {"330", " 13"},           {"100", "AcDbDictionary"},
    {"281", "     1"},       {"  3", "Normal"},        {"350", " 19"},
    {"100", "AcDbDictionaryWithDefault"}, {"340", " 19"}, {"  0", "ACDBPLACEHOLDER"},
    {"  5", " 19"},          {"102", "{ACAD_REACTORS"}, {"330", " 18"},
    {"102", "}"},            {"330", " 18"},
};
static_assert(sizeof kObjectGroups / sizeof kObjectGroups[0] == 59, "the OBJECTS section has 59 groups");

const char* const kLayoutBlocks[] = {"*Model_Space", "*Paper_Space", "*Paper_Space0"};

// A drawing read from an R2000 file holds the layouts' blocks as blocks of
// its own. The first of the drawing's blocks of a layout's name (whatever
// its case) is written as that layout's block, with what it holds; null
// when the drawing has none.
ACAD_BLOCK* layoutBlockOf(const std::vector<std::unique_ptr<ACAD_BLOCK>>& blocks, const char* layout) {
    for (const auto& block : blocks)
        if (platform::equalsNoCaseGbk(block->name, layout)) return block.get();
    return nullptr;
}

// True for a block of a layout's name, which is written once, as that
// layout's block: a file holds one block of a name.
bool isLayoutBlock(const ACAD_BLOCK& block) {
    return std::any_of(std::begin(kLayoutBlocks), std::end(kLayoutBlocks),
                       [&](const char* layout) { return platform::equalsNoCaseGbk(block.name, layout); });
}

// A table without records: VPORT, VIEW, UCS.
void writeEmptyTable(DxfWriter& out, const char* name, uint32_t& next) {
    out.Pair("  0", "TABLE");
    out.Pair("  2", name);
    out.Hex("  5", next++);
    out.Pair("  330", "0");
    out.Pair("100", "AcDbSymbolTable");
    out.Pair(" 70", "0");
    out.Pair("  0", "ENDTAB");
}

// The head of a LTYPE, LAYER or STYLE table.
void writeTableHead(DxfWriter& out, const char* name, int32_t count, uint32_t& next) {
    out.Pair("  0", "TABLE");
    out.Pair("  2", name);
    out.Hex("  5", next++);
    out.Pair("100", "AcDbSymbolTable");
    out.Int(" 70", count);
}

template <class Record>
void writeRecords(DxfWriter& out, std::vector<Record>& records, int32_t count, uint32_t& next) {
    for (int32_t i = 0; i < count && std::size_t(i) < records.size(); ++i) {
        records[std::size_t(i)].handle = next++;
        records[std::size_t(i)].WriteR2000(out);
    }
}

}  // namespace

int DXF::SaveDxfR2000(const char* path) {
    if (inMemory == 0 || path == nullptr || *path == '\0') return 0;
    filePath = path;
    // Written beside the target and put in its place only when complete.
    if (!BeginReplacingWrite()) return 0;
    state = 0;
    inMemory = 0;
    DxfWriter& out = *file;

    out.Pair("  0", "SECTION");
    out.Pair("  2", "HEADER");
    out.Pair("  9", "$ACADVER");
    out.Pair(" 1", "AC1015");
    out.Pair("  9", "$DWGCODEPAGE");
    out.Pair("  3", kDxfWrittenCodePage);
    out.Pair("  9", "$LTSCALE");
    out.Real(" 40", ltScale, 6);
    out.Pair("  0", "ENDSEC");

    out.Pair("  0", "SECTION");
    out.Pair("  2", "TABLES");
    uint32_t next = uint32_t(platform::crtRand()) + 500u;

    writeEmptyTable(out, "VPORT", next);

    out.Pair("  0", "TABLE");
    out.Pair("  2", "APPID");
    out.Hex("  5", next++);
    out.Pair("330", "0");
    out.Pair("100", "AcDbSymbolTable");
    out.Pair(" 70", "     3");
    for (const char* name : {"ACAD", "RAVEVO", "RKDIMSTY"}) {
        out.Pair("  0", "APPID");
        out.Hex("  5", next++);
        out.Pair("100", "AcDbSymbolTableRecord");
        out.Pair("100", "AcDbRegAppTableRecord");
        out.Pair("  2", name);
        out.Pair(" 70", "     0");
    }
    out.Pair("  0", "ENDTAB");

    if (Num_LType >= 1) {
        writeTableHead(out, "LTYPE", Num_LType, next);
        for (const char* name : {"ByBlock", "ByLayer"}) {
            out.Pair("  0", "LTYPE");
            out.Hex("  5", next++);
            out.Pair("100", "AcDbSymbolTableRecord");
            out.Pair("100", "AcDbLinetypeTableRecord");
            out.Pair("  2", name);
            out.Pair(" 70", "0");
            out.Pair("  3", " ");
            out.Pair(" 72", "65");
            out.Pair(" 73", "0");
            out.Pair(" 40", "0.0");
        }
        // A drawing read from such a file holds the two as records of its
        // own: they are written once, above, or each save would add a pair
        // of names the table already holds.
        for (int32_t i = 0; i < Num_LType && std::size_t(i) < ltypes.size(); ++i) {
            ACAD_LTYPE& record = ltypes[std::size_t(i)];
            if (platform::equalsNoCaseGbk(record.name, "ByBlock") || platform::equalsNoCaseGbk(record.name, "ByLayer"))
                continue;
            record.handle = next++;
            record.WriteR2000(out);
        }
        out.Pair("  0", "ENDTAB");
    }
    if (Num_Layer >= 1) {
        writeTableHead(out, "LAYER", Num_Layer, next);
        writeRecords(out, layers, Num_Layer, next);
        out.Pair("  0", "ENDTAB");
    }
    if (Num_Style >= 1) {
        writeTableHead(out, "STYLE", Num_Style, next);
        writeRecords(out, styles, Num_Style, next);
        out.Pair("  0", "ENDTAB");
    }
    writeEmptyTable(out, "VIEW", next);
    writeEmptyTable(out, "UCS", next);
    if (Num_DimStyle >= 1) {
        out.Pair("  0", "TABLE");
        out.Pair("  2", "DIMSTYLE");
        out.Hex("  5", next++);
        out.Pair("  330", "0");
        out.Pair("100", "AcDbSymbolTable");
        out.Int(" 70", Num_DimStyle);
        out.Pair("100", "AcDbDimStyleTable");
        writeRecords(out, dimStyles, Num_DimStyle, next);
        out.Pair("  0", "ENDTAB");
    }

    out.Pair("  0", "TABLE");
    out.Pair("  2", "BLOCK_RECORD");
    const uint32_t blockTable = next++;
    out.Hex("  5", blockTable);
    out.Pair("  330", "0");
    out.Pair("100", "AcDbSymbolTable");
    out.Pair(" 70", "0");
    // The records carry no extension dictionary: an empty
    // {ACAD_XDICTIONARY group on *Model_Space makes the file unreadable for
    // other DXF readers.
    auto writeBlockRecord = [&](const std::string& name) {
        out.Pair("  0", "BLOCK_RECORD");
        out.Hex("  5", next++);
        out.Hex("  330", blockTable);
        out.Pair("  100", "AcDbSymbolTableRecord");
        out.Pair("  100", "AcDbBlockTableRecord");
        out.Pair("  2", name);
        out.Pair("  340", "0");
    };
    for (const char* name : kLayoutBlocks) {
        const ACAD_BLOCK* own = layoutBlockOf(blocks, name);
        writeBlockRecord(own != nullptr ? own->name : std::string(name));
    }
    for (const auto& block : blocks)
        if (!isLayoutBlock(*block)) writeBlockRecord(block->name);
    out.Pair("  0", "ENDTAB");
    out.Pair("  0", "ENDSEC");

    BeginBlocks();
    for (const char* name : kLayoutBlocks) {
        if (ACAD_BLOCK* own = layoutBlockOf(blocks, name)) {
            own->handle = next;
            own->WriteR2000Block(out, &next);
            continue;
        }
        out.Pair("  0", "BLOCK");
        out.Hex("  5", next++);
        out.Pair("100", "AcDbEntity");
        out.Pair("  8", "0");
        out.Pair("100", "AcDbBlockBegin");
        out.Pair("  2", name);
        out.Pair(" 70", "0");
        out.Pair(" 10", "0.0");
        out.Pair(" 20", "0.0");
        out.Pair(" 30", "0.0");
        out.Pair("  3", name);
        out.Pair("  1", "");
        out.Pair("  0", "ENDBLK");
        out.Hex("  5", next++);
        out.Pair("100", "AcDbEntity");
        out.Pair("  8", "0");
        out.Pair("100", "AcDbBlockEnd");
    }
    for (const auto& block : blocks) {
        if (isLayoutBlock(*block)) continue;
        block->handle = next;
        block->WriteR2000Block(out, &next);
    }
    EndSection();

    BeginEntities();
    for (const auto& entity : entities) {
        entity->handle = next++;
        entity->WriteR2000(out);
        // HATCH, IMAGE and WIPEOUT take a second handle (their group 330),
        // a POLYLINE one for each VERTEX and its SEQEND; each leaves its
        // handle field one past the last: the next entity starts there, so
        // no handle is written twice.
        next = std::max(next, entity->handle);
    }
    out.Pair("  0", "ENDSEC");

    out.Pair("  0", "SECTION");
    out.Pair("  2", "OBJECTS");
    for (const auto& group : kObjectGroups) out.Pair(group[0], group[1]);
    out.Pair("  0", "ENDSEC");
    out.Pair("  0", "EOF");

    inMemory = 1;
    return FinishReplacingWrite() ? 1 : 0;
}

}  // namespace drawing
