// The dialog layout scaler's whole family on a dialog with tab pages, on the
// screens of tests/data/screens.json (96, 144 and 192 dots per inch, large
// and small), which the offscreen platform gives this program with Qt's own
// scaling off, so that each screen shows its density as it is.

#include "collab/client/dialogs/CDlgLayoutScaler.h"

#include "platform/os/Prompt.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiApplication.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int kExcluded = -1;
constexpr int kTabs = 1200;
// The test's own templates are stored under this id, and TearDown takes them out again.
constexpr uint16_t kTemplateId = 7777;

// Finds a screen by name, so the tests do not depend on the order in which Qt lists them. Gives
// null when the name is unknown; the application must already be running.
QScreen* ScreenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name)) return screen;
    }
    return nullptr;
}

int Scaled(int value, double factor) { return static_cast<int>(value * factor + 0.5); }

// The rectangle at (x, y) of width w and height h, as the dialog base takes it.
platform::draw::Rect At(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// A dialog designed at 96 dots per inch, 520 x 640: a label, an edit, a
// picture (excluded), a tab control with two pages of controls, two buttons.
class TabbedDialog : public platform::ui::Dialog {
public:
    explicit TabbedDialog(QScreen* screen) {
        // The screen is chosen first, since the density the dialog reports, from which the scaler
        // works, is that of its screen.
        setScreen(screen);
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        setFont(font);
        resize(520, 640);
        placeControl(new QLabel("Name"), 1001, At(10, 12, 90, 32));
        placeControl(new QLineEdit, 1002, At(110, 10, 400, 34));
        placeControl(new QLabel("picture"), kExcluded, At(10, 50, 64, 64));
        auto* tabs = new QTabWidget;
        placeControl(tabs, kTabs, At(10, 130, 500, 440));
        for (int page = 0; page < 2; ++page) {
            auto* sheet = new QWidget;
            for (int i = 0; i < 3; ++i) {
                auto* control = new QLineEdit(sheet);
                // Pages differ in width, so a mix-up between them shows. The third control of the
                // second page has i = 2 and page = 1, which gives the rectangle 12, 130, 320, 30
                // and the id 2012.
                control->setGeometry(12, 10 + 60 * i, 300 + 20 * page, 30);
                platform::ui::setControlId(control, 2000 + 10 * page + i);
            }
            tabs->addTab(sheet, QString("Page %1").arg(page + 1));
        }
        addButton(platform::IDOK, "OK", At(300, 590, 100, 36));
        addButton(platform::IDCANCEL, "Cancel", At(410, 590, 100, 36));
    }

    // The cast is unchecked: it relies on the constructor having placed a QTabWidget under kTabs.
    QWidget* Page(int index) const { return static_cast<QTabWidget*>(item(kTabs))->widget(index); }
    // The index follows the order of creation, so PageControl(1, 2) is the control with id 2012.
    // Looking at direct children alone keeps out any widgets that a line edit makes for itself.
    QWidget* PageControl(int page, int index) const {
        return Page(page)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).at(index);
    }

    // Every widget the scaler may touch: the dialog, its controls and the pages' controls.
    std::vector<QWidget*> Widgets() {
        std::vector<QWidget*> widgets{this};
        // The search stops at direct children, so the tab control is listed but not the tab bar
        // and page stack inside it, which Qt lays out itself. The pages' controls are added
        // separately below.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) widgets.push_back(child);
        for (int page = 0; page < 2; ++page) {
            for (QWidget* control : Page(page)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                widgets.push_back(control);
        }
        return widgets;
    }
    struct Look {
        QRect geometry;
        QFont font;
    };
    // Takes a snapshot to compare with after Restore. Rectangles and fonts are copied, but the
    // keys are plain pointers, so the map is of use only while the dialog exists.
    std::map<QWidget*, Look> Looks() {
        std::map<QWidget*, Look> looks;
        for (QWidget* widget : Widgets()) looks[widget] = {widget->geometry(), widget->font()};
        return looks;
    }
};

// Whether every control, and every page's control, lies inside its parent.
::testing::AssertionResult ControlsInside(TabbedDialog& dialog) {
    for (QWidget* widget : dialog.Widgets()) {
        if (widget == &dialog) continue;
        // A page's controls lie within the tab control.
        const QRect area = widget->parentWidget() == &dialog ? dialog.rect() : dialog.item(kTabs)->rect();
        const QRect r = widget->geometry();
        // QRect::right() is x + width - 1, so this lets a control reach one pixel past its area
        // and fails it at two. The slack is needed because position and size are rounded
        // separately. The left and top edges are not checked.
        if (r.right() >= area.width() + 1 || r.bottom() >= area.height() + 1)
            return ::testing::AssertionFailure() << platform::ui::controlId(widget) << " at " << r.x() << "," << r.y()
                                                 << " " << r.width() << "x" << r.height() << " leaves "
                                                 << area.width() << "x" << area.height();
    }
    return ::testing::AssertionSuccess();
}


class ScalerFamilyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::ui::ensureApplication()); }
    // Templates are added to a library reached through a function rather than held by the fixture,
    // so they are removed here to keep one test's template from showing up in another.
    void TearDown() override { TeamloginTemplates().Remove(kTemplateId); }
};

// Takes one scaler through fitting, scaling by density and restoring on six screens. Whether a
// dialog fits is decided by the height in pixels alone: 640 must not exceed 90 % of the screen's
// height, whatever its density.
TEST_F(ScalerFamilyTest, TheScreenIsFittedAtEveryDensityAndRestoreReturnsEveryGeometryAndFont) {
    const struct {
        const char* screen;
        double dpi;
        bool fits;  // the 640-pixel dialog is no taller than 90 % of the screen
    } cases[] = {
        {"wide96", 96, true},     {"dense144", 144, true},  {"dense192", 192, true},
        {"small96", 96, false},   {"small144", 144, false}, {"small192", 192, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        QScreen* screen = ScreenNamed(c.screen);
        ASSERT_NE(screen, nullptr) << "the test's screens are missing";
        TabbedDialog dialog(screen);
        // Confirms that the screen reports its density unchanged; with Qt's scaling on, the
        // factors worked out below would not hold.
        ASSERT_EQ(dialog.logicalDpiX(), c.dpi);
        const auto before = dialog.Looks();
        QWidget* excluded = dialog.item(kExcluded);
        QWidget* pageControl = dialog.PageControl(1, 2);
        {
            // The scaler lives in an inner block so that it ends while the dialog still exists.
            // Its last call leaves the dialog at twice its size, and what is checked after the
            // block is the work of its destructor.
            CDlgLayoutScaler scaler;
            scaler.AddExcludedIds({kExcluded});
            const double used = scaler.FitScaleToScreen(&dialog, 0.9);
            if (c.fits) {
                // A dialog that fits gets the answer 96 on the 144 and 192 screens too, so the
                // value says that nothing was done, not what density the screen has.
                EXPECT_EQ(used, 96.0);
                EXPECT_FALSE(scaler.NewFont().has_value()) << "nothing is attached";
                EXPECT_EQ(dialog.Looks().at(&dialog).geometry, before.at(&dialog).geometry);
            } else {
                // On a screen 600 pixels high the factor is 0.9 * 600 / 640 = 0.84375, so small96
                // gives a density of 81 and small144 one of 121.5. The dialog becomes 439 by 540
                // and the 12-pixel font, at 10.125, becomes 10.
                const double expected = 0.9 * screen->size().height() / 640.0 * c.dpi;
                EXPECT_DOUBLE_EQ(used, expected);
                const double factor = expected / c.dpi;
                EXPECT_LE(dialog.height(), 0.9 * screen->size().height() + 1) << "the dialog fits the screen";
                EXPECT_EQ(dialog.width(), Scaled(520, factor));
                EXPECT_TRUE(ControlsInside(dialog));
                // The control at 12, 130, 320, 30 goes to 10, 110, 270, 25 for the factor 0.84375.
                // The values are relative to the page, so the tab control's own position does not
                // enter.
                EXPECT_EQ(pageControl->geometry(), QRect(Scaled(12, factor), Scaled(130, factor), Scaled(320, factor),
                                                         Scaled(30, factor)))
                    << "the pages' controls are scaled in their page";
                EXPECT_EQ(excluded->geometry(), before.at(excluded).geometry);
                EXPECT_EQ(excluded->font(), before.at(excluded).font);
                EXPECT_EQ(dialog.item(1002)->font().pixelSize(), Scaled(12, factor));
            }

            // A dialog made for 96 dots per inch brought to the screen's density.
            scaler.ScaleByDpi(&dialog, c.dpi, 96, 520, 640);
            // On a 144 screen the factor is 1.5: the dialog becomes 780 by 960 and the edit 165,
            // 15, 600, 51. On small144 the same scaler has already shrunk the dialog to 439 by
            // 540, yet the result is the same, because scaling starts from the recorded layout and
            // does not build up.
            const double factor = c.dpi / 96.0;
            EXPECT_EQ(dialog.size(), QSize(Scaled(520, factor), Scaled(640, factor))) << "from the original size";
            EXPECT_EQ(dialog.item(1002)->geometry(),
                      QRect(Scaled(110, factor), Scaled(10, factor), Scaled(400, factor), Scaled(34, factor)));
            EXPECT_EQ(dialog.font().pixelSize(), Scaled(12, factor));
            EXPECT_EQ(excluded->geometry(), before.at(excluded).geometry);
            EXPECT_TRUE(ControlsInside(dialog));

            scaler.Restore();
            // Covers the excluded picture and the pages' controls as well, after two scaling calls
            // on the screens where the dialog did not fit.
            for (const auto& [widget, look] : before) {
                EXPECT_EQ(widget->geometry(), look.geometry) << platform::ui::controlId(widget);
                EXPECT_EQ(widget->font(), look.font) << platform::ui::controlId(widget);
            }
            EXPECT_FALSE(scaler.NewFont().has_value());

            // Scaling to the screen's own density changes nothing; to another it does.
            scaler.ScaleToDpi(&dialog, c.dpi);
            EXPECT_EQ(dialog.size(), QSize(520, 640));
            // The factor is the wanted density over the dialog's own, here 2 on each screen. No
            // Restore is needed between the two calls.
            scaler.ScaleWindowToDpi(&dialog, c.dpi * 2);
            EXPECT_EQ(dialog.size(), QSize(1040, 1280));
        }
        // The scaler's end restores too.
        EXPECT_EQ(dialog.size(), QSize(520, 640));
        EXPECT_EQ(pageControl->geometry(), before.at(pageControl).geometry);
    }
}

TEST_F(ScalerFamilyTest, TheOtherScreenFitsAndTheRatioAndResizeVariants) {
    QScreen* small = ScreenNamed("small144");
    ASSERT_NE(small, nullptr);
    TabbedDialog dialog(small);
    CDlgLayoutScaler scaler;
    // The small screen is 600 pixels high, which makes this 0.84375 * 144 = 121.5.
    const double dpi = 0.9 * 600 / 640.0 * 144;

    EXPECT_DOUBLE_EQ(scaler.FitToScreen(&dialog, 0.9), dpi);
    EXPECT_EQ(dialog.size(), QSize(Scaled(520, dpi / 144), Scaled(640, dpi / 144)));
    EXPECT_EQ(dialog.item(1002)->geometry(), QRect(110, 10, 400, 34)) << "only the dialog is resized";

    // Here the ratio 0.5 sets the geometry, while the returned density sets the font: the edit is
    // halved from 110, 10, 400, 34, but its font goes from 12 to 10 pixels, not to 6.
    EXPECT_DOUBLE_EQ(scaler.FitRatioToScreen(&dialog, 0.9, 0.5), dpi);
    EXPECT_EQ(dialog.size(), QSize(260, 320)) << "from the size before the first fit";
    EXPECT_EQ(dialog.item(1002)->geometry(), QRect(55, 5, 200, 17));
    EXPECT_EQ(dialog.item(1002)->font().pixelSize(), Scaled(12, dpi / 144)) << "the font by the density";

    // StretchByRatio builds on what is there: top and height of the
    // controls, all four values of the pages' controls, the font again.
    scaler.StretchDialog(&dialog, 2.0, false);
    // With false as the last argument the dialog keeps its size; the later call with true takes it
    // from 260 by 320 to 390 by 480.
    EXPECT_EQ(dialog.size(), QSize(260, 320));
    // The edit was at 55, 5, 200, 17. Doubling changes its top to 10 and its height to 34 and
    // leaves left and width alone.
    EXPECT_EQ(dialog.item(1002)->geometry(), QRect(55, 10, 200, 34));
    // A page's control went from 12, 10, 300, 30 to 6, 5, 150, 15 by the ratio 0.5, and doubling
    // all four values brings it back to where it began.
    EXPECT_EQ(dialog.PageControl(0, 0)->geometry(), QRect(12, 10, 300, 30))
        << "0.5, then 2";
    EXPECT_EQ(dialog.item(1002)->font().pixelSize(), 2 * Scaled(12, dpi / 144));
    scaler.StretchByRatio(&dialog, 1.5, true);
    EXPECT_EQ(dialog.size(), QSize(390, 480));
    // One Restore undoes all four calls since the scaler was made, back to the layout before the
    // first.
    scaler.Restore();
    EXPECT_EQ(dialog.size(), QSize(520, 640));
    EXPECT_EQ(dialog.item(1002)->geometry(), QRect(110, 10, 400, 34));
    scaler.Restore();  // detached: nothing happens

    // Tall screens leave the dialog alone.
    TabbedDialog onWide(ScreenNamed("wide96"));
    EXPECT_EQ(scaler.FitToScreen(&onWide, 0.9), 96.0);
    EXPECT_EQ(scaler.FitRatioToScreen(&onWide, 0.9, 0.5), 96.0);
    // No template is stored under this id in this test. The dialog fits, so the call answers 96
    // without one.
    EXPECT_EQ(scaler.FitTemplateToScreen(&onWide, 0.9, kTemplateId), 96.0);
    // A null dialog is answered like one that fits.
    EXPECT_EQ(scaler.FitScaleToScreen(nullptr, 0.9), 96.0);
    EXPECT_EQ(onWide.size(), QSize(520, 640));
}

// ---- Templates ---------------------------------------------------------------

class TemplateBytes {
public:
    // Keeps the low eight bits. Returning the object lets the fields of a template be written as
    // one chain.
    TemplateBytes& U8(unsigned v) {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    // Low byte first, as the template format has it. A negative coordinate comes out in two's
    // complement: -4 is written as FC FF.
    TemplateBytes& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    TemplateBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // UTF-16 with a closing zero word, so an empty text is a single zero word.
    TemplateBytes& Text(const std::u16string& text) {
        for (char16_t c : text) U16(c);
        return U16(0);
    }
    // Pads with zeros to a multiple of four, counted from the start of the template.
    TemplateBytes& Align() {
        while (m_bytes.size() % 4) U8(0);
        return *this;
    }
    std::string Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// One control in dialog units, not pixels; the coordinates may be negative.
struct Placed {
    int x, y, cx, cy, id;
};

// A template of either form with the items given; `font` adds DS_SETFONT
// with that face at 9 points (weight 700 in the extended form).
std::string MakeTemplate(bool extended, const std::vector<Placed>& items, const char16_t* font) {
    // The flag and the font block further down have to go together: a reader learns from the flag
    // whether a block follows the title.
    const uint32_t style = 0x80C80000u | (font ? DialogTemplate::DS_SETFONT : 0u);
    TemplateBytes bytes;
    // The forms are told apart by the second word. In the extended form it is 0xFFFF; in the plain
    // form it is the upper half of the style.
    if (extended) {
        bytes.U16(1).U16(0xFFFF).U32(0).U32(0).U32(style);
    } else {
        bytes.U32(style).U32(0);
    }
    // The number of items, then x, y, width and height: the dialog is 200 by 160 units.
    bytes.U16(static_cast<unsigned>(items.size())).U16(0).U16(0).U16(200).U16(160);
    bytes.U16(0).U16(0).Text(u"Template");  // no menu, the dialog class, the title
    if (font) {
        bytes.U16(9);
        if (extended) bytes.U16(700).U8(1).U8(1);
        bytes.Text(font);
    }
    for (const Placed& item : items) {
        // Items start on four-byte boundaries. A plain item takes 30 bytes here, so two bytes of
        // padding come before the next one, and a reader that did not skip them would misread it.
        bytes.Align();
        if (extended) bytes.U32(0);
        bytes.U32(0).U32(0x50000000);
        bytes.U16(item.x).U16(item.y).U16(item.cx).U16(item.cy);
        // The id takes four bytes in the extended form and two in the plain one.
        extended ? bytes.U32(static_cast<uint32_t>(item.id)) : bytes.U16(static_cast<unsigned>(item.id));
        bytes.U16(0xFFFF).U16(0x0081).Text(u"x");  // an edit class by ordinal, a title
        if (extended) {
            bytes.U16(2).U16(0xABCD);  // two bytes of creation data
        } else {
            bytes.U16(4).U16(0xABCD);  // the length counts itself
        }
    }
    return bytes.Bytes();
}

TEST_F(ScalerFamilyTest, TemplatesOfBothFormsAreReadAndDamagedOnesRefused) {
    const std::vector<Placed> items = {{0, 0, 40, 12, 1001}, {8, 16, 100, 14, 1002}, {-4, 30, 20, 8, 7}};
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        const std::string bytes = MakeTemplate(extended, items, u"SimSun");
        const std::optional<DialogTemplate> parsed = DialogTemplate::Parse(bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->cx, 200);
        EXPECT_EQ(parsed->cy, 160);
        EXPECT_FALSE(parsed->hasMenu);
        EXPECT_EQ(parsed->pointSize, 9);
        // The plain form has no field for weight or slant, so these stay at 0 and false.
        EXPECT_EQ(parsed->weight, extended ? 700 : 0);
        EXPECT_EQ(parsed->italic, extended);
        EXPECT_EQ(parsed->face, u"SimSun");
        ASSERT_EQ(parsed->items.size(), 3u);
        EXPECT_EQ(parsed->items[1].x, 8);
        EXPECT_EQ(parsed->items[1].cy, 14);
        EXPECT_EQ(parsed->items[1].id, 1002);
        // Coordinates are signed words; read as unsigned, this one would be 65532.
        EXPECT_EQ(parsed->items[2].x, -4);
        // No shortened copy may be accepted. The longest one tried in the extended form has 174 of
        // 176 bytes and lacks just the last word of creation data.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 3)
            EXPECT_FALSE(DialogTemplate::Parse(bytes.substr(0, cut))) << cut;
    }
    // Flipped bits and noise give a template or none, never a read past the bytes.
    std::mt19937 random(113);
    const std::string good = MakeTemplate(true, items, u"SimSun");
    for (int i = 0; i < 200; ++i) {
        std::string damaged = good;
        // Picks one to three bits to flip, depending on the round. The generator has a fixed seed,
        // so a failing round comes back on the next run.
        for (int k = 0; k < 1 + i % 3; ++k) damaged[random() % damaged.size()] ^= static_cast<char>(1 << (random() % 8));
        // One round in ten replaces the whole content by noise of the same length.
        if (i % 10 == 0) {
            for (char& c : damaged) c = static_cast<char>(random());
        }
        if (const std::optional<DialogTemplate> parsed = DialogTemplate::Parse(damaged)) {
            // Damaged bytes may still form a readable template, so both outcomes are allowed. The
            // bound is what the 16-bit item count can express.
            EXPECT_LE(parsed->items.size(), 65535u);
        }
    }
    const std::optional<DialogTemplate> noFont = DialogTemplate::Parse(MakeTemplate(true, items, nullptr));
    ASSERT_TRUE(noFont);
    // Without a font block the parser fills in its own defaults, which the layout test below
    // relies on again.
    EXPECT_EQ(noFont->face, u"Tahoma");
    EXPECT_EQ(noFont->pointSize, 8);
    EXPECT_EQ(noFont->weight, 400);
}

TEST_F(ScalerFamilyTest, TemplateLayoutsPlaceTheItemsAtEachDensity) {
    TeamloginTemplates().Add(kTemplateId, MakeTemplate(true, {{0, 0, 40, 12, 1001}, {8, 16, 100, 14, 1002}}, u"DejaVu Sans"));
    for (const char* name : {"wide96", "dense144", "dense192"}) {
        SCOPED_TRACE(name);
        TabbedDialog dialog(ScreenNamed(name));
        const auto before = dialog.Looks();
        const double dpi = dialog.logicalDpiX();
        CDlgLayoutScaler scaler;
        scaler.LayoutFromTemplate(TeamloginTemplates(), &dialog, kTemplateId, dpi);
        ASSERT_TRUE(scaler.NewFont().has_value());
        // Points are 1/72 inch, so 9 points are 12 pixels at 96, 18 at 144 and 24 at 192 dots per
        // inch.
        EXPECT_EQ(scaler.NewFont()->pixelSize(), static_cast<int>(9 * dpi / 72 + 0.5));
        EXPECT_EQ(scaler.NewFont()->weight(), QFont::Bold);
        EXPECT_TRUE(scaler.NewFont()->italic());
        const QSize base = CDlgLayoutScaler::GetDialogBaseUnits(&dialog, *scaler.NewFont());
        ASSERT_GT(base.width(), 0);
        // Four horizontal units make one base width and eight vertical units one base height. The
        // base is measured with the scaler's new font, so the layout follows the template's font
        // and not the one the dialog had.
        const double x = base.width() / 4.0, y = base.height() / 8.0;
        EXPECT_EQ(dialog.size(), QSize(static_cast<int>(200 * x + 0.5), static_cast<int>(160 * y + 0.5)));
        EXPECT_EQ(dialog.item(1002)->geometry(), QRect(static_cast<int>(8 * x + 0.5), static_cast<int>(16 * y + 0.5),
                                                       static_cast<int>(100 * x + 0.5), static_cast<int>(14 * y + 0.5)));
        EXPECT_EQ(dialog.item(1002)->font(), *scaler.NewFont());
        EXPECT_EQ(dialog.item(kTabs)->geometry(), before.at(dialog.item(kTabs)).geometry) << "not in the template";

        scaler.LayoutFromTemplateShifted(TeamloginTemplates(), &dialog, kTemplateId, dpi);
        // An item at 0, 0 shows the shift by itself: 15 pixels right and 10 up. Positions are cut
        // off here without the 0.5 that the unshifted layout adds.
        EXPECT_EQ(dialog.item(1001)->geometry().topLeft(), QPoint(15, -10));
        EXPECT_EQ(dialog.item(1002)->geometry().topLeft(),
                  QPoint(static_cast<int>(8 * x + 15), static_cast<int>(16 * y - 10)));

        scaler.ScaleFromTemplate(TeamloginTemplates(), &dialog, kTemplateId, dpi * 1.5, dpi, 400, 300);
        // The size comes from the 400 by 300 passed in, times 1.5, and not from the template's 200
        // by 160 units.
        EXPECT_EQ(dialog.size(), QSize(600, 450));
        // This is 110, 10, 400, 34, the rectangle given in the constructor, times 1.5. The places
        // from the two template layouts before it do not enter.
        EXPECT_EQ(dialog.item(1002)->geometry(), QRect(165, 15, 600, 51)) << "its current rectangle times 1.5";
        scaler.Restore();
        for (const auto& [widget, look] : before) EXPECT_EQ(widget->geometry(), look.geometry);
    }

    // A control that is not found ends the walk; an unknown template changes nothing.
    TeamloginTemplates().Add(kTemplateId, MakeTemplate(true, {{0, 0, 40, 12, 1001}, {1, 1, 1, 1, 4242}, {8, 16, 100, 14, 1002}}, nullptr));
    TabbedDialog dialog(ScreenNamed("wide96"));
    CDlgLayoutScaler scaler;
    scaler.LayoutFromTemplate(TeamloginTemplates(), &dialog, kTemplateId, 96);
    EXPECT_EQ(scaler.NewFont()->family(), "Tahoma");
    // 8 points at 96 dots per inch are 10.67 pixels, rounded to 11.
    EXPECT_EQ(scaler.NewFont()->pixelSize(), 11);
    // Item 1001 comes before the unknown 4242 and is placed; 1002 comes after it and keeps its
    // rectangle.
    EXPECT_NE(dialog.item(1001)->geometry(), QRect(10, 12, 90, 32));
    EXPECT_EQ(dialog.item(1002)->geometry(), QRect(110, 10, 400, 34));
    scaler.Restore();
    scaler.LayoutFromTemplate(TeamloginTemplates(), &dialog, 1, 96);
    EXPECT_EQ(dialog.size(), QSize(520, 640));
    EXPECT_EQ(dialog.item(1001)->geometry(), QRect(10, 12, 90, 32));

    // The wrappers on a small screen take the library's own templates.
    TabbedDialog onSmall(ScreenNamed("small96"));
    const double dpi = 0.9 * 600 / 640.0 * 96;
    EXPECT_DOUBLE_EQ(scaler.FitTemplateToScreen(&onSmall, 0.9, kTemplateId), dpi);
    // The density is 81, and 8 * 81 / 72 gives 9 pixels. The 8 points are the default, since the
    // template stored last has no font.
    EXPECT_EQ(scaler.NewFont()->pixelSize(), static_cast<int>(8 * dpi / 72 + 0.5));
    scaler.FitScaleTemplateToScreen(&onSmall, 0.9, kTemplateId);
    // The dialog's own 520 by 640 is scaled here, to 439 by 540, rather than the template's size.
    EXPECT_EQ(onSmall.size(), QSize(Scaled(520, dpi / 96), Scaled(640, dpi / 96)));
}

TEST_F(ScalerFamilyTest, FitRatioScreenSizeAndBaseUnits) {
    TabbedDialog dialog(ScreenNamed("wide96"));
    dialog.move(0, 400);
    EXPECT_EQ(CDlgLayoutScaler::FitRatio(&dialog, QRect(0, 0, 1920, 1080), 1.0), 1.0) << "ends at 1040, inside";
    // The bottom edge is at 500 + 640 = 1140, which is 60 past the area, so the ratio is 1080 /
    // 1140, about 0.947.
    const double expected = 1080.0 / (1080 + 60);
    dialog.move(0, 500);  // ends at 1140: 60 too low
    EXPECT_DOUBLE_EQ(CDlgLayoutScaler::FitRatio(&dialog, QRect(0, 0, 1920, 1080), 1.0), expected);
    // Doubling the last argument raises the answer to 1, and no further.
    EXPECT_DOUBLE_EQ(CDlgLayoutScaler::FitRatio(&dialog, QRect(0, 0, 1920, 1080), 2.0), 1.0);
    EXPECT_DOUBLE_EQ(CDlgLayoutScaler::FitRatio(nullptr, QRect(0, 0, 1920, 1080), 1.0), 1.0);

    int width = 0, height = 0;
    ASSERT_TRUE(CDlgLayoutScaler::GetScreenSize(width, height));
    // The size is that of the primary screen, whichever screen the dialog is on.
    EXPECT_EQ(QSize(width, height), QGuiApplication::primaryScreen()->size());

    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QSize base = CDlgLayoutScaler::GetDialogBaseUnits(&dialog, font);
    const QFontMetrics metrics(font, &dialog);
    EXPECT_EQ(base.height(), metrics.height());
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds it: a total of 390 gives 15, then 16 / 2 = 8, for an average of 7.5.
    EXPECT_EQ(base.width(),
              (metrics.horizontalAdvance("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 26 + 1) / 2);
}

}  // namespace
