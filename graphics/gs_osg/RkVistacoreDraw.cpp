/*
 * Builds the drawing context and hands out its parts as plain pointers that it keeps owning, so
 * they hold only while the context lives.
 */
#include "graphics/gs_osg/RkVistacoreDraw.h"

#include "database/RkGiSubEntityTraits.h"
#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"

HVRX_DEFINE_MEMBERS(RkVistacoreDraw)

RkVistacoreDraw::RkVistacoreDraw()
    : mFrame(std::make_unique<RkVistacoreGeometry>(this)),
      mMaterialTextureDraw(std::make_unique<RkGsOsgMaterialTextureDraw>()),
      mTraits(std::make_unique<RkGiNonEntityTraits>()) {
    // The traits get a plain pointer to the frame, so the frame has to exist before this call.
    mTraits->setVistacoreGeometry(mFrame.get());
}

// The frame goes first, then the material-texture draw and the traits.
RkVistacoreDraw::~RkVistacoreDraw() {
    mFrame.reset();
    mMaterialTextureDraw.reset();
    mTraits.reset();
}

RkGiGeometry* RkVistacoreDraw::geometry() const { return mFrame.get(); }

RkGiSubEntityTraits* RkVistacoreDraw::subEntityTraits() const { return mTraits.get(); }

RkGiWorldGeometry* RkVistacoreDraw::worldGeometry() const { return mFrame.get(); }
