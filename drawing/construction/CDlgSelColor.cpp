/*
 * Lets the user pick a colour index by clicking a swatch in a drawing shown inside a modal dialog.
 * One static swatch table feeds both the palette drawing and the hit test, so what is shown and
 * what can be hit stay in step. A click notification passes through onWindowMessage to
 * OnDxfWndNotify, which looks up the swatch, stores its index in m_nSelColor and rebuilds the
 * preview. m_nSelColor must be set before the dialog runs, because onInitDialog already draws the
 * preview from it.
 */
#include "drawing/construction/CDlgSelColor.h"

#include "drawing/view/TextMeasure.h"
#include "platform/os/Prompt.h"
#include "platform/ui/WindowMessage.h"

#include <string>

namespace drawing {

const std::vector<ColorSwatch>& ColorPaletteSwatches() {
    static const std::vector<ColorSwatch> swatches = [] {
        std::vector<ColorSwatch> all;
        for (int base = 10; base <= 18; base += 2) {
            // Rows and columns lie on a grid of 100 units: base 14 gives y = 250, and i = 3 in
            // that row is index 44 at x = 300.
            const float y = 50.0f + 100.0f * float(base - 10) / 2.0f;
            for (int i = 0; i <= 23; ++i) all.push_back({base + 10 * i, 100.0f * float(i), y});
        }
        for (int i = 1; i <= 9; ++i) all.push_back({i, 100.0f * float(i - 1), 750.0f});
        for (int base = 11; base <= 19; base += 2) {
            // Here y is the top edge, so the side is subtracted for yBottom: base 13 gives a top
            // of -150 and a bottom of -240.
            const float y = -50.0f - 100.0f * float(base - 11) / 2.0f;
            for (int i = 0; i <= 23; ++i) all.push_back({base + 10 * i, 100.0f * float(i), y - CDlgSelColor::kSwatchSide, true});
        }
        return all;
    }();
    return swatches;
}

CDlgSelColor::CDlgSelColor(QWidget* parent) : platform::ui::Dialog(parent) {
    setObjectName(QStringLiteral("CDlgSelColor"));
    setWindowStyle(platform::ui::WS_VISIBLE | platform::ui::WS_CAPTION | platform::ui::WS_SYSMENU |
                   platform::ui::DS_CENTER | platform::ui::DS_MODALFRAME);
    setWindowTitle(QString::fromWCharArray(L"选择颜色"));
    const platform::draw::Rect frame = mapDialogRect({10, 10, 310, 260});
    setGeometry(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    addButton(platform::IDOK, QString::fromWCharArray(L"确定"), mapDialogRect({10, 70, 42, 84}), true);
    addButton(platform::IDCANCEL, QString::fromWCharArray(L"取消"), mapDialogRect({60, 70, 92, 84}));
}

CDlgSelColor::~CDlgSelColor() = default;

bool CDlgSelColor::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    // The pixel size and positions set here replace the ones the constructor mapped from dialog
    // units.
    resize(438, 418);
    if (QWidget* ok = item(platform::IDOK)) ok->move(286, 334);
    if (QWidget* cancel = item(platform::IDCANCEL)) cancel->move(360, 334);
    m_wndPalette.Create({3, 4, 423, 318}, this, kPaletteWindowId);
    m_wndPalette.show();
    m_wndPreview.Create({30, 330, 94, 366}, this, kPreviewWindowId);
    m_wndPreview.show();
    m_pPalette = CBase_SGT::NewLike(nullptr);
    if (m_pPalette != nullptr) {
        DrawPalette(m_pPalette.get());
        // The window gets a plain pointer while m_pPalette keeps the ownership, so the drawing
        // must outlive its use by the window.
        m_wndPalette.m_pDxf = m_pPalette.get();
        m_wndPalette.RefreshView();
    }
    UpdatePreview();
    return true;
}

void CDlgSelColor::DrawPalette(CBase_SGT* palette) {
    if (palette == nullptr) return;
    for (const ColorSwatch& swatch : ColorPaletteSwatches()) {
        const float x0 = swatch.x, x1 = swatch.x + kSwatchSide;
        const float y0 = swatch.yBottom, y1 = swatch.yBottom + kSwatchSide;
        palette->SetColor(std::to_string(swatch.index).c_str());
        if (swatch.lowerBlock)
            palette->Solid(x0, y1, x1, y1, x0, y0, x1, y0);
        else
            palette->Solid(x0, y0, x1, y0, x0, y1, x1, y1);
    }
}

// Swatches are 90 wide on a grid of 100, so a point in the 10-unit gap between two of them answers
// -1. For example (215, 160) falls in the square from (200, 150) and answers 32, while (295, 160)
// hits nothing.
int CDlgSelColor::HitTest(float x, float y) {
    for (const ColorSwatch& swatch : ColorPaletteSwatches()) {
        if (x >= swatch.x && x <= swatch.x + kSwatchSide && y >= swatch.yBottom && y <= swatch.yBottom + kSwatchSide)
            return swatch.index;
    }
    return -1;
}

void CDlgSelColor::UpdatePreview() {
    // The window lets go of the old drawing first, because the next assignment destroys it; if no
    // new one can be made, the window is left without a drawing.
    m_wndPreview.m_pDxf = nullptr;
    m_pPreview = CBase_SGT::NewLike(nullptr);
    if (m_pPreview == nullptr) return;
    const std::string number = std::to_string(m_nSelColor);
    m_pPreview->SetColor(number.c_str());
    m_pPreview->Solid(0, 0, 1000, 0, 0, 500, 1000, 500);
    m_pPreview->SetColor("0");
    // The measured width centres the number on x = 500, the middle of the 1000-wide block.
    const float width = MeasureTextWidth(m_pPreview.get(), number.c_str(), 300.0f, 0.75f, nullptr);
    m_pPreview->Text(500.0f - width / 2.0f, 100.0f, 300.0f, 0.0f, number.c_str());
    m_wndPreview.m_pDxf = m_pPreview.get();
    m_wndPreview.RefreshView();
}

intptr_t CDlgSelColor::OnDxfWndNotify(int code, unsigned) {
    if (code != 1 && code != 5) return 0;
    float point[3];
    m_wndPalette.GetLastViewPoint(point);
    const int hit = HitTest(point[0], point[1]);
    // A click or double click in a gap changes nothing and leaves the dialog open.
    if (hit == -1) return 0;
    m_nSelColor = hit;
    UpdatePreview();
    if (code == 5) onOK();
    return 0;
}

bool CDlgSelColor::onWindowMessage(platform::ui::WindowMessageEvent& message) {
    if (message.message() == kDxfWndNotify) {
        message.setResult(OnDxfWndNotify(int(message.wParam()), unsigned(message.lParam())));
        return true;
    }
    return platform::ui::Dialog::onWindowMessage(message);
}

int RunSelColorDialog(int present) {
    CDlgSelColor dialog;
    dialog.m_nSelColor = present;
    // Clicks change m_nSelColor at once, so after a cancel the result must come from present and
    // not from the dialog.
    return dialog.doModal() == platform::IDOK ? dialog.m_nSelColor : present;
}

}  // namespace drawing
