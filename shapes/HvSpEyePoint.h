#pragma once

#include "database/RkDbObject.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "shapes/SolidpartsExport.h"

// A stored viewpoint: position, target and up vector. A database object, never drawn.
class SOLIDPARTS_API HvSpEyePoint : public RkDbObject {
    HVRX_DECLARE_MEMBERS(HvSpEyePoint)

public:
    static constexpr int16_t kVersion = 1;

    HvSpEyePoint();
    HvSpEyePoint(const HvSpEyePoint& other);
    HvSpEyePoint& operator=(const HvSpEyePoint& other);
    ~HvSpEyePoint() override = default;

    // Stores the three values without marking the object changed.
    void setView(const RkGePoint& position, const RkGePoint& target, const RkGeVector& up);
    RkGePoint position() const { return mPosition; }
    RkGePoint target() const { return mTarget; }
    RkGeVector upVector() const { return mUp; }

    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    RkGePoint mPosition;
    RkGePoint mTarget;
    RkGeVector mUp;
};
