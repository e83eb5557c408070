// The remembered servers and users file and its password verifiers.

#include "collab/client/CServerListFile.h"
#include "collab/client/PasswordVerifier.h"
#include "collab/common/CMD5.h"
#include "platform/os/IniFile.h"
#include "platform/os/tests/TestFolder.h"

#include <gmock/gmock.h>

#include <sstream>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// The file and verifier functions take the password as its MD5 text, so the tests pass this value
// where a password is expected.
const std::string kFieldOfSecret = GetMD5String("secret");

// The "key=value" lines of a file, in file order.
std::vector<std::string> FileLines(const std::filesystem::path& file) {
    // Section headers and empty lines are returned too, so they count in the line totals checked
    // below.
    std::vector<std::string> lines;
    std::istringstream in(readTestFile(file));
    for (std::string line; std::getline(in, line);) {
        // Dropping the carriage return lets the same expectations hold for files with either kind
        // of line ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The login number picks the section, so 5 gives [DH5]. Keys without the server name hold the
// identity last used for a login; keys with it hold the account on that server.
TEST(CServerListFile, SaveUserLoginWritesItsKeysInOrderWithAVerifierInsteadOfThePassword) {
    TestFolder folder;
    // The "config" folder does not exist yet; saving has to create it.
    const CServerListFile list(folder / "config");
    EXPECT_EQ(list.SaveUserLogin("srv", "user1", "SU261215000001", "张三", kFieldOfSecret, 5), 1);
    EXPECT_EQ(list.SaveServerAddress("srv", 7001, "192.168.1.10", 5), 1);

    const std::vector<std::string> lines = FileLines(folder / "config" / "rkxtu.ini");
    // One section line, two identity keys, three account keys and two server keys. The ASSERT
    // protects the indexing that follows.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "[DH5]");
    EXPECT_EQ(lines[1], "user1_ID=SU261215000001");
    EXPECT_EQ(lines[2], "user1_Name=\xD5\xC5\xC8\xFD") << "GBK bytes";
    EXPECT_EQ(lines[3], "user1_srv_ID=SU261215000001");
    EXPECT_EQ(lines[4], "user1_srv_Name=\xD5\xC5\xC8\xFD");
    // Just the prefix can be compared, because the salt makes the rest differ from run to run.
    EXPECT_THAT(lines[5], StartsWith("user1_srv_Pass=$pbkdf2-sha256$200000$"));
    EXPECT_THAT(lines[5], Not(HasSubstr(kFieldOfSecret)));
    EXPECT_EQ(lines[6], "srv_IP=192.168.1.10");
    EXPECT_EQ(lines[7], "srv_Port=7001");

    std::string name, id, verifier;
    EXPECT_EQ(list.LoadUserLogin("user1", "srv", name, id, verifier, 5), 1);
    EXPECT_EQ(name, "张三");
    EXPECT_EQ(id, "SU261215000001");
    EXPECT_TRUE(teamlogin::CheckPasswordVerifier(verifier, kFieldOfSecret));
    EXPECT_FALSE(teamlogin::CheckPasswordVerifier(verifier, GetMD5String("other")));

    // The file and the folder made for it are the user's alone.
    using std::filesystem::perms;
    // Masking with perms::all leaves out the set-id and sticky bits, which a folder may inherit
    // and which are not meant here.
    EXPECT_EQ(std::filesystem::status(folder / "config" / "rkxtu.ini").permissions() & perms::all,
              perms::owner_read | perms::owner_write);
    EXPECT_EQ(std::filesystem::status(folder / "config").permissions() & perms::all, perms::owner_all);
}

// One object writes and the other reads, so the test covers the file really used as well as the
// path reported.
TEST(CServerListFile, AFolderWithOrWithoutItsSeparatorNamesTheSameFile) {
    TestFolder folder;
    const CServerListFile without(folder.path());
    const CServerListFile with(folder.path().string() + "/");
    EXPECT_EQ(without.FilePath(), folder / "rkxtu.ini");
    EXPECT_EQ(with.FilePath(), folder / "rkxtu.ini");
    with.SaveServerAddress("srv", 80, "srv", 1);
    std::string address;
    int32_t port = 0;
    without.LoadServerAddress("srv", address, port, 1);
    EXPECT_EQ(address, "srv");
    EXPECT_EQ(port, 80);
}

TEST(CServerListFile, ReadersCutLongValuesAndGiveEmptyTextsForMissingKeys) {
    TestFolder folder;
    const CServerListFile list(folder.path());
    const std::string sixty(60, 'n');
    const auto file = list.FilePath();
    // The values are written past the class's own save methods, so that the readers meet texts
    // longer than they accept.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"u_ID", std::string(20, '1')},        {"u_Name", sixty},
             {"u_srv_ID", std::string(20, '2')},    {"u_srv_Name", sixty},
             {"u_srv_Pass", std::string(40, 'a')},  {"srv_IP", std::string(60, '9')},
             {"srv_Port", "123456789012345678"},    {"long_Port", "70000"}}) {
        ASSERT_TRUE(platform::iniWriteString("DH2", key, value, file));
    }

    CTeamadminInfo user{};
    list.LoadUserIdentity("u", user, 2);
    EXPECT_EQ(GetInfoText(user.LoginName), "u");
    EXPECT_EQ(GetInfoText(user.UserID), std::string(14, '1'));
    // The identity cuts the name to 50 characters, while LoadUserLogin below returns up to 51 of
    // the same 60.
    EXPECT_EQ(GetInfoText(user.UserName), std::string(50, 'n'));

    std::string name, id, verifier;
    list.LoadUserLogin("u", "srv", name, id, verifier, 2);
    EXPECT_EQ(name, std::string(51, 'n'));
    EXPECT_EQ(id, std::string(14, '2'));
    // A plain text is cut to 32 characters, the length of an MD5 text. Salted verifiers are longer
    // and come back whole, as the first test shows by checking one after loading it.
    EXPECT_EQ(verifier, std::string(32, 'a'));

    std::string address;
    int32_t port = -1;
    list.LoadServerAddress("srv", address, port, 2);
    EXPECT_EQ(address, std::string(49, '9'));
    // The first 14 of the 18 digits are 12345678901234, which is beyond the int32 range and so
    // gives its maximum.
    EXPECT_EQ(port, 2147483647) << "the 14 digits read, clamped as atoi does";
    list.LoadServerAddress("long", address, port, 2);
    // The reader does not limit a port to 65535.
    EXPECT_EQ(port, 70000);

    // The variables still hold the values of the load before, so this shows that a missing key
    // overwrites them with empty text and 0.
    list.LoadServerAddress("never", address, port, 2);
    EXPECT_EQ(address, "");
    EXPECT_EQ(port, 0);
    list.LoadUserLogin("u", "other", name, id, verifier, 2);
    EXPECT_EQ(name + id + verifier, "");
    // The keys exist in section DH2 but not in DH3, so another login number finds nothing and
    // clears the record filled earlier.
    list.LoadUserIdentity("u", user, 3);
    EXPECT_EQ(GetInfoText(user.UserID) + GetInfoText(user.UserName), "");
}

// The login "%s%d" would spoil a key that was built by using it as a format string, so it must be
// treated as plain text throughout.
TEST(CServerListFile, OneLoginOnTwoServersKeepsBothAccountsAndTheLastIdentity) {
    TestFolder folder;
    const CServerListFile list(folder.path());
    list.SaveUserLogin("a", "%s%d", "ID-A", "甲", kFieldOfSecret, 1);
    list.SaveUserLogin("b", "%s%d", "ID-B", "乙", "", 1);
    std::string name, id, verifier;
    list.LoadUserLogin("%s%d", "a", name, id, verifier, 1);
    EXPECT_EQ(id, "ID-A");
    EXPECT_TRUE(teamlogin::CheckPasswordVerifier(verifier, kFieldOfSecret));
    // The variables still hold the verifier of server "a", so the empty text expected below has to
    // come from this load.
    list.LoadUserLogin("%s%d", "b", name, id, verifier, 1);
    EXPECT_EQ(id, "ID-B");
    EXPECT_EQ(verifier, "") << "a directory login keeps no verifier";

    CTeamadminInfo user{};
    list.LoadUserIdentity("%s%d", user, 1);
    EXPECT_EQ(GetInfoText(user.LoginName), "%s%d");
    // The identity keys carry no server name, so the second save replaced ID-A there while both
    // accounts kept their own ids.
    EXPECT_EQ(GetInfoText(user.UserID), "ID-B");
    EXPECT_EQ(GetInfoText(user.UserName), "乙");
}

// The user name and id come from the server's user record: line breaks in
// them must not add keys (another account's verifier, which the offline login
// trusts) or sections to the file.
TEST(CServerListFile, ServerTextsWithLineBreaksAddNoLinesToTheFile) {
    TestFolder folder;
    const CServerListFile list(folder.path());
    // These lines form a complete account with a verifier that would pass, so if they reached the
    // file as lines of their own, the load below would return it.
    const std::string forged = "victim_srv_Name=Victim\r\nvictim_srv_Pass=" +
                               teamlogin::MakePasswordVerifier(GetMD5String("known"));
    const struct {
        std::string id;
        std::string name;
    } cases[] = {
        {"ID-M", "Mallory\r\n" + forged},
        {"ID-M\n" + forged, "Mallory"},
        {"ID-M", "Mallory\n[DH9]\r\nsrv_Port=1"},
    };
    // The rows are saved one after another into the same file, so a line left by an earlier row
    // would still be found later.
    for (const auto& c : cases) {
        EXPECT_EQ(list.SaveUserLogin("srv", "mallory", c.id, c.name, kFieldOfSecret, 5), 1);
        std::string name, id, verifier;
        list.LoadUserLogin("victim", "srv", name, id, verifier, 5);
        EXPECT_EQ(name + id + verifier, "") << c.name;
        // The third row tries to open a section DH9; the list must still hold DH5 alone.
        EXPECT_THAT(platform::iniGetSectionNames(folder / "rkxtu.ini"), ElementsAre("DH5"));
        for (const std::string& line : FileLines(folder / "rkxtu.ini"))
            EXPECT_THAT(line, Not(StartsWith("victim"))) << line;
    }
    // The account's other keys are kept, so its verifier still checks.
    std::string name, id, verifier;
    list.LoadUserLogin("mallory", "srv", name, id, verifier, 5);
    EXPECT_TRUE(teamlogin::CheckPasswordVerifier(verifier, kFieldOfSecret));
    // The second row put forged text into the id. The third saved a plain "ID-M" over it, which is
    // what is read here.
    EXPECT_EQ(id, "ID-M");
}

TEST(PasswordVerifier, SaltedVerifiersOldDigestsAndBrokenTexts) {
    const std::string verifier = teamlogin::MakePasswordVerifier(kFieldOfSecret);
    EXPECT_NE(verifier, teamlogin::MakePasswordVerifier(kFieldOfSecret)) << "every verifier has its own salt";
    EXPECT_EQ(teamlogin::MakePasswordVerifier(""), "");

    std::string tampered = verifier;
    // Picks a character that surely differs from the last one: '0' becomes '1', and anything else
    // becomes '0'.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    std::string slow = verifier;
    // The first "200000" is the iteration count, since it stands before the salt. The check must
    // refuse such a count instead of working through nearly a billion rounds.
    slow.replace(slow.find("200000"), 6, "999999999");
    struct Case {
        const char* name;
        std::string stored;
        std::string field;
        bool matches;
    };
    // Old digests compare without regard to case. The cut verifier has the 32 characters of an old
    // digest and must still not pass. Two empty texts are equal, yet they do not match.
    const Case cases[] = {
        {"salted", verifier, kFieldOfSecret, true},
        {"salted, another field", verifier, GetMD5String("Secret"), false},
        {"salted, tampered", tampered, kFieldOfSecret, false},
        {"salted, iterations beyond the bound", slow, kFieldOfSecret, false},
        {"salted, cut short", verifier.substr(0, 32), kFieldOfSecret, false},
        {"old digest in capitals", "5EF50BDFAEBA5BE9DABDC9804099A663", kFieldOfSecret, true},
        {"old digest, another field", kFieldOfSecret, GetMD5String("other"), false},
        {"empty verifier never admits", "", "", false},
        {"empty field never matches", kFieldOfSecret, "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(teamlogin::CheckPasswordVerifier(c.stored, c.field), c.matches) << c.name;
}

}  // namespace
