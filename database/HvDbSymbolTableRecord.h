#pragma once

#include "database/RkDbObject.h"

class KtString;

// A named record of a symbol table. Names compare without regard to the case
// of ASCII letters; only the first 127 characters survive filing.
class MUROVANTEX_API HvDbSymbolTableRecord : public RkDbObject {
    HVRX_DECLARE_MEMBERS(HvDbSymbolTableRecord)

public:
    // Characters of the name buffer, NUL included.
    static constexpr int kNameLength = 256;
    // UTF-16 units of the name that are filed (256 bytes).
    static constexpr int kFiledNameUnits = 128;
    // The version of the record frame.
    static constexpr int16_t kFrameVersion = 1;

    ~HvDbSymbolTableRecord() override = default;

    // Copies the name, cut to 255 characters; null is the empty name. eOk.
    Vand::ErrorStatus setName(const wchar_t* name);
    // The record's own name buffer. eOk.
    Vand::ErrorStatus getName(const wchar_t*& name) const;
    // A new copy of the name (free it with delete[]). eOk.
    Vand::ErrorStatus getName(wchar_t*& name) const;
    // Not offered: eNameQueryAnswer.
    Vand::ErrorStatus getName(KtString&) const { return Vand::eNameQueryAnswer; }
    // The name.
    const wchar_t* name() const { return mName; }
    // The saved flag: filed when the table's save-all flag is off.
    bool saved() const { return mSaved; }
    void saved(bool value) { mSaved = value; }
    // True; does nothing.
    bool relevance() { return true; }
    bool isResolved() const { return false; }
    bool isDependent() const { return false; }

    // The record frame: int16 1, the object fields, 256 bytes of name.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Reads the frame; only version 1 is known (other versions read nothing more).
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

    // True when the two names are equal, ASCII letters compared without regard to case.
    static bool namesEqual(const wchar_t* first, const wchar_t* second);

    // Writes the first 128 UTF-16 units of `text` as 256 raw bytes (zeros after the text).
    static void fileOutRawText(RkDbFiler* filer, const wchar_t* text);
    // Reads 256 raw bytes into `buffer` of `capacity` characters; false (buffer
    // unchanged) when the data ends early.
    static bool fileInRawText(RkDbFiler* filer, wchar_t* buffer, size_t capacity);
    // Copies `text` into `buffer` of `capacity` characters, cut to fit; null is the empty text.
    static void copyText(wchar_t* buffer, size_t capacity, const wchar_t* text);

protected:
    HvDbSymbolTableRecord() = default;

private:
    wchar_t mName[kNameLength] = {};
    bool mSaved = false;
};
