// The component pane: filling from announced sets, the click relay, the
// numbering rule, hidden rows and the list's row operations.
#include "PaneTestSupport.h"

#include "viewer/common/TextRecords.h"
#include "viewer/panes/CComponentView.h"
#include "viewer/panes/ComponentInfo.h"
#include "viewer/view/PlacementDialogs.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace {

using Texts = std::vector<std::wstring>;

// One message as the frame handler saw it. The ids are copied out as integers, so they can be
// compared after the sender's array is gone.
struct RelayedComponentSet {
    uint32_t flags;
    std::vector<int32_t> ids;
    std::vector<std::wstring> commandsBefore;
};

class ComponentPaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        // Box i carries number Ni, name 构件i and type code Ti, which come back in list columns 1, 2
        // and 3; column 0 is the row number, counted from 1.
        for (int i = 0; i < 3; ++i) {
            const DbObjectId id = addTestBox(i);
            SetEntityXDataText(id, std::wstring(kXDataNumber), L"N" + std::to_wstring(i));
            SetEntityXDataText(id, std::wstring(kXDataName), L"构件" + std::to_wstring(i));
            SetEntityXDataText(id, std::wstring(kXDataEntTypeCode), L"T" + std::to_wstring(i));
            boxes.append(id);
        }
        pane = std::make_unique<CComponentView>();
        pane->show();
        // The handler captures this, so it must not stay installed after the fixture ends; the
        // previous one is kept for TearDown. Taking the commands on each message empties the
        // queue, so what a test takes afterwards was issued after the last message.
        m_previousFrame = SetEntitySetFrameHandler([this](const EntitySetMessage& message, const CFieldscopeBaseCtrl*) {
            RelayedComponentSet set{message.flags, {}, takeCommands()};
            // The cast holds only for messages whose payload is an id array, as it is for both
            // messages of a click.
            const auto& ids = *static_cast<const HvDbObjectIdArray*>(message.payload);
            for (int32_t i = 0; i < ids.length(); ++i) set.ids.push_back(ids[i].asIntId());
            relayed.push_back(set);
            return 0;
        });
    }
    void TearDown() override {
        // The old handler goes back before the pane is destroyed, so nothing the pane may send
        // while closing reaches this fixture.
        SetEntitySetFrameHandler(std::move(m_previousFrame));
        pane.reset();
        PaneTest::TearDown();
    }
    Texts column(int column) {
        Texts texts;
        for (int row = 0; row < pane->List().topLevelItemCount(); ++row)
            texts.push_back(pane->List().topLevelItem(row)->text(column).toStdWString());
        return texts;
    }
    void selectRows(std::initializer_list<int> rows) {
        pane->List().clearSelection();
        for (int row : rows) pane->List().topLevelItem(row)->setSelected(true);
    }
    // Reads the number stored on the entity, not the list cell, so a test can check that both were
    // changed.
    std::wstring number(const DbObjectId& id) {
        std::wstring text;
        GetEntityXDataText(id, std::wstring(kXDataNumber), text);
        return text;
    }

    HvDbObjectIdArray boxes;
    std::unique_ptr<CComponentView> pane;
    std::vector<RelayedComponentSet> relayed;

private:
    EntitySetFrameHandler m_previousFrame;
};

TEST_F(ComponentPaneTest, SelectedSetsFillTheListAndOtherSetsDoNot) {
    pane->NotifyEntitySet(&boxes, ES_SELECT, 1, nullptr);
    EXPECT_EQ(column(0), (Texts{L"1", L"2", L"3"}));
    EXPECT_EQ(column(1), (Texts{L"N0", L"N1", L"N2"}));
    EXPECT_EQ(column(2), (Texts{L"构件0", L"构件1", L"构件2"}));
    EXPECT_EQ(column(3), (Texts{L"T0", L"T1", L"T2"}));

    HvDbObjectIdArray none;
    // The set is empty, so acting on this call or the next two would clear the list. Three rows
    // left means each was ignored: for its flag, for naming the pane itself in the last argument,
    // and for arriving while the pane is hidden.
    pane->NotifyEntitySet(&none, ES_PROPERTIES, 1, nullptr);
    pane->NotifyEntitySet(&none, ES_SELECT, 1, pane.get());
    EXPECT_EQ(column(0).size(), 3u);
    pane->hide();
    pane->NotifyEntitySet(&none, ES_SELECT, 1, nullptr);
    EXPECT_EQ(column(0).size(), 3u);
    pane->show();
    pane->NotifyEntitySet(&none, ES_SELECT, 1, nullptr);
    EXPECT_TRUE(column(0).empty());

    // An entity that does not open gives empty texts.
    HvDbObjectIdArray withNull = boxes;
    withNull.append(DbObjectId());
    pane->FillList(withNull);
    EXPECT_EQ(column(2).back(), L"");
}

TEST_F(ComponentPaneTest, AClickSendsTheSelectedEntitiesAndRedraws) {
    pane->FillList(boxes);
    takeCommands();
    selectRows({0, 2});
    pane->OnListClick();
    ASSERT_EQ(relayed.size(), 2u);
    const std::vector<int32_t> expected{boxes[0].asIntId(), boxes[2].asIntId()};
    EXPECT_EQ(relayed[0].flags, ES_SELECT);
    EXPECT_EQ(relayed[0].ids, expected);
    EXPECT_EQ(relayed[1].flags, ES_PROPERTIES);
    EXPECT_EQ(relayed[1].ids, expected);
    // The handler emptied the queue at both messages, so this redraw came after the second one.
    EXPECT_EQ(takeCommands(), (Texts{L"redrawall"}));

    relayed.clear();
    selectRows({});
    pane->OnListClick();
    EXPECT_TRUE(relayed.empty());
    EXPECT_EQ(takeCommands(), (Texts{L"redrawall"}));
}

// Only %d is replaced, by the start number plus the row's place in the selection: start 7 gives 7,
// 8, 9. Other percent marks stay as typed, so the rule cannot be handed to a printf-style call. A
// rule without %d gives all the rows the same number.
TEST_F(ComponentPaneTest, NumberingReplacesOnlyTheCounterMark) {
    struct Case {
        const wchar_t* rule;
        const wchar_t* start;
        Texts numbers;
    };
    const Case cases[] = {
        {L"P-%d", L"7", {L"P-7", L"P-8", L"P-9"}},
        {L"%s-%d", L"1", {L"%s-1", L"%s-2", L"%s-3"}},
        {L"%d%%n%x", L"0", {L"0%%n%x", L"1%%n%x", L"2%%n%x"}},
        // Counting on past the largest start number the dialog takes.
        {L"P-%d", L"2147483647", {L"P-2147483647", L"P-2147483648", L"P-2147483649"}},
        {L"墙", L"1", {L"墙", L"墙", L"墙"}},
    };
    for (const Case& c : cases) {
        pane->FillList(boxes);
        selectRows({0, 1, 2});
        // Queued before OnNumbering because that call shows the dialog and goes on only when it is
        // answered. The start field is expected to show 1 in each round, whatever the round before
        // entered.
        dialogs->queueAction([&c](QDialog& shown) {
            auto& dialog = static_cast<CRkEntityBHRuleDlg&>(shown);
            EXPECT_EQ(dialog.itemText(placement_ids::kRuleStart), QStringLiteral("1"));
            static_cast<QLineEdit*>(dialog.item(placement_ids::kRuleText))->setText(QString::fromWCharArray(c.rule));
            static_cast<QLineEdit*>(dialog.item(placement_ids::kRuleStart))->setText(QString::fromWCharArray(c.start));
            platform::ui::clickItem(dialog, platform::IDOK);
        });
        pane->OnNumbering();
        EXPECT_EQ(column(1), c.numbers) << c.rule;
        EXPECT_EQ((Texts{number(boxes[0]), number(boxes[1]), number(boxes[2])}), c.numbers) << c.rule;
    }
    // Cancel changes nothing; unselected rows keep their numbers.
    selectRows({1});
    dialogs->queueAnswer(platform::IDCANCEL);
    pane->OnNumbering();
    // 墙 is what the last case of the table stored.
    EXPECT_EQ(number(boxes[1]), L"墙");
}

// The count runs over rows, not entities: the null id in the middle takes 2, so boxes[1] gets B3.
TEST_F(ComponentPaneTest, ARowWithoutAnEntityUsesUpANumber) {
    HvDbObjectIdArray ids;
    ids.append(boxes[0]);
    ids.append(DbObjectId());
    ids.append(boxes[1]);
    pane->FillList(ids);
    selectRows({0, 1, 2});
    dialogs->queueAction([](QDialog& shown) {
        static_cast<QLineEdit*>(shown.findChild<QLineEdit*>())->setText(QStringLiteral("B%d"));
        platform::ui::clickItem(shown, platform::IDOK);
    });
    pane->OnNumbering();
    EXPECT_EQ(column(1), (Texts{L"B1", L"", L"B3"}));
    HvDbObjectIdArray selected;
    // Three rows are selected, but the null id is not counted.
    EXPECT_EQ(pane->List().GetSelectedIds(selected), 2);
}

TEST_F(ComponentPaneTest, HiddenEntitiesAreDrawnGrey) {
    setTestEntityHidden(boxes[1], true);
    pane->FillList(boxes);
    const QColor grey(177, 177, 177), blue(51, 153, 255);
    EXPECT_EQ(pane->List().RowColours(0, false), std::make_pair(QColor(Qt::black), QColor(Qt::white)));
    EXPECT_EQ(pane->List().RowColours(0, true), std::make_pair(QColor(Qt::white), blue));
    // Being hidden decides the text colour and selection the background, so a hidden row stays
    // grey when it is selected.
    EXPECT_EQ(pane->List().RowColours(1, false), std::make_pair(grey, QColor(Qt::white)));
    EXPECT_EQ(pane->List().RowColours(1, true), std::make_pair(grey, blue));
}

TEST_F(ComponentPaneTest, RowOperationsOfTheList) {
    pane->FillList(boxes);
    // -1 stands for no selection, since rows count from 0.
    EXPECT_EQ(pane->List().GetFirstSelected(), -1);
    selectRows({1, 2});
    EXPECT_EQ(pane->List().GetFirstSelected(), 1);
    EXPECT_EQ(pane->List().GetItemSubText(1), L"N1");
    // Both entities get a new name, but only rows 1 and 2 are selected, so row 0 keeps showing
    // 构件0.
    SetEntityXDataText(boxes[1], std::wstring(kXDataName), L"新名");
    SetEntityXDataText(boxes[0], std::wstring(kXDataName), L"不读");
    pane->RefreshSelectedRows();
    EXPECT_EQ(column(2), (Texts{L"构件0", L"新名", L"构件2"}));
    pane->List().DeleteSelectedRows();
    EXPECT_EQ(column(1), (Texts{L"N0"}));
}

}  // namespace
