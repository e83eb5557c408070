// The layer dialog over an object container, shown offscreen: the page's
// rows, renaming, the current-layer mark, adding, refused and confirmed
// deletions, the colour cell and the colour chooser through the test
// responder.

#include "drawing/ColorPalette.h"
#include "drawing/construction/CDlgLayer.h"
#include "drawing/construction/CDlgSelColor.h"
#include "drawing/tests/GouJianTestSupport.h"
#include "drawing/tests/ModalDialogTestSupport.h"
#include "drawing/view/CFCoor.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/WindowMessage.h"
#include "tablekit/grid/TableKitMessages.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using drawing::CDlgLayer;
using drawing::CGouJianLayer;

// The current layer name is a global, so it is set back to "0" both before and after each test.
// Tests fill the container first and then call open(), because the page shows its rows from then
// on. Answers for message boxes and modal dialogs are queued before the action that raises them.
class CDlgLayerTest : public ModalDialogTest {
protected:
    void SetUp() override {
        ModalDialogTest::SetUp();
        drawing::g_strCurLayer = "0";
        m_dialog = std::make_unique<CDlgLayer>();
    }
    void TearDown() override {
        // The dialog goes before the base class tears down its part of the fixture, and while the
        // container it points to still exists.
        m_dialog.reset();
        drawing::g_strCurLayer = "0";
        ModalDialogTest::TearDown();
    }

    // Shows the dialog over the container (modeless, offscreen).
    void open() {
        // The container must be in place before Create, since the tests read the page's rows as
        // soon as open() returns.
        m_dialog->m_pContain = &m_contain;
        m_dialog->Create();
    }
    drawing::CTabLayer& page() { return m_dialog->m_tabLayer; }
    // Name column of the page, row by row.
    std::vector<std::string> names() {
        // Row 0 holds the column headings, so layers occupy rows 1 to m_nRows inclusive.
        std::vector<std::string> found;
        for (int row = 1; row <= page().m_nRows; ++row) found.push_back(page().GetItemText(row, 2));
        return found;
    }
    // 0 means not found; it can't be mistaken for a layer because row 0 is the heading.
    int rowOf(const std::string& name) {
        for (int row = 1; row <= page().m_nRows; ++row)
            if (page().GetItemText(row, 2) == name) return row;
        return 0;
    }
    // click() runs the connected handler before it returns, so results can be checked on the next
    // line. The cast is unchecked: the id must belong to a push button.
    void press(int id) { static_cast<QPushButton*>(m_dialog->item(id))->click(); }
    std::vector<std::string> boxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
        // The boxes keep wide text; converting it to GBK lets it be compared with the narrow
        // literals of the tests.
        return texts;
    }
    TestComponent* addComponent(const std::string& layer) {
        m_contain.m_nGroupState = 0;
        auto* component = new TestComponent(m_contain.NewId(5));
        // The layer name is set before the component enters the container. Its layer needs no
        // AddLayer call: once the dialog is open, the page has a row for it.
        component->m_strLayerName = layer;
        m_contain.AddWithUndo(component);
        return component;
    }

    drawing::CObjectUndoContain m_contain;  // outlives the dialog
    std::unique_ptr<CDlgLayer> m_dialog;
};

TEST_F(CDlgLayerTest, AnEmptyContainerGetsLayerZeroMarkedCurrent) {
    open();
    EXPECT_EQ(page().isVisible(), true);
    ASSERT_EQ(page().m_nRows, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"0"}));
    EXPECT_EQ(page().GetItemText(0, 2), "层名");
    EXPECT_EQ(page().GetItemText(1, 1), "1");
    CGouJianLayer* zero = m_contain.FindLayer("0");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->m_bCurrent, 1);
    EXPECT_EQ(page().CanEditCell(1, 2), 0) << "layer 0 cannot be renamed";
    EXPECT_EQ(page().GetItemText(1, 4), "---") << "nor recoloured";
    // The qualified call goes past the page's own override, so equality means that layer 0's
    // colour cell keeps the plain table background.
    EXPECT_EQ(page().GetCellBkColor(1, 4), page().tablekit::CEasyTableWnd::GetCellBkColor(1, 4));
}

TEST_F(CDlgLayerTest, AddingTakesTheFirstFreeNumberAndItsColour) {
    m_contain.AddLayer("0");
    m_contain.AddLayer("层1");
    m_contain.AddLayer("层3");
    open();
    // Counted after opening, so steps made by the setup or by opening the dialog don't enter the
    // comparison.
    const int stepsBefore = m_contain.DoneSteps();
    press(CDlgLayer::kAddLayerId);
    CGouJianLayer* added = m_contain.FindLayer("层2");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_nColor, 2);
    // The new layer fills the gap in the numbers but its row goes at the end; the page is not
    // sorted by name.
    EXPECT_EQ(names(), (std::vector<std::string>{"0", "层1", "层3", "层2"}));
    EXPECT_EQ(m_contain.DoneSteps(), stepsBefore + 1);
    // Numbers 1 to 3 are taken by now, so these four presses add 4, 5, 6 and 7. The colours
    // checked, 2 for 层2, 0 for 层6 and 1 for 层7, follow the number modulo 6.
    press(CDlgLayer::kAddLayerId);
    press(CDlgLayer::kAddLayerId);
    press(CDlgLayer::kAddLayerId);
    press(CDlgLayer::kAddLayerId);
    EXPECT_EQ(m_contain.FindLayer("层6")->m_nColor, 0);
    EXPECT_EQ(m_contain.FindLayer("层7")->m_nColor, 1);
}

TEST_F(CDlgLayerTest, RenamingRefusesTakenNamesAndCarriesTheCurrentLayerAndComponents) {
    TestComponent* beam = addComponent("梁");
    m_contain.AddLayer("柱");
    drawing::g_strCurLayer = "梁";
    open();
    const int beamRow = rowOf("梁");
    ASSERT_GT(beamRow, 0);
    page().SetItemText(beamRow, 2, "柱");
    page().SetItemText(beamRow, 2, "梁");
    EXPECT_EQ(page().GetItemText(beamRow, 2), "梁");

    // A component holds its layer both as a name and as a pointer, and the current layer is known
    // by name alone. A rename has to carry all of these along, or the component would refer to a
    // layer that can no longer be found.
    page().SetItemText(beamRow, 2, "主梁");
    EXPECT_EQ(page().GetItemText(beamRow, 2), "主梁");
    EXPECT_EQ(drawing::g_strCurLayer, "主梁");
    EXPECT_EQ(beam->m_strLayerName, "主梁");
    EXPECT_EQ(beam->m_pLayer, m_contain.FindLayer("主梁"));
    EXPECT_EQ(m_contain.IsLayerUsed("主梁"), 1);
}

TEST_F(CDlgLayerTest, TickingCurrentUnticksTheOthersAndTheOnlyTickStays) {
    m_contain.AddLayer("0");
    m_contain.AddLayer("A");
    m_contain.AddLayer("B");
    open();
    const int a = rowOf("A");
    // Column 5 is the current mark. Layer 0 starts as the current one, so ticking A has to move
    // both the flag and the global name.
    page().ToggleCheckCell(a, 5);
    EXPECT_EQ(drawing::g_strCurLayer, "A");
    EXPECT_EQ(m_contain.FindLayer("A")->m_bCurrent, 1);
    EXPECT_EQ(m_contain.FindLayer("0")->m_bCurrent, 0);
    EXPECT_EQ(m_contain.FindLayer("B")->m_bCurrent, 0);
    // The same call would normally clear the tick. It is kept because otherwise no layer would be
    // current.
    page().ToggleCheckCell(a, 5);
    EXPECT_EQ(m_contain.FindLayer("A")->m_bCurrent, 1);
    EXPECT_EQ(drawing::g_strCurLayer, "A");
}

TEST_F(CDlgLayerTest, DeletionsOfLayerZeroAndUsedLayersAreRefusedAndNoKeepsTheLayer) {
    m_contain.AddLayer("0");
    addComponent("墙");
    m_contain.AddLayer("空");
    open();
    // Deleting acts on the page's current row, so each press is preceded by choosing one.
    page().m_nCurRow = rowOf("0");
    press(CDlgLayer::kDeleteLayerId);
    page().m_nCurRow = rowOf("墙");
    press(CDlgLayer::kDeleteLayerId);
    page().m_nCurRow = rowOf("空");
    // Queued after the two refusals have shown their boxes, so neither of them can use up the
    // answer meant for the question.
    m_boxes->queueAnswer(platform::IDNO);
    press(CDlgLayer::kDeleteLayerId);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"注意：不能删除0层 !", "注意：有构件位于层“墙”上,不能删除 !",
                                                    "注意：是否真的要删除层“空” !"}));
    EXPECT_EQ(names().size(), 3u);

    // The current row still points at 空, because the answer No removed nothing.
    m_boxes->queueAnswer(platform::IDYES);
    press(CDlgLayer::kDeleteLayerId);
    EXPECT_EQ(m_contain.FindLayer("空"), nullptr);
    EXPECT_EQ(rowOf("空"), 0);
    m_contain.Undo(nullptr, drawing::CFCoor());
    EXPECT_NE(m_contain.FindLayer("空"), nullptr) << "the deletion is one undo step";
}

// Each text channel is 255 minus the background channel, so a background of (255, 0, 0) gets text
// in (0, 255, 255).
TEST_F(CDlgLayerTest, TheColourCellShowsTheLayerColourWithItsComplementText) {
    m_contain.AddLayer("0");
    m_contain.AddLayer("红")->m_nColor = 1;
    m_contain.AddLayer("青")->m_nColor = 4;
    open();
    for (const char* name : {"红", "青"}) {
        const int row = rowOf(name);
        int r = 0, g = 0, b = 0;
        drawing::AciToRgb(m_contain.FindLayer(name)->m_nColor, &r, &g, &b);
        EXPECT_EQ(page().GetCellBkColor(row, 4), platform::draw::rgb(r, g, b)) << name;
        EXPECT_EQ(page().GetCellTextColor(row, 4), platform::draw::rgb(255 - r, 255 - g, 255 - b)) << name;
    }
    // The name column matches the base class's colour: the layer colour is confined to column 4.
    EXPECT_EQ(page().GetCellBkColor(rowOf("红"), 2), page().tablekit::CEasyTableWnd::GetCellBkColor(rowOf("红"), 2));
}

TEST_F(CDlgLayerTest, TheColourButtonOpensTheChooserAndRebuildsTheLayersComponents) {
    TestComponent* beam = addComponent("梁");
    open();
    // Builds the drawing once in the old colour, so that there is one to go stale.
    beam->GetDrawing();
    const int row = rowOf("梁");
    // The chooser is modal and the message below doesn't return until it closes, so its handling
    // is queued first. The cast to a reference throws if another kind of dialog opens.
    m_modal->queueAction([](QDialog& dialog) {
        auto& chooser = dynamic_cast<drawing::CDlgSelColor&>(dialog);
        chooser.m_nSelColor = 30;
        chooser.endDialog(platform::IDOK);
    });
    // The message carries the column first and the row second; the row is narrowed to 16 bits to
    // fit its half of the parameter.
    platform::ui::sendWindowMessage(m_dialog.get(), tablekit::msg::CellButton, platform::ui::makeWParam(4, uint16_t(row)), 2);
    EXPECT_EQ(m_contain.FindLayer("梁")->m_nColor, 30);
    EXPECT_EQ(page().m_wndEdit.toPlainText(), QStringLiteral("30"));
    beam->GetDrawing();
    // The first build came before the colour change, so 2 means the old drawing was dropped; 1
    // would mean it was reused.
    EXPECT_EQ(beam->builds, 2) << "the component is rebuilt in the new colour";

    m_modal->queueAnswer(platform::IDCANCEL);
    platform::ui::sendWindowMessage(m_dialog.get(), tablekit::msg::CellButton, platform::ui::makeWParam(4, uint16_t(row)), 2);
    EXPECT_EQ(m_contain.FindLayer("梁")->m_nColor, 30);
    // Two dialogs on record show that the cancelled round did open a chooser, so the unchanged
    // colour comes from the cancel.
    ASSERT_EQ(m_modal->shown().size(), 2u);
    EXPECT_EQ(m_modal->shown()[0].className, "CDlgSelColor");
}
