/*
 * Carries the area entity between its DXF text and memory, and bounds and moves it there. Reading
 * fills the arrays group by group, then tidies them: coordinates are paired, a polygon's repeated
 * closing vertex is dropped, and only then is the record's origin judged. Writing puts that
 * closing vertex back, so a polygon survives a round trip with the same vertex count. Bounding and
 * moving both add insertPoint to each clip vertex first, so clipX, clipY and insertPoint must
 * change together.
 */
#include "drawing/model/AcadImage.h"

#include "drawing/model/DxfLineIo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

namespace drawing {

ACAD_IMAGE::ACAD_IMAGE() { Reset(); }

void ACAD_IMAGE::Reset() {
    const float origin[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    std::copy(origin, origin + 3, insertPoint);
    std::copy(u, u + 3, uVector);
    std::copy(v, v + 3, vVector);
    imageSize[0] = imageSize[1] = 1;
    displayFlags = 7;
    brightness = 50;
    contrast = 50;
    fade = 0;
    clipState = 0;
    clipType = 2;
    clipX.clear();
    clipY.clear();
}

// m_ownForm keeps its value here, since it describes the last ReadDxf of this object.
void ACAD_IMAGE::CopyFrom(const ACAD_IMAGE& source) {
    if (&source == this) return;
    CopyAttributes(source);
    std::copy(source.insertPoint, source.insertPoint + 3, insertPoint);
    std::copy(source.uVector, source.uVector + 3, uVector);
    std::copy(source.vVector, source.vVector + 3, vVector);
    std::copy(source.imageSize, source.imageSize + 2, imageSize);
    displayFlags = source.displayFlags;
    brightness = source.brightness;
    contrast = source.contrast;
    fade = source.fade;
    clipState = source.clipState;
    clipType = source.clipType;
    clipX = source.clipX;
    clipY = source.clipY;
}

namespace {

// Whether a handle value names an object: anything but zeros and blanks.
bool namesObject(std::string_view value) { return value.find_first_not_of("0 \t") != std::string_view::npos; }

}  // namespace

// The order matters: both resets come first so that a group absent from the record leaves its
// default, and clip vertices of an earlier read are not appended to.
int ACAD_IMAGE::ReadDxf(DxfReader& in) {
    ACAD_ENTITY::Reset();
    Reset();
    layer = "0";
    lineType = "BYLAYER";
    color = -1;
    bool definesImage = false;
    const int result = ReadDxfRecord(in, GetDxfName(), [&](int32_t& code, std::string_view& value) {
        if (ReadCommonGroup(code, value)) return true;
        float* const points[3] = {insertPoint, uVector, vVector};
        for (int k = 0; k < 3; ++k) {
            // The units digit picks the point and the tens digit the coordinate: code 31 gives k =
            // 1 and 31 / 10 - 1 = 2, the z of uVector. Codes 13, 23, 14 and 24 fall outside k < 3
            // and reach the switch.
            if (code == 10 + k || code == 20 + k || code == 30 + k) {
                points[k][code / 10 - 1] = float(DxfReal(value));
                return true;
            }
        }
        switch (code) {
            case 13: imageSize[0] = float(DxfReal(value)); break;
            case 23: imageSize[1] = float(DxfReal(value)); break;
            case 14: clipX.push_back(DxfReal(value)); break;
            case 24: clipY.push_back(DxfReal(value)); break;
            case 70: displayFlags = DxfInt(value); break;
            case 71: clipType = DxfInt(value); break;
            case 280: clipState = DxfInt(value); break;
            case 281: brightness = DxfInt(value); break;
            case 282: contrast = DxfInt(value); break;
            case 283: fade = DxfInt(value); break;
            case 340: definesImage = namesObject(value); break;
            default: ReadXData(code, value, in); break;
        }
        return true;
    });
    // An x without its y, or the reverse, is cut off, so later loops can index both arrays alike.
    const std::size_t n = std::min(clipX.size(), clipY.size());
    clipX.resize(n);
    clipY.resize(n);
    // A polygon is written closed, its first vertex once more at the end.
    if (clipType != 1 && n >= 2 && clipX.back() == clipX.front() && clipY.back() == clipY.front()) {
        // Exact comparison suffices because WriteR2000 prints the same value twice. (0,0), (4,0),
        // (4,3), (0,0) becomes three vertices; one vertex written twice becomes one.
        clipX.pop_back();
        clipY.pop_back();
    }
    // With no groups read this comes out true, so the returned result has to be checked as well.
    m_ownForm = !definesImage && !HasNormalisedBoundary();
    return result;
}

// Corners (-0.5,-0.5) and (0.5,0.5) on a one-by-one image answer true; (0,0) and (0.4,0.3) answer
// false, as nothing lies below zero. The small margins absorb rounding in the text.
bool ACAD_IMAGE::HasNormalisedBoundary() const {
    constexpr double kHalf = 0.5 + 1e-6;
    if (imageSize[0] != 1.0f || imageSize[1] != 1.0f || clipX.empty()) return false;
    bool belowZero = false;
    for (std::size_t i = 0; i < clipX.size(); ++i) {
        if (std::fabs(clipX[i]) > kHalf || std::fabs(clipY[i]) > kHalf) return false;
        belowZero = belowZero || clipX[i] < -1e-9 || clipY[i] < -1e-9;
    }
    return belowZero;
}

int ACAD_IMAGE::WriteR2000(DxfWriter& out) {
    out.Pair("  0", GetDxfName());
    // Starting from handle 40 hexadecimal, group 5 gets 40, group 330 gets 41, and handle ends at
    // 42.
    out.Hex("  5", handle);
    ++handle;
    out.Hex("  330", handle);
    ++handle;
    out.Pair("100", "AcDbEntity");
    out.Pair("  8", layer);
    if (color >= 0) out.Int(" 62", color);
    out.Pair("100", GetSubclassMarker());
    out.Pair("90", "0");
    out.Real(" 10", insertPoint[0], 6);
    out.Real(" 20", insertPoint[1], 6);
    out.Real(" 30", insertPoint[2], 6);
    out.Real(" 11", uVector[0], 6);
    out.Real(" 21", uVector[1], 6);
    out.Real(" 31", uVector[2], 6);
    out.Real(" 12", vVector[0], 6);
    out.Real(" 22", vVector[1], 6);
    out.Real(" 32", vVector[2], 6);
    out.Real(" 13", imageSize[0], 6);
    out.Real(" 23", imageSize[1], 6);
    // ReadDxf relies on this zero to recognise the record as one without an image definition.
    out.Pair("340", "0");
    out.Int(" 70", displayFlags);
    out.Int(" 280", clipState);
    out.Int(" 281", brightness);
    out.Int(" 282", contrast);
    out.Int(" 283", fade);
    out.Pair("360", "0");
    out.Int(" 71", clipType);
    // The count is that of the vertices written: a polygon repeats its first.
    const std::size_t n = std::min(clipX.size(), clipY.size());
    const bool closeAgain = clipType != 1 && n > 0;
    // A triangle states 4 and writes four pairs; a rectangle's two corners state 2.
    out.Int(" 91", int32_t(n + (closeAgain ? 1 : 0)));
    for (std::size_t i = 0; i < n; ++i) {
        out.Real(" 14", clipX[i], 6);
        out.Real(" 24", clipY[i], 6);
    }
    if (closeAgain) {
        out.Real(" 14", clipX[0], 6);
        out.Real(" 24", clipY[0], 6);
    }
    WriteXData(out);
    return 1;
}

void ACAD_IMAGE::GetClipBounds(float out[4]) const {
    out[0] = out[1] = FLT_MAX;
    out[2] = out[3] = -FLT_MAX;
    for (std::size_t i = 0; i < clipX.size() && i < clipY.size(); ++i) {
        // Insertion point (10,5) with vertices (0,0) and (4,3) gives 10, 5, 14, 8.
        const double x = double(insertPoint[0]) + clipX[i];
        const double y = double(insertPoint[1]) + clipY[i];
        if (x < double(out[0])) out[0] = float(x);
        if (y < double(out[1])) out[1] = float(y);
        if (x > double(out[2])) out[2] = float(x);
        if (y > double(out[3])) out[3] = float(y);
    }
}

// TransformD and TransformF instantiate this for double and float; the arithmetic is in double for
// both.
template <class M>
int ACAD_IMAGE::Move(const M* rotation, const M* offset, const M* scale) {
    double p[3] = {insertPoint[0], insertPoint[1], insertPoint[2]};
    auto transform = [&](double* x, double* y, double* z) {
        if constexpr (std::is_same_v<M, double>)
            TransformPointD(x, y, z, rotation, offset, scale);
        else
            TransformPointDF(x, y, z, rotation, offset, scale);
    };
    transform(&p[0], &p[1], &p[2]);
    for (std::size_t i = 0; i < clipX.size() && i < clipY.size(); ++i) {
        // Each vertex is placed with the old insertion point, transformed, and stored relative to
        // the new one in p. In a pure shift by 5, insertion x 10 goes to 15 and a vertex at 12 to
        // 17, so the stored 2 stays 2.
        double q[3] = {double(insertPoint[0]) + clipX[i], double(insertPoint[1]) + clipY[i], 0.0};
        transform(&q[0], &q[1], &q[2]);
        clipX[i] = q[0] - p[0];
        clipY[i] = q[1] - p[1];
    }
    // This must follow the loop, which still needs the old insertPoint.
    for (int k = 0; k < 3; ++k) insertPoint[k] = float(p[k]);
    return 1;
}

int ACAD_IMAGE::TransformD(const double* rotation, const double* offset, const double* scale) {
    return Move(rotation, offset, scale);
}

int ACAD_IMAGE::TransformF(const float* rotation, const float* offset, const float* scale) {
    return Move(rotation, offset, scale);
}

}  // namespace drawing
