/*
 * Checks how a dialog paints its background colour or bitmap, how its controls let that background
 * show through, and how registered buttons become skinned ones. Buttons are registered by id
 * first; the base class's onInitDialog then attaches them to the controls and colours them, so
 * whatever is registered later stays unattached. Most checks grab the dialog into an image and
 * compare single pixels, with fixed system colours and bitmaps whose pixels identify themselves.
 * The last test covers the colour offset function on its own.
 */
#include "tablekit/widgets/CRkBcgDialog.h"

#include "tablekit/grid/KitBitmaps.h"

#include "KitTestSupport.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/ui/ModalRun.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tablekit;
using namespace platform::draw;

namespace {

constexpr int kTextLabel = 1020;
constexpr int kOptionCheck = 1021;
constexpr int kNameEdit = 1022;
constexpr int kLateButton = 1033;
constexpr int kOkPicture = 700;
// Differs from the dialog's default background of 235, so a pixel tells which of the two was
// painted.
constexpr ColorRef kFace = rgb(240, 240, 240);

// A management dialog as the system's are: controls by id, OK with a
// picture and a tip, Cancel plain, and one button registered too late.
class SkinnedDialog : public CRkBcgDialog {
public:
    // The controls leave the upper left area free, so the background can be probed there.
    SkinnedDialog() : CRkBcgDialog(133, nullptr) {
        resize(100, 80);
        addControl<QLabel>(kTextLabel, Rect{60, 2, 98, 20});
        addControl<QCheckBox>(kOptionCheck, Rect{60, 22, 98, 40});
        addControl<QLineEdit>(kNameEdit, Rect{60, 42, 98, 56});
        addButton(platform::IDOK, qStringFromGbk("确定"), Rect{2, 58, 30, 78});
        addButton(platform::IDCANCEL, qStringFromGbk("取消"), Rect{32, 58, 60, 78});
        addButton(kLateButton, QStringLiteral("..."), Rect{62, 58, 98, 78});
    }

protected:
    // The order is the point here: two buttons are registered before the base class runs and one
    // after it.
    bool onInitDialog() override {
        AddBitmapButton(platform::IDOK, kOkPicture, 0, "确定提示");
        AddBitmapButton(platform::IDCANCEL, 0, 0, "");
        CRkBcgDialog::onInitDialog();
        AddBitmapButton(kLateButton, 0, 0, "迟到");
        return true;
    }
};

// A bitmap whose pixel (x, y) is RGB(x, y, 99).
Bitmap CoordinatePicture(int width, int height) {
    // A probed pixel names the bitmap pixel that landed there, so placement can be checked
    // exactly. Sizes have to stay within 256, as a colour channel holds no more.
    Bitmap bitmap = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap.setPixel(x, y, rgb(x, y, 99));
    return bitmap;
}

class CRkBcgDialogTest : public kittest::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        setSysColor(COLOR_3DFACE, kFace);
        Bitmap picture = Bitmap::create(6, 6);
        picture.image()->fill(qRgb(0, 0, 255));
        // Registered before a test initialises the dialog, because the OK button gets its picture
        // by this number.
        RegisterKitBitmap(kOkPicture, picture);
    }
    void TearDown() override {
        ClearKitBitmaps();
        KitFixture::TearDown();
    }
    QImage Picture() { return dialog.grab().toImage(); }
    ColorRef At(const QImage& image, int x, int y) const { return kittest::PixelOf(image, x, y); }
    // The colour of an empty corner of a control, as the dialog shows it.
    ColorRef ControlGround(int id) {
        QWidget* control = dialog.item(id);
        // Two pixels from the right and one from the top, where the control's text does not reach.
        return kittest::PixelOf(Picture(), control->x() + control->width() - 2, control->y() + 1);
    }
    // Built with the fixture, before SetUp; each test decides itself whether and when to
    // initialise it.
    SkinnedDialog dialog;
};

}  // namespace

TEST_F(CRkBcgDialogTest, TheDefaultBackgroundIsLightGreyUnderTransparentTextsAndButtons) {
    dialog.initialize();
    EXPECT_EQ(dialog.objectName(), QStringLiteral("CRkBcgDialog"));
    EXPECT_EQ(dialog.templateId(), 133);
    const QImage picture = Picture();
    EXPECT_EQ(At(picture, 1, 1), rgb(235, 235, 235));
    // Both probes lie between the controls, on bare background.
    EXPECT_EQ(At(picture, 55, 45), rgb(235, 235, 235));
    EXPECT_EQ(ControlGround(kTextLabel), rgb(235, 235, 235));
    EXPECT_EQ(ControlGround(kOptionCheck), rgb(235, 235, 235));
    const CRkBcgDialog::CtlColor label = dialog.OnCtlColor(dialog.item(kTextLabel), CTLCOLOR_STATIC);
    EXPECT_TRUE(label.transparent);
    EXPECT_EQ(label.brush, Brush::solid(rgb(235, 235, 235)));
    EXPECT_FALSE(dialog.OnCtlColor(dialog.item(kNameEdit), CTLCOLOR_EDIT).transparent);
    // The type passed in decides, not the control: the same label asked about as an edit field
    // keeps its own ground.
    EXPECT_FALSE(dialog.OnCtlColor(dialog.item(kTextLabel), CTLCOLOR_EDIT).transparent);
    EXPECT_EQ(CRkBcgDialog::CtlColorTypeOf(dialog.item(platform::IDOK)), CTLCOLOR_BTN);
    // A check box counts as static text, which is why it turns transparent as labels do; a push
    // button has its own type.
    EXPECT_EQ(CRkBcgDialog::CtlColorTypeOf(dialog.item(kOptionCheck)), CTLCOLOR_STATIC);
}

TEST_F(CRkBcgDialogTest, TheNoBrushValuePaintsTheDefaultFaceAndControlsKeepTheirLook) {
    dialog.initialize();
    dialog.SetBkColor(kNoBrush, 1);
    // No brush means an empty optional, not a brush of some default colour.
    EXPECT_FALSE(dialog.m_brBk.has_value());
    EXPECT_EQ(At(Picture(), 1, 1), kFace);
    EXPECT_FALSE(dialog.OnCtlColor(dialog.item(kTextLabel), CTLCOLOR_STATIC).transparent);
    // Without a background of the dialog's own, the label goes back to filling its rectangle
    // itself.
    EXPECT_TRUE(dialog.item(kTextLabel)->autoFillBackground());
    EXPECT_EQ(ControlGround(kTextLabel), kFace);
    // A real colour undoes the previous state: the label shows the dialog's background again.
    dialog.SetBkColor(rgb(10, 100, 200), 0);
    EXPECT_EQ(At(Picture(), 1, 1), rgb(10, 100, 200));
    EXPECT_EQ(ControlGround(kTextLabel), rgb(10, 100, 200));
}

TEST_F(CRkBcgDialogTest, WithOnlyABitmapTextsAreTransparentAndNoBrushComesBack) {
    dialog.initialize();
    dialog.SetBkColor(kNoBrush, 0);
    // Only the top 20 rows are covered, so one image shows both the bitmap and the default face
    // below it.
    dialog.SetBitmap(CoordinatePicture(100, 20), 1, 0, 1);
    const QImage picture = Picture();
    EXPECT_EQ(At(picture, 3, 4), rgb(3, 4, 99));
    EXPECT_EQ(At(picture, 3, 40), kFace);  // outside the bitmap: the default erase
    const CRkBcgDialog::CtlColor label = dialog.OnCtlColor(dialog.item(kTextLabel), CTLCOLOR_STATIC);
    EXPECT_TRUE(label.transparent);
    // Transparent but without a brush: the label paints no ground, and the bitmap behind it shows.
    EXPECT_FALSE(label.brush.has_value());
    QWidget* text = dialog.item(kTextLabel);
    EXPECT_EQ(ControlGround(kTextLabel), rgb(text->x() + text->width() - 2, text->y() + 1, 99));
}

TEST_F(CRkBcgDialogTest, BitmapPlacementsPinTileOrFallBackToTheTopLeft) {
    const ColorRef ground = rgb(235, 235, 235);
    // Placements 1 to 4 are top left, top right, bottom left and bottom right, 0 tiles, and other
    // values act as 1. In a client of 100 by 80, a 10 by 10 bitmap at the bottom right starts at
    // (90, 70), so the probe (95, 75) reads its pixel (5, 5). A 150 by 100 bitmap there starts at
    // (-50, -20), so (0, 0) reads pixel (50, 20).
    struct Case {
        int placement;
        Size bitmap;
        Point probe;
        ColorRef expected;
    } cases[] = {
        {1, {10, 10}, {2, 3}, rgb(2, 3, 99)},
        {1, {10, 10}, {95, 75}, ground},
        {2, {10, 10}, {95, 3}, rgb(5, 3, 99)},
        {2, {10, 10}, {2, 3}, ground},
        {3, {10, 10}, {2, 75}, rgb(2, 5, 99)},
        {4, {10, 10}, {95, 75}, rgb(5, 5, 99)},
        {-1, {10, 10}, {2, 3}, rgb(2, 3, 99)},
        {7, {10, 10}, {2, 3}, rgb(2, 3, 99)},
        {0, {10, 10}, {95, 75}, rgb(5, 5, 99)},  // tiled over the whole client
        {0, {150, 100}, {95, 75}, rgb(95, 75, 99)},  // larger than the client: one tile
        {4, {150, 100}, {0, 0}, rgb(50, 20, 99)},  // larger, bottom-right: partly outside top-left
    };
    CRkBcgDialog bare;  // no controls in the way
    bare.resize(100, 80);
    for (const Case& c : cases) {
        bare.SetBitmap(CoordinatePicture(c.bitmap.cx, c.bitmap.cy), c.placement, 1, 0);
        EXPECT_EQ(bare.m_sizeBitmap, c.bitmap);
        const QImage picture = bare.grab().toImage();
        EXPECT_EQ(At(picture, c.probe.x, c.probe.y), c.expected) << c.placement << " at " << c.probe.x;
    }
}

TEST_F(CRkBcgDialogTest, ABitmapByResourceIdMustExist) {
    // The cast selects the overload that takes a resource number rather than a Bitmap.
    EXPECT_EQ(dialog.SetBitmap(uint32_t(kOkPicture), 2, 0), 1);
    EXPECT_EQ(dialog.m_sizeBitmap, (Size{6, 6}));
    EXPECT_EQ(dialog.m_bOwnsBitmap, 1);
    // An unknown number returns 0 and changes nothing: the size and placement 2 from the first
    // call remain.
    EXPECT_EQ(dialog.SetBitmap(uint32_t(4711), 1, 0), 0);
    EXPECT_EQ(dialog.m_sizeBitmap, (Size{6, 6}));
    EXPECT_EQ(dialog.m_nBitmapPlacement, 2);
    // Number 0 is no failure; it removes the bitmap and returns 1.
    EXPECT_EQ(dialog.SetBitmap(uint32_t(0), 1, 0), 1);
    EXPECT_TRUE(dialog.m_hBitmap.isNull());
    EXPECT_EQ(dialog.m_sizeBitmap, (Size{}));
}

TEST_F(CRkBcgDialogTest, RegisteredButtonsAreTakenOverAndHoverWhite) {
    dialog.initialize();
    // The late button has an entry too, since registering and attaching are separate steps.
    ASSERT_EQ(dialog.m_arButtons.size(), 3u);
    SkinButton& ok = dialog.m_arButtons[0]->m_button;
    EXPECT_EQ(ok.Control(), dialog.item(platform::IDOK));
    EXPECT_EQ(ok.ColorOut(), rgb(235, 235, 235));
    EXPECT_EQ(ok.ColorIn(), rgb(255, 255, 255));
    EXPECT_EQ(dialog.item(platform::IDOK)->toolTip(), qStringFromGbk("确定提示"));
    EXPECT_EQ(dialog.m_arButtons[1]->m_button.Control(), dialog.item(platform::IDCANCEL));  // no bitmap: still taken
    EXPECT_EQ(dialog.item(platform::IDCANCEL)->toolTip(), QString());
    // Registered after the initialisation: neither taken over nor coloured.
    EXPECT_EQ(dialog.m_arButtons[2]->m_button.Control(), nullptr);
    EXPECT_EQ(dialog.m_arButtons[2]->m_button.ColorIn(), rgb(240, 240, 240));

    QWidget* button = dialog.item(platform::IDOK);
    QImage picture = button->grab().toImage();
    EXPECT_EQ(kittest::PixelOf(picture, 2, 2), rgb(235, 235, 235));
    // The picture's column depends on the button's layout, so the middle row is searched for its
    // blue.
    bool showsPicture = false;
    for (int x = 0; x < picture.width(); ++x)
        showsPicture = showsPicture || kittest::PixelOf(picture, x, button->height() / 2) == rgb(0, 0, 255);
    EXPECT_TRUE(showsPicture);
    // Enter and Leave are sent directly, so hovering needs no real mouse, and sendEvent returns
    // only when they have been handled.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(ok.IsHover());
    EXPECT_EQ(kittest::PixelOf(button->grab().toImage(), 2, 2), rgb(255, 255, 255));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_EQ(kittest::PixelOf(button->grab().toImage(), 2, 2), rgb(235, 235, 235));
    // Done last, because `ok` refers into one of these entries.
    dialog.RemoveAllButtons();
    EXPECT_TRUE(dialog.m_arButtons.empty());
}

TEST_F(CRkBcgDialogTest, ItRunsModallyAsAnyDialog) {
    auto responder = std::make_shared<platform::ui::ModalResponder>();
    platform::ui::ScopedModalResponder scoped(responder);
    // Queued beforehand because doModal() does not return until the dialog ends; the action
    // presses OK while it runs.
    responder->queueAction([](QDialog& running) { EXPECT_TRUE(platform::ui::clickItem(running, platform::IDOK)); });
    EXPECT_EQ(dialog.doModal(), platform::IDOK);
    ASSERT_EQ(responder->shown().size(), 1u);
    EXPECT_EQ(responder->shown()[0].templateId, 133);
}

// The channel nearest the limit cuts the offset for all three, which keeps their differences: 250
// leaves room for only 5 of the 30, so (250, 100, 100) becomes (255, 105, 105). Downwards, 10
// allows only 10 of the 30.
TEST(SkinButton, OffsetColorMovesAllChannelsByOneAmountWithinRange) {
    const struct {
        ColorRef color;
        short offset;
        ColorRef expected;
    } cases[] = {
        {rgb(235, 235, 235), 30, rgb(255, 255, 255)},
        {rgb(100, 100, 100), 30, rgb(130, 130, 130)},
        {rgb(250, 100, 100), 30, rgb(255, 105, 105)},
        {rgb(10, 20, 30), -30, rgb(0, 10, 20)},
        {rgb(10, 20, 30), 0, rgb(10, 20, 30)},
    };
    for (const auto& c : cases) EXPECT_EQ(OffsetColor(c.color, c.offset), c.expected) << std::hex << c.color;
}
