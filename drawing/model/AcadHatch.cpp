/*
 * Keeps a hatch in memory, reads it from DXF, writes it back at two precisions, and builds its
 * pattern and boundary from a pattern file or from caller data. Reading is a chain of readers on
 * one shared cursor: the record loop hands it to the boundary, which hands it to an edge or the
 * polyline, and a nested reader stops in front of the first pair that belongs to its caller. The
 * stop codes of the levels therefore have to fit together. A hatch whose plane faces straight down
 * is converted to world coordinates once its whole record is read. Writing walks the same
 * structure, and bit 2 of the path type chooses between polyline and edges.
 */
#include "drawing/model/AcadHatch.h"

#include "drawing/DlgPrompt.h"
#include "drawing/NumericLocale.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/TextLists.h"
#include "drawing/model/DxfLineIo.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace drawing {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reads the next pair, remembering where it started; false (cursor set back)
// at the record's end or at one of the stop codes, and at the end of the text.
bool nextPair(DxfReader& in, int32_t& code, std::string_view& value, std::initializer_list<int32_t> stops) {
    // The stop pair must be met again by the calling loop: after a line edge, the 72 of the next
    // edge is put back here and then read by the boundary as a new edge type. If the read itself
    // fails, the cursor is not set back.
    std::size_t mark = in.Tell();
    if (!in.ReadPair(code, value)) return false;
    bool stop = EndsDxfRecord(code);
    for (int32_t s : stops) stop = stop || code == s;
    if (stop) {
        in.Seek(mark);
        return false;
    }
    return true;
}

// The copy is needed because strtoul wants a terminating null, which a string_view does not
// promise. Text that does not start with a hexadecimal number gives 0.
uint32_t hexValue(std::string_view value) {
    const std::string text(value);
    return uint32_t(std::strtoul(text.c_str(), nullptr, 16));
}

// Skips the groups of an edge this model does not read, up to the next edge.
void skipEdge(DxfReader& in) {
    int32_t code = kDxfNoCode;
    std::string_view value;
    // 72 opens the next edge and 97 the path's source handles, so both stay unread for the
    // boundary reader. The loop has no body because nextPair itself moves the cursor.
    while (nextPair(in, code, value, {72, 97})) {
    }
}

// Skips a spline edge. Files of AutoCAD 2010 and later end it with its fit
// data: a 97 with the number of fit points, the points (11, 21) and the end
// tangents (12, 22, 13, 23). Earlier files have none, and the 97 after the
// edge is then the path's count of source handles. A 97 followed by a fit
// point, a tangent, the next edge or another 97 is the edge's own.
void skipSplineEdge(DxfReader& in) {
    skipEdge(in);
    int32_t code = kDxfNoCode;
    std::string_view value;
    const std::size_t mark = in.Tell();
    if (!in.ReadPair(code, value) || code != 97) {
        in.Seek(mark);
        return;
    }
    const std::size_t afterCount = in.Tell();
    // The pair after the count decides. A 97 of 2 followed by an 11 is fit data, and a 97 of 0
    // followed by another 97 is an empty fit count; but a 97 of 1 followed by a 330 counts source
    // handles and goes back unread.
    const bool fitData = in.ReadPair(code, value) && (code == 11 || code == 12 || code == 13 || code == 72 ||
                                                      code == 97);
    if (!fitData) {
        in.Seek(mark);
        return;
    }
    // Only the pair read as a look-ahead is put back. The count stays consumed, because the
    // boundary reader would take it for the path's source handles and end the edges there.
    in.Seek(afterCount);
    auto isFitGroup = [](int32_t group) { return group == 11 || group == 21 || group == 12 || group == 22 ||
                                                 group == 13 || group == 23; };
    for (;;) {
        const std::size_t at = in.Tell();
        if (!in.ReadPair(code, value)) return;
        if (!isFitGroup(code)) {
            in.Seek(at);
            return;
        }
    }
}

// The first field of a pattern-file line: leading blanks and tabs skipped,
// ended by a comma, blank, tab or the line end.
std::string firstField(const std::string& line) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    // A header such as "*NAME, description" gives "*NAME". A line that begins with a comma gives
    // an empty field.
    std::size_t end = line.find_first_of(", \t\r\n", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// ---- edges ------------------------------------------------------------------

int HATCH_EDGE_DATA::ReadDxf(DxfReader&) { return 1; }
// The answer is 1 although nothing is written, the same as for the edge kinds that do write.
int HATCH_EDGE_DATA::WriteR12(DxfWriter&) { return 1; }
int HATCH_EDGE_DATA::WriteR2000(DxfWriter&) { return 1; }

// The boundary reader has already taken the 72 with the edge type, so only the coordinates are
// left. They are zeroed first: one that is missing from the record reads as 0, not as a value of
// an earlier read.
int HATCH_LINE_EDGEDATA::ReadDxf(DxfReader& in) {
    startX = startY = endX = endY = 0;
    int32_t code = kDxfNoCode;
    std::string_view value;
    while (nextPair(in, code, value, {72, 97})) {
        if (code == 10)
            startX = DxfReal(value);
        else if (code == 20)
            startY = DxfReal(value);
        else if (code == 11)
            endX = DxfReal(value);
        else if (code == 21)
            endY = DxfReal(value);
    }
    return 1;
}

int HATCH_LINE_EDGEDATA::Write(DxfWriter& out, int decimals) {
    out.Int(" 72", edgeType);
    out.Real(" 10", startX, decimals);
    out.Real(" 20", startY, decimals);
    out.Real(" 11", endX, decimals);
    out.Real(" 21", endY, decimals);
    return 1;
}
// The number of decimals is the only difference between the two forms, 2 for R12 and 6 for R2000.
// HATCH_BOUNDARY_DATA::Write depends on this pairing when it picks the method to call.
int HATCH_LINE_EDGEDATA::WriteR12(DxfWriter& out) { return Write(out, 2); }
int HATCH_LINE_EDGEDATA::WriteR2000(DxfWriter& out) { return Write(out, 6); }

// Works like the line edge: it starts behind the 72, ignores codes it does not know and leaves the
// next 72 or 97 unread. Angles are kept in degrees as the file gives them, which mirroredAngle
// relies on.
int HATCH_ARC_EDGEDATA::ReadDxf(DxfReader& in) {
    centreX = centreY = radius = startAngle = endAngle = 0;
    counterClockwise = 0;
    int32_t code = kDxfNoCode;
    std::string_view value;
    while (nextPair(in, code, value, {72, 97})) {
        if (code == 10)
            centreX = DxfReal(value);
        else if (code == 20)
            centreY = DxfReal(value);
        else if (code == 40)
            radius = DxfReal(value);
        else if (code == 50)
            startAngle = DxfReal(value);
        else if (code == 51)
            endAngle = DxfReal(value);
        else if (code == 73)
            counterClockwise = uint8_t(DxfInt(value));
    }
    return 1;
}

int HATCH_ARC_EDGEDATA::Write(DxfWriter& out, int decimals) {
    out.Int(" 72", edgeType);
    out.Real(" 10", centreX, decimals);
    out.Real(" 20", centreY, decimals);
    out.Real(" 40", radius, decimals);
    out.Real(" 50", startAngle, decimals);
    out.Real(" 51", endAngle, decimals);
    out.Int(" 73", counterClockwise);
    return 1;
}
int HATCH_ARC_EDGEDATA::WriteR12(DxfWriter& out) { return Write(out, 2); }
int HATCH_ARC_EDGEDATA::WriteR2000(DxfWriter& out) { return Write(out, 6); }

int HATCH_ELLIPSE_EDGEDATA::Write(DxfWriter& out, int decimals) {
    out.Int(" 72", edgeType);
    out.Real(" 10", centreX, decimals);
    out.Real(" 20", centreY, decimals);
    out.Real(" 11", majorX, decimals);
    out.Real(" 21", majorY, decimals);
    out.Real(" 40", ratio, decimals);
    out.Real(" 50", startAngle, decimals);
    out.Real(" 51", endAngle, decimals);
    out.Int(" 73", counterClockwise);
    return 1;
}
int HATCH_ELLIPSE_EDGEDATA::WriteR12(DxfWriter& out) { return Write(out, 2); }
int HATCH_ELLIPSE_EDGEDATA::WriteR2000(DxfWriter& out) { return Write(out, 6); }

int HATCH_SPLINE_EDGEDATA::Write(DxfWriter& out, int decimals) {
    out.Int(" 72", edgeType);
    out.Int(" 94", degree);
    out.Int(" 73", int32_t(rational));
    out.Int(" 74", int32_t(periodic));
    out.Int(" 95", knotCount);
    const std::size_t n = std::min(values.size(), std::size_t(std::max(controlCount, 0)));
    out.Int(" 96", int32_t(n));
    for (std::size_t i = 0; i < n; ++i) out.Real(" 40", values[i], decimals);
    out.Real(" 10", x, decimals);
    out.Real(" 20", y, decimals);
    return 1;
}
int HATCH_SPLINE_EDGEDATA::WriteR12(DxfWriter& out) { return Write(out, 2); }
int HATCH_SPLINE_EDGEDATA::WriteR2000(DxfWriter& out) { return Write(out, 6); }

// ---- polyline path, boundary, pattern lines ---------------------------------

void HATCH_POLYLINE_DATA::Reset() {
    hasBulge = isClosed = vertexCount = 0;
    x.clear();
    y.clear();
    bulge.clear();
}

// Called by the boundary after it has consumed the 72 with the bulge flag. It runs to the 97 of
// the source handles; a 72 is no stop here, unlike in the edge readers.
int HATCH_POLYLINE_DATA::ReadDxf(DxfReader& in) {
    Reset();
    int32_t code = kDxfNoCode;
    std::string_view value;
    while (nextPair(in, code, value, {97})) {
        if (code == 72) {
            hasBulge = DxfInt(value);
        } else if (code == 73) {
            isClosed = DxfInt(value);
        } else if (code == 93) {
            // From the 93 on, only vertex groups count, so the closed flag has to come before it,
            // as Write puts it. This loop leaves the 97 unread and the outer loop then ends on the
            // same pair.
            while (nextPair(in, code, value, {97})) {
                if (code == 10)
                    x.push_back(DxfReal(value));
                else if (code == 20)
                    y.push_back(DxfReal(value));
                else if (code == 42)
                    bulge.push_back(DxfReal(value));
            }
        }
        if (in.AtEnd()) break;
    }
    // The count is what was read: whole vertices, a bulge for each.
    const std::size_t n = std::min(x.size(), y.size());
    // An x without its y is dropped: 4 x values and 3 y values leave 3 vertices. Bulges are cut or
    // filled with 0 to the same length, so the three lists can share one index.
    x.resize(n);
    y.resize(n);
    bulge.resize(n, 0.0);
    vertexCount = int32_t(n);
    return 1;
}

int HATCH_POLYLINE_DATA::Write(DxfWriter& out, int decimals) const {
    // The smallest of the three sizes keeps the indexing in range even if the count and the lists
    // were set separately. A negative count is taken as 0, since the cast to size_t would
    // otherwise make it huge.
    const std::size_t n = std::min({std::size_t(std::max(vertexCount, 0)), x.size(), y.size()});
    out.Int(" 72", hasBulge);
    out.Int(" 73", isClosed);
    out.Int(" 93", int32_t(n));
    for (std::size_t i = 0; i < n; ++i) {
        out.Real(" 10", x[i], decimals);
        out.Real(" 20", y[i], decimals);
        // With the bulge flag off the 42 groups are left out altogether; with it on, each vertex
        // gets one, 0 where the list is too short.
        if (hasBulge != 0) out.Real(" 42", i < bulge.size() ? bulge[i] : 0.0, decimals);
    }
    return 1;
}

HATCH_BOUNDARY_DATA& HATCH_BOUNDARY_DATA::operator=(const HATCH_BOUNDARY_DATA& other) {
    // Without this test a self-assignment would destroy the edges in the clear below before they
    // could be cloned.
    if (&other == this) return *this;
    pathType = other.pathType;
    edgeCount = other.edgeCount;
    sourceCount = other.sourceCount;
    sourceHandles = other.sourceHandles;
    polyline = other.polyline;
    edges.clear();
    // The edges are owned through unique_ptr and cannot be shared, so each is cloned. Source and
    // copy can then be changed or destroyed independently.
    for (const auto& edge : other.edges) edges.push_back(edge->Clone());
    return *this;
}

void HATCH_BOUNDARY_DATA::Clear() {
    pathType = edgeCount = sourceCount = 0;
    sourceHandles.clear();
    edges.clear();
}

// Takes everything from the 92 up to the 75, which is the hatch style and belongs to ACAD_HATCH. A
// 72 met at this level is the bulge flag of a polyline path; in an edge path the 93 comes first
// and its loop consumes the 72 groups as edge types.
int HATCH_BOUNDARY_DATA::ReadDxf(DxfReader& in) {
    Clear();
    int32_t code = kDxfNoCode;
    std::string_view value;
    while (nextPair(in, code, value, {75})) {
        if (code == 92) {
            pathType = DxfInt(value);
        } else if (code == 72) {
            // The flag is held back and stored after the call because the polyline reader begins
            // with a Reset, which would wipe it. The number also has to be taken before the call
            // moves the cursor on.
            const int32_t bulgeFlag = DxfInt(value);
            polyline.ReadDxf(in);
            polyline.hasBulge = bulgeFlag;
        } else if (code == 93) {
            const int32_t stated = DxfInt(value);
            // Edges end at the path's source handles, whatever count the
            // file states.
            for (int32_t i = 0; i < stated; ++i) {
                // The 97 stays unread so that the outer loop finds it and collects the handles.
                if (!nextPair(in, code, value, {97})) break;
                if (code != 72) continue;
                std::unique_ptr<HATCH_EDGE_DATA> edge;
                const int32_t type = DxfInt(value);
                if (type == 1)
                    edge = std::make_unique<HATCH_LINE_EDGEDATA>();
                else if (type == 2)
                    edge = std::make_unique<HATCH_ARC_EDGEDATA>();
                // Only line and arc edges become objects. Other types are stepped over so that the
                // cursor still arrives at the next edge; splines need their own skip because their
                // fit data can hold a 97.
                if (edge) {
                    edge->ReadDxf(in);
                    edges.push_back(std::move(edge));
                } else if (type == 4) {
                    skipSplineEdge(in);
                } else {
                    skipEdge(in);
                }
            }
            // The count is that of the stored edges, not the stated one: a path with 3 lines and 1
            // ellipse ends with 3.
            edgeCount = int32_t(edges.size());
        } else if (code == 97) {
            while (nextPair(in, code, value, {75}))
                if (code == 330) sourceHandles.push_back(hexValue(value));
            sourceCount = int32_t(sourceHandles.size());
        }
        if (in.AtEnd()) break;
    }
    return 1;
}

int HATCH_BOUNDARY_DATA::Write(DxfWriter& out, int decimals) const {
    out.Int(" 92", pathType);
    // The path type is a set of flags; other programs write a polyline path
    // with the external and derived bits set as well (7, 22, ...), and its
    // vertices, which the reader keeps in the polyline, must be written back.
    if ((pathType & 2) != 0) {
        polyline.Write(out, decimals);
    } else {
        out.Int(" 93", int32_t(edges.size()));
        for (const auto& edge : edges) {
            // The base class of the edges has no Write with a decimals argument, so the precision
            // picks the virtual method. Exactly 2 means R12 and any other value R2000; another R12
            // precision in ACAD_HATCH would have to be followed here.
            if (decimals == 2)
                edge->WriteR12(out);
            else
                edge->WriteR2000(out);
        }
    }
    // The count written is the number of handles that really follow, so a reader that trusts it
    // stays in step.
    const std::size_t n = std::min(std::size_t(std::max(sourceCount, 0)), sourceHandles.size());
    out.Int(" 97", int32_t(n));
    for (std::size_t i = 0; i < n; ++i) out.Hex("330", sourceHandles[i]);
    return 1;
}

// Assigning a fresh object restores the defaults of the class, which also covers fields added to
// it later.
void HATCH_PATTERN_DATA::Reset() { *this = HATCH_PATTERN_DATA{}; }

// Reads one line of the pattern, starting at its 53. The caller only peeks at that 53 and sets the
// cursor back, so the angle is read here.
int HATCH_PATTERN_DATA::ReadDxf(DxfReader& in) {
    Reset();
    int32_t code = kDxfNoCode;
    std::string_view value;
    bool angleMet = false;
    for (;;) {
        const std::size_t mark = in.Tell();
        if (!nextPair(in, code, value, {98})) break;
        if (code == 53) {
            // A second 53 is the start of the next pattern line. It is put back for the loop in
            // ACAD_HATCH::ReadDxf, which makes a new object for it.
            if (angleMet) {
                in.Seek(mark);
                break;
            }
            angleMet = true;
            angle = DxfReal(value);
        } else if (code == 43) {
            baseX = DxfReal(value);
        } else if (code == 44) {
            baseY = DxfReal(value);
        } else if (code == 45) {
            offsetX = DxfReal(value);
        } else if (code == 46) {
            offsetY = DxfReal(value);
        } else if (code == 79) {
            // Stops at the 53 of a following line as well as at the 98 of the seed points. The
            // outer loop then reads that 53 again and ends through the test above.
            while (nextPair(in, code, value, {98, 53}))
                if (code == 49) dashes.push_back(DxfReal(value));
        }
        if (in.AtEnd()) break;
    }
    dashCount = int32_t(dashes.size());
    return 1;
}

int HATCH_PATTERN_DATA::Write(DxfWriter& out, int decimals) const {
    const std::size_t n = std::min(std::size_t(std::max(dashCount, 0)), dashes.size());
    out.Real(" 53", angle, decimals);
    out.Real(" 43", baseX, decimals);
    out.Real(" 44", baseY, decimals);
    out.Real(" 45", offsetX, decimals);
    out.Real(" 46", offsetY, decimals);
    out.Int(" 79", int32_t(n));
    for (std::size_t i = 0; i < n; ++i) out.Real(" 49", dashes[i], decimals);
    return 1;
}

// ---- the hatch --------------------------------------------------------------

ACAD_HATCH::ACAD_HATCH() { Reset(); }

// The base Reset also clears the owner and draws a new handle, so after a reset or a read the
// owner has to be set again before names are looked up. Layer and colour are set here because the
// base leaves them alone.
void ACAD_HATCH::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    color = -1;
    elevationPoint = {0, 0, 1};
    extrusion = {0, 0, 1};
    patternName.clear();
    solidFill = 1;
    associative = 1;
    pathCount = 0;
    hatchStyle = 1;
    patternType = 1;
    patternAngle = 0;
    patternScale = 1.0;
    patternDouble = 0;
    patternLineCount = 0;
    seedCount = 0;
    seedX.clear();
    seedY.clear();
    patternLines.clear();
}

// Owner, handle and exportFlag are not taken over: the copy keeps its own identity in the file and
// its own place in a drawing.
void ACAD_HATCH::CopyFrom(const ACAD_HATCH& source) {
    // On a self-copy the pattern lines would be cleared below before they are read, and the edges
    // would change their order.
    if (&source == this) return;
    CopyAttributes(source);
    id = source.id;
    highlight = source.highlight;
    elevationPoint = source.elevationPoint;
    extrusion = source.extrusion;
    patternName = source.patternName;
    solidFill = source.solidFill;
    associative = source.associative;
    pathCount = source.pathCount;
    hatchStyle = source.hatchStyle;
    patternType = source.patternType;
    patternAngle = source.patternAngle;
    patternScale = source.patternScale;
    patternDouble = source.patternDouble;
    patternLineCount = source.patternLineCount;
    seedCount = source.seedCount;
    seedX = source.seedX;
    seedY = source.seedY;
    boundary = source.boundary;
    // Each copy goes to the front: the copy holds edges and lines reversed.
    std::reverse(boundary.edges.begin(), boundary.edges.end());
    patternLines.clear();
    for (auto it = source.patternLines.rbegin(); it != source.patternLines.rend(); ++it)
        patternLines.push_back(std::make_unique<HATCH_PATTERN_DATA>(**it));
}

namespace {

// The mirror image about the world's y axis of an angle in degrees, in
// [0, 360).
double mirroredAngle(double degrees) {
    // 30 becomes 150. 270 gives -90 from fmod, which keeps the sign of its first argument, and the
    // correction below turns it into 270 again.
    double mirrored = std::fmod(180.0 - degrees, 360.0);
    if (mirrored < 0.0) mirrored += 360.0;
    return mirrored;
}

}  // namespace

void ACAD_HATCH::PlaceMirroredInWorld() {
    // Under (0, 0, -1) the object's x axis is the world's -x and its z axis
    // the world's -z: every x, every direction and every turn is mirrored.
    HATCH_POLYLINE_DATA& path = boundary.polyline;
    for (double& x : path.x) x = -x;
    // The sign of a bulge tells to which side the segment curves, and a mirror swaps the sides.
    // The size of the curve stays the same.
    for (double& b : path.bulge) b = -b;
    for (auto& edge : boundary.edges) {
        if (auto* line = dynamic_cast<HATCH_LINE_EDGEDATA*>(edge.get())) {
            line->startX = -line->startX;
            line->endX = -line->endX;
        } else if (auto* arc = dynamic_cast<HATCH_ARC_EDGEDATA*>(edge.get())) {
            arc->centreX = -arc->centreX;
            // Start and end keep their roles. The mirror reverses the direction of travel, which
            // the flipped flag expresses, so swapping the two angles as well would describe a
            // different arc.
            arc->startAngle = mirroredAngle(arc->startAngle);
            arc->endAngle = mirroredAngle(arc->endAngle);
            arc->counterClockwise = arc->counterClockwise != 0 ? 0 : 1;
        }
    }
    for (double& x : seedX) x = -x;
    for (auto& line : patternLines) {
        // The line's direction, origin and offset have to turn together; changing only some of
        // them would shift or shear the pattern. Dash lengths run along the line and stay as they
        // are.
        line->angle = mirroredAngle(line->angle);
        line->baseX = -line->baseX;
        line->offsetX = -line->offsetX;
    }
    patternAngle = mirroredAngle(patternAngle);
    elevationPoint.z = -elevationPoint.z;
    // The data is now in world coordinates, and the normal must say so. If it still pointed down,
    // the next read of a saved file would mirror the hatch a second time.
    extrusion = {0.0, 0.0, 1.0};
}

// The nested readers for groups 91, 78 and 98 take their pairs from the same cursor, and this loop
// goes on with the first pair they leave. Their codes therefore never reach the tests for the
// record's own fields.
int ACAD_HATCH::ReadDxf(DxfReader& in) {
    Reset();
    const int result = ReadDxfRecord(in, "HATCH", [&](int32_t& code, std::string_view& value) {
        if (ReadDxfPointGroup(code, value, '0', elevationPoint)) return true;
        if (code == 8)
            SetDxfField(layer, value);
        else if (code == 62)
            color = DxfInt(value);
        else if (code == 5)
            handle = hexValue(value);
        else if (code == 210)
            extrusion.x = DxfReal(value);
        else if (code == 220)
            extrusion.y = DxfReal(value);
        else if (code == 230)
            extrusion.z = DxfReal(value);
        else if (code == 2)
            SetDxfField(patternName, value);
        else if (code == 70)
            solidFill = DxfInt(value);
        else if (code == 71)
            associative = DxfInt(value);
        else if (code == 75)
            hatchStyle = DxfInt(value);
        else if (code == 76)
            patternType = DxfInt(value);
        else if (code == 52)
            patternAngle = DxfReal(value);
        else if (code == 41)
            patternScale = DxfReal(value);
        else if (code == 77)
            patternDouble = DxfInt(value);
        else if (code == 91) {
            pathCount = DxfInt(value);
            boundary.ReadDxf(in);
        } else if (code == 78) {
            const int32_t stated = DxfInt(value);
            for (int32_t i = 0; i < stated; ++i) {
                std::size_t mark = in.Tell();
                int32_t c = kDxfNoCode;
                std::string_view v;
                // Looks ahead without consuming: a pattern line must begin with a 53, and anything
                // else ends the list even if the stated count is larger.
                if (!in.ReadPair(c, v) || c != 53) {
                    in.Seek(mark);
                    break;
                }
                in.Seek(mark);
                auto line = std::make_unique<HATCH_PATTERN_DATA>();
                line->ReadDxf(in);
                patternLines.push_back(std::move(line));
            }
            patternLineCount = int32_t(patternLines.size());
        } else if (code == 98) {
            const int32_t stated = std::max(DxfInt(value), 0);
            int32_t c = kDxfNoCode;
            std::string_view v;
            // The seeds have no closing code, so the stated count ends them: with 1 stated, the
            // loop stops as soon as one 10 and one 20 are in. The end of the record stops it
            // earlier.
            while ((int32_t(seedX.size()) < stated || int32_t(seedY.size()) < stated) && nextPair(in, c, v, {})) {
                if (c == 10)
                    seedX.push_back(DxfReal(v));
                else if (c == 20)
                    seedY.push_back(DxfReal(v));
            }
            // Seeds are whole points: a missing coordinate counts as 0.
            const std::size_t n = std::max(seedX.size(), seedY.size());
            seedX.resize(n, 0.0);
            seedY.resize(n, 0.0);
            seedCount = int32_t(n);
        } else {
            // The pair buffers go along by reference because ReadXData may read on through the
            // RKEX group with them. Codes it does not know are ignored there.
            ReadXData(code, value, in);
        }
        return true;
    });
    // A hatch mirrored by its CAD program is drawn where the program shows
    // it; other tilted planes are kept as read.
    const double length = std::sqrt(extrusion.x * extrusion.x + extrusion.y * extrusion.y + extrusion.z * extrusion.z);
    if (length > 0.0 && std::fabs(extrusion.x) < 1e-9 * length && std::fabs(extrusion.y) < 1e-9 * length &&
        extrusion.z < 0.0)
        PlaceMirroredInWorld();
    return result;
}

// Writing changes the entity: the handle moves on by 2 in the R2000 form and by 1 in R12. From
// handle 20 hex, the R2000 form writes 20 and 21 and leaves 22, so a second save does not repeat
// the first one's handles.
int ACAD_HATCH::Write(DxfWriter& out, int decimals, bool r2000) {
    out.Pair("  0", "HATCH");
    out.Hex("  5", handle);
    if (r2000) {
        out.Hex("  330", handle + 1);
        handle += 2;
    } else {
        handle += 1;
    }
    out.Pair("100", "AcDbEntity");
    out.Pair("  8", layer);
    // Negative colour numbers never go to the file, neither -1 for "not given" nor a Windows
    // colour.
    if (color >= 0) out.Int(" 62", color);
    out.Pair("100", "AcDbHatch");
    WriteDxfPoint(out, elevationPoint, '0', decimals);
    out.Real("210", extrusion.x, decimals);
    out.Real("220", extrusion.y, decimals);
    out.Real("230", extrusion.z, decimals);
    out.Pair("  2", patternName);
    out.Int(" 70", solidFill);
    out.Int(" 71", associative);
    out.Int(" 91", pathCount);
    boundary.Write(out, decimals);
    out.Int(" 75", hatchStyle);
    out.Int(" 76", patternType);
    out.Real(" 52", patternAngle, decimals);
    out.Real(" 41", patternScale, decimals);
    out.Int(" 77", patternDouble);
    // The number of lines comes from the list itself and not from patternLineCount, so it agrees
    // with the lines that follow.
    out.Int(" 78", int32_t(patternLines.size()));
    for (const auto& line : patternLines) line->Write(out, decimals);
    const std::size_t seeds = std::min(seedX.size(), seedY.size());
    out.Int(" 98", int32_t(seeds));
    for (std::size_t i = 0; i < seeds; ++i) {
        out.Real(" 10", seedX[i], decimals);
        out.Real(" 20", seedY[i], decimals);
    }
    // Extended data ends the record, as DXF has it; the reader takes it
    // anywhere, so older saves that wrote it after the record's name read too.
    WriteXData(out);
    return 1;
}

int ACAD_HATCH::WriteR12(DxfWriter& out) {
    // A hatch kept out of R12 files still answers 1, because leaving it out is no failure. Its
    // handle does not advance either.
    if (exportFlag == 0) return 1;
    return Write(out, 2, false);
}

int ACAD_HATCH::WriteR2000(DxfWriter& out) { return Write(out, 6, true); }

void ACAD_HATCH::SetLayerName(const char* name) { SetDxfField(layer, name != nullptr ? name : ""); }

void ACAD_HATCH::GetExtrusion(double* x, double* y, double* z) const {
    if (x) *x = extrusion.x;
    if (y) *y = extrusion.y;
    if (z) *z = extrusion.z;
}

void ACAD_HATCH::GetExtrusion(float* x, float* y, float* z) const {
    if (x) *x = float(extrusion.x);
    if (y) *y = float(extrusion.y);
    if (z) *z = float(extrusion.z);
}

void ACAD_HATCH::GetPattern(int* type, char* name, double* angle, double* scale, int* isDouble,
                            int* lineCount) const {
    if (type) *type = patternType;
    // The limit passed on is 100, so the caller's name buffer has to offer that many bytes. The
    // numeric outputs are optional and skipped when null.
    CopyTextOut(patternName.c_str(), name, 100);
    if (angle) *angle = patternAngle;
    if (scale) *scale = patternScale;
    if (isDouble) *isDouble = patternDouble;
    if (lineCount) *lineCount = patternLineCount;
}

void ACAD_HATCH::GetPattern(int* type, char* name, float* angle, float* scale, int* isDouble,
                            int* lineCount) const {
    // The doubles are caught in locals so that the caller's float pointers can be null one by one.
    double a = 0, s = 0;
    GetPattern(type, name, &a, &s, isDouble, lineCount);
    if (angle) *angle = float(a);
    if (scale) *scale = float(s);
}

void ACAD_HATCH::SetPattern(int type, const char* patternFile, const char* name, double angle, double scale,
                            bool isDouble) {
    // Name, angle and scale have to be stored before setPartternItem runs: it searches the file
    // for patternName and works the other two into every line.
    SetDxfField(patternName, name != nullptr ? name : "");
    patternType = type;
    patternAngle = angle;
    patternScale = scale;
    patternDouble = isDouble ? 1 : 0;
    setPartternItem(patternFile);
}

void ACAD_HATCH::AddPatternLine(double angle, double baseX, double baseY, double offsetX, double offsetY,
                                int dashCount, const double* dashes) {
    auto line = std::make_unique<HATCH_PATTERN_DATA>();
    line->angle = angle;
    line->baseX = baseX;
    line->baseY = baseY;
    line->offsetX = offsetX;
    line->offsetY = offsetY;
    // A null array or a count of 0 or less gives a line without dashes, and the count is then
    // taken from the list. A pattern line without dash fields comes in this way.
    if (dashCount > 0 && dashes != nullptr) line->dashes.assign(dashes, dashes + dashCount);
    line->dashCount = int32_t(line->dashes.size());
    patternLines.push_back(std::move(line));
}

// Appends the lines of the pattern called patternName to patternLines. When the file cannot be
// opened or the name is not in it, the user gets a message and lines and count stay as they were.
void ACAD_HATCH::setPartternItem(const char* patternFile) {
    const char* path = patternFile != nullptr ? patternFile : "";
    FILE* in = OpenDxfFile(path, "r");
    if (in == nullptr) {
        ShowPromptF(301, "setPartternItem()函数打不开指定的填充文件：\n%s!\n ", path);
        return;
    }
    // Lines as the pattern reader sees them: at most 289 bytes each, line
    // end kept, comment lines left out.
    std::vector<std::string> lines;
    char buffer[290];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        std::string line = buffer;
        // Drops the carriage return of a CR LF ending and keeps the line feed, so that both kinds
        // of text file give the same lines.
        if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
        if (firstField(line).rfind(";;", 0) == 0) continue;
        // Other writers mark comments with one semicolon, on a line of its
        // own or after the values; no number starts with one, so the rest
        // of the line is left out.
        if (const std::size_t comment = line.find(';'); comment != std::string::npos) line.erase(comment);
        lines.push_back(std::move(line));
    }
    std::fclose(in);

    // Names compare without the case of ASCII letters; double-byte
    // characters compare whole.
    const std::string wanted = platform::lowerAsciiGbk(patternName);
    // The size of the list stands for "not found", since no valid index can equal it. The first
    // header with a matching name wins.
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string first = firstField(lines[i]);
        if (!first.empty() && first[0] == '*' && platform::lowerAsciiGbk(first.substr(1)) == wanted) {
            header = i;
            break;
        }
    }
    if (header == lines.size()) {
        ShowPromptF(0, "在 %s 中找不到 %s!", path, patternName.c_str());
        return;
    }

    const float scale = float(patternScale);
    const float baseAngle = float(patternAngle);
    int converted = 0;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        const std::string first = firstField(lines[i]);
        // The next starred line is the header of another pattern and ends this one.
        if (!first.empty() && first[0] == '*') break;
        std::vector<std::string> fields = SplitPatternFields(lines[i]);
        // A line without angle, origin and offsets is no pattern line.
        if (fields.size() < 5) continue;
        float values[5];
        for (int k = 0; k < 5; ++k) values[k] = float(StrToDoubleC(fields[std::size_t(k)].c_str()));
        // For the line "45, 1,0, 0,3" at scale 2 and pattern angle 90, the angle becomes 135, the
        // origin (2, 0) turns by 90 to (0, 2), and the offset (0, 6) turns by 135 to about
        // (-4.243, -4.243).
        const float angle = values[0] + baseAngle;
        float x0 = values[1] * scale, y0 = values[2] * scale;
        float dx = values[3] * scale, dy = values[4] * scale;
        const float a = float(double(angle) * kPi / 180.0);
        const float b = float(double(baseAngle) * kPi / 180.0);
        // The file gives the offset along and across the line itself, so it turns by the full
        // angle of the line. The origin belongs to the pattern as a whole and turns by the pattern
        // angle only.
        const float ox = dx * std::cos(a) - dy * std::sin(a);
        const float oy = dx * std::sin(a) + dy * std::cos(a);
        const float bx = x0 * std::cos(b) - y0 * std::sin(b);
        const float by = x0 * std::sin(b) + y0 * std::cos(b);
        std::vector<double> dashes;
        // Dashes are lengths along the line, so they are scaled but not turned. The sign, which
        // tells a dash from a gap, survives with a positive scale.
        for (std::size_t k = 5; k < fields.size(); ++k)
            dashes.push_back(double(float(StrToDoubleC(fields[k].c_str())) * scale));
        AddPatternLine(angle, bx, by, ox, oy, int(dashes.size()), dashes.data());
        ++converted;
    }
    patternLineCount = converted;
}

// The length of x sets the number of vertices: 4 x values with 3 y values give a fourth vertex at
// y 0, and surplus y values or bulges are cut. Write puts these vertices out only if type has bit
// 2 set.
void ACAD_HATCH::SetBoundary(int type, const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& bulge) {
    boundary.pathType = type;
    HATCH_POLYLINE_DATA& path = boundary.polyline;
    path.hasBulge = 1;
    path.isClosed = 1;
    path.x = x;
    path.y = y;
    path.bulge = bulge;
    // Missing coordinates or bulges count as 0.
    path.y.resize(x.size(), 0.0);
    path.bulge.resize(x.size(), 0.0);
    path.vertexCount = int32_t(x.size());
}

void ACAD_HATCH::SetBoundary(int type, const std::vector<float>& x, const std::vector<float>& y,
                             const std::vector<float>& bulge) {
    SetBoundary(type, std::vector<double>(x.begin(), x.end()), std::vector<double>(y.begin(), y.end()),
                std::vector<double>(bulge.begin(), bulge.end()));
}

// Appends to the caller's vectors, whereas the double version replaces their contents; pass empty
// ones to get this boundary alone. The result is the number of bulges added.
int ACAD_HATCH::GetBoundary(int* type, std::vector<float>& x, std::vector<float>& y,
                            std::vector<float>& bulge) const {
    if (type) *type = boundary.pathType;
    const HATCH_POLYLINE_DATA& path = boundary.polyline;
    for (double v : path.x) x.push_back(float(v));
    for (double v : path.y) y.push_back(float(v));
    for (double v : path.bulge) bulge.push_back(float(v));
    return int(path.bulge.size());
}

void ACAD_HATCH::GetBoundary(int* type, std::vector<double>& x, std::vector<double>& y,
                             std::vector<double>& bulge) const {
    if (type) *type = boundary.pathType;
    x = boundary.polyline.x;
    y = boundary.polyline.y;
    bulge = boundary.polyline.bulge;
}

void ACAD_HATCH::SetBoundaryFromLines(int type, const int* positions, int count,
                                      const std::vector<std::unique_ptr<ACAD_ENTITY>>& entities) {
    boundary.pathType = type;
    std::vector<const ACAD_LINE*> lines;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        bool chosen = false;
        // Positions count from 1, so position 1 means entities[0]. Null positions choose nothing,
        // and a position given twice still adds its line once.
        for (int k = 0; k < count && positions != nullptr && !chosen; ++k) chosen = positions[k] == int(i) + 1;
        if (chosen && entities[i]->GetType() == kAcadLine) lines.push_back(static_cast<const ACAD_LINE*>(entities[i].get()));
    }
    // Without a chosen line the polyline stays as it was, though the path type has already been
    // stored.
    if (lines.empty()) return;
    HATCH_POLYLINE_DATA& path = boundary.polyline;
    path.hasBulge = 0;
    path.isClosed = 1;
    for (const ACAD_LINE* a : lines) {
        for (const ACAD_LINE* b : lines) {
            // Both orders of a pair are tried, so a crossing comes up twice: the four sides of a
            // rectangle report their 4 corners 8 times. The filter further down keeps the first of
            // points that agree within 1e-6 in x and y.
            if (a == b) continue;
            float x = 0, y = 0;
            if (IntersectLines2f(float(a->start.x), float(a->start.y), float(a->end.x), float(a->end.y),
                                 float(b->start.x), float(b->start.y), float(b->end.x), float(b->end.y), &x,
                                 &y) == 0)
                continue;
            path.x.push_back(x);
            path.y.push_back(y);
        }
    }

    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < path.x.size() && i < path.y.size(); ++i) {
        bool repeated = false;
        for (std::size_t k = 0; k < xs.size() && !repeated; ++k)
            repeated = std::fabs(xs[k] - path.x[i]) < 1e-6 && std::fabs(ys[k] - path.y[i]) < 1e-6;
        if (!repeated) {
            xs.push_back(path.x[i]);
            ys.push_back(path.y[i]);
        }
    }
    // Fewer than four distinct points have no corners to order: they are
    // kept as found.
    if (xs.size() >= 4) {
        // Orders the corners into a ring. For (0,0), (4,0), (4,3), (0,3), upper becomes (4,3) and
        // lower (0,0), the two remaining points are sorted by x, and the result is (4,3), (0,3),
        // (0,0), (4,0).
        std::size_t upper = 0, lower = 0;
        for (std::size_t i = 1; i < xs.size(); ++i) {
            if (xs[i] >= xs[upper] && ys[i] >= ys[upper]) upper = i;
            if (xs[i] <= xs[lower] && ys[i] <= ys[lower]) lower = i;
        }
        // The list size marks "none yet". Afterwards a is the first and b the last point that is
        // neither upper nor lower.
        std::size_t a = xs.size(), b = xs.size();
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (i == upper || i == lower) continue;
            if (a == xs.size()) a = i;
            b = i;
        }
        if (a != xs.size() && a != b) {
            if (xs[a] > xs[b]) std::swap(a, b);
            // The four corners are copied out first because the loop below overwrites the same
            // places they are read from.
            const double cx[4] = {xs[upper], xs[a], xs[lower], xs[b]};
            const double cy[4] = {ys[upper], ys[a], ys[lower], ys[b]};
            for (int k = 0; k < 4; ++k) {
                xs[std::size_t(k)] = cx[k];
                ys[std::size_t(k)] = cy[k];
            }
        }
    }
    path.x = xs;
    path.y = ys;
    // The sides are straight, so the bulges are all 0; the list still needs one per vertex because
    // GetBoundary returns its length.
    path.bulge.assign(xs.size(), 0.0);
    path.vertexCount = int32_t(xs.size());
}

}  // namespace drawing
