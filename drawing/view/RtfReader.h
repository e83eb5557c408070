#pragma once

// A reader of rich-text (RTF) files for the print preview: paragraphs and
// line breaks, tabs, bold, italic, underline, strike-through, font sizes,
// colours from the colour table, paragraph alignment, and text in the code
// page of the document (\ansicpg) or of the font (\fcharset), with \'xx
// byte escapes and \uN characters (Chinese text in GBK or in Unicode).
// Pictures, objects, fields' instructions, headers, footers, tables of
// styles and fonts and every group marked \* are skipped.

#include <QString>

#include <string_view>

class QTextDocument;

namespace drawing {

// True when the bytes begin as a rich-text file ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);

// Fills `document` (emptied first) with the text and formats of the RTF
// bytes. False, with `document` empty and `error` saying why, when the bytes
// are no RTF or are damaged: groups nested deeper than 1000, unbalanced
// braces, a control word longer than 32 letters.
bool ReadRtf(std::string_view bytes, QTextDocument& document, QString* error = nullptr);

}  // namespace drawing
