#include "tablekit/grid/CTabEdit.h"
#include "tablekit/grid/CTabEditInputNum.h"

#include "KitTestSupport.h"

using namespace tablekit;
using kittest::PixelOf;
using platform::draw::rgb;

namespace {

class CTabEditInputNumTest : public kittest::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        edit = new CTabEdit(grid);
        edit->setGeometry(120, 100, 100, 20);
        ShowOwner();
        edit->m_bNumberPad = 1;
        edit->UpdateNumberPad();
        pad = edit->m_pNumberPad;
        ASSERT_NE(pad, nullptr);
    }
    // The centre of a key's cell in the pad's client coordinates.
    QPoint KeyCentre(int key) const {
        const int w = pad->width() / 4;
        const int h = pad->height() / 4;
        return QPoint((key % 4) * w + w / 2, (key / 4) * h + h / 2);
    }
    CTabEdit* edit = nullptr;
    CTabEditInputNum* pad = nullptr;
};

}  // namespace

TEST_F(CTabEditInputNumTest, PadSitsAboveTheEditorsRightEnd) {
    const QPoint editorTopLeft = edit->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(pad->geometry(), QRect(editorTopLeft.x() + 100 - 80, editorTopLeft.y() - 50, 80, 50));
    EXPECT_TRUE(pad->isVisible());
    EXPECT_TRUE(pad->isWindow());
    EXPECT_TRUE(edit->isActiveWindow());  // the pad did not take the activation
    // Moved with the editor at the next edit start; deleted when turned off.
    edit->move(140, 120);
    edit->UpdateNumberPad();
    EXPECT_EQ(edit->m_pNumberPad, pad);
    EXPECT_EQ(pad->geometry().topLeft(), edit->mapToGlobal(QPoint(100 - 80, -50)));
    edit->m_bNumberPad = 0;
    edit->UpdateNumberPad();
    EXPECT_EQ(edit->m_pNumberPad, nullptr);
}

TEST_F(CTabEditInputNumTest, KeysEditTheText) {
    struct Case {
        std::string before;
        int key;
        std::string after;
    } cases[] = {
        {"0", 5, "5"},          // "0" counts as empty
        {"12", 3, "1200"},      // "00"
        {"1.5", 14, "1.5."},    // no checking of points
        {"123", 7, ""},         // "C"
        {"123", 11, "12"},      // "←" removes the last character
        {"7", 11, "0"},
        {"", 11, "0"},
        {"--5", 13, "5"},       // "+/-" drops every leading minus
        {"5", 13, "-5"},
        {"", 13, "-"},
        {"0", 13, "-"},
        {"8", 12, "80"},
    };
    for (const Case& c : cases) {
        edit->SetWindowText(c.before);
        pad->PressKey(c.key);
        EXPECT_EQ(edit->GetWindowText(), c.after) << c.before << " key " << c.key;
    }
}

TEST_F(CTabEditInputNumTest, ClicksPressKeysAndOkHidesThePad) {
    edit->SetWindowText("4");
    ownerSpy->clear();
    kittest::SendMouseMove(pad, KeyCentre(2));
    EXPECT_EQ(pad->m_nHot, 2);
    QTest::mouseClick(pad, Qt::LeftButton, {}, KeyCentre(2));
    EXPECT_EQ(edit->GetWindowText(), "43");
    EXPECT_EQ(pad->m_nPressed, -1);
    EXPECT_EQ(ownerSpy->count(msg::EditChanged), 1);  // the change reaches the grid's parent
    EXPECT_TRUE(edit->hasFocus());
    // A press on one key and a release on another does nothing.
    QTest::mousePress(pad, Qt::LeftButton, {}, KeyCentre(0));
    EXPECT_EQ(pad->m_nPressed, 0);
    QTest::mouseRelease(pad, Qt::LeftButton, {}, KeyCentre(1));
    EXPECT_EQ(edit->GetWindowText(), "43");
    // "ok" keeps the text and hides the pad.
    QTest::mouseClick(pad, Qt::LeftButton, {}, KeyCentre(CTabEditInputNum::kKeyOk));
    EXPECT_EQ(edit->GetWindowText(), "43");
    EXPECT_FALSE(pad->isVisible());
}

TEST_F(CTabEditInputNumTest, HitTestSplitsTheClientIntoSixteenCells) {
    EXPECT_EQ(pad->size(), QSize(80, 50));
    EXPECT_EQ(pad->HitTest(QPoint(0, 0)), 0);
    EXPECT_EQ(pad->HitTest(QPoint(19, 11)), 0);
    EXPECT_EQ(pad->HitTest(QPoint(20, 11)), 1);
    EXPECT_EQ(pad->HitTest(QPoint(79, 0)), 3);
    EXPECT_EQ(pad->HitTest(QPoint(0, 12)), 4);
    EXPECT_EQ(pad->HitTest(QPoint(79, 47)), 15);
    EXPECT_EQ(pad->HitTest(QPoint(0, 48)), -1);  // 50 / 4 = 12: the last two rows belong to no key
    EXPECT_EQ(std::string(CTabEditInputNum::KeyLabel(11)), "←");
    EXPECT_EQ(std::string(CTabEditInputNum::KeyLabel(16)), "");
}

TEST_F(CTabEditInputNumTest, KeysArePaintedRaisedWithTheHotKeyYellow) {
    pad->m_nHot = 5;
    pad->m_nPressed = 6;
    const QImage image = pad->grab().toImage();
    EXPECT_EQ(PixelOf(image, 0, 0), rgb(255, 255, 255));    // raised frame of key 0
    EXPECT_EQ(PixelOf(image, 19, 11), rgb(128, 128, 128));  // its bottom-right corner
    EXPECT_EQ(PixelOf(image, 2, 10), rgb(230, 228, 220));   // its face
    EXPECT_EQ(PixelOf(image, 21, 22), rgb(255, 255, 100));  // the hot key's face
    EXPECT_EQ(PixelOf(image, 40, 12), rgb(128, 128, 128));  // the pressed key is sunken
    EXPECT_EQ(PixelOf(image, 59, 23), rgb(255, 255, 255));
}
