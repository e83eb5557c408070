#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// Screen text. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpText : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpText)

public:
    HvSpText();
    ~HvSpText() override = default;
};
