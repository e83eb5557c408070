/*
 * Drives the rules of an easy table page and checks what they leave behind: cell states, warning
 * boxes and messages to the owner window. After the table of expressions, each test sets
 * page.build, runs it with UpdateContent and then triggers rules through SetItemText or ApplyRule.
 * The cells get pointers to the test's local variables, so an edit lands directly in them. A
 * scripted responder stands in for real message boxes, and a spy records what reaches the owner.
 */
#include "EasyTestSupport.h"
#include "KitTestSupport.h"

#include "tablekit/grid/TableKitMessages.h"

#include "platform/os/Prompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using easytest::EasyTestPage;
using platform::ui::WindowMessageSpy;
using tablekit::CEasyCell;

class CEasyRuleTest : public ::testing::Test {
protected:
    // The fixture has a QWidget member, which needs an application object when it is constructed.
    // SetUp would be too late for that; the suite-level hook runs before the first fixture exists.
    static void SetUpTestSuite() { platform::ui::ensureApplication(); }

    // These tests never call Create on the page, so the owner that receives rule messages is set
    // by hand.
    void SetUp() override {
        ownerSpy = std::make_unique<WindowMessageSpy>(&owner);
        page.m_pOwner = &owner;
    }

    // The texts of the message boxes shown so far.
    std::vector<std::wstring> Warnings() const {
        std::vector<std::wstring> texts;
        for (const auto& box : boxes->messageBoxes()) texts.push_back(box.text);
        return texts;
    }

    // Must stay declared before sink, which is initialised from it. The shared pointer is kept so
    // that Warnings can read the boxes back.
    std::shared_ptr<platform::ScriptedPromptResponder> boxes = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink{boxes};
    // Declared before the spy and the page, so it is destroyed after both of them; the page holds
    // a plain pointer to it.
    QWidget owner;
    std::unique_ptr<WindowMessageSpy> ownerSpy;
    EasyTestPage page;
};

struct ExprCase {
    const char* name;
    int kind;  // tablekit::EASY_INT, EASY_DOUBLE, EASY_TEXT, EASY_CHECK
    double number;
    const char* text;
    const char* expression;
    // The expected result of EvalStateExpr: 0 is none, 1 edit, 2 gray, and -1 means that the
    // states are left as they are.
    int state;
};

// Reading a row: "V,==,0,?,GRAY,:,EDIT" with V = 0 takes the branch after "?" and gives 2, while V
// = 1 takes the one after ":" and gives 1. A failed condition with no ":" branch gives -1. Text
// operands are turned to upper case but the cell's text is not, so "abc" differs from the operand
// abc and "ABC" equals it.
const ExprCase kExprCases[] = {
    {"EqualHolds", tablekit::EASY_INT, 0, "", "V,==,0,?,GRAY,:,EDIT", 2},
    {"EqualFails", tablekit::EASY_INT, 1, "", "V,==,0,?,GRAY,:,EDIT", 1},
    {"BlanksAndLowerCase", tablekit::EASY_INT, 3, "", "v == 3 ? edit : gray", 1},
    {"BlanksAndLowerCaseFails", tablekit::EASY_INT, 4, "", "v == 3 ? edit : gray", 2},
    {"ShortKeywords", tablekit::EASY_INT, 5, "", "V,!=,3,?,N,:,G", 0},
    {"DoubleAbove", tablekit::EASY_DOUBLE, 3.0, "", "V,>,2.5,?,NONE", 0},
    {"DoubleNotAboveLeavesTheStates", tablekit::EASY_DOUBLE, 2.0, "", "V,>,2.5,?,NONE", -1},
    {"DoubleAtMost", tablekit::EASY_DOUBLE, 2.5, "", "V,<=,2.5,?,ETCS_GRAY,:,ETCS_EDIT", 2},
    {"IntAtLeast", tablekit::EASY_INT, 2, "", "V,>=,3,?,2,:,1", 1},
    {"IntBelow", tablekit::EASY_INT, 2, "", "V,<,3,?,2,:,1", 2},
    {"TextOperandIsUpperCased", tablekit::EASY_TEXT, 0, "abc", "V,==,abc,?,GRAY,:,EDIT", 1},
    {"UpperCaseTextMatches", tablekit::EASY_TEXT, 0, "ABC", "V,==,abc,?,GRAY,:,EDIT", 2},
    {"StateAboveTwoIsClamped", tablekit::EASY_INT, 0, "", "V,==,0,?,7", 2},
    {"StateBelowMinusOneIsClamped", tablekit::EASY_INT, 0, "", "V,==,0,?,-5", -1},
    {"UnknownWordIsNone", tablekit::EASY_INT, 0, "", "V,==,0,?,FOO", 0},
    {"UnknownOperatorChangesNothing", tablekit::EASY_INT, 0, "", "V,=,0,?,GRAY,:,EDIT", -1},
    {"CheckCellsChangeNothing", tablekit::EASY_CHECK, 0, "", "V,==,0,?,GRAY,:,EDIT", -1},
};

TEST_F(CEasyRuleTest, ExpressionsGiveStatesByKind) {
    for (const ExprCase& c : kExprCases) {
        SCOPED_TRACE(c.name);
        // Each case adds its cell at the same place (1, 2), so the page is emptied first. The cell
        // points to variables of this loop round and has to be evaluated before the round ends.
        page.ResetItems();
        int integer = int(c.number);
        double number = c.number;
        std::string text = c.text;
        CEasyCell* cell = nullptr;
        switch (c.kind) {
        case tablekit::EASY_INT: cell = page.AddComboCell(1, 2, &integer, 0, nullptr, nullptr, nullptr, 0); break;
        case tablekit::EASY_DOUBLE: cell = page.AddDoubleCell(1, 2, &number, "%g"); break;
        case tablekit::EASY_TEXT: cell = page.AddTextCell(1, 2, &text); break;
        default: cell = page.AddCheckCell(1, 2, &integer); break;
        }
        EXPECT_EQ(cell->EvalStateExpr(c.expression), c.state);
    }
    // Unknown words, unknown operators and check cells are quiet outcomes: they give 0 or -1
    // without a message box.
    EXPECT_TRUE(Warnings().empty());
}

// Two kinds of malformed expression are tried, a left side other than V and a field of 64 bytes.
// Either one gives a warning and leaves the target's state at edit.
TEST_F(CEasyRuleTest, MalformedExpressionsWarnAndChangeNothing) {
    int value = 1;
    page.build = [&](EasyTestPage& p) {
        p.Columns({0, 40, 60, 60});
        p.AddLabelCell(1, 1, "%s", "a");
        CEasyCell* cell = p.AddComboCell(1, 2, &value, 0, nullptr, nullptr, nullptr, 0);
        cell->AddRule(6, 1, 0, "x,==,1,?,GRAY,:,EDIT");
        cell->AddRule(8, 1, 2, ("V,==,1,?," + std::string(64, 'G')).c_str());
        p.m_nRowCount = 1;
    };
    page.UpdateContent();
    page.SetItemText(1, 2, "1");
    ASSERT_EQ(Warnings().size(), 2u);
    // The warning quotes the expression after it was turned to upper case, hence X although the
    // rule was added with x.
    EXPECT_EQ(Warnings()[0], L"表达式错误 X,==,1,?,GRAY,:,EDIT!\n");
    // The first 15 characters are the six of the title with its blank and the nine of "V,==,1,?,".
    // Comparing just these leaves open how much of the long field is quoted.
    EXPECT_EQ(Warnings()[1].substr(0, 15), L"表达式错误 V,==,1,?,");
    EXPECT_EQ(page.FindCell(1, 2)->m_nState, tablekit::ETCS_EDIT);
    EXPECT_EQ(page.FindCell(1, 1)->m_nState, tablekit::ETCS_EDIT);
    // A 63-byte field is still accepted.
    EXPECT_EQ(page.FindCell(1, 2)->EvalStateExpr("V,==,1,?,2,:," + std::string(63, '1')), 2);
    EXPECT_EQ(Warnings().size(), 2u);
}

// Kind 6 sets a row, kind 7 a column and kind 8 a single cell. The first argument is the row, or
// the column for kind 7; kind 8 takes the column as its second argument.
TEST_F(CEasyRuleTest, StateRulesSetRowColumnAndCell) {
    int a = 0, b = 5, c = 5;
    page.build = [&](EasyTestPage& p) {
        p.Columns({0, 40, 60, 60});
        for (int row = 1; row <= 3; ++row) p.AddLabelCell(row, 1, "%d", row);
        p.AddComboCell(1, 2, &a, 0, nullptr, nullptr, nullptr, 0)->AddRule(6, 2, 0, "V,==,0,?,GRAY,:,EDIT");
        p.AddComboCell(2, 2, &b, 0, nullptr, nullptr, nullptr, 0)->AddRule(7, 3, 0, "V,>,4,?,NONE,:,EDIT");
        p.AddComboCell(2, 3, &c, 0, nullptr, nullptr, nullptr, 0);
        p.AddComboCell(3, 3, &c, 0, nullptr, nullptr, nullptr, 0)->AddRule(8, 2, 2, "V,==,5,?,G");
        p.m_nRowCount = 3;
    };
    page.UpdateContent();
    CEasyCell* rule6 = page.FindCell(1, 2);
    // a is 0, so the condition holds and row 2 turns gray. ApplyRule returns 1 when it has applied
    // the rule.
    EXPECT_EQ(page.ApplyRule(rule6->m_arRules[0].get(), rule6), 1);
    EXPECT_EQ(page.FindCell(2, 1)->m_nState, tablekit::ETCS_GRAY);  // labels included
    EXPECT_EQ(page.FindCell(2, 3)->m_nState, tablekit::ETCS_GRAY);
    EXPECT_FALSE(page.CanEditCell(2, 3));
    // The edit stores 1 in a and runs the cell's rule again. V == 0 now fails, so the ":" branch
    // gives row 2 back its edit state.
    page.SetItemText(1, 2, "1");
    EXPECT_EQ(page.FindCell(2, 3)->m_nState, tablekit::ETCS_EDIT);
    EXPECT_TRUE(page.CanEditCell(2, 3));

    // Column rule: run whenever the cell's text is taken.
    EXPECT_EQ(page.GetItemText(2, 2), "5");
    EXPECT_EQ(page.FindCell(3, 3)->m_nState, tablekit::ETCS_NONE);
    EXPECT_EQ(page.GetItemText(3, 3), "---");
    // Cell rule on a place without a cell.
    CEasyCell* rule8 = page.FindCell(3, 3);
    // The rule is pointed at (1, 3), where build added no cell. ApplyRule then returns 0.
    rule8->m_arRules[0]->m_nArg1 = 1;
    rule8->m_arRules[0]->m_nArg2 = 3;
    EXPECT_EQ(page.ApplyRule(rule8->m_arRules[0].get(), rule8), 0);
    // As table rules, kinds 6 to 8 do nothing.
    EXPECT_EQ(page.ApplyRule(rule6->m_arRules[0].get(), nullptr), 0);
    tablekit::CEasyRule unknown;
    unknown.m_nRuleKind = 9;
    EXPECT_EQ(page.ApplyRule(&unknown, rule6), 0);
}

TEST_F(CEasyRuleTest, TableRulesSendTheirMessagesAfterEveryEdit) {
    int value = 0;
    page.build = [&](EasyTestPage& p) {
        p.Columns({0, 40, 60});
        p.AddRule(5, tablekit::msg::RuleCellChanged, 0, 0);
        p.AddRule(5, tablekit::msg::RuleAfterEdit, 0, 0);
        // Negative arguments show how the two values travel: the first arrives as an unsigned
        // pointer-sized value, the second keeps its sign.
        p.AddRule(5, 0x7001, -1, -2);
        p.AddComboCell(1, 2, &value, 0, nullptr, nullptr, nullptr, 0);
        p.m_nRowCount = 1;
    };
    page.UpdateContent();
    page.SetItemText(1, 2, "4");
    page.SetItemText(1, 2, "5");
    using Record = WindowMessageSpy::Record;
    const Record sent[] = {{tablekit::msg::RuleCellChanged, 0, 0}, {tablekit::msg::RuleAfterEdit, 0, 0},
                           {0x7001, uintptr_t(-1), -2}};
    // Each edit sends the three messages in the order in which the rules were added, so two edits
    // give the same series twice.
    EXPECT_EQ(ownerSpy->records(), (std::vector<Record>{sent[0], sent[1], sent[2], sent[0], sent[1], sent[2]}));
    EXPECT_EQ(value, 5);
    // Without an owner nothing is sent.
    page.m_pOwner = nullptr;
    ownerSpy->clear();
    page.SetItemText(1, 2, "6");
    EXPECT_TRUE(ownerSpy->records().empty());
}

// A rule of kind 4 rebuilds the page, which replaces the rules being run. The run has to stop
// there, and the rules behind it send nothing.
TEST_F(CEasyRuleTest, RebuildEndsTheRuleRun) {
    int value = 0;
    bool tableRebuilds = false;
    page.build = [&](EasyTestPage& p) {
        p.Columns({0, 40, 60});
        if (tableRebuilds) p.AddRule(4, 0, 0, 0);
        p.AddRule(5, 0x7001, 0, 0);
        CEasyCell* cell = p.AddComboCell(1, 2, &value, 0, nullptr, nullptr, nullptr, 0);
        cell->AddRule(4, 0, 0, 0);
        cell->AddRule(5, 0x7002, 0, 0);
        p.m_nRowCount = 1;
    };
    page.UpdateContent();
    const int fills = page.fills;
    page.SetItemText(1, 2, "3");
    EXPECT_EQ(page.fills, fills + 1);
    // Table rules run before the cell's own, so 0x7001 goes out first. The cell's rebuild then
    // brings CurrentRowSet, and 0x7002 is never sent.
    EXPECT_EQ(ownerSpy->messages(), (std::vector<uint32_t>{0x7001, tablekit::msg::CurrentRowSet}));

    // With the rebuild as first table rule, not even 0x7001 is sent. The missing second
    // CurrentRowSet shows that the cell's own rebuild rule is not reached either.
    tableRebuilds = true;
    page.UpdateContent();
    ownerSpy->clear();
    page.SetItemText(1, 2, "4");
    EXPECT_EQ(ownerSpy->messages(), (std::vector<uint32_t>{tablekit::msg::CurrentRowSet}));
    // The value is stored before the rules run, so a run cut short does not lose the edit.
    EXPECT_EQ(value, 4);
}

TEST_F(CEasyRuleTest, OwnerRebuildingOnARuleMessageEndsTheRun) {
    int value = 0;
    page.build = [&](EasyTestPage& p) {
        p.Columns({0, 40, 60});
        p.AddRule(5, tablekit::msg::RuleCellChanged, 0, 0);
        p.AddRule(5, tablekit::msg::RuleAfterEdit, 0, 0);
        p.AddComboCell(1, 2, &value, 0, nullptr, nullptr, nullptr, 0);
        p.m_nRowCount = 1;
    };
    page.UpdateContent();
    // The handler runs while the page is still sending its first rule message, so the rebuild
    // happens in the middle of the run. RuleAfterEdit is then not sent.
    kittest::MessageWatch rebuild(&owner, [&](const platform::ui::WindowMessageEvent& message) {
        if (message.message() == tablekit::msg::RuleCellChanged) page.UpdateContent();
    });
    page.SetItemText(1, 2, "2");
    EXPECT_EQ(ownerSpy->messages(), (std::vector<uint32_t>{tablekit::msg::RuleCellChanged}));
}

}  // namespace
