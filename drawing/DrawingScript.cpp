/*
 * Writes drawing commands as lines of a CAD command script, and text blocks between fixed markers,
 * to a FILE the caller opens and closes. Numbers go through writeNumbers, which formats them in
 * the C locale, and caller text goes through writeText, which copies bytes unchanged; both do
 * nothing for a null file. The functions that place text along a line or arc first work out a
 * point and an angle, then pass them to ScriptTextRotated. Blanks act as Enter in such scripts, so
 * the trailing and doubled blanks in the formats belong to the commands.
 */
#include "drawing/DrawingScript.h"

#include "drawing/NumericLocale.h"
#include "drawing/PlaneGeometry.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <numbers>
#include <string>

namespace drawing {

namespace {

constexpr char kBeginMarker[] = "%%%[TarnelScript%%%";
constexpr char kEndMarker[] = "%%%TarnelScript]%%%";
constexpr double kPi = std::numbers::pi;

// A caller's text with its line breaks turned into blanks.
std::string oneLine(const char* text) {
    // Commands end at a line break, so one inside a text would cut it short and leave the rest to
    // be read as a new command.
    std::string line = text ? text : "";
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

void writeNumbers(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

void writeNumbers(FILE* file, const char* format, ...) {
    if (file == nullptr) return;
    // With a decimal comma, 1.50,2.00 would come out as 1,50,2,00 and the coordinates could not be
    // told apart.
    ScopedCLocale cLocale;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
}

void writeText(FILE* file, const std::string& text) {
    // Written without a format, so a percent sign in the text stays as it is.
    if (file != nullptr) std::fwrite(text.data(), 1, text.size(), file);
}

// The insertion point and angle of a text at part/parts along p1→p2, offset
// across the line by the side.
void pointAlongLine(float x1, float y1, float x2, float y2, int parts, int part, float height, int side, float* x,
                    float* y, float* angle) {
    *angle = LineAngle2f(x1, y1, x2, y2);
    float length = Distance2f(x1, y1, x2, y2);
    // parts must not be 0; the callers check that. part is not limited: a line of length 100 with
    // parts = 4 gives u = 25 for part 1 and 125 for part 5.
    float u = length * float(part) / float(parts);
    float v = height * float(side) * 1.2f;
    // The extra 0.2 widens the gap on the chosen side, and side 0 counts as positive: height 10
    // gives v = 14 for side 1, 2 for side 0 and -14 for side -1.
    v = side < 0 ? v - 0.2f * height : v + 0.2f * height;
    RotatePoint2f(-*angle, &u, &v);
    *x = u + x1;
    *y = v + y1;
}

}  // namespace

int WriteMarkedBlock(FILE* file, const char* text) {
    writeText(file, std::string("\n") + kBeginMarker + (text ? text : "") + kEndMarker + "\n");
    return 1;
}

int WriteMarkedInline(FILE* file, const char* text) {
    writeText(file, std::string(kBeginMarker) + (text ? text : "") + kEndMarker);
    return 1;
}

int WriteTextStyleBlock(FILE* file, const char* text, int number, float value) {
    if (file == nullptr) return 0;
    char numbers[64];
    {
        ScopedCLocale cLocale;
        // The widths are minimums: the prefix takes 31 characters until a number outgrows its
        // field, and the text follows with no separator.
        std::snprintf(numbers, sizeof numbers, "TextStyle=%11d %9.3f", number, double(value));
    }
    WriteMarkedInline(file, (numbers + std::string(text ? text : "")).c_str());
    return 1;
}

int WriteTextStyleFlag(FILE* file, const char* text, bool flag) {
    // A true flag is written as 0 and a false one as 255.
    WriteTextStyleBlock(file, text, flag ? 0 : 255, 1.0f);
    return 1;
}

void ScriptCircle(FILE* file, float x, float y, float radius) {
    writeNumbers(file, "circle %.2f,%.2f %.2f\n", x, y, radius);
}

void ScriptText(FILE* file, float x, float y, const char* text, float height) {
    writeNumbers(file, "text %.2f,%.2f %.3f %.2f ", x, y, height, 0.0);
    writeText(file, oneLine(text) + "\n");
}

void ScriptLine(FILE* file, float x1, float y1, float x2, float y2) {
    writeNumbers(file, "line %.2f,%.2f %.2f,%.2f \n", x1, y1, x2, y2);
}

void Script3dFace(FILE* file, float x1, float y1, float x2, float y2, float x3, float y3) {
    // The second blank leaves the fourth corner empty, which makes the face a triangle, and the
    // line end closes the command.
    writeNumbers(file, "3dface %.2f,%.2f %.2f,%.2f %.2f,%.2f  \n", x1, y1, x2, y2, x3, y3);
}

void ScriptWideSegment(FILE* file, float x1, float y1, float x2, float y2, float width) {
    // The doubled blank after the width accepts the same value as the end width.
    writeNumbers(file, "pline %.2f,%.2f w %.2f  %.2f,%.2f \n", x1, y1, width, x2, y2);
}

void ScriptPolyline(FILE* file, int count, const float* xs, const float* ys, float width) {
    if (count < 1 || xs == nullptr || ys == nullptr) return;
    writeNumbers(file, "pline %.2f,%.2f w %.2f  ", xs[0], ys[0], width);
    for (int i = 1; i < count; ++i) writeNumbers(file, "%.2f,%.2f ", xs[i], ys[i]);
    writeText(file, "\n");
}

void ScriptLayer(FILE* file, const char* option, const char* name) {
    writeText(file, "layer " + oneLine(option) + " " + oneLine(name) + " " + "\n");
}

void ScriptColor(FILE* file, const char* color) { writeText(file, "color " + oneLine(color) + "\n"); }

void ScriptZoom(FILE* file, const char* argument) { writeText(file, "zoom " + oneLine(argument) + "\n"); }

void ScriptArc(FILE* file, float cx, float cy, float x1, float y1, float x2, float y2) {
    writeNumbers(file, "arc c %.2f,%.2f %.2f,%.2f %.2f,%.2f\n", cx, cy, x1, y1, x2, y2);
}

void ScriptTextRotated(FILE* file, float x, float y, const char* text, float height, float degrees) {
    writeNumbers(file, "text %.2f,%.2f %.2f %.2f ", x, y, height, degrees);
    writeText(file, oneLine(text) + "\n");
}

void ScriptTextAlongLine(FILE* file, float x1, float y1, float x2, float y2, int parts, int part, const char* text,
                         float height, int side) {
    if (parts < 1) return;
    float x, y, a;
    pointAlongLine(x1, y1, x2, y2, parts, part, height, side, &x, &y, &a);
    ScriptTextRotated(file, x, y, text, height, float(a * 180.0 / kPi));
}

void ScriptTextAcrossLine(FILE* file, float x1, float y1, float x2, float y2, int parts, int part,
                          const char* text, float height, int side) {
    if (parts < 1) return;
    float x, y, a;
    pointAlongLine(x1, y1, x2, y2, parts, part, height, side, &x, &y, &a);
    // Same point as in ScriptTextAlongLine, with the text turned a quarter circle from the line.
    ScriptTextRotated(file, x, y, text, height, float(a * 180.0 / kPi + 90));
}

void ScriptTextAlongArc(FILE* file, float cx, float cy, float x1, float y1, float x2, float y2, int parts,
                        int part, const char* text, float height, float side) {
    if (parts < 1) return;
    // The radius comes from the first point alone; the second supplies just its angle.
    float r = Distance2f(cx, cy, x1, y1);
    float a1 = LineAngle2f(cx, cy, x1, y1);
    float a2 = LineAngle2f(cx, cy, x2, y2);
    // Keeps the sweep in the direction of growing angles: from 270 to 90 degrees becomes 270 to
    // 450, so part 1 of 2 lies at 360.
    if (a1 > a2) a2 = float(a2 + 2 * kPi);
    float a = a1 + (a2 - a1) * float(part) / float(parts);
    // A positive side moves towards the centre: r = 100 and height 10 give 86 for side 1 and 114
    // for side -1.
    float d = r - height * side * 1.2f;
    d = side >= 0 ? d - 0.2f * height : d + 0.2f * height;
    float baseX = cx + d * std::cos(a), baseY = cy + d * std::sin(a);
    // Half the estimated text width, at 0.75 of the height per byte: 4 bytes at height 10 give 15.
    // The start point moves back by this much against the writing direction, which centres the
    // text on the angle.
    float w = float(std::strlen(text ? text : "")) * height * 0.75f / 2;
    float startX = baseX + w * std::cos(float(a + 3 * kPi / 2));
    float startY = baseY + w * std::sin(float(a + 3 * kPi / 2));
    ScriptTextRotated(file, startX, startY, text, height, float(a * 180.0 / kPi + 90));
}

}  // namespace drawing
