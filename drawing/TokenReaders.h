#pragma once

// Token and field readers of the drawing library: a data-line reader that
// skips remark lines, token readers for files and texts, and the position
// readers that the field scanner is built on. Texts are GBK bytes;
// separators are compared byte by byte.

#include <cstdio>
#include <string>

namespace drawing {

// Longest token the token readers return; longer words come out in pieces.
inline constexpr int kMaxTokenBytes = 100;

// Reads the next data line (newline kept, at most size - 1 bytes) into buf,
// skipping lines that begin with "##" or "//" (a remark line that ends the
// file is returned); an empty line, or nothing left, gives "".
void ReadDataLine(char* buf, int size, FILE* file);

// Reads the next token of the file (separated by blanks, commas and
// newlines; at most 100 bytes) into out; "" at the end. The file is left on
// the byte that ended the token.
void ReadFileToken(std::string& out, FILE* file);

// Reads the token of `text` at pos (separated by blanks and commas; at most
// 100 bytes, a longer word losing its 101st byte) into out and moves pos past
// it and its separator; "" and pos unchanged when pos lies beyond the text.
void NextTextToken(std::string& out, const char* text, int& pos);

// Reads the format directive at pos (up to and past the next comma) and
// answers its type code: s 1, d 2, l 3, f 4, * 5, g 8, the last letter
// counting; 0 with pos -1 at the end of the format (terminator or newline).
int NextFormatLetter(const char* format, int& pos);

// Reads the field of `text` at pos into out: leading blanks and tabs are
// skipped and the field ends at a comma, blank or tab (passed) or at a
// newline or the end (pos becomes -1). 1 when a field was read (an empty one
// too, before a comma), 0 when nothing is left (pos -1).
int NextTextField(std::string& out, const char* text, int& pos);

// The work folder followed by `name`, with no separator added.
std::string WorkFilePath(const char* name);

}  // namespace drawing
