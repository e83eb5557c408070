#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"

class RkGsNode;
class RkGiWorldDraw;

// The root of everything that can draw itself through the drawing interface.
class MUROVANTEX_API RkGiDrawable : public HvRxObject {
    HVRX_DECLARE_MEMBERS(RkGiDrawable)

public:
    enum DrawableType : int32_t {
        kGeometry = 0,
    };

    ~RkGiDrawable() override = default;

    // Whether the drawable is stored in a database; 0 here.
    virtual int isPersistent() const;
    // A new null identifier here.
    virtual DbObjectId id() const;
    // 0 here.
    virtual DrawableType drawableType() const;
    // Stores the drawable's scene node for the current view.
    virtual void setGsNode(RkGsNode* node) = 0;
    // The drawable's scene node for the current view, or null.
    virtual RkGsNode* gsNode() const = 0;
    // 0 here.
    virtual int RolloverHit(unsigned long first, unsigned long second, int third);
    // Draws the drawable's own geometry through the world draw.
    virtual int subWorldDraw(RkGiWorldDraw* draw) = 0;

    // Draws through subWorldDraw. A drawable that is not a graphics entity
    // answers 0. A graphics entity answers subWorldDraw's result; when the
    // world draw's traits are non-entity traits it first applies, in order,
    // the material, the shape matrix, colour and transparency (when the traits
    // ask for them), ends the entity, draws its outline and sets its entity matrix.
    int worldDraw(RkGiWorldDraw* draw);

protected:
    RkGiDrawable() = default;
    RkGiDrawable(const RkGiDrawable&) = default;
    RkGiDrawable& operator=(const RkGiDrawable&) = default;
};
