/*
 * Tests the number exchange between a dialog variable and an edit box, and how spin arrows and
 * combo choices reach the dialog. SpinDialog holds one number and logs the notifications and
 * commands it hears; the tests drive it and compare the logs. The fixture routes message boxes
 * through Qt to a modal responder, so the complaint about a bad number is recorded without a user
 * to close it.
 */
#include "platform/ui/ControlId.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/QtPromptSink.h"
#include "platform/ui/UiApplication.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace platform;
using namespace platform::ui;

namespace {

constexpr int kValueEdit = 1100;
constexpr int kValueSpin = 1101;
constexpr int kKindCombo = 1102;

// One number with a spin control beside it and a combo box; records the
// notifications and commands it hears.
class SpinDialog : public Dialog {
public:
    SpinDialog() : Dialog(nullptr, 140) {
        addControl<QLineEdit>(kValueEdit, mapDialogRect({7, 7, 60, 19}));
        addControl<SpinButton>(kValueSpin, mapDialogRect({60, 7, 70, 19}));
        auto* combo = addControl<QComboBox>(kKindCombo, mapDialogRect({7, 25, 80, 60}));
        combo->addItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    }

    double m_value = 0.3;
    std::vector<std::pair<int, int>> m_deltas;  // (spin id, delta)
    std::vector<std::pair<int, int>> m_commands;  // (id, code) other than OK and Cancel

    // Gives the tests one way into the exchange: false writes m_value into the edit box, true
    // reads the text back into it.
    bool exchange(bool save) { return updateData(save); }

protected:
    bool doDataExchange(bool save) override { return exchangeNumber(*this, save, kValueEdit, m_value); }
    bool onNotify(int id, int code, intptr_t lParam) override {
        // The cast below relies on this check: lParam is read as an NmUpDown for this code alone.
        if (code != UDN_DELTAPOS) return false;
        m_deltas.emplace_back(id, reinterpret_cast<const NmUpDown*>(lParam)->delta);
        return true;
    }
    bool onCommand(int id, int code) override {
        if (id != IDOK && id != IDCANCEL) m_commands.emplace_back(id, code);
        return Dialog::onCommand(id, code);
    }
};

class DialogControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ensureApplication());
        // Message boxes go through the Qt dialogs, which the responder answers.
        mPreviousSink = setPromptSink(std::make_shared<QtPromptSink>(nullptr));
    }
    // Puts back the sink that SetUp replaced, so that later tests do not inherit this one.
    void TearDown() override { setPromptSink(mPreviousSink); }
    std::shared_ptr<ModalResponder> responder = std::make_shared<ModalResponder>();
    ScopedModalResponder scoped{responder};
    std::shared_ptr<PromptSink> mPreviousSink;
};

TEST_F(DialogControlsTest, NumbersGoIntoEditBoxesAndComeBackOnlyWhenTheWholeTextIsANumber) {
    SpinDialog dialog;
    auto* edit = qobject_cast<QLineEdit*>(dialog.item(kValueEdit));
    ASSERT_NE(edit, nullptr);
    struct Shown {
        double value;
        const char* text;
    };
    // The sum 0.1 + 0.2 is 0.30000000000000004 as a double and must still show as 0.3, while 1e20
    // is expected in exponent form.
    for (const Shown& c : {Shown{0.3, "0.3"}, Shown{100.3, "100.3"}, Shown{-99.7, "-99.7"}, Shown{1e20, "1e+20"},
                           Shown{0.1 + 0.2, "0.3"}, Shown{2, "2"}}) {
        dialog.m_value = c.value;
        ASSERT_TRUE(dialog.exchange(false));
        EXPECT_EQ(edit->text().toStdString(), c.text);
    }
    struct Typed {
        const char* text;
        bool accepted;
        double value;
    };
    // Blanks around a number and a leading plus are accepted. A number with trailing text, two
    // signs or a comma as the decimal mark is refused as a whole, so "1.5x" does not come back as
    // 1.5.
    for (const Typed& c : {Typed{" 12.5 ", true, 12.5}, Typed{"+0.1", true, 0.1}, Typed{"-3e2", true, -300},
                           Typed{"abc", false, 7}, Typed{"1.5x", false, 7}, Typed{"", false, 7},
                           Typed{"+-1", false, 7}, Typed{"1,5", false, 7}}) {
        SCOPED_TRACE(c.text);
        // 7 marks an untouched variable: the refused rows expect it back, which shows that a
        // failed exchange leaves m_value alone.
        dialog.m_value = 7;
        // Drops the boxes recorded in earlier rounds, so the count of 1 below is this round's
        // alone.
        responder->clear();
        edit->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(dialog.exchange(true), c.accepted);
        EXPECT_DOUBLE_EQ(dialog.m_value, c.value);
        const std::vector<ShownDialog> shown = responder->shown();
        if (c.accepted) {
            EXPECT_TRUE(shown.empty());
        } else {
            // Stops the test here when no box was shown, since shown[0] would then read past the
            // end.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].kind, ModalKind::MessageBox);
            EXPECT_EQ(shown[0].text, L"请输入一个数字。");
        }
    }
}

TEST_F(DialogControlsTest, SpinArrowsNotifyTheDialogWithTheirDeltaAndComboChoicesArriveAsCommands) {
    SpinDialog dialog;
    dialog.show();
    EXPECT_TRUE(clickSpin(dialog, kValueSpin, -1));
    EXPECT_TRUE(clickSpin(dialog, kValueSpin, +1));
    EXPECT_FALSE(clickSpin(dialog, kValueEdit, -1)) << "an edit box is no spin control";
    EXPECT_FALSE(clickSpin(dialog, 4242, -1));
    const std::vector<std::pair<int, int>> deltas = {{kValueSpin, -1}, {kValueSpin, +1}};
    // The two refused clicks must add nothing: the first names an edit box and the second an id
    // that no control has.
    EXPECT_EQ(dialog.m_deltas, deltas);

    // Setting the selection in code is no user's choice and sends nothing.
    auto* combo = qobject_cast<QComboBox*>(dialog.item(kKindCombo));
    combo->setCurrentIndex(2);
    EXPECT_TRUE(dialog.m_commands.empty());
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so emitting it by
    // hand plays the user picking the second entry.
    emit combo->activated(1);
    const std::vector<std::pair<int, int>> commands = {{kKindCombo, int(CBN_SELCHANGE)}};
    EXPECT_EQ(dialog.m_commands, commands);
    dialog.hide();
}

}  // namespace
