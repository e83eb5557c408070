/*
 * Checks a drawing buffer that stands in for a target context: which rectangle it covers, what
 * colour it starts in, when its pixels reach the target and when it steps aside. The image tests
 * keep the buffer in an inner scope, draw through it and read the target after the scope has
 * closed, because the copy happens when the buffer is destroyed. The widget tests take over the
 * paint event with a filter and call grab(), so no window has to be shown.
 */
#include "tablekit/widgets/CRkMemDC.h"

#include "KitTestSupport.h"

#include "platform/os/tests/TestFolder.h"

#include <QDialog>
#include <QPdfWriter>

#include <filesystem>
#include <functional>

using namespace tablekit;
using namespace platform::draw;

namespace {

constexpr ColorRef kMemRed = rgb(255, 0, 0);
constexpr ColorRef kMemBlue = rgb(0, 0, 255);
constexpr ColorRef kMemGreen = rgb(0, 160, 0);

// Paints a widget through a memory context over its client area, as the
// kit's windows do, drawing with `draw` and noting the buffer's first colour.
class MemPaintFilter : public QObject {
public:
    explicit MemPaintFilter(std::function<void(DrawContext*)> draw) : m_draw(std::move(draw)) {}
    // Keeps this value until a paint runs, so a paint that did not happen shows up as a wrong
    // colour.
    ColorRef startColor = CLR_INVALID;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* widget = static_cast<QWidget*>(watched);
        DrawContext dc(widget);
        // Set before the buffer is built, because the buffer may take its starting colour from
        // this context.
        dc.setBkColor(kMemGreen);
        const Rect client{0, 0, widget->width(), widget->height()};
        CRkMemDC buffered(&dc, &client);
        // Read before `draw` runs, while the buffer still holds nothing but its starting colour.
        startColor = buffered->getPixel(Point{0, 0});
        if (m_draw) m_draw(buffered);
        ++paints;
        // Returning true ends the event here, so the widget's own painting cannot cover what the
        // buffer copied.
        return true;
    }

private:
    std::function<void(DrawContext*)> m_draw;
};

class CRkMemDCTest : public kittest::KitFixture {};

}  // namespace

TEST_F(CRkMemDCTest, CopiesBackOnlyItsRectangleDrawnInTheTargetsCoordinates) {
    QImage image(100, 80, QImage::Format_RGB32);
    image.fill(qRgbFromColorRef(kMemRed));
    {
        DrawContext dc(&image);
        dc.setBkColor(kMemGreen);
        const Rect area{10, 20, 40, 50};
        // Declared after `dc`, so it is destroyed first and can still copy into a live context.
        CRkMemDC buffered(&dc, &area);
        EXPECT_EQ(buffered.m_bMemDC, 1);
        EXPECT_EQ(buffered.m_bitmap.size(), (Size{30, 30}));
        // Without a window the buffer starts in the target's background colour.
        EXPECT_EQ(buffered->getPixel(Point{10, 20}), kMemGreen);
        buffered->fillRect(Rect{0, 0, 100, 80}, Brush::solid(kMemBlue));
        EXPECT_EQ(kittest::PixelOf(image, 15, 25), kMemRed);  // nothing reaches the target before the end
    }
    // Right and bottom edges are excluded: {10, 20, 40, 50} covers x 10 to 39 and y 20 to 49,
    // which makes the 30 x 30 buffer.
    EXPECT_EQ(kittest::PixelOf(image, 10, 20), kMemBlue);
    EXPECT_EQ(kittest::PixelOf(image, 39, 49), kMemBlue);
    EXPECT_EQ(kittest::PixelOf(image, 40, 49), kMemRed);
    EXPECT_EQ(kittest::PixelOf(image, 39, 50), kMemRed);
    EXPECT_EQ(kittest::PixelOf(image, 9, 19), kMemRed);
}

TEST_F(CRkMemDCTest, WithoutARectangleItCoversTheClipBox) {
    QImage image(100, 80, QImage::Format_RGB32);
    image.fill(qRgbFromColorRef(kMemRed));
    {
        DrawContext dc(&image);
        dc.setViewportOrg(Point{5, 5});  // logical (15, 15) is pixel (20, 20)
        dc.intersectClipRect(Rect{15, 15, 45, 35});
        CRkMemDC buffered(&dc);
        // The box stays in logical coordinates. With the origin at (5, 5) it covers pixels x 20 to
        // 49 and y 20 to 39, the corners read below.
        EXPECT_EQ(buffered.m_rect, (Rect{15, 15, 45, 35}));
        buffered->fillRect(Rect{0, 0, 100, 80}, Brush::solid(kMemBlue));
    }
    EXPECT_EQ(kittest::PixelOf(image, 20, 20), kMemBlue);
    EXPECT_EQ(kittest::PixelOf(image, 49, 39), kMemBlue);
    EXPECT_EQ(kittest::PixelOf(image, 19, 20), kMemRed);
    EXPECT_EQ(kittest::PixelOf(image, 50, 39), kMemRed);
}

TEST_F(CRkMemDCTest, TheBufferStartsInTheColourTheWindowCalls) {
    setSysColor(COLOR_3DFACE, rgb(212, 208, 200));
    QDialog dialog;
    dialog.resize(40, 30);
    QWidget plain(owner.get());
    plain.resize(40, 30);
    QWidget filled(owner.get());
    filled.resize(40, 30);
    QPalette palette = filled.palette();
    palette.setColor(filled.backgroundRole(), QColor(10, 20, 30));
    filled.setPalette(palette);
    filled.setAutoFillBackground(true);
    const struct {
        const char* name;
        QWidget* window;
        ColorRef expected;
    } cases[] = {
        {"a dialog: the 3-D face", &dialog, rgb(212, 208, 200)},
        {"a child without a background: the context's colour", &plain, kMemGreen},
        {"a window with a background of its own", &filled, rgb(10, 20, 30)},
    };
    for (const auto& c : cases) {
        MemPaintFilter filter(nullptr);
        c.window->installEventFilter(&filter);
        // grab() renders the widget at once, which sends the paint event through the filter.
        c.window->grab();
        c.window->removeEventFilter(&filter);
        EXPECT_EQ(filter.startColor, c.expected) << c.name;
    }
}

TEST_F(CRkMemDCTest, APrinterIsDrawnOnDirectly) {
    TestFolder folder;
    const std::filesystem::path file = folder.path() / "page.pdf";
    {
        // The inner scope ends the context and then the writer, so the file is finished before its
        // size is read.
        QPdfWriter pdf(QString::fromStdString(file.string()));
        DrawContext dc(&pdf);
        ASSERT_TRUE(dc.isPrinting());
        {
            const Rect area{10, 10, 200, 100};
            CRkMemDC direct(&dc, &area);
            EXPECT_EQ(direct.m_bMemDC, 0);
            // Same address, not just an equal context: drawing goes straight to the printer.
            EXPECT_EQ(&*direct, &dc);
            EXPECT_TRUE(direct.m_bitmap.isNull());
            direct->fillRect(Rect{20, 20, 120, 60}, Brush::solid(kMemBlue));
        }
        // The printer context is still there to draw on.
        ASSERT_NE(dc.painter(), nullptr);
        dc.fillRect(Rect{20, 80, 120, 90}, Brush::solid(kMemRed));
    }
    EXPECT_GT(std::filesystem::file_size(file), 500u);
}

TEST_F(CRkMemDCTest, AThousandPaintsOfOneWindowStayClean) {
    // Each paint makes and frees its buffer; the sanitizers watch the rest.
    MemPaintFilter filter([](DrawContext* pDC) { pDC->fillRect(Rect{5, 5, 15, 15}, Brush::solid(kMemBlue)); });
    QWidget window;
    window.resize(60, 40);
    // The filter is declared before the window, so it outlives it.
    window.installEventFilter(&filter);
    QImage last;
    for (int i = 0; i < 1000; ++i) last = window.grab().toImage();
    EXPECT_EQ(filter.paints, 1000);
    EXPECT_EQ(kittest::PixelOf(last, 10, 10), kMemBlue);
    // (30, 30) lies outside the blue square, so it still shows the colour the buffer started in.
    EXPECT_EQ(kittest::PixelOf(last, 30, 30), colorRefFromQRgb(window.palette().color(QPalette::Window).rgb()));
}
