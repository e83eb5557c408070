#pragma once

#include "platform/draw/DrawContext.h"

#include <memory>

namespace tablekit {

// A drawing context for flicker-free painting: made over a window's paint
// context, it buffers everything drawn into it in an off-screen bitmap of
// its rectangle and copies that rectangle to the target in one block when
// it goes out of scope. Callers draw with the target's coordinates. Over a
// printer context it draws straight onto the target. Lives for one paint;
// never owns the target.
class CRkMemDC {
public:
    // Buffers `pRect` (the target's logical units) or, when it is null, the
    // target's clip box, and fills it with the background: a dialog's 3-D
    // face colour, another window's own background when it paints one, else
    // the target's background colour.
    explicit CRkMemDC(platform::draw::DrawContext* pDC, const platform::draw::Rect* pRect = nullptr);
    // Copies the buffer to the target's rectangle (nothing for a printer).
    ~CRkMemDC();
    CRkMemDC(const CRkMemDC&) = delete;
    CRkMemDC& operator=(const CRkMemDC&) = delete;

    // The context to draw into: the buffer, or the printer target itself.
    platform::draw::DrawContext* operator->() const { return m_pDraw; }
    platform::draw::DrawContext& operator*() const { return *m_pDraw; }
    operator platform::draw::DrawContext*() const { return m_pDraw; }

    int m_bMemDC = 0;                      // 1 while drawing goes to the buffer
    platform::draw::Bitmap m_bitmap;       // the buffer
    platform::draw::Bitmap m_oldBitmap;    // what the memory context held before
    platform::draw::DrawContext* m_pDC;    // the target; not owned
    platform::draw::Rect m_rect;           // the area covered, target's logical units

private:
    void FillBackground();

    std::unique_ptr<platform::draw::DrawContext> m_memory;
    platform::draw::DrawContext* m_pDraw = nullptr;
};

}  // namespace tablekit
