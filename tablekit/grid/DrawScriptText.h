#pragma once

#include "platform/draw/DrawContext.h"

#include <string>

namespace tablekit {

// Draws or measures a cell text with the kit's markup for subscripts and
// superscripts (GBK bytes, marks only outside double-byte characters):
// "`" starts a subscript run and "^" a superscript run, both in a font 3/4
// the height of the normal one; "~" ends the open run (elsewhere it is a
// literal); a doubled "`" or "^" is one literal mark; a line feed ends a
// line (and any open run). A subscript sits with its bottom on the bottom of
// the text before it, a superscript with its top on the top of the line.
// With bDraw 0 nothing is drawn. The context's font, text colour and
// background mode are set while it works and restored afterwards. Answers
// the width of the widest line (at least the width of one full-width
// character) by the sum of the line heights (an empty line is as high as a
// full-width character); (0, 0) for an empty text or a null context.
platform::draw::Size DrawScriptText(platform::draw::DrawContext* pDC, int x, int y, std::string text,
                                    platform::draw::ColorRef color, const platform::draw::LogFont* pLogFont,
                                    int bDraw);

}  // namespace tablekit
