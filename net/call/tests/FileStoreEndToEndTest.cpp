// The file, folder and id-file requests over the real TCP transport to the
// test peer's file store, with the server type configured as "WEB_IIS":
// these requests go over TCP all the same.
#include "LinkrelayTestSupport.h"

#include "net/call/BqsFile.h"
#include "net/call/BqsFolder.h"
#include "net/call/BqsIdFile.h"
#include "net/call/BqsServer.h"
#include "net/call/NetCallTransport.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "net/call/tests/support/PeerFileStore.h"
#include "net/tcp/tests/support/CollabTestPeer.h"
#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

using namespace netcalltest;

// Fixture in which a test peer answers the requests from a real file store on disk. The peer is
// given a reference to the engine and a raw pointer to the store, so both must outlive it.
class FileStoreEndToEndTest : public ::testing::Test {
protected:
    // The order matters: the ini file is on disk before SetModuleFolder names its folder, and the
    // engine and store exist before the peer that works on them starts.
    void SetUp() override {
        std::filesystem::create_directories(m_scratch.path() / "module");
        std::filesystem::create_directories(m_scratch.path() / "local");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anything can look for the file.
        std::ofstream(m_scratch.path() / "module" / "Sockrelay.ini") << "[Basic]\nServerType=WEB_IIS\n";
        linkrelay::ResetTransports();
        linkrelay::SetModuleFolder(m_scratch.path() / "module");
        CBqsServer::ResetState();
        m_engine = std::make_unique<PeerSqlEngine>(m_scratch.text("server.db3"));
        m_store = std::make_unique<PeerFileStore>(m_scratch.path() / "store");
        // When this assertion fails, GoogleTest skips the test body but still runs TearDown, so
        // TearDown must cope with a peer that did not start.
        ASSERT_TRUE(StartLoggedInPeer(m_peer, *m_engine, m_store.get()));
    }

    // The peer stops before the client layer is reset, and both steps come before the members are
    // destroyed, while the engine and store are still there.
    void TearDown() override {
        m_peer.Stop();
        ResetNetCallLayer();
    }

    // The bytes of the name are passed on unchanged, so a GBK name stays GBK text here and needs
    // pathFromGbk before it is used as a path.
    std::string Local(const std::string& name) const { return m_scratch.text("local/" + name); }

    // The message ids the peer received after the login.
    std::set<uint32_t> ReceivedIds() const {
        // A set drops repeats, so tests compare which kinds of request arrived and not how many.
        // Requests with id 0 are left out.
        std::set<uint32_t> ids;
        for (const collabtest::PeerRequest& r : m_peer.Requests()) {
            if (r.MsgId() != 0) ids.insert(r.MsgId());
        }
        return ids;
    }

    // Members are destroyed in reverse order: the peer first, then the store and the engine it
    // uses, and last the scratch folder that holds their files.
    ScratchFolder m_scratch;
    std::unique_ptr<PeerSqlEngine> m_engine;
    std::unique_ptr<PeerFileStore> m_store;
    collabtest::CollabTestPeer m_peer;
};

namespace {

// Bytes of every value, long enough to travel in several packets.
std::string ModelBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The shift comes before the cut to one byte, which gives 0, 221, 187, 153 for the first four
    // bytes (1 * 7919 >> 3 is 989, and 989 - 768 is 221). The pattern repeats after 2048 bytes and
    // starts with a zero byte, so code that takes the data for a C string would be caught at once.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

}  // namespace

TEST_F(FileStoreEndToEndTest, WholeFilesGoUpComeDownAndAreDeleted) {
    // The 17 extra bytes make 3145745 in all, so the last piece is a short one for block sizes
    // that divide a megabyte.
    const std::string model = ModelBytes(3 * 1024 * 1024 + 17);
    writeFileBytes(Local("model.dat"), model);
    const char* serverName = "QSN\\P1\\Model\\7\\model.dat";

    ASSERT_EQ(CBqsFile::UpLoadFileToServer(Local("model.dat").c_str(), serverName), 0);
    EXPECT_EQ(readFileBytes(m_store->PathOf(serverName)), model);
    ASSERT_EQ(CBqsFile::DownLoadServerFile(Local("back.dat").c_str(), serverName), 0);
    EXPECT_EQ(readFileBytes(Local("back.dat")), model);

    CJoinbaseSvrFileInfo info;
    // Mind the return values: GetFileInfor answers 1 for a file it found and 0 for none, while
    // upload, download and delete answer 0 for success.
    ASSERT_EQ(CBqsFile::GetFileInfor(serverName, &info), 1);
    EXPECT_EQ(info.FileSize(), model.size());
    EXPECT_EQ(info.IsFolder(), 0);
    EXPECT_GT(info.WriteTime(), 0);

    EXPECT_EQ(CBqsFile::DeleteServerFile(serverName), 0);
    EXPECT_FALSE(std::filesystem::exists(m_store->PathOf(serverName)));
    // Deleting a file that is already gone is reported as 1, so callers can tell it from a
    // deletion that took place.
    EXPECT_EQ(CBqsFile::DeleteServerFile(serverName), 1);
    EXPECT_EQ(CBqsFile::GetFileInfor(serverName, &info), 0);

    // Refused downloads leave no local file, also one that was there before.
    EXPECT_EQ(CBqsFile::DownLoadServerFile(Local("back.dat").c_str(), serverName), 2);
    EXPECT_FALSE(std::filesystem::exists(Local("back.dat")));
    writeFileBytes(Local("other.dat"), "old");
    // The cause differs from the one above: a name that leads out of the store gives 1, a missing
    // file gives 2. The local file goes in both cases.
    EXPECT_EQ(CBqsFile::DownLoadServerFile(Local("other.dat").c_str(), "..\\outside.dat"), 1);
    EXPECT_FALSE(std::filesystem::exists(Local("other.dat")));

    // A missing local file fails in the transport, before anything is sent.
    const std::size_t before = m_peer.Requests().size();
    EXPECT_EQ(CBqsFile::UpLoadFileToServer(Local("missing.dat").c_str(), serverName), -1);
    EXPECT_EQ(m_peer.Requests().size(), before);
    // The comparison is exact, so a further kind of request fails the test just as a missing one
    // does.
    EXPECT_EQ(ReceivedIds(), (std::set<uint32_t>{100, 101, 700, 6007}));
}

TEST_F(FileStoreEndToEndTest, FilesOfOddNamesAndEdgeSizesGoUpAndComeDownOrAreRefusedClearly) {
    // Local and server names with Chinese characters (the last one ends in
    // the byte of a backslash in GBK), blanks and both kinds of quotes.
    const std::string odd = "模型 文件 'a' \"b\" 嘰";
    const std::string local = Local(odd + ".dat");
    const std::string serverName = "QSN\\项目 一\\" + odd + ".dat";
    // 70000 bytes are more than a 16-bit length can count (65535), so a length cut to 16 bits
    // would show.
    const std::string model = ModelBytes(70000);
    // The wrapper takes GBK text, but the test's own file access needs the converted path; without
    // the conversion the two would look for different file names.
    writeFileBytes(platform::pathFromGbk(local), model);
    ASSERT_EQ(CBqsFile::UpLoadFileToServer(local.c_str(), serverName.c_str()), 0);
    EXPECT_EQ(readFileBytes(m_store->PathOf(serverName)), model);
    const std::string back = Local(odd + " back.dat");
    ASSERT_EQ(CBqsFile::DownLoadServerFile(back.c_str(), serverName.c_str()), 0);
    EXPECT_EQ(readFileBytes(platform::pathFromGbk(back)), model);

    // An empty file goes up as an empty file.
    const std::string empty = Local(odd + " empty.dat");
    const std::string emptyOnServer = "QSN\\" + odd + " empty.dat";
    writeFileBytes(platform::pathFromGbk(empty), "");
    ASSERT_EQ(CBqsFile::UpLoadFileToServer(empty.c_str(), emptyOnServer.c_str()), 0);
    // This has to be an ASSERT: file_size throws for a missing file, which would hide the plain
    // failure.
    ASSERT_TRUE(std::filesystem::exists(m_store->PathOf(emptyOnServer)));
    EXPECT_EQ(std::filesystem::file_size(m_store->PathOf(emptyOnServer)), 0u);
    // ... and comes down as an empty file, also over an older local file.
    const std::string emptyBack = Local(odd + " empty back.dat");
    // The older content is longer than the new, so a download that did not truncate the file would
    // leave a size above 0.
    writeFileBytes(platform::pathFromGbk(emptyBack), "older content");
    EXPECT_EQ(CBqsFile::DownLoadServerFile(emptyBack.c_str(), emptyOnServer.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(platform::pathFromGbk(emptyBack)));
    EXPECT_EQ(std::filesystem::file_size(platform::pathFromGbk(emptyBack)), 0u);

    // A local file longer than the 32-bit length fields can declare is
    // refused before anything is sent, and the server's file stays.
    const std::string huge = Local(odd + " huge.dat");
    writeFileBytes(platform::pathFromGbk(huge), "");
    // The size is 4294967297 bytes, which would become 1 if it were cut to 32 bits. Growing the
    // file this way writes no data, so it takes little space where the file system supports holes.
    std::filesystem::resize_file(platform::pathFromGbk(huge), (std::uintmax_t{1} << 32) + 1);
    const std::size_t before = m_peer.Requests().size();
    EXPECT_EQ(CBqsFile::UpLoadFileToServer(huge.c_str(), serverName.c_str()), -1);
    EXPECT_EQ(m_peer.Requests().size(), before);
    // The refused upload named the file stored at the start of the test, so its unchanged bytes
    // show that the server's copy was neither truncated nor replaced.
    EXPECT_EQ(readFileBytes(m_store->PathOf(serverName)), model);
    std::filesystem::remove(platform::pathFromGbk(huge));
}

TEST_F(FileStoreEndToEndTest, IdFilesGoUpAreCopiedAndComeDown) {
    const std::string bytes = ModelBytes(70000);
    writeFileBytes(Local("slice.bin"), bytes);
    ASSERT_EQ(CBqsIdFile::UpLoadFileToServerByFileID(Local("slice.bin").c_str(), "Model", 1234567), 0);
    EXPECT_EQ(readFileBytes(m_store->IdFilePath("Model", 1234567)), bytes);
    EXPECT_EQ(CBqsIdFile::IsIdFileExist("Model", 1234567), 1);
    EXPECT_EQ(CBqsIdFile::IsIdFileExist("Model", 7), 0);

    // The argument order differs from the other calls: here the number comes before the folder
    // name, first for the source and then for the target.
    ASSERT_EQ(CBqsIdFile::CopyIdFile(1234567, "Model", 2, "Backup"), 0);
    EXPECT_EQ(CBqsIdFile::CopyIdFile(99, "Model", 3, "Backup"), 2) << "the server's cause";
    // The copy is fetched and not the original, so equal bytes prove that the server copied the
    // content under the new number.
    ASSERT_EQ(CBqsIdFile::DownLoadServerFileByFileID(Local("copy.bin").c_str(), "Backup", 2), 0);
    EXPECT_EQ(readFileBytes(Local("copy.bin")), bytes);

    EXPECT_EQ(CBqsIdFile::DeleteServerFileByFileID("Backup", 2), 0);
    EXPECT_EQ(CBqsIdFile::IsIdFileExist("Backup", 2), 0);
    // copy.bin is still there from the download above, so the check below shows that a refused
    // download removes an older local file here too.
    EXPECT_EQ(CBqsIdFile::DownLoadServerFileByFileID(Local("copy.bin").c_str(), "Backup", 2), 2);
    EXPECT_FALSE(std::filesystem::exists(Local("copy.bin")));
    EXPECT_EQ(ReceivedIds(), (std::set<uint32_t>{130, 131, 140, 150, 730}));
}

TEST_F(FileStoreEndToEndTest, FoldersListCopyAndRename) {
    ASSERT_EQ(CBqsFolder::NewOneFolder("QSN\\P1\\Docs"), 1);
    ASSERT_EQ(CBqsFolder::NewOneFolder("QSN\\P1\\Model"), 1);
    // The contents have different lengths (5, 5000 and 6 bytes), so a size alone tells which file
    // a list entry stands for.
    const std::pair<const char*, std::string> files[] = {
        {"a.txt", "alpha"}, {"b.dwg", std::string(5000, 'b')}, {"c.txt", "gamma!"}};
    for (const auto& [name, content] : files) {
        writeFileBytes(Local(name), content);
        ASSERT_EQ(CBqsFile::UpLoadFileToServer(Local(name).c_str(), (std::string("QSN\\P1\\") + name).c_str()), 0);
    }

    int count = -1;
    // The call hands over an array that the caller must free with delete[], hence the unique_ptr
    // of an array type. The number of entries comes back in count.
    std::unique_ptr<CJoinbaseSvrFileInfo[]> all(CBqsFolder::GetFilesInFolder("QSN\\P1", count, 0));
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(count, 3);
    // The sizes are checked by position, so the list has to come in the order a.txt, b.dwg, c.txt.
    EXPECT_EQ(all[0].FileSize(), 5u);
    EXPECT_EQ(all[1].FileSize(), 5000u);
    EXPECT_EQ(all[2].FileSize(), 6u);
    std::unique_ptr<CJoinbaseSvrFileInfo[]> texts(CBqsFolder::GetMatchFilesInFolder("QSN\\P1", "*.txt", count, 0));
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(count, 2);
    // Only Docs and Model count here; the three files beside them are not listed as folders.
    std::unique_ptr<CJoinbaseSvrFolderInfo[]> folders(CBqsFolder::GetChildFolderInfo(count, "QSN\\P1"));
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(folders[0].bytes), "Docs");

    EXPECT_EQ(CBqsFile::CopyOneFile("QSN\\P1\\a.txt", "QSN\\P1\\Docs\\a.txt"), 1);
    EXPECT_EQ(readFileBytes(m_store->PathOf("QSN\\P1\\Docs\\a.txt")), "alpha");
    // A rename can move a file into another folder. Docs then holds a.txt and c.txt, and both move
    // along when the folder is renamed below.
    EXPECT_EQ(CBqsFile::RenOneFile("QSN\\P1\\c.txt", "QSN\\P1\\Docs\\c.txt"), 1);
    EXPECT_EQ(CBqsFolder::RenOneFolder("QSN\\P1\\Docs", "QSN\\P1\\Papers"), 1);
    EXPECT_EQ(readFileBytes(m_store->PathOf("QSN\\P1\\Papers\\c.txt")), "gamma!");
    // Papers still holds two files, so this shows that a folder is deleted with its content. The
    // second call finds nothing and answers 0.
    EXPECT_EQ(CBqsFolder::DelOneFolder("QSN\\P1\\Papers"), 1);
    EXPECT_EQ(CBqsFolder::DelOneFolder("QSN\\P1\\Papers"), 0);
    // The value 42 is a marker: for a folder without children the call returns null and leaves
    // count alone, so callers must test the pointer and not the count.
    count = 42;
    EXPECT_EQ(CBqsFolder::GetChildFolderInfo(count, "QSN\\P1\\Model"), nullptr);
    EXPECT_EQ(count, 42);
}

TEST_F(FileStoreEndToEndTest, ExtendedInformationOfAFullBlock) {
    const std::string block = ModelBytes(CBqsFileEx::kMaxExtInfo);
    // No file of this name is uploaded in this test; the block is kept under the name and the
    // number 9 all the same.
    ASSERT_EQ(CBqsFileEx::SetFileExtInfo("QSN\\a.dat", 9, CBqsFileEx::kMaxExtInfo,
                                         reinterpret_cast<const unsigned char*>(block.data())),
              1);
    // The read call takes no buffer size, so the buffer must have room for the largest block.
    std::string read(CBqsFileEx::kMaxExtInfo, '\0');
    int length = 0;
    ASSERT_EQ(CBqsFileEx::GetFileExtInfo("QSN\\a.dat", 9, length, reinterpret_cast<unsigned char*>(read.data())), 1);
    EXPECT_EQ(length, CBqsFileEx::kMaxExtInfo);
    EXPECT_EQ(read, block);

    writeFileBytes(Local("note.txt"), "a note");
    ASSERT_EQ(CBqsFileEx::UpLoadFileToExtInfo(Local("note.txt"), "QSN\\a.dat", 1), 1);
    ASSERT_EQ(CBqsFileEx::GetFileExtInfo("QSN\\a.dat", 1, length, reinterpret_cast<unsigned char*>(read.data())), 1);
    // The buffer still holds the rest of the full block read before, so only the first length
    // bytes, 6 here, belong to the note.
    EXPECT_EQ(read.substr(0, static_cast<std::size_t>(length)), "a note");
    ASSERT_EQ(CBqsFileEx::UpLoadFileToExtInfo(Local("missing.txt"), "QSN\\a.dat", 1), 1);
    EXPECT_EQ(CBqsFileEx::GetFileExtInfo("QSN\\a.dat", 1, length, reinterpret_cast<unsigned char*>(read.data())), 0)
        << "a missing local file cleared the block";
    EXPECT_EQ(length, 0);
}
