#pragma once

// What the time-axis classes share: timeline arithmetic that stays inside
// int32, the pieces of the animation file's records (record start, bounded
// counts and texts, the look-ahead for a record of a given type) and the
// opening of bound entities to apply or read a display state. Not exported.

#include "database/DbObjectId.h"
#include "runtime/VandErrorStatus.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class RkDbFiler;
struct HvFrameData;

namespace chronotrack {

// `value` limited to the int32 range: positions and lengths read from a file
// can be anything, and arithmetic on them must not overflow.
int32_t clampToInt(int64_t value);

// The record version this library writes and reads.
constexpr int16_t kRecordVersion = 1;
// Room for a record's type text and for a name, in characters (NUL included).
constexpr size_t kTypeTextRoom = 32;
constexpr size_t kNameRoom = 128;
// The least bytes a string takes in the file (its count).
constexpr int64_t kMinStringBytes = 8;

// Writes the record version and the type text.
void writeRecordStart(RkDbFiler* filer, const wchar_t* type);
// Reads the record version and the type text (ignored): eNewerVersion for a
// version above 1 (the type is not read then), eInvalidInput when the data
// ran short, else eOk.
Vand::ErrorStatus readRecordStart(RkDbFiler* filer);
// Reads a text into room for `room` characters (longer texts are cut); false
// when the data ran short.
bool readBoundedText(RkDbFiler* filer, size_t room, std::wstring& text);
// Reads an int32 count of records of at least `minRecordBytes` each; false
// when the data ran short, the count is negative or the bytes left cannot
// hold that many records.
bool readRecordCount(RkDbFiler* filer, int64_t minRecordBytes, int32_t& count);
// True when the next bytes start a record of `type` (any version), which is
// then still to be read; nothing is consumed either way.
bool nextRecordIs(RkDbFiler* filer, std::u16string_view type);
// The id of the working database's entity with the integer id `value` (only
// the integer when no entity has it).
DbObjectId liveObjectId(int32_t value);

// Opens the entity for writing, sets its transparency (low 16 bits), wink and
// visibility, and closes it; an entity that cannot be opened is skipped.
void applyEntityState(const DbObjectId& object, int32_t transparency, bool wink, bool visible);
// Stores the entity's transparency, wink and visibility into `record`
// (opening it for writing and closing it); false, record untouched, when the
// entity cannot be opened.
bool readEntityState(HvFrameData& record);

}  // namespace chronotrack
