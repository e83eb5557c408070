#pragma once

// The marked text block and the drawing-script writer: text outputs that go
// to a C file stream the caller opened. Numbers are written in the C locale.
// Line breaks in a caller's text are written as blanks, so a text cannot add
// commands of its own to a script.

#include <cstdio>

namespace drawing {

// Writes "\n", the begin marker, the text, the end marker and "\n"; 1.
int WriteMarkedBlock(FILE* file, const char* text);

// Writes the begin marker, the text and the end marker; 1.
int WriteMarkedInline(FILE* file, const char* text);

// Writes the marked text-style line "TextStyle=%11d %9.3f<text>"; 0 for a
// null file, else 1.
int WriteTextStyleBlock(FILE* file, const char* text, int number, float value);

// WriteTextStyleBlock with number 0 (flag set) or 255 (clear) and value 1.0; 1.
int WriteTextStyleFlag(FILE* file, const char* text, bool flag);

// "circle x,y radius".
void ScriptCircle(FILE* file, float x, float y, float radius);
// "text x,y height 0.00 text" (height with three decimals).
void ScriptText(FILE* file, float x, float y, const char* text, float height);
// "line x1,y1 x2,y2 ".
void ScriptLine(FILE* file, float x1, float y1, float x2, float y2);
// "3dface x1,y1 x2,y2 x3,y3  ".
void Script3dFace(FILE* file, float x1, float y1, float x2, float y2, float x3, float y3);
// "pline x1,y1 w width  x2,y2 ".
void ScriptWideSegment(FILE* file, float x1, float y1, float x2, float y2, float width);
// "pline x,y w width  " and "x,y " for each further point; nothing for count < 1.
void ScriptPolyline(FILE* file, int count, const float* xs, const float* ys, float width);
// "layer option name ".
void ScriptLayer(FILE* file, const char* option, const char* name);
// "color colour".
void ScriptColor(FILE* file, const char* color);
// "zoom argument".
void ScriptZoom(FILE* file, const char* argument);
// "arc c centre start end".
void ScriptArc(FILE* file, float cx, float cy, float x1, float y1, float x2, float y2);
// "text x,y height degrees text".
void ScriptTextRotated(FILE* file, float x, float y, const char* text, float height, float degrees);

// Text along the line p1→p2 at part/parts of its length, offset to the side
// by `side` text heights; nothing for parts < 1.
void ScriptTextAlongLine(FILE* file, float x1, float y1, float x2, float y2, int parts, int part, const char* text,
                         float height, int side);
// The same text turned across the line (90 degrees more).
void ScriptTextAcrossLine(FILE* file, float x1, float y1, float x2, float y2, int parts, int part,
                          const char* text, float height, int side);
// Text across the arc about c from p1 counterclockwise to the direction of
// p2, centred at part/parts of the arc; nothing for parts < 1.
void ScriptTextAlongArc(FILE* file, float cx, float cy, float x1, float y1, float x2, float y2, int parts,
                        int part, const char* text, float height, float side);

}  // namespace drawing
