/*
 * Checks how table cells turn a bound variable into text and back, and how the table shares choice
 * lists, maps columns and orders edit states. A cell holds a pointer to the caller's variable:
 * GetText formats its present value, SetText parses a text and stores the result. Most of these
 * rules sit in one table of cases, which a single loop runs over the same BoundValues. The
 * remaining tests add cells by row and column to a page and query the layout directly, with rows
 * and columns counted from 1 and row 0 as the header.
 */
#include "EasyTestSupport.h"

#include "tablekit/grid/CTabCombo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using easytest::EasyTestPage;
using tablekit::CEasyCell;
using tablekit::CEasyTableWnd;

// The variables the cells of one case are bound to.
struct BoundValues {
    int i = 0;
    // Storing keeps the low 16 bits instead of bounding the value: 70000 - 65536 = 4464.
    int16_t s = 0;
    float f = 0;
    double d = 0;
    // Room for seven bytes and the terminator. "abcdefghij" is cut to "abcdefg"; "abcdef汉" would
    // need eight bytes, and a cut at seven would split the double-byte character, so it is dropped
    // whole.
    char buf[8] = {};
    std::string str;
    int flag = 1;
};

const std::string kAB[] = {"A", "B"};
const std::string kValues01[] = {"0", "1"};
const std::string kXY[] = {"X", "Y"};
const std::string kValuesV[] = {"v1", "v2"};
// One string holding several choices. Passed with a count of 0, it is split at the commas, here
// into 1.5 and 2.5.
const std::string kCommaList[] = {"1.5,2.5"};
const std::string kEditableList[] = {"5,10"};
const int kNoBitmaps[] = {0};

// One case, run in field order: add the cell, set the variable, type a text, read the text, then
// read the variable. Since the cell is bound by address, a value set after the cell was added
// still counts.
struct TextCase {
    const char* name;
    std::function<CEasyCell*(CEasyTableWnd&, BoundValues&)> add;
    std::function<void(BoundValues&)> before;
    const char* typed;  // written with SetText before the text is read, or null
    std::string shown;
    std::function<std::string(const BoundValues&)> variable;  // the bound value afterwards
    std::string expected;
};

std::string IntOf(const BoundValues& v) { return std::to_string(v.i); }
// std::to_string prints six decimals whatever format the cell uses, so 1.5 is expected as
// "1.500000".
std::string DoubleOf(const BoundValues& v) { return std::to_string(v.d); }
std::string BufferOf(const BoundValues& v) { return v.buf; }

// With a value list the variable holds the value that belongs to the text, so picking "A" stores
// 0. A stored 5 matches no value and is left as it is.
CEasyCell* IntCombo(CEasyTableWnd& t, BoundValues& v) { return t.AddComboCell(1, 2, &v.i, 2, kAB, nullptr, kValues01, 0); }
// Without a value list the variable holds the choice's index. It is clamped for display only: 7
// shows "B", the last of two, and stays 7.
CEasyCell* IndexCombo(CEasyTableWnd& t, BoundValues& v) { return t.AddComboCell(1, 2, &v.i, 2, kAB, nullptr, nullptr, 0); }
// With neither a count nor a list the cell is a plain number field: "-7.9" is cut to -7, "abc"
// becomes 0 and 1e20 is bounded to 2147483647.
CEasyCell* PlainInt(CEasyTableWnd& t, BoundValues& v) { return t.AddComboCell(1, 2, &v.i, 0, nullptr, nullptr, nullptr, 0); }
// Without a range of its own the cell bounds the number at 1e30. The long digits expected for
// "1e40" are the double nearest to 1e30, printed in full.
CEasyCell* PlainDouble(CEasyTableWnd& t, BoundValues& v) { return t.AddDoubleCell(1, 2, &v.d, "%.2f"); }

// Reading can also write. A closed list compares the formatted value with its choices: 2.54 under
// "%.1f" becomes "2.5", matches, and 2.5 is stored back; 2.0 matches nothing, so the first choice,
// 1.5, replaces it. An editable list takes 12 although only 5 and 10 are offered. A check cell
// shows the tick for any nonzero value, 3 included, and typing "1" into it leaves 0.
const TextCase kTextCases[] = {
    {"StoredValueShowsItsText", IntCombo, [](BoundValues& v) { v.i = 1; }, nullptr, "B", IntOf, "1"},
    {"UnknownStoredValueShowsNothing", IntCombo, [](BoundValues& v) { v.i = 5; }, nullptr, "", IntOf, "5"},
    {"PickStoresTheValue", IntCombo, [](BoundValues& v) { v.i = 1; }, "A", "A", IntOf, "0"},
    {"IndexIsClampedHigh", IndexCombo, [](BoundValues& v) { v.i = 7; }, nullptr, "B", IntOf, "7"},
    {"IndexIsClampedLow", IndexCombo, [](BoundValues& v) { v.i = -3; }, nullptr, "A", IntOf, "-3"},
    {"TextNotAmongChoicesWritesNothing", IndexCombo, [](BoundValues& v) { v.i = 1; }, "C", "B", IntOf, "1"},
    {"ShortComboStoresWithAtoi",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddComboCell(1, 2, &v.s, 2, kAB, nullptr, kValues01, 0); },
     nullptr, "B", "B", [](const BoundValues& v) { return std::to_string(v.s); }, "1"},
    {"DoubleListSnapsToTheFirstChoice",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddDoubleCell(1, 2, &v.d, "%.1f", 0, kCommaList); },
     [](BoundValues& v) { v.d = 2.0; }, nullptr, "1.5", DoubleOf, "1.500000"},
    {"DoubleListKeepsAMatchingValue",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddDoubleCell(1, 2, &v.d, "%.1f", 0, kCommaList); },
     [](BoundValues& v) { v.d = 2.54; }, nullptr, "2.5", DoubleOf, "2.500000"},
    {"EditableListShowsTheValue",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddComboCell(1, 2, &v.i, 0, kEditableList, nullptr, nullptr, 1); },
     [](BoundValues& v) { v.i = 7; }, "12", "12", IntOf, "12"},
    {"NotANumberStoresZero", PlainInt, [](BoundValues& v) { v.i = 9; }, "abc", "0", IntOf, "0"},
    {"IntTruncatesTowardZero", PlainInt, nullptr, "-7.9", "-7", IntOf, "-7"},
    {"IntOutsideItsRangeIsBounded", PlainInt, nullptr, "1e20", "2147483647", IntOf, "2147483647"},
    {"ShortKeepsTheLow16Bits",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddComboCell(1, 2, &v.s, 0, nullptr, nullptr, nullptr, 0); },
     nullptr, "70000", "4464", [](const BoundValues& v) { return std::to_string(v.s); }, "4464"},
    {"DoubleIsClampedToTheRange", PlainDouble, nullptr, "1e40", "1000000000000000019884624838656.00", DoubleOf,
     std::to_string(1e30)},
    {"DoubleWithOwnRange",
     [](CEasyTableWnd& t, BoundValues& v) {
         CEasyCell* cell = t.AddDoubleCell(1, 2, &v.d, "%.2f");
         // The cell's own range replaces the default one, so "-4" is raised to the lower bound 0.
         cell->SetRange(0, 10);
         return cell;
     },
     nullptr, "-4", "0.00", DoubleOf, "0.000000"},
    {"FloatUsesItsFormat",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddFloatCell(1, 2, &v.f, "%.3f"); },
     nullptr, "1.25", "1.250", [](const BoundValues& v) { return std::to_string(v.f); }, "1.250000"},
    {"CheckWithoutSymbolsShowsTick",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddCheckCell(1, 2, &v.i); },
     [](BoundValues& v) { v.i = 3; }, nullptr, "√", IntOf, "3"},
    {"CheckWithoutSymbolsShowsCross",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddCheckCell(1, 2, &v.i); },
     nullptr, "1", "ㄨ", IntOf, "0"},
    {"ListWithValuesShowsTheText",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddListCell(1, 2, v.buf, 2, kXY, kValuesV, 0); },
     [](BoundValues& v) { std::strcpy(v.buf, "v2"); }, nullptr, "Y", BufferOf, "v2"},
    {"ListWithValuesStoresTheValue",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddListCell(1, 2, v.buf, 2, kXY, kValuesV, 0); },
     nullptr, "X", "X", BufferOf, "v1"},
    {"TextListReplacesAStrangerByTheFirst",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddTextCell(1, 2, &v.str, 2, kXY); },
     [](BoundValues& v) { v.str = "zz"; }, nullptr, "X", [](const BoundValues& v) { return v.str; }, "X"},
    {"ListWithoutEntriesShowsAndStoresNothing",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddComboCell(1, 2, &v.i, 0, nullptr, kNoBitmaps, nullptr, 0); },
     [](BoundValues& v) { v.i = 3; }, "0", "", IntOf, "3"},
    {"BufferIsCutAtItsCapacity",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddTextCell(1, 2, v.buf); },
     nullptr, "abcdefghij", "abcdefg", BufferOf, "abcdefg"},
    {"BufferIsNeverCutInsideACharacter",
     [](CEasyTableWnd& t, BoundValues& v) { return t.AddTextCell(1, 2, v.buf); },
     nullptr, "abcdef汉", "abcdef", BufferOf, "abcdef"},
};

class CEasyCellTest : public ::testing::Test {
protected:
    // The table is a widget: the application must exist before the fixture.
    static void SetUpTestSuite() { platform::ui::ensureApplication(); }
    EasyTestPage table;
    BoundValues values;
};

TEST_F(CEasyCellTest, GetTextAndSetTextOverTheKinds) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        // Every case puts its cell at row 1, column 2, so the cell of the case before has to go
        // first.
        table.ResetItems();
        // Assigned in place: the addresses stay the same while the contents return to their
        // defaults.
        values = BoundValues{};
        CEasyCell* cell = c.add(table, values);
        ASSERT_NE(cell, nullptr);
        if (c.before) c.before(values);
        if (c.typed != nullptr) {
            EXPECT_EQ(cell->SetText(c.typed), 1);
        }
        EXPECT_EQ(cell->GetText(), c.shown);
        // Read after GetText on purpose, because GetText may itself correct the variable, as the
        // snapping cases expect.
        EXPECT_EQ(c.variable(values), c.expected);
    }
}

TEST_F(CEasyCellTest, StatesLabelsAndValueFlags) {
    int value = 4;
    int flag = 0;
    CEasyCell* cell = table.AddComboCell(1, 2, &value, 2, kAB, nullptr, nullptr, 0);
    cell->SetValueFlag(&flag);
    EXPECT_EQ(cell->GetText(), "");
    // A text that is no choice still raises the flag to 1 but leaves the value at 4. Index 4 is
    // clamped to the last of two choices, so "B" shows.
    EXPECT_EQ(cell->SetText("not a choice"), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(cell->GetText(), "B");
    cell->SetState(tablekit::ETCS_NONE);
    // The state outranks the value: the cell shows dashes although the variable still holds 4.
    EXPECT_EQ(cell->GetText(), "---");

    CEasyCell* label = table.AddLabelCell(1, 1, "%s%d", "层", 3);
    // A label ignores SetState. The field is then written directly to show that GetText pays no
    // heed to the state of a label either.
    label->SetState(tablekit::ETCS_NONE);
    EXPECT_EQ(label->m_nState, tablekit::ETCS_EDIT);
    label->m_nState = tablekit::ETCS_NONE;
    EXPECT_EQ(label->GetText(), "层3");
    EXPECT_EQ(label->SetText("x"), 0);
    EXPECT_EQ(label->GetText(), "层3");
}

TEST_F(CEasyCellTest, EqualChoicesShareOneListAndEditor) {
    EasyTestPage page;
    int a = 0, b = 0, c = 0, d = 0;
    // UpdateContent runs this function to define the page, so it must be set before the first
    // update.
    page.build = [&](EasyTestPage& p) {
        p.Columns({0, 40, 60, 60, 60, 60});
        p.AddComboCell(1, 2, &a, 2, kAB, nullptr, kValues01, 0);
        p.AddComboCell(1, 3, &b, 2, kAB, nullptr, kValues01, 0);
        p.AddComboCell(1, 4, &c, 2, kAB, nullptr, kValues01, 1);
        p.AddComboCell(1, 5, &d, 2, kAB, nullptr, nullptr, 0);
        p.m_nRowCount = 1;
    };
    page.UpdateContent();
    // Four cells but three lists: the cells bound to a and b agree in texts, values and
    // editability. The third cell differs by being editable, the fourth by having no values. The
    // bound variable plays no part.
    ASSERT_EQ(page.m_arChoiceLists.size(), 3u);
    EXPECT_EQ(page.FindCell(1, 2)->m_pChoices, page.FindCell(1, 3)->m_pChoices);
    EXPECT_NE(page.FindCell(1, 2)->m_pChoices, page.FindCell(1, 4)->m_pChoices);
    EXPECT_NE(page.FindCell(1, 2)->m_pChoices, page.FindCell(1, 5)->m_pChoices);
    tablekit::CTabCombo* shared = page.GetCellCombo(1, 2);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(page.GetCellCombo(1, 3), shared);
    EXPECT_EQ(shared->count(), 2);
    EXPECT_TRUE(page.GetCellCombo(1, 4)->m_bEditable);
    // A rebuild reuses the lists and their editors.
    page.UpdateContent();
    EXPECT_EQ(page.m_arChoiceLists.size(), 3u);
    EXPECT_EQ(page.GetCellCombo(1, 3), shared);
}

TEST_F(CEasyCellTest, VisibleColumnsMapDisplayToCellColumns) {
    int a = 0, b = 0;
    table.Columns({0, 40, 60, 60});
    table.AddComboCell(1, 1, &a, 0, nullptr, nullptr, nullptr, 0);
    table.AddComboCell(1, 3, &b, 0, nullptr, nullptr, nullptr, 0);
    table.m_nRowCount = 1;
    // Lists cell columns in display order and ends with -1: display column 1 shows cell column 3,
    // display column 2 shows cell column 1, and cell column 2 is hidden.
    const int visible[] = {3, 1, -1};
    table.SetVisibleColumns(visible);
    EXPECT_EQ(table.FindCell(1, 1)->m_pVar, &b);
    EXPECT_EQ(table.FindCell(1, 2)->m_pVar, &a);
    EXPECT_EQ(table.FindCell(1, 3), nullptr);
    // MapColumn goes from display to cell column, UnmapColumn the other way. Both answer -1 where
    // there is no partner: only two columns are displayed, and cell column 2 is not among them.
    EXPECT_EQ(table.MapColumn(3), -1);
    EXPECT_EQ(table.UnmapColumn(3), 1);
    EXPECT_EQ(table.UnmapColumn(2), -1);
    table.UpdateContent();
    // The widths follow the display order: 60 belongs to cell column 3 and 40 to cell column 1.
    EXPECT_EQ(table.m_arColWidths, (std::vector<int>{60, 40}));
    EXPECT_EQ(table.FindCell(2, 1), nullptr);  // beyond the rows
    EXPECT_EQ(table.FindCell(1, 0), nullptr);
}

TEST_F(CEasyCellTest, SetColumnsBuildsBoundariesAndHeaderLabels) {
    // Ends with -1. The first position is subtracted from the others, so 10, 50, 130 become 0, 40,
    // 120: two columns, 40 and 80 wide.
    int positions[] = {10, 50, 130, -1};
    const std::string headers[] = {"名称", "值"};
    table.SetColumns(4, 0, positions, headers);
    EXPECT_EQ(table.m_arColPos, (std::vector<int>{0, 40, 120}));
    EXPECT_EQ(table.m_nRowCount, 4);
    EXPECT_TRUE(table.m_bHeaderTexts);
    EXPECT_TRUE(table.m_bEatEscape);
    ASSERT_NE(table.FindCell(0, 2), nullptr);
    EXPECT_EQ(table.FindCell(0, 2)->GetText(), "值");

    table.ResetItems();
    // The width is remembered and applied by the next SetColumns, which moves the second column's
    // end from 120 to 40 + 60 = 100. Columns without a width of their own answer -1.
    table.SetColumnWidth(2, 60);
    EXPECT_EQ(table.GetColumnWidth(2), 60);
    EXPECT_EQ(table.GetColumnWidth(1), -1);
    EXPECT_EQ(table.GetColumnWidth(9), -1);
    table.SetColumns(0, 7, positions, headers);
    EXPECT_EQ(table.m_arColPos, (std::vector<int>{0, 40, 100}));
    EXPECT_FALSE(table.m_bHeaderTexts);
    EXPECT_EQ(table.FindCell(0, 1), nullptr);

    int onlyEnd[] = {-1};
    table.SetColumns(0, 0, onlyEnd, nullptr);
    EXPECT_TRUE(table.m_arColPos.empty());
    // The closing -1 is counted too, so a list that holds nothing else gives 1.
    EXPECT_EQ(table.AccumulateWidths(onlyEnd), 1);

    int widths[] = {0, 75, 240, -1};
    // Turns widths into running sums in place, 75 + 240 = 315, and leaves the closing -1
    // untouched.
    table.AccumulateWidths(widths);
    EXPECT_EQ(std::vector<int>(widths, widths + 4), (std::vector<int>{0, 75, 315, -1}));
}

TEST_F(CEasyCellTest, EditStateOrdersRowColumnAndCell) {
    int a = 0, b = 0;
    table.Columns({0, 40, 60, 60});
    // From here on one state after another is laid over this gray cell, so the order of the calls
    // matters: each check relies on the states set before it.
    table.AddComboCell(1, 2, &a, 0, nullptr, nullptr, nullptr, 0)->SetState(tablekit::ETCS_GRAY);
    table.AddComboCell(2, 2, &b, 0, nullptr, nullptr, nullptr, 0);
    table.m_nRowCount = 2;
    EXPECT_EQ(table.GetEditState(1, 2), tablekit::ETCS_GRAY);  // the cell's own
    EXPECT_EQ(table.GetEditState(0, 2), tablekit::ETCS_EDIT);
    table.SetColumnState(2, tablekit::ETCS_NONE);
    EXPECT_EQ(table.GetEditState(1, 2), tablekit::ETCS_NONE);  // column over cell
    table.SetRowState(1, tablekit::ETCS_EDIT);
    EXPECT_EQ(table.GetEditState(1, 2), tablekit::ETCS_NONE);  // column over an EDIT row
    table.SetRowState(1, tablekit::ETCS_GRAY);
    EXPECT_EQ(table.GetEditState(1, 2), tablekit::ETCS_GRAY);  // a non-EDIT row over column
    table.SetRowState(0, tablekit::ETCS_NONE);                 // ignored
    // Row 0 added nothing, and setting row 1 twice left one entry.
    EXPECT_EQ(table.m_arRowStates.size(), 1u);
    table.ClearLayout();
    table.SetRowState(2, tablekit::ETCS_EDIT);
    // Column 2 was NONE before ClearLayout and would still win over an EDIT row, so EDIT here
    // shows that the column state is gone.
    EXPECT_EQ(table.GetEditState(2, 2), tablekit::ETCS_EDIT);
}

}  // namespace
