#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// The universal entity: triangles or a contained 3DS model. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpUnivesal : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpUnivesal)

public:
    HvSpUnivesal();
    ~HvSpUnivesal() override = default;
};
