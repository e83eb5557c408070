// The graph dialog and the print window.

#include "drawing/model/Dxf.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/TestFiles.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CDlgTXXX.h"
#include "drawing/view/CRkPrint.h"
#include "drawing/view/RtfReader.h"
#include "platform/os/Prompt.h"
#include "platform/ui/ModalRun.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>
#include <random>

using drawing::CDlgTXXX;
using drawing::PageMargins;
using platform::draw::DrawContext;
using platform::draw::Rect;

namespace {

// A drawing of one line, a modal responder, and the settings store in a
// folder of the test's own.
class GraphPrintFixture : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        viewtest::ensureGuiApplication();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied into a string before setenv, because the pointer from getenv may not survive a
        // change of the environment.
        m_oldConfig = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_CONFIG_HOME", m_config.path().c_str(), 1);
        ASSERT_EQ(m_drawing.NewDxf(), 1);
        m_drawing.AddLine(0, 0, 0, 200, 100, 0, 1, "0", "BYLAYER", "CONTINUOUS");
        // The remembered dialog place outlives a test; without this reset the first dialog would
        // open where an earlier test left it.
        drawing::ForgetGraphDialogPlace();
    }
    void TearDown() override {
        // The window is closed while the drawing still exists and the settings folder is still the
        // test's own. No event loop runs here, so the deferred deletion has to be delivered by
        // hand.
        drawing::ClosePrintWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_oldConfig) {
            setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        } else {
            // A variable that was not set before is removed again, since an empty value would not
            // be the same state.
            unsetenv("XDG_CONFIG_HOME");
        }
        DxfTest::TearDown();
    }

    TestFolder m_config;
    std::optional<std::string> m_oldConfig;
    drawing::DXF m_drawing;
    std::shared_ptr<platform::ui::ModalResponder> m_modal = std::make_shared<platform::ui::ModalResponder>();
    // Declared after m_modal because its initializer uses it; members are built in declaration
    // order. While it lives, modal dialogs are answered by the actions and answers queued on
    // m_modal.
    platform::ui::ScopedModalResponder m_scoped{m_modal};
};

class CDlgTXXXTest : public GraphPrintFixture {};
class CRkPrintTest : public GraphPrintFixture {};

}  // namespace

// ---- graph dialog ---------------------------------------------------------------------

TEST_F(CDlgTXXXTest, FirstOpensCentredThenWhereTheLastClosed) {
    QRect first, second;
    // The action runs while ShowGraphDialog is showing the dialog, so first is filled only once
    // that call has returned. Moving the dialog before ending it gives the second opening a place
    // that differs from the centre.
    m_modal->queueAction([&](QDialog& d) {
        auto& graph = static_cast<CDlgTXXX&>(d);
        first = graph.geometry();
        EXPECT_EQ(graph.windowTitle(), QString::fromWCharArray(L"图形信息(单击右键->图形菜单)"));
        EXPECT_EQ(graph.m_wnd.geometry(), QRect(0, 0, graph.width(), graph.height()));
        EXPECT_EQ(graph.m_wnd.m_pDxf, &m_drawing);
        EXPECT_EQ(graph.m_wnd.m_bShowCoordinates, 1);
        graph.setGeometry(first.translated(30, 40));
        graph.endDialog(1);
    });
    drawing::ShowGraphDialog(&m_drawing, 0, 0);
    // 250 x 167 dialog units at 2 x 2 pixels each, in the middle of the screen.
    EXPECT_EQ(first.size(), QSize(500, 334));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of tolerance covers integer halving: QRect::center() of a 500 pixel span starting
    // at 0 is 249, not 250.
    EXPECT_LE(std::abs(first.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(first.center().y() - screen.center().y()), 1);

    m_modal->queueAction([&](QDialog& d) {
        second = d.geometry();
        d.done(1);
    });
    drawing::ShowGraphDialog(&m_drawing, 0, 0);
    EXPECT_EQ(second, first.translated(30, 40));
}

TEST_F(CDlgTXXXTest, AngleViewPlacesTheWindow25PixelsDown) {
    m_modal->queueAction([&](QDialog& d) {
        auto& graph = static_cast<CDlgTXXX&>(d);
        graph.resize(600, 400);
        // The drawing window keeps the dialog's full height although it starts lower, so in a 400
        // pixel high dialog it reaches down to 425.
        EXPECT_EQ(graph.m_wnd.geometry(), QRect(0, 25, 600, 400));
        d.done(1);
    });
    drawing::ShowGraphDialog(&m_drawing, 1, 0);
}

TEST_F(CDlgTXXXTest, FromAWindowTakesItsSettingsWithoutAFurtherSeparateView) {
    // Values unlike those the test would meet by chance, so finding them in the dialog's window
    // shows they came from the source.
    drawing::CDxfWnd source;
    source.m_bAngleView = 1;
    source.m_crBackground = platform::draw::rgb(1, 2, 3);
    source.m_bPrintItem = 0;
    m_modal->queueAction([&](QDialog& d) {
        auto& graph = static_cast<CDlgTXXX&>(d);
        EXPECT_EQ(graph.m_wnd.m_bAngleView, 1);
        EXPECT_EQ(graph.m_wnd.m_crBackground, platform::draw::rgb(1, 2, 3));
        std::vector<int> ids;
        const auto menu = graph.m_wnd.BuildMenu();
        // Commands are looked for by id in the menu as built, so the check covers entries left out
        // altogether. Print is absent because the source has m_bPrintItem at 0.
        for (const auto& item : menu->items()) ids.push_back(item.commandId);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), drawing::ID_DXF_SEPARATE), 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), drawing::ID_DXF_PRINT), 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), drawing::ID_DXF_LOCK), 0);
        d.done(1);
    });
    EXPECT_EQ(drawing::ShowGraphOfWindow(&m_drawing, nullptr, nullptr, nullptr, nullptr, &source), 1);
    EXPECT_EQ(m_modal->shown().size(), 1u);
}

TEST_F(CDlgTXXXTest, OneModelessGraphIsReused) {
    EXPECT_EQ(drawing::ModelessGraph(), nullptr);
    drawing::ShowGraphModeless(&m_drawing, 1, 0, 0);
    CDlgTXXX* first = drawing::ModelessGraph();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // With a graph already open, the call keeps the same dialog object and the angle view stays
    // on.
    drawing::ShowGraphModeless(&m_drawing, 0, 1, 0);
    EXPECT_EQ(drawing::ModelessGraph(), first);
    EXPECT_EQ(first->m_wnd.m_bAngleView, 1);
    // A null drawing closes the modeless graph, and ModelessGraph() is null as soon as the call
    // returns.
    drawing::ShowGraphModeless(nullptr, 0, 0, 0);
    EXPECT_EQ(drawing::ModelessGraph(), nullptr);
    drawing::ShowGraphModeless(&m_drawing, 1, 0, 0);
    // Compared with null and not with first, because a new dialog may be allocated at the old
    // address.
    EXPECT_NE(drawing::ModelessGraph(), nullptr);
    // Closes the graph before the fixture's drawing is destroyed.
    drawing::ShowGraphModeless(nullptr, 0, 0, 0);
}

// ---- printing -------------------------------------------------------------------------

TEST_F(CRkPrintTest, PageAreaOfAnA4SheetAt600Dpi) {
    // The settings folder is new, so these are the defaults used when no margins are stored.
    EXPECT_EQ(drawing::LoadPageMargins(), (PageMargins{1132, 1132, 1132, 1132}));
    QPdfWriter writer((m_config.path() / "page.pdf").string().c_str());
    writer.setResolution(600);
    DrawContext dc(&writer);
    const PageMargins margins;
    const platform::draw::Size a4{11906, 16838};
    // Margins and paper are in 1/1440 inch, the result in device pixels. At 600 dpi, 1132 * 600 /
    // 1440 = 471.67 gives 472 for left and top; the right edge is (11906 - 1132) * 600 / 1440 =
    // 4489 and the bottom (16838 - 1132) * 600 / 1440 = 6544.
    EXPECT_EQ(drawing::GetPageRect(dc, &margins, &a4), (Rect{472, 472, 4489, 6544}));
}

TEST_F(CRkPrintTest, PageSetUpRoundsToTenthsOfAMillimetre) {
    // 1132 / 1440 inch is 19.97 mm, or 1997 hundredths, which rounds to 2000. Going back gives
    // 2000 * 1440 / 2540 = 1133.9, hence 1134: a round trip moves the default margin by two units,
    // and a further one leaves it at 1134.
    const PageMargins shown = drawing::MarginsToHundredthsMm({1132, 1132, 1132, 1132});
    EXPECT_EQ(shown, (PageMargins{2000, 2000, 2000, 2000}));
    EXPECT_EQ(drawing::MarginsFromHundredthsMm(shown), (PageMargins{1134, 1134, 1134, 1134}));
    // Halves round away from zero on both sides: 1995 becomes 2000 and -1995 becomes -2000.
    const struct {
        int in, out;
    } cases[] = {{1997, 2000}, {1994, 1990}, {1995, 2000}, {-1995, -2000}, {-1994, -1990}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(drawing::RoundToTen(c.in), c.out) << c.in;
}

TEST_F(CRkPrintTest, FitExtentsToPageKeepsProportionsCentred) {
    // The scale is the smaller of the two page-to-extent ratios, and the origin is the drawing
    // coordinate at the page's top left, with y upwards. The wide case has scale 1000 / 200 = 5
    // and fills 500 of 1000 pixels in height; the 250 left above are 50 units, so the origin's y
    // is 100 + 50 = 150. The tall case moves x to -50 in the same way. Extents without width
    // cannot give a ratio and get scale 1 and origin 0.
    const struct {
        const char* name;
        drawing::CFRect extents;
        float scale;
        float originX, originY;
    } cases[] = {
        {"wide", drawing::CFRect(0, 0, 200, 100), 5, 0, 150},
        {"tall", drawing::CFRect(0, 0, 100, 200), 5, -50, 200},
        {"no width", drawing::CFRect(0, 0, 0, 100), 1, 0, 0},
    };
    for (const auto& c : cases) {
        drawing::CFCoor coor;
        drawing::FitExtentsToPage(coor, c.extents, {0, 0, 1000, 1000});
        EXPECT_FLOAT_EQ(coor.scale, c.scale) << c.name;
        EXPECT_FLOAT_EQ(coor.origin[0], c.originX) << c.name;
        EXPECT_FLOAT_EQ(coor.origin[1], c.originY) << c.name;
    }
}

TEST_F(CRkPrintTest, PrintsToTheApplicationPrinterThenCloses) {
    const auto pdf = m_config.path() / "printed.pdf";
    // This printer is shared by the whole application, so the settings made here would outlast the
    // test; the file name is cleared again at the end.
    QPrinter& printer = drawing::ApplicationPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    drawing::CFCoor view;
    view.rotation = 30;
    view.tilt = 45;
    ASSERT_EQ(drawing::PrintDrawing(nullptr, &m_drawing, m_drawing.GetExtents(), &view), 1);
    drawing::CRkPrintWindow* window = drawing::CurrentPrintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromWCharArray(L"打印"));
    EXPECT_EQ(window->PageCount(), 1);
    // Queued before PrintAndClose, which shows its modal dialog during the call and needs the
    // answer 1 to go on to print.
    m_modal->queueAnswer(1);
    window->PrintAndClose();
    // The window goes away through a deferred delete, which only arrives once posted events are
    // delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(drawing::CurrentPrintWindow(), nullptr);
    const std::string bytes = ReadBytes(pdf);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    printer.setOutputFileName(QString());
}

TEST_F(CRkPrintTest, ASecondPrintReplacesTheWindowAndMarginsPersist) {
    drawing::PrintDrawing(nullptr, &m_drawing, m_drawing.GetExtents(), nullptr);
    // A QPointer turns null when its object is destroyed. That it is null directly after the next
    // PrintDrawing shows that the old window is deleted within that call, without waiting for the
    // event loop.
    QPointer<drawing::CRkPrintWindow> first = drawing::CurrentPrintWindow();
    ASSERT_FALSE(first.isNull());
    // Changed on the window alone. The second window and the stored settings show the same values
    // afterwards, so replacing a window saves its margins.
    first->m_margins = {1440, 720, 1440, 720};
    drawing::PrintDrawing(nullptr, &m_drawing, m_drawing.GetExtents(), nullptr);
    EXPECT_TRUE(first.isNull());
    drawing::CRkPrintWindow* second = drawing::CurrentPrintWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_margins, (PageMargins{1440, 720, 1440, 720}));
    EXPECT_EQ(drawing::LoadPageMargins(), (PageMargins{1440, 720, 1440, 720}));

    // A turn of the wheel towards the user shows the next page.
    drawing::PrintDrawing(nullptr, &m_drawing, m_drawing.GetExtents(), nullptr);
    drawing::CRkPrintWindow* window = drawing::CurrentPrintWindow();
    // An angle delta of -120 is one wheel notch towards the user. sendEvent delivers it at once,
    // so the page can be checked on return.
    QWheelEvent toUser(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &toUser);
    EXPECT_EQ(window->CurrentPage(), 1);  // one page only: stays on it
}

TEST_F(CRkPrintTest, PageSetUpReopensThePreviewEvenWhenCancelled) {
    drawing::PrintDrawing(nullptr, &m_drawing, m_drawing.GetExtents(), nullptr);
    drawing::CRkPrintWindow* window = drawing::CurrentPrintWindow();
    ASSERT_NE(window, nullptr);
    // Answer 2 cancels the page set-up dialog that the click opens; click() returns after that
    // dialog has ended.
    m_modal->queueAnswer(2);
    window->m_setupButton->click();
    ASSERT_EQ(m_modal->shown().size(), 1u);
    // Cancelling keeps 1132 exactly, not the 1134 that a conversion to hundredths of a millimetre
    // and back would give.
    EXPECT_EQ(window->m_margins, (PageMargins{1132, 1132, 1132, 1132}));
    EXPECT_EQ(drawing::CurrentPrintWindow(), window);
}

TEST_F(CRkPrintTest, PageDrawingNeedsADrawing) {
    // 4961 x 7016 pixels is the A4 sheet of 11906 x 16838 at 600 dpi.
    auto dc = DrawContext::createRecording(platform::draw::DeviceKind::Printer, {4961, 7016});
    drawing::PrintDrawing(nullptr, nullptr, {}, nullptr);
    // PrintDrawingPage takes no drawing argument; it draws what the latest PrintDrawing call was
    // given. After a null drawing it returns 0.
    EXPECT_EQ(drawing::PrintDrawingPage(dc.get(), PageMargins{}, {11906, 16838}), 0);
    drawing::PrintDrawing(nullptr, &m_drawing, m_drawing.GetExtents(), nullptr);
    EXPECT_EQ(drawing::PrintDrawingPage(dc.get(), PageMargins{}, {11906, 16838}), 1);
    EXPECT_FALSE(viewtest::recordsOf(*dc, "lineTo").empty());
}

TEST_F(CRkPrintTest, TheWindowsAngleViewIsPrintedWithoutTouchingItsView) {
    drawing::CDxfWnd wnd;
    wnd.Create({0, 0, 300, 200}, nullptr, 1);
    wnd.m_pDxf = &m_drawing;
    wnd.m_bAngleView = 1;
    wnd.m_fRotation = 30;
    wnd.m_fTilt = 45;
    (void)wnd.grab();
    // After grab() has painted the window, m_view holds the angles in radians: 30 degrees is
    // 0.5236. The values are kept to show below that printing leaves them exactly as they were.
    const float rotation = wnd.m_view.rotation, tilt = wnd.m_view.tilt;
    EXPECT_NEAR(rotation, 30 * 3.14159265f / 180, 1e-5f);
    ASSERT_TRUE(wnd.OnCommand(drawing::ID_DXF_PRINT));
    EXPECT_NE(drawing::CurrentPrintWindow(), nullptr);
    EXPECT_EQ(wnd.m_view.rotation, rotation);
    EXPECT_EQ(wnd.m_view.tilt, tilt);
    // The page is drawn at the angles given in degrees.
    auto dc = DrawContext::createRecording(platform::draw::DeviceKind::Printer, {4961, 7016});
    EXPECT_EQ(drawing::PrintDrawingPage(dc.get(), PageMargins{}, {11906, 16838}), 1);
    EXPECT_FALSE(viewtest::recordsOf(*dc, "lineTo").empty());
}

// ---- rich text ------------------------------------------------------------------------

namespace {

// Chinese text as GBK escapes (中文) and as \u characters, bold, two colours
// of the colour table, a font table naming the GBK character set, and groups
// that hold no text.
const char kRichText[] =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\*\\generator Writer 1.0;}\\pard\\qc\\f0\\fs28 \\b \\'d6\\'d0\\'ce\\'c4\\b0  plain \\cf1 red\\cf0\\par\r\n"
    "\\pard\\uc1\\u20013?\\u25991?\\cf2\\i  blue italic\\i0\\par\r\n"
    "{\\*\\unknown skipped}{\\pict\\wmetafile8 0102ff}\\plain tail \\{x\\}\\par}";

struct TextRun {
    QString text;
    bool bold = false;
    bool italic = false;
    // An invalid colour means that the run sets none of its own, which differs from explicit
    // black.
    QColor color;
    friend bool operator==(const TextRun&, const TextRun&) = default;
    // Found by GoogleTest through argument-dependent lookup, so a failed comparison prints the
    // text and formats instead of raw bytes.
    friend void PrintTo(const TextRun& run, std::ostream* out) {
        *out << '"' << run.text.toStdString() << '"' << (run.bold ? " bold" : "") << (run.italic ? " italic" : "")
             << (run.color.isValid() ? " " + run.color.name().toStdString() : std::string());
    }
};

// Each block is a paragraph, and each fragment in it a stretch of text with one format. An empty
// paragraph still adds an empty list, so indexes match the paragraphs of the document.
std::vector<std::vector<TextRun>> runsOf(const QTextDocument& document) {
    std::vector<std::vector<TextRun>> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        std::vector<TextRun> runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // foreground() of a run without a brush would report black, so the property is tested
            // first.
            const QColor color = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
            runs.push_back({it.fragment().text(), f.fontWeight() == QFont::Bold, f.fontItalic(), color});
        }
        blocks.push_back(runs);
    }
    return blocks;
}

// Rich text lays out in fonts, which want the application.
class RtfReader : public ::testing::Test {
protected:
    void SetUp() override { viewtest::ensureGuiApplication(); }
};

}  // namespace

TEST_F(RtfReader, ReadsParagraphsChineseTextAndCharacterFormats) {
    QTextDocument document;
    ASSERT_TRUE(drawing::ReadRtf(kRichText, document));
    const std::vector<std::vector<TextRun>> blocks = runsOf(document);
    // The text has three paragraph marks; an empty paragraph after the last one is allowed. The
    // assertion guards the indexing below.
    ASSERT_GE(blocks.size(), 3u);
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    // Bytes D6 D0 CE C4 are 中文 in code page 936. After \b0 the first space only ends the control
    // word and the second is text, hence " plain ". \cf1 picks the first colour after the table's
    // empty entry 0, and \cf0 means no colour.
    EXPECT_EQ(blocks[0], (std::vector<TextRun>{{QString::fromWCharArray(L"中文"), true, false, {}},
                                           {QStringLiteral(" plain "), false, false, {}},
                                           {QStringLiteral("red"), false, false, red}}));
    EXPECT_EQ(blocks[1], (std::vector<TextRun>{{QString::fromWCharArray(L"中文"), false, false, {}},
                                           {QStringLiteral(" blue italic"), false, true, blue}}));
    // The unknown starred group and the picture add no text, \plain ends the blue, and \{ and \}
    // stand for literal braces.
    EXPECT_EQ(blocks[2], (std::vector<TextRun>{{QStringLiteral("tail {x}"), false, false, {}}}));
    EXPECT_EQ(document.begin().blockFormat().alignment(), Qt::AlignHCenter);
    // \fs counts half points, so \fs28 is 14 points.
    EXPECT_EQ(document.begin().begin().fragment().charFormat().fontPointSize(), 14.0);
}

TEST_F(RtfReader, HexBytesFollowTheDeclaredCodePageAndTheFontsCharset) {
    // The bytes CF F0 E8 read as При only under page 1251. Byte 81 has no character in page 1252
    // and becomes a question mark. In the last case font 1 has the Greek character set, so E1
    // alone is α, while font 0 names none and falls back to page 936, where CC E1 together form 提.
    const struct {
        const char* name;
        std::string bytes;
        QString text;
    } cases[] = {
        {"Cyrillic page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8 x}", QString::fromWCharArray(L"\u041F\u0440\u0438 x")},
        {"Western page, a byte that is no character", "{\\rtf1\\ansi\\ansicpg1252 a\\'c4\\'81z}",
         QString::fromWCharArray(L"a\u00C4?z")},
        {"Greek font in a Chinese document",
         "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 A;}{\\f1\\fcharset161 B;}}\\f1 \\'e1\\f0 \\'cc\\'e1}",
         QString::fromWCharArray(L"\u03B1\u63D0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(drawing::ReadRtf(c.bytes, document));
        EXPECT_EQ(document.toPlainText(), c.text);
    }
}

TEST_F(RtfReader, RefusesWhatIsNoRtfOrIsDamaged) {
    // The deep nesting and the long control word have balanced braces, so they are refused for
    // their size and not for an unclosed group.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain text", "just text"},
        {"unbalanced", "{\\rtf1 {\\b bold"},
        {"nested too deep", "{\\rtf1 " + std::string(2000, '{') + std::string(2000, '}') + "}"},
        {"endless control word", "{\\rtf1 \\" + std::string(100, 'a') + "}"},
    };
    for (const auto& c : cases) {
        QTextDocument document;
        // Earlier content makes the check below meaningful: a refused text has to clear the
        // document, not leave the old text or a partial one.
        document.setPlainText(QStringLiteral("before"));
        QString error;
        EXPECT_FALSE(drawing::ReadRtf(c.bytes, document, &error)) << c.name;
        EXPECT_TRUE(document.isEmpty()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST_F(RtfReader, CutFlippedAndRandomCopiesAreReadOrRefusedQuickly) {
    // One generator runs through all rounds, so repeating a failing round needs the same seed and
    // the rounds before it.
    std::mt19937 random(fuzzSeed(114));
    const std::string sample = kRichText;
    for (int i = 0, rounds = fuzzRounds(600); i < rounds; ++i) {
        SCOPED_TRACE(i);
        std::string bytes = sample;
        switch (i % 3) {
        // The new length lies between 0 and one less than the full size, so at least the last byte
        // is always cut.
        case 0: bytes.resize(random() % bytes.size()); break;
        case 1:
            // Flips one random bit at each of four picks; picks may fall on the same byte.
            for (int f = 0; f < 4; ++f) bytes[random() % bytes.size()] ^= char(1u << (random() % 8));
            break;
        default:
            bytes = "{\\rtf1 ";
            // Mostly characters that mean something in RTF, so random strings get past the header
            // and into groups, escapes and control words.
            const std::string_view alphabet = "{}\\'u0123456789abfx ;-";
            for (int n = 0; n < 200; ++n) bytes += alphabet[random() % alphabet.size()];
            break;
        }
        QTextDocument document;
        QString error;
        // Both outcomes are accepted, but a refusal must leave an empty document and an error
        // text.
        if (!drawing::ReadRtf(bytes, document, &error)) {
            EXPECT_TRUE(document.isEmpty());
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST_F(CRkPrintTest, ARichTextFilePreviewsWithItsRunsOverAsManyPagesAsItNeeds) {
    // Message boxes go to this responder, so the test can count them and read their text without
    // anyone at the screen.
    auto boxes = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(boxes);
    WriteBytes(m_config.path() / "rich.rtf", kRichText);
    ASSERT_EQ(drawing::PreviewFile(nullptr, (m_config.path() / "rich.rtf").c_str()), 1);
    drawing::CRkPrintWindow* window = drawing::CurrentPrintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(boxes->messageBoxes().empty());
    const std::vector<std::vector<TextRun>> blocks = runsOf(*window->m_document);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].front().text, QString::fromWCharArray(L"中文"));
    EXPECT_TRUE(blocks[0].front().bold);
    EXPECT_FALSE(window->m_document->toPlainText().contains(QStringLiteral("rtf1"))) << "no raw RTF";
    EXPECT_EQ(window->PageCount(), 1);

    // A long plain text runs over several pages, and prints.
    std::string lines;
    // The bytes D0 D0 are 行 in GBK; the space after them also ends the hex escape, which would
    // otherwise take in following hex digits.
    for (int i = 0; i < 400; ++i) lines += "\xD0\xD0 " + std::to_string(i) + "\r\n";  // "行 i"
    WriteBytes(m_config.path() / "long.txt", lines);
    ASSERT_EQ(drawing::PreviewFile(nullptr, (m_config.path() / "long.txt").c_str()), 1);
    // Fetched again because each preview replaces the window, leaving the earlier pointer
    // unusable.
    window = drawing::CurrentPrintWindow();
    // Each CR LF pair must come out as a single line break.
    EXPECT_TRUE(window->m_document->toPlainText().startsWith(QString::fromWCharArray(L"行 0\n行 1")));
    EXPECT_GT(window->PageCount(), 2);
    const auto pdf = m_config.path() / "long.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    // Paints straight to a printer of the test's own, with no print dialog and without touching
    // the shared application printer.
    window->PaintPages(&printer, false);
    EXPECT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");

    // A damaged rich-text file: a message and an empty page.
    WriteBytes(m_config.path() / "bad.rtf", "{\\rtf1 {\\b never closed");
    // The preview still reports 1 and opens a window for a damaged file; the failure shows in the
    // message box and the empty document.
    ASSERT_EQ(drawing::PreviewFile(nullptr, (m_config.path() / "bad.rtf").c_str()), 1);
    window = drawing::CurrentPrintWindow();
    EXPECT_TRUE(window->m_document->isEmpty());
    // The count covers the whole test, so it also shows that the two good files raised no message.
    ASSERT_EQ(boxes->messageBoxes().size(), 1u);
    EXPECT_NE(boxes->messageBoxes()[0].text.find(L"bad.rtf"), std::wstring::npos);
}
