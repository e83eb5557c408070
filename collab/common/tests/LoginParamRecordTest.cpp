/*
 * Checks how login parameters are saved to and loaded from a scrambled 672-byte file per profile,
 * with the password's digest kept apart in the credential store. A fixture sends the data,
 * temporary and config folders to a fresh folder, so the tests touch no real user files. Typical
 * tests prepare a record, set its texts, save it and load it into a second record; others alter
 * the file between the two steps. A load depends on the file's size, its kind and the creation
 * time stored inside it, so a test that edits a file must keep it the same file.
 */
#include "collab/common/CMD5.h"
#include "collab/common/LoginParamRecord.h"
#include "platform/os/CredentialStore.h"
#include "platform/os/tests/FileModeChecks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Points the per-user data and temporary folders at fresh folders for one test.
class LoginRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "collab-login-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so the folder name may be
        // read from `pattern` only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "data");
        fs::create_directories(m_root / "tmp");
        // The credential store is the per-user file of this test's config
        // folder: no session bus is named.
        for (const char* name : {"XDG_DATA_HOME", "TMPDIR", "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
            Remember(name, m_saved[name]);
        // The old values have to be remembered before this point, or TearDown would put the test's
        // own folders back.
        setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        setenv("TMPDIR", (m_root / "tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_RUNTIME_DIR");
    }

    // The error-code form of remove_all does not throw, so a folder that cannot be removed does
    // not fail the test.
    void TearDown() override {
        for (const auto& [name, saved] : m_saved) Restore(name.c_str(), saved);
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    fs::path DataFolder() const { return m_root / "data" / "Teamdraft"; }
    fs::path Root() const { return m_root; }

    // The password the credential store keeps for the record file `name`.
    std::optional<std::string> StoredSecret(const std::string& name) const {
        // The entry's key contains the full path of the record file, so each profile, and each
        // test folder, has its own entry.
        return platform::credentials::findSecret("Teamdraft:" + (DataFolder() / name).string());
    }

    // Every file under the test's folders that others may read and that
    // holds `text`.
    std::vector<fs::path> ReadableFilesHolding(const std::string& text) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            if (!entry.is_regular_file()) continue;
            const std::vector<unsigned char> bytes = ReadFile(entry.path());
            const bool holds = std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
            // A file that only its owner can open is not reported even if it holds the text, since
            // the credential file may do so.
            const bool shared = (entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none;
            if (holds && shared) found.push_back(entry.path());
        }
        return found;
    }
    fs::path TempFolder() const { return m_root / "tmp"; }

    // The profile must be given before loading or saving because it decides the file name.
    static LoginParamRecord Prepared(uint32_t profile) {
        LoginParamRecord record;
        FillRandomBytes(record, profile);
        return record;
    }

    static std::vector<unsigned char> ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The payload that the file at `path` holds, unscrambled.
    static std::vector<unsigned char> StoredPayload(const fs::path& path) {
        // A file that cannot be opened gives an empty vector.
        std::vector<unsigned char> bytes = ReadFile(path);
        ReadScrambled(bytes.data(), bytes.size());
        return bytes;
    }

    // Rewrites the file's bytes in place, so that it stays the same file.
    static void RewriteInPlace(const fs::path& path, std::vector<unsigned char> payload) {
        // The payload was passed by value, so scrambling it in place does not change the caller's
        // copy.
        WriteScrambled(payload.data(), payload.size());
        // Opened without creating or truncating, so the file's creation time stays the one stored
        // in the record. The payload must therefore be as long as the file, or old bytes would
        // remain at the end.
        int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, payload.data(), payload.size()), static_cast<ssize_t>(payload.size()));
        ::close(fd);
    }

private:
    static void Remember(const char* name, std::optional<std::string>& saved) {
        // A variable that is not set leaves the optional empty, which makes Restore unset it
        // again.
        if (const char* value = std::getenv(name)) saved = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& saved) {
        if (saved) {
            setenv(name, saved->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    fs::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

std::string SlotText(const std::vector<unsigned char>& payload, std::size_t offset) {
    // Reads up to the first zero byte, so the payload must hold one at or after the offset.
    return std::string(reinterpret_cast<const char*>(payload.data() + offset));
}

}  // namespace

// Writing swaps the two halves of each byte and then rotates the whole block left by one bit, each
// byte's high bit moving into the byte before it. Reading undoes both steps.
TEST(LoginScrambler, WorkedBytesAndRoundTrips) {
    std::vector<unsigned char> zeros(672, 0);
    std::vector<unsigned char> block = zeros;
    WriteScrambled(block.data(), block.size());
    EXPECT_EQ(block, zeros);

    block = zeros;
    block[0] = 0x08;  // halves swapped: 0x80, whose high bit wraps to the last byte
    WriteScrambled(block.data(), block.size());
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[671], 0x01);

    block = zeros;
    block[0] = 0x12;
    WriteScrambled(block.data(), block.size());
    // 0x12 becomes 0x21 when the halves are swapped, and 0x42 after the shift by one bit.
    EXPECT_EQ(block[0], 0x42);

    // The next byte's high bit moves into the lowest bit.
    std::vector<unsigned char> pair = {0x00, 0x08};
    WriteScrambled(pair.data(), pair.size());
    EXPECT_EQ(pair, (std::vector<unsigned char>{0x01, 0x00}));

    // A fixed seed gives the same blocks on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<unsigned char> original(672);
        for (auto& b : original) b = static_cast<unsigned char>(random());
        block = original;
        WriteScrambled(block.data(), block.size());
        EXPECT_NE(block, original);
        ReadScrambled(block.data(), block.size());
        EXPECT_EQ(block, original);
    }
}

// The name holds the profile number and the number before it. Profile 0 shows that the second one
// is signed: it is written as -1.
TEST_F(LoginRecordTest, FileNamesFollowTheProfileNumber) {
    struct Case {
        uint32_t profile;
        const char* name;
    };
    for (const Case& c : {Case{2, "~2$@1#"}, Case{1, "~1$@0#"}, Case{0, "~0$@-1#"}, Case{4, "~4$@3#"}}) {
        LoginParamRecord record = Prepared(c.profile);
        fs::path path;
        EXPECT_EQ(GetLoginRecordPath(record, path, false), DataFolder() / c.name);
        EXPECT_EQ(path, DataFolder() / c.name);
    }
    // Asking for the path also creates the folder, with access for its owner only.
    EXPECT_TRUE(fs::is_directory(DataFolder()));
    EXPECT_EQ(fs::status(DataFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(LoginRecordTest, PreparingFillsTheRecordWithFillerAndEmptyTexts) {
    LoginParamRecord record;
    // Set first, so that the zeros checked below must come from the preparation.
    record.bDomainLogin = record.bFallback = record.bOffline = 1;
    FillRandomBytes(record, 3);
    EXPECT_EQ(record.nProfile, 3u);
    EXPECT_EQ(record.bDomainLogin, 0);
    EXPECT_EQ(record.bFallback, 0);
    EXPECT_EQ(record.bOffline, 0);
    EXPECT_EQ(record.GetUserName(), "");
    EXPECT_EQ(record.GetPassword(), "");
    for (uint32_t i = 0; i < LoginParamRecord::kPayloadSize; ++i) {
        // These two bytes are zero and end the user name and the password at once. All others are
        // filler from 1 to 101, so no other zero byte is there to end a text.
        if (i == LoginParamRecord::kUserNameOffset || i == LoginParamRecord::kPasswordOffset) continue;
        ASSERT_GE(record.payload[i], 1) << i;
        ASSERT_LE(record.payload[i], 101) << i;
    }
}

TEST_F(LoginRecordTest, ASavedRecordLoadsBackWithTheDigestKeptInTheCredentialStore) {
    LoginParamRecord saved = Prepared(2);
    saved.SetServer("collab.example.org");
    saved.SetPort("8000");
    saved.SetUserName("\xD5\xC5\xC8\xFD");  // GBK user name
    saved.SetPassword("secret");
    saved.SetProjectCode("P-01");
    saved.SetRememberPassword(1);
    saved.SetAutoLogin(1);
    saved.bDomainLogin = 0;
    saved.bOffline = 1;
    ASSERT_EQ(SaveLoginRecord(saved), 1);

    const fs::path file = DataFolder() / "~2$@1#";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 672u);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The raw bytes are searched for a text known to be in the record, which shows that saving
    // scrambles it.
    std::vector<unsigned char> raw = ReadFile(file);
    const std::string rawText(raw.begin(), raw.end());
    EXPECT_EQ(rawText.find("collab.example.org"), std::string::npos) << "the file is scrambled";
    std::vector<unsigned char> stored = StoredPayload(file);
    EXPECT_EQ(SlotText(stored, LoginParamRecord::kPasswordOffset), "") << "the file holds no password";
    EXPECT_EQ(std::search(stored.begin(), stored.end(), GetMD5String("secret").begin(), GetMD5String("secret").end()),
              stored.end());
    EXPECT_EQ(StoredSecret("~2$@1#"), GetMD5String("secret")) << "the store keeps the digest the login sends";
    const fs::path credentials = platform::credentials::credentialFile();
    EXPECT_EQ(fs::status(credentials).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(credentials.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(ReadableFilesHolding(GetMD5String("secret")).empty());
    uint32_t created = 0;
    // The save puts the creation time of the file it made into the record; a later load compares
    // the two.
    GetFileCreationTime(file, created);
    EXPECT_EQ(saved.GetStoredCreationTime(), created);

    LoginParamRecord loaded = Prepared(2);
    ASSERT_EQ(LoadLoginRecord(loaded), 1);
    EXPECT_EQ(loaded.bFallback, 0);
    EXPECT_EQ(loaded.GetServer(), "collab.example.org");
    EXPECT_EQ(loaded.GetPort(), "8000");
    EXPECT_EQ(loaded.GetUserName(), "\xD5\xC5\xC8\xFD");
    // A load returns the digest and not the typed password, so code that uses a loaded record must
    // not expect clear text.
    EXPECT_EQ(loaded.GetPassword(), GetMD5String("secret"));
    EXPECT_EQ(loaded.GetProjectCode(), "P-01");
    EXPECT_EQ(loaded.GetRememberPassword(), 1);
    EXPECT_EQ(loaded.GetAutoLogin(), 1);
    EXPECT_EQ(loaded.bDomainLogin, 0);
    EXPECT_EQ(loaded.bOffline, 1);

    // Saving the loaded record again keeps the digest as it is.
    ASSERT_EQ(SaveLoginRecord(loaded), 1);
    LoginParamRecord again = Prepared(2);
    ASSERT_EQ(LoadLoginRecord(again), 1);
    EXPECT_EQ(again.GetPassword(), GetMD5String("secret"));
    EXPECT_FALSE(fs::exists(DataFolder() / "~1$@0#"));

    // Each record file has an entry of its own.
    LoginParamRecord other = Prepared(3);
    other.SetPassword("other");
    other.SetRememberPassword(1);
    ASSERT_EQ(SaveLoginRecord(other), 1);
    EXPECT_EQ(StoredSecret("~3$@2#"), GetMD5String("other"));
    EXPECT_EQ(StoredSecret("~2$@1#"), GetMD5String("secret"));
}

TEST_F(LoginRecordTest, APasswordThatIsNotRememberedIsNotStored) {
    struct Case {
        const char* what;
        int32_t remember;
        int32_t domain;
    };
    // Either condition alone is enough: the second case keeps the remember flag set and differs
    // only in the directory login.
    for (const Case& c : {Case{"remember flag clear", 0, 0}, Case{"directory login", 1, 1}}) {
        SCOPED_TRACE(c.what);
        LoginParamRecord saved = Prepared(1);
        saved.SetServer("s");
        saved.SetPassword("secret");
        saved.SetRememberPassword(c.remember);
        saved.bDomainLogin = c.domain;
        saved.SetRememberPassword(1);
        saved.bDomainLogin = 0;
        ASSERT_EQ(SaveLoginRecord(saved), 1);
        // The entry must exist before the second save; otherwise its absence afterwards would
        // prove nothing.
        ASSERT_TRUE(StoredSecret("~1$@0#").has_value());
        saved.SetRememberPassword(c.remember);
        saved.bDomainLogin = c.domain;
        ASSERT_EQ(SaveLoginRecord(saved), 1);
        EXPECT_EQ(SlotText(StoredPayload(DataFolder() / "~1$@0#"), LoginParamRecord::kPasswordOffset), "");
        EXPECT_FALSE(StoredSecret("~1$@0#").has_value()) << "the entry goes with the remembered password";
        LoginParamRecord loaded = Prepared(1);
        ASSERT_EQ(LoadLoginRecord(loaded), 1);
        EXPECT_EQ(loaded.GetPassword(), "");
        EXPECT_EQ(loaded.bDomainLogin, c.domain);
    }
}

// The limits are in bytes and differ by field: 99 for server and port, 50 for the user name and 51
// for the project code. Longer texts are cut without an error, and the save still answers 1.
TEST_F(LoginRecordTest, TextsAreCutToTheirSlotsAndReadLimits) {
    LoginParamRecord saved = Prepared(1);
    saved.SetServer(std::string(150, 's'));
    saved.SetPort(std::string(120, '9'));
    saved.SetUserName(std::string(60, 'u'));
    saved.SetProjectCode(std::string(80, 'p'));
    ASSERT_EQ(SaveLoginRecord(saved), 1);
    LoginParamRecord loaded = Prepared(1);
    ASSERT_EQ(LoadLoginRecord(loaded), 1);
    EXPECT_EQ(loaded.GetServer(), std::string(99, 's'));
    EXPECT_EQ(loaded.GetPort(), std::string(99, '9'));
    EXPECT_EQ(loaded.GetUserName(), std::string(50, 'u'));
    EXPECT_EQ(loaded.GetProjectCode(), std::string(51, 'p'));

    // A GBK character across the user name's read limit is dropped whole.
    saved.SetUserName(std::string(49, 'u') + "\xD5\xC5");
    ASSERT_EQ(SaveLoginRecord(saved), 1);
    ASSERT_EQ(LoadLoginRecord(loaded), 1);
    EXPECT_EQ(loaded.GetUserName(), std::string(49, 'u'));
}

TEST_F(LoginRecordTest, AFileThatIsNotTheSavedOneIsRefused) {
    LoginParamRecord saved = Prepared(2);
    saved.SetServer("host");
    ASSERT_EQ(SaveLoginRecord(saved), 1);
    const fs::path file = DataFolder() / "~2$@1#";

    // A stored creation time that differs: refused, payload as read.
    std::vector<unsigned char> payload = StoredPayload(file);
    // Changes only the stored time; the rewrite in place leaves the file's real creation time
    // alone, so the two no longer agree.
    payload[LoginParamRecord::kCreationTimeOffset] ^= 0x01;
    RewriteInPlace(file, payload);
    LoginParamRecord loaded = Prepared(2);
    EXPECT_EQ(LoadLoginRecord(loaded), 0);
    // The payload is filled even though the load was refused, so a caller has to go by the return
    // value and not by the contents.
    EXPECT_EQ(loaded.GetServer(), "host");

    // A copy made away and brought back is another file. The saved file is
    // moved away rather than deleted, so that the copy cannot be given its
    // inode number again (the creation time where the file system keeps none).
    ASSERT_EQ(SaveLoginRecord(saved), 1);
    const fs::path away = TempFolder() / "away";
    fs::rename(file, away);
    // Waits for the next full second, so the copy's creation time differs from the saved one even
    // when counted in whole seconds.
    const std::time_t savedAt = std::time(nullptr);
    while (std::time(nullptr) == savedAt) ::usleep(20000);
    fs::copy_file(away, file);
    EXPECT_EQ(LoadLoginRecord(loaded), 0);
}

TEST_F(LoginRecordTest, TheTemporaryFolderIsTheFallback) {
    // Neither folder holds the file.
    LoginParamRecord none = Prepared(5);
    // With no file in either folder the load answers 0, reports the fallback folder as the last
    // one tried and clears the payload, filler included.
    EXPECT_EQ(LoadLoginRecord(none), 0);
    EXPECT_EQ(none.bFallback, 1);
    for (unsigned char b : none.payload) ASSERT_EQ(b, 0);

    // Only the temporary folder holds it.
    LoginParamRecord saved = Prepared(5);
    saved.SetServer("temp-host");
    ASSERT_EQ(SaveLoginRecord(saved), 1);
    // A rename inside one file system keeps the file's identity and creation time, so the record
    // is still accepted in its new place.
    fs::rename(DataFolder() / "~5$@4#", TempFolder() / "~5$@4#");
    LoginParamRecord loaded = Prepared(5);
    ASSERT_EQ(LoadLoginRecord(loaded), 1);
    EXPECT_EQ(loaded.bFallback, 1);
    EXPECT_EQ(loaded.GetServer(), "temp-host");

    // Saving afterwards writes to the data folder.
    ASSERT_EQ(SaveLoginRecord(loaded), 1);
    EXPECT_TRUE(fs::exists(DataFolder() / "~5$@4#"));
    LoginParamRecord back = Prepared(5);
    ASSERT_EQ(LoadLoginRecord(back), 1);
    // Both folders hold a file now, and the one in the data folder wins.
    EXPECT_EQ(back.bFallback, 0);
}

TEST_F(LoginRecordTest, FilesOfTheWrongShapeAreRefusedUnread) {
    const fs::path file = DataFolder() / "~3$@2#";
    LoginParamRecord record = Prepared(3);
    fs::path path;
    // Called for its side effect: it creates the data folder, without which the streams below
    // could not open the file.
    GetLoginRecordPath(record, path, false);

    struct Case {
        const char* what;
        std::size_t size;
    };
    // 671 and 673 lie on either side of the only accepted size of 672 bytes. Each refusal also
    // clears the payload, unlike a refusal over the creation time.
    for (const Case& c : {Case{"empty", 0}, Case{"short", 671}, Case{"long", 673}, Case{"huge", 1 << 20}}) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            std::string bytes(c.size, '\x55');
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        LoginParamRecord loaded = Prepared(3);
        EXPECT_EQ(LoadLoginRecord(loaded), 0);
        for (unsigned char b : loaded.payload) ASSERT_EQ(b, 0);
    }
    fs::remove(file);

    // A link planted under the record's name is not followed.
    LoginParamRecord saved = Prepared(6);
    ASSERT_EQ(SaveLoginRecord(saved), 1);
    // The link leads to a valid record, so the refusal comes from the link itself and not from
    // what it points to.
    fs::create_symlink(DataFolder() / "~6$@5#", file);
    LoginParamRecord linked = Prepared(3);
    EXPECT_EQ(LoadLoginRecord(linked), 0);
    fs::remove(file);

    // A folder under the record's name also has to end in a plain 0 and not in an error.
    fs::create_directory(file);
    LoginParamRecord folder = Prepared(3);
    EXPECT_EQ(LoadLoginRecord(folder), 0);
}

TEST_F(LoginRecordTest, FlagsDependOnTheFormatMarks) {
    LoginParamRecord saved = Prepared(1);
    saved.bDomainLogin = 1;
    ASSERT_EQ(SaveLoginRecord(saved), 1);
    const fs::path file = DataFolder() / "~1$@0#";
    std::vector<unsigned char> payload = StoredPayload(file);
    // A changed format stamp does not refuse the file. It only makes the load ignore the domain
    // login, which was saved as 1.
    payload[LoginParamRecord::kFormatStampOffset] ^= 0xFF;
    // Together the four bytes are the number 1, low byte first.
    payload[LoginParamRecord::kCompressedOffset] = 1;
    payload[LoginParamRecord::kCompressedOffset + 1] = 0;
    payload[LoginParamRecord::kCompressedOffset + 2] = 0;
    payload[LoginParamRecord::kCompressedOffset + 3] = 0;
    RewriteInPlace(file, payload);

    LoginParamRecord loaded = Prepared(1);
    ASSERT_EQ(LoadLoginRecord(loaded), 1);
    EXPECT_EQ(loaded.bDomainLogin, 0) << "another format keeps no domain login";
    EXPECT_EQ(loaded.GetCompressedResults(), 1);
}

TEST_F(LoginRecordTest, AnEarlierFormPasswordMovesToTheCredentialStoreOnTheNextSave) {
    // Files of the earlier form kept the password, or its digest, in the slot.
    struct Case {
        const char* slot;
        std::string stored;
    };
    // The first case puts a clear password in the slot and the second a digest. After the next
    // save the store must hold a digest in both: a new one for the first, the same one for the
    // second.
    for (const Case& c : {Case{"clear-pw", GetMD5String("clear-pw")}, Case{"", ""}}) {
        const std::string earlier = c.slot[0] ? c.slot : GetMD5String("was-digested");
        const std::string expected = c.slot[0] ? c.stored : earlier;
        SCOPED_TRACE(earlier);
        LoginParamRecord saved = Prepared(1);
        // Without this flag the load would ignore the slot's text.
        saved.SetRememberPassword(1);
        ASSERT_EQ(SaveLoginRecord(saved), 1);
        const fs::path file = DataFolder() / "~1$@0#";
        std::vector<unsigned char> payload = StoredPayload(file);
        // The extra byte is the terminator; the filler after it stays, as in a file that was saved
        // normally.
        std::memcpy(payload.data() + LoginParamRecord::kPasswordOffset, earlier.c_str(), earlier.size() + 1);
        RewriteInPlace(file, payload);

        LoginParamRecord loaded = Prepared(1);
        ASSERT_EQ(LoadLoginRecord(loaded), 1);
        EXPECT_EQ(loaded.GetPassword(), earlier) << "the slot's text is the remembered password";
        ASSERT_EQ(SaveLoginRecord(loaded), 1);
        payload = StoredPayload(file);
        EXPECT_EQ(SlotText(payload, LoginParamRecord::kPasswordOffset), "");
        // The first character is left out of the search. Writing a single zero byte would already
        // make the slot read as empty while the rest of the password stayed in the file.
        const std::string digestBytes = earlier.substr(1);
        EXPECT_EQ(std::search(payload.begin(), payload.end(), digestBytes.begin(), digestBytes.end()), payload.end())
            << "no byte of the old password stays in the slot";
        EXPECT_EQ(StoredSecret("~1$@0#"), expected);
        LoginParamRecord after = Prepared(1);
        ASSERT_EQ(LoadLoginRecord(after), 1);
        EXPECT_EQ(after.GetPassword(), expected);
        EXPECT_TRUE(ReadableFilesHolding(expected).empty());
    }

    // With the remember flag clear the slot's text is not handed back.
    const fs::path file = DataFolder() / "~1$@0#";
    std::vector<unsigned char> payload = StoredPayload(file);
    // The same slot text is now ignored, so the flag and not the slot decides whether there is a
    // password.
    payload[LoginParamRecord::kRememberOffset] = 0;
    std::memcpy(payload.data() + LoginParamRecord::kPasswordOffset, "clear-pw", 9);
    RewriteInPlace(file, payload);
    LoginParamRecord notRemembered = Prepared(1);
    ASSERT_EQ(LoadLoginRecord(notRemembered), 1);
    EXPECT_EQ(notRemembered.GetPassword(), "");
}

TEST_F(LoginRecordTest, ARecordThatCannotKeepItsPasswordSaysSo) {
    // A damaged credential file is neither read nor overwritten.
    fs::create_directories(platform::credentials::credentialFile().parent_path());
    { std::ofstream(platform::credentials::credentialFile()) << "not\ta credential line!\n"; }
    LoginParamRecord saved = Prepared(1);
    saved.SetServer("kept");
    saved.SetPassword("secret");
    saved.SetRememberPassword(1);
    // An answer of 0 here covers only the password. The record file has been written, so a caller
    // must not take 0 to mean that nothing was saved.
    EXPECT_EQ(SaveLoginRecord(saved), 0);
    LoginParamRecord loaded = Prepared(1);
    ASSERT_EQ(LoadLoginRecord(loaded), 1) << "the other parameters are saved";
    EXPECT_EQ(loaded.GetServer(), "kept");
    EXPECT_EQ(loaded.GetPassword(), "");
    std::vector<unsigned char> bytes = ReadFile(platform::credentials::credentialFile());
    // The damaged file keeps its bytes, so entries that might still be recovered from it are not
    // lost by a save.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "not\ta credential line!\n");
}

// A new record file is private; one the user gave another mode or group
// (shared with a group that logs in on this machine) keeps it after a save.
TEST_F(LoginRecordTest, ASaveKeepsTheModeAndGroupTheRecordFileHas) {
    LoginParamRecord saved = Prepared(1);
    saved.SetServer("first");
    ASSERT_EQ(SaveLoginRecord(saved), 1);
    const fs::path file = DataFolder() / "~1$@0#";
    EXPECT_EQ(fileModeOf(file), 0600u);
    // Without another group that this user may assign, only the mode is checked.
    const std::optional<gid_t> group = otherGivableGroup();
    for (const mode_t mode : {0640, 0660, 0600}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        // Changed on the existing file before each save, so the mode checked below has to come
        // from that file and not from the 0600 of a new one.
        ASSERT_TRUE(setFileModeAndGroup(file, mode, group));
        saved.SetServer("again");
        ASSERT_EQ(SaveLoginRecord(saved), 1);
        EXPECT_EQ(fileModeOf(file), mode);
        if (group) {
            EXPECT_EQ(fileGroupOf(file), *group);
        }
        LoginParamRecord loaded = Prepared(1);
        ASSERT_EQ(LoadLoginRecord(loaded), 1);
        EXPECT_EQ(loaded.GetServer(), "again");
    }
}

TEST_F(LoginRecordTest, AFailedSaveKeepsTheOldFile) {
    LoginParamRecord saved = Prepared(1);
    saved.SetServer("old");
    ASSERT_EQ(SaveLoginRecord(saved), 1);

    // A file-size limit below the record's size makes the write fail.
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // Exceeding the limit raises this signal, which ends the process by default. When it is
    // ignored, the write returns an error that the save can handle.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again below.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    saved.SetServer("new");
    const int result = SaveLoginRecord(saved);
    // The limit and the signal are restored before any expectation runs, because it applies to
    // every file this process writes, including a test report.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, 0);

    LoginParamRecord loaded = Prepared(1);
    ASSERT_EQ(LoadLoginRecord(loaded), 1);
    EXPECT_EQ(loaded.GetServer(), "old");
    for (const auto& entry : fs::directory_iterator(DataFolder())) {
        EXPECT_EQ(entry.path().filename(), "~1$@0#") << "no temporary file is left";
    }
}

// A record file or a credential file that the user made read-only (mode
// 444) is kept as it is, whoever runs the program: the save answers 0.
TEST_F(LoginRecordTest, ReadOnlyFilesAreKeptAndTheSaveFails) {
    LoginParamRecord saved = Prepared(1);
    saved.SetServer("old");
    saved.SetPassword("first");
    saved.SetRememberPassword(1);
    ASSERT_EQ(SaveLoginRecord(saved), 1);
    const fs::path file = DataFolder() / "~1$@0#";
    const fs::path credentials = platform::credentials::credentialFile();
    // Both files are read before the loop, as the state that the read-only one must still have
    // after a failed save.
    const std::vector<unsigned char> record = ReadFile(file);
    const std::vector<unsigned char> secrets = ReadFile(credentials);

    struct Case {
        const char* what;
        fs::path readOnly;
    };
    for (const Case& c : {Case{"the record file", file}, Case{"the credential file", credentials}}) {
        SCOPED_TRACE(c.what);
        fs::permissions(c.readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        LoginParamRecord changed = Prepared(1);
        changed.SetServer("new");
        changed.SetPassword("second");
        changed.SetRememberPassword(1);
        EXPECT_EQ(SaveLoginRecord(changed), 0);
        EXPECT_EQ(ReadFile(c.readOnly), c.readOnly == file ? record : secrets);
        // Holds in both cases: when the record file is read-only, the new password must not reach
        // the credential store either, or the two would no longer belong together.
        EXPECT_EQ(StoredSecret("~1$@0#"), GetMD5String("first"));
        for (const auto& entry : fs::directory_iterator(DataFolder()))
            EXPECT_EQ(entry.path().filename(), "~1$@0#") << "no temporary file is left";
        // Writing is allowed again before the next save, which needs both files.
        fs::permissions(c.readOnly, fs::perms::owner_read | fs::perms::owner_write);
        // Writable again, the record saves; the next case starts from it.
        ASSERT_EQ(SaveLoginRecord(saved), 1);
    }
}

TEST_F(LoginRecordTest, AFolderThatCannotBeMadeFailsTheSave) {
    fs::create_directories(DataFolder().parent_path());
    { std::ofstream blocker(DataFolder()); }  // a file where the folder belongs
    LoginParamRecord record = Prepared(1);
    fs::path path;
    EXPECT_EQ(GetLoginRecordPath(record, path, false), DataFolder() / "~1$@0#") << "the path is still built";
    // A folder that cannot be created ends in 0 for the save and the load, not in an exception.
    EXPECT_EQ(SaveLoginRecord(record), 0);
    EXPECT_EQ(LoadLoginRecord(record), 0);
}

TEST_F(LoginRecordTest, CreationTimeOfAMissingFileLeavesTheOutput) {
    uint32_t time = 12345;
    // The answer for a missing file is 1, which means success in the load and save functions. The
    // output is not written, so a caller has to set it beforehand to notice.
    EXPECT_EQ(GetFileCreationTime(TempFolder() / "missing", time), 1);
    EXPECT_EQ(time, 12345u);
}
