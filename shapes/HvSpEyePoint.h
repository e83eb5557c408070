#pragma once

#include "database/RkDbObject.h"
#include "shapes/SolidpartsExport.h"

// The eye point of a view, kept as a database object. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpEyePoint : public RkDbObject {
    HVRX_DECLARE_MEMBERS(HvSpEyePoint)

public:
    HvSpEyePoint();
    ~HvSpEyePoint() override = default;
};
