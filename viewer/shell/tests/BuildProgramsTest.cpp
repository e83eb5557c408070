// The programs the build runs to write the viewer's user guide and sample
// project, run as a user runs them: what they write, and what a failed run
// leaves behind.
#include "platform/os/tests/FileModeChecks.h"
#include "platform/os/tests/ProgramRun.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path program(const char* name) {
    const char* bin = std::getenv("STRATA_BIN_DIR");
    return fs::path(bin != nullptr ? bin : ".") / name;
}

// A guide of some pages: its PDF takes tens of kilobytes.
std::string guideText() {
    std::string text = "# 用户指南\n\n";
    for (int section = 1; section <= 40; ++section) {
        text += "## 第 " + std::to_string(section) + " 节\n\n打开工程，查看模型：钻孔、地层和剖面。\n\n";
        text += "- 钻孔 " + std::to_string(section) + "\n- 地层 " + std::to_string(section) + "\n\n";
    }
    return text;
}

bool isWholePdf(const std::string& bytes) {
    return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF", bytes.size() > 16 ? bytes.size() - 16 : 0) != std::string::npos;
}

}  // namespace

// The new guide keeps the mode and group the old one had (here shared with
// a group to read).
TEST(WriteHelpGuideProgram, WritesTheGuideAsAPdfOverAnOldOne) {
    TestFolder folder, logs;
    writeTestFile(folder / "guide.md", guideText());
    writeTestFile(folder / "help.pdf", "an older guide");
    const std::optional<gid_t> group = otherGivableGroup();
    ASSERT_TRUE(setFileModeAndGroup(folder / "help.pdf", 0640, group));
    const ProgramRun run = runProgram(program("WriteHelpGuide"), {(folder / "guide.md").string(), (folder / "help.pdf").string()},
                                      logs / "errors");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string pdf = readTestFile(folder / "help.pdf");
    EXPECT_TRUE(isWholePdf(pdf));
    EXPECT_GT(pdf.size(), 16384u) << "the full-disk case below needs a PDF larger than its bound";
    EXPECT_EQ(fileModeOf(folder / "help.pdf"), 0640u);
    if (group) {
        EXPECT_EQ(fileGroupOf(folder / "help.pdf"), *group);
    }
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"guide.md", "help.pdf"}));
}

// Every failure answers 1 with the reason and the file on the error stream,
// and leaves the folder as it was: the old guide in place, nothing beside it.
TEST(WriteHelpGuideProgram, AFailedRunSaysWhyAndKeepsTheOldGuide) {
    TestFolder folder, logs;
    writeTestFile(folder / "guide.md", guideText());
    writeTestFile(folder / "empty.md", " \n\n");
    fs::create_directories(folder / "folder.md");
    const std::string guide = (folder / "guide.md").string();
    const std::string target = (folder / "help.pdf").string();
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        uint64_t fileSizeLimit;
        std::string message;
    };
    const Case cases[] = {
        {"no target", {guide}, 0, "usage: WriteHelpGuide"},
        {"a missing guide", {(folder / "none.md").string(), target}, 0, "cannot read the guide: " + (folder / "none.md").string()},
        {"a folder for a guide", {(folder / "folder.md").string(), target}, 0, "cannot read the guide: "},
        {"an empty guide", {(folder / "empty.md").string(), target}, 0, "the guide is empty: "},
        // The disk fills part way through the PDF.
        {"a full disk", {guide, target}, 8192, "the PDF could not be written: " + target},
        {"a missing folder", {guide, (folder / "none" / "help.pdf").string()}, 0, "the PDF could not be written: "},
        {"a folder for a target", {guide, (folder / "folder.md").string()}, 0, "the PDF could not be written: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTestFile(folder / "help.pdf", "an older guide");
        ProgramRunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        const ProgramRun run = runProgram(program("WriteHelpGuide"), c.arguments, logs / "errors", options);
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_TRUE(readTestFile(folder / "help.pdf") == "an older guide");
        EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"empty.md", "folder.md", "guide.md", "help.pdf"}));
        EXPECT_TRUE(fs::is_empty(folder / "folder.md"));
    }

    // A guide the user made read-only is kept as it is.
    writeTestFile(folder / "help.pdf", "an older guide");
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(folder / "help.pdf", readOnly);
    const ProgramRun run = runProgram(program("WriteHelpGuide"), {guide, target}, logs / "errors");
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("the PDF could not be written: " + target), std::string::npos) << run.errors;
    EXPECT_TRUE(readTestFile(folder / "help.pdf") == "an older guide");
    EXPECT_EQ(fs::status(folder / "help.pdf").permissions() & fs::perms::all, readOnly);
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"empty.md", "folder.md", "guide.md", "help.pdf"}));
}

TEST(WriteSampleProjectProgram, WritesTheProjectAndKeepsTheOldOneWhenItCannot) {
    TestFolder folder, logs;
    const fs::path project = folder / "sample.hvp";
    writeTestFile(project, "an older project");
    ProgramRunOptions full;
    full.fileSizeLimit = 2048;
    ProgramRun run = runProgram(program("WriteSampleProject"), {project.string()}, logs / "errors", full);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find(project.string() + " cannot be written"), std::string::npos) << run.errors;
    EXPECT_EQ(readTestFile(project), "an older project");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"sample.hvp"});

    run = runProgram(program("WriteSampleProject"), {project.string()}, logs / "errors");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_GT(readTestFile(project).size(), 2048u);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"sample.hvp"});
}

// An option (there are none) or a wrong count of arguments gives the usage
// and writes nothing, in the working folder least of all.
TEST(WriteSampleProjectProgram, OptionsAndWrongArgumentsGiveTheUsage) {
    TestFolder folder, logs;
    const std::vector<std::vector<std::string>> cases = {{}, {"--help"}, {"-h"}, {"a.hvp", "b.hvp"}};
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments[0]);
        ProgramRunOptions options;
        options.workingFolder = folder.path();
        const ProgramRun run = runProgram(program("WriteSampleProject"), arguments, logs / "errors", options);
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        EXPECT_NE(run.errors.find("usage: WriteSampleProject <file.hvp>"), std::string::npos) << run.errors;
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}
