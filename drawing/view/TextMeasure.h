#pragma once

// Text widths of a drawing's text styles and the choice between a Windows
// font and the stroke fonts, shared by the drawing model and the drawing
// window. Texts and names are GBK.

#include <string>

namespace drawing {

class ACAD_STYLE;
class DXF;

// Width in drawing units of the text in the drawing's style `styleName`
// (none: the stroke fonts): the vector-text estimate for a style drawn with a
// Windows font, else the stroke-font width (0 while those fonts are not
// loaded). A style the drawing lacks is reported ("找不到字型%s!") and the
// stroke fonts measure. 0 for a null text.
float MeasureTextWidth(DXF* drawing, const char* text, float height, float widthFactor, const char* styleName);

// 1 when some byte of the text is 161 or more, else 0.
int HasDoubleByteChar(const char* text);

// Loads folder + "TXT.SHX" and folder + "HZTXT.SHX" (the folder ends with
// its separator) into the module's text engine; always 1.
int LoadShxFonts(std::string folder);

// Writes the Windows face that draws the style into *face: the face its font
// file names (letters compared without case, GBK-aware), else "宋体". 1 when
// the style is drawn with that face; 0 when it is drawn with the stroke
// fonts (its font file names none of the four faces and both stroke fonts
// are loaded).
int StyleTrueTypeFace(const ACAD_STYLE* style, std::string* face);

}  // namespace drawing
