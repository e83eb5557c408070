/*
 * Gives the time-axis classes their file and entity helpers. The record readers work at the
 * filer's current position and turn its status into a result, so a caller can stop at the first
 * damaged record. Counts are checked against the bytes left before anyone uses them. The entity
 * helpers open an entity, set or read its display state and close it again within one call.
 */
#include "modules/timeaxis/TimeAxisSupport.h"

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "database/filer/RkDbFiler.h"
#include "modules/timeaxis/HvFrameData.h"

#include <algorithm>
#include <vector>

namespace chronotrack {

int32_t clampToInt(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void writeRecordStart(RkDbFiler* filer, const wchar_t* type) {
    filer->writeInt16(kRecordVersion);
    filer->writeString(type);
}

Vand::ErrorStatus readRecordStart(RkDbFiler* filer) {
    int16_t version = 0;
    filer->readInt16(&version);
    // A short read must not be judged by its version, so the status is checked first.
    if (filer->filerStatus() != Vand::eOk) return Vand::eInvalidInput;
    if (version > kRecordVersion) return Vand::eNewerVersion;
    std::wstring ignored;
    return readBoundedText(filer, kTypeTextRoom, ignored) ? Vand::eOk : Vand::eInvalidInput;
}

bool readBoundedText(RkDbFiler* filer, size_t room, std::wstring& text) {
    // One place is kept for the NUL, so a room of 128 lets 127 characters through; a room of 0
    // would wrap around.
    filer->readString(text, room - 1);
    return filer->filerStatus() == Vand::eOk;
}

bool readRecordCount(RkDbFiler* filer, int64_t minRecordBytes, int32_t& count) {
    int32_t value = -1;
    filer->readInt32(&value);
    if (filer->filerStatus() != Vand::eOk || value < 0) return false;
    const int64_t remaining = filer->remainingBytes();
    // With 100 bytes left and at least 8 per record, a count of 13 is refused, as 100 / 8 is 12. A
    // negative remainder skips the check, and minRecordBytes must not be 0.
    if (remaining >= 0 && value > remaining / minRecordBytes) return false;
    count = value;
    return true;
}

bool nextRecordIs(RkDbFiler* filer, std::u16string_view type) {
    // int16 version, uint64 unit count (NUL counted), the units and the NUL.
    const uint64_t units = type.size() + 1;
    // For "Frame" units is 6, which makes 10 + 2 * 6 = 22 bytes; the closing NUL comes from the
    // zero fill.
    std::vector<uint8_t> expected(10 + 2 * units, 0);
    for (int i = 0; i < 8; ++i) expected[2 + i] = static_cast<uint8_t>(units >> (8 * i));
    for (size_t i = 0; i < type.size(); ++i) {
        expected[10 + 2 * i] = static_cast<uint8_t>(type[i] & 0xFF);
        expected[11 + 2 * i] = static_cast<uint8_t>(type[i] >> 8);
    }
    if (filer->filerStatus() != Vand::eOk) return false;
    const int64_t remaining = filer->remainingBytes();
    if (remaining >= 0 && remaining < static_cast<int64_t>(expected.size())) return false;

    std::vector<uint8_t> next(expected.size(), 0);
    filer->readBytes(next.data(), static_cast<uint32_t>(next.size()));
    if (filer->filerStatus() != Vand::eOk) {
        // Too few bytes: nothing was consumed.
        filer->resetFilerStatus();
        return false;
    }
    filer->seek(-static_cast<int32_t>(next.size()), 1);
    // The two version bytes are left out of the comparison, so a newer record is still recognised
    // and readRecordStart can refuse it.
    return std::equal(next.begin() + 2, next.end(), expected.begin() + 2);
}

DbObjectId liveObjectId(int32_t value) {
    DbObjectId id;
    id.setFromIntId(value);
    cDbIDGet(id);
    return id;
}

namespace {

// The entity of `object` opened for writing, or null.
RkDbEntity* openForWrite(const DbObjectId& object) {
    RkDbObject* opened = nullptr;
    if (hvdbOpenRkDbEntity(opened, object, KtDb::kForWrite, false) != Vand::eOk) return nullptr;
    return RkDbEntity::cast(opened);
}

}  // namespace

void applyEntityState(const DbObjectId& object, int32_t transparency, bool wink, bool visible) {
    RkDbEntity* entity = openForWrite(object);
    if (!entity) return;
    // Only the low 16 bits are kept: 65537 becomes 1 and -1 becomes 65535.
    entity->setTransparency(static_cast<uint16_t>(transparency & 0xFFFF), 1);
    if (wink) entity->wink(0);
    else entity->unwink(0);
    entity->setVisibility(visible ? KtDb::kVisible : KtDb::kInvisible, 1);
    entity->close();
}

bool readEntityState(HvFrameData& record) {
    RkDbEntity* entity = openForWrite(record.object);
    if (!entity) return false;
    record.transparency = entity->transparency();
    record.wink = entity->isWink() != 0;
    record.visible = entity->visibility() == KtDb::kVisible;
    entity->close();
    return true;
}

}  // namespace chronotrack
