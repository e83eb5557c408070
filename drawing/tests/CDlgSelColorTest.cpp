// The colour-index chooser: the palette, its hit test, the preview and the
// modal run driven offscreen through the test responder with real mouse
// events on the palette window.

#include "drawing/construction/CDlgSelColor.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/tests/ModalDialogTestSupport.h"
#include "platform/os/Prompt.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using drawing::CDlgSelColor;

namespace {

// Presses (or double-clicks) the left button on the palette point of the
// running chooser.
void clickPalette(CDlgSelColor& dialog, float x, float y, bool doubleClick) {
    // Palette coordinates go through the window's own view transform, so callers name points in
    // the units HitTest uses, wherever the swatches land in pixels. The event is sent, not posted,
    // so its handler has finished when this returns and the new selection can be read at once.
    const float world[3] = {x, y, 0.0f};
    platform::draw::Point device;
    dialog.m_wndPalette.m_view.WorldToScreen(world, device);
    const QPointF at(device.x, device.y);
    QMouseEvent event(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at,
                      dialog.m_wndPalette.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog.m_wndPalette, &event);
}

// The preview's colour and number.
std::pair<int, std::string> previewOf(const CDlgSelColor& dialog) {
    // These values survive when the preview holds no solid or no text, so a missing entity shows
    // up as -1 or an empty string. With several of a kind the last one wins.
    int colour = -1;
    std::string text;
    for (const auto& entity : dialog.m_pPreview->entities) {
        if (auto* solid = dynamic_cast<drawing::ACAD_SOLID*>(entity.get())) colour = solid->color;
        if (auto* label = dynamic_cast<drawing::ACAD_TEXT*>(entity.get())) text = label->text;
    }
    return {colour, text};
}

}  // namespace

using CDlgSelColorTest = ModalDialogTest;

TEST_F(CDlgSelColorTest, HitTestFindsTheSwatchUnderAPalettePoint) {
    // Swatches are 90 units wide on a pitch of 100, edges included: (0, 50) and (90, 140) both hit
    // index 10, while x = 95 falls in a gap. For (2390, 540), column 23 gives 240 and the fifth
    // row up adds 8, hence 248; odd indices mirror this below the axis.
    const struct {
        float x, y;
        int index;
    } cases[] = {{150, 60, 20}, {150, -60, 21}, {840, 760, 9}, {95, 60, -1}, {0, 50, 10},
                 {90, 140, 10}, {2390, 540, 248}, {2390, -540, 249}, {-1, 60, -1}, {50, 0, -1}};
    for (const auto& c : cases) EXPECT_EQ(CDlgSelColor::HitTest(c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST_F(CDlgSelColorTest, ThePaletteHoldsEveryIndexFromOneTo249Once) {
    auto palette = drawing::CBase_SGT::NewLike(nullptr);
    CDlgSelColor dialog;
    dialog.DrawPalette(palette.get());
    std::set<int> colours;
    int solids = 0;
    for (const auto& entity : palette->entities) {
        auto* solid = dynamic_cast<drawing::ACAD_SOLID*>(entity.get());
        if (solid == nullptr) continue;
        ++solids;
        colours.insert(solid->color);
        if (solid->color == 21) {
            EXPECT_EQ(solid->corners[0].y, -50.0);
            EXPECT_EQ(solid->corners[2].y, -140.0);
            EXPECT_EQ(solid->corners[1].x, 190.0);
        }
    }
    // The four checks work together: 249 solids with 249 distinct colours rule out duplicates, and
    // the limits 1 and 249 then leave no room for a gap.
    EXPECT_EQ(solids, 249);
    EXPECT_EQ(colours.size(), 249u);
    EXPECT_EQ(*colours.begin(), 1);
    EXPECT_EQ(*colours.rbegin(), 249);
}

TEST_F(CDlgSelColorTest, CancelKeepsThePresentIndexWhichThePreviewShowed) {
    std::pair<int, std::string> shown;
    // The action must be queued before RunSelColorDialog, which returns only after the dialog has
    // ended. The reference cast throws if some other dialog is shown.
    m_modal->queueAction([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<CDlgSelColor&>(dialog);
        shown = previewOf(chooser);
        EXPECT_EQ(chooser.width(), 438);
        EXPECT_EQ(chooser.height(), 418);
        clickPalette(chooser, 95, 60, false);  // between two swatches
        EXPECT_EQ(chooser.m_nSelColor, 7);
        chooser.endDialog(platform::IDCANCEL);
    });
    EXPECT_EQ(drawing::RunSelColorDialog(7), 7);
    EXPECT_EQ(shown, (std::pair<int, std::string>{7, "7"}));
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].caption, L"选择颜色");
}

TEST_F(CDlgSelColorTest, AClickSelectsASwatchAndOkReturnsIt) {
    std::pair<int, std::string> shown;
    m_modal->queueAction([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<CDlgSelColor&>(dialog);
        clickPalette(chooser, 150, 60, false);
        // Read between the two clicks, so it shows the preview following the first click to 20
        // before the second moves the selection to 21.
        shown = previewOf(chooser);
        clickPalette(chooser, 150, -60, false);
        chooser.endDialog(platform::IDOK);
    });
    EXPECT_EQ(drawing::RunSelColorDialog(3), 21);
    EXPECT_EQ(shown, (std::pair<int, std::string>{20, "20"}));
}

TEST_F(CDlgSelColorTest, ADoubleClickOnASwatchSelectsItAndCloses) {
    // Nothing here calls endDialog: the double click alone has to end the run with IDOK.
    m_modal->queueAction([](QDialog& dialog) { clickPalette(dynamic_cast<CDlgSelColor&>(dialog), 840, 760, true); });
    EXPECT_EQ(drawing::RunSelColorDialog(1), 9);
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].result, platform::IDOK);
}
