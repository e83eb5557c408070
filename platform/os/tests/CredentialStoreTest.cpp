// The user's credential store without a Secret Service: the per-user file.

#include "platform/os/CredentialStore.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace credentials = platform::credentials;

namespace {

// Gives each test a config folder of its own and no session bus, so that the store works on a file
// below the temporary folder and not on the user's real secrets. The environment belongs to the
// whole process, so the old values are put back after each test.
class CredentialStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one that is set but empty, so
            // TearDown can restore either state exactly.
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // A bus can also be found through its usual socket in the runtime folder, so removing the
        // address alone would not be enough.
        unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // Only the nine read, write and execute bits are compared; the file type and the set-id and
    // sticky bits are left out.
    static fs::perms Mode(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

    TestFolder m_folder;
    std::map<std::string, std::optional<std::string>> m_saved;
};

TEST_F(CredentialStoreTest, SecretsAreStoredFoundReplacedAndRemovedByName) {
    EXPECT_EQ(credentials::currentBackend(), credentials::Backend::File);
    EXPECT_EQ(credentials::credentialFile(), m_folder / "config" / "Strata" / "credentials");
    EXPECT_FALSE(credentials::findSecret("a").has_value());
    EXPECT_TRUE(credentials::removeSecret("a")) << "nothing to remove is no failure";

    // The length is given because the text holds a NUL, at which a plain C string would end: 4 + 1
    // + 5 + 1 + 3 + 1 + 3 + 1 = 19 bytes.
    const std::string binary("line\nbreak\0and\ttab\xff", 19);
    ASSERT_TRUE(credentials::storeSecret("a", "first"));
    ASSERT_TRUE(credentials::storeSecret("Teamdraft:/home/u/.local/share/Teamdraft/~2$@1#", binary));
    ASSERT_TRUE(credentials::storeSecret("empty", ""));
    EXPECT_EQ(credentials::findSecret("a"), "first");
    EXPECT_EQ(credentials::findSecret("Teamdraft:/home/u/.local/share/Teamdraft/~2$@1#"), binary);
    // An empty secret is an entry like the others: the answer is an empty text, not nullopt.
    EXPECT_EQ(credentials::findSecret("empty"), "");
    ASSERT_TRUE(credentials::storeSecret("a", "second"));
    EXPECT_EQ(credentials::findSecret("a"), "second");

    const fs::path file = credentials::credentialFile();
    // The file is readable and writable by its owner alone (600), and the folder that holds it is
    // closed to others as well (700).
    EXPECT_EQ(Mode(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Mode(file.parent_path()), fs::perms::owner_all);
    EXPECT_EQ(readTestFile(file).find("second"), std::string::npos) << "secrets are not kept as plain text lines";

    ASSERT_TRUE(credentials::removeSecret("a"));
    EXPECT_FALSE(credentials::findSecret("a").has_value());
    // Removing one entry rewrites the file without touching the others.
    EXPECT_EQ(credentials::findSecret("empty"), "");
    ASSERT_TRUE(credentials::removeSecret("empty"));
    ASSERT_TRUE(credentials::removeSecret("Teamdraft:/home/u/.local/share/Teamdraft/~2$@1#"));
    EXPECT_FALSE(fs::exists(file)) << "the last entry takes the file with it";

    // The file keeps one entry per line with a tab between name and secret, so a name with a tab
    // or line break would break that layout. Empty names and names with a NUL are refused too, by
    // both store and find.
    for (const std::string& bad : {std::string(), std::string("tab\there"), std::string("line\nbreak"),
                                  std::string("nul\0byte", 8)}) {
        EXPECT_FALSE(credentials::storeSecret(bad, "x"));
        EXPECT_FALSE(credentials::findSecret(bad).has_value());
    }
}

TEST_F(CredentialStoreTest, ASessionBusWithoutASecretServiceLeavesTheSecretsInTheFile) {
    // The address names a socket that does not exist, so the connection fails and the backend has
    // to fall back to the file.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (m_folder / "no-bus").string()).c_str(), 1);
    EXPECT_EQ(credentials::currentBackend(), credentials::Backend::File);
    ASSERT_TRUE(credentials::storeSecret("entry", "value"));
    EXPECT_EQ(credentials::findSecret("entry"), "value");
    EXPECT_TRUE(fs::exists(credentials::credentialFile()));
    EXPECT_TRUE(credentials::removeSecret("entry"));
}

// A credential file the user made read-only (mode 400 or 444) is read, but
// neither replaced by a store nor taken away by removing its last entry.
TEST_F(CredentialStoreTest, AReadOnlyCredentialFileIsReadButKept) {
    ASSERT_TRUE(credentials::storeSecret("entry", "value"));
    const fs::path file = credentials::credentialFile();
    const std::string content = readTestFile(file);
    // The trace prints the mode as a decimal number: 256 is mode 400 and 292 is mode 444.
    for (const fs::perms mode : {fs::perms::owner_read, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
        SCOPED_TRACE(static_cast<int>(mode));
        fs::permissions(file, mode);
        EXPECT_EQ(credentials::findSecret("entry"), "value");
        // The system would not stop every such store: root may write a read-only file, and
        // replacing a file by a rename needs rights on the folder only. The store therefore has to
        // respect the mode itself.
        EXPECT_FALSE(credentials::storeSecret("entry", "other"));
        EXPECT_FALSE(credentials::storeSecret("new", "x"));
        EXPECT_FALSE(credentials::removeSecret("entry"));
        EXPECT_EQ(readTestFile(file), content);
        EXPECT_EQ(Mode(file), mode);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) names.push_back(entry.path().filename());
        // Comparing the whole listing also catches a temporary file left by one of the refused
        // operations.
        EXPECT_EQ(names, (std::vector<std::string>{"credentials"})) << "no temporary file is left";
    }
    // Once the owner may write again, the same removal succeeds and takes the file away, so the
    // mode was the only obstacle.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(credentials::removeSecret("entry"));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(CredentialStoreTest, AFileThatIsNotTheUsersOwnCredentialFileIsNeitherReadNorOverwritten) {
    const fs::path file = credentials::credentialFile();
    fs::create_directories(file.parent_path());
    // Each text breaks the line layout in one way: no tab after the name, a character outside the
    // base64 alphabet, and a padding sign before the end.
    const struct {
        const char* what;
        std::string content;
    } damaged[] = {
        {"no tab", "entry c2VjcmV0\n"},
        {"not base64", "entry\tc2VjcmV0!\n"},
        {"bad padding", "entry\tc2=jcmV0\n"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        writeTestFile(file, c.content);
        EXPECT_FALSE(credentials::findSecret("entry").has_value());
        // Storing a different name fails as well. A rewrite would need the old entries, and those
        // cannot be read, so the file must keep its bytes.
        EXPECT_FALSE(credentials::storeSecret("other", "x"));
        EXPECT_EQ(readTestFile(file), c.content);
    }
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_FALSE(credentials::storeSecret("entry", "x")) << "a folder where the file belongs";
    // The folder is empty, so remove can take it away; the store below needs the path free for a
    // regular file.
    fs::remove(file);

    // Only root can give the file to another user.
    if (::geteuid() != 0) return;
    ASSERT_TRUE(credentials::storeSecret("entry", "value"));
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Changing the owner leaves the permission bits at 600, and root could still read the file, so
    // only a check of the owner can make the find below fail.
    ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_FALSE(credentials::findSecret("entry").has_value()) << "another user's file is not believed";
    EXPECT_FALSE(credentials::storeSecret("entry", "other"));
}

// A store changes one entry in a file shared by all of them. If two threads read the same old
// content and wrote it back in turn, the later one would drop the other's entry, so all 12 names
// must be found at the end.
TEST_F(CredentialStoreTest, StoresFromSeveralThreadsKeepEveryEntry) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 4; ++i)
                credentials::storeSecret("entry-" + std::to_string(t) + "-" + std::to_string(i), std::to_string(i * t));
        });
    }
    // The lookups start only after every writer has ended.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 3; ++t) {
        // The value is the product of both numbers, for example "6" for entry-2-3, so mixed-up
        // entries would show in most cases.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(credentials::findSecret("entry-" + std::to_string(t) + "-" + std::to_string(i)),
                      std::to_string(i * t));
    }
}

}  // namespace
