#pragma once

#include "tablekit/easytable/CEasyTableWnd.h"

namespace tablekit {

// A definition-driven table whose leading column(s) stay in place while the
// rest scrolls sideways: their cells keep their place, are drawn again over
// what scrolled underneath, and a 2-pixel line marks where they end. It
// always draws grid lines and its own rounded frame.
class CEasyTableWnd_FixedLie : public CEasyTableWnd {
public:
    int m_nFixedCols = 1;  // leading display columns kept in place

    // The grid's rectangle; fixed columns are moved back by the sideways scroll.
    void GetCellRect(int row, int col, platform::draw::Rect* rect) override;
    void DrawTable(platform::draw::DrawContext* pDC) override;

private:
    void DrawFixedColumns(platform::draw::DrawContext* pDC);
    void DrawFixedFrame(platform::draw::DrawContext* pDC);
};

}  // namespace tablekit
