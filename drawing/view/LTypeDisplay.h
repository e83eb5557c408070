#pragma once

// LTypeDisplay: a display linetype on one straight segment. Its pattern,
// with embedded texts, comes from "support/acad.lin" in the folder of the
// module that holds this code (never from the working folder). Pattern
// numbers: > 0 a dash, < 0 a gap, integer part 0 a dot (one pixel), and the
// marker −1e6 for the place of the next text insert. Built, loaded, drawn
// and dropped for one segment; drawing scales the pattern in place.

#include "drawing/view/CFCoor.h"
#include "platform/draw/DrawContext.h"

#include <string>
#include <vector>

namespace drawing {

// One text insert of a display linetype.
struct TextIns {
    std::string text;   // at most 99 bytes
    std::string style;  // kept, not used for drawing
    float R = 0.0f;     // rotation relative to the line, degrees
    float A = 0.0f;     // kept, not used for drawing
    float S = 1.0f;     // height, drawing units
    float X = 0.0f;     // offset along the line
    float Y = 0.0f;     // offset across the line
};

// Splits text at separator into trimmed pieces (the rest after a separator
// trimmed on the left when trimRestLeft); 0 and no pieces for a blank text.
int SplitTextBy(const std::string& text, char separator, std::vector<std::string>& pieces, int trimRestLeft);

class LTypeDisplay {
public:
    static constexpr float kInsertMarker = -1000000.0f;
    static constexpr size_t kMaxPattern = 100;

    LTypeDisplay(float x1, float y1, float x2, float y2, float entityScale, float drawingScale,
                 platform::draw::ColorRef colour);

    // Reads the pattern of `name` ("bzhjcx" reads "bzhjcx2"); 1 when found.
    // A missing file is reported once per process and path (301); a name
    // not in the file with a note (0). Without a pattern the line is solid.
    int Load(const char* name);
    // Draws the segment shifted by (dx, dy) on g_clipDC's context through
    // coor, then sets g_clipDC's pen style to 0.
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, float dx, float dy);
    // One view-plane segment with the loaded pattern: 0 when it is shorter
    // than 1e-5 pixels, else 1.
    int DrawLine(float x1, float y1, float x2, float y2);

    // The file the patterns are read from.
    static std::string FilePath();

    float start[2];
    float end[2];
    float entityScale;
    float drawingScale;
    CFCoor* coor = nullptr;
    platform::draw::ColorRef colour;
    std::string name;            // at most 199 bytes
    std::vector<float> pattern;  // at most kMaxPattern numbers
    std::vector<TextIns> inserts;

private:
    void solidLine(float x1, float y1, float x2, float y2) const;
    // The stretch [from, to] of the segment (lengths along it) that lies on
    // or near the device; false when none does.
    bool visibleStretch(float x1, float y1, float x2, float y2, float len, float* from, float* to) const;
    void drawInsert(const TextIns& insert, float bx, float by, float angle) const;
    void readPattern(std::string text);
};

class ACAD_ENTITY;

// A straight segment of an entity whose linetype is a display linetype:
// pen style from the entity, pattern of the entity's linetype name, drawn
// shifted by (dx, dy).
void DrawDisplayLinetypeSegment(const ACAD_ENTITY& entity, platform::draw::DrawContext* dc, CFCoor* coor, double x1,
                                double y1, double x2, double y2, double ltScale, platform::draw::ColorRef colour,
                                double dx, double dy);

}  // namespace drawing
