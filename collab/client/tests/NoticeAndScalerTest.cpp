/*
 * Runs CDlgLayoutScaler on a plain widget with labels, and CRkUserCtrlMsgBox in its two forms, on
 * real Qt widgets. The scaler tests read geometry and fonts back after a scaling call and again
 * after Restore. The box tests either queue an action with the responder before doModal, which
 * returns once that action has ended the box, or call initialize and measure the controls without
 * a modal run. Both fixtures bring the application up first, because Qt cannot create a widget
 * without one.
 */
#include "collab/client/dialogs/CDlgLayoutScaler.h"
#include "collab/client/dialogs/CRkUserCtrlMsgBox.h"

#include "platform/os/Prompt.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::ui::findControl;

// The parent's font is set in pixels, so the expected font heights do not depend on how points
// turn into pixels on the screen in use.
class ScalerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        dialog = std::make_unique<QWidget>();
        dialog->resize(200, 100);
        QFont font = dialog->font();
        font.setPixelSize(12);
        dialog->setFont(font);
    }
    // The label belongs to the dialog through its Qt parent, so the returned pointer stays good as
    // long as the fixture's dialog.
    QWidget* AddChild(int id, QRect rect) {
        auto* child = new QLabel(dialog.get());
        child->setGeometry(rect);
        platform::ui::setControlId(child, id);
        return child;
    }
    std::unique_ptr<QWidget> dialog;
};

// Half of 21 is 10.5 and half of 31 is 15.5; with 0.5 added and the fraction cut off they become
// 11 and 16. The ratio governs geometry, while the last argument, a density, governs the font:
// given the dialog's own density, it stays at 12 pixels.
TEST_F(ScalerTest, RatioScalesClientAndChildrenRoundingTowardZero) {
    QWidget* a = AddChild(10, QRect(10, 21, 100, 31));
    CDlgLayoutScaler half;
    half.ScaleByRatio(dialog.get(), 0.5, 96);
    EXPECT_EQ(dialog->size(), QSize(100, 50));
    EXPECT_EQ(a->geometry(), QRect(5, 11, 50, 16));

    QWidget* b = AddChild(11, QRect(-3, 5, 20, 20));
    CDlgLayoutScaler same;
    same.ScaleByRatio(dialog.get(), 1.0, dialog->logicalDpiX());
    EXPECT_EQ(dialog->size(), QSize(100, 50));
    EXPECT_EQ(a->geometry(), QRect(5, 11, 50, 16));
    EXPECT_EQ(b->geometry(), QRect(-2, 5, 20, 20));  // -3 + 0.5 truncates toward zero
    EXPECT_EQ(a->font().pixelSize(), 12);
}

TEST_F(ScalerTest, ExcludedIdsKeepGeometryAndFontAndRestoreIsIdempotent) {
    QWidget* picture = AddChild(-1, QRect(0, 0, 40, 40));
    QWidget* text = AddChild(7, QRect(40, 40, 40, 20));
    const QFont before = dialog->font();
    {
        CDlgLayoutScaler scaler;
        scaler.AddExcludedIds({-1});
        scaler.ScaleByRatio(dialog.get(), 2.0, 2 * dialog->logicalDpiX());
        EXPECT_EQ(picture->geometry(), QRect(0, 0, 40, 40));
        EXPECT_EQ(text->geometry(), QRect(80, 80, 80, 40));
        EXPECT_EQ(text->font().pixelSize(), 24);
        // Qt hands a parent's new font down to children that have set none of their own, so an
        // excluded control must be kept from inheriting the dialog's scaled font.
        EXPECT_EQ(picture->font(), before);
        ASSERT_TRUE(scaler.NewFont().has_value());

        scaler.Restore();
        EXPECT_FALSE(scaler.NewFont().has_value());
        EXPECT_EQ(text->font(), before);
        EXPECT_EQ(text->geometry(), QRect(40, 40, 40, 20)) << "the geometry comes back too";
        EXPECT_EQ(dialog->size(), QSize(200, 100));
        // A font set by hand after the first Restore makes a second one visible: if the scaler
        // still held its records, it would put the earlier font back.
        text->setFont(QFont("Monospace", 20));
        scaler.Restore();  // detached: nothing happens
        EXPECT_EQ(text->font().family(), "Monospace");
    }
    // A density factor that gives height 0 means the default font size.
    CDlgLayoutScaler tiny;
    tiny.ScaleByRatio(dialog.get(), 1.0, 1.0);
    const QFont standard = QApplication::font();
    // QFont reports a pixel size of -1 when its size was given in points, so the comparison has to
    // follow the unit the default font uses.
    if (standard.pixelSize() > 0) {
        EXPECT_EQ(text->font().pixelSize(), standard.pixelSize());
    } else {
        EXPECT_EQ(text->font().pointSizeF(), standard.pointSizeF());
    }
}

class NoticeBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::ui::ensureApplication()); }
    std::shared_ptr<platform::ui::ModalResponder> responder = std::make_shared<platform::ui::ModalResponder>();
    // Declared after the responder because its initializer uses it; members are set up in the
    // order of declaration.
    platform::ui::ScopedModalResponder scoped{responder};
};

TEST_F(NoticeBoxTest, FormsShowTheirControlsAndAnswerOkOrCancel) {
    const struct {
        int must;
        std::function<void(QDialog&)> act;
        int expected;
    } cases[] = {
        {1, [](QDialog& d) { EXPECT_TRUE(platform::ui::clickItem(d, platform::IDOK)); }, platform::IDOK},
        {1, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, platform::IDCANCEL},
        {0, [](QDialog& d) { EXPECT_TRUE(platform::ui::clickItem(d, CRkUserCtrlMsgBox::kYes)); }, platform::IDOK},
        {0, [](QDialog& d) { EXPECT_TRUE(platform::ui::clickItem(d, CRkUserCtrlMsgBox::kNo)); }, platform::IDCANCEL},
        {0, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, platform::IDCANCEL},
        {0, [](QDialog& d) { d.close(); }, platform::IDCANCEL},
    };
    for (const auto& c : cases) {
        CRkUserCtrlMsgBox box;
        box.m_bMustUpdate = c.must;
        // Queued before doModal, which does not return until the box has ended. Capturing c by
        // reference is fine, since the action runs within the same pass of the loop.
        responder->queueAction([&c](QDialog& d) {
            const bool must = c.must != 0;
            for (int id : {CRkUserCtrlMsgBox::kMandatoryText, CRkUserCtrlMsgBox::kMandatoryPicture, 1})
                EXPECT_EQ(findControl(&d, id)->isHidden(), !must) << id;
            for (int id : {CRkUserCtrlMsgBox::kOptionalText, CRkUserCtrlMsgBox::kOptionalPicture,
                           CRkUserCtrlMsgBox::kYes, CRkUserCtrlMsgBox::kNo})
                EXPECT_EQ(findControl(&d, id)->isHidden(), must) << id;
            c.act(d);
        });
        EXPECT_EQ(box.doModal(), c.expected) << "must " << c.must;
    }
}

TEST_F(NoticeBoxTest, MandatoryFormEndsAtTheMarkerAndKeepsItsWidthAt96Dpi) {
    CRkUserCtrlMsgBox optional;
    optional.m_bMustUpdate = 0;
    ASSERT_FALSE(optional.initialize().has_value());
    // m_bMustUpdate is left untouched here, so this also relies on the mandatory form being the
    // default.
    CRkUserCtrlMsgBox mandatory;
    ASSERT_FALSE(mandatory.initialize().has_value());
    if (optional.logicalDpiX() != 96) GTEST_SKIP() << "the screen is not 96 dpi";
    EXPECT_EQ(optional.width(), 375);  // 250 dialog units: factor 1.0
    EXPECT_EQ(mandatory.width(), 375);
    const QWidget* marker = findControl(&optional, CRkUserCtrlMsgBox::kMarker);
    // The marker is read from the optional box: its top edge is where the shorter mandatory form
    // is cut off.
    EXPECT_EQ(mandatory.height(), marker->y());
    EXPECT_LT(mandatory.height(), optional.height());
    // Factor 1.0 keeps the template's places: "是" at 70, 70 units is at 105, 114 pixels.
    EXPECT_EQ(findControl(&optional, CRkUserCtrlMsgBox::kYes)->geometry(), QRect(105, 114, 75, 23));
}

// Each form's picture sits in the room its text leaves: none of the text is
// drawn where the picture covers it.
TEST_F(NoticeBoxTest, NoTextLiesUnderTheFormsPicture) {
    for (int must : {1, 0}) {
        CRkUserCtrlMsgBox box;
        box.m_bMustUpdate = must;
        ASSERT_FALSE(box.initialize().has_value());
        // Skipping returns from the whole test, not just from this pass of the loop.
        if (box.logicalDpiX() != 96) GTEST_SKIP() << "the screen is not 96 dpi";
        box.show();
        QWidget* text = findControl(&box, must ? CRkUserCtrlMsgBox::kMandatoryText : CRkUserCtrlMsgBox::kOptionalText);
        const QWidget* picture =
            findControl(&box, must ? CRkUserCtrlMsgBox::kMandatoryPicture : CRkUserCtrlMsgBox::kOptionalPicture);
        const QImage drawn = text->grab().toImage();
        // The bottom right pixel stands for the background, which holds as long as no text reaches
        // that corner.
        const QRgb background = drawn.pixel(drawn.width() - 1, drawn.height() - 1);
        // The picture's position is in the box's coordinates and has to be moved into those of the
        // text's image. Without any overlap the rectangle is empty and contains no pixel.
        const QRect covered = QRect(text->mapFrom(&box, picture->pos()), picture->size()) & drawn.rect();
        int inked = 0;
        int underPicture = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) == background) continue;
                ++inked;
                if (covered.contains(x, y)) ++underPicture;
            }
        }
        // Guards the next check, which a label that drew nothing at all would pass as well.
        EXPECT_GT(inked, 0) << "must " << must;
        EXPECT_EQ(underPicture, 0) << "must " << must;
    }
}

}  // namespace
