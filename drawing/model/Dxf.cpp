/*
 * Starts, empties and ends a drawing, and finds its table records and blocks by name. Starting one
 * runs Clear, sets the mode and the counts, then allocates the tables; for a streamed drawing a
 * temporary file is opened first, and CloseDxf later moves it over the target. The members share
 * two signals: state, where -1 means a start failed or none was made, and m_streamTempPath, which
 * is non-empty only between BeginReplacingWrite and FinishReplacingWrite or Clear. Code that
 * removes entities drops the quad tree first, because the tree refers to them by address.
 */
#include "drawing/model/Dxf.h"

#include "drawing/DlgPrompt.h"
#include "drawing/model/DxfLineIo.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CRkQuadTree.h"
#include "platform/os/FileReplace.h"
#include "platform/os/TextCodec.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

namespace drawing {

namespace {

void removeFile(const std::string& fileSystemPath) {
    if (!fileSystemPath.empty()) std::remove(fileSystemPath.c_str());
}

}  // namespace

DXF::DXF() : coor(DefaultCoor()) {}

// Destroying a streamed drawing that CloseDxf never completed discards its output, since Clear
// removes the temporary file.
DXF::~DXF() { Clear(); }

// Each axis is taken separately, so the result need not be a point of the drawing: entities
// answering (5, 2, 0) and (3, 7, 0) give (5, 7, 0).
float* DXF::GetMaxPoint(float out[3]) {
    if (inMemory == 0) {
        out[0] = out[1] = out[2] = 0.0f;
        return out;
    }
    out[0] = out[1] = out[2] = -1e10f;
    for (const auto& entity : entities) {
        int type = entity->GetType();
        // Circles, arcs, texts and the other kinds do not count; a drawing holding only those
        // answers the start value on every axis.
        if (type != kAcadLine && type != kAcadPolyline && type != kAcad3DFace) continue;
        entity->owner = this;
        float p[3];
        entity->GetMaxPoint(p);
        for (int i = 0; i < 3; ++i) out[i] = std::max(out[i], p[i]);
    }
    return out;
}

// With no line, polyline or face this stays at 1e10 while GetMaxPoint stays at -1e10, so a minimum
// above the maximum tells a caller that nothing was measured.
float* DXF::GetMinPoint(float out[3]) {
    if (inMemory == 0) {
        out[0] = out[1] = out[2] = 0.0f;
        return out;
    }
    out[0] = out[1] = out[2] = 1e10f;
    for (const auto& entity : entities) {
        int type = entity->GetType();
        if (type != kAcadLine && type != kAcadPolyline && type != kAcad3DFace) continue;
        entity->owner = this;
        float p[3];
        entity->GetMinPoint(p);
        for (int i = 0; i < 3; ++i) out[i] = std::min(out[i], p[i]);
    }
    return out;
}

void DXF::Clear() {
    if (file) {
        // The writer goes before its file is removed. After a completed CloseDxf there is no
        // writer, so the finished drawing is not touched.
        file.reset();
        // A streamed file that was never ended is not left behind half-written.
        removeFile(m_streamTempPath);
    }
    m_streamTempPath.clear();
    // Swapping with an empty vector gives the memory back, which clear() need not do. The Num_
    // counts keep their old values, so lookups must also check the table size.
    std::vector<ACAD_LTYPE>().swap(ltypes);
    std::vector<ACAD_LAYER>().swap(layers);
    std::vector<ACAD_STYLE>().swap(styles);
    std::vector<ACAD_DIMSTYLE>().swap(dimStyles);
    ClearEntities();
}

bool DXF::AllocateTables() {
    try {
        // Allocates the full capacity at once; the Num_ counts, not the vector sizes, say how many
        // records are in use.
        ltypes = std::vector<ACAD_LTYPE>(std::size_t(Max_LType));
        layers = std::vector<ACAD_LAYER>(std::size_t(Max_Layer));
        styles = std::vector<ACAD_STYLE>(std::size_t(Max_Style));
        dimStyles = std::vector<ACAD_DIMSTYLE>(std::size_t(Max_DimStyle));
        return true;
    } catch (const std::bad_alloc&) {
        // A failure partway leaves some tables filled, so all four are emptied: a drawing has
        // either every table or none.
        std::vector<ACAD_LTYPE>().swap(ltypes);
        std::vector<ACAD_LAYER>().swap(layers);
        std::vector<ACAD_STYLE>().swap(styles);
        std::vector<ACAD_DIMSTYLE>().swap(dimStyles);
        ShowPrompt(301, "Out of memery in New DXF File !");
        state = -1;
        return false;
    }
}

int DXF::NewDxf() {
    Clear();
    inMemory = 1;
    // Set before AllocateTables, which puts state back to -1 when memory runs out.
    state = 0;
    Num_LType = Num_Layer = Num_Style = Num_DimStyle = 1;
    return AllocateTables() ? 1 : 0;
}

int DXF::ResetDxf() {
    // The result is dropped; a caller learns of a failure from state being -1.
    NewDxf();
    return 1;
}

bool DXF::BeginReplacingWrite() {
    if (filePath.empty()) return false;
    // Beside the file the drawing replaces (the end of its links), with that
    // file's mode before the first byte.
    std::filesystem::path temporary;
    const int fd = platform::createReplacement(platform::ansiPathToUtf8(filePath), temporary,
                                               platform::NewFile::Umask, ".tmp");
    if (fd < 0) return false;
    // From here the stream owns the descriptor, so fd is closed by hand only when fdopen fails.
    FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        ::close(fd);
        removeFile(temporary.string());
        return false;
    }
    file = std::make_unique<DxfWriter>(stream, DxfWriter::LineEnd::CrLf);
    m_streamTempPath = temporary.string();
    return true;
}

bool DXF::FinishReplacingWrite() {
    // Close comes before the replacement, so that buffered bytes are written and a late write
    // error still keeps the old file in place.
    bool ok = file && file->Close();
    file.reset();
    std::string temporary = m_streamTempPath;
    m_streamTempPath.clear();
    if (ok) ok = platform::replaceFile(temporary, platform::ansiPathToUtf8(filePath));
    if (!ok) removeFile(temporary);
    return ok;
}

int DXF::OpenDxfForWrite(const char* path) {
    Clear();
    // A null path becomes an empty one, which BeginReplacingWrite refuses.
    filePath = path != nullptr ? path : "";
    if (!BeginReplacingWrite()) {
        state = -1;
        return 0;
    }
    inMemory = 0;
    state = 0;
    Num_LType = Num_Layer = Num_Style = Num_DimStyle = 1;
    if (!AllocateTables()) return 0;
    return 1;
}

int DXF::OpenDxf(const char* path) {
    OpenDxfForWrite(path);
    return 1;
}

int DXF::CloseDxf() {
    // A second call finds no writer and answers 1 without writing anything.
    if (!file || state != 0 || inMemory != 0) return 1;
    file->Pair("  0", "ENDSEC");
    file->Pair("  0", "EOF");
    if (!FinishReplacingWrite()) {
        ShowPromptF(301, "不能写入DXF文件：\n%s!\n ", filePath.c_str());
        return 0;
    }
    return 1;
}

int DXF::SetMaxTables(int nLType, int nLayer, int nStyle, int nDimStyle) {
    // The capacities size the tables when a drawing starts, so they may change only while state is
    // -1. Clear does not reset state, so clearing a drawing does not unlock them.
    if (state != -1) {
        ShowPrompt(301, "Please Change Max_Tables Before Open DXF File !");
        return 0;
    }
    if (nLType < 1) {
        ShowPrompt(301, "Num_LType < 1 !");
        nLType = 1;
    }
    if (nLayer < 1) {
        ShowPrompt(301, "Num_Layer < 1 !");
        nLayer = 1;
    }
    if (nStyle < 1) {
        ShowPrompt(301, "Num_Style < 1 !");
        nStyle = 1;
    }
    if (nDimStyle < 1) {
        ShowPrompt(301, "DimNum_Style < 1 !");
        nDimStyle = 1;
    }
    Max_LType = nLType;
    Max_Layer = nLayer;
    Max_Style = nStyle;
    Max_DimStyle = nDimStyle;
    return 1;
}

void DXF::ClearEntities() {
    quadTree.reset();  // it files the entities by address
    entities.clear();
    blocks.clear();
}

void DXF::DeleteEntitiesById(uint32_t entityId) {
    // The tree is dropped even when no entity has this id.
    quadTree.reset();
    std::erase_if(entities, [entityId](const std::unique_ptr<ACAD_ENTITY>& e) { return e->id == entityId; });
}

void DXF::DeleteEntity(ACAD_ENTITY* entity) {
    auto found = std::find_if(entities.begin(), entities.end(),
                              [entity](const std::unique_ptr<ACAD_ENTITY>& e) { return e.get() == entity; });
    // An entity that is not in the list leaves the quad tree in place, unlike DeleteEntitiesById.
    if (found == entities.end()) return;
    quadTree.reset();
    entities.erase(found);
}

namespace {

// Index of the first of records 0..count-1 called `name`, or -1; with
// `anyCase`, when no record has the very name, the first whose name equals
// it but for the case of ASCII letters.
template <class Record>
int findRecordIndex(const std::vector<Record>& records, int32_t count, const char* name, bool anyCase = false) {
    if (name == nullptr) return -1;
    // The smaller of the two bounds keeps the search inside the table when a count outlives its
    // cleared records.
    const int n = std::min(int(count), int(records.size()));
    for (int i = 0; i < n; ++i)
        if (records[std::size_t(i)].name == name) return i;
    if (!anyCase) return -1;
    // A second pass, so that an exact name further on wins: with "WALLS" at 0 and "Walls" at 1,
    // looking for "Walls" answers 1, while "walls" answers 0.
    for (int i = 0; i < n; ++i)
        if (platform::equalsNoCaseGbk(records[std::size_t(i)].name, name)) return i;
    return -1;
}

}  // namespace

int DXF::FindLTypeIndex(const char* name) const { return findRecordIndex(ltypes, Num_LType, name); }

int DXF::FindLayerIndex(const char* name) const { return findRecordIndex(layers, Num_Layer, name); }

int DXF::FindStyleIndex(const char* name) const { return findRecordIndex(styles, Num_Style, name); }

int DXF::FindDimStyleIndex(const char* name) const { return findRecordIndex(dimStyles, Num_DimStyle, name); }

// The block stays owned by the list, so the pointer is good only until that block is deleted, as
// by ClearEntities.
ACAD_BLOCK* DXF::FindBlockByName(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const auto& block : blocks)
        if (block->name == name) return block.get();
    return nullptr;
}

int DXF::FindLTypeIndexAnyCase(const char* name) const { return findRecordIndex(ltypes, Num_LType, name, true); }

int DXF::FindLayerIndexAnyCase(const char* name) const { return findRecordIndex(layers, Num_Layer, name, true); }

int DXF::FindStyleIndexAnyCase(const char* name) const { return findRecordIndex(styles, Num_Style, name, true); }

int DXF::FindDimStyleIndexAnyCase(const char* name) const {
    return findRecordIndex(dimStyles, Num_DimStyle, name, true);
}

ACAD_BLOCK* DXF::FindBlockAnyCase(const char* name) const {
    // The exact search runs over the whole list first, the same preference findRecordIndex gives
    // table records.
    if (ACAD_BLOCK* block = FindBlockByName(name)) return block;
    if (name == nullptr) return nullptr;
    for (const auto& block : blocks)
        if (platform::equalsNoCaseGbk(block->name, name)) return block.get();
    return nullptr;
}

}  // namespace drawing
