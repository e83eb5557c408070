// The system log ("sys.log" in the per-user "Log" folder) as the real program
// writes it on a project: saving and opening write one line for each record
// compressed or inflated, and nothing else of a session (selecting all of a
// large classified model, a new document) adds to it. The line count grows
// with the records alone, each line is of the logger's one form, so the
// bytes are bounded by the records, not by frames or selection changes.
#include "viewer/shell/tests/StrataviewAppFixture.h"
#include "viewer/samples/SampleProject.h"
#include "viewer/common/TextRecords.h"
#include "viewer/view/CStrataviewView.h"

#include "database/HvApInterface.h"

#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The lines of the log file; none when it does not exist.
std::vector<std::string> logLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct LogCounts {
    size_t compressed = 0;
    size_t inflated = 0;
    size_t other = 0;
    size_t longest = 0;
};

// Counts the lines from `first` on by kind; a line of neither record kind
// is counted as other and reported.
LogCounts countLines(const std::vector<std::string>& lines, size_t first) {
    // The time, two spaces, the level and the source of the record filer.
    static const std::regex recordLine(
        R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3}  \[error:3\], \[database/filer/RkDbHvbFiler\.cpp:\d+:)"
        R"((writeCompressData1|readCompressObjectData1)\]----(un)?compress.* = \d+.* = \d+$)");
    LogCounts counts;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        counts.longest = std::max(counts.longest, line.size() + 1);
        std::smatch match;
        if (!std::regex_match(line, match, recordLine)) {
            ++counts.other;
            ADD_FAILURE() << "unexpected log line: " << line;
        } else if (match[1] == "writeCompressData1") {
            ++counts.compressed;
        } else {
            ++counts.inflated;
        }
    }
    return counts;
}

class SystemLogTest : public StrataviewAppTest {
protected:
    fs::path logFile() const { return platform::userDataFolder() / "Log" / "sys.log"; }
};

TEST_F(SystemLogTest, ASessionOnAProjectLogsOneLinePerRecordWhateverItsSize) {
    struct Project {
        int entities;
        int classes;
    };
    // A small project and one of 25 times the entities and 20 times the classes.
    const Project projects[] = {{120, 6}, {3000, 120}};
    long fixedRecords = -1;
    for (const Project& project : projects) {
        SCOPED_TRACE(std::to_string(project.entities) + " entities");
        mResponder->clear();
        ASSERT_TRUE(start({}, true));
        frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
        ASSERT_EQ(logFile().parent_path().parent_path(), mFolder / "data");
        HvDbDatabase* db = dbHostApplicationServices()->workingDatabase();
        ASSERT_TRUE(addSampleBoxGrid(db, project.entities, project.classes));
        frame().OnProjectXml(16, ReadXrecordText(kViewerDictionary, L"Construct"));
        size_t mark = logLines(logFile()).size();

        // Saving compresses each record once: one line each.
        const fs::path file = mFolder / ("grid" + std::to_string(project.entities) + ".hvp");
        ASSERT_TRUE(document().OnSaveDocument(TextOfPath(file)));
        std::vector<std::string> lines = logLines(logFile());
        const LogCounts saved = countLines(lines, mark);
        EXPECT_EQ(saved.inflated, 0u);
        // Beside the entities, the same few records of the model and the views.
        const long fixed = static_cast<long>(saved.compressed) - project.entities;
        EXPECT_GE(fixed, 0);
        EXPECT_LT(fixed, 64);
        if (fixedRecords >= 0) {
            EXPECT_LE(std::labs(fixed - fixedRecords), 2) << "records beside the entities";
        }
        fixedRecords = fixed;
        mark = lines.size();

        // Opening it inflates each record once.
        ASSERT_TRUE(document().OnOpenDocument(TextOfPath(file)));
        ASSERT_EQ(entityCount(), project.entities);
        lines = logLines(logFile());
        const LogCounts opened = countLines(lines, mark);
        EXPECT_EQ(opened.compressed, 0u);
        EXPECT_EQ(opened.inflated, saved.compressed);
        mark = lines.size();

        // Selecting all of it (the class tree, the list and the properties
        // pane take the selection, the view highlights and redraws) and a
        // new document log nothing.
        ASSERT_NE(frame().activeView(), nullptr);
        frame().activeView()->OnCommand(32782);  // 全部选择
        HvDbObjectIdArray selected;
        EXPECT_TRUE(QTest::qWaitFor([&] { return hvedSSGet(selected), selected.length() == project.entities; }));
        ASSERT_EQ(selected.length(), project.entities);
        platform::ui::processPendingEvents();
        mResponder->queueAnswer(platform::IDNO);  // a save prompt, should one come
        frame().OnCommand(57600);                 // 新建
        platform::ui::processPendingEvents();
        ASSERT_EQ(entityCount(), 0);
        lines = logLines(logFile());
        EXPECT_EQ(lines.size(), mark) << "after 全部选择 and 新建: " << lines.back();

        // Every line of the session is of one bounded form.
        const LogCounts all = countLines(lines, 0);
        EXPECT_EQ(all.other, 0u);
        // The fixed texts and two numbers of at most 11 characters each.
        EXPECT_LE(all.longest, 180u);
        EXPECT_EQ(all.compressed + all.inflated, 2 * (project.entities + fixed));
        EXPECT_LE(fs::file_size(logFile()), (all.compressed + all.inflated) * all.longest);

        EXPECT_EQ(mApp->ExitInstance(), 0);
        mApp.reset();
        fs::remove(logFile());
    }
}

}  // namespace
