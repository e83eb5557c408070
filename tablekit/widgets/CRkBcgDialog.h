#pragma once

#include "tablekit/widgets/SkinButton.h"

#include "platform/draw/DrawContext.h"
#include "platform/ui/Dialog.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tablekit {

// The background value that means no brush.
inline constexpr platform::draw::ColorRef kNoBrush = 0xFFFFFFFF;

// Kinds of control-colour request (the control's kind of window).
inline constexpr int CTLCOLOR_EDIT = 1;
inline constexpr int CTLCOLOR_LISTBOX = 2;
inline constexpr int CTLCOLOR_BTN = 3;
inline constexpr int CTLCOLOR_STATIC = 6;

// The base of the cloud and administration dialogs: a painted background (a
// colour, RGB(235,235,235) by default, or a bitmap tiled or pinned to a
// corner), static texts and buttons drawn transparently on it, and bitmap
// buttons: a derived dialog registers button controls with a bitmap, a
// cursor and a tip before its initialisation runs this class's, which takes
// them over (SkinButton) and colours them to match the background, brighter
// while the pointer is over them.
class CRkBcgDialog : public platform::ui::Dialog {
public:
    // One registered button.
    struct ButtonRecord {
        SkinButton m_button;
        uint32_t m_nCtrlId = 0;
        uint32_t m_nBitmapId = 0;  // 0: none
        uint32_t m_nCursorId = 0;  // 0: none
        std::string m_strTip;      // GBK; empty: none
    };

    explicit CRkBcgDialog(QWidget* pParent = nullptr);
    CRkBcgDialog(int nIDTemplate, QWidget* pParent);
    ~CRkBcgDialog() override;

    platform::draw::ColorRef m_crBk = platform::draw::rgb(235, 235, 235);  // kNoBrush: no brush
    platform::draw::Bitmap m_hBitmap;
    platform::draw::Size m_sizeBitmap;
    std::optional<platform::draw::Brush> m_brBk;  // the background brush, if any
    int m_nBitmapPlacement = -1;  // 0 tile; 1 top-left; 2 top-right; 3 bottom-left; 4 bottom-right; others as 1
    int m_bOwnsBitmap = 0;        // kept for callers; the pixels are shared and freed with the last holder
    int m_nHoverOffset = 30;      // used as a 16-bit value
    std::vector<std::unique_ptr<ButtonRecord>> m_arButtons;

    // Registers a button control; always TRUE. Call before the initialisation
    // of this class runs; a button registered later is neither taken over nor coloured.
    int AddBitmapButton(uint32_t ctrlId, uint32_t bitmapId, uint32_t cursorId, const std::string& tip);
    void RemoveAllButtons();
    // Sets the background colour (kNoBrush removes the brush).
    void SetBkColor(platform::draw::ColorRef color, int redraw);
    // Sets the background bitmap and its placement.
    void SetBitmap(const platform::draw::Bitmap& bitmap, int placement, int owns, int redraw);
    // Sets the bitmap of a resource id of the kit's registry (0: none); FALSE
    // and nothing changed when the id names no bitmap.
    int SetBitmap(uint32_t resourceId, int placement, int redraw);

    // Paints the background into `pDC` (the dialog's erase step); TRUE.
    int OnEraseBkgnd(platform::draw::DrawContext* pDC);
    // What the dialog answers a control's colour request.
    struct CtlColor {
        bool transparent = false;                     // false: the control keeps its default look
        std::optional<platform::draw::Brush> brush;  // the brush handed back; none with only a bitmap
    };
    CtlColor OnCtlColor(const QWidget* child, int ctlType) const;
    // The request kind a control makes (CTLCOLOR_BTN for push buttons,
    // CTLCOLOR_STATIC for texts, check boxes, radio buttons and group boxes).
    static int CtlColorTypeOf(const QWidget* child);

protected:
    bool onInitDialog() override;
    bool doDataExchange(bool saveAndValidate) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Redraw(int redraw);
    // Applies OnCtlColor to every control: transparent ones show the background.
    void ApplyControlColors();
};

}  // namespace tablekit
