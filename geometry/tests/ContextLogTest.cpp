/*
 * Checks the tolerance settings with their shared stack, the library's log file and the conversion
 * of wide text to bytes. The log tests run in a fixture that redirects TMPDIR to a fresh folder
 * and leaves the log closed, so each test can prepare the folder before it calls formkitInit. The
 * tolerance stack and the log are global to the process, which is why tests save and restore the
 * global tolerance and why teardown opens the log again under the old environment.
 */
#include "geometry/RkGeContext.h"
#include "geometry/RkGeLog.h"
#include "geometry/RkGeMatrix.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(RkGeTolTest, FreshToleranceHasTheDefaults) {
    const RkGeTol tol;
    EXPECT_EQ(tol.getAppTolerance(), 1.0);
    EXPECT_EQ(tol.equalPoint(), 1e-10);
    EXPECT_EQ(tol.equalVector(), 1e-12);
    EXPECT_EQ(tol.parallelVector(), 1e-7);
    EXPECT_EQ(RkGeContext::gTol.equalPoint(), 1e-10);
    EXPECT_EQ(getRkGeContext()->getUnitScale(), 1.0);
    // Both calls must return the same pointer: there is one shared context.
    EXPECT_EQ(getRkGeContext(), getRkGeContext());
}

TEST(RkGeTolTest, AppToleranceScalesTheEqualVectorOnSetAndOnRead) {
    RkGeTol tol;
    tol.setAppTolerance(2.0);
    tol.setEqualVector(1e-6);
    // The factor applies twice: 1e-6 is stored as 2e-6, and reading it multiplies by 2 again. The
    // equal point below is not scaled.
    EXPECT_DOUBLE_EQ(tol.equalVector(), 4e-6);
    EXPECT_EQ(tol.equalPoint(), 1e-10);
}

TEST(RkGeTolTest, PopCopiesTheLastPushedEntryWithoutRemovingIt) {
    RkGeTol tol;
    tol.pop();  // whatever another test left on the shared stack is copied here
    RkGeTol a;
    a.setEqualPoint(1e-3);
    RkGeTol b;
    b.setEqualPoint(1e-4);
    a.push();
    b.push();
    RkGeTol target;
    target.pop();
    EXPECT_EQ(target.equalPoint(), 1e-4);
    // Overwriting the copy and popping again brings back 1e-4 rather than the 1e-3 of a, which
    // shows that b's entry is still on top.
    target.setEqualPoint(5.0);
    target.pop();
    EXPECT_EQ(target.equalPoint(), 1e-4);

    // The global tolerance serves as the default argument of many comparisons, so it is put back
    // at the end for the tests that follow.
    const RkGeTol saved = RkGeContext::gTol;
    RkGeContext::gTol.setEqualPoint(0.5);
    RkGeContext::pushTol();
    RkGeContext::gTol.setEqualPoint(0.25);
    RkGeContext::popTol();
    EXPECT_EQ(RkGeContext::gTol.equalPoint(), 0.5);
    RkGeContext::gTol = saved;
}

// Points TMPDIR at a fresh folder and restarts the library's log there.
class GeometryLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/formkit-log-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        // An optional keeps an unset TMPDIR apart from an empty one, and teardown restores each as
        // it was.
        if (const char* old = std::getenv("TMPDIR")) m_oldTmp = old;
        setenv("TMPDIR", m_root.c_str(), 1);
        formkitFini();
    }
    void TearDown() override {
        // The log is closed before the folder goes away, and opened again only once TMPDIR is
        // restored.
        formkitFini();
        if (m_oldTmp) setenv("TMPDIR", m_oldTmp->c_str(), 1);
        else unsetenv("TMPDIR");
        formkitInit();
        // With an error code, a failed removal does not throw out of teardown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    static std::string readLog() {
        // The log is usually still open at this point, so a message must have reached the file by
        // the time its print call returns.
        std::ifstream in(formkitLogPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_root;
    std::optional<std::string> m_oldTmp;
};

TEST_F(GeometryLogTest, LogIsCreatedEmptyInAPrivateFolderAndEmptiedOnRestart) {
    const fs::path path = formkitLogPath();
    EXPECT_EQ(path.filename(), "FormkitLog.txt");
    EXPECT_EQ(path.parent_path().parent_path(), m_root);
    formkitInit();
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    struct stat info {};
    ASSERT_EQ(stat(path.parent_path().c_str(), &info), 0);
    // The mask drops the file-type bits and leaves the permissions: full access for the owner,
    // none for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    rkge_print_message(L"abc");
    EXPECT_EQ(readLog(), "abc");
    formkitFini();
    formkitInit();
    EXPECT_EQ(readLog(), "");
}

TEST_F(GeometryLogTest, MessagesAreFormattedOnceAndWrittenVerbatim) {
    formkitInit();
    // The argument itself contains %s and %n. Formatting the finished text a second time would
    // treat them as conversions and read arguments that were not passed.
    rkge_print_message(L"%ls=%d;", L"100%s%n", 7);
    rkge_print_message(L"%d%%\n", 50);
    EXPECT_EQ(readLog(), "100%s%n=7;50%\n");
}

TEST_F(GeometryLogTest, LongMessagesAreCutAt2999Characters) {
    formkitInit();
    const std::wstring longText(5000, L'x');
    rkge_print_message(L"%ls", longText.c_str());
    EXPECT_EQ(readLog(), std::string(2999, 'x'));
}

TEST_F(GeometryLogTest, MatrixLinesUseTheFixedFieldFormat) {
    formkitInit();
    RkGeMatrix m;
    // At seven decimals 5e-11 prints as plain zero. Each field is 13 characters wide, sign
    // included.
    m(0, 1) = 5e-11;
    m(2, 3) = -123.456789012;
    rkge_print_matrix(m);
    double values[6] = {1.5, 2, 3, 4, 5, 6};
    // The last argument is the distance between row starts: row two begins at values[3], so 3 and
    // 6 are not printed.
    rkge_print_matrix(L"标题", 2, 2, values, 3);
    const std::string field1 = "    1.0000000";
    const std::string field0 = "    0.0000000";
    const std::string expected = field1 + field0 + field0 + field0 + "\n" + field0 + field1 + field0 + field0 + "\n" +
                                 field0 + field0 + field1 + " -123.4567890\n" + field0 + field0 + field0 + field1 +
                                 "\n" + "标题\n" + "    1.5000000    2.0000000\n" + "    4.0000000    5.0000000\n";
    EXPECT_EQ(readLog(), expected);
}

TEST_F(GeometryLogTest, NothingIsWrittenWhileTheLogIsClosed) {
    rkge_print_message(L"lost");
    rkge_print_matrix(RkGeMatrix());
    EXPECT_FALSE(fs::exists(formkitLogPath()));
}

TEST_F(GeometryLogTest, ALinkAtTheLogPathIsNotFollowed) {
    const fs::path folder = formkitLogPath().parent_path();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const fs::path victim = m_root / "victim.txt";
    std::ofstream(victim) << "keep me";
    // The link is in place before the log opens. Opening through it would empty or overwrite the
    // target file.
    fs::create_symlink(victim, formkitLogPath());
    formkitInit();
    rkge_print_message(L"written");
    std::ifstream in(victim);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST_F(GeometryLogTest, AFolderOthersMayWriteIntoIsClosedBeforeTheLogGoesThere) {
    const fs::path folder = formkitLogPath().parent_path();
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    // mkdir reduces its mode by the process umask, so chmod is needed to really get 0777.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    formkitInit();
    rkge_print_message(L"x");
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(readLog(), "x");
}

TEST_F(GeometryLogTest, AFolderOfTheNameThatIsALinkIsRefused) {
    const fs::path folder = formkitLogPath().parent_path();
    const fs::path elsewhere = m_root / "elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    fs::create_directory_symlink(elsewhere, folder);
    formkitInit();
    rkge_print_message(L"x");
    EXPECT_FALSE(fs::exists(elsewhere / "FormkitLog.txt"));
}

TEST(TextConversionTest, FormatStringGivesGbkBytes) {
    std::string out = "old";
    format_string(out, L"%ls-%d", L"中文", 12);
    // Each Chinese character takes two bytes in GBK, and the earlier content of out is replaced.
    EXPECT_EQ(out, "\xD6\xD0\xCE\xC4-12");
}

TEST(TextConversionTest, WideToNarrowChecksPointersRoomAndCodePage) {
    char buffer[8] = "zzzzzzz";
    EXPECT_EQ(wide_to_narrow(nullptr, L"a", 8, kRkCodePageGbk), nullptr);
    EXPECT_EQ(wide_to_narrow(buffer, nullptr, 8, kRkCodePageGbk), nullptr);
    EXPECT_EQ(wide_to_narrow(buffer, L"中a", 8, kRkCodePageGbk), buffer);
    // The literal is split because a hex escape takes in every hex digit that follows, and a is
    // one.
    EXPECT_STREQ(buffer, "\xD6\xD0" "a");
    EXPECT_EQ(wide_to_narrow(buffer, L"中", 8, kRkCodePageUtf8), buffer);
    EXPECT_STREQ(buffer, "\xE4\xB8\xAD");
    // Three bytes and the terminator do not fit in three.
    EXPECT_EQ(wide_to_narrow(buffer, L"abc", 3, kRkCodePageAnsi), nullptr);
    // When room runs out the buffer is left as an empty string, not with part of the text.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(wide_to_narrow(buffer, L"abc", 8, 12345), nullptr);
    // A size of 0 has no room even for the terminator.
    EXPECT_EQ(wide_to_narrow(buffer, L"abc", 0, kRkCodePageAnsi), nullptr);
}

}  // namespace
