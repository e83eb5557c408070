// Model download against the TCP test peer, from models uploaded by the
// model upload.
#include "TransferTestSupport.h"

#include "cloud/session/IniProfile.h"
#include "cloud/session/ModelDownload.h"
#include "cloud/session/ModelUpload.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Seconds since 1970. WritePackage is given it for the package files, and the downloaded copies
// must show it again as st_mtime. Lying well in the past, it can't be confused with the moment of
// the download.
constexpr int32_t kPackageTime = 1600000000;

// A file that can't be read by stat gives -1, so a missing file fails the comparison with
// kPackageTime instead of ending the test.
int64_t modificationTime(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
}

// The files below a folder, as relative paths with "/", with their bytes.
std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder) {
    // Folders are left out, so an empty one goes unnoticed; a folder that doesn't exist makes the
    // iterator throw. The sorted map lets a test compare a whole tree with one EXPECT_EQ.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).generic_string()] = readTestFile(entry.path());
        }
    }
    return files;
}

// Every test starts with a server model M1 that has no files yet. UploadPackage fills it through
// the real upload, Download brings it into the "work" folder, and Local names the result there.
class CModel_DownLoadTest : public TransferPeerFixture {
protected:
    void SetUp() override {
        TransferPeerFixture::SetUp();
        AddServerModel("M1");
        // The empty last part gives the path a closing separator. The messages below are matched
        // as plain concatenations such as m_work + "..", so it has to be there.
        m_work = (m_folder / "work" / "").string();
    }

    void UploadPackage(const PackageFiles& package, const std::string& name) {
        // The yes is for the overwrite question, which comes when the model already has an upload.
        m_prompts->queueAnswer(platform::IDYES);
        m_prompts->queueFileName(platform::utf8ToWide(WritePackage(m_folder / name, package, kPackageTime).string()));
        // A failed ASSERT here only leaves this helper; the calling test goes on and fails at its
        // own checks.
        ASSERT_EQ(UpLoadModelFromPubFile(nullptr, ServerModel("M1")), 1);
        // Takes away the upload's summary, so that later message checks see nothing but the
        // download's.
        TakeMessages();
    }
    int32_t Download() { return DownloadModelToFolder(m_work, ServerModel("M1")); }
    std::filesystem::path Local(const std::string& name) const { return m_folder / "work" / "M1" / name; }
    // File ids are made during the upload, so a test can only learn them from the row. Ask before
    // changing FileName, because the name is the key of this query.
    std::string FileIdOf(const std::string& fileName) {
        return ServerValue("select FileID from RkSn_Model_Files where FileName = '" + fileName + "'");
    }

    std::string m_work;
    // The leading 0 stands for a package with one whole model file, where the sliced package below
    // has 1. The last two members say that there are no sub-models.
    const PackageFiles m_oneFile{0, {{"main.hvp", "hvp bytes"}, {"main.bmp", "bmp bytes"}}, "", 0};
};

TEST_F(CModel_DownLoadTest, AnUploadedPackageComesBackWithTimesAndVersions) {
    UploadPackage(m_oneFile, "pkg");
    ASSERT_EQ(Download(), 1);
    EXPECT_TRUE(TakeMessages().empty());
    std::map<std::string, std::string> expected = m_oneFile.files;
    const std::map<std::string, std::string> local = filesBelow(m_folder / "work" / "M1");
    // local.ver is expected with whatever it holds, as its entries are checked further down. If it
    // is absent, the expected map still has the key and the comparison fails without at()
    // throwing.
    expected["local.ver"] = local.count("local.ver") ? local.at("local.ver") : "";
    EXPECT_EQ(local, expected);
    EXPECT_EQ(modificationTime(Local("main.hvp")), kPackageTime);
    EXPECT_EQ(modificationTime(Local("main.bmp")), kPackageTime);

    CIniProfile versions;
    versions.SetFile(Local("local.ver").string());
    for (const auto& [name, bytes] : m_oneFile.files) {
        int32_t version = 0;
        std::string crc;
        // local.ver has one section per file id, not per file name. The start values 0 and ""
        // differ from the expected ones, so an entry that isn't read can't pass.
        versions.ReadInt(FileIdOf(name), "Version", version);
        versions.ReadString(FileIdOf(name), "CRC", crc);
        EXPECT_EQ(version, 1) << name;
        EXPECT_EQ(crc, Crc32Text(bytes)) << name;
    }
}

TEST_F(CModel_DownLoadTest, OnlyMissingOrChangedFilesAreFetchedAgain) {
    UploadPackage(m_oneFile, "pkg");
    ASSERT_EQ(Download(), 1);
    const std::string hvpId = FileIdOf("main.hvp");
    // The store's copy changes behind the rows: nothing may be fetched.
    writeTestFile(StoreFile("QSN\\P1\\M1\\Model\\0\\" + hvpId + ".dat"), "store copy");
    // Version and CRC in local.ver still equal the row, and the local file exists, so the changed
    // store content stays unseen.
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(readTestFile(Local("main.hvp")), "hvp bytes");

    std::filesystem::remove(Local("main.hvp"));
    // A missing local file is fetched although its local.ver entry is current. Getting "store
    // copy" proves that the bytes came from the store this time.
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(readTestFile(Local("main.hvp")), "store copy");

    writeTestFile(StoreFile("QSN\\P1\\M1\\Model\\0\\" + hvpId + ".dat"), "version 2!");
    // Only Version moves here while the CRC in the row stays, so the version alone must be enough
    // to cause a fetch.
    ServerExecute("update RkSn_Model_Files set Version = 2 where FileID = '" + hvpId + "'");
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(readTestFile(Local("main.hvp")), "version 2!");

    writeTestFile(StoreFile("QSN\\P1\\M1\\Model\\0\\" + hvpId + ".dat"), "other crc!");
    // Now the reverse: Version stays 2 and only the CRC text differs from the one noted in
    // local.ver.
    ServerExecute("update RkSn_Model_Files set FileCrcCode = 'ffffffff' where FileID = '" + hvpId + "'");
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(readTestFile(Local("main.hvp")), "other crc!");
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(CModel_DownLoadTest, SlicesArriveInTheirSubfolders) {
    UploadPackage({1, {{"main.hvps/a.hvbx", "a"}, {"main.hvps/d1/d2/b.hvbx", "b"}, {"main.bmp", "bmp"}}, "", 0},
                  "sliced");
    ASSERT_EQ(Download(), 1);
    const std::map<std::string, std::string> local = filesBelow(m_folder / "work" / "M1");
    // at() throws when the key is missing, which gtest reports as a failure of this test. The
    // server keeps slice names with backslashes, and the download has to turn them into real
    // subfolders.
    EXPECT_EQ(local.at("main.hvps/a.hvbx"), "a");
    EXPECT_EQ(local.at("main.hvps/d1/d2/b.hvbx"), "b");
    EXPECT_EQ(local.at("main.bmp"), "bmp");
    EXPECT_EQ(local.count("main.hvp"), 0u);
}

TEST_F(CModel_DownLoadTest, ServerNamesThatLeaveTheModelFolderAreRefused) {
    UploadPackage(m_oneFile, "pkg");
    const std::string hvpId = FileIdOf("main.hvp");
    // The names cover steps upward with either separator, absolute paths, a drive letter, an empty
    // part (a\\b), a "." part and the empty name.
    for (const char* name : {"..\\..\\evil", "../evil", "/tmp/evil", "\\evil", "C:\\evil", "a\\\\b", "main.hvps\\.\\x",
                             ""}) {
        SCOPED_TRACE(name);
        ServerExecute("update RkSn_Model_Files set FileName = '" + std::string(name) + "' where FileID = '" + hvpId +
                      "'");
        // With the folder gone, main.bmp has to be fetched again in each round, which shows that
        // one refused name doesn't stop the other files.
        std::filesystem::remove_all(m_folder / "work");
        EXPECT_EQ(Download(), 0);
        const std::vector<std::string> messages = TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "下载文件" + (m_folder / "work" / "M1" / "").string() + name + "失败!");
        // local.ver is compared with itself, so what counts is that exactly these two files exist.
        EXPECT_EQ(filesBelow(m_folder / "work"), (std::map<std::string, std::string>{{"M1/main.bmp", "bmp bytes"},
                                                                                     {"M1/local.ver", readTestFile(Local("local.ver"))}}));
        // From work/M1, two steps up lead to the test folder, so "..\..\evil" would land here.
        EXPECT_FALSE(std::filesystem::exists(m_folder / "evil"));
    }
    // A model id that is no plain name is refused before anything is made.
    RkSn_ModelRec model = ServerModel("M1");
    // Joined to the work folder, ".." would mean its parent. The message names that path and not a
    // missing row, so the id is refused first.
    SetInfoText(model.ModelID, "..");
    EXPECT_EQ(DownloadModelToFolder(m_work, model), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"下载文件" + m_work + "..失败!"});
}

TEST_F(CModel_DownLoadTest, ThumbnailWithoutRowOrStoreFile) {
    UploadPackage(m_oneFile, "pkg");
    // A thumbnail that cannot be fetched is reported and the model file still comes.
    std::filesystem::remove(StoreFile("QSN\\P1\\M1\\Model\\1\\" + FileIdOf("main.bmp") + ".dat"));
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"下载文件" + Local("main.bmp").string() + "失败!"});
    EXPECT_EQ(readTestFile(Local("main.hvp")), "hvp bytes");

    // The model dialog's thumbnail: a file id without a row gives 1 and no file.
    CModel_DownLoad download;
    download.m_strModelID = "M1";
    std::string path;
    const std::string snapFolder = (m_folder / "snap" / "").string();
    // The result 1 doesn't prove that a thumbnail exists: the path is filled in either way, and a
    // caller has to look for the file itself.
    EXPECT_EQ(download.DownloadSnapBmp(snapFolder, "{NO-ROW}", path), 1);
    EXPECT_EQ(path, snapFolder + "{NO-ROW}.bmp");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(download.DownloadSnapBmp(snapFolder, "..\\x", path), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"下载文件" + snapFolder + "..\\x.bmp失败!"});
}

TEST_F(CModel_DownLoadTest, ACutOrDroppedTransferFailsAndKeepsTheOlderFile) {
    // A model file of several reply packets, downloaded once whole.
    std::string older(3 << 20, '\0');
    // Varied bytes make a lost or shifted packet visible; a buffer of zeros would hide it.
    for (std::size_t i = 0; i < older.size(); ++i) older[i] = static_cast<char>((i * 2654435761u) >> 13);
    UploadPackage({0, {{"main.hvp", older}, {"main.bmp", "bmp bytes"}}, "", 0}, "pkg");
    ASSERT_EQ(Download(), 1);
    ASSERT_EQ(readTestFile(Local("main.hvp")), older);
    const std::map<std::string, std::string> before = filesBelow(m_folder / "work");

    // A newer version on the server, then replies that stop short of it.
    std::string newer = older;
    // The length stays the same and the change lies at the very start, so even the first part of
    // the new file would spoil the older one if it were written over it.
    newer[5] ^= 0x55;
    const std::string hvpId = FileIdOf("main.hvp");
    writeTestFile(StoreFile("QSN\\P1\\M1\\Model\\0\\" + hvpId + ".dat"), newer);
    ServerExecute("update RkSn_Model_Files set Version = 2 where FileID = '" + hvpId + "'");

    enum class Cut { EndEarly, DropInsteadOfReply, DropMidTransfer };
    const struct {
        const char* what;
        Cut cut;
    } cases[] = {{"the reply ends after its first megabyte", Cut::EndEarly},
                 {"the connection drops instead of a reply", Cut::DropInsteadOfReply},
                 {"the connection drops after the first megabyte", Cut::DropMidTransfer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set by the peer's handler and polled by the dropper thread, hence atomic.
        std::atomic<bool> partSent{false};
        m_peer->SetHandler(collabtest::CollabTestPeer::LoginHandler(7, "", [&](const collabtest::PeerRequest& r) {
            collabtest::PeerReply reply;
            // Requests that the file store doesn't answer go on to the SQL engine, so the row
            // queries work normally in all three cases.
            if (!m_store->Answer(r, reply)) return netcalltest::AnswerNetCallRequest(*m_engine, r);
            // Only a long reply is cut. Replies of one or two packets pass whole.
            if (r.MsgId() != 101 || reply.packets.size() <= 2) return reply;
            switch (c.cut) {
            // The closing end is still sent, so the client sees an orderly finish with too few
            // bytes.
            case Cut::EndEarly: reply.packets.resize(2); break;
            case Cut::DropInsteadOfReply: reply.closeInstead = true; break;
            case Cut::DropMidTransfer:
                reply.packets.resize(2);
                // Without the end the client keeps waiting for more, until the dropper closes the
                // connection.
                reply.sendEnd = false;
                partSent = true;
                break;
            }
            return reply;
        }));
        std::thread dropper;
        if (c.cut == Cut::DropMidTransfer) {
            dropper = std::thread([&] {
                // Waits at most 500 times 10 ms, about 5 seconds, so the thread ends even if the
                // file is never requested.
                for (int i = 0; i < 500 && !partSent; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // partSent is set before the handler returns its reply, so the pause gives the two
                // packets time to go out before the drop.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                m_peer->DropConnections();
            });
        }
        EXPECT_EQ(Download(), 0);
        // The thread uses partSent by reference and must end before this round does; destroying a
        // joinable std::thread would terminate the program.
        if (dropper.joinable()) dropper.join();
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{"下载文件" + Local("main.hvp").string() + "失败!"});
        // The older file stays whole and nothing half-written lies beside it.
        EXPECT_EQ(filesBelow(m_folder / "work"), before);
    }

    // A whole reply afterwards brings the newer version, byte for byte.
    m_peer->SetHandler(collabtest::CollabTestPeer::LoginHandler(7, "", [&](const collabtest::PeerRequest& r) {
        collabtest::PeerReply reply;
        return m_store->Answer(r, reply) ? reply : netcalltest::AnswerNetCallRequest(*m_engine, r);
    }));
    ASSERT_EQ(Download(), 1);
    EXPECT_TRUE(TakeMessages().empty());
    // EXPECT_TRUE with == keeps a failure from printing two texts of 3 MiB each.
    EXPECT_TRUE(readTestFile(Local("main.hvp")) == newer);
}

TEST_F(CModel_DownLoadTest, AModelWithoutRowIsReported) {
    RkSn_ModelRec model{};
    SetInfoText(model.ModelID, "M9");
    // The fixture only adds M1, so the row lookup for M9 finds nothing and the download ends
    // there.
    EXPECT_EQ(DownloadModelToFolder(m_work, model), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"读入服务器“模型基本信息”错误 !"});
}

}  // namespace
