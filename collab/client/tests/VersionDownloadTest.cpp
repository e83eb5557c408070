// The download object, the shared word and the new-version check: a
// stand-in download library copying from a local update area, the real
// download library against the TCP test peer's file store, a stand-in
// updater program, and keys made for each test.

#include "collab/client/CRkBasicdownAPI.h"
#include "collab/client/NewVersionCheck.h"
#include "collab/client/Teamlogin.h"
#include "collab/client/TeamloginApp.h"
#include "collab/client/dialogs/CRkUserCtrlMsgBox.h"

#include "TeamloginFixture.h"

#include "net/call/tests/support/NetCallPeerService.h"
#include "net/call/tests/support/PeerFileStore.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QDialog>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace teamlogintest {
namespace {

namespace fs = std::filesystem;

// An Ed25519 key pair of a test publisher.
class TestPublisher {
public:
    // Generates a fresh random key for each object, so two publishers in one test never share a
    // key and a signature by one does not verify with the other's public key. EVP_PKEY_keygen
    // allocates the key itself because m_key starts as null.
    TestPublisher() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    ~TestPublisher() { EVP_PKEY_free(m_key); }
    // The object owns a raw key that the destructor frees, so a copy would free the same key
    // twice.
    TestPublisher(const TestPublisher&) = delete;
    TestPublisher& operator=(const TestPublisher&) = delete;

    // Writes the PEM form of the public half through a memory BIO. The data pointer belongs to the
    // BIO, so the bytes are copied into a string before the BIO is freed.
    void WritePublicKey(const fs::path& file) const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, m_key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        writeTestFile(file, std::string(data, static_cast<std::size_t>(size)));
        BIO_free(bio);
    }
    // Returns the raw signature, which for Ed25519 has a fixed length of 64 bytes. The digest
    // argument stays null because Ed25519 does its own hashing, and for the same reason the
    // message is signed in one call rather than fed in pieces.
    std::string Sign(const std::string& bytes) const {
        std::string signature(64, '\0');
        std::size_t size = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY* m_key = nullptr;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Keeps the name as a pointer without copying it, so the name must outlive the object; the
    // callers pass literals. The destructor removes the variable and does not bring back a value
    // it had before.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
};

TEST(CRkBasicdownAPI, CompareVersionsByNumbersAfterTheLeadingLetters) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"2.1.0", "2.1", 0}, {"2.1.1", "2.1", 1}, {"2.1", "2.1.0.3", 2}, {"V2.10", "2.9", 1},
        {"Ver1.2", "ver1.2", 0}, {"", "0.1", 2}, {"", "0.0", 0}, {"1.x.5", "1.0.5", 0}, {"1.", "1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CRkBasicdownAPI::CompareVersions(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// Letters, digits, dots, underscores and hyphens pass. An empty text, a space, a semicolon, either
// slash and non-ASCII characters are refused, since a version becomes part of a path and of the
// updater's arguments.
TEST(CRkBasicdownAPI, VersionTextsFitForACommandLine) {
    for (const char* good : {"1.0.2", "Ver1.2_3-rc"}) EXPECT_TRUE(teamlogin::IsSafeVersionText(good)) << good;
    for (const char* bad : {"", "1.0 2", "1.0;rm", "..\\x", "1/2", "版本1"}) EXPECT_FALSE(teamlogin::IsSafeVersionText(bad)) << bad;
}

// Adds a local update area to the login server fixture. Tests put files into the area with
// Publish, and the library folder Lib() plays the installed program. No download library is
// installed by default, so a test can also check what happens without one.
class DownloadTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        fs::create_directories(m_area / "Velmora_x64");
    }
    fs::path Lib() const { return m_folder / "lib"; }
    void InstallStandIn() const {
        fs::copy_file(platform::programFolder() / "BasicDownloadStandIn.so", Lib() / "RkBasicDownload.so",
                      fs::copy_options::overwrite_existing);
    }
    // Takes the path with forward slashes, while Download is given the same path with backslashes:
    // Velmora_x64/version.txt here is Velmora_x64\version.txt there.
    void Publish(const std::string& remote, const std::string& bytes) const {
        fs::create_directories((m_area / remote).parent_path());
        writeTestFile(m_area / remote, bytes);
    }
    // Gives a new object on each call, so a library loaded or missed by an earlier object does not
    // affect the next result.
    std::unique_ptr<CRkBasicdownAPI> Downloader() const {
        auto download = std::make_unique<CRkBasicdownAPI>(Lib());
        download->m_strServer = "127.0.0.1";
        download->m_nPort = m_server.Port();
        return download;
    }
    static std::string UpdaterBytes() { return readTestFile(platform::programFolder() / "UpdaterStandIn"); }
    // The log of an updater started without waiting for it, once the updater
    // has written all of it (it then marks it done); waits up to 20 seconds.
    std::string UpdaterLog() const {
        // Waits for the marker and not for updater.log, because the log already exists while the
        // updater is still writing it. The limit is 1000 rounds of 20 ms.
        for (int i = 0; i < 1000 && !fs::exists(Lib() / "updater.done"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // After a time-out the result is empty, so the caller's comparison fails instead of seeing
        // half a log.
        return fs::exists(Lib() / "updater.done") ? readTestFile(Lib() / "updater.log") : std::string();
    }

    // Must stay declared before m_areaEnv, which is initialised from it. Both are set up during
    // construction, so the variable is already in place when SetUp runs.
    fs::path m_area = m_folder / "area";
    ScopedEnv m_areaEnv{"STRATA_UPDATE_AREA", m_area.string()};
};

TEST_F(DownloadTest, VersionFileFollowsTheProductPath) {
    CRkBasicdownAPI download(Lib());
    const struct {
        const char* product;
        fs::path expected;
    } cases[] = {
        {"Velmora_x64", Lib() / "version_Velmora.txt"},
        {"Other_x64", Lib() / "version_Velmora.txt"},
        {"a\\bc_x64", Lib() / "a" / "bc" / "version.txt"},
        {"_x64", Lib() / "version.txt"},
        {"x", Lib() / "version.txt"},
    };
    for (const auto& c : cases) {
        download.m_strProductPath = c.product;
        EXPECT_EQ(download.GetVersionFilePath(), c.expected) << c.product;
    }
    // The line is found by its content, not its position, and comes back whole without the
    // carriage return. A file without such a line and a missing file both give an empty text.
    writeTestFile(Lib() / "v.txt", "Product A\r\nVersion=1.0.1\r\nserver 2\r\n");
    EXPECT_EQ(CRkBasicdownAPI::ReadVersionLine(Lib() / "v.txt"), "Version=1.0.1");
    writeTestFile(Lib() / "none.txt", "no such line\nat all");
    EXPECT_EQ(CRkBasicdownAPI::ReadVersionLine(Lib() / "none.txt"), "");
    EXPECT_EQ(CRkBasicdownAPI::ReadVersionLine(Lib() / "missing.txt"), "");
}

// Tells the four results apart: -100 when no library is found, -200 when the library lacks the
// function, 1 for a fetched file and 0 when the server does not have it.
TEST_F(DownloadTest, DownloadNeedsTheLibraryAndItsFunction) {
    EXPECT_EQ(Downloader()->Download("Velmora_x64\\version.txt", m_folder / "out.txt"), -100);
    // A library without BasicDownload.
    fs::copy_file(platform::programFolder() / "CrossgateStandIn.so", Lib() / "RkBasicDownloadSp.so");
    // The change from -100 to -200 shows that the name with Sp is looked for as well.
    EXPECT_EQ(Downloader()->Download("Velmora_x64\\version.txt", m_folder / "out.txt"), -200);
    fs::remove(Lib() / "RkBasicDownloadSp.so");
    InstallStandIn();
    Publish("Velmora_x64/version.txt", "1\n1.0\n");
    EXPECT_EQ(Downloader()->Download("Velmora_x64\\version.txt", m_folder / "out.txt"), 1);
    EXPECT_EQ(readTestFile(m_folder / "out.txt"), "1\n1.0\n");
    EXPECT_EQ(Downloader()->Download("Velmora_x64\\missing.txt", m_folder / "out2.txt"), 0);
}

TEST_F(DownloadTest, NewerVersionsComeInAscendingOrderWithoutTextsUnfitForAPath) {
    InstallStandIn();
    writeTestFile(Lib() / "version_Velmora.txt", "Tarnel\nVersion 1.0.1\n");
    // The first line is the count, the rest are versions. Against the installed 1.0.1, 1.0.2 and
    // 1.0.10 are newer, 1.0.3 x is dropped for its space, 1.0.1 is equal and 1.0.0 older. As plain
    // text 1.0.10 would sort before 1.0.2, so the expected order also shows a comparison by
    // numbers.
    Publish("Velmora_x64/version.txt", "5\n1.0.2\n1.0.10\n1.0.3 x\n1.0.1\n1.0.0");
    std::string installed;
    std::vector<std::string> newer;
    auto download = Downloader();
    EXPECT_EQ(download->GetNewVersions(installed, newer), 1);
    EXPECT_EQ(installed, "Version 1.0.1");
    EXPECT_EQ(newer, (std::vector<std::string>{"1.0.2", "1.0.10"}));
    // The downloaded list is only a temporary copy and must be gone once it has been read.
    EXPECT_FALSE(fs::exists(platform::privateTempFolder() / "version.txt"));

    // The last line without its line end keeps all its characters.
    Publish("Velmora_x64/version.txt", "2\n1.0.1\n1.0.12");
    // The same object and vector are used again, so this also shows that the result replaces the
    // earlier versions and is not appended to them.
    EXPECT_EQ(download->GetNewVersions(installed, newer), 1);
    EXPECT_EQ(newer, std::vector<std::string>{"1.0.12"});
    fs::remove(m_area / "Velmora_x64/version.txt");
    // A failed download must also empty the vector, or the caller would go on with the versions of
    // the last successful check.
    EXPECT_EQ(download->GetNewVersions(installed, newer), 0);
    EXPECT_TRUE(newer.empty());
}

// Both files read the same when an editor saved them with a UTF-8 byte-order
// mark: the list's first line still gives the number of versions, and the
// installed version's line holds no mark.
TEST_F(DownloadTest, FilesSavedWithAByteOrderMarkReadAsWithout) {
    InstallStandIn();
    // Kept as a string of its own: written directly before the 2 in one literal, the digit would
    // be read as part of the last hexadecimal escape.
    const std::string mark = "\xEF\xBB\xBF";
    writeTestFile(Lib() / "version_Velmora.txt", mark + "Version 1.0.1\r\n");
    Publish("Velmora_x64/version.txt", mark + "2\r\n1.0.1\r\n1.0.12\r\n");
    std::string installed;
    std::vector<std::string> newer;
    auto download = Downloader();
    EXPECT_EQ(download->GetNewVersions(installed, newer), 1);
    EXPECT_EQ(installed, "Version 1.0.1");
    EXPECT_EQ(newer, std::vector<std::string>{"1.0.12"});
    // A file shorter than a mark reads as it is.
    Publish("Velmora_x64/version.txt", "1");
    // The single byte is a count of 1 with no version after it, so nothing newer is found.
    EXPECT_EQ(download->GetNewVersions(installed, newer), 0);
}

TEST_F(DownloadTest, OnlyAnUpdaterSignedByTheInstalledPublisherIsInstalled) {
    InstallStandIn();
    TestPublisher publisher;
    TestPublisher stranger;
    publisher.WritePublicKey(Lib() / CRkBasicdownAPI::kPublisherKeyFile);
    const std::string program = "#!/bin/sh\necho updater\n";
    const fs::path target = Lib() / "RkCoUpdate";
    // The old program is made read-only next, so the accepted download at the end has to replace a
    // file without write permission.
    writeTestFile(target, "old program");
    ::chmod(target.c_str(), 0444);
    // The download is held under this name until it is checked, and a refusal must not leave it
    // behind.
    const fs::path temp = platform::privateTempFolder() / "~rkupdater.tmp";

    // Each row fails for another reason: no signature at all, a signature over the program plus
    // one more byte, a correct signature by a key that is not installed, and 3 bytes in place of
    // 64.
    const struct {
        const char* name;
        std::optional<std::string> signature;
    } refused[] = {
        {"unsigned", std::nullopt},
        {"tampered", publisher.Sign(program + "x")},
        {"other key", stranger.Sign(program)},
        {"short", std::string("sig")},
    };
    for (const auto& c : refused) {
        Publish("Velmora_x64/1.0.2/__rkcoupdate.exe", program);
        // Clears the signature of the round before, so that a row without one really has none in
        // the area.
        fs::remove(m_area / "Velmora_x64/1.0.2/__rkcoupdate.exe.sig");
        if (c.signature) Publish("Velmora_x64/1.0.2/__rkcoupdate.exe.sig", *c.signature);
        EXPECT_EQ(Downloader()->DownloadUpdater(target, "", "1.0.2"), 0) << c.name;
        EXPECT_EQ(readTestFile(target), "old program") << c.name;
        EXPECT_FALSE(fs::exists(temp)) << c.name;
    }

    // The program is still published from the last round, so the signature is the only thing that
    // changes between refusal and acceptance.
    Publish("Velmora_x64/1.0.2/__rkcoupdate.exe.sig", publisher.Sign(program));
    EXPECT_EQ(Downloader()->DownloadUpdater(target, "", "1.0.2"), 1);
    EXPECT_EQ(readTestFile(target), program);
    // The old file had mode 0444, so the execute right can only come from the installation.
    EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::none);
    // Without the installed key nothing is accepted.
    fs::remove(Lib() / CRkBasicdownAPI::kPublisherKeyFile);
    // The program and its signature are the ones just accepted; only the key file is gone.
    EXPECT_EQ(Downloader()->DownloadUpdater(target, "", "1.0.2"), 0);
}

TEST_F(DownloadTest, TwoProcessesShareOneBlock) {
    // A shared memory object outlives the process that made it, so one left by an aborted run is
    // removed before the block is created.
    CSharedMemBlock::Unlink("StrataShareTest");
    CSharedMemBlock block("StrataShareTest", 0, false);
    ASSERT_NE(block.Data(), nullptr);
    block.WriteWord(0x1234);
    // Asks for a name nobody has created and must get no data, where the block above was created
    // by its constructor.
    CSharedMemBlock none("StrataNoSuchBlock", 4, true);
    EXPECT_EQ(none.Data(), nullptr);

    // Must be set before the child is started, since the child takes its environment at that
    // moment.
    ScopedEnv mode("STRATA_UPDATER_MODE", "share");
    platform::ChildProcess::Options options;
    options.workingFolder = Lib();
    auto child = platform::ChildProcess::start((platform::programFolder() / "UpdaterStandIn").string(), {}, options);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->wait(10000));
    EXPECT_EQ(readTestFile(Lib() / "updater.log"), "word:4660\n");
    EXPECT_EQ(block.ReadWord(), 0xBEEFu);
    // Closing ends this process's use of the block, while the name stays until it is unlinked.
    block.Close();
    CSharedMemBlock::Unlink("StrataShareTest");
}

// Runs the real download library over TCP against a peer of its own, not the fixture's login
// server. The engine and the file store are declared before the peer that is handed both, so they
// are destroyed after it.
TEST_F(DownloadTest, TheDownloadLibraryFetchesFromTheServersFileStore) {
    netcalltest::PeerSqlEngine engine((m_folder / "store.db3").string());
    netcalltest::PeerFileStore files(m_area);
    collabtest::CollabTestPeer peer;
    ASSERT_TRUE(netcalltest::StartLoggedInPeer(peer, engine, &files));
    Publish("Velmora_x64/version.txt", "1\n2.0\n");
    fs::copy_file(platform::programFolder() / "RkBasicDownload.so", Lib() / "RkBasicDownload.so");
    auto download = std::make_unique<CRkBasicdownAPI>(Lib());
    download->m_strServer = "127.0.0.1";
    download->m_nPort = peer.Port();
    EXPECT_EQ(download->Download("Velmora_x64\\version.txt", m_folder / "got.txt"), 1);
    EXPECT_EQ(readTestFile(m_folder / "got.txt"), "1\n2.0\n");
    EXPECT_EQ(download->Download("Velmora_x64\\none.txt", m_folder / "none.txt"), 0);
    // A failed download must not leave an empty target file, which a caller could take for a
    // fetched one.
    EXPECT_FALSE(fs::exists(m_folder / "none.txt"));
    // The download object goes first, so whatever it closes is closed while the peer still runs.
    download.reset();
    peer.Stop();
}

// Adds what a whole version check needs: a logged-in user, an installed version Ver1.2.3, a
// startable updater and a responder for dialogs. The login matters because the updater is handed
// the login name and the password digest.
class VersionCheckTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        ASSERT_TRUE(platform::ui::ensureApplication());
        ASSERT_EQ(LogIn("zhang", "secret"), 1);
        InstallStandIn();
        writeTestFile(Lib() / "version_Velmora.txt", "Tarnel\nVer1.2.3\n");
        writeTestFile(Lib() / "RkCoUpdate", UpdaterBytes());
        // The file was written as plain bytes, so it needs the execute right before it can be
        // started as a program.
        fs::permissions(Lib() / "RkCoUpdate", fs::perms::owner_all);
    }
    // Lists the installed Ver1.2.3 and one newer package, Ver1.2.4, whose IsMustUpdate is the
    // argument. The expected 2 is the number of inserted rows. The table must not exist yet, and a
    // failed assertion leaves only this helper, not the calling test.
    void AddPackageTable(int mandatory) {
        ASSERT_EQ(m_server.Engine().Execute(
                      "CREATE TABLE Cod_Sys_UpdatePackageInfo(ProductType INTEGER, Version TEXT, Sequence REAL, "
                      "Type INTEGER, IsMustUpdate INTEGER, PackageName TEXT, UpdateInstruction TEXT, AllowIPS TEXT, "
                      "DisAllowIPS TEXT); INSERT INTO Cod_Sys_UpdatePackageInfo VALUES "
                      "(2, 'Ver1.2.3', 1, 1, 0, 'full1.exe', '', '', ''), (2, 'Ver1.2.4', 2, 0, " +
                      std::to_string(mandatory) + ", 'patch2.exe', '', '', '')"),
                  2);
    }
    int Check(int loginNo = 3, const char* name = "Sitework") { return _FindNewVersion(loginNo, name); }

    // Declared before the scoped responder, which is initialised from it.
    std::shared_ptr<platform::ui::ModalResponder> m_dialogs = std::make_shared<platform::ui::ModalResponder>();
    platform::ui::ScopedModalResponder m_scopedDialogs{m_dialogs};
};

TEST_F(VersionCheckTest, BlankNameOrTheAdministrationLoginAskNothing) {
    // Counted after SetUp, whose login already ran statements, so the comparison covers just the
    // two checks.
    const std::size_t statements = m_server.Statements().size();
    EXPECT_EQ(Check(3, "  "), 0);
    EXPECT_EQ(Check(5), 0);
    EXPECT_EQ(m_server.Statements().size(), statements);
    EXPECT_FALSE(fs::exists(m_area / "downloads.log"));
}

// Only the package of Ver1.3.0, the last version listed, is signed. The update can therefore
// succeed only if the updater is taken from there and not from Ver1.2.4. The file already
// installed as updater is a text that must survive a refusal and be replaced on consent.
TEST_F(VersionCheckTest, WithoutAPackageTableTheVersionListIsOfferedAndTheSignedUpdaterStarted) {
    TestPublisher publisher;
    publisher.WritePublicKey(Lib() / CRkBasicdownAPI::kPublisherKeyFile);
    Publish("Velmora_x64/version.txt", "2\nVer1.2.4\nVer1.3.0\n");
    const std::string updater = UpdaterBytes();
    Publish("Velmora_x64/Ver1.3.0/__rkcoupdate.exe", updater);
    Publish("Velmora_x64/Ver1.3.0/__rkcoupdate.exe.sig", publisher.Sign(updater));
    Publish("Velmora_x64/Ver1.2.4/__rkcoupdate.exe", "unsigned");
    writeTestFile(Lib() / "RkCoUpdate", "not to be run");

    // Answers are queued before the check, because the check does not return until its message box
    // is answered.
    m_responder->queueAnswer(platform::IDNO);
    EXPECT_EQ(Check(), 1);  // declining still stops the login
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0], "注意:\n\n    发现服务器上有本程序的新版本Ver1.2.4,Ver1.3.0，您本机的当前版本为[Ver1.2.3]，\n\n是否马上下载“最新版软件”? ");
    EXPECT_EQ(readTestFile(Lib() / "RkCoUpdate"), "not to be run");

    m_responder->queueAnswer(platform::IDYES);
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(readTestFile(Lib() / "RkCoUpdate"), updater);
    // Everything arrives as one argument joined by commas, with the name extended by _x64 and the
    // new versions joined by a bar. The check does not wait for this updater, so the log is read
    // through UpdaterLog.
    EXPECT_EQ(UpdaterLog(), "arg:3,Sitework_x64,Update,Ver1.2.4|Ver1.3.0\n");
}

// An optional update gives 1 when accepted and 0 when cancelled, so the program goes on. A
// mandatory one gives 1 even when cancelled.
TEST_F(VersionCheckTest, RunMode0ShowsTheNoticeInTheFormTheCatalogueGives) {
    const struct {
        int mandatory;
        int answer;
        int expected;
    } cases[] = {{0, platform::IDOK, 1}, {0, platform::IDCANCEL, 0}, {1, platform::IDCANCEL, 1}};
    for (const auto& c : cases) {
        // The table is created anew each round, which would fail if the one from the round before
        // still existed.
        m_server.Engine().Execute("DROP TABLE IF EXISTS Cod_Sys_UpdatePackageInfo");
        AddPackageTable(c.mandatory);
        m_dialogs->clear();
        // The action runs inside Check, while the notice is open, so holding the loop's row by
        // reference is sound. It closes the dialog with the row's answer.
        m_dialogs->queueAction([&c](QDialog& d) {
            EXPECT_EQ(static_cast<CRkUserCtrlMsgBox&>(d).m_bMustUpdate, c.mandatory);
            static_cast<CRkUserCtrlMsgBox&>(d).done(c.answer);
        });
        EXPECT_EQ(Check(), c.expected) << c.mandatory << " " << c.answer;
        ASSERT_EQ(m_dialogs->shown().size(), 1u);
        EXPECT_EQ(m_dialogs->shown()[0].templateId, CRkUserCtrlMsgBox::kTemplateId);
    }
    // Nothing newer: no notice.
    writeTestFile(Lib() / "version_Velmora.txt", "Ver1.2.4\n");
    // The table still holds the mandatory package of the last round, so even a mandatory update is
    // not offered once its version is installed.
    m_dialogs->clear();
    EXPECT_EQ(Check(), 0);
    EXPECT_TRUE(m_dialogs->shown().empty());
}

// In run mode 1 the check starts the updater and waits for its verdict: 0 lets the program go on,
// 1 stops it. The answer comes through the shared word NoUpdate and a semaphore.
TEST_F(VersionCheckTest, PackageUpdaterGetsTheLoginOnItsCommandLineAndTheDigestOnItsInput) {
    AddPackageTable(0);
    _SetRunMode(1);
    ScopedEnv input("STRATA_UPDATER_STDIN", "1");
    // Each argument but the last ends in a comma. The last is a bare hyphen, and the password
    // digest comes on standard input instead, because a command line can be read by other
    // processes.
    const std::string expectedArgs = "arg:3,\narg:Velmora_x64,\narg:2,\narg:Update,\narg:127.0.0.1,\narg:" +
                                     std::to_string(m_server.Port()) + ",\narg:zhang,\narg:-\nstdin:" +
                                     Digest("secret") + "\n";
    {
        ScopedEnv mode("STRATA_UPDATER_MODE", "answer");
        EXPECT_EQ(Check(), 0);  // the updater lets the program go on
        EXPECT_EQ(readTestFile(Lib() / "updater.log"), expectedArgs);
        // The program that ran is a copy beside the updater, not the updater file itself.
        EXPECT_TRUE(fs::exists(Lib() / "RkCoUpdate2"));
    }
    fs::remove(Lib() / "updater.log");
    {
        ScopedEnv mode("STRATA_UPDATER_MODE", "quiet");
        EXPECT_EQ(Check(), 1);  // ended without answering: no hang, no going on
        EXPECT_EQ(readTestFile(Lib() / "updater.log"), expectedArgs);
    }
    fs::remove(Lib() / "RkCoUpdate");
    EXPECT_EQ(Check(), 1);  // no updater to start
    // The notice test relies on run mode 0 without setting it, so the mode is put back here.
    _SetRunMode(0);
}

// The updater's copy is written into a new file beside the old copy and
// renamed over it once whole: a link planted at the name a part file once
// had is never written through, a read-only old copy is still replaced, and
// the copy runs with the updater's own mode. An updater that cannot be
// copied starts nothing and leaves the old copy as it was, with nothing
// half-written beside it.
TEST_F(VersionCheckTest, TheUpdatersCopyReplacesTheOldCopyWholeAndNeverWritesThroughAPlantedName) {
    AddPackageTable(0);
    _SetRunMode(1);
    ScopedEnv input("STRATA_UPDATER_STDIN", "1");
    ScopedEnv mode("STRATA_UPDATER_MODE", "answer");
    const fs::path copy = Lib() / "RkCoUpdate2";
    const fs::path outside = m_folder / "outside.txt";
    writeTestFile(outside, "not the updater's");
    // A link at the old part-file name, pointing outside the folder. Writing through it would
    // change outside.txt, which is checked below.
    fs::create_symlink(outside, Lib() / "RkCoUpdate2.part");
    writeTestFile(copy, "old copy");
    ASSERT_EQ(::chmod(copy.c_str(), 0444), 0);
    // 0750 differs from the old copy's 0444 and from the mode set in SetUp, so finding it on the
    // new copy proves that it was taken from the updater.
    ASSERT_EQ(::chmod((Lib() / "RkCoUpdate").c_str(), 0750), 0);
    // Lists the names that begin with RkCoUpdate2, which leaves out the updater itself. They are
    // sorted because a folder is read in no fixed order.
    auto copies = [this] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Lib())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("RkCoUpdate2", 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // Just the copy and the planted link: any further name would be a temporary file left behind.
    const std::vector<std::string> expectedNames = {"RkCoUpdate2", "RkCoUpdate2.part"};

    EXPECT_EQ(Check(), 0);  // the copy ran and let the program go on
    // (Compared whole, not printed: the updater is a program.)
    EXPECT_TRUE(readTestFile(copy) == UpdaterBytes()) << "the copy is not the updater";
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::mask, fs::perms(0750));
    EXPECT_TRUE(readTestFile(outside) == "not the updater's") << "the file the planted link names was written";
    // The link itself must still be there, neither followed nor replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(Lib() / "RkCoUpdate2.part"));
    EXPECT_EQ(copies(), expectedNames);

    // Two ways to make the copying fail: no file at the updater's path, or a folder in its place.
    // Each row works on a path that has just been cleared.
    const struct {
        const char* name;
        void (*make)(const fs::path& updater);
    } unusable[] = {
        {"missing", [](const fs::path& updater) { fs::remove(updater); }},
        {"a folder", [](const fs::path& updater) { fs::create_directory(updater); }},
    };
    for (const auto& c : unusable) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Lib() / "RkCoUpdate");
        c.make(Lib() / "RkCoUpdate");
        // Removes the log of the successful run, so a log found after the check could only come
        // from a newly started updater.
        fs::remove(Lib() / "updater.log");
        EXPECT_EQ(Check(), 1);  // nothing to run: the program does not go on
        EXPECT_FALSE(fs::exists(Lib() / "updater.log")) << "no updater started";
        EXPECT_TRUE(readTestFile(copy) == UpdaterBytes()) << "the old copy changed";
        EXPECT_EQ(copies(), expectedNames);
    }
    _SetRunMode(0);
}

}  // namespace
}  // namespace teamlogintest
