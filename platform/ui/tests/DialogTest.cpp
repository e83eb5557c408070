/*
 * Tests the dialog base class through a small name form: modal and modeless runs, the data
 * exchange, keys, access to controls by id, unit mapping and window styles. Modal runs need no
 * user, because a shown run takes the next entry queued in the responder, either a result code or
 * an action that works the open dialog. A run that its entry leaves open, or that finds the queue
 * empty, ends as IDCANCEL. Entries therefore have to be queued before doModal is called.
 */
#include "platform/ui/ControlId.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"
#include "platform/ui/WindowMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::ui;
using platform::draw::Rect;

namespace {

constexpr int kNameEdit = 1000;
constexpr int kAgreeCheck = 1001;
constexpr int kNameLabel = 1002;
constexpr int kApplyButton = 1003;

// A small form as the system's dialogs are: a name that must not be empty,
// a check box, OK, Cancel and an "apply" command that ends the dialog with
// its own id. The variables move in and out through the data exchange.
class NameDialog : public Dialog {
public:
    // The number passed to the base comes back as templateId in the responder's record of a run.
    explicit NameDialog(QWidget* parent = nullptr) : Dialog(parent, 133) {
        setObjectName(QStringLiteral("NameDialog"));
        setWindowTitle(QStringLiteral("名称"));
        addControl<QLabel>(kNameLabel, mapDialogRect({7, 7, 60, 17}), QStringLiteral("名称："));
        addControl<QLineEdit>(kNameEdit, mapDialogRect({60, 7, 150, 19}));
        addControl<QCheckBox>(kAgreeCheck, mapDialogRect({7, 25, 100, 35}), QStringLiteral("同意"));
        addButton(IDOK, QStringLiteral("确定"), mapDialogRect({20, 50, 60, 62}));
        addButton(IDCANCEL, QStringLiteral("取消"), mapDialogRect({70, 50, 110, 62}));
        addButton(kApplyButton, QStringLiteral("应用"), mapDialogRect({120, 50, 160, 62}));
    }

    std::wstring m_name = L"初值";
    int m_agree = 1;
    int m_inits = 0;
    int m_endInInit = 0;  // non-zero: the initialisation ends the dialog with it

protected:
    bool onInitDialog() override {
        ++m_inits;
        Dialog::onInitDialog();
        // Ends the dialog from inside its own initialisation, after the base class has done its
        // part, to test runs that finish before anything is shown.
        if (m_endInInit != 0) endDialog(m_endInInit);
        return true;
    }
    bool doDataExchange(bool save) override {
        if (!save) {
            setItemText(kNameEdit, QString::fromStdWString(m_name));
            checkButton(kAgreeCheck, m_agree);
            return true;
        }
        // Checked before either variable is written, so a failed exchange leaves both m_name and
        // m_agree as they were.
        if (itemText(kNameEdit).isEmpty()) return false;
        m_name = itemText(kNameEdit).toStdWString();
        m_agree = isButtonChecked(kAgreeCheck);
        return true;
    }
    bool onCommand(int id, int notifyCode) override {
        if (id == kApplyButton) {
            // The id itself becomes the result, so doModal answers 1003 for this button.
            endDialog(kApplyButton);
            return true;
        }
        return Dialog::onCommand(id, notifyCode);
    }
};

class DialogTest : public ::testing::Test {
protected:
    // Widgets cannot be created without a QApplication, so a failure here stops the test before
    // its body runs.
    void SetUp() override { ASSERT_TRUE(ensureApplication()); }
    std::shared_ptr<ModalResponder> responder = std::make_shared<ModalResponder>();
    ScopedModalResponder scoped{responder};
};

}  // namespace

TEST_F(DialogTest, ModalRunInitialisesOnceBeforeShowingAndEndsWithTheCodeOfTheButton) {
    NameDialog dialog;
    bool visibleInAction = false;
    // The action runs inside doModal, so the locals it captures by reference are still alive, and
    // visibleInAction is set by the time the run returns.
    responder->queueAction([&](QDialog& running) {
        visibleInAction = running.isVisible();
        EXPECT_EQ(dialog.itemText(kNameEdit), QStringLiteral("初值"));  // moved in by the initialisation
        EXPECT_TRUE(clickItem(running, IDOK));
    });
    EXPECT_EQ(dialog.doModal(), IDOK);
    EXPECT_TRUE(visibleInAction);
    EXPECT_FALSE(dialog.isVisible());
    responder->queueAnswer(IDCANCEL);
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    // The same object ran twice, yet the second run must not initialise it again.
    EXPECT_EQ(dialog.m_inits, 1);

    const std::vector<ShownDialog> shown = responder->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, ModalKind::Dialog);
    EXPECT_EQ(shown[0].className, "NameDialog");
    EXPECT_EQ(shown[0].templateId, 133);
    EXPECT_EQ(shown[0].caption, L"名称");
    EXPECT_EQ(shown[0].rect.width(), dialog.frameGeometry().width());
    EXPECT_EQ(shown[0].result, IDOK);
    EXPECT_EQ(shown[1].result, IDCANCEL);
}

TEST_F(DialogTest, TypedValuesAreTakenOnOkAndAnInvalidValueKeepsTheDialogOpen) {
    NameDialog dialog;
    responder->queueAction([](QDialog& running) {
        auto* edit = qobject_cast<QLineEdit*>(findControl(&running, kNameEdit));
        // The initialisation has already put the starting name in the box; clearing it makes the
        // typed text the whole value.
        edit->clear();
        EXPECT_TRUE(typeIntoItem(running, kNameEdit, L"张三 ok"));
        // m_agree starts at 1, so this one click turns the box off and the exchange yields 0.
        EXPECT_TRUE(clickItem(running, kAgreeCheck));
        EXPECT_TRUE(clickItem(running, IDOK));
    });
    EXPECT_EQ(dialog.doModal(), IDOK);
    EXPECT_EQ(dialog.m_name, L"张三 ok");
    EXPECT_EQ(dialog.m_agree, 0);

    // An empty name fails the exchange: OK leaves the dialog running, and
    // the responder then ends it as Cancel.
    bool stillRunning = false;
    responder->queueAction([&stillRunning](QDialog& running) {
        qobject_cast<QLineEdit*>(findControl(&running, kNameEdit))->clear();
        clickItem(running, IDOK);
        stillRunning = running.isVisible();
    });
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    EXPECT_TRUE(stillRunning);
    // The refused exchange wrote nothing, so the name from the first run remains.
    EXPECT_EQ(dialog.m_name, L"张三 ok");
}

TEST_F(DialogTest, KeysAndTheCloseBoxArriveAsCommands) {
    struct Case {
        const char* name;
        std::function<void(QDialog&)> act;
        int expected;
    } cases[] = {
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL},
        {"Enter without a default button is OK",
         [](QDialog& d) { QTest::keyClick(findControl(&d, kNameEdit), Qt::Key_Return); }, IDOK},
        {"Enter presses the default button",
         [](QDialog& d) {
             // With this button as the default, the run must end with its id and not with IDOK.
             qobject_cast<QPushButton*>(findControl(&d, kApplyButton))->setDefault(true);
             QTest::keyClick(&d, Qt::Key_Enter);
         },
         kApplyButton},
        {"a disabled default button ignores Enter",
         [](QDialog& d) {
             auto* apply = qobject_cast<QPushButton*>(findControl(&d, kApplyButton));
             apply->setDefault(true);
             apply->setEnabled(false);
             QTest::keyClick(&d, Qt::Key_Return);
             EXPECT_TRUE(d.isVisible());
             // 77 is a code that none of the buttons gives. Getting it back shows that Enter had
             // not already ended the dialog.
             d.done(77);
         },
         77},
        {"the close box", [](QDialog& d) { d.close(); }, IDCANCEL},
        {"WM_CLOSE", [](QDialog& d) { sendWindowMessage(&d, WM_CLOSE); }, IDCANCEL},
        {"a hidden button cannot be clicked",
         [](QDialog& d) {
             // Both clicks are refused and the dialog stays open, so the expected IDCANCEL comes
             // from the responder ending the run.
             findControl(&d, IDOK)->hide();
             EXPECT_FALSE(clickItem(d, IDOK));
             EXPECT_FALSE(clickItem(d, 4711));
         },
         IDCANCEL},
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps a changed default button or a hidden OK from reaching
        // the next one.
        NameDialog dialog;
        responder->queueAction(c.act);
        EXPECT_EQ(dialog.doModal(), c.expected) << c.name;
    }
}

TEST_F(DialogTest, TheQueueAnswersInOrderAndEndsWhatItHasNothingFor) {
    NameDialog dialog;
    responder->queueAnswer(42);
    responder->queueFileName(L"/tmp");  // no answer for a dialog
    EXPECT_EQ(dialog.doModal(), 42);
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    EXPECT_EQ(dialog.doModal(), IDCANCEL);  // empty queue
    // Runs are recorded even when the queue had no answer for them, hence three.
    ASSERT_EQ(responder->shown().size(), 3u);
    responder->clear();
    EXPECT_TRUE(responder->shown().empty());
}

TEST_F(DialogTest, AnInitialisationThatEndsTheDialogAnswersWithoutShowing) {
    NameDialog dialog;
    dialog.m_endInInit = IDABORT;
    EXPECT_EQ(dialog.doModal(), IDABORT);
    EXPECT_FALSE(dialog.isVisible());
    // A run that ends in its initialisation leaves no record with the responder.
    EXPECT_TRUE(responder->shown().empty());

    NameDialog modeless;
    modeless.m_endInInit = IDCANCEL;
    // The modeless path has to respect the same early end: show() returns with the dialog still
    // hidden.
    modeless.show();
    EXPECT_FALSE(modeless.isVisible());
}

TEST_F(DialogTest, ARunOpenedInsideARunIsAnsweredByTheNextEntry) {
    NameDialog outer;
    NameDialog inner(&outer);
    int innerCode = 0;
    // The outer run takes this entry, and the inner run it opens takes the IDOK queued behind it.
    // Queue order is therefore the order in which runs open.
    responder->queueAction([&](QDialog&) { innerCode = inner.doModal(); });
    responder->queueAnswer(IDOK);
    EXPECT_EQ(outer.doModal(), IDCANCEL);  // the action left it running
    EXPECT_EQ(innerCode, IDOK);
    const std::vector<ShownDialog> shown = responder->shown();
    ASSERT_EQ(shown.size(), 2u);
    // Records stand in the order the runs opened, not ended: the inner run finished first but
    // comes second.
    EXPECT_EQ(shown[0].result, IDCANCEL);
    EXPECT_EQ(shown[1].result, IDOK);
}

TEST_F(DialogTest, AModelessDialogInitialisesWhenShownAndHidesWhenEnded) {
    NameDialog dialog;
    dialog.show();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.m_inits, 1);
    dialog.hide();
    dialog.show();
    // Hiding and showing again is no new start, so the count stays at 1.
    EXPECT_EQ(dialog.m_inits, 1);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST_F(DialogTest, ControlsAreAddressedByIdWhateverTheirKind) {
    NameDialog dialog;
    auto* combo = dialog.addControl<QComboBox>(1010, Rect{0, 0, 50, 20});
    // This combo box has no items, so it can hold the test's text only as an editable one.
    combo->setEditable(true);
    dialog.addControl<QGroupBox>(1011, Rect{0, 0, 50, 20}, QStringLiteral("组"));
    dialog.addControl<QWidget>(1012, Rect{0, 0, 50, 20});
    for (int id : {kNameLabel, kNameEdit, kAgreeCheck, IDOK, 1010, 1011}) {
        EXPECT_TRUE(dialog.setItemText(id, QStringLiteral("文字"))) << id;
        EXPECT_EQ(dialog.itemText(id), QStringLiteral("文字")) << id;
    }
    // Two different refusals: 1012 is a plain widget, which has no text to set, and 4711 belongs
    // to no control.
    EXPECT_FALSE(dialog.setItemText(1012, QStringLiteral("x")));
    EXPECT_FALSE(dialog.setItemText(4711, QStringLiteral("x")));
    EXPECT_EQ(dialog.itemText(4711), QString());

    EXPECT_TRUE(dialog.checkButton(kAgreeCheck, 2));
    // The 2 must come back as 2, so the check state is a number and not just on or off.
    EXPECT_EQ(dialog.isButtonChecked(kAgreeCheck), 2);
    EXPECT_FALSE(dialog.checkButton(IDOK, 1));  // not checkable
    // An edit box has no check state and reads as 0.
    EXPECT_EQ(dialog.isButtonChecked(kNameEdit), 0);

    EXPECT_TRUE(dialog.enableItem(kNameEdit, false));
    EXPECT_FALSE(dialog.item(kNameEdit)->isEnabled());
    EXPECT_TRUE(dialog.showItem(kNameEdit, false));
    // The dialog is not shown in this test, so isVisible() would be false for its controls anyway;
    // isHidden() tells that this one was hidden explicitly.
    EXPECT_TRUE(dialog.item(kNameEdit)->isHidden());
    EXPECT_FALSE(dialog.enableItem(4711, true));
    EXPECT_EQ(controlId(dialog.item(kApplyButton)), kApplyButton);
}

TEST_F(DialogTest, AButtonClickIsACommandToTheDialog) {
    NameDialog dialog;
    // Swallowing keeps the command from the dialog, so the click is recorded without ending
    // anything.
    WindowMessageSpy spy(&dialog, true);
    QWidget* apply = dialog.item(kApplyButton);
    static_cast<QPushButton*>(apply)->click();
    ASSERT_EQ(spy.records().size(), 1u);
    EXPECT_EQ(spy.records()[0].message, WM_COMMAND);
    // The control's id travels in the low word and the notification code in the high word.
    EXPECT_EQ(spy.records()[0].wParam, makeWParam(kApplyButton, BN_CLICKED));
    EXPECT_EQ(spy.records()[0].lParam, lParamFromObject(apply));
}

TEST_F(DialogTest, DialogUnitsBecomePixelsByTheBaseUnits) {
    NameDialog dialog;
    EXPECT_EQ(dialog.baseUnits(), kSystemDialogBaseUnits);
    // These values fit base units of 8 by 16: 10 * 8 / 4 = 20 across and 70 * 16 / 8 = 140 down.
    EXPECT_EQ(dialog.mapDialogRect({10, 70, 50, 82}), (Rect{20, 140, 100, 164}));
    dialog.setBaseUnits({6, 13});
    // 7 * 6 / 4 = 10.5 and 7 * 13 / 8 = 11.375; halves round away from zero.
    EXPECT_EQ(dialog.mapDialogRect({7, 7, -7, 0}), (Rect{11, 11, -11, 0}));
}

TEST_F(DialogTest, TheTemplateStyleDecidesCaptionAndFrame) {
    NameDialog dialog;
    // No caption is asked for, so the window must lose its frame; the second style then has to
    // bring it back on the same dialog.
    dialog.setWindowStyle(WS_POPUP | WS_VISIBLE);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    dialog.setWindowStyle(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME);
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}
