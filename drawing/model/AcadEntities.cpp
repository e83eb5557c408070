#include "drawing/model/AcadEntities.h"

#include "drawing/model/DxfLineIo.h"
#include "drawing/model/DxfObjectCoordinates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace drawing {

namespace {

void setMax(float out[3], double x, double y, double z) {
    out[0] = std::max(out[0], float(x));
    out[1] = std::max(out[1], float(y));
    out[2] = std::max(out[2], float(z));
}

void setMin(float out[3], double x, double y, double z) {
    out[0] = std::min(out[0], float(x));
    out[1] = std::min(out[1], float(y));
    out[2] = std::min(out[2], float(z));
}

void setAll(float out[3], float value) { out[0] = out[1] = out[2] = value; }

// An integer read with strtod and truncated toward zero, clamped to 32 bits.
int32_t truncatedInt(std::string_view value) {
    double parsed = DxfDouble(value);
    if (std::isnan(parsed)) return 0;
    if (parsed >= 2147483647.0) return INT32_MAX;
    if (parsed <= -2147483648.0) return INT32_MIN;
    return int32_t(parsed);
}

// Brings the vertices of a planar polyline from its object coordinates into
// the world; a mirrored plane turns its bulges the other way.
void placeInWorld(std::vector<ACAD_POLYLINE::VERTEX_DATA>& vertices, const DxfExtrusion& extrusion) {
    const DxfObjectCoordinates ocs = DxfObjectCoordinates::FromExtrusion(extrusion);
    if (ocs.IsWorld()) return;
    for (ACAD_POLYLINE::VERTEX_DATA& vertex : vertices) {
        const DxfPoint3 world = ocs.ToWorld({vertex.x, vertex.y, vertex.z});
        vertex.x = world.x;
        vertex.y = world.y;
        vertex.z = world.z;
        if (ocs.Mirrors()) vertex.bulge = -vertex.bulge;
    }
}

// Keeps the extrusion direction a polyline was read in, unless it is the
// world's.
void keepReadPlane(ACAD_POLYLINE& polyline, const DxfExtrusion& extrusion) {
    if (DxfObjectCoordinates::FromExtrusion(extrusion).IsWorld()) return;
    polyline.readPlane = {extrusion.x, extrusion.y, extrusion.z};
}

// True for the polyline kinds whose vertices lie in their object's plane:
// neither a 3-D polyline (8) nor a polygon (16) or polyface mesh (64).
bool isPlanarPolyline(int32_t flags) { return (flags & (8 | 16 | 64)) == 0; }

}  // namespace

// ---- points ----------------------------------------------------------------

bool ReadDxfPointGroup(int32_t code, std::string_view value, char index, DxfPoint3& point) {
    const int digit = index - '0';
    if (code == 10 + digit)
        point.x = DxfReal(value);
    else if (code == 20 + digit)
        point.y = DxfReal(value);
    else if (code == 30 + digit)
        point.z = DxfReal(value);
    else
        return false;
    return true;
}

void WriteDxfPoint(DxfWriter& out, const DxfPoint3& point, char index, int decimals) {
    char code[4] = {' ', '1', index, '\0'};
    out.Real(code, point.x, decimals);
    code[1] = '2';
    out.Real(code, point.y, decimals);
    code[1] = '3';
    out.Real(code, point.z, decimals);
}

// ---- text coding -----------------------------------------------------------

std::string EncodeDxfText(std::string_view text) {
    if (text.find('\n') != std::string_view::npos) return std::string();
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        unsigned byte = static_cast<unsigned char>(c);
        if (byte >= 130 && byte <= 143) {
            encoded += "%%";
            encoded += std::to_string(byte);
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::string DecodeDxfText(std::string_view value) {
    std::string decoded;
    decoded.reserve(value.size());
    std::size_t i = 0;
    while (i + 5 <= value.size()) {
        if (value[i] == '%' && value[i + 1] == '%') {
            const int number = DxfInt(value.substr(i + 2, 3));
            if (number >= 130 && number <= 143) {
                decoded += char(number);
                i += 5;
                continue;
            }
        }
        decoded += value[i++];
    }
    decoded.append(value.substr(i));
    return decoded;
}

// ---- POINT -----------------------------------------------------------------

ACAD_POINT::ACAD_POINT() { Reset(); }

void ACAD_POINT::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    // A point's linetype and colour are in no DXF form; a new point is drawn
    // by layer.
    lineType = "BYLAYER";
    color = -1;
    position = {};
}

int ACAD_POINT::ReadDxf(DxfReader& in) {
    Reset();
    return ReadDxfRecord(in, "POINT", [&](int32_t& code, std::string_view& value) {
        if (code == 8)
            SetDxfField(layer, value);
        else if (!ReadDxfPointGroup(code, value, '0', position))
            ReadXData(code, value, in);
        return true;
    });
}

int ACAD_POINT::WriteR12(DxfWriter& out) {
    out.Pair("  0", "POINT");
    out.Pair("  8", layer);
    WriteDxfPoint(out, position, '0', 2);
    WriteXData(out);
    return 1;
}

int ACAD_POINT::WriteR2000(DxfWriter& out) {
    out.Pair("  0", "POINT");
    out.Hex("  5", handle);
    out.Pair("100", "AcDbEntity");
    out.Pair("  8", layer);
    out.Pair("100", "AcDbPoint");
    WriteDxfPoint(out, position, '0', 6);
    WriteXData(out);
    return 1;
}

void ACAD_POINT::GetMaxPoint(float out[3]) const {
    setAll(out, -1e10f);
    setMax(out, position.x, position.y, position.z);
}

void ACAD_POINT::GetMinPoint(float out[3]) const {
    setAll(out, 1e10f);
    setMin(out, position.x, position.y, position.z);
}

// ---- LINE ------------------------------------------------------------------

ACAD_LINE::ACAD_LINE() { Reset(); }

void ACAD_LINE::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    lineType = "BYLAYER";
    color = -1;
    start = {};
    end = {1.0, 1.0, 1.0};
    ltScale = 1.0;
}

int ACAD_LINE::ReadDxf(DxfReader& in) {
    Reset();
    // A record without 31 lies in the plane z = 0 (2-D writers leave out
    // every z), whatever height a new line starts with.
    end.z = 0.0;
    return ReadDxfRecord(in, "LINE", [&](int32_t& code, std::string_view& value) {
        if (ReadCommonGroup(code, value) || ReadDxfPointGroup(code, value, '0', start) ||
            ReadDxfPointGroup(code, value, '1', end))
            return true;
        if (code == 48)
            ltScale = DxfReal(value);
        else
            ReadXData(code, value, in);
        return true;
    });
}

int ACAD_LINE::WriteR12(DxfWriter& out) {
    WriteCommonR12(out, "LINE");
    WriteDxfPoint(out, start, '0', 2);
    WriteDxfPoint(out, end, '1', 2);
    out.Real(" 48", ltScale, 2);
    WriteXData(out);
    return 1;
}

int ACAD_LINE::WriteR2000(DxfWriter& out) {
    WriteCommonR2000(out, "LINE");
    out.Pair("100", "AcDbLine");
    WriteDxfPoint(out, start, '0', 6);
    WriteDxfPoint(out, end, '1', 6);
    out.Real(" 48", ltScale, 6);
    WriteXData(out);
    return 1;
}

void ACAD_LINE::GetMaxPoint(float out[3]) const {
    setAll(out, -1e10f);
    setMax(out, start.x, start.y, start.z);
    setMax(out, end.x, end.y, end.z);
}

void ACAD_LINE::GetMinPoint(float out[3]) const {
    setAll(out, 1e10f);
    setMin(out, start.x, start.y, start.z);
    setMin(out, end.x, end.y, end.z);
}

// ---- TEXT ------------------------------------------------------------------

ACAD_TEXT::ACAD_TEXT() { Reset(); }

void ACAD_TEXT::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    lineType = "BYLAYER";
    color = -1;
    insertion = {};
    height = double(0.2f);
    text.clear();
    style = "STANDARD";
    rotation = 0.0;
    widthFactor = 0.75;
    hAlign = 0;
    vAlign = 0;
    alignPoint = {};
    opaque = 0;
    italic = 0;
}

int ACAD_TEXT::ReadDxf(DxfReader& in) {
    Reset();
    DxfExtrusion extrusion;
    const int result = ReadDxfRecord(in, "TEXT", [&](int32_t& code, std::string_view& value) {
        if (ReadCommonGroup(code, value) || ReadDxfPointGroup(code, value, '0', insertion) ||
            ReadDxfPointGroup(code, value, '1', alignPoint) || extrusion.ReadGroup(code, value))
            return true;
        if (code == 40)
            height = DxfReal(value);
        else if (code == 1)
            SetDxfField(text, DecodeDxfText(value), kTextBytes);
        else if (code == 7)
            SetDxfField(style, value);
        else if (code == 50)
            rotation = DxfReal(value);
        else if (code == 72)
            hAlign = DxfInt(value);
        else if (code == 73)
            vAlign = DxfInt(value);
        else if (code == 41) {
            widthFactor = DxfReal(value);
            widthFactorRead = 1;
        } else
            ReadXData(code, value, in);
        return true;
    });
    // The text's points and baseline direction in the world; the glyphs of
    // a mirrored text are drawn unmirrored along that baseline.
    const DxfObjectCoordinates ocs = DxfObjectCoordinates::FromExtrusion(extrusion);
    if (!ocs.IsWorld()) {
        insertion = ocs.ToWorld(insertion);
        alignPoint = ocs.ToWorld(alignPoint);
        rotation = ocs.AngleToWorld(rotation);
    }
    return result;
}

int ACAD_TEXT::WriteR12(DxfWriter& out) {
    WriteCommonR12(out, "TEXT");
    WriteDxfPoint(out, insertion, '0', 2);
    out.Real(" 40", height, 2);
    WriteDxfPoint(out, alignPoint, '1', 2);
    out.Real(" 41", widthFactor, 2);
    out.Int(" 72", hAlign);
    // 73 is left out only at its default, baseline (0).
    if (vAlign != 0) out.Int(" 73", vAlign);
    out.Pair("  1", EncodeDxfText(text));
    out.Pair("  7", style);
    out.Real(" 50", rotation, 2);
    WriteXData(out);
    return 1;
}

int ACAD_TEXT::WriteR2000(DxfWriter& out) {
    WriteCommonR2000(out, "TEXT");
    out.Pair("100", "AcDbText");
    WriteDxfPoint(out, insertion, '0', 6);
    out.Real(" 40", height, 6);
    if (std::fabs(float(widthFactor)) > 1e-5f) out.Real(" 41", widthFactor, 6);
    out.Pair("  1", EncodeDxfText(text));
    out.Pair("  7", style);
    out.Real(" 50", rotation, 6);
    if (hAlign != 0 || vAlign != 0) {
        if (hAlign != 0) out.Int(" 72", hAlign);
        WriteDxfPoint(out, alignPoint, '1', 6);
    }
    out.Pair("100", "AcDbText");
    if (vAlign != 0) out.Int(" 73", vAlign);
    WriteXData(out);
    return 1;
}

// ---- CIRCLE and ARC ---------------------------------------------------------

ACAD_CIRCLE::ACAD_CIRCLE() { Reset(); }

void ACAD_CIRCLE::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    lineType = "BYLAYER";
    color = -1;
    centre = {};
    radius = 1.0;
    ltScale = 1.0;
}

int ACAD_CIRCLE::ReadDxf(DxfReader& in) {
    Reset();
    DxfExtrusion extrusion;
    const int result = ReadDxfRecord(in, "CIRCLE", [&](int32_t& code, std::string_view& value) {
        if (ReadCommonGroup(code, value) || ReadDxfPointGroup(code, value, '0', centre) ||
            extrusion.ReadGroup(code, value))
            return true;
        if (code == 48)
            ltScale = DxfReal(value);
        else if (code == 40)
            radius = DxfReal(value);
        else
            ReadXData(code, value, in);
        return true;
    });
    centre = DxfObjectCoordinates::FromExtrusion(extrusion).ToWorld(centre);
    return result;
}

int ACAD_CIRCLE::WriteR12(DxfWriter& out) {
    WriteCommonR12(out, "CIRCLE");
    WriteDxfPoint(out, centre, '0', 6);
    out.Real(" 40", radius, 6);
    out.Real(" 48", ltScale, 6);
    WriteXData(out);
    return 1;
}

int ACAD_CIRCLE::WriteR2000(DxfWriter& out) {
    WriteCommonR2000(out, "CIRCLE");
    out.Pair("100", "AcDbCircle");
    WriteDxfPoint(out, centre, '0', 6);
    out.Real(" 40", radius, 6);
    out.Real(" 48", ltScale, 6);
    WriteXData(out);
    return 1;
}

ACAD_ARC::ACAD_ARC() { Reset(); }

void ACAD_ARC::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    lineType = "BYLAYER";
    color = -1;
    centre = {};
    radius = 1.0;
    startAngle = 0.0;
    endAngle = 90.0;
    ltScale = 1.0;
}

int ACAD_ARC::ReadDxf(DxfReader& in) {
    Reset();
    DxfExtrusion extrusion;
    const int result = ReadDxfRecord(in, "ARC", [&](int32_t& code, std::string_view& value) {
        if (ReadCommonGroup(code, value) || ReadDxfPointGroup(code, value, '0', centre) ||
            extrusion.ReadGroup(code, value))
            return true;
        if (code == 48)
            ltScale = DxfReal(value);
        else if (code == 40)
            radius = DxfReal(value);
        else if (code == 50)
            startAngle = DxfReal(value);
        else if (code == 51)
            endAngle = DxfReal(value);
        else
            ReadXData(code, value, in);
        return true;
    });
    const DxfObjectCoordinates ocs = DxfObjectCoordinates::FromExtrusion(extrusion);
    if (!ocs.IsWorld()) {
        centre = ocs.ToWorld(centre);
        // Counter-clockwise from start to end in the object's plane; seen
        // from above a mirrored plane the arc runs from its end to its start.
        const double start = ocs.AngleToWorld(startAngle);
        const double end = ocs.AngleToWorld(endAngle);
        startAngle = ocs.Mirrors() ? end : start;
        endAngle = ocs.Mirrors() ? start : end;
    }
    return result;
}

int ACAD_ARC::WriteR12(DxfWriter& out) {
    WriteCommonR12(out, "ARC");
    WriteDxfPoint(out, centre, '0', 6);
    out.Real(" 40", radius, 6);
    out.Real(" 50", startAngle, 6);
    out.Real(" 51", endAngle, 6);
    out.Real(" 48", ltScale, 6);
    WriteXData(out);
    return 1;
}

int ACAD_ARC::WriteR2000(DxfWriter& out) {
    WriteCommonR2000(out, "ARC");
    out.Pair("100", "AcDbCircle");
    WriteDxfPoint(out, centre, '0', 6);
    out.Real(" 40", radius, 6);
    out.Pair("100", "AcDbArc");
    out.Real(" 50", startAngle, 6);
    out.Real(" 51", endAngle, 6);
    out.Real(" 48", ltScale, 6);
    WriteXData(out);
    return 1;
}

// ---- POLYLINE --------------------------------------------------------------

namespace {

// The subclass markers of a polyline's R2000 POLYLINE form and of its
// vertices, by the polyline's flags.
const char* polylineMarker(int32_t flags) {
    if ((flags & 64) != 0) return "AcDbPolyFaceMesh";
    if ((flags & 16) != 0) return "AcDbPolygonMesh";
    if ((flags & 8) != 0) return "AcDb3dPolyline";
    return "AcDb2dPolyline";
}

const char* vertexMarker(int32_t polylineFlags, const ACAD_POLYLINE::VERTEX_DATA& vertex) {
    if ((polylineFlags & 64) != 0) return vertex.IsFaceRecord() ? "AcDbFaceRecord" : "AcDbPolyFaceMeshVertex";
    if ((polylineFlags & 16) != 0) return "AcDbPolygonMeshVertex";
    if ((polylineFlags & 8) != 0) return "AcDb3dPolylineVertex";
    return "AcDb2dVertex";
}

// True when the polyline's flags make it a 2-D polyline (not 3-D, no mesh).
bool isPlanarKind(int32_t flags) { return (flags & (8 | 16 | 64)) == 0; }

// The plane of a 2-D polyline whose vertices do not lie at one height (one
// read in the plane of a tilted extrusion direction, or built so): its
// normal, pointing up, and the vertices in that plane's object coordinates.
// Other programs place a 2-D polyline's vertices in the plane of its
// extrusion direction at its elevation: written with the world's direction
// (0, 0, 1), such a polyline lay flattened at one height. The plane is the
// one it was read in while its vertices lie in it; otherwise (a polyline
// built so, or moved) the plane of its vertices (Newell's normal). The
// direction is written with eighteen decimals, which read back give the
// same number, so that each save writes it as the last one did; writer and
// reader derive the plane's axes from that same number. The vertices'
// object coordinates (and the elevation) are written with ten decimals, so
// that the world's points read back from them keep the six they are
// otherwise written with.
constexpr int kTiltedNormalDecimals = 18;
constexpr int kTiltedPointDecimals = 10;
struct TiltedPlane {
    DxfExtrusion normal;
    std::vector<DxfPoint3> local;
    // True when the normal points down: arcs turn the other way in it.
    bool mirrors = false;
};

std::optional<TiltedPlane> tiltedPlaneOf(const ACAD_POLYLINE& polyline) {
    const auto& vertices = polyline.vertices;
    if (!isPlanarKind(polyline.flags) || vertices.size() < 2) return std::nullopt;
    const bool level = std::all_of(vertices.begin(), vertices.end(),
                                   [&](const ACAD_POLYLINE::VERTEX_DATA& v) { return v.z == vertices.front().z; });
    if (level) return std::nullopt;
    const bool arcs = std::any_of(vertices.begin(), vertices.end(),
                                  [](const ACAD_POLYLINE::VERTEX_DATA& v) { return v.bulge != 0.0; });
    // The vertices in the plane of `normal` (as written and read back); false
    // when they do not lie in it to the decimals they are written with.
    TiltedPlane plane;
    const auto takePlane = [&](double x, double y, double z) {
        plane.normal.x = DxfDouble(FormatReal(x, kTiltedNormalDecimals));
        plane.normal.y = DxfDouble(FormatReal(y, kTiltedNormalDecimals));
        plane.normal.z = DxfDouble(FormatReal(z, kTiltedNormalDecimals));
        plane.local.clear();
        const DxfObjectCoordinates ocs = DxfObjectCoordinates::FromExtrusion(plane.normal);
        if (ocs.IsWorld()) return false;
        plane.mirrors = ocs.Mirrors();
        for (const auto& v : vertices) {
            const DxfPoint3 local = ocs.ToObject({v.x, v.y, v.z});
            if (!plane.local.empty() && !(std::fabs(local.z - plane.local.front().z) <= 1e-6)) return false;
            plane.local.push_back(local);
        }
        return true;
    };
    const DxfPoint3& read = polyline.readPlane;
    if ((read.x != 0.0 || read.y != 0.0 || read.z != 0.0) && takePlane(read.x, read.y, read.z)) return plane;
    // Newell's normal, of the vertices taken from the first (far from the
    // origin their products would lose the plane's digits).
    const ACAD_POLYLINE::VERTEX_DATA& origin = vertices.front();
    double n[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto& a = vertices[i];
        const auto& b = vertices[(i + 1) % vertices.size()];
        const double ax = a.x - origin.x, ay = a.y - origin.y, az = a.z - origin.z;
        const double bx = b.x - origin.x, by = b.y - origin.y, bz = b.z - origin.z;
        n[0] += (ay - by) * (az + bz);
        n[1] += (az - bz) * (ax + bx);
        n[2] += (ax - bx) * (ay + by);
    }
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 1e-12) && !arcs) {
        // Vertices on one line (two, most often) lie in many planes; the
        // one that rises least is taken: the world's z less its part along
        // the line. Arcs would need the plane they were drawn in.
        const auto& far = *std::max_element(vertices.begin(), vertices.end(), [&](const auto& a, const auto& b) {
            return std::hypot(a.x - origin.x, a.y - origin.y, a.z - origin.z) <
                   std::hypot(b.x - origin.x, b.y - origin.y, b.z - origin.z);
        });
        double u[3] = {far.x - origin.x, far.y - origin.y, far.z - origin.z};
        const double span = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (!(span > 0.0) || !std::isfinite(span)) return std::nullopt;
        for (double& c : u) c /= span;
        n[0] = -u[2] * u[0];
        n[1] = -u[2] * u[1];
        n[2] = 1.0 - u[2] * u[2];
        length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    if (!(length > 1e-12) || !std::isfinite(length)) return std::nullopt;
    const double sign = n[2] < 0.0 ? -1.0 : 1.0;
    // A plane standing upright has no up: the turn of its bulges is that of
    // a direction no longer known.
    if (std::fabs(n[2] / length) < 1e-9 && arcs) return std::nullopt;
    // A polyline whose vertices lie in no one plane keeps the world's
    // direction and its vertices' heights.
    if (!takePlane(sign * n[0] / length, sign * n[1] / length, sign * n[2] / length)) return std::nullopt;
    return plane;
}

void writeExtrusion(DxfWriter& out, const DxfExtrusion& normal) {
    out.Real("210", normal.x, kTiltedNormalDecimals);
    out.Real("220", normal.y, kTiltedNormalDecimals);
    out.Real("230", normal.z, kTiltedNormalDecimals);
}

void writeFaceCorners(DxfWriter& out, const ACAD_POLYLINE::VERTEX_DATA& vertex) {
    static const char* const kCodes[4] = {" 71", " 72", " 73", " 74"};
    for (int i = 0; i < 4; ++i)
        if (vertex.faceCorners[i] != 0) out.Int(kCodes[i], vertex.faceCorners[i]);
}

}  // namespace

ACAD_POLYLINE::VERTEX_DATA::VERTEX_DATA() { Reset(); }

void ACAD_POLYLINE::VERTEX_DATA::Reset() {
    layer = "0";
    lineType = "BYLAYER";
    color = -1;
    handle = NewDxfHandle();
    x = y = z = 0.0;
    startWidth = endWidth = bulge = 0.0;
    flags = 0;
    for (int32_t& corner : faceCorners) corner = 0;
}

bool ACAD_POLYLINE::VERTEX_DATA::HasFaceCorners() const {
    for (int32_t corner : faceCorners)
        if (corner != 0) return true;
    return false;
}

int ACAD_POLYLINE::VERTEX_DATA::ReadDxf(DxfReader& in) {
    double presetStart = startWidth;
    double presetEnd = endWidth;
    Reset();
    startWidth = presetStart;
    endWidth = presetEnd;
    return ReadDxfRecord(in, "VERTEX", [&](int32_t& code, std::string_view& value) {
        if (code == 8)
            SetDxfField(layer, value);
        else if (code == 6)
            SetDxfField(lineType, DxfLineTypeName(value));
        else if (code == 62)
            color = DxfInt(value);
        else if (code == 10)
            x = DxfReal(value);
        else if (code == 20)
            y = DxfReal(value);
        else if (code == 30)
            z = DxfReal(value);
        else if (code == 40)
            startWidth = DxfReal(value);
        else if (code == 41)
            endWidth = DxfReal(value);
        else if (code == 42)
            bulge = DxfReal(value);
        else if (code == 70)
            flags = truncatedInt(value);
        else if (code >= 71 && code <= 74)
            faceCorners[code - 71] = DxfInt(value);
        return true;
    });
}

int ACAD_POLYLINE::VERTEX_DATA::WriteR12(DxfWriter& out, int pointDecimals) const {
    out.Pair("  0", "VERTEX");
    out.Pair("  8", layer);
    if (lineType != "BYLAYER") out.Pair("  6", lineType);
    if (color >= 0) out.Int(" 62", color);
    out.Real(" 10", x, pointDecimals);
    out.Real(" 20", y, pointDecimals);
    out.Real(" 30", z, pointDecimals);
    out.Int(" 70", flags);
    out.Real(" 40", startWidth, 6);
    out.Real(" 41", endWidth, 6);
    out.Real(" 42", bulge, 6);
    writeFaceCorners(out, *this);
    return 1;
}

ACAD_POLYLINE::ACAD_POLYLINE() { Reset(); }

void ACAD_POLYLINE::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    lineType = "BYLAYER";
    color = -1;
    startWidth = endWidth = 0.0;
    flags = 0;
    vertices.clear();
    ltScale = 1.0;
    meshCountM = meshCountN = 0;
    readPlane = {};
}

int ACAD_POLYLINE::ReadDxf(DxfReader& in) {
    Reset();
    int32_t code = kDxfNoCode;
    std::string_view value;
    const std::size_t start = in.Tell();
    if (!in.ReadPair(code, value) || code != 0) return 0;
    if (value == "LWPOLYLINE") {
        in.Seek(start);
        return ReadLwPolyline(in);
    }
    if (value != "POLYLINE") return 0;

    // The elevation (30) and extrusion direction of a 2-D polyline place
    // its vertices; the header's 10 and 20 are always 0.
    double elevation = 0.0;
    DxfExtrusion extrusion;
    // Header: up to the first record pair (normally the first VERTEX).
    for (;;) {
        std::size_t mark = in.Tell();
        if (!in.ReadPair(code, value)) return 1;
        if (code == 0) {
            in.Seek(mark);
            break;
        }
        if (code == 8)
            SetDxfField(layer, value);
        else if (code == 6)
            SetDxfField(lineType, DxfLineTypeName(value));
        else if (code == 48)
            ltScale = DxfReal(value);
        else if (code == 62)
            color = DxfInt(value);
        else if (code == 40)
            startWidth = DxfReal(value);
        else if (code == 41)
            endWidth = DxfReal(value);
        else if (code == 70)
            flags = DxfInt(value);
        else if (code == 71)
            meshCountM = DxfInt(value);
        else if (code == 72)
            meshCountN = DxfInt(value);
        else if (code == 30)
            elevation = DxfReal(value);
        else if (code == 10 || code == 20 || extrusion.ReadGroup(code, value))
            continue;
        else
            ReadXData(code, value, in);
        if (in.AtEnd()) return 1;
    }

    // Vertices up to SEQEND. A polyline whose SEQEND is missing ends at the
    // next record of another kind, which stays for the caller to read.
    for (;;) {
        std::size_t mark = in.Tell();
        if (!in.ReadPair(code, value)) break;
        if (code != 0) continue;
        if (value == "SEQEND") break;
        if (value != "VERTEX") {
            in.Seek(mark);
            break;
        }
        in.Seek(mark);
        VERTEX_DATA& vertex = vertices.emplace_back();
        vertex.startWidth = startWidth;
        vertex.endWidth = endWidth;
        vertex.ReadDxf(in);
    }
    if (isPlanarPolyline(flags)) {
        // Other writers give the height of a 2-D polyline as its elevation
        // and leave its vertices at 0; the system's own files give it in the
        // vertices too.
        const bool flat = std::all_of(vertices.begin(), vertices.end(), [](const VERTEX_DATA& v) { return v.z == 0.0; });
        if (flat)
            for (VERTEX_DATA& vertex : vertices) vertex.z = elevation;
        placeInWorld(vertices, extrusion);
        keepReadPlane(*this, extrusion);
    }
    return 1;
}

int ACAD_POLYLINE::ReadLwPolyline(DxfReader& in) {
    Reset();
    double elevation = 0.0;
    double constantWidth = 0.0;
    bool hasConstantWidth = false;
    // Per vertex: whether it gave its start and end width.
    std::vector<std::pair<bool, bool>> ownWidths;
    DxfExtrusion extrusion;
    const int result = ReadDxfRecord(in, "LWPOLYLINE", [&](int32_t& code, std::string_view& value) {
        if (ReadCommonGroup(code, value) || extrusion.ReadGroup(code, value)) return true;
        VERTEX_DATA* current = vertices.empty() ? nullptr : &vertices.back();
        if (code == 10) {
            vertices.emplace_back().x = DxfReal(value);
            ownWidths.emplace_back(false, false);
        } else if (code == 20 && current != nullptr) {
            current->y = DxfReal(value);
        } else if (code == 40 && current != nullptr) {
            current->startWidth = DxfReal(value);
            ownWidths.back().first = true;
        } else if (code == 41 && current != nullptr) {
            current->endWidth = DxfReal(value);
            ownWidths.back().second = true;
        } else if (code == 42 && current != nullptr) {
            current->bulge = DxfReal(value);
        } else if (code == 48) {
            ltScale = DxfReal(value);
        } else if (code == 70) {
            flags = DxfInt(value);
        } else if (code == 38) {
            elevation = DxfReal(value);
        } else if (code == 43) {
            constantWidth = DxfReal(value);
            hasConstantWidth = true;
        } else if (code != 20 && code != 40 && code != 41 && code != 42) {
            ReadXData(code, value, in);
        }
        return true;
    });
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        VERTEX_DATA& vertex = vertices[i];
        vertex.layer = layer;
        vertex.lineType = lineType;
        vertex.color = color;
        vertex.z = elevation;
        if (!ownWidths[i].first) vertex.startWidth = constantWidth;
        if (!ownWidths[i].second) vertex.endWidth = constantWidth;
    }
    placeInWorld(vertices, extrusion);
    keepReadPlane(*this, extrusion);
    if (hasConstantWidth) {
        startWidth = endWidth = constantWidth;
    } else if (!vertices.empty()) {
        startWidth = vertices.front().startWidth;
        endWidth = vertices.front().endWidth;
    }
    return result;
}

void ACAD_POLYLINE::WriteMeshCounts(DxfWriter& out) const {
    int32_t m = meshCountM;
    int32_t n = meshCountN;
    if ((flags & 64) != 0) {
        m = n = 0;
        for (const VERTEX_DATA& vertex : vertices) {
            if (vertex.IsFaceRecord())
                ++n;
            else
                ++m;
        }
    }
    if (m != 0) out.Int(" 71", m);
    if (n != 0) out.Int(" 72", n);
}

int ACAD_POLYLINE::WriteR12(DxfWriter& out) {
    WriteCommonR12(out, "POLYLINE");
    out.Real(" 48", ltScale, 2);
    out.Pair(" 66", "  1");
    out.Real(" 10", 0.0, 2);
    out.Real(" 20", 0.0, 2);
    // A 2-D polyline's elevation stands in its point, as in the R2000 form:
    // other programs place such a polyline at that height and take no z
    // of its vertices. It is written with the six decimals of the vertices'
    // z; an elevation of 0 keeps the line "0.00".
    // One in a tilted plane is written in that plane.
    const std::optional<TiltedPlane> plane = tiltedPlaneOf(*this);
    const double elevation =
        plane ? plane->local.front().z : isPlanarKind(flags) && !vertices.empty() ? vertices.front().z : 0.0;
    out.Real(" 30", elevation, plane ? kTiltedPointDecimals : elevation == 0.0 ? 2 : 6);
    out.Real(" 40", startWidth, 2);
    out.Real(" 41", endWidth, 2);
    out.Int(" 70", flags);
    WriteMeshCounts(out);
    if (plane) writeExtrusion(out, plane->normal);
    WriteXData(out);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (!plane) {
            vertices[i].WriteR12(out);
            continue;
        }
        VERTEX_DATA local = vertices[i];
        local.x = plane->local[i].x;
        local.y = plane->local[i].y;
        local.z = plane->local[i].z;
        if (plane->mirrors) local.bulge = -local.bulge;
        local.WriteR12(out, kTiltedPointDecimals);
    }
    out.Pair("  0", "SEQEND");
    return 1;
}

bool ACAD_POLYLINE::IsLightweight() const {
    if ((flags & ~(1 | 128)) != 0) return false;
    for (const VERTEX_DATA& vertex : vertices) {
        if (vertex.flags != 0 || vertex.HasFaceCorners() || vertex.z != vertices.front().z) return false;
        // A vertex without a linetype or colour of its own draws with the
        // polyline's, as one that repeats the polyline's does.
        if (vertex.layer != layer) return false;
        if (vertex.lineType != lineType && vertex.lineType != "BYLAYER") return false;
        if (vertex.color != color && vertex.color != -1) return false;
    }
    return true;
}

int ACAD_POLYLINE::WriteR2000(DxfWriter& out) {
    if (IsLightweight()) {
        WriteLwPolyline(out);
        return 1;
    }
    WriteCommonR2000(out, "POLYLINE");
    out.Real(" 48", ltScale, 6);
    out.Pair("100", polylineMarker(flags));
    out.Pair(" 66", "  1");
    // A 2-D polyline's elevation stands in its point; other kinds keep 0.
    // One in a tilted plane is written in that plane.
    const bool planar = isPlanarKind(flags);
    const std::optional<TiltedPlane> plane = tiltedPlaneOf(*this);
    out.Real(" 10", 0.0, 6);
    out.Real(" 20", 0.0, 6);
    if (plane)
        out.Real(" 30", plane->local.front().z, kTiltedPointDecimals);
    else
        out.Real(" 30", planar && !vertices.empty() ? vertices.front().z : 0.0, 6);
    if (planar || startWidth != 0.0) out.Real(" 40", startWidth, 6);
    if (planar || endWidth != 0.0) out.Real(" 41", endWidth, 6);
    out.Int(" 70", flags);
    WriteMeshCounts(out);
    if (plane) writeExtrusion(out, plane->normal);
    WriteXData(out);

    uint32_t next = handle + 1;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        VERTEX_DATA& vertex = vertices[i];
        const DxfPoint3 at = plane ? plane->local[i] : DxfPoint3{vertex.x, vertex.y, vertex.z};
        vertex.handle = next++;
        out.Pair("  0", "VERTEX");
        out.Hex("  5", vertex.handle);
        out.Pair("100", "AcDbEntity");
        out.Pair("  8", vertex.layer);
        if (vertex.lineType != "BYLAYER") out.Pair("  6", vertex.lineType);
        if (vertex.color >= 0) out.Int(" 62", vertex.color);
        out.Pair("100", "AcDbVertex");
        out.Pair("100", vertexMarker(flags, vertex));
        const int decimals = plane ? kTiltedPointDecimals : 6;
        out.Real(" 10", at.x, decimals);
        out.Real(" 20", at.y, decimals);
        out.Real(" 30", at.z, decimals);
        if (planar || vertex.startWidth != 0.0) out.Real(" 40", vertex.startWidth, 6);
        if (planar || vertex.endWidth != 0.0) out.Real(" 41", vertex.endWidth, 6);
        const double bulge = plane && plane->mirrors ? -vertex.bulge : vertex.bulge;
        if (planar || bulge != 0.0) out.Real(" 42", bulge, 6);
        out.Int(" 70", vertex.flags);
        writeFaceCorners(out, vertex);
    }
    out.Pair("  0", "SEQEND");
    out.Hex("  5", next++);
    out.Pair("100", "AcDbEntity");
    out.Pair("  8", layer);
    // The writers go on one past the last handle used here.
    handle = next;
    return 1;
}

void ACAD_POLYLINE::WriteLwPolyline(DxfWriter& out) {
    WriteCommonR2000(out, "LWPOLYLINE");
    out.Real(" 48", ltScale, 6);
    out.Pair(" 66", "  1");
    out.Pair("100", "AcDbPolyline");
    out.Int(" 90", int32_t(vertices.size()));
    out.Int(" 70", flags);
    if (!vertices.empty() && vertices.front().z != 0.0) out.Real(" 38", vertices.front().z, 6);
    for (const VERTEX_DATA& vertex : vertices) {
        out.Real(" 10", vertex.x, 6);
        out.Real(" 20", vertex.y, 6);
        out.Real(" 40", vertex.startWidth, 6);
        out.Real(" 41", vertex.endWidth, 6);
        out.Real(" 42", vertex.bulge, 6);
    }
}

// True for a vertex that is a point of the polyline: any but the face
// records of a polyface mesh, which hold vertex numbers at the origin (a
// mesh of survey coordinates would otherwise reach back to it).
static bool isPointOf(const ACAD_POLYLINE& polyline, const ACAD_POLYLINE::VERTEX_DATA& v) {
    return (polyline.flags & 64) == 0 || !v.IsFaceRecord();
}

void ACAD_POLYLINE::GetMaxPoint(float out[3]) const {
    setAll(out, -1e10f);
    for (const VERTEX_DATA& v : vertices)
        if (isPointOf(*this, v)) setMax(out, v.x, v.y, v.z);
}

void ACAD_POLYLINE::GetMinPoint(float out[3]) const {
    setAll(out, 1e10f);
    for (const VERTEX_DATA& v : vertices)
        if (isPointOf(*this, v)) setMin(out, v.x, v.y, v.z);
}

void ACAD_POLYLINE::CopyGeometry(const ACAD_POLYLINE& source) {
    if (&source == this) return;
    Reset();
    CopyAttributes(source);
    startWidth = source.startWidth;
    endWidth = source.endWidth;
    flags = source.flags;
    ltScale = source.ltScale;
    meshCountM = source.meshCountM;
    meshCountN = source.meshCountN;
    readPlane = source.readPlane;
    highlight = source.highlight;
    id = source.id;
    vertices = source.vertices;
}

void ACAD_POLYLINE::CopyAll(const ACAD_POLYLINE& source) {
    if (&source == this) return;
    CopyGeometry(source);
    owner = source.owner;
}

// ---- SOLID and 3DFACE ------------------------------------------------------

void AcadCornerEntity::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    lineType = "BYLAYER";
    color = -1;
    for (DxfPoint3& corner : corners) corner = {};
}

int AcadCornerEntity::ReadCorners(DxfReader& in, const char* recordName, bool planar, int32_t* edgeFlags) {
    Reset();
    DxfExtrusion extrusion;
    const int result = ReadDxfRecord(in, recordName, [&](int32_t& code, std::string_view& value) {
        if (ReadCommonGroup(code, value) || (planar && extrusion.ReadGroup(code, value))) return true;
        if (code == 70 && edgeFlags != nullptr) {
            *edgeFlags = DxfInt(value) & 15;
            return true;
        }
        for (int i = 0; i < 4; ++i)
            if (ReadDxfPointGroup(code, value, char('0' + i), corners[i])) return true;
        ReadXData(code, value, in);
        return true;
    });
    const DxfObjectCoordinates ocs = DxfObjectCoordinates::FromExtrusion(extrusion);
    for (DxfPoint3& corner : corners) corner = ocs.ToWorld(corner);
    return result;
}

void AcadCornerEntity::WriteCornersR12(DxfWriter& out, const char* recordName) const {
    WriteCommonR12(out, recordName);
    for (int i = 0; i < 4; ++i) WriteDxfPoint(out, corners[i], char('0' + i), 2);
}

void AcadCornerEntity::WriteCornersR2000(DxfWriter& out, const char* recordName, const char* marker) const {
    WriteCommonR2000(out, recordName);
    out.Pair("100", marker);
    for (int i = 0; i < 4; ++i) WriteDxfPoint(out, corners[i], char('0' + i), 6);
}

void AcadCornerEntity::GetMaxPoint(float out[3]) const {
    setAll(out, -1e10f);
    for (const DxfPoint3& c : corners) setMax(out, c.x, c.y, c.z);
}

void AcadCornerEntity::GetMinPoint(float out[3]) const {
    setAll(out, 1e10f);
    for (const DxfPoint3& c : corners) setMin(out, c.x, c.y, c.z);
}

ACAD_SOLID::ACAD_SOLID() { Reset(); }

int ACAD_SOLID::ReadDxf(DxfReader& in) {
    // A TRACE has a SOLID's groups (four corners in the plane of its
    // extrusion, filled alike): it is read as one and saved as SOLID.
    const std::size_t start = in.Tell();
    int32_t code = kDxfNoCode;
    std::string_view value;
    const bool trace = in.ReadPair(code, value) && code == 0 && value == "TRACE";
    in.Seek(start);
    return ReadCorners(in, trace ? "TRACE" : "SOLID", true);
}

int ACAD_SOLID::WriteR12(DxfWriter& out) {
    WriteCornersR12(out, "SOLID");
    WriteXData(out);
    return 1;
}

int ACAD_SOLID::WriteR2000(DxfWriter& out) {
    WriteCornersR2000(out, "SOLID", "AcDbTrace");
    WriteXData(out);
    return 1;
}

ACAD_3DFACE::ACAD_3DFACE() { Reset(); }

void ACAD_3DFACE::Reset() {
    AcadCornerEntity::Reset();
    invisibleEdges = 0;
}

int ACAD_3DFACE::ReadDxf(DxfReader& in) {
    invisibleEdges = 0;
    return ReadCorners(in, "3DFACE", false, &invisibleEdges);
}

int ACAD_3DFACE::WriteR12(DxfWriter& out) {
    WriteCornersR12(out, "3DFACE");
    if (invisibleEdges != 0) out.Int(" 70", invisibleEdges);
    WriteXData(out);
    return 1;
}

int ACAD_3DFACE::WriteR2000(DxfWriter& out) {
    WriteCornersR2000(out, "3DFACE", "AcDbFace");
    if (invisibleEdges != 0) out.Int(" 70", invisibleEdges);
    WriteXData(out);
    return 1;
}

}  // namespace drawing
