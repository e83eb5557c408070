// DxfRender run as a user runs it: the picture it writes, and what a write
// that fails leaves behind.

#include "drawing/tests/TestFiles.h"
#include "platform/os/tests/FileModeChecks.h"
#include "platform/os/tests/ProgramRun.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// One line from (0, 0) to (10, 10).
constexpr char kLineDrawing[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n10\n31\n0\n"
    "0\nENDSEC\n0\nEOF\n";

std::filesystem::path dxfRender() {
    const char* bin = std::getenv("STRATA_BIN_DIR");
    return std::filesystem::path(bin != nullptr ? bin : ".") / "DxfRender";
}

}  // namespace

// A picture that cannot be written whole (the disk fills part way) fails the
// run with the file named, and the file that was there stays as it was, with
// nothing left beside it; the next run that can write replaces it.
TEST(DxfRenderProgram, APictureThatCannotBeWrittenWholeKeepsTheOldFile) {
    TestFolder folder, logs;
    const std::filesystem::path drawing = folder.path() / "line.dxf";
    WriteBytes(drawing, kLineDrawing);
    for (const char* name : {"picture.png", "picture.bmp"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path picture = folder.path() / name;
        WriteBytes(picture, "the picture of an earlier run");
        // 800 x 600 pixels take far more than 512 bytes in either format.
        ProgramRunOptions full;
        full.fileSizeLimit = 512;
        ProgramRun run = runProgram(dxfRender(), {drawing.string(), picture.string()}, logs.path() / "errors", full);
        EXPECT_EQ(run.exitCode, 3) << run.errors;
        EXPECT_NE(run.errors.find("cannot write " + picture.string()), std::string::npos) << run.errors;
        EXPECT_EQ(ReadBytes(picture), "the picture of an earlier run");
        EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"line.dxf", name}));

        run = runProgram(dxfRender(), {drawing.string(), picture.string()}, logs.path() / "errors");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(QImage(QString::fromStdString(picture.string())).size(), QSize(800, 600));
        EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"line.dxf", name}));
        std::filesystem::remove(picture);
    }
}

// A picture file the user made read-only is kept as it is: the run fails
// with the file named, and nothing is left beside it.
TEST(DxfRenderProgram, AReadOnlyPictureIsKept) {
    TestFolder folder, logs;
    const std::filesystem::path drawing = folder.path() / "line.dxf";
    WriteBytes(drawing, kLineDrawing);
    const std::filesystem::path picture = folder.path() / "picture.png";
    WriteBytes(picture, "the picture the user keeps");
    const auto readOnly =
        std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    std::filesystem::permissions(picture, readOnly);
    const ProgramRun run = runProgram(dxfRender(), {drawing.string(), picture.string()}, logs.path() / "errors");
    EXPECT_EQ(run.exitCode, 3) << run.errors;
    EXPECT_NE(run.errors.find("cannot write " + picture.string()), std::string::npos) << run.errors;
    EXPECT_EQ(ReadBytes(picture), "the picture the user keeps");
    EXPECT_EQ(std::filesystem::status(picture).permissions() & std::filesystem::perms::all, readOnly);
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"line.dxf", "picture.png"}));
}

// A picture drawn over one the user shares with a group keeps its mode and
// group.
TEST(DxfRenderProgram, APictureDrawnOverAnotherKeepsItsModeAndGroup) {
    TestFolder folder, logs;
    const std::filesystem::path drawing = folder.path() / "line.dxf";
    WriteBytes(drawing, kLineDrawing);
    const std::filesystem::path picture = folder.path() / "picture.png";
    WriteBytes(picture, "an older picture");
    const std::optional<gid_t> group = otherGivableGroup();
    ASSERT_TRUE(setFileModeAndGroup(picture, 0640, group));
    const ProgramRun run = runProgram(dxfRender(), {drawing.string(), picture.string()}, logs.path() / "errors");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(QImage(QString::fromStdString(picture.string())).isNull());
    EXPECT_EQ(fileModeOf(picture), 0640u);
    if (group) {
        EXPECT_EQ(fileGroupOf(picture), *group);
    }
}

// A picture kept in a shared folder and linked from the user's folder is
// drawn into the shared file through the link, which stays a link with its
// folder as it was; a link that loops fails the run with the file named, and
// the link is kept.
TEST(DxfRenderProgram, APictureThroughALinkIsDrawnIntoTheLinkedFile) {
    TestFolder folder, logs;
    const std::filesystem::path drawing = folder.path() / "line.dxf";
    WriteBytes(drawing, kLineDrawing);
    std::filesystem::create_directories(folder.path() / "shared");
    std::filesystem::create_directories(folder.path() / "home");
    const std::filesystem::path shared = folder.path() / "shared" / "picture.png";
    WriteBytes(shared, "an older picture");
    ASSERT_TRUE(setFileModeAndGroup(shared, 0640, std::nullopt));
    const std::filesystem::path link = folder.path() / "home" / "picture.png";
    std::filesystem::create_symlink("../shared/picture.png", link);

    ProgramRun run = runProgram(dxfRender(), {drawing.string(), link.string()}, logs.path() / "errors");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "../shared/picture.png");
    EXPECT_EQ(QImage(QString::fromStdString(shared.string())).size(), QSize(800, 600));
    EXPECT_EQ(fileModeOf(shared), 0640u);
    EXPECT_EQ(folderEntries(folder.path() / "home"), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(folderEntries(folder.path() / "shared"), std::vector<std::string>{"picture.png"});

    const std::filesystem::path loop = folder.path() / "home" / "loop.png";
    std::filesystem::create_symlink("loop.png", loop);
    run = runProgram(dxfRender(), {drawing.string(), loop.string()}, logs.path() / "errors");
    EXPECT_EQ(run.exitCode, 3) << run.errors;
    EXPECT_NE(run.errors.find("cannot write " + loop.string()), std::string::npos) << run.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(loop));
    EXPECT_EQ(std::filesystem::read_symlink(loop), "loop.png");
    EXPECT_EQ(folderEntries(folder.path() / "home"), (std::vector<std::string>{"loop.png", "picture.png"}));
}

// The picture has the size asked for, with the line from corner to corner,
// also on a screen scaled twice, whose grab of the window has twice the
// pixels.
TEST(DxfRenderProgram, ThePictureHasTheAskedSizeOnAScaledScreen) {
    TestFolder folder, logs;
    const std::filesystem::path drawing = folder.path() / "line.dxf";
    WriteBytes(drawing, kLineDrawing);
    const char* old = std::getenv("QT_SCALE_FACTOR");
    const std::optional<std::string> kept = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(scale);
        setenv("QT_SCALE_FACTOR", scale, 1);
        const std::filesystem::path picture = folder.path() / "picture.png";
        const ProgramRun run = runProgram(dxfRender(), {drawing.string(), picture.string(), "200", "200"},
                                          logs.path() / "errors");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const QImage image(QString::fromStdString(picture.string()));
        ASSERT_EQ(image.size(), QSize(200, 200));
        // The line runs from the lower left to the upper right: the middle
        // is lit and the other corners are dark.
        EXPECT_NE(image.pixel(100, 100) & 0xFFFFFF, 0u);
        EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, 0u);
        EXPECT_EQ(image.pixel(190, 190) & 0xFFFFFF, 0u);
    }
    if (kept) {
        setenv("QT_SCALE_FACTOR", kept->c_str(), 1);
    } else {
        unsetenv("QT_SCALE_FACTOR");
    }
}

// A justified text of a writer that gives its alignment point (11) as its
// insertion point (10) too is shown at its alignment point, as other
// programs show it: a right-justified text ends there, a centred one is
// centred on it. Between two frame lines from x 0 to 100 the drawing is
// fitted to the picture about x 50, the alignment point's, so its column
// is the picture's middle; the red text is found by its colour.
TEST(DxfRenderProgram, AJustifiedTextStandsAtItsAlignmentPoint) {
    struct Case {
        const char* what;
        const char* hAlign;
        double leftAtLeast, leftAtMost;  // the share of the text's pixels left of x 50
    } cases[] = {{"right", "2", 0.8, 1.0}, {"centred", "1", 0.3, 0.7}};
    TestFolder folder, logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file =
            std::string("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n70\n1\n0\nSTYLE\n2\nSTANDARD\n70\n0\n40\n0.0\n"
                        "41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\ntxt\n4\n\n0\nENDTAB\n0\nENDSEC\n"
                        "0\nSECTION\n2\nENTITIES\n"
                        "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n"
                        "0\nLINE\n8\n0\n10\n0\n20\n100\n30\n0\n11\n100\n21\n100\n31\n0\n"
                        "0\nTEXT\n8\n0\n62\n1\n10\n50\n20\n50\n30\n0\n40\n8\n1\nRIGHT\n72\n") +
            c.hAlign + "\n11\n50\n21\n50\n31\n0\n0\nENDSEC\n0\nEOF\n";
        const std::filesystem::path drawing = folder.path() / "text.dxf";
        WriteBytes(drawing, file);
        const std::filesystem::path picture = folder.path() / "text.png";
        const ProgramRun run = runProgram(dxfRender(), {drawing.string(), picture.string()}, logs.path() / "errors");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const QImage image = QImage(QString::fromStdString(picture.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(800, 600));
        int left = 0, all = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100) {
                    ++all;
                    if (x < image.width() / 2) ++left;
                }
            }
        ASSERT_GT(all, 100);
        EXPECT_GE(double(left) / all, c.leftAtLeast) << left << " of " << all;
        EXPECT_LE(double(left) / all, c.leftAtMost) << left << " of " << all;
    }
}

// Pictures that cannot be written at all: a type no writer has, no type, a
// folder that does not exist. Nothing is written.
TEST(DxfRenderProgram, APictureOfNoKnownTypeOrInAMissingFolderIsNotWritten) {
    TestFolder folder, logs;
    const std::filesystem::path drawing = folder.path() / "line.dxf";
    WriteBytes(drawing, kLineDrawing);
    for (const std::filesystem::path& picture :
         {folder.path() / "picture.lua", folder.path() / "picture", folder.path() / "none" / "picture.png"}) {
        SCOPED_TRACE(picture.string());
        const ProgramRun run = runProgram(dxfRender(), {drawing.string(), picture.string()}, logs.path() / "errors");
        EXPECT_EQ(run.exitCode, 3) << run.errors;
        EXPECT_NE(run.errors.find("cannot write " + picture.string()), std::string::npos) << run.errors;
        EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"line.dxf"});
    }
}
