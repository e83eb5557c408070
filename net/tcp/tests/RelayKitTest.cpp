// The shared transport classes: packet header, log client, timer thread,
// socket waits with their cancel event and the temporary file of a download.
#include "net/tcp/EventsinkClient.h"
#include "net/tcp/PartFile.h"
#include "net/tcp/SlotConnection.h"
#include "net/tcp/TConfirmData.h"
#include "net/tcp/TimerThread.h"
#include "platform/os/tests/FileModeChecks.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string, so a test that expects text fails on the mismatch and not on an exception.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of this test with a copy of the stand-in log library.
struct LogFolder {
    std::filesystem::path path;
    // The process ID in the name keeps test processes that run at the same time apart.
    // STRATA_BIN_DIR must be set and hold Eventsink.so: a path cannot be built from a null getenv
    // result, and copy_file throws when its source is missing.
    LogFolder() {
        path = std::filesystem::temp_directory_path() / ("eventsink_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::filesystem::copy_file(std::filesystem::path(std::getenv("STRATA_BIN_DIR")) / "Eventsink.so", path / "Eventsink.so",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The log written into the folder goes with it, so a test has to read the log while its
    // LogFolder is still alive.
    ~LogFolder() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(TConfirmData, HeaderFieldsAreLittleEndianAndPacked) {
    unsigned char buffer[40] = {};
    // The 14 letters fill info[0] to info[13] and the rest of the 19 bytes start as zero. Bytes 15
    // and 16 are set below, which leaves zeros at 14, 17 and 18 that must travel too: the length
    // counts bytes and does not stop at a terminator.
    unsigned char info[19] = "INIT_init_INIT";
    info[15] = 0x1E;
    info[16] = 0x01;
    EXPECT_EQ(relay::BuildPacket(buffer, 10000, info, 19), 29u);
    // The header is 4 + 2 + 4 bytes without padding: type 0x30000 as 00 00 03 00, ID 10000 =
    // 0x2710 as 10 27, length 19 = 0x13 as 13 00 00 00. With the 19 bytes of information that
    // makes 29.
    const unsigned char expected[29] = {0x00, 0x00, 0x03, 0x00, 0x10, 0x27, 0x13, 0x00, 0x00, 0x00, 'I', 'N', 'I', 'T', '_',
                                        'i', 'n', 'i', 't', '_', 'I', 'N', 'I', 'T', 0x00, 0x1E, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(buffer, expected, 29), 0);
    TConfirmData header(buffer);
    EXPECT_EQ(header.GetType(), 0x30000u);
    EXPECT_EQ(header.GetID(), 10000);
    EXPECT_EQ(header.GetInfoLen(), 19u);
    EXPECT_EQ(header.GetPackLen(), 29u);
    // The information is not copied: the pointer leads into the caller's buffer just behind the
    // header, so it is good only as long as that buffer.
    EXPECT_EQ(header.GetInfo(), buffer + 10);

    // A header without a buffer has nowhere to store a field. Its setters must do nothing, and its
    // getters answer 0 instead of reading through a null pointer.
    TConfirmData detached;
    detached.SetID(5);
    detached.SetInfoLen(7);
    EXPECT_EQ(detached.GetID(), 0);
    EXPECT_EQ(detached.GetInfoLen(), 0u);
    EXPECT_EQ(TConfirmData::GetHeadLen(), 10u);
}

TEST(EventsinkClient, CallsBeforeTheLibraryLoads) {
    EventsinkClient client;
    // Without the library the answer depends on the call: -10000 for the log level and the module
    // name, -1 for writing, for both counts and for a number that is no known call, such as 7.
    EXPECT_EQ(client.Call(EventsinkClient::kWriteLog, "x", 1, 0), -1);
    EXPECT_EQ(client.Call(EventsinkClient::kGetLogLevel, nullptr, 1, 0), -10000);
    EXPECT_EQ(client.Call(EventsinkClient::kRegModuleName, "m", 1, 0), -10000);
    EXPECT_EQ(client.Call(EventsinkClient::kGetLogMsgCount, nullptr, 1, 0), -1);
    EXPECT_EQ(client.Call(EventsinkClient::kGetLogErrorCount, nullptr, 1, 0), -1);
    EXPECT_EQ(client.Call(7, nullptr, 1, 0), -1);
    // The folder does not exist, so the first start fails. The start is tried once per client: the
    // second call answers 0 although no library was loaded, so 0 alone does not prove that logging
    // works.
    EXPECT_EQ(client.Call(EventsinkClient::kInitLog, "RkCoLog.ini", 1, 0, "/nonexistent-folder"), -1);
    EXPECT_EQ(client.Call(EventsinkClient::kInitLog, "RkCoLog.ini", 1, 0, "/nonexistent-folder"), 0)
        << "a second start does nothing";
}

TEST(EventsinkClient, LinesCarryTheThreadPrefixAndStartAndFinishRunOnce) {
    // Declared before the client, the folder is destroyed after it, so the library file and the
    // log are not removed while the client still exists.
    LogFolder folder;
    EventsinkClient client;
    client.SetModule(4711, folder.path);
    client.Print(0, "before %d", 1);  // logging not enabled: nothing
    ASSERT_EQ(client.Call(EventsinkClient::kInitLog, "RkCoLog.ini", 4711, 0), 0);
    // The repeated start reports success but writes nothing: the expected lines hold "starts
    // logging" once.
    EXPECT_EQ(client.Call(EventsinkClient::kInitLog, "RkCoLog.ini", 4711, 0), 0);
    EXPECT_EQ(client.Call(EventsinkClient::kRegModuleName, "Sockrelay", 4711, 0), 0);
    client.Enable();
    client.Print(3, "value=%d text=%s", 42, "abc");
    client.Print(101, "above 100 is not written");
    // A direct call bypasses Print, so its line has neither a level in brackets nor a thread
    // prefix, just "Sockrelay: raw".
    client.Call(EventsinkClient::kWriteLog, "raw", 4711, -1);
    EXPECT_EQ(client.Call(EventsinkClient::kGetLogLevel, nullptr, 4711, 0), 100) << "no settings file: every level";
    // The two are the value line and the raw line. The line at level 101 was dropped, and the
    // library's own lines about the module are not counted.
    EXPECT_EQ(client.Call(EventsinkClient::kGetLogMsgCount, nullptr, 4711, 0), 2);
    // Print cuts an overlong message: of these 2000 characters the log gets 999, as the expected
    // lines show.
    std::string longText(2000, 'y');
    client.Print(1, "%s", longText.c_str());
    EXPECT_EQ(client.Call(EventsinkClient::kFiniLog, nullptr, 4711, 0), 0);
    EXPECT_EQ(client.Call(EventsinkClient::kFiniLog, nullptr, 4711, 0), 0);
    // A write after the close is refused with -1, and "after" must not show up in the log.
    EXPECT_EQ(client.Call(EventsinkClient::kWriteLog, "after", 4711, 0), -1);

    char prefix[32];
    // Print is called on this same thread, so gettid gives the number it wrote. The ID is padded
    // with zeros to at least four digits: 42 would give " 0042> ".
    std::snprintf(prefix, sizeof prefix, " %04d> ", static_cast<int>(gettid()));
    const std::vector<std::string> expected = {
        "Eventsink: module 4711 starts logging with " + (folder.path / "RkCoLog.ini").string(),
        "Eventsink: module 4711 is Sockrelay",
        "Sockrelay(3)" + std::string(prefix) + "value=42 text=abc",
        "Sockrelay: raw",
        "Sockrelay(1)" + std::string(prefix) + std::string(999, 'y'),
        "Eventsink: the log is closed",
    };
    // Each line of the log starts with its time ("2016/03/05 09:07:01:042") and two blanks.
    std::vector<std::string> lines;
    std::istringstream log(ReadFile(folder.path / "RkCoLog.log"));
    // The time takes 23 characters and the blanks two, hence 25. A line no longer than that is
    // kept whole, so an unexpected short line still shows in the comparison.
    for (std::string line; std::getline(log, line);) lines.push_back(line.size() > 25 ? line.substr(25) : line);
    EXPECT_EQ(lines, expected);
}

namespace {

// Atomic because the timer's thread counts while the test's thread reads.
std::atomic<int> g_ticks{0};
int CountTick(void*) { return ++g_ticks; }

// A plain int is enough, since the test sets it before it creates the timer whose thread reads it.
int g_blockingSocket = -1;
std::atomic<bool> g_blockingTickStarted{false};
// The flag is raised before the wait, so the test knows the tick is running. The other end of the
// pair sends nothing, so the receive can end only by its 5000 ms time-out or by the cancel event.
int BlockingTick(void*) {
    g_blockingTickStarted = true;
    unsigned char byte;
    relay::RecvAll(g_blockingSocket, &byte, 1, 5000);
    return 0;
}

}  // namespace

TEST(TimerThread, FirstTickComesAtOnceThenEveryPeriod) {
    g_ticks = 0;
    CMyTimer timer;
    EXPECT_TRUE(timer.IsStarted());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_ticks.load(), 0) << "no ticks before a period is set";
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(timer.Start(100, CountTick));
    // The ten seconds only bound a failing run; normally the loop ends at the third tick.
    while (g_ticks.load() < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(g_ticks.load(), 3);
    // Three ticks span two periods: they come at about 0, 100 and 200 ms. The limit of 190 leaves
    // 10 ms for timer rounding, and there is no upper limit because a busy machine may be late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
    timer.Stop();
    // Read after Stop, so a tick that was still finishing is included. The 250 ms that follow
    // cover two whole periods, in which a timer still running would tick again.
    int after = g_ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(g_ticks.load(), after) << "no tick after Stop";
    EXPECT_EQ(timer.GetTickCount(), static_cast<uint32_t>(after));
}

TEST(TimerThread, StopsPromptlyDuringALongTickOnceWaitsAreCancelled) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    g_blockingSocket = pair[0];
    relay::CancelEvent& cancel = relay::TransferCancelEvent();
    ASSERT_TRUE(cancel.Create());
    // The event is shared by the transfers of the whole process. It is cleared before the timer
    // starts, since an event left set would end the tick's wait at once and the test would prove
    // nothing.
    cancel.Reset();
    g_blockingTickStarted = false;
    // Held by pointer so that the destruction can be started and timed at a chosen moment.
    auto timer = std::make_unique<CMyTimer>();
    ASSERT_TRUE(timer->Start(30000, BlockingTick));
    // The first tick comes at once and then waits on the socket.
    const auto started = std::chrono::steady_clock::now();
    while (!g_blockingTickStarted && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(g_blockingTickStarted) << "the first tick came";
    auto start = std::chrono::steady_clock::now();
    // The event has to be set before the timer is destroyed: otherwise the tick could sit in its
    // receive for up to 5000 ms. A limit of 1000 ms tells a cancelled wait from one that ran out.
    cancel.Set();
    timer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // The event stays set until it is reset, and later waits in this process would be cancelled
    // too.
    cancel.Reset();
    EXPECT_FALSE(cancel.IsSet());
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(SocketWaits, ReceiveTimesOutAndPartialTransfersAreCounted) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    unsigned char buffer[8] = {};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(relay::RecvAll(pair[0], buffer, 8, 200), 0u) << "nothing within the time-out";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));

    const unsigned char data[3] = {1, 2, 3};
    EXPECT_EQ(relay::SendAll(pair[1], data, 3, 200), 3u);
    ::shutdown(pair[1], SHUT_WR);
    // Eight bytes are asked for but three arrive before the end of the stream. The result is the
    // count received, not an error, so a caller must compare it with the size it wanted.
    EXPECT_EQ(relay::RecvAll(pair[0], buffer, 8, 200), 3u) << "the peer's end of stream ends the transfer";
    EXPECT_EQ(buffer[2], 3);
    ::close(pair[0]);
    ::close(pair[1]);
}

// A file received in place of another keeps that file's security: its
// permission bits and its group. A new file has the mode asked for under the
// umask, and a file the user makes read-only while it is being received is
// kept, with no temporary file left beside it.
TEST(PartFile, AReplacedFileKeepsItsModeAndGroupAndANewOneGetsTheModeAsked) {
    const auto folder = std::filesystem::temp_directory_path() / ("partmode_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto target = folder / "t.bin";
    // Empty when there is no other group the user may give a file; the group check below is then
    // skipped.
    const std::optional<gid_t> group = otherGivableGroup();
    // Commits only if the whole text was written, so a short write counts as a failure.
    auto commit = [](relay::PartFile& file, const std::string& text) {
        return ::write(file.Descriptor(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
               file.Commit();
    };
    // None of these modes is the 0644 passed to Open, so a match below can come only from the
    // replaced file.
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        std::ofstream(target) << "old";
        ASSERT_TRUE(setFileModeAndGroup(target, mode, group));
        relay::PartFile file;
        ASSERT_TRUE(file.Open(target, false, 0644));
        ASSERT_TRUE(commit(file, "new"));
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(fileModeOf(target), mode);
        if (group) {
            EXPECT_EQ(fileGroupOf(target), *group);
        }
    }
    // With the old file gone, the next Open makes a new one and the mode asked for counts.
    std::filesystem::remove(target);
    {
        const UmaskScope mask(027);
        relay::PartFile file;
        ASSERT_TRUE(file.Open(target, false, 0666));
        ASSERT_TRUE(commit(file, "made"));
        // 0666 without the bits of umask 027 is 0640. The 0600 below has none of those bits and
        // stays as it is.
        EXPECT_EQ(fileModeOf(target), 0640u);
        ASSERT_TRUE(file.Open(folder / "private.bin", false, 0600));
        ASSERT_TRUE(commit(file, "made"));
        EXPECT_EQ(fileModeOf(folder / "private.bin"), 0600u);
    }
    relay::PartFile file;
    ASSERT_TRUE(file.Open(target, false, 0644));
    // The file was writable at Open, so only a second look at Commit can notice the change.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    ASSERT_EQ(::write(file.Descriptor(), "late", 4), 4);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFile(target), "made");
    EXPECT_EQ(fileModeOf(target), 0444u);
    // The PartFile is still alive here, so the failed Commit itself must have removed the
    // temporary file, not the destructor.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"private.bin", "t.bin"}));
    std::filesystem::remove_all(folder);
}

TEST(PartFile, TargetChangesOnlyOnCommitAndNoTemporaryFileStays) {
    const auto folder = std::filesystem::temp_directory_path() / ("partfile_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "sub");
    const auto target = folder / "t.bin";
    const auto outside = folder / "sub" / "outside.bin";
    // Lists this folder only, so "sub" counts as one name whatever it holds. Directory order is
    // unspecified, hence the sort.
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    };
    auto write = [](relay::PartFile& file, const std::string& text) {
        return ::write(file.Descriptor(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    };
    std::ofstream(target) << "old";
    {
        relay::PartFile file;
        ASSERT_TRUE(file.Open(target, false, 0600));
        ASSERT_TRUE(write(file, "half"));
        // The three are "sub", "t.bin" and the temporary file.
        EXPECT_EQ(names().size(), 3u) << "the temporary file lies beside the target";
        EXPECT_EQ(ReadFile(target), "old");
    }
    EXPECT_EQ(ReadFile(target), "old") << "a file dropped before its commit leaves the target as it was";
    relay::PartFile file;
    ASSERT_TRUE(file.Open(target, false, 0600));
    ASSERT_TRUE(write(file, "new"));
    // Discard gives up the new content but not the object, which is opened again right after.
    file.Discard();
    EXPECT_EQ(ReadFile(target), "old");
    ASSERT_TRUE(file.Open(target, false, 0600));
    ASSERT_TRUE(write(file, "new"));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{"sub", "t.bin"}));

    // A link is replaced where it points only when links may be followed.
    std::ofstream(outside) << "outside";
    const auto link = folder / "link.bin";
    std::filesystem::create_symlink(outside, link);
    EXPECT_FALSE(file.Open(link, false, 0600));
    ASSERT_TRUE(file.Open(link, true, 0600));
    ASSERT_TRUE(write(file, "through"));
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(outside), "through");
    // A dangling link gets the missing file it names, made in that file's
    // folder, and stays a link.
    const auto dangling = folder / "dangling.bin";
    // The relative path counts from the folder of the link, not from the working directory of the
    // process.
    std::filesystem::create_symlink(std::filesystem::path("sub") / "made.bin", dangling);
    ASSERT_TRUE(file.Open(dangling, true, 0600));
    ASSERT_TRUE(write(file, "made"));
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(ReadFile(folder / "sub" / "made.bin"), "made");
    // A temporary file left beside the real target would lie in this folder, where names() does
    // not look.
    std::vector<std::string> inSub;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "sub"))
        inSub.push_back(entry.path().filename());
    std::sort(inSub.begin(), inSub.end());
    EXPECT_EQ(inSub, (std::vector<std::string>{"made.bin", "outside.bin"}));

    // The longest name a folder holds still gets its temporary file.
    const auto longName = folder / std::string(255, 'n');
    // 255 bytes is the usual limit for a file name on Linux, so a temporary name cannot be formed
    // by adding to the target's name. Nothing is written, and the commit still makes an empty
    // file.
    ASSERT_TRUE(file.Open(longName, false, 0600));
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(std::filesystem::is_regular_file(longName));
    std::filesystem::remove(longName);

    // A file the user made read-only is not replaced, also for root.
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read;
    std::filesystem::permissions(target, readOnly);
    EXPECT_FALSE(file.Open(target, false, 0600)) << "a read-only file";
    std::filesystem::permissions(outside, readOnly);
    EXPECT_FALSE(file.Open(link, true, 0600)) << "a link to a read-only file";
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, readOnly);
    EXPECT_EQ(ReadFile(outside), "through");
    // Writable again, so that "t.bin" used as a folder below is refused for being a file and not
    // for its mode.
    std::filesystem::permissions(target, readOnly | std::filesystem::perms::owner_write);

    // What cannot be replaced is refused at once.
    EXPECT_FALSE(file.Open(folder / "sub", true, 0600)) << "a folder";
    EXPECT_FALSE(file.Open(folder / "missing" / "x.bin", true, 0600)) << "a missing folder";
    EXPECT_FALSE(file.Open(target / "x.bin", true, 0600)) << "a file as folder";
    // The refused Opens left nothing to commit.
    EXPECT_FALSE(file.Commit()) << "nothing open";
    EXPECT_EQ(names(), (std::vector<std::string>{"dangling.bin", "link.bin", "sub", "t.bin"}));
    std::filesystem::remove_all(folder);
}
