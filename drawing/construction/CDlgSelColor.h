#pragma once

// CDlgSelColor: the modal colour-index chooser ("选择颜色"). Its palette
// window shows a swatch of every colour index from 1 to 249 as a drawing;
// a click on a swatch selects that index, a double click selects it and
// closes the dialog as OK. The preview window shows the selected colour with
// its number.

#include "drawing/construction/CBase_SGT.h"
#include "drawing/view/CDxfWnd.h"
#include "platform/ui/Dialog.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace drawing {

// One swatch of the palette: a 90 x 90 square from (x, yBottom) in the
// palette drawing's units.
struct ColorSwatch {
    int index = 0;
    float x = 0.0f;
    float yBottom = 0.0f;
    bool lowerBlock = false;  // its corners are given from the top edge down
};

// The swatches in palette order: the upper block (base indices 10, 12, ...,
// 18 upwards, 24 columns), the single row of 1 to 9, the lower block (base
// indices 11, 13, ..., 19 downwards).
const std::vector<ColorSwatch>& ColorPaletteSwatches();

class CDlgSelColor : public platform::ui::Dialog {
public:
    static constexpr int kPaletteWindowId = 1;
    static constexpr int kPreviewWindowId = 2;
    static constexpr float kSwatchSide = 90.0f;

    explicit CDlgSelColor(QWidget* parent = nullptr);
    ~CDlgSelColor() override;

    // Adds every swatch to the drawing as a solid in its colour.
    void DrawPalette(CBase_SGT* palette);
    // The index of the first swatch whose square holds the palette point
    // (borders included), or -1.
    static int HitTest(float x, float y);
    // Rebuilds the preview drawing: the selected colour and its number.
    void UpdatePreview();
    // The drawing window's notification: a press (1) or double click (5) on
    // a swatch selects it; a double click then ends the dialog as OK. 0.
    intptr_t OnDxfWndNotify(int code, unsigned flags);

    int32_t m_nSelColor = 0;  // set by the caller before the run; the choice after it
    std::unique_ptr<CBase_SGT> m_pPalette;
    std::unique_ptr<CBase_SGT> m_pPreview;
    CDxfWnd m_wndPalette;  // declared after the drawings, which they show
    CDxfWnd m_wndPreview;

protected:
    bool onInitDialog() override;
    bool onWindowMessage(platform::ui::WindowMessageEvent& message) override;
};

// Runs the chooser on the present index: the chosen index after OK, else
// the present one.
int RunSelColorDialog(int present);

}  // namespace drawing
