/*
 * Checks a two-column input form, labels on the left and values bound to the caller's variables on
 * the right, and the modal dialog that hosts it. A test adds rows, queues an action with the modal
 * responder and calls ShowDialog, which blocks until that action has ended the dialog. Actions
 * either record the layout for later comparison or type and click as a user would. ShowDialog
 * answers 1 for OK and 0 for Cancel and gives the table back, so a form can be shown again.
 * Message boxes go to a scripted responder and can be counted.
 */
#include "KitTestSupport.h"

#include "tablekit/easytable/CDlgTabInput.h"
#include "tablekit/easytable/CEasyInput.h"

#include "platform/os/Prompt.h"
#include "platform/ui/ModalRun.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>
#include <string>

namespace {

using platform::draw::Rect;
using tablekit::CEasyCell;
using tablekit::CEasyInput;
namespace ui = platform::ui;

// The pinned scroll bar size. Expected widths add it only when the table has more rows than it may
// show.
constexpr int kInputBar = 17;

// Types `text` into a widget character by character, as a user's keyboard
// would (Chinese characters included, which QTest's key clicks cannot send).
void TypeInto(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        // The key code is 0 and the character travels as the event's text, so no key has to exist
        // for it. sendEvent delivers at once, so the text has arrived when the function returns.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Where a modal run left the form's dialog, its table and its buttons.
struct InputLayout {
    QSize client;
    QRect table;
    bool tableShown = false;
    QRect ok;
    QRect cancel;
    bool okShown = false;
    bool cancelShown = false;
    QString okText;
    QString cancelText;
};

class InputDialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::ensureApplication());
        ui::pinSystemMetric(ui::SM_CXVSCROLL, kInputBar);
        ui::pinSystemMetric(ui::SM_CYHSCROLL, kInputBar);
    }
    // The pins are removed so that later tests do not inherit the 17-pixel bars.
    void TearDown() override { ui::unpinSystemMetrics(); }

    // Queues an action that records the running dialog's layout (with
    // `table`'s place, when given) and ends it with `code`.
    void RecordLayoutAndEnd(InputLayout* layout, int code, QWidget* table = nullptr) {
        // The lambda keeps the bare pointers and runs later, inside the modal call, so the layout
        // and the table must outlive that call.
        dialogs->queueAction([layout, code, table](QDialog& dialog) {
            auto& ours = static_cast<ui::Dialog&>(dialog);
            layout->client = dialog.size();
            // A table that is not a child of this dialog is skipped, because its geometry would be
            // relative to something else; the layout then keeps its defaults.
            if (table != nullptr && table->parentWidget() == &dialog) {
                layout->table = table->geometry();
                layout->tableShown = table->isVisible();
            }
            QWidget* ok = ours.item(platform::IDOK);
            QWidget* cancel = ours.item(platform::IDCANCEL);
            layout->ok = ok->geometry();
            layout->cancel = cancel->geometry();
            layout->okShown = ok->isVisible();
            layout->cancelShown = cancel->isVisible();
            layout->okText = ours.itemText(platform::IDOK);
            layout->cancelText = ours.itemText(platform::IDCANCEL);
            // Comes last, after the visibility has been read.
            ours.endDialog(code);
        });
    }

    std::shared_ptr<ui::ModalResponder> dialogs = std::make_shared<ui::ModalResponder>();
    // Each scope is declared after the responder it is given, so it is torn down before that
    // responder is released.
    ui::ScopedModalResponder scopedDialogs{dialogs};
    std::shared_ptr<platform::ScriptedPromptResponder> boxes = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink{boxes};
};

class CEasyInputTest : public InputDialogFixture {
protected:
    // A form of `rows` integer rows bound to values[0..rows-1].
    void AddIntRows(CEasyInput& form, int rows) {
        // The cells keep pointers into the values array, which has ten entries, so rows must not
        // exceed 10. Row i + 1 is bound to values[i].
        for (int i = 0; i < rows; ++i) form.AddComboRow("值" + std::to_string(i + 1), &values[i], 0, nullptr, nullptr,
                                                        nullptr, 0);
    }
    int values[10] = {3, 5, 7, 9, 11, 13, 15, 17, 19, 21};
};

}  // namespace

TEST_F(CEasyInputTest, EachRowAddsItsLabelAndABoundValueCell) {
    CEasyInput form(100, 150);
    int pick = 1;
    int16_t small = 4;
    float length = 2.5f;
    double depth = 1.25;
    // Five characters and the terminator, which is why the long text typed at the end is stored as
    // "abcde".
    char code[6] = "ab";
    std::string name = "名";
    std::string kind = "K2";
    int flag = 1;
    const std::string choices[] = {"A", "B"};
    const std::string kinds[] = {"一", "二"};
    const std::string kindValues[] = {"K1", "K2"};
    // Far longer than a usual fixed buffer, to show that the formatted text of an info row is not
    // cut.
    const std::string longText(5000, 'x');
    struct Row {
        CEasyCell* cell;
        const char* label;
        int kind;
        std::string shown;
    };
    // Elements of a braced list are evaluated from left to right, so the rows are added in the
    // order written and the array index plus 1 is the row number.
    const Row rows[] = {
        {form.AddInfoRow("说明", "%s-%d", longText.c_str(), 7), "说明", tablekit::EASY_LABEL, longText + "-7"},
        {form.AddComboRow("选择", &pick, 2, choices, nullptr, nullptr, 0), "选择", tablekit::EASY_INT, "B"},
        {form.AddComboRow("短整数", &small, 0, nullptr, nullptr, nullptr, 0), "短整数", tablekit::EASY_SHORT, "4"},
        {form.AddFloatRow("长度", &length, "%.1f"), "长度", tablekit::EASY_FLOAT, "2.5"},
        {form.AddDoubleRow("深度", &depth, "%.3f"), "深度", tablekit::EASY_DOUBLE, "1.250"},
        {form.AddTextRow("编码", code), "编码", tablekit::EASY_TEXT, "ab"},
        {form.AddTextRow("名称", &name), "名称", tablekit::EASY_TEXT, "名"},
        {form.AddListRow("类型", &kind, 2, kinds, kindValues, 0), "类型", tablekit::EASY_TEXT, "二"},
        {form.AddCheckRow("启用", &flag), "启用", tablekit::EASY_CHECK, "√"},
    };
    EXPECT_EQ(form.m_nRowCount, int(std::size(rows)));
    // The two constructor widths as column boundaries: labels from 0 to 100, values from 100 to
    // 250.
    EXPECT_EQ(form.m_arColPos, (std::vector<int>{0, 100, 250}));
    form.UpdateContent();
    for (int row = 1; row <= int(std::size(rows)); ++row) {
        const Row& r = rows[row - 1];
        EXPECT_EQ(form.FindCell(row, 2), r.cell) << row;
        EXPECT_EQ(r.cell->m_nKind, r.kind) << row;
        EXPECT_EQ(form.FindCell(row, 1)->m_strCaption, r.label) << row;
        EXPECT_EQ(form.GetItemText(row, 2), r.shown) << row;
    }
    // A typed text reaches the bound buffer, cut to fit it.
    form.SetItemText(6, 2, "abcdefgh");
    EXPECT_STREQ(code, "abcde");
}

TEST_F(CEasyInputTest, ShowDialogSizesTheDialogToTheVisibleRows) {
    struct Case {
        int visibleRows;
        int tableHeight;  // 20-pixel rows, the fresh form's header height 0, and 4
        bool scrollBar;
    };
    // All cases have 8 rows. A limit of 5 cuts the table to 5 * 20 + 4 = 104 and needs the bar; 0
    // means no limit; 8 fits exactly, so no bar appears.
    const Case cases[] = {{5, 5 * 20 + 4, true}, {0, 8 * 20 + 4, false}, {8, 8 * 20 + 4, false}};
    for (const Case& c : cases) {
        CEasyInput form(100, 150);
        AddIntRows(form, 8);
        InputLayout layout;
        RecordLayoutAndEnd(&layout, platform::IDCANCEL, &form);
        EXPECT_EQ(form.ShowDialog("", 1, 1, c.visibleRows), 0);
        const int bar = c.scrollBar ? kInputBar : 0;
        EXPECT_TRUE(layout.tableShown);
        // The table window grows by its own bar; the dialog leaves room for it.
        EXPECT_EQ(layout.table, QRect(15, 20, 250 + bar, c.tableHeight)) << c.visibleRows;
        // For the limit of 5 this is 250 + 30 + 5 + 17 = 302 by 104 + 20 + 70 = 194, with the
        // buttons ending at 159. Without a bar it is 285 by 254.
        EXPECT_EQ(layout.client, QSize(250 + 30 + 5 + bar, c.tableHeight + 20 + 70)) << c.visibleRows;
        EXPECT_EQ(layout.ok.bottom() + 1, layout.client.height() - 35) << c.visibleRows;
        EXPECT_EQ(dialogs->shown().back().caption, L"请输入");
        // The dialog gave the table back.
        EXPECT_EQ(form.parentWidget(), nullptr);
        dialogs->clear();
    }
}

TEST_F(CEasyInputTest, ButtonsStandApartAroundTheMiddleOrAloneInIt) {
    struct Case {
        int showOk;
        int showCancel;
    };
    const Case cases[] = {{1, 1}, {0, 1}, {1, 0}};
    for (const Case& c : cases) {
        CEasyInput form(100, 150);
        AddIntRows(form, 2);
        InputLayout layout;
        RecordLayoutAndEnd(&layout, platform::IDCANCEL);
        // Cancel's switch comes before OK's in the call, the reverse of the order in the case
        // table.
        form.ShowDialog("项目信息", c.showCancel, c.showOk, 0);
        EXPECT_EQ(dialogs->shown().back().caption, L"项目信息");
        EXPECT_EQ(layout.okText, QStringLiteral("确认"));
        EXPECT_EQ(layout.cancelText, QStringLiteral("取消"));
        EXPECT_EQ(layout.okShown, c.showOk != 0);
        EXPECT_EQ(layout.cancelShown, c.showCancel != 0);
        // The form without a bar is 285 wide, so the middle is 142 by integer division. OK then
        // ends at 124 and Cancel starts at 160, 36 pixels apart. A single button is centred on
        // 142.
        const int middle = layout.client.width() / 2;
        if (c.showOk && c.showCancel) {
            EXPECT_EQ(layout.cancel.left() - (layout.ok.right() + 1), 36);
            EXPECT_EQ(layout.ok.right() + 1 + 18, middle);
        } else if (c.showOk) {
            EXPECT_EQ(layout.ok.left(), middle - layout.ok.width() / 2);
        } else {
            EXPECT_EQ(layout.cancel.left(), middle - layout.cancel.width() / 2);
        }
        dialogs->clear();
    }
}

TEST_F(CEasyInputTest, OkKeepsTheTypedValuesAndAnswersOne) {
    CEasyInput form(100, 150);
    AddIntRows(form, 3);
    std::string name = "旧";
    form.AddTextRow("名称", &name);
    dialogs->queueAction([&form](QDialog& dialog) {
        // The user clicks the value of row 2, types 42 and Tab, then the name and Enter, then OK.
        platform::draw::Rect cell;
        form.GetCellRect(2, 2, &cell);
        QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(cell.left + 10, (cell.top + cell.bottom) / 2));
        // The typed digits replace the old 5 instead of joining it, as the final value of 42
        // shows. Tab commits them.
        TypeInto(&form.m_wndEdit, QStringLiteral("42"));
        QTest::keyClick(&form.m_wndEdit, Qt::Key_Tab);
        // Row 4 is the text row, added after the three integer rows.
        form.GetCellRect(4, 2, &cell);
        QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(cell.left + 10, (cell.top + cell.bottom) / 2));
        TypeInto(&form.m_wndEdit, QStringLiteral("新名"));
        QTest::keyClick(&form.m_wndEdit, Qt::Key_Return);
        EXPECT_TRUE(ui::clickItem(dialog, platform::IDOK));
    });
    EXPECT_EQ(form.ShowDialog("", 1, 1, 0), 1);
    EXPECT_EQ(values[1], 42);
    EXPECT_EQ(name, "新名");

    // Cancel answers 0; what was not committed stays as it was.
    dialogs->queueAnswer(platform::IDCANCEL);
    // The same form is run a second time, this time ended without any typing.
    EXPECT_EQ(form.ShowDialog("", 1, 1, 0), 0);
    EXPECT_EQ(values[1], 42);
}

TEST_F(CEasyInputTest, AMaskedRowShowsDotsAndTakesWhatIsTypedIntoItsPasswordField) {
    CEasyInput form(100, 150);
    std::string secret = "密a1";
    std::string name = "旧";
    form.AddMaskedRow("密码", &secret);
    form.AddTextRow("名称", &name);
    dialogs->queueAction([&form](QDialog& dialog) {
        // Counted in characters and not bytes: the secret has three characters, although the first
        // takes two bytes.
        EXPECT_EQ(form.GetItemText(1, 2), "●●●") << "one dot a character, the double-byte one included";
        platform::draw::Rect cell;
        form.GetCellRect(1, 2, &cell);
        QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(cell.left + 10, (cell.top + cell.bottom) / 2));
        // A failed ASSERT leaves the lambda before MaskedField is used below.
        ASSERT_TRUE(form.m_wndEdit.IsMasked());
        EXPECT_EQ(form.m_wndEdit.GetWindowText(), "密a1") << "the editor holds the secret itself";
        QLineEdit* field = form.m_wndEdit.MaskedField();
        EXPECT_EQ(form.m_wndEdit.focusProxy(), field) << "the editor's focus goes to the field";
        // Selects the old secret, so the typed text replaces it instead of being inserted into it.
        field->selectAll();
        TypeInto(field, QStringLiteral("新密码9"));
        QTest::keyClick(field, Qt::Key_Tab);  // commits and moves on, as in any cell
        form.GetCellRect(2, 2, &cell);
        // Opening the plain row next proves that one shared editor switches back from its masked
        // form.
        QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(cell.left + 10, (cell.top + cell.bottom) / 2));
        EXPECT_FALSE(form.m_wndEdit.IsMasked()) << "a plain cell gets the plain editor back";
        EXPECT_TRUE(ui::clickItem(dialog, platform::IDOK));
    });
    EXPECT_EQ(form.ShowDialog("", 1, 1, 0), 1);
    EXPECT_EQ(secret, "新密码9");
    EXPECT_EQ(form.GetItemText(1, 2), "●●●●");
    // GetItemText gives the dots, while GetEditText gives the real text; code that displays or
    // exports a table has to use the former.
    EXPECT_EQ(form.GetEditText(1, 2), "新密码9");
    form.WriteTableText(nullptr, 0, 39, 0);
    EXPECT_EQ(form.m_strText.find("新密码9"), std::string::npos) << "the table as text holds the dots only";
    EXPECT_NE(form.m_strText.find("●●●●"), std::string::npos);
}

TEST_F(CEasyInputTest, ShowDialogServesAnyDefinitionDrivenTable) {
    // The static form takes a table that is no input form and builds it first.
    class Page : public tablekit::CEasyTableWnd {
    public:
        int FillTable() override {
            ++fills;
            // Clears the cells of an earlier build, so the table may be filled more than once.
            ResetItems();
            const int positions[] = {0, 30, 90, 150, -1};
            SetColumns(0, 0, positions, nullptr);
            for (int row = 1; row <= 4; ++row) AddLabelCell(row, 1, "%d", row);
            // Set after SetColumns, whose first argument is a row count and is 0 here; set before
            // it, the 4 would be overwritten.
            m_nRowCount = 4;
            return 1;
        }
        int fills = 0;
    } page;
    InputLayout layout;
    RecordLayoutAndEnd(&layout, platform::IDOK, &page);
    EXPECT_EQ(CEasyInput::ShowDialog(&page, "", 0, 1, 0), 1);
    EXPECT_GE(page.fills, 1);
    // The boundaries end at 150, which gives the width; four rows give 4 * 20 + 4 = 84. Sizing
    // needs the rows, so the table had to be built first.
    EXPECT_EQ(layout.table, QRect(15, 20, 150, 4 * 20 + 4));
}

TEST_F(CEasyInputTest, WithoutATableTheDialogWarnsAndKeepsItsTemplate) {
    InputLayout layout;
    QString caption;
    dialogs->queueAction([&caption](QDialog& dialog) { caption = dialog.windowTitle(); });
    // A second queue entry for a second modal run: doModal below uses up the first, and the static
    // ShowDialog records the layout.
    RecordLayoutAndEnd(&layout, platform::IDOK);
    tablekit::CDlgTabInput dialog;
    EXPECT_EQ(dialog.doModal(), platform::IDCANCEL);  // the first action leaves it running: ended as Cancel
    ASSERT_EQ(boxes->messageBoxes().size(), 1u);
    EXPECT_EQ(boxes->messageBoxes()[0].text, L"请指定对应的表格!");
    // The flags also carry other bits, so only the icon part is compared.
    EXPECT_EQ(boxes->messageBoxes()[0].flags & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    EXPECT_EQ(caption, QStringLiteral("测试对话框"));

    // Without a table the dialog still runs and answers 1 for OK, after a second warning.
    EXPECT_EQ(CEasyInput::ShowDialog(nullptr, "", 1, 1, 0), 1);
    EXPECT_EQ(boxes->messageBoxes().size(), 2u);
    // Template: 100 by 100 dialog units, buttons 40 by 12 at (10, 70) and (60, 70), two pixels a unit.
    EXPECT_EQ(layout.client, QSize(200, 200));
    EXPECT_EQ(layout.ok, QRect(20, 140, 80, 24));
    EXPECT_EQ(layout.cancel, QRect(120, 140, 80, 24));
    EXPECT_EQ(layout.okText, QStringLiteral("确定"));
    EXPECT_EQ(layout.cancelText, QStringLiteral("取消"));
    EXPECT_TRUE(layout.okShown && layout.cancelShown);
}
