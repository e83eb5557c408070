#include "platform/os/ChildProcess.h"
#include "platform/os/tests/FileModeChecks.h"
#include "platform/os/tests/ProgramRun.h"
#include "platform/os/tests/TestFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the gallery with `arguments` and answers its exit code (-1 when it
// could not start or did not end in time).
int RunGallery(const std::vector<std::string>& arguments) {
    const std::filesystem::path program = std::filesystem::path(std::getenv("STRATA_BIN_DIR")) / "TableKitGallery";
    std::string error;
    const auto child = platform::ChildProcess::start(program.string(), arguments, &error);
    if (child == nullptr) {
        ADD_FAILURE() << error;
        return -1;
    }
    if (!child->wait(120000)) return -1;
    return child->exitCode().value_or(-1);
}

}  // namespace

TEST(TableKitGalleryTest, ScreenshotShowsTheWindow) {
    TestFolder folder;
    const std::filesystem::path picture = folder / "gallery.png";
    ASSERT_EQ(RunGallery({"--screenshot", picture.string()}), 0);
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(940, 560));
    // Not blank: the form, the grid, the toolbar and the list give many colours.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 50u);
}

// A screenshot taken over an older one keeps the mode and group the user
// gave that file.
TEST(TableKitGalleryTest, AScreenshotOverAnOlderOneKeepsItsModeAndGroup) {
    TestFolder folder;
    const std::filesystem::path picture = folder / "gallery.png";
    writeTestFile(picture, "the screenshot of an earlier run");
    const std::optional<gid_t> group = otherGivableGroup();
    ASSERT_TRUE(setFileModeAndGroup(picture, 0660, group));
    ASSERT_EQ(RunGallery({"--screenshot", picture.string()}), 0);
    EXPECT_FALSE(QImage(QString::fromStdString(picture.string())).isNull());
    EXPECT_EQ(fileModeOf(picture), 0660u);
    if (group) {
        EXPECT_EQ(fileGroupOf(picture), *group);
    }
}

TEST(TableKitGalleryTest, BadArgumentsAndAnUnwritableFileFail) {
    EXPECT_EQ(RunGallery({"--bogus"}), 2);
    TestFolder folder;
    EXPECT_EQ(RunGallery({"--screenshot", (folder / "missing" / "gallery.png").string()}), 1);
}

// A screenshot that cannot be written whole (the disk fills part way), or
// whose file the user made read-only, fails the run and leaves the file that
// was there as it was, with nothing beside it.
TEST(TableKitGalleryTest, AScreenshotThatCannotBeWrittenWholeKeepsTheOldFile) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        uint64_t fileSizeLimit;
        fs::perms mode;
    } cases[] = {
        // The window's PNG takes far more than 1024 bytes.
        {"a full disk", 1024, fs::perms::owner_read | fs::perms::owner_write},
        {"a read-only file", 0, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder, logs;
        const fs::path picture = folder / "gallery.png";
        writeTestFile(picture, "the screenshot of an earlier run");
        fs::permissions(picture, c.mode);
        ProgramRunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        const fs::path program = fs::path(std::getenv("STRATA_BIN_DIR")) / "TableKitGallery";
        const ProgramRun run = runProgram(program, {"--screenshot", picture.string()}, logs / "errors", options);
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find("cannot write " + picture.string()), std::string::npos) << run.errors;
        EXPECT_EQ(readTestFile(picture), "the screenshot of an earlier run");
        EXPECT_EQ(fs::status(picture).permissions() & fs::perms::all, c.mode);
        EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"gallery.png"});
    }
}
