// Wipeouts of DXF: the building operations.

#include "drawing/DlgPrompt.h"
#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"

#include <cmath>

namespace drawing {

namespace {

// Steps common to the four operations once the clip boundary is set: the
// boundary is stored relative to its lower-left corner, which becomes the
// insertion point, and a copy goes to the entity list.
ACAD_WIPEOUT* finishWipeout(DXF& drawing, ACAD_WIPEOUT& temporary) {
    float bounds[4];
    temporary.GetClipBounds(bounds);
    // An empty boundary gets zero size and the insertion point (0, 0), whatever GetClipBounds left
    // in the array.
    if (temporary.clipX.empty()) bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0.0f;
    // Bounds of {1, 2, 5, 7} give a width of 4, a height of 5 and the insertion point (1, 2); the
    // vertex (5, 7) is then stored as (4, 5).
    temporary.uVector[0] = std::fabs(bounds[2] - bounds[0]);
    temporary.vVector[1] = std::fabs(bounds[3] - bounds[1]);
    temporary.insertPoint[0] = bounds[0];
    temporary.insertPoint[1] = bounds[1];
    // The float subtracted here is the one stored as insertion point, so adding the two gives the
    // vertex back.
    for (std::size_t i = 0; i < temporary.clipX.size(); ++i) {
        temporary.clipX[i] -= double(bounds[0]);
        temporary.clipY[i] -= double(bounds[1]);
    }
    auto wipeout = std::make_unique<ACAD_WIPEOUT>();
    wipeout->CopyFrom(temporary);
    wipeout->id = drawing.currentEntityId;
    // Taken before the move, which leaves the unique_ptr null. The drawing owns the entity;
    // callers get a plain pointer to it.
    ACAD_WIPEOUT* added = wipeout.get();
    drawing.entities.push_back(std::move(wipeout));
    return added;
}

// Runs before the entity list is touched, so an unknown layer ends in a prompt and a null result
// with no entity added.
bool prepareWipeout(DXF& drawing, ACAD_WIPEOUT& temporary, const char* layer, const char* color) {
    if (drawing.FindLayerIndex(layer) < 0) {
        ShowPromptF(301, "%s", "Layer Name Error !");
        return false;
    }
    SetDxfField(temporary.layer, layer);
    temporary.color = DxfColorFromText(color);
    return true;
}

// Widens float or double input to double. clipType keeps its initial value here, unlike in
// addRectangle.
template <class T>
ACAD_WIPEOUT* addPolygon(DXF& drawing, const std::vector<T>& x, const std::vector<T>& y, const char* layer,
                         const char* color) {
    ACAD_WIPEOUT temporary;
    if (!prepareWipeout(drawing, temporary, layer, color)) return nullptr;
    // A vertex needs both coordinates: extra values of the longer array are
    // left out.
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        temporary.clipX.push_back(double(x[i]));
        temporary.clipY.push_back(double(y[i]));
    }
    return finishWipeout(drawing, temporary);
}

// Stores two opposite corners instead of four vertices; clipType 1 marks them as a rectangle.
template <class T>
ACAD_WIPEOUT* addRectangle(DXF& drawing, T x1, T y1, T x2, T y2, const char* layer, const char* color) {
    ACAD_WIPEOUT temporary;
    if (!prepareWipeout(drawing, temporary, layer, color)) return nullptr;
    temporary.clipType = 1;
    temporary.clipX = {double(x1), double(x2)};
    temporary.clipY = {double(y1), double(y2)};
    return finishWipeout(drawing, temporary);
}

}  // namespace

// Returns null when the layer does not exist, as the other three forms do.
ACAD_WIPEOUT* DXF::AddWipeoutF(const std::vector<float>& x, const std::vector<float>& y, const char* layer,
                               const char* color) {
    return addPolygon(*this, x, y, layer, color);
}

ACAD_WIPEOUT* DXF::AddWipeoutD(const std::vector<double>& x, const std::vector<double>& y, const char* layer,
                               const char* color) {
    return addPolygon(*this, x, y, layer, color);
}

ACAD_WIPEOUT* DXF::AddWipeoutRectD(double x1, double y1, double x2, double y2, const char* layer,
                                   const char* color) {
    return addRectangle(*this, x1, y1, x2, y2, layer, color);
}

ACAD_WIPEOUT* DXF::AddWipeoutRectF(float x1, float y1, float x2, float y2, const char* layer, const char* color) {
    return addRectangle(*this, x1, y1, x2, y2, layer, color);
}

}  // namespace drawing
