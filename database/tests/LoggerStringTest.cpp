/*
 * Checks the reference-counted wide string KtString and the loggers of KtLogger. The string tests
 * cover the shared empty block, the printf-like conversions of Format and the copy made when a
 * shared string is written. The logger tests run on a fixture that sets up the runtime class
 * registry and takes it down again; they read back the last wide and narrow text a logger keeps,
 * or the startup events that a logger class from a loaded module records. Loggers are kept per
 * class name and category until they are released.
 */
#include "StartupTestLog.h"
#include "StartupTestSupport.h"

#include "database/KtLogger.h"
#include "database/KtString.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// ---- KtString ----

TEST(KtStringTest, NewStringSharesTheEmptyBlock) {
    KtString a, b;
    EXPECT_STREQ(a.c_str(), L"");
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_TRUE(a.usesSharedEmptyBlock());
    // A count of -1 marks the shared empty block, which is not counted: the copy made below leaves
    // it at -1.
    EXPECT_EQ(a.referenceCount(), -1);
    EXPECT_EQ(a.c_str(), b.c_str());
    KtString c(a);
    EXPECT_EQ(c.referenceCount(), -1);
}

TEST(KtStringTest, FormatsTheTestDataPathWithTheDoubledSeparator) {
    KtString s;
    // The folder already ends in a backslash and the format adds another. The 12 characters of the
    // folder and the 9 of "\..\data\" give the length of 21.
    s.Format(L"%s\\..\\data\\", L"C:\\Prog\\bin\\");
    EXPECT_STREQ(s.c_str(), L"C:\\Prog\\bin\\\\..\\data\\");
    EXPECT_EQ(s.GetLength(), 21);
}

TEST(KtStringTest, FormatConversions) {
    struct Case {
        // Only the pointer is kept, so a text built at run time, such as wideField below, must
        // live until the comparing loop has run.
        const wchar_t* expected;
        KtString value;
    };
    std::vector<Case> cases;
    auto add = [&](const wchar_t* expected, auto fill) {
        Case c{expected, KtString()};
        fill(c.value);
        cases.push_back(c);
    };
    // A null string argument is written as "(null)" instead of being followed.
    add(L"(null)", [](KtString& s) { s.Format(L"%s", static_cast<const wchar_t*>(nullptr)); });
    // In a wide format %ls takes a wide string and %S a narrow one.
    add(L"wide narrow", [](KtString& s) { s.Format(L"%ls %S", L"wide", "narrow"); });
    add(L"narrow", [](KtString& s) { s.Format(L"%hs", "narrow"); });
    // Narrow arguments are read as GBK: the bytes D6 D0 CE C4 become the two characters U+4E2D and
    // U+6587.
    add(L"\u4e2d\u6587", [](KtString& s) { s.Format(L"%S", "\xd6\xd0\xce\xc4"); });
    add(L"x-y", [](KtString& s) { s.Format(L"%c-%C", L'x', 'y'); });
    // A width pads on the left, with a minus sign on the right, and a precision of 3 cuts "abcdef"
    // to "abc".
    add(L"  ab|ab  |abc", [](KtString& s) { s.Format(L"%4s|%-4s|%.3s", L"ab", L"ab", L"abcdef"); });
    add(L"-12 0042 ff 9000000000", [](KtString& s) { s.Format(L"%d %04u %x %I64d", -12, 42u, 255u, int64_t{9000000000}); });
    add(L"1.50 2.5 100%", [](KtString& s) { s.Format(L"%.2f %g 100%%", 1.5, 2.5); });
    add(L"[   7]", [](KtString& s) { s.Format(L"[%*d]", 4, 7); });
    // INT32_MIN has no positive counterpart in 32 bits, so its digits cannot come from simply
    // negating the value.
    add(L"-2147483648|2147483647|0|+5|05|-3", [](KtString& s) {
        s.Format(L"%d|%i|%d|%+d|%02d|%.1d", INT32_MIN, INT32_MAX, 0, 5, 5, -3);
    });
    // A field wider than any stack buffer still comes out whole.
    const std::wstring wideField = std::wstring(999, L' ') + L"9";
    add(wideField.c_str(), [](KtString& s) { s.Format(L"%1000d", 9); });
    for (const Case& c : cases) EXPECT_STREQ(c.value.c_str(), c.expected);
}

TEST(KtStringTest, CountThroughPercentNIsNeverWritten) {
    int count = 12345;
    KtString s;
    // %n writes no text, but it still uses up its argument; otherwise %d would take the pointer
    // instead of the 7.
    s.Format(L"ab%ncd %d", &count, 7);
    EXPECT_STREQ(s.c_str(), L"abcd 7");
    EXPECT_EQ(count, 12345);
}

TEST(KtStringTest, CopiesShareUntilOneIsWritten) {
    KtString a(L"hello");
    EXPECT_EQ(a.referenceCount(), 1);
    KtString b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.referenceCount(), 2);

    // Asking for a writable buffer parts b from the shared block: b gets a copy of its own with
    // room for 10 characters, and both counts drop from 2 to 1.
    wchar_t* buffer = b.GetBuffer(10);
    EXPECT_NE(buffer, a.c_str());
    EXPECT_EQ(a.referenceCount(), 1);
    EXPECT_EQ(b.referenceCount(), 1);
    // Index 5 held the terminator, so a new one is set at index 6. ReleaseBuffer takes the length
    // of 6 from it.
    buffer[5] = L'!';
    buffer[6] = 0;
    b.ReleaseBuffer();
    EXPECT_STREQ(a.c_str(), L"hello");
    EXPECT_STREQ(b.c_str(), L"hello!");
    EXPECT_EQ(b.GetLength(), 6);
    EXPECT_GE(b.capacity(), 10);

    KtString c;
    c = a;
    // Formatting into a string that shares its block must leave the other holder's text alone.
    c.Format(L"%d", 5);
    EXPECT_STREQ(a.c_str(), L"hello");
    EXPECT_STREQ(c.c_str(), L"5");
    c.Format(L"");
    EXPECT_TRUE(c.IsEmpty());
}

// ---- KtLogger ----

class KtLoggerTest : public ::testing::Test {
protected:
    // The registry has to exist before KtLogger registers its class in it. Clearing the events
    // drops what an earlier test recorded.
    void SetUp() override {
        hvRxClassInitialize();
        KtLogger::rxInit();
        startupEvents().clear();
    }
    // Undoes SetUp in reverse: loggers go while their class still exists, then the class, then the
    // registry. Without the reset, gpDesc would still point at the deleted class when the next
    // test starts.
    void TearDown() override {
        KtLogger::releaseLoggers();
        deleteHvRxClass(KtLogger::desc());
        KtLogger::gpDesc = nullptr;
        hvRxClassUninitialize();
    }
};

TEST_F(KtLoggerTest, LevelTexts) {
    KtLogger logger;
    // Levels 0 and 7 share the text "debug".
    const std::pair<int, const char*> cases[] = {{0, "debug"}, {1, "oper"},   {2, "fatal"}, {3, "error"},
                                                 {4, "warn"},  {5, "notice"}, {6, "info"},  {7, "debug"}};
    for (const auto& [level, text] : cases) EXPECT_STREQ(logger.LogLevel_str(level), text) << level;
}

TEST_F(KtLoggerTest, WithoutTheLoggingModuleTheLoggersArePlainAndSilent) {
    KtLogger* oper = KtLogger::getOperationLogger();
    ASSERT_NE(oper, nullptr);
    // With no module loaded, the logger is a plain KtLogger, though it still reports the class
    // name that was asked for.
    EXPECT_EQ(oper->isA(), KtLogger::desc());
    EXPECT_STREQ(oper->LoggerName(), L"CLoggerWrapper");
    EXPECT_STREQ(oper->Category(), L"oper");
    oper->log(KtLog::kInfo, __FILE__, __LINE__, __func__, L"value %d", 3);
    EXPECT_EQ(oper->wideText(), L"value 3");
    // A text handed on with its length is kept whole, as a formatted one.
    const wchar_t composed[] = L"\u957f\u5ea6 = 412";
    // std::size counts the terminator too, so one is taken off to pass the 8 characters of the
    // text alone.
    oper->logText(KtLog::kInfo, __FILE__, __LINE__, __func__, composed, std::size(composed) - 1);
    EXPECT_EQ(oper->wideText(), L"\u957f\u5ea6 = 412");
    oper->logText(KtLog::kInfo, __FILE__, __LINE__, __func__, std::wstring(L"value 4"));
    EXPECT_EQ(oper->wideText(), L"value 4");
    // A narrow format fills the narrow text, which is kept apart from the wide one.
    oper->log(KtLog::kInfo, __FILE__, __LINE__, __func__, "narrow %s", "text");
    EXPECT_EQ(oper->narrowText(), "narrow text");
    // Narrow texts keep their bytes; wide arguments become GBK.
    oper->log(KtLog::kInfo, __FILE__, __LINE__, __func__, "\xb5\xd8 %s|%S|%ls|%c", "\xd6\xd0", L"\u6587", L"ab", 'z');
    EXPECT_EQ(oper->narrowText(), "\xb5\xd8 \xd6\xd0|\xce\xc4|ab|z");
    EXPECT_TRUE(startupEvents().empty());
}

TEST_F(KtLoggerTest, OneLoggerPerClassAndCategory) {
    KtLogger* sys = KtLogger::getSysLogger();
    EXPECT_EQ(KtLogger::getSysLogger(), sys);
    KtLogger* oper = KtLogger::getOperationLogger();
    EXPECT_NE(oper, sys);
    EXPECT_EQ(KtLogger::getInstance(L"CLoggerWrapper", L"oper"), oper);
    // An unknown class name still gives a logger under its own key, so the category "sys" alone
    // does not lead to the one above. That makes three: sys, oper and this one.
    KtLogger* other = KtLogger::getInstance(L"NoSuchLogger", L"sys");
    EXPECT_NE(other, sys);
    EXPECT_EQ(KtLogger::loggerCount(), 3);
    // A class that is registered but is no logger gives a plain logger.
    KtLogger* notALogger = KtLogger::getInstance(L"HvRxImpDynamicLinker", L"x");
    EXPECT_EQ(notALogger->isA(), KtLogger::desc());

    KtLogger::releaseLoggers();
    EXPECT_EQ(KtLogger::loggerCount(), 0);
    // Flushing with no loggers left creates none: the count is 1 only after the next request.
    KtLogger::flushLoggers();
    EXPECT_NE(KtLogger::getSysLogger(), nullptr);
    EXPECT_EQ(KtLogger::loggerCount(), 1);
}

TEST_F(KtLoggerTest, ThreadsLoggingTogetherEachLeaveAWholeLastText) {
    // Two loggers, four threads each writing both, with texts of lengths that
    // make the kept text grow and shrink: every text kept is one that was
    // logged, whole, and the last one written by some thread.
    KtLogger* sys = KtLogger::getSysLogger();
    KtLogger* oper = KtLogger::getOperationLogger();
    // Each thread writes one letter of its own, so a text mixed from two threads matches no line.
    // Lengths run from 8 to 168 here and from 6 to 186 for the narrow lines.
    auto wideLine = [](int thread, int i) { return std::wstring(static_cast<size_t>(8 + (i % 5) * 40), L'a' + thread); };
    auto narrowLine = [](int thread, int i) { return std::string(static_cast<size_t>(6 + (i % 7) * 30), 'a' + thread); };
    constexpr int kThreads = 4;
    constexpr int kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                KtLogger* logger = (i % 2 == 0) ? sys : oper;
                logger->logText(KtLog::kInfo, __FILE__, __LINE__, __func__, wideLine(t, i));
                logger->log(KtLog::kInfo, __FILE__, __LINE__, __func__, "%s", narrowLine(t, i).c_str());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (KtLogger* logger : {sys, oper}) {
        // Even lines go to sys and odd ones to oper, so each thread's last line is 1998 for sys
        // and 1999 for oper. The kept text must be one of the four threads' last lines.
        const int last = logger == sys ? kLines - 2 : kLines - 1;
        bool wideFound = false;
        bool narrowFound = false;
        for (int t = 0; t < kThreads; ++t) {
            wideFound = wideFound || logger->wideText() == wideLine(t, last);
            narrowFound = narrowFound || logger->narrowText() == narrowLine(t, last);
        }
        EXPECT_TRUE(wideFound) << logger->wideText().size();
        EXPECT_TRUE(narrowFound) << logger->narrowText().size();
    }
}

TEST_F(KtLoggerTest, LinesReachTheLoggerClassOfTheLoggingModule) {
    std::string error;
    void* handle = platform::openLibraryHandle(platform::programFolder() / "MurovantexTestLogger.so", &error);
    ASSERT_NE(handle, nullptr) << error;
    auto entry = reinterpret_cast<HvRxEntryPoint>(platform::librarySymbol(handle, "hvrxEntryPoint"));
    ASSERT_NE(entry, nullptr);
    // Sent before the first logger is requested, so that the request below finds the logger class
    // the module brings.
    entry(kHvrxModuleLoaded, handle);

    KtLogger* sys = KtLogger::getSysLogger();
    EXPECT_EQ(KtLogger::getSysLogger(), sys);
    ASSERT_NE(sys->isA(), KtLogger::desc());
    sys->log(KtLog::kError, __FILE__, __LINE__, __func__, L"%s failed: %d", L"open", 44);
    sys->log(KtLog::kWarn, __FILE__, __LINE__, __func__, "%s", "narrow");
    const wchar_t composed[] = L"length = 7";
    sys->logText(KtLog::kError, __FILE__, __LINE__, __func__, composed, std::size(composed) - 1);
    KtLogger::flushLoggers();
    // The loggers are objects of the module's class, so they are released before it is told to
    // unload and its library is closed; destroying them later would run code no longer loaded.
    KtLogger::releaseLoggers();
    entry(kHvrxModuleUnloading, handle);
    platform::closeLibraryHandle(handle);

    // The comparison is exact in content and order: two requests for the logger leave a single
    // entry 10, and the narrow line arrives as wide text among the 11 entries.
    const std::vector<StartupEvent> expected = {
        {L"logger", 0, L""},  {L"logger", 1, L""},       {L"logger", 10, L"sys"},
        {L"logger", 11, L"open failed: 44"}, {L"logger", 11, L"narrow"}, {L"logger", 11, L"length = 7"},
        {L"logger", 12, L"sys"},
        {L"logger", 2, L""},  {L"logger", 3, L""}};
    EXPECT_EQ(startupEvents(), expected);
}
