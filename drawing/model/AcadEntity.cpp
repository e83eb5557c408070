/*
 * Holds the behaviour the drawing entities share: common DXF groups, a small block of extended
 * data, and lookups of the styles, layers, linetypes and blocks their names refer to. The lookups
 * go through owner, which Reset clears, so they find nothing until an owner is set.
 * ReadCommonGroup and ReadXData take in what the WriteCommon methods and WriteXData put out. The
 * base read and write methods do nothing but return 1.
 */
#include "drawing/model/AcadEntity.h"

#include "drawing/DlgPrompt.h"
#include "drawing/model/AcadBlock.h"
#include "drawing/model/AcadTable.h"
#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"
#include "platform/os/TextCodec.h"

namespace drawing {

namespace {

// One flag for the whole program, not one per drawing or entity.
int g_metafileColours = 0;

}  // namespace

ACAD_ENTITY::ACAD_ENTITY() { Reset(); }

// Each call takes a new handle, so a reset entity no longer has its earlier one. Layer, linetype
// and colour are left as they are.
void ACAD_ENTITY::Reset() {
    owner = nullptr;
    id = 0;
    highlight = 0;
    exportFlag = 1;
    handle = NewDxfHandle();
    exValue1 = 0;
    exValue2 = 0;
    exValue3 = 0;
}

int ACAD_ENTITY::ReadDxf(DxfReader&) { return 1; }

int ACAD_ENTITY::WriteR12(DxfWriter&) { return 1; }

int ACAD_ENTITY::WriteR2000(DxfWriter&) { return 1; }

// Acts only when the caller's current pair is 1000 "RKEX"; otherwise nothing is consumed. On
// return, code and value hold the last pair read.
int ACAD_ENTITY::ReadXData(int32_t& code, std::string_view& value, DxfReader& in) {
    if (code != 1000 || value != "RKEX") return 1;
    int met = 0;
    for (;;) {
        // Marked before each pair, so the pair that starts the next record can be read again.
        std::size_t mark = in.Tell();
        if (!in.ReadPair(code, value)) return 1;
        if (code == 1002 && value == "}") return 1;
        if (EndsDxfRecord(code)) {
            // An unclosed group ends with its record.
            in.Seek(mark);
            return 1;
        }
        // This also passes over the opening "{".
        if (code != 1071) continue;
        uint32_t number = uint32_t(DxfInt(value));
        if (met == 0)
            exValue1 = number;
        else if (met == 1)
            exValue2 = number;
        else if (met == 2)
            exValue3 = number;
        ++met;
    }
}

int ACAD_ENTITY::WriteXData(DxfWriter& out) {
    // The first value decides: when it is 0, no group is written, whatever the other two hold.
    if (exValue1 == 0) return 1;
    out.Pair("1001", "RAVEVO");
    out.Pair("1000", "RKEX");
    out.Pair("1002", "{");
    out.Int("1071", int32_t(exValue1));
    // The values are read back in the order met, so a zero second value is
    // written when a third one follows, to keep the third in its place.
    if (exValue2 != 0 || exValue3 != 0) out.Int("1071", int32_t(exValue2));
    if (exValue3 != 0) out.Int("1071", int32_t(exValue3));
    out.Pair("1002", "}");
    return 1;
}

void ACAD_ENTITY::GetMaxPoint(float out[3]) const { out[0] = out[1] = out[2] = 0.0f; }

void ACAD_ENTITY::GetMinPoint(float out[3]) const { out[0] = out[1] = out[2] = 0.0f; }

ACAD_STYLE* ACAD_ENTITY::FindStyle(const std::string& name) const {
    const int index = owner != nullptr ? owner->FindStyleIndexAnyCase(name.c_str()) : -1;
    if (index >= 0) return &owner->styles[std::size_t(index)];
    ShowPromptF(0, "找不到字型%s!", name.c_str());
    return nullptr;
}

ACAD_LAYER* ACAD_ENTITY::FindLayer(const std::string& name) const {
    const int index = owner != nullptr ? owner->FindLayerIndexAnyCase(name.c_str()) : -1;
    if (index >= 0) return &owner->layers[std::size_t(index)];
    ShowPromptF(0, "找不到层%s!", name.c_str());
    return nullptr;
}

// "BYLAYER" is replaced by the linetype of the entity's own layer, and the result is null if that
// layer is not found. A name missing from the table falls back to its first record.
ACAD_LTYPE* ACAD_ENTITY::FindLType(const std::string& name) const {
    std::string wanted = name;
    if (name == "BYLAYER") {
        ACAD_LAYER* own = FindLayer(layer);
        if (own == nullptr) return nullptr;
        wanted = own->lineType;
    }
    if (owner == nullptr || owner->ltypes.empty()) return nullptr;
    int index = owner->FindLTypeIndexAnyCase(wanted.c_str());
    // By block outside a block (a block's entities take their reference's
    // linetype before they are drawn) is solid, as the drawing were the
    // block: the ByBlock record when the table holds one (the R2000 form
    // lists it), else CONTINUOUS, never the dashes of the first record.
    if (index < 0 && platform::equalsNoCaseGbk(wanted, "BYBLOCK"))
        index = owner->FindLTypeIndexAnyCase("CONTINUOUS");
    return &owner->ltypes[std::size_t(index >= 0 ? index : 0)];
}

ACAD_BLOCK* ACAD_ENTITY::FindBlock(const std::string& name) const {
    if (owner == nullptr) return nullptr;
    return owner->FindBlockAnyCase(name.c_str());
}

int ACAD_ENTITY::SetExValue1(uint32_t value) {
    exValue1 = value;
    return 1;
}

// Packs a from bit 26, b in bits 19 to 25 and c in bits 9 to 18; the low 9 bits stay 0. So 1, 2, 3
// gives 67108864 + 1048576 + 1536 = 68158976.
int ACAD_ENTITY::SetExValue2(uint32_t a, uint32_t b, uint32_t c) {
    exValue2 = (a << 26) | ((b & 127u) << 19) | ((c & 1023u) << 9);
    return 1;
}

// The four fields fill all 32 bits: 7, 4, 15 and 6 from the top. Larger arguments are cut to their
// low bits, so b = 17 is stored as 1.
int ACAD_ENTITY::SetExValue3(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    exValue3 = ((a & 127u) << 25) | ((b & 15u) << 21) | ((c & 32767u) << 6) | (d & 63u);
    return 1;
}

void ACAD_ENTITY::WriteCommonR12(DxfWriter& out, const char* recordName) const {
    out.Pair("  0", recordName);
    out.Pair("  8", layer);
    if (lineType != "BYLAYER") out.Pair("  6", lineType);
    // A negative colour means none of its own and is left out; 0 is written.
    if (color >= 0) out.Int(" 62", color);
}

void ACAD_ENTITY::WriteCommonR2000(DxfWriter& out, const char* recordName) const {
    out.Pair("  0", recordName);
    out.Hex("  5", handle);
    out.Pair("100", "AcDbEntity");
    out.Pair("  8", layer);
    if (lineType != "BYLAYER") out.Pair("  6", lineType);
    if (color >= 0) out.Int(" 62", color);
}

// False leaves the group to the caller.
bool ACAD_ENTITY::ReadCommonGroup(int32_t code, std::string_view value) {
    if (code == 8) {
        SetDxfField(layer, value);
        return true;
    }
    if (code == 6) {
        SetDxfField(lineType, DxfLineTypeName(value));
        return true;
    }
    if (code == 62) {
        color = DxfInt(value);
        return true;
    }
    return false;
}

// Owner, handle, id, highlight and exportFlag stay the target's own.
void ACAD_ENTITY::CopyAttributes(const ACAD_ENTITY& source) {
    layer = source.layer;
    lineType = source.lineType;
    color = source.color;
    exValue1 = source.exValue1;
    exValue2 = source.exValue2;
    exValue3 = source.exValue3;
}

int SetMetafileColours(int on) {
    g_metafileColours = on;
    return 1;
}

int GetMetafileColours() { return g_metafileColours; }

}  // namespace drawing
