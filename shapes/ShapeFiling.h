#pragma once

#include "database/HvDbEntity.h"
#include "database/filer/RkDbFiler.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"

#include <cstddef>
#include <cstdint>

class RkGeDriverPathPoint;

// Helpers that the shape records share: the start of a record (shape base
// and version word), owned record lists, bounded point lists, fixed text
// fields, and copying of the shape base. Internal to the library.
namespace shapefiling {

// The most entries a 16-bit count of a record can hold.
constexpr int32_t kMaxFiledCount = 0xFFFF;
// Bytes of one filed point and one filed driving-path point.
constexpr int64_t kPointBytes = 24;
constexpr int64_t kDriverPathPointBytes = 64;

// True when `count` entries of `bytesEach` bytes can still be read from the filer.
bool countFits(const RkDbFiler* filer, int64_t count, int64_t bytesEach);
// Marks the filer as failed on damaged data and answers the failure status.
Vand::ErrorStatus refuse(RkDbFiler* filer);

// Deletes every held record and empties the array (storage kept).
template <typename T>
void releaseRecords(KtArray<T*>& records) {
    for (int32_t i = 0; i < records.length(); ++i) delete records[i];
    records.setLength(0);
}

// Replaces the held records by new copies of the given ones; null entries are skipped.
template <typename T>
void copyRecords(KtArray<T*>& target, const KtArray<T*>& source) {
    if (&target == &source) return;
    releaseRecords(target);
    for (int32_t i = 0; i < source.length(); ++i) {
        if (source[i]) target.append(new T(*source[i]));
    }
}

// As copyRecords, but a null entry stays null in its place (for lists that indices refer to).
template <typename T>
void copyRecordsKeepingNulls(KtArray<T*>& target, const KtArray<T*>& source) {
    if (&target == &source) return;
    releaseRecords(target);
    for (int32_t i = 0; i < source.length(); ++i) target.append(source[i] ? new T(*source[i]) : nullptr);
}

// Replaces the held records by new copies of the given values.
template <typename T>
void copyRecordValues(KtArray<T*>& target, const KtArray<T>& source) {
    releaseRecords(target);
    for (int32_t i = 0; i < source.length(); ++i) target.append(new T(source[i]));
}

// Writes a UInt16 count, then the points.
void writePoints(RkDbFiler* filer, const KtArray<RkGePoint*>& points);
void writePoints(RkDbFiler* filer, const KtArray<RkGePoint>& points);
// Reads a UInt16 count and that many points into new storage; the held points
// are replaced only when all of them could be read. False (filer failed) when
// the count exceeds the bytes left.
bool readPoints(RkDbFiler* filer, KtArray<RkGePoint*>& points);
bool readPoints(RkDbFiler* filer, KtArray<RkGePoint>& points);

// Copies a narrow (ANSI code page) text into a field of `fieldSize` bytes,
// cut so that no double-byte character is split; null leaves the field empty.
void setNarrowField(char* field, size_t fieldSize, const char* text);
// Copies a wide text into a field of `fieldUnits` units, cut to the field;
// null leaves the field empty.
void setWideField(wchar_t* field, size_t fieldUnits, const wchar_t* text);
// Writes a narrow field as a wide string.
void writeNarrowField(RkDbFiler* filer, const char* field);
// Reads a wide string of at most `maxUnits` characters into a narrow field.
void readNarrowField(RkDbFiler* filer, char* field, size_t fieldSize, size_t maxUnits);

// Writes the shape-base fields of `shape`, then the version word of its own
// record. The base's status when it failed, else eOk.
Vand::ErrorStatus writeShapeHeader(const HvShapeSymbol& shape, RkDbFiler* filer, int16_t version);
// Reads the shape-base fields into `shape`, then the version word into
// `version`. The base's status when it failed, eNewerVersion for a version
// above `current`, else eOk (a failed read of the word leaves it to the filer).
Vand::ErrorStatus readShapeHeader(HvShapeSymbol& shape, RkDbFiler* filer, int16_t current, int16_t& version);
// The same for the records that put the version word before the shape-base
// fields; reading answers eNewerVersion above `current` and eVersionZero for 0
// before the base fields are read.
Vand::ErrorStatus writeVersionFirstHeader(const HvShapeSymbol& shape, RkDbFiler* filer, int16_t version);
Vand::ErrorStatus readVersionFirstHeader(HvShapeSymbol& shape, RkDbFiler* filer, int16_t current, int16_t& version);

// Copies the shape-base part of `source` into `target`: its entity
// properties, both matrices and the outline switch.
void copyShapeBase(HvDbEntity& target, const HvDbEntity& source);

}  // namespace shapefiling
