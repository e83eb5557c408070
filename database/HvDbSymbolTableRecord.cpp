/*
 * Gives a symbol-table record its name: compares, stores, hands out and files it. The name lives
 * in a fixed buffer inside the record, and both setName and reading go through copyText, which
 * cuts it to fit. In a file it takes a field of fixed size in 16-bit units, whatever the width of
 * wchar_t, so fileOutRawText and fileInRawText must keep the same layout.
 */
#include "database/HvDbSymbolTableRecord.h"

#include "database/filer/RkDbFiler.h"
#include "platform/os/TextCodec.h"

#include <cwchar>
#include <string>

HVRX_DEFINE_ABSTRACT_CLASS(HvDbSymbolTableRecord, RkDbObject)

bool HvDbSymbolTableRecord::namesEqual(const wchar_t* first, const wchar_t* second) {
    // Null counts as an empty name, so two nulls are equal.
    if (!first) first = L"";
    if (!second) second = L"";
    for (;; ++first, ++second) {
        wchar_t a = *first;
        wchar_t b = *second;
        // Only A to Z are folded: "Wall" equals "WALL", but accented letters must match exactly.
        if (a >= L'A' && a <= L'Z') a = static_cast<wchar_t>(a - L'A' + L'a');
        if (b >= L'A' && b <= L'Z') b = static_cast<wchar_t>(b - L'A' + L'a');
        if (a != b) return false;
        // Both names end here, as a and b are known to be equal. "Wall" and "Walls" part one line
        // earlier, at the terminator against the s.
        if (a == L'\0') return true;
    }
}

void HvDbSymbolTableRecord::copyText(wchar_t* buffer, size_t capacity, const wchar_t* text) {
    if (!buffer || capacity == 0) return;
    if (!text) text = L"";
    size_t length = std::wcslen(text);
    // The capacity includes the terminator: "abcdef" into 4 characters gives "abc".
    if (length > capacity - 1) length = capacity - 1;
    // The move allows overlap, which happens when setName is given the pointer that getName handed
    // out.
    std::wmemmove(buffer, text, length);
    buffer[length] = L'\0';
}

Vand::ErrorStatus HvDbSymbolTableRecord::setName(const wchar_t* name) {
    copyText(mName, kNameLength, name);
    return Vand::eOk;
}

void HvDbSymbolTableRecord::fileOutRawText(RkDbFiler* filer, const wchar_t* text) {
    std::u16string units = platform::wideToUtf16(text ? text : L"");
    // Starts as zeros, so a short name is padded. A name that fills the field has no terminator,
    // and the reader stops at the field's end instead.
    uint8_t bytes[kFiledNameUnits * 2] = {};
    for (size_t i = 0; i < units.size() && i < kFiledNameUnits; ++i) {
        // Low byte first on any machine: 0x0141 is filed as 41 01.
        bytes[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    filer->writeBytes(bytes, sizeof bytes);
}

bool HvDbSymbolTableRecord::fileInRawText(RkDbFiler* filer, wchar_t* buffer, size_t capacity) {
    uint8_t bytes[kFiledNameUnits * 2] = {};
    Vand::ErrorStatus before = filer->filerStatus();
    filer->readBytes(bytes, sizeof bytes);
    // A filer that had failed before the read counts as a failure too, and the buffer then keeps
    // its old text.
    if (before != Vand::eOk || filer->filerStatus() != Vand::eOk) return false;
    std::u16string units;
    for (int i = 0; i < kFiledNameUnits; ++i) {
        char16_t unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    copyText(buffer, capacity, platform::utf16ToWide(units).c_str());
    return true;
}

Vand::ErrorStatus HvDbSymbolTableRecord::getName(const wchar_t*& name) const {
    // Points into the record itself, so it lasts only as long as the record and shows later name
    // changes.
    name = mName;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbSymbolTableRecord::getName(wchar_t*& name) const {
    size_t length = std::wcslen(mName);
    // The copy is independent of the record, and the caller frees it with delete[].
    wchar_t* copy = new wchar_t[length + 1];
    std::wmemcpy(copy, mName, length + 1);
    name = copy;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbSymbolTableRecord::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    filer->writeInt16(kFrameVersion);
    Vand::ErrorStatus status = RkDbObject::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    fileOutRawText(filer, mName);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbSymbolTableRecord::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    int16_t version = 0;
    filer->readInt16(&version);
    if (version != kFrameVersion) return filer->filerStatus();
    Vand::ErrorStatus status = RkDbObject::fileInFields(filer);
    if (status != Vand::eOk) return status;
    // The returned flag is not needed, as the filer's status below reports a failed read.
    fileInRawText(filer, mName, kNameLength);
    return filer->filerStatus();
}
