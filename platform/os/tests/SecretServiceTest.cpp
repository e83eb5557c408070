// The credential store with a real Secret Service: a private session bus
// (dbus-daemon) with GNOME Keyring on it, unlocked, in a test folder; the
// store runs in a probe process, so this process never holds the bus.

#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kKeyringDaemon = "/usr/bin/gnome-keyring-daemon";
constexpr const char* kSecretTool = "/usr/bin/secret-tool";
constexpr const char* kSchema = "org.tarnel.RkStratahub.Credential";

// Builds a complete session for each test: private folders, a bus, then a keyring on that bus. The
// test body talks to the store only through short-lived probe processes, which inherit the
// environment set here. Every variable changed goes through Set, so TearDown can put the old
// values back.
class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Checked before anything is changed. TearDown still runs after a skip, and then finds no
        // processes and no saved variables.
        for (const char* tool : {kDbusDaemon, kKeyringDaemon, kSecretTool}) {
            if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
        }
        // The children take their session from this process's environment.
        const std::map<std::string, fs::path> folders = {
            {"XDG_CONFIG_HOME", m_folder / "config"}, {"XDG_DATA_HOME", m_folder / "data"},
            {"XDG_RUNTIME_DIR", m_folder / "run"}, {"HOME", m_folder / "home"}};
        for (const auto& [name, folder] : folders) {
            fs::create_directories(folder);
            Set(name, folder.string());
        }
        ::chmod((m_folder / "run").c_str(), 0700);
        // The same socket path is written into bus.conf below; the two must match or clients would
        // look for the bus elsewhere.
        Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_folder / "bus").string());
        writeTestFile(m_folder / "bus.conf",
                      "<busconfig><type>session</type><listen>unix:path=" + (m_folder / "bus").string() +
                          "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                          "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        platform::ChildProcess::Options quiet;
        quiet.quiet = true;
        // With --nofork the daemon stays the process that was started, so m_bus keeps referring to
        // the running bus.
        m_bus = platform::ChildProcess::start(
            kDbusDaemon, {"--config-file=" + (m_folder / "bus.conf").string(), "--nofork", "--nopidfile"}, quiet);
        ASSERT_TRUE(m_bus);
        // The socket file appears once the daemon listens. The keyring is started only after that,
        // because it needs the bus to register on.
        ASSERT_TRUE(WaitFor([this] { return fs::exists(m_folder / "bus"); })) << "the bus did not start";
        platform::ChildProcess::Options unlock = quiet;
        // The --unlock option reads the password from standard input, so no dialog is needed to
        // open the keyring.
        unlock.standardInput = "keyring-password";
        m_keyring = platform::ChildProcess::start(kKeyringDaemon, {"--foreground", "--unlock", "--components=secrets"}, unlock);
        ASSERT_TRUE(m_keyring);
        // A running daemon is not yet a usable service, so the probe is repeated until it names
        // this backend; a probe that merely succeeds with another answer does not count.
        ASSERT_TRUE(WaitFor([this] { return Probe({"backend"}) == std::optional<std::string>("SecretService"); }))
            << "the keyring did not come up on the bus";
    }
    void TearDown() override {
        // The keyring is let go before the bus it is connected to.
        m_keyring.reset();
        m_bus.reset();
        for (const auto& [name, value] : m_saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // Only the first call for a name records the old value. A second call would otherwise save the
    // test's own value and TearDown would restore that. An empty optional means the variable was
    // not set, which TearDown answers with unsetenv rather than an empty string.
    void Set(const std::string& name, const std::string& value) {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

    // Polls every 20 ms for up to 20 seconds. The limit is checked only between calls, so a slow
    // condition can run past it.
    template <class Condition>
    static bool WaitFor(Condition condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Runs `program` with the arguments; what it wrote to `output` (its
    // answer file, when the program takes one), or nullopt when it failed.
    std::optional<std::string> Run(const std::string& program, const std::vector<std::string>& arguments,
                                   const fs::path& output) {
        // Removes the answer of an earlier run, so that a program which writes nothing cannot
        // appear to have given it. Such a program yields "" when it exits with 0, since
        // readTestFile returns that for a missing file.
        fs::remove(output);
        platform::ChildProcess::Options quiet;
        quiet.quiet = true;
        auto child = platform::ChildProcess::start(program, arguments, quiet);
        if (!child || !child->wait(60000) || child->exitCode() != 0) return std::nullopt;
        return readTestFile(output);
    }
    std::optional<std::string> Probe(std::vector<std::string> arguments) {
        const fs::path output = m_folder / "probe.out";
        // The probe expects its answer file first: Probe({"find", "other"}) runs it with the path
        // of probe.out, "find" and "other".
        arguments.insert(arguments.begin(), output.string());
        return Run((platform::programFolder() / "CredentialStoreProbe").string(), arguments, output);
    }
    // What secret-tool, an outside client of the service, finds under the entry.
    std::optional<std::string> LookedUp(const std::string& entry) {
        const fs::path script = m_folder / "lookup.sh";
        // The shell is there only for the redirection into a file. Values arrive as quoted
        // parameters, so characters in an entry are not parsed as shell syntax, and exec makes the
        // exit code that of secret-tool itself.
        writeTestFile(script, std::string("exec \"$1\" lookup xdg:schema \"$2\" entry \"$3\" > \"$4\"\n"));
        return Run("/bin/sh", {script.string(), kSecretTool, kSchema, entry, (m_folder / "lookup.out").string()},
                   m_folder / "lookup.out");
    }

    // Declared first and therefore destroyed last, after the members whose processes use files in
    // it.
    TestFolder m_folder;
    std::map<std::string, std::optional<std::string>> m_saved;
    std::unique_ptr<platform::ChildProcess> m_bus;
    std::unique_ptr<platform::ChildProcess> m_keyring;
};

TEST_F(SecretServiceTest, SecretsGoToTheKeyringAndLeaveTheFile) {
    const fs::path file = m_folder / "config" / "Strata" / "credentials";
    // An entry kept in the file while no service was offered.
    fs::create_directories(file.parent_path());
    // Each line is an entry name, a tab and the encoded secret. The checks below expect "old" for
    // the first entry and "file" for the second.
    writeTestFile(file, "Teamdraft:/a\tb2xk\nother\tZmlsZQ==\n");
    ASSERT_EQ(Probe({"find", "Teamdraft:/a"}), "old") << "the file is still read";

    ASSERT_TRUE(Probe({"store", "Teamdraft:/a", "0123456789abcdef0123456789abcdef"}));
    EXPECT_EQ(LookedUp("Teamdraft:/a"), "0123456789abcdef0123456789abcdef") << "the keyring holds it";
    // Storing moves just the one entry out of the file; the unrelated line must survive byte for
    // byte.
    EXPECT_EQ(readTestFile(file), "other\tZmlsZQ==\n") << "and the file no longer does";
    EXPECT_EQ(Probe({"find", "Teamdraft:/a"}), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Probe({"find", "other"}), "file") << "entries only the file holds are still found";

    ASSERT_TRUE(Probe({"remove", "Teamdraft:/a"}));
    // Accepts both a failed lookup and one that succeeds with empty output.
    EXPECT_FALSE(LookedUp("Teamdraft:/a").value_or("").size());
    EXPECT_FALSE(Probe({"find", "Teamdraft:/a"}));
}

}  // namespace
