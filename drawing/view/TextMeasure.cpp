/*
 * Decides whether a text style is drawn with a Windows face or with the stroke fonts, and measures
 * text accordingly. MeasureTextWidth looks the style up, lets StyleTrueTypeFace choose, then asks
 * either the GdipTextDrawer estimate or g_textEngine. The choice depends on the fonts g_textEngine
 * holds at that moment, so one style can measure differently before and after LoadShxFonts.
 */
#include "drawing/view/TextMeasure.h"

#include "drawing/model/AcadEntity.h"
#include "drawing/model/AcadTable.h"
#include "drawing/model/Dxf.h"
#include "drawing/view/GdipTextDrawer.h"
#include "drawing/view/TextEngine.h"

#include "platform/os/TextCodec.h"

#include <cmath>

namespace drawing {

namespace {

// The Windows faces a text style can name, in the order they are matched.
constexpr const char* kStyleWindowsFaces[] = {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312"};

// ASCII letters upper-cased; the second byte of a GBK character is kept.
std::string upperAsciiGbk(const std::string& gbk) {
    std::string upper = gbk;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const auto byte = static_cast<unsigned char>(upper[i]);
        // A GBK trail byte can fall in the range a to z, so the pair is stepped over whole;
        // upper-casing it would turn it into another character.
        if (platform::isGbkLeadByte(byte) && i + 1 < upper.size()) {
            ++i;
        } else if (byte >= 'a' && byte <= 'z') {
            upper[i] = char(byte - 'a' + 'A');
        }
    }
    return upper;
}

}  // namespace

int HasDoubleByteChar(const char* text) {
    for (const char* c = text; c != nullptr && *c != 0; ++c) {
        if (static_cast<unsigned char>(*c) >= 161) return 1;
    }
    return 0;
}

int LoadShxFonts(std::string folder) {
    // Both results are dropped: a font already held is kept, so another folder takes effect only
    // after UnloadFonts.
    g_textEngine.LoadShxFont(folder.c_str(), "TXT.SHX");
    g_textEngine.LoadBigFont(folder.c_str(), "HZTXT.SHX");
    return 1;
}

int StyleTrueTypeFace(const ACAD_STYLE* style, std::string* face) {
    const std::string fontFile = upperAsciiGbk(style != nullptr ? style->fontFile : std::string());
    std::string chosen = kStyleWindowsFaces[0];
    int result = -1;
    for (const char* candidate : kStyleWindowsFaces) {
        if (fontFile == candidate) {
            chosen = candidate;
            result = 1;
            break;
        }
    }
    // Without a matching face the stroke fonts win only when both are held; otherwise the first
    // face stands in and the result is 1.
    if (result < 0) result = (g_textEngine.IsShxFontLoaded() && g_textEngine.IsBigFontLoaded()) ? 0 : 1;
    if (face != nullptr) *face = chosen;
    return result;
}

float MeasureTextWidth(DXF* drawing, const char* text, float height, float widthFactor, const char* styleName) {
    if (text == nullptr) return 0.0f;
    // A negative width factor measures like its positive counterpart.
    const float w = std::fabs(widthFactor);
    const ACAD_STYLE* style = nullptr;
    if (styleName != nullptr) {
        ACAD_ENTITY lookup;
        lookup.owner = drawing;
        style = lookup.FindStyle(styleName);
    }
    if (style != nullptr && StyleTrueTypeFace(style, nullptr) == 1) {
        return float(GdipTextDrawer::Instance(GdipTextDrawer::Holder)
                         ->EstimateTextWidth(height, w, style->fontFile.c_str(), text));
    }
    return HasDoubleByteChar(text) ? g_textEngine.TextWidthBig(text, height, w) : g_textEngine.TextWidth(text, height, w);
}

}  // namespace drawing
