// Hatches of DXF: the building operations.

#include "drawing/DlgPrompt.h"
#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"

namespace drawing {

namespace {

// Both public builders share this body, so float and double outlines make the same kind of hatch.
// The layer is looked up first: an unknown name shows a prompt and gives null before the entity
// list is touched. On success the drawing owns the hatch, and the returned pointer is only
// borrowed from it.
template <class T>
ACAD_HATCH* addHatch(DXF& drawing, const std::vector<T>& x, const std::vector<T>& y, const std::vector<T>& bulge,
                     const char* patternFile, const char* patternName, double angle, double scale,
                     bool patternDouble, bool associative, int hatchStyle, const char* layer, const char* color) {
    ACAD_HATCH temporary;
    if (drawing.FindLayerIndex(layer) < 0) {
        ShowPrompt(301, "Layer Name Error !");
        return nullptr;
    }
    SetDxfField(temporary.layer, layer);
    temporary.color = DxfColorFromText(color);
    temporary.SetElevation(0);
    temporary.SetExtrusion(0, 0, 1);
    temporary.SetSolidFill(false);
    temporary.SetPathCount(1);
    temporary.SetAssociative(associative);
    temporary.SetHatchStyle(hatchStyle);
    temporary.SetPattern(1, patternFile, patternName, angle, scale, patternDouble);
    temporary.SetBoundary(2, x, y, bulge);

    auto hatch = std::make_unique<ACAD_HATCH>();
    hatch->CopyFrom(temporary);
    // Set after CopyFrom, so that the hatch ends with the drawing's current id whatever the copy
    // puts there.
    hatch->id = drawing.currentEntityId;
    // The raw pointer must be taken before the move below, which leaves `hatch` null.
    ACAD_HATCH* added = hatch.get();
    drawing.entities.push_back(std::move(hatch));
    return added;
}

}  // namespace

ACAD_HATCH* DXF::AddHatchF(const std::vector<float>& x, const std::vector<float>& y,
                           const std::vector<float>& bulge, const char* patternFile, const char* patternName,
                           float angle, float scale, bool patternDouble, bool associative, int hatchStyle,
                           const char* layer, const char* color) {
    // The element type is deduced from the three vectors, which must therefore agree; angle and
    // scale widen to double without loss.
    return addHatch(*this, x, y, bulge, patternFile, patternName, angle, scale, patternDouble, associative,
                    hatchStyle, layer, color);
}

ACAD_HATCH* DXF::AddHatchD(const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<double>& bulge, const char* patternFile, const char* patternName,
                           double angle, double scale, bool patternDouble, bool associative, int hatchStyle,
                           const char* layer, const char* color) {
    return addHatch(*this, x, y, bulge, patternFile, patternName, angle, scale, patternDouble, associative,
                    hatchStyle, layer, color);
}

}  // namespace drawing
