#pragma once

#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"

class RkGiGeometry;
class RkGiSubEntityTraits;
class RkGiWorldGeometry;

// What a drawable is handed to draw itself: the geometry and the traits.
class MUROVANTEX_API RkGiCommonDraw : public HvRxObject {
    HVRX_DECLARE_MEMBERS(RkGiCommonDraw)

public:
    ~RkGiCommonDraw() override = default;
    // The geometry operations.
    virtual RkGiGeometry* geometry() const = 0;
    // The per-entity drawing state.
    virtual RkGiSubEntityTraits* subEntityTraits() const = 0;

protected:
    RkGiCommonDraw() = default;
};

// The world draw of one graphics model.
class MUROVANTEX_API RkGiWorldDraw : public RkGiCommonDraw {
    HVRX_DECLARE_MEMBERS(RkGiWorldDraw)

public:
    ~RkGiWorldDraw() override = default;
    // The geometry operations (the same object as geometry()).
    virtual RkGiWorldGeometry* worldGeometry() const = 0;

protected:
    RkGiWorldDraw() = default;
};
