#pragma once

#include "database/RkGiWorldDraw.h"
#include "graphics/VistacoreExport.h"

#include <memory>

class RkGiNonEntityTraits;
class RkGsOsgMaterialTextureDraw;
class RkVistacoreGeometry;

// The world-draw context of the graphics system: what an entity is handed to
// draw itself. It owns the world geometry (the frame), the traits that carry
// the entity's drawing state (their geometry is the frame) and a
// material-texture draw of its own.
class VISTACORE_API RkVistacoreDraw : public RkGiWorldDraw {
    HVRX_DECLARE_MEMBERS(RkVistacoreDraw)

public:
    RkVistacoreDraw();
    ~RkVistacoreDraw() override;
    RkVistacoreDraw(const RkVistacoreDraw&) = delete;
    RkVistacoreDraw& operator=(const RkVistacoreDraw&) = delete;

    // The frame, as the entity's drawing geometry.
    RkGiGeometry* geometry() const override;
    // The traits.
    RkGiSubEntityTraits* subEntityTraits() const override;
    // The frame: what the shapes draw into.
    RkGiWorldGeometry* worldGeometry() const override;
    // The context's own material-texture draw.
    RkGsOsgMaterialTextureDraw* materialTextureDraw() const { return mMaterialTextureDraw.get(); }
    // The frame with its own operations, for the scene model.
    RkVistacoreGeometry* geometryFrame() const { return mFrame.get(); }

private:
    std::unique_ptr<RkVistacoreGeometry> mFrame;
    std::unique_ptr<RkGsOsgMaterialTextureDraw> mMaterialTextureDraw;
    std::unique_ptr<RkGiNonEntityTraits> mTraits;
};
