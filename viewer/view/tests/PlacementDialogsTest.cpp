/*
 * Drives the modal dialogs that ask for a placement, a numbering rule or a frame line angle, and
 * checks what they hand back: a matrix, members or an INI key. doModal() blocks, so a test first
 * queues an action; it runs on the shown dialog inside doModal(), where it types, clicks and reads
 * fields, and the results are checked after the return. Message boxes go to a scripted prompt
 * responder that records them, so a refused entry appears as one recorded box and a dialog still
 * visible after OK. Both responders last for a whole test, so a loop that counts boxes clears them
 * per case.
 */
#include "viewer/view/PlacementDialogs.h"

#include "geometry/RkGePoint.h"

#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace platform;
using namespace platform::ui;
using namespace placement_ids;

namespace {

// Installs the two responders for the length of one test. Without them a dialog or message box
// would wait for a user.
class PlacementDialogsTest : public ::testing::Test {
protected:
    // Widgets cannot be created before the Qt application exists, so this comes ahead of any
    // dialog in a test body.
    void SetUp() override { ASSERT_TRUE(ensureApplication()); }

    // Runs `dialog` with the fields typed in as a user would (id, text), then OK.
    int runTyping(Dialog& dialog, std::vector<std::pair<int, std::wstring>> typed) {
        // Queued before doModal(), since nothing after that call runs until the dialog closes. The
        // ASSERT inside leaves only the lambda: a missing field skips the rest of the typing and
        // the OK click, and the caller notices by a result other than IDOK.
        responder->queueAction([typed](QDialog& shown) {
            for (const auto& [id, text] : typed) {
                auto* edit = qobject_cast<QLineEdit*>(findControl(&shown, id));
                ASSERT_NE(edit, nullptr) << id;
                // The number fields open with a value in them; clearing first makes the typed text
                // the whole content.
                edit->clear();
                typeIntoItem(shown, id, text);
            }
            clickItem(shown, IDOK);
        });
        return dialog.doModal();
    }

    static RkGePoint moved(const RkGeMatrix& matrix, RkGePoint point) { return point.transformBy(matrix); }

    // Declaration order matters here and for the prompts below: each scope object is initialised
    // from the pointer above it, and is destroyed before that pointer.
    std::shared_ptr<ModalResponder> responder = std::make_shared<ModalResponder>();
    ScopedModalResponder scopedResponder{responder};
    std::shared_ptr<ScriptedPromptResponder> prompts = std::make_shared<ScriptedPromptResponder>();
    ScopedPromptSink scopedPrompts{prompts};
};

// A key pressed and released on `widget`, as the keyboard sends it to the focused control.
void pressKey(QWidget* widget, Qt::Key key, const QString& text = {}) {
    // The line edit inserts the event's text, not its key code, so a digit needs both; Tab works
    // with the code alone.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent() delivers synchronously: when it returns, a Tab has already moved the focus.
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// The tolerance absorbs rounding of the rotations: the cosine of a right angle computed in doubles
// comes out near 6e-17, not 0.
void expectPoint(const RkGePoint& actual, const RkGePoint& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

}  // namespace

// The extents' centre is (1, 1, 0). The point (2, 1, 0) lies at offset (1, 0) from it, which a
// quarter turn counter-clockwise makes (0, 1), giving (1, 2, 0); a turn about the origin would
// give (-1, 2, 0).
TEST_F(PlacementDialogsTest, RotateTurnsAboutTheCentreOfTheCallersExtents) {
    CRkDataBaseAngleDlg dialog;
    dialog.m_extents = RkDbExtents(RkGePoint(0, 0, 0), RkGePoint(2, 2, 0));
    ASSERT_EQ(runTyping(dialog, {{kAngleAngle, L"90"}}), IDOK);
    // The field takes degrees; acos(0) is half of pi, the radians for 90.
    EXPECT_NEAR(dialog.m_dAngle, std::acos(0.0), 1e-12) << "the member holds radians afterwards";
    expectPoint(moved(dialog.m_matrix, RkGePoint(2, 1, 0)), RkGePoint(1, 2, 0));
    ASSERT_EQ(responder->shown().size(), 1u);
    EXPECT_EQ(responder->shown()[0].templateId, 365);
    EXPECT_EQ(responder->shown()[0].caption, L"设置旋转角度");
}

// Fields that a case leaves untyped keep their defaults, which must have no effect: angle 0,
// offsets 0, scale 1. Extents are not set either, and the expected points put the default centre
// at (0.5, 0.5).
TEST_F(PlacementDialogsTest, EachDialogComposesRotationScaleAndOffset) {
    struct Case {
        const char* what;
        // A factory rather than a dialog, because a unique_ptr cannot be copied out of the
        // initialiser list; it also gives every case a fresh dialog.
        std::function<std::unique_ptr<RkPlacementDialog>()> make;
        std::vector<std::pair<int, std::wstring>> typed;
        RkGePoint from, to;
    };
    // The last case fixes the order of the steps. Half a turn about (0.5, 0.5) takes (1, 1, 0) to
    // the origin, scaling by 2 leaves it there, and the offset makes it (1, 1, 1). Scaling first
    // would end at (0, 0, 1), and moving before scaling at (2, 2, 2).
    const std::vector<Case> cases = {
        {"move is a pure translation", [] { return std::make_unique<CRkDataBaseMoveDlg>(); },
         {{kMoveX, L"1.5"}, {kMoveY, L"-2"}, {kMoveZ, L"3e1"}}, RkGePoint(1, 1, 1), RkGePoint(2.5, -1, 31)},
        {"move and rotate turns, then moves", [] { return std::make_unique<CRkDataBaseMoveAngleDlg>(); },
         {{kMoveAngleX, L"10"}, {kMoveAngleY, L"0"}, {kMoveAngleZ, L"0"}, {kMoveAngleAngle, L"90"}},
         RkGePoint(1, 0.5, 0), RkGePoint(10.5, 1, 0)},
        {"insert with scale 2 doubles about the origin", [] { return std::make_unique<CRkDataBaseInsertDlg>(); },
         {{kInsertScale, L"2"}}, RkGePoint(3, -4, 5), RkGePoint(6, -8, 10)},
        {"insert turns about the vertical line through (0.5, 0.5)",
         [] { return std::make_unique<CRkDataBaseInsertDlg>(); }, {{kInsertAngle, L"90"}}, RkGePoint(1, 0.5, 7),
         RkGePoint(0.5, 1, 7)},
        {"insert: turn about the extents, scale about the origin, then move",
         [] { return std::make_unique<CRkDataBaseInsertDlg>(); },
         {{kInsertAngle, L"180"}, {kInsertScale, L"2"}, {kInsertX, L"1"}, {kInsertY, L"1"}, {kInsertZ, L"1"}},
         RkGePoint(1, 1, 0), RkGePoint(1, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<RkPlacementDialog> dialog = c.make();
        ASSERT_EQ(runTyping(*dialog, c.typed), IDOK);
        expectPoint(moved(dialog->m_matrix, c.from), c.to);
    }
}

// Members set before doModal() fill the fields on opening, written without trailing zeros; the
// untouched angle shows as 0.
TEST_F(PlacementDialogsTest, TheFieldsShowTheCallersValues) {
    CRkDataBaseInsertDlg dialog;
    dialog.m_dScale = 0.25;
    dialog.m_dOffsetX = -3;
    std::vector<std::wstring> shown;
    responder->queueAction([&shown](QDialog& running) {
        for (int id : {kInsertAngle, kInsertScale, kInsertX}) {
            shown.push_back(static_cast<Dialog&>(running).itemText(id).toStdWString());
        }
    });
    // The action clicks no button, and a dialog still open when its action is over ends as
    // cancelled.
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"0", L"0.25", L"-3"}));
}

// The typed 5 must reach neither the offset member nor the matrix, so a caller that ignores the
// return code still applies no movement.
TEST_F(PlacementDialogsTest, CancelLeavesTheCallersIdentity) {
    CRkDataBaseMoveAngleDlg dialog;
    responder->queueAction([](QDialog& shown) {
        typeIntoItem(shown, kMoveAngleX, L"5");
        clickItem(shown, IDCANCEL);
    });
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    expectPoint(moved(dialog.m_matrix, RkGePoint(1, 2, 3)), RkGePoint(1, 2, 3));
    EXPECT_EQ(dialog.m_dOffsetX, 0.0);
}

TEST_F(PlacementDialogsTest, AFieldThatHoldsNoNumberKeepsTheDialogOpen) {
    // Covers letters, nothing at all, a letter O after a digit, a decimal comma, and a value too
    // large for a double.
    for (const std::wstring bad : {L"abc", L"", L"9O", L"1,5", L"1e999"}) {
        SCOPED_TRACE(std::string(bad.begin(), bad.end()));
        // The responder outlives the iteration, and the count below must cover this case alone.
        prompts->clear();
        CRkDataBaseAngleDlg dialog;
        bool stayedOpen = false;
        // One action plays both attempts, as doModal() does not return in between. The visibility
        // has to be read before the second OK closes the dialog.
        responder->queueAction([&](QDialog& shown) {
            auto* edit = qobject_cast<QLineEdit*>(findControl(&shown, kAngleAngle));
            edit->clear();
            typeIntoItem(shown, kAngleAngle, bad);
            clickItem(shown, IDOK);
            stayedOpen = shown.isVisible();
            edit->clear();
            // Blanks around a number are accepted; 180 degrees come back as pi.
            typeIntoItem(shown, kAngleAngle, L" 180 ");
            clickItem(shown, IDOK);
        });
        EXPECT_EQ(dialog.doModal(), IDOK);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(prompts->messageBoxes().size(), 1u);
        EXPECT_EQ(prompts->messageBoxes()[0].text, L"请输入一个数字。");
        EXPECT_NEAR(dialog.m_dAngle, std::acos(-1.0), 1e-12);
    }
}

TEST_F(PlacementDialogsTest, EachDialogOpensWithTheFocusInItsFirstFieldAndTabGoesDownTheFields) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<RkPlacementDialog>()> make;
        std::vector<int> fields;  // top to bottom
        // The member that receives the first field's number, by which the loop can check dialogs
        // of different kinds alike.
        double RkPlacementDialog::*first;
    };
    const std::vector<Case> cases = {
        {"move", [] { return std::make_unique<CRkDataBaseMoveDlg>(); }, {kMoveX, kMoveY, kMoveZ},
         &RkPlacementDialog::m_dOffsetX},
        {"rotate", [] { return std::make_unique<CRkDataBaseAngleDlg>(); }, {kAngleAngle},
         &RkPlacementDialog::m_dAngle},
        {"move and rotate", [] { return std::make_unique<CRkDataBaseMoveAngleDlg>(); },
         {kMoveAngleX, kMoveAngleY, kMoveAngleZ, kMoveAngleAngle}, &RkPlacementDialog::m_dOffsetX},
        {"insert", [] { return std::make_unique<CRkDataBaseInsertDlg>(); },
         {kInsertX, kInsertY, kInsertZ, kInsertAngle, kInsertScale}, &RkPlacementDialog::m_dOffsetX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<RkPlacementDialog> dialog = c.make();
        std::vector<int> visited;
        responder->queueAction([&](QDialog& shown) {
            // Digits typed at once replace the first field's number.
            QWidget* focused = shown.focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused, findControl(&shown, c.fields.front()));
            // The result must be 7 and not 70, so the old content has to be selected when the
            // dialog opens.
            pressKey(focused, Qt::Key_7, QStringLiteral("7"));
            // Two rounds more than there are fields, to record OK and Cancel as the stops that
            // follow them.
            for (size_t i = 0; i < c.fields.size() + 2; ++i) {
                QWidget* at = shown.focusWidget();
                visited.push_back(at ? controlId(at) : -1);
                pressKey(at, Qt::Key_Tab);
            }
            clickItem(shown, IDOK);
        });
        ASSERT_EQ(dialog->doModal(), IDOK);
        // The comparison is exact, so this expression has to round just as the dialog's own
        // conversion to radians does.
        EXPECT_EQ((*dialog).*c.first, c.first == &RkPlacementDialog::m_dAngle ? 7.0 / 180.0 * std::acos(-1.0) : 7.0);
        std::vector<int> wanted = c.fields;
        wanted.push_back(IDOK);
        wanted.push_back(IDCANCEL);
        EXPECT_EQ(visited, wanted);
    }
}

TEST_F(PlacementDialogsTest, AScaleThatIsNotAboveZeroKeepsTheInsertDialogOpen) {
    const std::wstring notAboveZero = L"比例必须大于0。", noNumber = L"请输入一个数字。";
    // Negative zero and the tiny -1e-300 count as numbers and fail only the sign check, while nan
    // and inf are refused as no numbers, with the other message.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"0", notAboveZero},   {L"-0", notAboveZero},  {L"0.0", notAboveZero}, {L"-1", notAboveZero},
        {L"-1e-300", notAboveZero}, {L"nan", noNumber}, {L"inf", noNumber},     {L"", noNumber},
    };
    for (const auto& [bad, message] : cases) {
        SCOPED_TRACE(std::string(bad.begin(), bad.end()));
        prompts->clear();
        CRkDataBaseInsertDlg dialog;
        bool stayedOpen = false;
        responder->queueAction([&](QDialog& shown) {
            auto* edit = qobject_cast<QLineEdit*>(findControl(&shown, kInsertScale));
            edit->clear();
            typeIntoItem(shown, kInsertScale, bad);
            clickItem(shown, IDOK);
            stayedOpen = shown.isVisible();
            // After the refusal the focus must be back in the scale field, ready for the
            // correction.
            EXPECT_EQ(shown.focusWidget(), edit);
            edit->clear();
            typeIntoItem(shown, kInsertScale, L"0.5");
            clickItem(shown, IDOK);
        });
        EXPECT_EQ(dialog.doModal(), IDOK);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(prompts->messageBoxes().size(), 1u);
        EXPECT_EQ(prompts->messageBoxes()[0].text, message);
        expectPoint(moved(dialog.m_matrix, RkGePoint(2, 4, 6)), RkGePoint(1, 2, 3));
    }
}

// Numbers each within range that would place a corner of the extents beyond
// the largest double keep the dialog open with a message; the same dialog
// then takes an offset that brings the extents back.
TEST_F(PlacementDialogsTest, APlacementBeyondTheRangeOfNumbersKeepsTheDialogOpen) {
    // Far east, its centre still a number: 1e308 more carries it past 1.79e308.
    const RkDbExtents farEast(RkGePoint(0.5e308, 0, 0), RkGePoint(0.8e308, 1, 1));
    struct Case {
        const char* what;
        std::function<std::unique_ptr<RkPlacementDialog>()> make;
        RkDbExtents extents;
        std::vector<std::pair<int, std::wstring>> refused;  // typed before the first OK
        int offsetX;
    };
    // In the first two cases the far corner goes to 0.8e308 + 1e308 = 1.8e308, beyond a double,
    // though the near one stays at 1.5e308. In the insert case the corner at 1 is scaled to 1e308
    // and then moved to 2e308.
    const std::vector<Case> cases = {
        {"move", [] { return std::make_unique<CRkDataBaseMoveDlg>(); }, farEast, {{kMoveX, L"1e308"}}, kMoveX},
        {"move and rotate", [] { return std::make_unique<CRkDataBaseMoveAngleDlg>(); }, farEast,
         {{kMoveAngleX, L"1e308"}}, kMoveAngleX},
        {"insert, scaled",
         [] { return std::make_unique<CRkDataBaseInsertDlg>(); },
         RkDbExtents(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1)),
         {{kInsertScale, L"1e308"}, {kInsertX, L"1e308"}},
         kInsertX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts->clear();
        std::unique_ptr<RkPlacementDialog> dialog = c.make();
        // Set before the dialog runs, since the refusal depends on where these corners land.
        dialog->m_extents = c.extents;
        bool stayedOpen = false;
        responder->queueAction([&](QDialog& shown) {
            for (const auto& [id, text] : c.refused) {
                qobject_cast<QLineEdit*>(findControl(&shown, id))->clear();
                typeIntoItem(shown, id, text);
            }
            clickItem(shown, IDOK);
            stayedOpen = shown.isVisible();
            // Only the X offset is replaced; the insert case keeps its scale of 1e308, and its far
            // corner then lands at 1e308 - 1e308 = 0.
            qobject_cast<QLineEdit*>(findControl(&shown, c.offsetX))->clear();
            typeIntoItem(shown, c.offsetX, L"-1e308");
            clickItem(shown, IDOK);
        });
        EXPECT_EQ(dialog->doModal(), IDOK);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(prompts->messageBoxes().size(), 1u);
        EXPECT_EQ(prompts->messageBoxes()[0].text, L"放置后的坐标超出数值范围，请输入较小的数值。");
        // The far corner is the one that overflowed on the first attempt.
        const RkGePoint placed = moved(dialog->m_matrix, c.extents.maxPoint());
        EXPECT_TRUE(std::isfinite(placed.x) && std::isfinite(placed.y) && std::isfinite(placed.z));
    }
}

// The rule comes back as typed, its %d not filled in. In the second dialog the rule is acceptable
// but the start number 1.5 is not, and after Cancel both members still hold their defaults.
TEST_F(PlacementDialogsTest, TheNumberingRuleDialogHandsBackRuleAndStartNumber) {
    CRkEntityBHRuleDlg dialog;
    EXPECT_EQ(dialog.m_nStartNumber, 1);
    ASSERT_EQ(runTyping(dialog, {{kRuleText, L"P-%d"}, {kRuleStart, L"12"}}), IDOK);
    EXPECT_EQ(dialog.m_strRule, L"P-%d");
    EXPECT_EQ(dialog.m_nStartNumber, 12);

    CRkEntityBHRuleDlg refused;
    responder->queueAction([](QDialog& shown) {
        typeIntoItem(shown, kRuleText, L"Q%d");
        auto* edit = qobject_cast<QLineEdit*>(findControl(&shown, kRuleStart));
        edit->clear();
        typeIntoItem(shown, kRuleStart, L"1.5");
        clickItem(shown, IDOK);
        clickItem(shown, IDCANCEL);
    });
    EXPECT_EQ(refused.doModal(), IDCANCEL);
    EXPECT_EQ(refused.m_strRule, L"");
    EXPECT_EQ(refused.m_nStartNumber, 1);
    // Not cleared in between, so a count of one also shows that the first dialog raised no
    // message.
    ASSERT_EQ(prompts->messageBoxes().size(), 1u);
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"请输入一个整数。");
}

TEST_F(PlacementDialogsTest, TheFrameLineAngleIsShownFromConfigIniAndWrittenWithTwoDecimals) {
    TestFolder folder;
    const std::filesystem::path ini = folder / "Config.ini";
    struct Case {
        const char* stored;  // null: no key
        std::wstring shown;
        std::string written;
    };
    // Reading takes the leading number and ignores what follows: "7.126x" shows as 7.126 and is
    // written rounded as 7.13. A missing key or plain text counts as 0. OK writes the value even
    // when nothing was edited.
    const Case cases[] = {
        {"12.50", L"12.5", "12.50"}, {nullptr, L"0", "0.00"}, {"abc", L"0", "0.00"}, {"7.126x", L"7.126", "7.13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // Drops the key that the previous case wrote, or the case without a key would find 12.50.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(ini);
        if (c.stored) {
            ASSERT_TRUE(iniWriteString("FRAMELINE", "ANGLE", c.stored, ini));
        }
        CRkFrameLineDlg dialog(ini);
        std::wstring shown;
        responder->queueAction([&](QDialog& running) {
            shown = qobject_cast<QLineEdit*>(findControl(&running, kFrameLineAngle))->text().toStdWString();
            clickItem(running, IDOK);
        });
        ASSERT_EQ(dialog.doModal(), IDOK);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(iniGetString("FRAMELINE", "ANGLE", "", ini), c.written);
    }
}

// The stored 30.00 must survive both the refused OK and the Cancel, so nothing may be written
// before the text has been accepted.
TEST_F(PlacementDialogsTest, AFrameLineAngleThatIsNoNumberKeepsTheDialogOpenAndCancelWritesNothing) {
    TestFolder folder;
    const std::filesystem::path ini = folder / "Config.ini";
    ASSERT_TRUE(iniWriteString("FRAMELINE", "ANGLE", "30.00", ini));
    CRkFrameLineDlg dialog(ini);
    bool stayedOpen = false;
    responder->queueAction([&](QDialog& shown) {
        qobject_cast<QLineEdit*>(findControl(&shown, kFrameLineAngle))->clear();
        typeIntoItem(shown, kFrameLineAngle, L"x1");
        clickItem(shown, IDOK);
        stayedOpen = shown.isVisible();
        clickItem(shown, IDCANCEL);
    });
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(prompts->messageBoxes().size(), 1u);
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"请输入一个数字。");
    EXPECT_EQ(iniGetString("FRAMELINE", "ANGLE", "", ini), "30.00");
}
