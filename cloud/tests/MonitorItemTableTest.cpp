/*
 * Checks the table that turns monitoring item codes into names, and the modal chooser that lets a
 * user pick a code. The first tests read the table and its look-up directly. The chooser tests
 * queue an action on the modal responder and then call SelectMonitorItem; the action works on the
 * running form, notes what it shows and closes it, and the test compares the code that comes back.
 * An action must be queued before the call, since the call returns only after the form has closed.
 */
#include "RecordMgrTestSupport.h"

#include "cloud/dialogs/MonitorItemTable.h"
#include "cloud/session/ManagementDialogs.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Rows of the chooser's page.
constexpr int kChooserCategoryRow = 1;
constexpr int kChooserItemRow = 2;

TEST(GetMonitorItemNameTest, NamesEveryCodeOfTheTableAndNothingElse) {
    struct Case {
        int32_t code;
        const char* name;
    };
    // The codes without a name lie just outside the valid ranges: 107 follows the six items of
    // category 1, 1404 the three of category 14, 1500 is past the last category, and 100 has
    // position 0 while positions start at 1.
    const Case cases[] = {
        {101, "支护结构的水平变形"}, {106, "支护结构的扭矩"},   {203, "周围建筑物的倾斜"},
        {701, "锚杆、锚索的水平位移"}, {1003, "地面的裂缝宽度"}, {1105, "基坑底的竖向隆起"},
        {1302, "地下水X向流速"},      {1403, "土体抗力"},
        {0, ""},  {-1, ""}, {107, ""}, {1500, ""}, {1404, ""}, {100, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetMonitorItemNameImpl(c.code), c.name) << c.code;
}

TEST(GetMonitorItemNameTest, TableHoldsFourteenCategoriesAndSixtyThreeUniqueCodes) {
    std::set<int32_t> codes;
    // Slot 0 stays unused so that the one-based category is the index; the expected counts below
    // start with 0 for it.
    std::vector<int> perCategory(kMonitorCategoryCount + 1, 0);
    size_t longest = 0;
    for (const MonitorItem& item : g_monitorItems) {
        // These two checks must stop the test before the category is used as an index.
        ASSERT_GE(item.category, 1);
        ASSERT_LE(item.category, kMonitorCategoryCount);
        ++perCategory[size_t(item.category)];
        // The counter has already been raised, so it is the item's position within its category:
        // the third item of category 2 must have code 2 * 100 + 3 = 203. Items of a category must
        // therefore stand in code order.
        EXPECT_EQ(item.code, item.category * 100 + perCategory[size_t(item.category)]) << item.name;
        codes.insert(item.code);
        longest = std::max(longest, platform::gbkToWide(item.name).size());
    }
    // The set drops duplicates, so the sizes agree only if no code occurs twice.
    EXPECT_EQ(codes.size(), size_t(kMonitorItemCount));
    EXPECT_EQ(perCategory, (std::vector<int>{0, 6, 6, 6, 3, 6, 6, 4, 3, 3, 3, 5, 4, 5, 3}));
    // Callers of the exported lookup give buffers of 11 UTF-16 units.
    EXPECT_EQ(longest, 10u);
    // Category names are indexed from 0 while categories count from 1: index 6 names category 7,
    // whose codes start at 701.
    EXPECT_STREQ(g_monitorCategoryNames[6], "锚杆或锚索");
    EXPECT_STREQ(g_monitorCategoryNames[12], "地下水");
}

TEST(GetMonitorItemNameTest, SessionReachesTheLookUpThroughItsTable) {
    RegisterManagementDialogs();
    EXPECT_EQ(GetMonitorItemName(1401), "土压力");
    EXPECT_EQ(GetMonitorItemName(9), "");
}

class SelectMonitorItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        m_modal = std::make_shared<ModalResponder>();
        m_scope = std::make_unique<ScopedModalResponder>(m_modal);
    }
    // The category, the item shown and the items offered by the running chooser.
    struct Seen {
        std::string category;
        std::string item;
        std::vector<std::string> offered;
    };
    static Seen look(QDialog& form) {
        tablekit::CEasyTableWnd* page = recordFormPage(form);
        Seen seen;
        seen.category = page->FindCell(kChooserCategoryRow, 3)->GetText();
        tablekit::CEasyCell* item = page->FindCell(kChooserItemRow, 3);
        seen.item = item->GetText();
        // A cell without a choice list leaves the offered texts empty.
        if (item->m_pChoices) seen.offered = item->m_pChoices->m_arTexts;
        return seen;
    }

    std::shared_ptr<ModalResponder> m_modal;
    std::unique_ptr<ScopedModalResponder> m_scope;
};

TEST_F(SelectMonitorItemTest, OpensOnTheItemsCategoryAndAnswersTheChoice) {
    Seen seen;
    m_modal->queueAction([&](QDialog& form) {
        seen = look(form);
        recordFormPage(form)->SetItemText(kChooserItemRow, 3, "地下水水头压力");
        platform::ui::clickItem(form, platform::IDOK);
    });
    // The choices come in code order, so the fifth text of category 13 answers 1305.
    EXPECT_EQ(SelectMonitorItem(1302), 1305);
    EXPECT_EQ(seen.category, "地下水");
    EXPECT_EQ(seen.item, "地下水X向流速");
    EXPECT_EQ(seen.offered, (std::vector<std::string>{"地下水位的变位", "地下水X向流速", "地下水Y向流速",
                                                      "地下水Z向流速", "地下水水头压力"}));
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(platform::wideToGbk(m_modal->shown()[0].caption), "请选择监测点类型");
}

TEST_F(SelectMonitorItemTest, UnknownCodeOpensOnTheFirstCategoryAndOkWithoutAnItemAnswersZero) {
    Seen seen;
    m_modal->queueAction([&](QDialog& form) {
        seen = look(form);
        platform::ui::clickItem(form, platform::IDOK);
    });
    // Code 0 belongs to no category. OK with no item picked answers 0, the same as Cancel, so a
    // caller cannot tell the two apart.
    EXPECT_EQ(SelectMonitorItem(0), 0);
    EXPECT_EQ(seen.category, "支护结构");
    EXPECT_EQ(seen.item, "");
    EXPECT_EQ(seen.offered.size(), 6u);
}

TEST_F(SelectMonitorItemTest, ChangingTheCategoryOffersItsItemsAndKeepsTheEarlierCode) {
    Seen seen;
    m_modal->queueAction([&](QDialog& form) {
        recordFormPage(form)->SetItemText(kChooserCategoryRow, 3, "水土压力");
        seen = look(form);
        platform::ui::clickItem(form, platform::IDOK);
    });
    // Only the category was changed and no new item picked, so OK answers the code passed in,
    // although 102 is not among the three items now offered.
    EXPECT_EQ(SelectMonitorItem(102), 102);
    EXPECT_EQ(seen.category, "水土压力");
    EXPECT_EQ(seen.offered, (std::vector<std::string>{"土压力", "水压力", "土体抗力"}));

    m_modal->queueAction([&](QDialog& form) {
        recordFormPage(form)->SetItemText(kChooserItemRow, 3, "支护结构的弯矩");
        platform::ui::clickItem(form, platform::IDCANCEL);
    });
    // Cancel drops the picked item and answers 0, not the code passed in.
    EXPECT_EQ(SelectMonitorItem(102), 0);
}

}  // namespace
