#pragma once

// The entity records that the drawing reader and the block reader take: the
// record names, the working entity each is read into (a drawing and a block
// hold the same set of working entities) and the search for the next such
// record. Used inside the drawing model only.

#include "drawing/model/AcadBlock.h"
#include "drawing/model/DxfLineIo.h"

#include <string_view>

namespace drawing {

struct DxfEntityRecord {
    const char* name;
    int type;
};

// The entity records the readers take, in the order in which they are tested.
inline constexpr DxfEntityRecord kDxfEntityRecords[] = {
    {"POINT", kAcadPoint},         {"LINE", kAcadLine},        {"CIRCLE", kAcadCircle}, {"ARC", kAcadArc},
    {"TEXT", kAcadText},           {"POLYLINE", kAcadPolyline}, {"SOLID", kAcadSolid},   {"3DFACE", kAcad3DFace},
    {"DIMENSION", kAcadDimension}, {"HATCH", kAcadHatch},       {"INSERT", kAcadInsert}};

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
        default: return nullptr;
    }
}

// Reads on to the next record of a kind in kDxfEntityRecords and reads it
// into workingOf(type): its type code, ACAD_BLOCK::kReadFailed when the
// entity's reader failed, ACAD_BLOCK::kReadEnd at ENDSEC, EOF, ENDBLK (when
// `endsAtEndblk`) or the end of the text. Records of other kinds, and kinds
// without a working entity, are passed over. `code` and `value` are the pair
// buffers.
template <class WorkingOf>
int ReadNextKnownEntity(DxfReader& in, int32_t& code, std::string_view& value, bool endsAtEndblk,
                        WorkingOf&& workingOf) {
    for (;;) {
        const std::size_t mark = in.Tell();
        if (!in.ReadPair(code, value)) return ACAD_BLOCK::kReadEnd;
        if (code != 0) continue;
        if (value == "ENDSEC" || value == "EOF" || (endsAtEndblk && value == "ENDBLK")) return ACAD_BLOCK::kReadEnd;
        for (const DxfEntityRecord& kind : kDxfEntityRecords) {
            if (value != kind.name) continue;
            ACAD_ENTITY* working = workingOf(kind.type);
            if (working == nullptr) break;
            in.Seek(mark);
            return working->ReadDxf(in) == 0 ? ACAD_BLOCK::kReadFailed : kind.type;
        }
    }
}

}  // namespace drawing
