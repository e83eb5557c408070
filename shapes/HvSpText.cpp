/*
 * Keeps a text with its font name, size, content, position and alignment, and hands all five to
 * the scene when drawn. The font name and content live in fixed arrays that the setters, copying
 * and reading fill through setWideField. Filing puts font name, size and content behind the shape
 * header, and reading must follow the same order.
 */
#include "shapes/HvSpText.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFiler.h"
#include "shapes/ShapeFiling.h"

#include <cwchar>
#include <string>

HVRX_DEFINE_CONCRETE_CLASS(HvSpText, HvShapeSymbol, 1)

namespace {

// Reads through a temporary string and asks for at most units - 1 characters, which leaves room
// for the closing zero: 14 for the font name, 252 for the content.
void readWide(RkDbFiler* filer, wchar_t* field, size_t units) {
    std::wstring text;
    filer->readString(text, units - 1);
    shapefiling::setWideField(field, units, text.c_str());
}

}  // namespace

HvSpText::HvSpText() = default;

HvSpText::HvSpText(const HvSpText& other) : HvShapeSymbol() { copyFields(other); }

HvSpText& HvSpText::operator=(const HvSpText& other) {
    if (this != &other) copyFields(other);
    return *this;
}

// Shared by the copy constructor and the assignment; it also carries position and alignment, which
// a filed record would lose.
void HvSpText::copyFields(const HvSpText& other) {
    shapefiling::copyShapeBase(*this, other);
    shapefiling::setWideField(mFontName, kFontUnits, other.mFontName);
    mSize = other.mSize;
    shapefiling::setWideField(mContent, kContentUnits, other.mContent);
    mPosition = other.mPosition;
    mAlignment = other.mAlignment;
}

void HvSpText::FontName(const wchar_t* name) {
    assertWriteEnabled(1, 1);
    shapefiling::setWideField(mFontName, kFontUnits, name);
}

void HvSpText::FontSize(short size) {
    assertWriteEnabled(1, 1);
    mSize = size;
}

void HvSpText::ConText(const wchar_t* content) { shapefiling::setWideField(mContent, kContentUnits, content); }

void HvSpText::setPos(const RkGePoint& position) {
    assertWriteEnabled(1, 1);
    mPosition = position;
}

void HvSpText::TextType(TextAlignEnumOsg alignment) {
    assertWriteEnabled(1, 1);
    mAlignment = alignment;
}

int HvSpText::subWorldDraw(RkGiWorldDraw* draw) {
    draw->worldGeometry()->text(mFontName, mSize, mContent, mAlignment, mPosition);
    return 1;
}

bool HvSpText::subgetToolTip(wchar_t* text) {
    RkDbEntity::subgetToolTip(text);
    return true;
}

bool HvSpText::subGetBounds(RkDbExtents&) const { return true; }

Vand::ErrorStatus HvSpText::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writeString(mFontName);
    filer->writeInt16(mSize);
    filer->writeString(mContent);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpText::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    // Position and alignment are not in the record, so they keep the values the object had before
    // the read.
    if (version == 1) {
        readWide(filer, mFontName, kFontUnits);
        filer->readInt16(&mSize);
        readWide(filer, mContent, kContentUnits);
    }
    return filer->filerStatus();
}
