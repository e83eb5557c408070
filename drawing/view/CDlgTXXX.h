#pragma once

// CDlgTXXX: the resizable graph dialog that shows a drawing in a drawing
// window filling its client area ("图形信息(单击右键->图形菜单)"). The first
// graph dialog of a run opens centred at 250 x 167 dialog units; each later
// one opens where the last one was closed. The drawing window inside offers
// neither the scale lock nor a further separate view.

#include "drawing/view/CDxfWnd.h"
#include "platform/ui/Dialog.h"

namespace drawing {

class CDlgTXXX : public platform::ui::Dialog {
public:
    // The control whose place the drawing window takes.
    static constexpr int kPlaceholderId = 32730;

    explicit CDlgTXXX(QWidget* parent = nullptr);
    ~CDlgTXXX() override;

    // Shows the dialog without a modal run (the module's modeless graph).
    void CreateModeless();

    CDxfWnd m_wnd;

protected:
    bool onInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Moves the drawing window over the client area (25 pixels down in the
    // angle view) and refits it.
    void PlaceDrawingWindow();
};

// Shows the drawing with its layers in a modal graph dialog, with the
// display settings of `source` when given and the coordinates shown; 1.
int ShowGraphOfWindow(DXF* drawing, DrawingOverlay* overlay, SlideImage* slide, MetafileImage* metafile,
                      PictureImage* picture, CDxfWnd* source);
// A modal graph dialog of the drawing in the angle view or not, on the
// background colour, with the coordinates shown; 1.
int ShowGraphDialog(DXF* drawing, int angleView, platform::draw::ColorRef background);
int ShowGraphDialog2(DXF* drawing, DrawingOverlay* overlay, int angleView, platform::draw::ColorRef background);
// Shows the drawing in the module's one modeless graph dialog (made on
// first use; refitted when `refit` is set, else repainted); without a
// drawing the dialog is destroyed. 1.
int ShowGraphModeless(DXF* drawing, int refit, int angleView, platform::draw::ColorRef background);
// The module's modeless graph dialog, or null.
CDlgTXXX* ModelessGraph();
// Forgets where the last graph dialog closed: the next one opens centred,
// as the first of a run does.
void ForgetGraphDialogPlace();

}  // namespace drawing
