#include "drawing/model/AcadEntities.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/LTypeDisplay.h"

#include "drawing/tests/TestFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using drawing::LTypeDisplay;
using platform::draw::DeviceKind;
using platform::draw::DrawContext;
using viewtest::recordsOf;

namespace {

// The display linetypes come from support/acad.lin beside the module that
// holds the drawing code: here the test program's folder, which the other
// cases of this binary share when each runs in a process of its own. So a
// test holds an exclusive lock for its whole run, and puts back the file
// that was there before it (or none).
class LinFileGuard {
public:
    LinFileGuard() : m_file(LTypeDisplay::FilePath()) {
        // The lock is on the module's folder itself, so no lock file stays.
        m_lock = ::open(m_file.parent_path().parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_lock >= 0) ::flock(m_lock, LOCK_EX);
        std::error_code error;
        m_createdFolder = !std::filesystem::exists(m_file.parent_path(), error);
        if (std::filesystem::exists(m_file, error)) m_saved = ReadBytes(m_file);
    }
    ~LinFileGuard() {
        std::error_code error;
        if (m_saved) {
            WriteBytes(m_file, *m_saved);
        } else {
            std::filesystem::remove(m_file, error);
            if (m_createdFolder) std::filesystem::remove(m_file.parent_path(), error);  // only when empty
        }
        if (m_lock >= 0) ::close(m_lock);
    }
    LinFileGuard(const LinFileGuard&) = delete;
    LinFileGuard& operator=(const LinFileGuard&) = delete;

private:
    std::filesystem::path m_file;
    int m_lock = -1;
    bool m_createdFolder = false;
    std::optional<std::string> m_saved;
};

// Writes support/acad.lin beside the module for the test; the guard puts
// back what was there after.
class LTypeDisplayTest : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        viewtest::ensureGuiApplication();
        m_dc = DrawContext::createRecording(DeviceKind::Window, {800, 600});
        drawing::g_clipDC.m_pDC = m_dc.get();
        drawing::g_clipDC.UpdateClip(0.0f);
        m_coor.scale = 10.0f;
        m_coor.origin[1] = 10.0f;
    }
    void TearDown() override {
        drawing::g_clipDC.m_pDC = nullptr;
        drawing::g_clipDC.m_nPenStyle = 0;
        DxfTest::TearDown();
    }
    void writeLinFile() {
        const std::filesystem::path file = LTypeDisplay::FilePath();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << ";; display linetypes of the tests\n"
                               "*DASHX,dashes with a text\n"
                               "A,5,-2,[\"X\",STD,S=2,R=0,X=-1,Y=-1],-3\n"
                               "*bzhjcx2,boundary\n"
                               "A,1,-1\n"
                               "*aZDY_1,dash gap dot gap\n"
                               "A,2,-1,0,-1,\n"
                               "*NOPAT,no pattern line\n"
                               "B,1\n";
    }
    LTypeDisplay display(float length, const char* name) {
        LTypeDisplay d(0, 0, length, 0, 1.0f, 1.0f, platform::draw::rgb(255, 0, 0));
        d.Load(name);
        return d;
    }

    LinFileGuard m_linFile;
    std::unique_ptr<DrawContext> m_dc;
    drawing::CFCoor m_coor;
};

// Whether this process has reported the missing file already: only this
// test makes it miss, and the report comes once a process.
bool g_missingFileReported = false;

}  // namespace

TEST_F(LTypeDisplayTest, AMissingFileIsReportedOnceAndDrawsSolid) {
    std::error_code ignored;
    std::filesystem::remove(LTypeDisplay::FilePath(), ignored);
    for (int i = 0; i < 3; ++i) {
        LTypeDisplay d = display(10, "aZDY_1");
        EXPECT_TRUE(d.pattern.empty());
        d.Draw(m_dc.get(), &m_coor, 0, 0);
    }
    if (g_missingFileReported) {
        EXPECT_TRUE(Errors().empty()) << "reported by an earlier run in this process";
    } else {
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find("不能打开指定的线型文件"), std::string::npos);
    }
    g_missingFileReported = true;
    EXPECT_EQ(recordsOf(*m_dc, "lineTo").size(), 3u);
}

TEST_F(LTypeDisplayTest, PatternsInsertsAndNames) {
    writeLinFile();
    LTypeDisplay dashes = display(10, "dashx");
    EXPECT_EQ(dashes.pattern, (std::vector<float>{5, -2, LTypeDisplay::kInsertMarker, -3}));
    ASSERT_EQ(dashes.inserts.size(), 1u);
    EXPECT_EQ(dashes.inserts[0].text, "X");
    EXPECT_EQ(dashes.inserts[0].style, "STD");
    EXPECT_FLOAT_EQ(dashes.inserts[0].S, 2.0f);
    EXPECT_FLOAT_EQ(dashes.inserts[0].R, 0.0f);
    EXPECT_FLOAT_EQ(dashes.inserts[0].X, -1.0f);
    EXPECT_FLOAT_EQ(dashes.inserts[0].Y, -1.0f);

    EXPECT_EQ(display(10, "BZHJCX").name, "bzhjcx2");
    EXPECT_EQ(display(10, "BZHJCX").pattern, (std::vector<float>{1, -1}));
    EXPECT_EQ(display(10, "aZDY_1").pattern, (std::vector<float>{2, -1, 0, -1}));

    LTypeDisplay none(0, 0, 1, 0, 1, 1, 0);
    EXPECT_EQ(none.Load("NOPAT"), 1);
    EXPECT_TRUE(none.pattern.empty());
    EXPECT_EQ(none.Load("nosuch"), 0);
    EXPECT_NE(Notes().find("中找不到 nosuch!"), std::string::npos);
    EXPECT_TRUE(Errors().empty());
}

// The program runs with the C library's locale taken from LANG: on a German
// desktop a decimal comma. The file's numbers have points whatever it is.
TEST_F(LTypeDisplayTest, DecimalsReadTheSameUnderACommaDecimalLocale) {
    const std::filesystem::path file = LTypeDisplay::FilePath();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "*HALF,half units\n"
                           "A,0.5,-0.25,[\"T\",STD,S=2.5,R=0,X=-0.5,Y=-1.5],-0.75\n";
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        if (!std::setlocale(LC_NUMERIC, locale)) {
            std::printf("no %s locale here\n", locale);
            continue;
        }
        SCOPED_TRACE(locale);
        LTypeDisplay half = display(10, "HALF");
        std::setlocale(LC_NUMERIC, previous.c_str());
        EXPECT_EQ(half.pattern, (std::vector<float>{0.5f, -0.25f, LTypeDisplay::kInsertMarker, -0.75f}));
        ASSERT_EQ(half.inserts.size(), 1u);
        EXPECT_FLOAT_EQ(half.inserts[0].S, 2.5f);
        EXPECT_FLOAT_EQ(half.inserts[0].X, -0.5f);
        EXPECT_FLOAT_EQ(half.inserts[0].Y, -1.5f);
    }
}

TEST_F(LTypeDisplayTest, DashesDotsAndTexts) {
    writeLinFile();
    LTypeDisplay d = display(10, "aZDY_1");
    d.Draw(m_dc.get(), &m_coor, 0, 0);
    // Dashes 0-2, 4-6 and 8-10 (20 px each); dots at 3 and 7.
    const auto lines = recordsOf(*m_dc, "lineTo");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].points[0], (platform::draw::Point{0, 100}));
    EXPECT_EQ(lines[0].points[1], (platform::draw::Point{20, 100}));
    EXPECT_EQ(lines[2].points[1], (platform::draw::Point{100, 100}));
    const auto dots = recordsOf(*m_dc, "setPixel");
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].points[0], (platform::draw::Point{30, 100}));

    // At 1 pixel per unit the 2-unit text is drawn 6 pixels high.
    m_dc = DrawContext::createRecording(DeviceKind::Window, {800, 600});
    drawing::g_clipDC.m_pDC = m_dc.get();
    m_coor.scale = 1.0f;
    LTypeDisplay texts = display(100, "DASHX");
    texts.Draw(m_dc.get(), &m_coor, 0, 0);
    const auto words = recordsOf(*m_dc, "textOut");
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0].font.height, 6);
    EXPECT_EQ(words[0].text, "X");

    // A segment far longer than the device: only the passes near the device
    // are walked, and they keep the pattern's phase.
    m_dc = DrawContext::createRecording(DeviceKind::Window, {800, 600});
    drawing::g_clipDC.m_pDC = m_dc.get();
    m_coor.scale = 10.0f;
    LTypeDisplay longLine(-1000000, 0, 1000000, 0, 1.0f, 1.0f, 0);
    longLine.Load("aZDY_1");
    longLine.Draw(m_dc.get(), &m_coor, 0, 0);
    const auto longDashes = recordsOf(*m_dc, "lineTo");
    ASSERT_FALSE(longDashes.empty());
    EXPECT_LT(longDashes.size(), 1000u);
    EXPECT_EQ(longDashes[0].points[1].x - longDashes[0].points[0].x, 20);  // whole 2-unit dashes
    for (const auto& r : longDashes) EXPECT_EQ(((r.points[0].x % 40) + 40) % 40, 0);  // dashes start every 4 units

    // A segment shorter than 1e-5 pixels draws nothing.
    LTypeDisplay dot(5, 5, 5, 5, 1, 1, 0);
    dot.coor = &m_coor;
    EXPECT_EQ(dot.DrawLine(5, 5, 5, 5), 0);
}

TEST_F(LTypeDisplayTest, LinesNamingADisplayLinetypeUseIt) {
    writeLinFile();
    drawing::DXF drawing;
    ASSERT_EQ(drawing.NewDxf(), 1);
    drawing::ACAD_LINE* line = drawing.AddLine(0, 0, 0, 10, 0, 0, 1.0, "0", "1", "CONTINUOUS");
    ASSERT_NE(line, nullptr);
    line->owner = &drawing;
    line->lineType = "aZDY_1";  // not in the table: record 0 serves, the file gives the pattern
    line->Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_EQ(recordsOf(*m_dc, "lineTo").size(), 3u);
    EXPECT_EQ(recordsOf(*m_dc, "setPixel").size(), 2u);
    EXPECT_EQ(drawing::g_clipDC.m_nPenStyle, 0);
}

TEST(SplitTextBy, PiecesAreTrimmed) {
    std::vector<std::string> pieces;
    EXPECT_EQ(drawing::SplitTextBy("  a , b,c, ", ',', pieces, 1), 1);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c", ""}));
    EXPECT_EQ(drawing::SplitTextBy("   ", ',', pieces, 1), 0);
    EXPECT_TRUE(pieces.empty());
}
