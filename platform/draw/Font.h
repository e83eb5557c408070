#pragma once

#include "platform/draw/PlatformDrawExport.h"

#include <QFont>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::draw {

// Weights and character sets with the values the system passes.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_BOLD = 700;
inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t GB2312_CHARSET = 134;
inline constexpr uint8_t NONANTIALIASED_QUALITY = 3;

// A font description with the fields and conventions of the system's
// LOGFONT: a negative height is the character height (the em) in device
// units, a positive one the cell height (ascent + descent), 0 a default of
// 12; a width of 0 keeps the face's own proportions; the escapement turns
// the text by tenths of a degree counter-clockwise; the face name is GBK.
struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;  // 0: normal
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = DEFAULT_CHARSET;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName;  // GBK, at most 31 bytes are significant
};

// The description of the font a drawing context starts with: "宋体",
// character height 12, normal weight, GB2312.
PLATFORM_DRAW_API LogFont defaultLogFont();

// The installed font family that draws `gbkFace`: the face itself when it is
// installed (letters compared without case), otherwise the installed CJK
// font that stands in for the Windows faces (absent faces such as "宋体",
// "Tahoma" or "MS Shell Dlg" are drawn with it), or Qt's default family when
// even that is missing. Needs a Qt application.
PLATFORM_DRAW_API QString resolveFontFamily(std::string_view gbkFace);

// True when a family named `gbkFace` is installed (letters compared without case).
PLATFORM_DRAW_API bool isFontFamilyInstalled(std::string_view gbkFace);

// A font made from a LogFont; copies share it. A default-constructed Font is
// null and stands for "the context's default font".
class PLATFORM_DRAW_API Font {
public:
    Font() = default;
    // Makes the font; absent faces are mapped as resolveFontFamily says.
    static Font create(const LogFont& logFont);

    bool isNull() const { return !m_data; }
    // The description the font was made from.
    const LogFont& logFont() const;
    // The Qt font that draws it (pixel-sized).
    const QFont& qfont() const;
    friend bool operator==(const Font& a, const Font& b) { return a.m_data == b.m_data; }

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
};

}  // namespace platform::draw
