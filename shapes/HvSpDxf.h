#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "shapes/ModelFilePath.h"
#include "shapes/SolidpartsExport.h"

// A DXF drawing placed in the model, drawn from its file at every draw. Its path is filed, its placement is not.
class SOLIDPARTS_API HvSpDxf : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpDxf)

public:
    static constexpr int16_t kVersion = 1;

    // Empty path, no placement, colour index 256.
    HvSpDxf();
    HvSpDxf(const HvSpDxf& other);
    HvSpDxf& operator=(const HvSpDxf& other);
    ~HvSpDxf() override = default;

    // Marks the object changed and stores the path; the placement stays.
    void SetModelInfo(const wchar_t* path);
    // Marks the object changed and stores the path and the placement, which is then used.
    void SetModelInfo(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                      double scale);
    const wchar_t* ModelPath() const { return mModel.path; }
    bool IsPlaced() const { return mModel.placed != 0; }

    // The file, placed when a placement was given; 1. A path that is a URL or
    // has another extension is not read: nothing is drawn and the answer is 0.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // Reads version 1: the path; the placement stays as it is.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    modelfile::Placement mModel;
};
