/*
 * Provides the shared steps for moving shape records through a filer: versioned headers, counted
 * point lists and fixed text fields. Readers take the header first and test a point count against
 * the bytes left before making records. The two header pairs differ in whether the version follows
 * or precedes the base fields, so a shape must read with the partner of the function it wrote
 * with. The point and text helpers do not look at the filer's status, which is left to the caller.
 */
#include "shapes/ShapeFiling.h"

#include "platform/os/TextCodec.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace shapefiling {

// Ten records of 24 bytes need 240, so 239 remaining bytes refuse them. A negative remainder is
// taken as no known limit. The caller bounds the count so that the product stays within 64 bits.
bool countFits(const RkDbFiler* filer, int64_t count, int64_t bytesEach) {
    if (count < 0) return false;
    int64_t remaining = filer->remainingBytes();
    if (remaining < 0) return true;
    return count * bytesEach <= remaining;
}

// Returns the status it sets, so a reader can fail the filer and leave in one statement.
Vand::ErrorStatus refuse(RkDbFiler* filer) {
    filer->setFilerStatus(Vand::eInvalidInput);
    return Vand::eInvalidInput;
}

// A null entry is written as a default point to keep the count true, so it comes back as a point
// and not as null. The 16-bit count allows at most 65535 points.
void writePoints(RkDbFiler* filer, const KtArray<RkGePoint*>& points) {
    filer->writeUInt16(static_cast<uint16_t>(points.length()));
    for (int32_t i = 0; i < points.length(); ++i) {
        filer->writePoint3d(points[i] ? *points[i] : RkGePoint());
    }
}

void writePoints(RkDbFiler* filer, const KtArray<RkGePoint>& points) {
    filer->writeUInt16(static_cast<uint16_t>(points.length()));
    for (int32_t i = 0; i < points.length(); ++i) filer->writePoint3d(points[i]);
}

// False means the count cannot fit and the list is untouched; the filer is not failed here, so the
// caller must do that.
bool readPoints(RkDbFiler* filer, KtArray<RkGePoint*>& points) {
    uint16_t count = 0;
    filer->readUInt16(&count);
    if (!countFits(filer, count, kPointBytes)) return false;
    KtArray<RkGePoint*> read(0, 8);
    for (int32_t i = 0; i < count; ++i) {
        auto* point = new RkGePoint();
        filer->readPoint3d(point);
        read.append(point);
    }
    // The old records go only after the new ones have been read. Each new point is a separate
    // allocation that the list's owner must delete.
    releaseRecords(points);
    for (int32_t i = 0; i < read.length(); ++i) points.append(read[i]);
    return true;
}

bool readPoints(RkDbFiler* filer, KtArray<RkGePoint>& points) {
    uint16_t count = 0;
    filer->readUInt16(&count);
    if (!countFits(filer, count, kPointBytes)) return false;
    points.setLength(count);
    for (int32_t i = 0; i < count; ++i) {
        RkGePoint point;
        filer->readPoint3d(&point);
        points.setAt(i, point);
    }
    return true;
}

// A 253-byte field takes at most 252 bytes of text and the NUL. Null text gives an empty field,
// and bytes after the NUL keep their old values.
void setNarrowField(char* field, size_t fieldSize, const char* text) {
    std::string cut = platform::cutGbk(text ? std::string_view(text) : std::string_view(), fieldSize - 1);
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = '\0';
}

// Text and field must not overlap, as wmemcpy requires.
void setWideField(wchar_t* field, size_t fieldUnits, const wchar_t* text) {
    size_t length = text ? std::wcslen(text) : 0;
    if (length > fieldUnits - 1) length = fieldUnits - 1;
    if (length) std::wmemcpy(field, text, length);
    field[length] = L'\0';
}

// The text is GBK in memory but wide in the record; readNarrowField converts it back.
void writeNarrowField(RkDbFiler* filer, const char* field) {
    std::wstring wide = platform::gbkToWide(field);
    filer->writeString(wide.c_str());
}

void readNarrowField(RkDbFiler* filer, char* field, size_t fieldSize, size_t maxUnits) {
    std::wstring wide;
    filer->readString(wide, maxUnits);
    setNarrowField(field, fieldSize, platform::wideToGbk(wide).c_str());
}

Vand::ErrorStatus writeShapeHeader(const HvShapeSymbol& shape, RkDbFiler* filer, int16_t version) {
    // The qualified call bypasses virtual dispatch. A plain call would reach the shape's own
    // fileOutFields, which calls this function, and recurse without end.
    Vand::ErrorStatus status = shape.HvShapeSymbol::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeInt16(version);
    return Vand::eOk;
}

Vand::ErrorStatus readShapeHeader(HvShapeSymbol& shape, RkDbFiler* filer, int16_t current, int16_t& version) {
    Vand::ErrorStatus status = shape.HvShapeSymbol::fileInFields(filer);
    if (status != Vand::eOk) return status;
    filer->readInt16(&version);
    // Only newer versions are refused; the caller must choose the layout for the rest.
    if (version > current) return Vand::eNewerVersion;
    return Vand::eOk;
}

Vand::ErrorStatus writeVersionFirstHeader(const HvShapeSymbol& shape, RkDbFiler* filer, int16_t version) {
    filer->writeInt16(version);
    return shape.HvShapeSymbol::fileOutFields(filer);
}

Vand::ErrorStatus readVersionFirstHeader(HvShapeSymbol& shape, RkDbFiler* filer, int16_t current, int16_t& version) {
    filer->readInt16(&version);
    if (version > current) return Vand::eNewerVersion;
    // The version is judged before the base fields are read, so a refused record leaves the shape
    // unchanged.
    if (version == 0) return Vand::eVersionZero;
    return shape.HvShapeSymbol::fileInFields(filer);
}

void copyShapeBase(HvDbEntity& target, const HvDbEntity& source) { target.copyEntityBaseFrom(source); }

}  // namespace shapefiling
