#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

// Text alignments in the scene's numbering: left/centre/right with top,
// centre, bottom, base line and bottom base line.
enum TextAlignEnumOsg : int {
    kLeftTop = 0, kLeftCenter, kLeftBottom, kCenterTop, kCenterCenter, kCenterBottom, kRightTop, kRightCenter,
    kRightBottom, kLeftBaseLine, kCenterBaseLine, kRightBaseLine, kLeftBottomBaseLine, kCenterBottomBaseLine,
    kRightBottomBaseLine
};

// A text placed in the scene. Position and alignment are not filed.
class SOLIDPARTS_API HvSpText : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpText)

public:
    static constexpr int16_t kVersion = 1;
    static constexpr size_t kFontUnits = 15;
    static constexpr size_t kContentUnits = 253;

    // Empty font and content, size 0, at the origin, aligned left on the base line.
    HvSpText();
    HvSpText(const HvSpText& other);
    HvSpText& operator=(const HvSpText& other);
    ~HvSpText() override = default;

    const wchar_t* FontName() const { return mFontName; }
    // Marks the object changed and copies at most 14 characters of the name.
    void FontName(const wchar_t* name);
    short FontSize() const { return mSize; }
    void FontSize(short size);
    const wchar_t* ConText() const { return mContent; }
    // Copies at most 252 characters of the content.
    void ConText(const wchar_t* content);
    RkGePoint Position() const { return mPosition; }
    void setPos(const RkGePoint& position);
    TextAlignEnumOsg TextType() const { return mAlignment; }
    void TextType(TextAlignEnumOsg alignment);

    // The text at its position; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // Longer stored texts are cut to the fields.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // The standard entity tool tip; true.
    bool subgetToolTip(wchar_t* text) override;
    // True, the extents left as they are.
    bool subGetBounds(RkDbExtents& extents) const override;

private:
    void copyFields(const HvSpText& other);

    wchar_t mFontName[kFontUnits] = {};
    int16_t mSize = 0;
    wchar_t mContent[kContentUnits] = {};
    RkGePoint mPosition;
    TextAlignEnumOsg mAlignment = kLeftBaseLine;
};
