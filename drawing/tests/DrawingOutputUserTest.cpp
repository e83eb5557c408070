// The drawing window's outputs as its user reaches them: a DXF file opened
// into the window, then saved as a bitmap, a DXF file or printed from the
// window's menu; and the window's drawing written as a metafile.

#include "drawing/model/AcadEntities.h"
#include "drawing/model/Dxf.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/TestFiles.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CDxfWnd.h"
#include "drawing/view/CRkPrint.h"
#include "platform/os/tests/FileSizeLimit.h"
#include "platform/os/tests/ProgramRun.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SystemMetrics.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <QAction>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether the fixture drawings these tests open are there (a checkout
// without the shared fixtures skips them).
bool fixturesThere() {
    return fs::exists(dxfFixtureFolder() / "cc_dxflib.dxf") && fs::exists(dxfFixtureFolder() / "wuson.dxf");
}

// A placed drawing window of 400 x 400 pixels on a shown owner, with an
// empty drawing; the menu, the dialogs and the file questions answered by
// the test.
class WindowOutputTest : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        viewtest::ensureGuiApplication();
        platform::ui::pinSystemMetric(platform::ui::SM_CXSCREEN, 1920);
        platform::ui::pinSystemMetric(platform::ui::SM_CYSCREEN, 1080);
        ASSERT_EQ(m_drawing.NewDxf(), 1);
        m_owner = std::make_unique<QWidget>();
        m_owner->resize(420, 420);
        auto* mark = new QWidget(m_owner.get());
        mark->setGeometry(10, 10, 400, 400);
        platform::ui::setControlId(mark, 1200);
        m_wndPtr = std::make_unique<drawing::CDxfWnd>();
        drawing::PlaceDxfWndOnControl(m_owner.get(), m_wndPtr.get(), 1200, 1);
        m_wndPtr->m_pDxf = &m_drawing;
        m_owner->show();
        m_wndPtr->RefreshView();
        if (!fixturesThere()) GTEST_SKIP() << "no DXF fixtures";
    }
    void TearDown() override {
        drawing::ClosePrintWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_wndPtr.reset();
        m_owner.reset();
        platform::ui::unpinSystemMetrics();
        DxfTest::TearDown();
    }
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton) : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(p), m_wndPtr->mapToGlobal(QPointF(p)), button, buttons, mods);
        QApplication::sendEvent(m_wndPtr.get(), &event);
    }
    // Opens `file` as the user does: Ctrl and a double click, answered by the file dialog.
    void open(const fs::path& file) {
        m_boxes->queueFileName(file.wstring());
        mouse(QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::ControlModifier);
    }
    // Picks command `id` from the menu the right button opens.
    void menuCommand(int id) {
        m_menu->queuePick(id);
        mouse(QEvent::MouseButtonPress, {200, 200}, Qt::RightButton);
        mouse(QEvent::MouseButtonRelease, {200, 200}, Qt::RightButton);
    }
    drawing::DXF m_drawing;
    std::unique_ptr<drawing::CDxfWnd> m_wndPtr;
    drawing::CDxfWnd& wnd() { return *m_wndPtr; }
    std::unique_ptr<QWidget> m_owner;
    std::shared_ptr<platform::ui::PopupMenuResponder> m_menu = std::make_shared<platform::ui::PopupMenuResponder>();
    platform::ui::ScopedPopupMenuResponder m_scopedMenu{m_menu};
    std::shared_ptr<platform::ui::ModalResponder> m_modal = std::make_shared<platform::ui::ModalResponder>();
    platform::ui::ScopedModalResponder m_scopedModal{m_modal};
    TestFolder m_folder;


    // The names in the test's folder.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_folder.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The screen point of a drawing point in the window's view.
    QPoint screenOf(double x, double y) const {
        const float world[3] = {float(x), float(y), 0.0f};
        platform::draw::Point p;
        m_wndPtr->m_view.ViewToScreen(world, p);
        return {p.x, p.y};
    }
};

uint32_t leU32(const std::string& b, std::size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
int leS16(const std::string& b, std::size_t at) { return int16_t(uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8)); }

// A Windows metafile read by its published layout: the 18-byte header
// (type, header size in words, version, file size in words, object count,
// largest record in words, parameter count) and the records (size in words,
// function, parameters) up to the end record.
struct MetafileRecords {
    struct Record {
        int function = 0;
        std::vector<int> params;  // 16-bit parameters as signed numbers
        std::size_t words = 0;
    };
    bool whole = false;  // sizes agree and the last record is the end record
    std::size_t sizeWords = 0, maxRecordWords = 0;
    std::vector<Record> records;

    explicit MetafileRecords(const std::string& b) {
        if (b.size() < 18 || leS16(b, 0) != 1 || leS16(b, 2) != 9) return;
        sizeWords = leU32(b, 6);
        maxRecordWords = leU32(b, 12);
        std::size_t at = 18, largest = 0;
        while (at + 6 <= b.size()) {
            const std::size_t words = leU32(b, at);
            if (words < 3 || at + 2 * words > b.size()) return;
            Record r;
            r.function = uint16_t(leS16(b, at + 4));
            r.words = words;
            for (std::size_t i = 6; i < 2 * words; i += 2) r.params.push_back(leS16(b, at + i));
            records.push_back(r);
            largest = std::max(largest, words);
            at += 2 * words;
            if (r.function == 0) break;
        }
        whole = !records.empty() && records.back().function == 0 && at == b.size() && sizeWords * 2 == b.size() &&
                largest == maxRecordWords;
    }
    std::vector<Record> of(int function) const {
        std::vector<Record> found;
        for (const auto& r : records)
            if (r.function == function) found.push_back(r);
        return found;
    }
};

constexpr int kMetaMoveTo = 0x0214, kMetaLineTo = 0x0213, kMetaWindowExt = 0x020C, kMetaCreatePen = 0x02FA;

// The vertices of the drawing's polylines, in the drawing.
std::vector<std::pair<double, double>> polylineOf(drawing::DXF& d) {
    std::vector<std::pair<double, double>> points;
    for (auto& e : d.entities)
        if (auto* p = dynamic_cast<drawing::ACAD_POLYLINE*>(e.get()))
            for (const auto& v : p->vertices) points.emplace_back(v.x, v.y);
    return points;
}

}  // namespace

TEST_F(WindowOutputTest, TheViewSavedAsABitmapIsWhatTheWindowShowsAndAFailedWriteIsSaid) {
    open(dxfFixtureFolder() / "cc_dxflib.dxf");
    const auto vertices = polylineOf(m_drawing);
    ASSERT_EQ(vertices.size(), 5u);
    const QImage shown = m_wndPtr->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The polyline's layer is green (colour 3): its vertices show green.
    for (const auto& [x, y] : vertices) {
        bool green = false;
        const QPoint at = screenOf(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) green = green || shown.pixel(at + QPoint(dx, dy)) == qRgb(0, 255, 0);
        EXPECT_TRUE(green) << x << " " << y;
    }

    const fs::path bmp = m_folder.path() / "view.bmp";
    m_boxes->queueFileName(bmp.wstring());
    menuCommand(drawing::ID_DXF_SAVEIMAGE);
    const std::string bytes = ReadBytes(bmp);
    // The file header and the info header, by the format's layout: 32 bits a
    // pixel, 400 x 400 rows, the pixels after one colour entry.
    ASSERT_EQ(bytes.size(), 58u + 400u * 400u * 4u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(leU32(bytes, 2), bytes.size());
    EXPECT_EQ(leU32(bytes, 10), 58u);
    EXPECT_EQ(leU32(bytes, 18), 400u);
    EXPECT_EQ(leU32(bytes, 22), 400u);
    EXPECT_EQ(leS16(bytes, 28), 32);
    // Bottom row first, blue-green-red: the pixels are the window's.
    bool same = true;
    for (int y = 0; y < 400 && same; ++y) {
        for (int x = 0; x < 400 && same; ++x) {
            const std::size_t at = 58 + 4 * (std::size_t(399 - y) * 400 + std::size_t(x));
            const QRgb pixel = qRgb(uint8_t(bytes[at + 2]), uint8_t(bytes[at + 1]), uint8_t(bytes[at]));
            same = pixel == shown.pixel(x, y);
            EXPECT_TRUE(same) << x << "," << y;
        }
    }
    EXPECT_TRUE(Errors().empty());

    // A folder that is not there and a disk that fills part way: said, with
    // the file's name, and nothing is left behind.
    struct Case {
        const char* name;
        fs::path file;
        rlim_t limit;
    } cases[] = {
        {"missing folder", m_folder.path() / "missing" / "view.bmp", 0},
        {"full disk", m_folder.path() / "full.bmp", 100000},
    };
    for (const Case& c : cases) {
        const std::size_t before = Errors().size();
        m_boxes->queueFileName(c.file.wstring());
        {
            std::optional<FileSizeLimit> limit;
            if (c.limit != 0) {
                limit.emplace(c.limit);
                ASSERT_TRUE(limit->set());
            }
            menuCommand(drawing::ID_DXF_SAVEIMAGE);
        }
        ASSERT_EQ(Errors().size(), before + 1) << c.name;
        EXPECT_NE(Errors().back().find(c.file.string()), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(c.file)) << c.name;
    }
    EXPECT_EQ(folderNames(), std::vector<std::string>{"view.bmp"});
}

// The bitmap holds the whole window at one pixel per window pixel, read
// back by Qt's reader; on a scaled screen too (the next test).
TEST_F(WindowOutputTest, TheViewSavedAsABitmapHoldsTheWholeWindow) {
    open(dxfFixtureFolder() / "cc_dxflib.dxf");
    const auto vertices = polylineOf(m_drawing);
    ASSERT_EQ(vertices.size(), 5u);
    const fs::path bmp = m_folder.path() / "view.bmp";
    m_boxes->queueFileName(bmp.wstring());
    menuCommand(drawing::ID_DXF_SAVEIMAGE);
    const QImage saved(QString::fromStdString(bmp.string()));
    ASSERT_EQ(saved.size(), QSize(400, 400));
    // The outline's corners lie all over the window: each shows green.
    for (const auto& [x, y] : vertices) {
        const QPoint at = screenOf(x, y);
        bool green = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                green = green || (saved.valid(p) && saved.pixel(p) == qRgb(0, 255, 0));
            }
        EXPECT_TRUE(green) << x << " " << y << " at " << at.x() << "," << at.y();
    }
}

TEST(WindowOutputScaledScreen, TheViewSavedAsABitmapHoldsTheWholeWindow) {
    if (!fixturesThere()) GTEST_SKIP() << "no DXF fixtures";
    TestFolder folder;
    const char* old = std::getenv("QT_SCALE_FACTOR");
    const std::optional<std::string> kept = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    setenv("QT_SCALE_FACTOR", "2", 1);
    const ProgramRun run = runProgram(fs::read_symlink("/proc/self/exe"),
                                      {"--gtest_filter=WindowOutputTest.TheViewSavedAsABitmapHoldsTheWholeWindow"},
                                      folder.path() / "errors.txt");
    if (kept) {
        setenv("QT_SCALE_FACTOR", kept->c_str(), 1);
    } else {
        unsetenv("QT_SCALE_FACTOR");
    }
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

TEST_F(WindowOutputTest, PrintingIntoAFileGivesWholePagesOrSaysItAndKeepsTheOldFile) {
    open(dxfFixtureFolder() / "cc_dxflib.dxf");
    const fs::path pdf = m_folder.path() / "printed.pdf";
    QPrinter& printer = drawing::ApplicationPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    struct Restore {
        QPrinter& printer;
        ~Restore() { printer.setOutputFileName(QString()); }
    } restore{printer};

    // Prints from the preview: the print window's print button, then the
    // print dialog answered with OK.
    const auto print = [&]() {
        menuCommand(drawing::ID_DXF_PRINT);
        drawing::CRkPrintWindow* window = drawing::CurrentPrintWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->PageCount(), 1);
        QToolButton* button = nullptr;
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->text() == QString::fromWCharArray(L"打印..."))
                    button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        m_modal->queueAnswer(1);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(drawing::CurrentPrintWindow(), nullptr);
    };
    print();
    const std::string whole = ReadBytes(pdf);
    ASSERT_GT(whole.size(), 200u);
    EXPECT_EQ(whole.substr(0, 5), "%PDF-");
    EXPECT_NE(whole.rfind("%%EOF"), std::string::npos);
    EXPECT_GT(whole.rfind("%%EOF"), whole.size() - 8);
    EXPECT_TRUE(Errors().empty());

    // A folder that is not there, and a disk that fills part way through
    // the print: each is said with the file's name, and the file printed
    // before stays as it was.
    struct Case {
        const char* name;
        fs::path file;
        rlim_t limit;
    } cases[] = {
        {"missing folder", m_folder.path() / "missing" / "printed.pdf", 0},
        {"full disk", pdf, 600},
    };
    for (const Case& c : cases) {
        const std::size_t before = Errors().size();
        printer.setOutputFileName(QString::fromStdString(c.file.string()));
        {
            std::optional<FileSizeLimit> limit;
            if (c.limit != 0) {
                limit.emplace(c.limit);
                ASSERT_TRUE(limit->set());
            }
            print();
        }
        ASSERT_EQ(Errors().size(), before + 1) << c.name;
        EXPECT_NE(Errors().back().find(c.file.string()), std::string::npos) << c.name;
    }
    EXPECT_EQ(ReadBytes(pdf), whole);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"printed.pdf"});
}

// A model shown turned in 3-D prints turned, fitted inside the margins of
// the page as the window fits it: the preview's page holds all of it.
TEST_F(WindowOutputTest, ATurnedViewPrintsTheWholeModelInsideTheMargins) {
    wnd().m_bAngleView = 1;
    open(dxfFixtureFolder() / "wuson.dxf");
    ASSERT_FALSE(m_drawing.entities.empty());
    menuCommand(drawing::ID_DXF_PRINT);
    drawing::CRkPrintWindow* window = drawing::CurrentPrintWindow();
    ASSERT_NE(window, nullptr);
    window->showNormal();
    window->resize(640, 720);
    QCoreApplication::processEvents();
    const QImage page = window->m_preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The paper is the white area; the margins (1132 twips of the A4
    // sheet's 11906 x 16838) lie inside it, marked by the dotted guides.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == qRgb(255, 255, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right - left, 100);
    const double mx = (right - left) * 1132.0 / 11906.0, my = (bottom - top) * 1132.0 / 16838.0;
    const QRectF inside(left + mx, top + my, (right - left) - 2 * mx, (bottom - top) - 2 * my);
    // The model's lines: dark pixels on the paper off the guides.
    QRectF ink;
    int outside = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            if (qGray(page.pixel(x, y)) > 100) continue;
            const bool onGuide = std::fabs(x - inside.left()) < 3 || std::fabs(x - inside.right()) < 3 ||
                                 std::fabs(y - inside.top()) < 3 || std::fabs(y - inside.bottom()) < 3;
            if (onGuide) continue;
            ink |= QRectF(x, y, 1, 1);
            if (!inside.adjusted(-3, -3, 3, 3).contains(QPointF(x, y))) ++outside;
        }
    EXPECT_EQ(outside, 0) << "ink " << ink.left() << "," << ink.top() << " " << ink.width() << "x" << ink.height()
                          << " inside " << inside.left() << "," << inside.top() << " " << inside.width() << "x"
                          << inside.height();
    // Fitted: it fills the area across or down.
    EXPECT_TRUE(ink.width() > 0.9 * inside.width() || ink.height() > 0.9 * inside.height())
        << ink.width() << "x" << ink.height();
}

TEST_F(WindowOutputTest, TheDrawingWrittenAsAMetafileHoldsItsLinesWhereTheyLie) {
    open(dxfFixtureFolder() / "cc_dxflib.dxf");
    const auto vertices = polylineOf(m_drawing);
    ASSERT_EQ(vertices.size(), 5u);
    const fs::path wmf = m_folder.path() / "plan.wmf";
    float width = 800, height = 800;
    ASSERT_EQ(drawing::SaveDxfAsMetafile(&m_drawing, wmf.string().c_str(), &width, &height, 0, 0, 0), 1);
    const MetafileRecords file(ReadBytes(wmf));
    ASSERT_TRUE(file.whole);
    // The window extent (height, then width) is the picture's size.
    const auto ext = file.of(kMetaWindowExt);
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(ext[0].params, (std::vector<int>{int(height), int(width)}));
    // The outline (its last vertex is its first): a move to the first vertex
    // and lines through the others, where the widened extents put them; drawn black, as
    // drawings are into metafiles.
    drawing::CFRect e = m_drawing.GetExtents();
    e.xMin -= e.Width() / 20;
    e.xMax += e.Width() / 20;
    e.yMin -= e.Height() / 20;
    e.yMax += e.Height() / 20;
    const double s = width / e.Width();
    std::vector<std::pair<int, int>> expected, drawn;
    for (const auto& [x, y] : vertices) {
        expected.emplace_back(int(std::lround((x - e.xMin) * s)), int(std::lround((e.yMax - y) * s)));
    }
    for (const auto& r : file.records)
        if (r.function == kMetaMoveTo || r.function == kMetaLineTo) drawn.emplace_back(r.params[1], r.params[0]);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i].first, expected[i].first, 1) << i;
        EXPECT_NEAR(drawn[i].second, expected[i].second, 1) << i;
    }
    const auto pens = file.of(kMetaCreatePen);
    ASSERT_FALSE(pens.empty());
    for (const auto& pen : pens) EXPECT_EQ(pen.params[3] | pen.params[4], 0);

    // A disk that fills part way: refused, the file written before kept.
    const std::string before = ReadBytes(wmf);
    {
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.set());
        float w = 800, h = 800;
        EXPECT_EQ(drawing::SaveDxfAsMetafile(&m_drawing, wmf.string().c_str(), &w, &h, 0, 0, 0), 0);
    }
    EXPECT_EQ(ReadBytes(wmf), before);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"plan.wmf"});
}

