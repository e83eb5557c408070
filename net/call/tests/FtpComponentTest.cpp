// The FTP wrapper with the FTP component module that ships (loaded from the
// program's folder) against a real FTP server on loopback, the failure
// reports going to the scripted transport's server log.
#include "NetCallTestSupport.h"

#include "net/call/BqsFtp.h"
#include "net/call/BqsServer.h"
#include "net/call/ComponentModules.h"
#include "net/call/tests/support/LoopbackFtpServer.h"
#include "net/call/vivudev/CurlFtpComponent.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/tests/FileModeChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

using namespace netcalltest;

class FtpComponentTest : public ServerLogFixture {
protected:
    void SetUp() override {
        ServerLogFixture::SetUp();
        linkrelay::ResetComponents();
        std::filesystem::create_directories(m_scratch.path() / "local");
        m_server = std::make_unique<LoopbackFtpServer>(m_scratch.path() / "ftproot");
        std::string error;
        ASSERT_TRUE(m_server->Start(&error)) << error;
    }
    void TearDown() override {
        m_server.reset();
        ServerLogFixture::TearDown();
    }

    // A new server on the same root that behaves as `options` say.
    void Restart(LoopbackFtpServer::Options options) {
        m_server = std::make_unique<LoopbackFtpServer>(m_scratch.path() / "ftproot", options);
        std::string error;
        ASSERT_TRUE(m_server->Start(&error)) << error;
    }

    // Runs `transfer` on another thread, kills the server once `started`
    // says the data is flowing, and answers the transfer's result.
    int32_t CutShort(const std::function<int32_t()>& transfer, const std::function<bool()>& started) {
        std::atomic<int32_t> result{-1};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = transfer();
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && !started() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const bool cut = !done;
        m_server->Kill();
        worker.join();
        EXPECT_TRUE(cut) << "the transfer ended before the server was killed";
        return result;
    }

    int32_t LogIn(CBqsFtp& ftp, const std::string& password = LoopbackFtpServer::kPassword) {
        return ftp.FtpLogin("127.0.0.1", LoopbackFtpServer::kUser, password, static_cast<int16_t>(m_server->Port()));
    }
    // A local path as GBK text, as the wrapper takes it.
    std::string Local(const std::string& gbkName) const { return m_scratch.text("local/") + gbkName; }
    // A server file as the FTP server keeps it (GBK text in, the UTF-8 name on disk).
    std::filesystem::path OnServer(const std::string& gbkPath) const {
        return m_server->Root() / platform::pathFromGbk(gbkPath);
    }

    std::unique_ptr<LoopbackFtpServer> m_server;
};

TEST_F(FtpComponentTest, LoginChecksTheCredentials) {
    CBqsFtp ftp;
    EXPECT_EQ(LogIn(ftp, "wrong"), 67) << "login denied";
    writeFileBytes(Local("a.txt"), "a");
    EXPECT_EQ(ftp.AddUploadFile(Local("a.txt"), "\\a.txt"), CurlFtpComponent::kNotLoggedIn);
    EXPECT_EQ(LogIn(ftp), 0);
    EXPECT_EQ(ftp.FtpLogout(), 0);
    EXPECT_EQ(ftp.DeleteServerFile("\\a.txt"), CurlFtpComponent::kNotLoggedIn) << "logged out";
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpDelFile Fail \\a.txt"});

    CBqsFtp unreachable;
    EXPECT_EQ(unreachable.FtpLogin("127.0.0.1", "u", "p", static_cast<int16_t>(webrelaytest::RefusingPort())), 7)
        << "could not connect";
}

TEST_F(FtpComponentTest, TlsRequiredBySettingRefusesAPlainServer) {
    platform::SettingsStore store = platform::SettingsStore::user();
    ASSERT_TRUE(store.setNumber(L"ViVuDev\\Ftp", L"RequireTls", 1));
    CBqsFtp ftp;
    EXPECT_EQ(LogIn(ftp), 64) << "TLS was required but the server offers none";
    ASSERT_TRUE(store.setNumber(L"ViVuDev\\Ftp", L"RequireTls", 0));
    EXPECT_EQ(LogIn(ftp), 0) << "TLS is used when offered, plain otherwise";
}

TEST_F(FtpComponentTest, BatchTransfersCopiesRenamesAndDeletes) {
    CBqsFtp ftp;
    ASSERT_EQ(LogIn(ftp), 0);
    const std::string big(300000, 'm');
    const std::string names[] = {"a.dat", "模型.dat", "c.dat"};
    const std::string server[] = {"\\QSN\\P1\\a.dat", "\\QSN\\P1\\模型.dat", "\\QSN\\P2\\c.dat"};
    for (int i = 0; i < 3; ++i) {
        writeFileBytes(platform::pathFromGbk(Local(names[i])), big + std::to_string(i));
        EXPECT_EQ(ftp.AddUploadFile(Local(names[i]), server[i]), 0);
    }
    int32_t count = -1;
    ASSERT_EQ(ftp.UploadFile(0, count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(readFileBytes(OnServer("QSN/P1/a.dat")) == big + "0");
    EXPECT_TRUE(readFileBytes(OnServer("QSN/P1/模型.dat")) == big + "1") << "names reach the server as UTF-8";
    EXPECT_EQ(ftp.IsOperatorFileSuc(Local(names[2])), 1);
    EXPECT_TRUE(TakeServerLog().empty());

    // Download over an older local file; nothing else is left in the folder.
    writeFileBytes(Local("back.dat"), "older");
    ASSERT_EQ(ftp.DownloadOneFile(Local("back.dat"), "\\QSN\\P1\\a.dat", 0), 0);
    EXPECT_TRUE(readFileBytes(Local("back.dat")) == big + "0");
    EXPECT_EQ(FilesIn(m_scratch.path() / "local").size(), 4u);

    // A failed download keeps the local file as it was.
    EXPECT_EQ(ftp.DownloadOneFile(Local("back.dat"), "\\QSN\\none.dat", 0), 78) << "remote file not found";
    EXPECT_TRUE(readFileBytes(Local("back.dat")) == big + "0");
    EXPECT_EQ(FilesIn(m_scratch.path() / "local").size(), 4u);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpDown Fail:  \\QSN\\none.dat(" + Local("back.dat") + ")"});

    ftp.AddCopyServerFile("\\QSN\\P1\\a.dat", "\\QSN\\Backup\\a.dat");
    ASSERT_EQ(ftp.CopyServerile(0, count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(readFileBytes(OnServer("QSN/Backup/a.dat")) == big + "0");

    EXPECT_EQ(ftp.RenameServerFile("\\QSN\\P2\\c.dat", "\\QSN\\P2\\d.dat"), 0);
    EXPECT_TRUE(std::filesystem::exists(OnServer("QSN/P2/d.dat")));
    EXPECT_EQ(ftp.DeleteServerFile("\\QSN\\P2\\d.dat"), 0);
    EXPECT_FALSE(std::filesystem::exists(OnServer("QSN/P2/d.dat")));
    EXPECT_NE(ftp.DeleteServerFile("\\QSN\\P2\\d.dat"), 0);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpDelFile Fail \\QSN\\P2\\d.dat"});
    EXPECT_EQ(ftp.DeleteServerPath("\\QSN\\P1"), 0) << "a folder goes with its files";
    EXPECT_FALSE(std::filesystem::exists(OnServer("QSN/P1")));
    EXPECT_EQ(ftp.RenameServerFile("\\QSN\\a\rDELE x", "\\b"), CurlFtpComponent::kBadName) << "no command injection";
}

TEST_F(FtpComponentTest, ABatchFailsWhenAnyOfItsPairsFails) {
    CBqsFtp ftp;
    ASSERT_EQ(LogIn(ftp), 0);
    writeFileBytes(Local("ok.dat"), "ok");
    EXPECT_EQ(ftp.AddUploadFile(Local("ok.dat"), "\\in\\ok.dat"), 0);
    EXPECT_EQ(ftp.AddUploadFile(Local("missing.dat"), "\\in\\missing.dat"), CurlFtpComponent::kLocalFileError);
    int32_t count = -1;
    EXPECT_EQ(ftp.UploadFile(0, count), CurlFtpComponent::kLocalFileError);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ftp.IsOperatorFileSuc(Local("ok.dat")), 1);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpUp 2 Files FAIL\n\t\t\t<1> \\in\\missing.dat(" +
                                                  Local("missing.dat") + ")\n"});

    // Active data connections work as well.
    EXPECT_EQ(ftp.SetFtpTransModel(0, 1), 0);
    EXPECT_EQ(ftp.UploadOneFile(Local("ok.dat"), "\\in\\active.dat", 0), 0);
    EXPECT_EQ(readFileBytes(OnServer("in/active.dat")), "ok");
}

TEST_F(FtpComponentTest, MultiLineRepliesAndAServerWithoutEpsvServeTransfers) {
    LoopbackFtpServer::Options options;
    options.multiLineReplies = true;
    options.withoutEpsv = true;
    // PASV names an address this host cannot reach: the data connection goes
    // to the server's own address instead.
    options.passiveAddress = "192.0.2.1";
    Restart(options);
    CBqsFtp ftp;
    ASSERT_EQ(LogIn(ftp), 0) << "a multi-line greeting and login answer";
    // Passive data connections fall back from EPSV to PASV; empty files and
    // names with characters that URLs reserve go as they are.
    const struct {
        const char* name;
        std::size_t size;
    } files[] = {{"up.dat", 70000}, {"empty.dat", 0}, {"a b#1%20;type=a?.dat", 5}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string data(file.size, 'q');
        writeFileBytes(Local("up.dat"), data);
        ASSERT_EQ(ftp.UploadOneFile(Local("up.dat"), std::string("\\m\\") + file.name, 0), 0);
        EXPECT_TRUE(readFileBytes(OnServer(std::string("m/") + file.name)) == data);
        writeFileBytes(Local("down.dat"), "older");
        ASSERT_EQ(ftp.DownloadOneFile(Local("down.dat"), std::string("\\m\\") + file.name, 0), 0);
        EXPECT_TRUE(readFileBytes(Local("down.dat")) == data);
    }
    EXPECT_EQ(FilesIn(m_server->Root() / "m").size(), std::size(files));
    EXPECT_EQ(ftp.DownloadOneFile(Local("none.dat"), "\\m\\none.dat", 0), 78) << "remote file not found";
    EXPECT_FALSE(std::filesystem::exists(Local("none.dat")));
}

// A download over a local file the user keeps gives the new bytes that
// file's mode and group, so a private or group-shared file stays so; a local
// file the user made read-only is kept, with no part file left beside it.
TEST_F(FtpComponentTest, ADownloadKeepsTheModeAndGroupOfTheLocalFileItReplaces) {
    writeFileBytes(OnServer("plan.dat"), "the server's bytes");
    const std::filesystem::path local = m_scratch.path() / "local" / "plan.dat";
    const std::optional<gid_t> group = otherGivableGroup();
    CBqsFtp ftp;
    ASSERT_EQ(LogIn(ftp), 0);
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        writeFileBytes(Local("plan.dat"), "older");
        ASSERT_TRUE(setFileModeAndGroup(local, mode, group));
        ASSERT_EQ(ftp.DownloadOneFile(Local("plan.dat"), "\\plan.dat", 0), 0);
        EXPECT_EQ(readFileBytes(Local("plan.dat")), "the server's bytes");
        EXPECT_EQ(fileModeOf(local), mode);
        if (group) {
            EXPECT_EQ(fileGroupOf(local), *group);
        }
    }
    writeFileBytes(Local("plan.dat"), "kept");
    ASSERT_EQ(::chmod(local.c_str(), 0444), 0);
    EXPECT_NE(ftp.DownloadOneFile(Local("plan.dat"), "\\plan.dat", 0), 0);
    EXPECT_EQ(readFileBytes(Local("plan.dat")), "kept");
    EXPECT_EQ(fileModeOf(local), 0444u);
    EXPECT_EQ(FilesIn(m_scratch.path() / "local").size(), 1u);
    ASSERT_EQ(::chmod(local.c_str(), 0644), 0);
    TakeServerLog();
}

TEST_F(FtpComponentTest, ATransferCutShortIsAFailureAndKeepsTheLocalFile) {
    LoopbackFtpServer::Options options;
    options.bytesPerSecond = 64 * 1024;
    const std::string data(1 << 20, 'd');

    // A download cut off by the server's end: the older local file stays, no
    // part of the new one is left beside it.
    Restart(options);
    writeFileBytes(OnServer("big.dat"), data);
    writeFileBytes(Local("keep.dat"), "older");
    {
        CBqsFtp ftp;
        ASSERT_EQ(LogIn(ftp), 0);
        const int32_t result = CutShort([&] { return ftp.DownloadOneFile(Local("keep.dat"), "\\big.dat", 0); },
                                        [&] {
                                            for (const auto& file : FilesIn(m_scratch.path() / "local")) {
                                                std::error_code ec;
                                                if (file != "keep.dat" &&
                                                    std::filesystem::file_size(m_scratch.path() / "local" / file,
                                                                               ec) > 0)
                                                    return true;
                                            }
                                            return false;
                                        });
        EXPECT_NE(result, 0);
        EXPECT_EQ(readFileBytes(Local("keep.dat")), "older");
        EXPECT_EQ(FilesIn(m_scratch.path() / "local").size(), 1u);
    }
    TakeServerLog();

    // An upload cut off likewise fails, and its batch reports the file as not sent.
    Restart(options);
    writeFileBytes(Local("send.dat"), data);
    CBqsFtp ftp;
    ASSERT_EQ(LogIn(ftp), 0);
    ASSERT_EQ(ftp.AddUploadFile(Local("send.dat"), "\\sent.dat"), 0);
    int32_t count = -1;
    const int32_t result = CutShort([&] { return ftp.UploadFile(0, count); },
                                    [&] {
                                        std::error_code ec;
                                        return std::filesystem::file_size(OnServer("sent.dat"), ec) > 0 && !ec;
                                    });
    EXPECT_NE(result, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ftp.IsOperatorFileSuc(Local("send.dat")), 0);
}
