// SaveDxfAsMetafile: a drawing written as a Windows metafile through a
// metafile drawing context.

#include "drawing/model/Dxf.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CDxfWnd.h"
#include "platform/draw/DrawContext.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <cmath>

namespace drawing {

namespace {

// The largest logical extent the 16-bit records of a metafile can hold.
constexpr float kMaxMetafileExtent = 32767.0f;

}  // namespace

int SaveDxfAsMetafile(DXF* d, const char* path, float* width, float* height, int useAngles, float rotation,
                      float tilt) {
    if (d == nullptr || path == nullptr || width == nullptr || height == nullptr) return 0;
    CFRect e = useAngles != 0 ? d->GetViewExtents(rotation, tilt) : d->GetExtents();
    // Each step widens by a twentieth of the size the previous step left.
    e.xMin -= e.Width() / 20.0f;
    e.xMax += e.Width() / 20.0f;
    e.yMin -= e.Height() / 20.0f;
    e.yMax += e.Height() / 20.0f;
    const float w = std::max(e.Width(), 1e-5f);
    const float h = std::max(e.Height(), 1e-5f);
    const float s = w > h ? *width / w : *height / h;
    const float extentX = std::trunc(w * s);
    const float extentY = std::trunc(h * s);
    if (!std::isfinite(s) || !(s > 0.0f) || !(extentX <= kMaxMetafileExtent) || !(extentY <= kMaxMetafileExtent)) {
        return 0;
    }
    const platform::draw::Size extent{int32_t(extentX), int32_t(extentY)};

    std::unique_ptr<platform::draw::DrawContext> dc = platform::draw::DrawContext::createMetafile();
    dc->setMetafileWindow(platform::draw::Point{0, 0}, extent);
    *width = w * s;
    *height = h * s;
    dc->setBkColor(0);
    CFCoor coor;
    coor.scale = s;
    coor.origin[0] = e.xMin;
    coor.origin[1] = e.yMax;
    coor.client = platform::draw::Rect{0, 0, extent.cx, extent.cy};
    // Drawing keeps the view in the drawing and the context in the clipping
    // context; neither local may outlive this call there.
    CFCoor* const previousView = d->coor;
    platform::draw::DrawContext* const previousDC = g_clipDC.m_pDC;
    if (useAngles != 0) {
        d->Draw(dc.get(), &coor, rotation, tilt);
    } else {
        d->DrawInRect(dc.get(), &coor, platform::draw::Rect{});
    }
    d->coor = previousView;
    g_clipDC.m_pDC = previousDC;
    return platform::writeFileReplacing(platform::pathFromGbk(path), dc->metafileData()) ? 1 : 0;
}

}  // namespace drawing
