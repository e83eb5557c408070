// R12 writing of DXF: the file skeleton, the APPID table, handles and the
// section writers of a streamed file.

#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstdio>

namespace drawing {

namespace {

// True for the linetypes ByBlock and ByLayer, which a drawing read from an
// R2000 file holds as records of its own. R12 has no such records (entities
// name them, no table lists them): other programs refuse or repair a file
// whose LTYPE table lists them.
bool isOwnerLinetypeRecord(const ACAD_LTYPE& record) {
    return platform::equalsNoCaseGbk(record.name, "BYBLOCK") || platform::equalsNoCaseGbk(record.name, "BYLAYER");
}

template <class Record>
bool isWrittenInR12(const Record&) {
    return true;
}

template <>
bool isWrittenInR12(const ACAD_LTYPE& record) {
    return !isOwnerLinetypeRecord(record);
}

}  // namespace

template <class Record>
bool DXF::WriteTableR12(const char* tableName, std::vector<Record>& records, int32_t count,
                        uint32_t& nextHandle) {
    // A table whose records are all left out is not written, as a table
    // without records is not (an empty table is refused on reading).
    const std::size_t used = count < 0 ? 0 : std::min(std::size_t(count), records.size());
    const auto written = std::count_if(records.begin(), records.begin() + std::ptrdiff_t(used),
                                       [](const Record& record) { return isWrittenInR12(record); });
    if (written == 0) return true;
    file->Pair("  0", "TABLE");
    file->Pair("  2", tableName);
    file->Int(" 70", int32_t(written));
    for (std::size_t i = 0; i < used; ++i) {
        if (!isWrittenInR12(records[i])) continue;
        records[i].handle = nextHandle++;
        records[i].WriteR12(*file);
    }
    file->Pair("  0", "ENDTAB");
    return true;
}

int DXF::WriteTablesR12() {
    if (inMemory != 0) return 1;
    if (state != 0 || !file) return 0;

    file->Pair("  0", "SECTION");
    file->Pair("  2", "HEADER");
    file->Pair("  9", "$DWGCODEPAGE");
    file->Pair("  3", kDxfWrittenCodePage);
    file->Pair("  9", "$LTSCALE");
    file->Real(" 40", ltScale, 2);
    file->Pair("  0", "ENDSEC");
    file->Pair("  0", "SECTION");
    file->Pair("  2", "TABLES");

    const uint32_t appIds = NewDxfHandle();
    file->Pair("  0", "TABLE");
    file->Pair("  2", "APPID");
    file->Hex("  5", appIds);
    file->Pair(" 70", "     3");
    const char* const names[] = {"ACAD", "RAVEVO", "RKDIMSTY"};
    for (uint32_t i = 0; i < 3; ++i) {
        file->Pair("  0", "APPID");
        file->Hex("  5", appIds + 1 + i);
        file->Pair("  2", names[i]);
        file->Pair(" 70", "     0");
    }
    file->Pair("  0", "ENDTAB");

    uint32_t nextHandle = appIds + 4;
    // A table with no records is left out, as the R2000 form leaves it: an
    // empty table would be refused with a message when the file is read
    // again. Only a drawing read from a file without such a table has none.
    if (Num_LType >= 1) WriteTableR12("LTYPE", ltypes, Num_LType, nextHandle);
    if (Num_Layer >= 1) WriteTableR12("LAYER", layers, Num_Layer, nextHandle);
    if (Num_Style >= 1) WriteTableR12("STYLE", styles, Num_Style, nextHandle);
    if (Num_DimStyle >= 1) WriteTableR12("DIMSTYLE", dimStyles, Num_DimStyle, nextHandle);
    file->Pair("  0", "ENDSEC");
    return 1;
}

int DXF::SaveDxfR12(const char* path, int exportFlag) {
    if (inMemory == 0 || path == nullptr || *path == '\0') return 0;
    filePath = path;
    // The file is written beside the target and put in its place only when
    // every byte was written.
    if (!BeginReplacingWrite()) return 0;

    state = 0;
    inMemory = 0;

    WriteTablesR12();
    uint32_t next = uint32_t(platform::crtRand()) + 500u;
    BeginBlocks();
    for (const auto& block : blocks) {
        block->handle = next++;
        block->WriteR12(*file);
    }
    EndSection();
    BeginEntities();
    for (const auto& entity : entities) {
        entity->exportFlag = exportFlag;
        entity->handle = next++;
        entity->WriteR12(*file);
    }
    EndEntities();

    inMemory = 1;
    return FinishReplacingWrite() ? 1 : 0;
}

int DXF::BeginBlocks() {
    if (inMemory != 0) return 1;
    if (!file) return 0;
    file->Pair("  0", "SECTION");
    file->Pair("  2", "BLOCKS");
    return 1;
}

int DXF::EndSection() {
    if (inMemory != 0) return 1;
    if (!file) return 0;
    file->Pair("  0", "ENDSEC");
    return 1;
}

int DXF::BeginBlock(const char* name, double x, double y, double z, const char* layer, const char* /*unused*/,
                    int flags) {
    if (inMemory != 0) return 1;
    if (!file) return 0;
    file->Pair("  0", "BLOCK");
    file->Pair("  8", layer != nullptr ? layer : "");
    file->Pair("  2", name != nullptr ? name : "");
    file->Int(" 70", flags);
    file->Real(" 10", x, 2);
    file->Real(" 20", y, 2);
    file->Real(" 30", z, 2);
    return 1;
}

int DXF::EndBlock() {
    if (inMemory != 0) return 1;
    if (!file) return 0;
    file->Pair("  0", "ENDBLK");
    return 1;
}

int DXF::BeginEntities() {
    if (inMemory != 0) return 1;
    if (!file) return 0;
    file->Pair("  0", "SECTION");
    file->Pair("  2", "ENTITIES");
    return 1;
}

int DXF::EndEntities() {
    if (inMemory != 0) return 1;
    if (!file) return 0;
    file->Pair("  0", "ENDSEC");
    file->Pair("  0", "EOF");
    return 1;
}

}  // namespace drawing
