#pragma once

// The entity records that the drawing reader and the block reader take: the
// record names, the working entity each is read into (a drawing and a block
// hold the same set of working entities) and the search for the next such
// record. Used inside the drawing model only.

#include "drawing/model/AcadBlock.h"
#include "drawing/model/AcadImage.h"
#include "drawing/model/DxfLineIo.h"

#include <memory>
#include <string_view>

namespace drawing {

struct DxfEntityRecord {
    const char* name;
    int type;
};

// The entity records the readers take, in the order in which they are tested.
// An LWPOLYLINE is read into a polyline and a TRACE into a solid; IMAGE and
// WIPEOUT records are taken when they are in the form this system writes
// (ACAD_IMAGE::IsOwnForm).
inline constexpr DxfEntityRecord kDxfEntityRecords[] = {
    {"POINT", kAcadPoint},         {"LINE", kAcadLine},          {"CIRCLE", kAcadCircle}, {"ARC", kAcadArc},
    {"TEXT", kAcadText},           {"POLYLINE", kAcadPolyline},  {"SOLID", kAcadSolid},   {"3DFACE", kAcad3DFace},
    {"DIMENSION", kAcadDimension}, {"HATCH", kAcadHatch},        {"INSERT", kAcadInsert}, {"LWPOLYLINE", kAcadPolyline},
    {"IMAGE", kAcadImage},         {"WIPEOUT", kAcadWipeout},    {"TRACE", kAcadSolid}};

// The working entity of `owner` (a DXF or an ACAD_BLOCK) for a type code, or
// null for a code without one.
template <class Owner>
ACAD_ENTITY* WorkingEntityOf(Owner& owner, int typeCode) {
    switch (typeCode) {
        case kAcadPoint: return &owner.curPoint;
        case kAcadLine: return &owner.curLine;
        case kAcadText: return &owner.curText;
        case kAcadCircle: return &owner.curCircle;
        case kAcadArc: return &owner.curArc;
        case kAcadPolyline: return &owner.curPolyline;
        case kAcadSolid: return &owner.curSolid;
        case kAcad3DFace: return &owner.cur3DFace;
        case kAcadInsert: return &owner.curInsert;
        case kAcadDimension: return &owner.curDimension;
        case kAcadHatch: return &owner.curHatch;
        case kAcadImage:
            if (!owner.curImage) owner.curImage = std::make_unique<ACAD_IMAGE>();
            return owner.curImage.get();
        case kAcadWipeout:
            if (!owner.curWipeout) owner.curWipeout = std::make_unique<ACAD_WIPEOUT>();
            return owner.curWipeout.get();
        default: return nullptr;
    }
}

// Counts one record of a kind that the readers pass over. SEQEND only closes
// the record before it and is not counted.
inline void CountSkippedRecord(DxfSkippedEntities* skipped, std::string_view kind) {
    if (skipped == nullptr || kind == "SEQEND") return;
    auto found = skipped->find(kind);
    if (found == skipped->end())
        skipped->emplace(std::string(kind), 1);
    else
        ++found->second;
}

// Appends a copy of the entity read into `working` (of type `type`) to
// `entities`: an array reference becomes one reference per copy.
inline void AppendReadEntity(std::vector<std::unique_ptr<ACAD_ENTITY>>& entities, int type,
                             const ACAD_ENTITY& working) {
    if (type == kAcadInsert) {
        const auto& insert = static_cast<const ACAD_INSERT&>(working);
        if (insert.columnCount > 1 || insert.rowCount > 1) {
            for (auto& copy : insert.ArrayCopies()) entities.push_back(std::move(copy));
            return;
        }
    }
    if (auto entity = CloneEntity(type, working)) entities.push_back(std::move(entity));
}

// Reads on to the next record of a kind in kDxfEntityRecords and reads it
// into workingOf(type): its type code, ACAD_BLOCK::kReadFailed when the
// entity's reader failed, ACAD_BLOCK::kReadEnd at ENDSEC, EOF, ENDBLK (when
// `endsAtEndblk`) or the end of the text. Records of other kinds, kinds
// without a working entity and images or wipeouts of other programs are
// passed over, each counted into `skipped` (when given) under its record
// name. `code` and `value` are the pair buffers. `recordStart`, when given,
// is set to where the record read begins.
template <class WorkingOf>
int ReadNextKnownEntity(DxfReader& in, int32_t& code, std::string_view& value, bool endsAtEndblk,
                        DxfSkippedEntities* skipped, WorkingOf&& workingOf, std::size_t* recordStart = nullptr) {
    for (;;) {
        const std::size_t mark = in.Tell();
        if (recordStart != nullptr) *recordStart = mark;
        if (!in.ReadPair(code, value)) return ACAD_BLOCK::kReadEnd;
        if (code != 0) continue;
        if (value == "ENDSEC" || value == "EOF" || (endsAtEndblk && value == "ENDBLK")) return ACAD_BLOCK::kReadEnd;
        const DxfEntityRecord* known = nullptr;
        for (const DxfEntityRecord& kind : kDxfEntityRecords) {
            if (value == kind.name) {
                known = &kind;
                break;
            }
        }
        ACAD_ENTITY* working = known != nullptr ? workingOf(known->type) : nullptr;
        if (working == nullptr) {
            CountSkippedRecord(skipped, value);
            continue;
        }
        in.Seek(mark);
        if (working->ReadDxf(in) == 0) return ACAD_BLOCK::kReadFailed;
        if (known->type == kAcadImage || known->type == kAcadWipeout) {
            if (!static_cast<const ACAD_IMAGE*>(working)->IsOwnForm()) {
                CountSkippedRecord(skipped, known->name);
                continue;
            }
        }
        return known->type;
    }
}

}  // namespace drawing
