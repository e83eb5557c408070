// Package selection, version and address matching, the update log, the
// server's model number and the file server.

#include "UpdateFixture.h"

#include "collab/client/userservice/tests/support/ServiceDatabaseFakes.h"
#include "net/call/BqsDbRes.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using userservicetest::CannedRows;
using userservicetest::RecordingServiceDatabase;
using userservicetest::SqliteServiceDatabase;

namespace {

using Info = CUpdatePackagesInfo;

// The first table asks whether the second text is newer than the first. Parts compare as numbers,
// so 1.10 is not older than 1.9, and a longer text wins when the shared parts are equal, as
// Ver1.2.1 does over Ver1.2. A blank part is skipped, and a part without digits ranks below 1.
TEST(UpdateVersions, VersionTextsCompare) {
    const struct {
        std::string first;
        std::string second;
        int newer;
    } newer[] = {
        {"Ver1.2", "Ver1.2.1", 1}, {"Ver1.10", "Ver1.9", 0},   {"Ver1.2", "Ver1.2", 0},  {"Ver1.9", "Ver1.10", 1},
        {"Ver1.2.3", "Ver1.3.0", 1}, {"Ver1.2.1", "Ver1.2", 0}, {"Ver", "Ver1", 1},       {"Ver1. .2", "Ver1.2", 0},
        {"Ver1.a", "Ver1.1", 1},   {"", "", 0},
    };
    for (const auto& c : newer) EXPECT_EQ(Info::IsVersionNewer(c.first, c.second), c.newer) << c.first << " " << c.second;

    // The results are more than yes or no: 0 is a match, -1 a different number of parts. 1.2.3
    // against 1.2.4 gives 1, the second being larger, and 1.10.3 against 1.9.3 gives 2, the first
    // being larger. A * on either side matches any number in its place, and empty parts are
    // skipped.
    const struct {
        std::string a;
        std::string b;
        int result;
    } dotted[] = {
        {"1.2", "1.2.0", -1}, {"1.2.3", "1.2.3", 0}, {"1.2.3", "1.2.4", 1},   {"1.10.3", "1.9.3", 2},
        {"1.*.3", "1.7.3", 0}, {"1.2.3", "*.*.*", 0}, {"1.02", "1.2", 0},     {"1..2", "1.2", 0},
    };
    for (const auto& c : dotted) EXPECT_EQ(Info::CompareDottedVersion(c.a, c.b), c.result) << c.a << " " << c.b;
    // The meaning of 0 is reversed here: this pair compares as -1 above, and 0 says that the
    // versions are not the same.
    EXPECT_EQ(Info::IsSameVersion("1.2", "1.2.0"), 0);
    // 16777217 is 2 to the power of 24 plus 1, which a float cannot hold, so it becomes 16777216.
    // Whole sequences above that limit can therefore fall together with a neighbour.
    EXPECT_EQ(Info::ParseSequence(" 16777217"), 16777216.0f) << "single precision";
    // Reading stops at the first character that does not belong to the number.
    EXPECT_EQ(Info::ParseSequence("2.5x"), 2.5f);
}

TEST(UpdateAddresses, EntriesAndListsMatchAddresses) {
    const struct {
        std::string address;
        std::string entry;
        int match;
    } cases[] = {
        {"10.0.0.1", "10.0.0.1", 1},         {"10.0.0.50", "10.0.0.1-10.0.0.50", 1},
        {"10.0.0.51", "10.0.0.1-10.0.0.50", 0}, {"10.0.0.1", "10.0.0.1-10.0.0.50", 1},
        {"10.0.0.0", "10.0.0.1-10.0.0.50", 0},  {"10.0.7.9", "10.0.*.*", 1},
        {"10.1.7.9", "10.0.*.*", 0},         {"10.0.0.7", "10.0.0.*-10.0.1.*", 1},
        {"10.0.1.200", "10.0.0.*-10.0.1.*", 1}, {"10.0.2.1", "10.0.0.*-10.0.1.*", 0},
        {"10.0.0.1", "10.0.0", 0},           {"10.0.0.1", "1-2-3", 0},
        {"192.168.1.5", "192.168.1.5 ", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Info::MatchIpEntry(c.address, c.entry), c.match) << c.address << " " << c.entry;
    // The empty entry between the two commas is passed over and the search goes on to the third,
    // which matches.
    EXPECT_EQ(Info::MatchIpList("10.0.0.7", "1.1.1.1,,10.0.0.*"), 1);
    EXPECT_EQ(Info::MatchIpList("10.0.0.7", ""), 0);
}

// Runs the lookups against a real SQLite table, so that the SQL text of the code under test is
// executed as well as its handling of the rows.
class UpdateLookupTest : public UpdateFixture {
protected:
    // Has to come before AddPackage, which uses m_sqlite without a check. A test that skips this
    // call has no service database.
    void UseSqlite() {
        m_sqlite = std::make_shared<SqliteServiceDatabase>((m_folder / "server.db3").string());
        ASSERT_TRUE(m_sqlite->Run(
            "CREATE TABLE Cod_Sys_UpdatePackageInfo(ProductType INTEGER, Version TEXT, Sequence REAL, Type INTEGER, "
            "IsMustUpdate INTEGER, PackageName TEXT, UpdateInstruction TEXT, AllowIPS TEXT, DisAllowIPS TEXT)"));
        userservice::SetServiceDatabase(m_sqlite);
    }

    // The sequence also decides other columns: odd sequences are mandatory, and the default name
    // is pkg plus the number. Product type 2 is what the client has here, as these tests write no
    // InstallPackInfo.xml. The texts are put between quotes unescaped, so they must not contain an
    // apostrophe.
    void AddPackage(int sequence, int type, const std::string& version, const std::string& allow = "",
                    const std::string& deny = "", int productType = 2, const std::string& name = "") {
        const std::string package = name.empty() ? "pkg" + std::to_string(sequence) + ".exe" : name;
        ASSERT_TRUE(m_sqlite->Run("INSERT INTO Cod_Sys_UpdatePackageInfo VALUES (" + std::to_string(productType) +
                                  ", '" + version + "', " + std::to_string(sequence) + ", " + std::to_string(type) +
                                  ", " + std::to_string(sequence % 2) + ", '" + package + "', '说明" +
                                  std::to_string(sequence) + "', '" + allow + "', '" + deny + "')"));
    }

    // Row 1 is the full package taken as installed, row 2 a patch to it, row 3 a newer full
    // package and rows 4 and 5 the patches to that one.
    void AddFivePackages(bool withInstalledRow = true) {
        if (withInstalledRow) AddPackage(1, 1, "Ver1.2.3");
        AddPackage(2, 0, "Ver1.2.4");
        AddPackage(3, 1, "Ver1.3.0");
        AddPackage(4, 0, "Ver1.3.1");
        AddPackage(5, 0, "Ver1.3.2");
    }

    // The selected packages as "sequence-from-name:type".
    static std::vector<std::string> Selected(const Info& info) {
        // Keeps the order of m_arPackages, because the order of installation is part of what is
        // tested. The row with sequence 3 becomes "pkg3.exe:1:Ver1.3.0".
        std::vector<std::string> selected;
        for (const auto& entry : info.m_arPackages)
            selected.push_back(entry.PackageName + ":" + std::to_string(entry.Type) + ":" + entry.Version);
        return selected;
    }

    // Destroyed before m_folder, which belongs to the base class and holds the database file.
    std::shared_ptr<SqliteServiceDatabase> m_sqlite;
};

// Row 1 is found as the installed version, so the search covers the later rows. Full package 3
// starts the list, patches 4 and 5 follow, and patch 2 drops out because it comes before the full
// package.
TEST_F(UpdateLookupTest, OneFullPackageAndThePatchesAfterIt) {
    UseSqlite();
    AddFivePackages();
    Info info(7);
    EXPECT_EQ(info.FindNewPackages("Ver1.2.3"), 1);
    EXPECT_THAT(Selected(info), ElementsAre("pkg3.exe:1:Ver1.3.0", "pkg4.exe:0:Ver1.3.1", "pkg5.exe:0:Ver1.3.2"));
    // Packages 3 and 5 have odd sequences and are therefore mandatory.
    EXPECT_EQ(info.HasMustUpdate(), 1);
    EXPECT_EQ(info.m_arPackages[0].UpdateInstruction, "说明3");
    // FindNewPackages has saved the list itself; no separate call to WriteDownloadList is needed.
    const std::string file = ReadFile("UpdatePackagesInfo_Velmora_x64.xml");
    EXPECT_NE(file.find("PackageName=\"pkg3.exe\" UpdateInstruction=\"说明3\""), std::string::npos) << file;

    // The same without a row for the installed version: by version text.
    ASSERT_TRUE(m_sqlite->Run("DELETE FROM Cod_Sys_UpdatePackageInfo WHERE Sequence = 1"));
    // A new object, so that the list is not the one found by the first search.
    Info again(7);
    EXPECT_EQ(again.FindNewPackages("Ver1.2.3"), 1);
    EXPECT_THAT(Selected(again), ElementsAre("pkg3.exe:1:Ver1.3.0", "pkg4.exe:0:Ver1.3.1", "pkg5.exe:0:Ver1.3.2"));
}

// The only full package is the installed one, so there is no new base to start from and the
// patches after it are taken in sequence.
TEST_F(UpdateLookupTest, WithoutANewerFullPackageThePatchesStartTheList) {
    UseSqlite();
    AddPackage(1, 1, "Ver1.2.3");
    AddPackage(2, 0, "Ver1.2.4");
    AddPackage(3, 0, "Ver1.2.5");
    AddPackage(4, 7, "Ver1.2.6");  // neither full package nor patch
    Info info(7);
    EXPECT_EQ(info.FindNewPackages("ver1.2.3"), 1) << "the installed row is found without regard to case";
    EXPECT_THAT(Selected(info), ElementsAre("pkg2.exe:0:Ver1.2.4", "pkg3.exe:0:Ver1.2.5"));
}

// The return value tells two cases apart: -1 when the table has no rows, 0 when it has rows but
// none to install for this client. In neither case is an update file written.
TEST_F(UpdateLookupTest, NothingToInstall) {
    UseSqlite();
    Info empty(7);
    EXPECT_EQ(empty.FindNewPackages("Ver1.2.3"), -1) << "empty table";
    // Product type 4 belongs to another client, so the table is no longer empty but still offers
    // nothing.
    AddPackage(1, 1, "Ver9.0", "", "", 4);
    Info otherProducts(7);
    EXPECT_EQ(otherProducts.FindNewPackages("Ver1.2.3"), 0);
    AddPackage(2, 1, "Ver1.2.3");
    Info latest(7);
    EXPECT_EQ(latest.FindNewPackages("Ver1.2.3"), 0) << "nothing after the installed row";
    EXPECT_FALSE(std::filesystem::exists(m_folder / "UpdatePackagesInfo_Velmora_x64.xml"));
    // No row has this version, so the version texts decide, and Ver1.2.3 is not newer than one
    // that starts with 9.
    EXPECT_EQ(latest.FindNewPackages("Ver9'9"), 0) << "a quote in the installed version is a literal";
}

TEST_F(UpdateLookupTest, AllowAndDenyListsDecidePerPackage) {
    UseSqlite();
    AddPackage(1, 1, "Ver1.2.3");
    AddPackage(2, 0, "Ver1.2.4");
    AddPackage(3, 1, "Ver1.3.0", "10.0.0.1-10.0.0.50");
    AddPackage(4, 0, "Ver1.3.1", "", "192.168.1.5");
    AddPackage(5, 0, "Ver1.3.2", "10.0.*.*", "10.0.0.51");
    const struct {
        std::vector<std::string> addresses;
        std::vector<std::string> selected;
    } cases[] = {
        {{"10.0.0.50"}, {"pkg3.exe:1:Ver1.3.0", "pkg4.exe:0:Ver1.3.1", "pkg5.exe:0:Ver1.3.2"}},
        // The full package is refused: the patches after the installed version follow by sequence.
        {{"10.0.0.51"}, {"pkg2.exe:0:Ver1.2.4", "pkg4.exe:0:Ver1.3.1", "pkg5.exe:0:Ver1.3.2"}},
        {{"192.168.1.5", "10.0.0.7"}, {"pkg3.exe:1:Ver1.3.0", "pkg5.exe:0:Ver1.3.2"}},
        // Without an address allow lists match nothing and deny lists refuse nothing.
        {{}, {"pkg2.exe:0:Ver1.2.4", "pkg4.exe:0:Ver1.3.1"}},
    };
    for (const auto& c : cases) {
        // Has to precede the search, which compares the lists of each package with the addresses
        // set at that time.
        SetHostAddresses(c.addresses);
        Info info(7);
        EXPECT_EQ(info.FindNewPackages("Ver1.2.3"), 1);
        EXPECT_EQ(Selected(info), c.selected) << ::testing::PrintToString(c.addresses);
    }
    EXPECT_EQ(Info::IsHostAllowed("", ""), 1);
    SetHostAddresses({"192.168.1.5"});
    EXPECT_EQ(Info::IsHostAllowed("", "192.168.1.5"), 0);
    EXPECT_EQ(Info::IsHostAllowed("192.168.1.*", "192.168.1.5"), 1) << "the allow list alone decides";
}

// Full package 2 and patch 3 have names with backslashes or slashes and are dropped, although both
// are newer. One refused row does not end the search: patch 4 is still offered, and its Chinese
// name counts as a bare file name.
TEST_F(UpdateLookupTest, PackagesWhoseNameIsNotABareFileNameAreLeftOut) {
    UseSqlite();
    AddPackage(1, 1, "Ver1.2.3");
    AddPackage(2, 1, "Ver1.3.0", "", "", 2, "..\\..\\startup\\run.exe");
    AddPackage(3, 0, "Ver1.3.1", "", "", 2, "/tmp/x.exe");
    AddPackage(4, 0, "Ver1.3.2", "", "", 2, "补丁.exe");
    Info info(7);
    EXPECT_EQ(info.FindNewPackages("Ver1.2.3"), 1);
    EXPECT_THAT(Selected(info), ElementsAre("补丁.exe:0:Ver1.3.2"));
}

TEST_F(UpdateLookupTest, SequenceOfAVersionFromTheCurrentRowOn) {
    UseSqlite();
    AddFivePackages();
    CBqsDbRes rows;
    ASSERT_EQ(userservice::GetServiceDatabase()->SelectSQL(
                  "SELECT * FROM Cod_Sys_UpdatePackageInfo ORDER BY Sequence", rows, "PLATDB"),
              0);
    // The search starts at the current row, so the cursor must be placed first.
    rows.MoveFirst();
    // Matches without regard to case and leaves the cursor past the first row, which is why the
    // next search cannot find Ver1.2.3 although the result contains it.
    EXPECT_EQ(Info::SequenceOfVersion("VER1.3.0", rows), 3);
    EXPECT_EQ(Info::SequenceOfVersion("Ver1.2.3", rows), -1) << "rows before the current one are not looked at";
    CBqsDbRes none;
    EXPECT_EQ(Info::SequenceOfVersion("", none), -1);
}

// Types and sequences of server rows that are no 32-bit number (beyond the
// range, no number at all) make a row neither a full package nor a patch,
// and the sequence of such a row is the integer Windows gives them.
TEST_F(UpdateLookupTest, TypesAndSequencesBeyondTheIntegersAreNoPackageKinds) {
    UseSqlite();
    AddPackage(1, 1, "Ver1.2.3");
    // Cut down to 32 bits, 4294967297 and -4294967295 would both become 1 and pass for full
    // packages. 2147483647 fits but is neither 0 nor 1.
    const char* types[] = {"4294967297", "2147483647", "-4294967295"};
    int sequence = 2;
    for (const char* type : types) {
        ASSERT_TRUE(m_sqlite->Run("INSERT INTO Cod_Sys_UpdatePackageInfo VALUES (2, 'Ver1.3." + std::to_string(sequence) +
                                  "', " + std::to_string(sequence) + ", " + type + ", 0, 'odd" +
                                  std::to_string(sequence) + ".exe', '', '', '')"));
        ++sequence;
    }
    // The loop has used sequences 2 to 4, so this is pkg5.exe, the only later row with a valid
    // type.
    AddPackage(sequence, 0, "Ver1.4.0");
    Info info(7);
    EXPECT_EQ(info.FindNewPackages("Ver1.2.3"), 1);
    EXPECT_THAT(Selected(info), ElementsAre("pkg" + std::to_string(sequence) + ".exe:0:Ver1.4.0"));

    // 1e40 is too large for a float and 'nan' is not a number. 2147483647 looks valid, but in
    // single precision it rounds up to 2147483648, one more than the largest 32-bit integer.
    ASSERT_TRUE(m_sqlite->Run("INSERT INTO Cod_Sys_UpdatePackageInfo VALUES (2, 'Ver9.0', 1e40, 0, 0, 'far.exe', '', "
                              "'', ''), (2, 'Ver9.1', 'nan', 0, 0, 'nan.exe', '', '', ''), "
                              "(2, 'Ver9.2', 2147483647, 0, 0, 'top.exe', '', '', '')"));
    CBqsDbRes rows;
    ASSERT_EQ(userservice::GetServiceDatabase()->SelectSQL(
                  "SELECT * FROM Cod_Sys_UpdatePackageInfo ORDER BY Sequence", rows, "PLATDB"),
              0);
    rows.MoveFirst();
    for (const char* version : {"Ver9.0", "Ver9.1", "Ver9.2"}) {
        // The rewind is needed because the rows are not in the order of this loop: Ver9.2 has a
        // smaller sequence than Ver9.0 and so lies before it.
        rows.MoveFirst();
        EXPECT_EQ(Info::SequenceOfVersion(version, rows), INT32_MIN) << version;
    }
}

// Uses a database that records statements and gives prepared answers, because here the exact SQL
// text and the number of calls are what matters.
class UpdateLogTest : public UpdateFixture {
protected:
    void SetUp() override {
        // An override replaces the SetUp of the base class, so the folder and address setup must
        // be called by hand.
        UpdateFixture::SetUp();
        userservice::SetServiceDatabase(m_db);
    }

    // The two texts go around the Update element, which lets a test place it beside PackagesInfo
    // or inside it. The records cover an apostrophe in the version, a negative state, a type that
    // is no number and a time that is no date.
    void WriteRecords(const std::string& before, const std::string& after) {
        WriteFile("UpdatePackagesInfo_Velmora_x64.xml",
                  "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n" + before +
                      "<Update>\r\n"
                      "<OnePackageInfo Version=\"Ver1.3.0\" Type=\"1\" UpdateState=\"1\" UpdateTime=\"2026-12-14 09:00:00\"/>\r\n"
                      "<OnePackageInfo Version=\"Ver1.3.1'\" Type=\"0\" UpdateState=\"-2\" UpdateTime=\"2026-12-14 09:05:00\"/>\r\n"
                      "<OnePackageInfo Version=\"Ver1.3.2\" Type=\"x\" UpdateState=\"1\" UpdateTime=\"失败\"/>\r\n"
                      "</Update>\r\n" + after);
    }

    std::shared_ptr<RecordingServiceDatabase> m_db = std::make_shared<RecordingServiceDatabase>();
};

// Records are sent in file order, and a failure does not stop the ones after it. A record is
// removed once its statement succeeds; the failed one stays in the file for a later attempt.
TEST_F(UpdateLogTest, EveryRecordIsReportedAndOnlyTheFailedOneStays) {
    WriteRecords("<PackagesInfo>\r\n<ClientInfo InstallPath=\"x\"/>\r\n</PackagesInfo>\r\n", "");
    m_db->FailWhen("Ver1.3.1");
    Info info(7);
    info.FlushUpdateLog();
    // The apostrophe in Ver1.3.1' is doubled inside the SQL literal, the type x is sent as 0, and
    // the time is passed on as plain text without being checked.
    EXPECT_THAT(m_db->Sql(),
                ElementsAre("EXEC RkCoMIS.dbo.sp_Insert_AutoUpdateLog '10.0.0.5', 'Ver1.3.0', 1, "
                            "'2026-12-14 09:00:00', 0, '', 1, 2, 1",
                            "EXEC RkCoMIS.dbo.sp_Insert_AutoUpdateLog '10.0.0.5', 'Ver1.3.1''', -2, "
                            "'2026-12-14 09:05:00', 0, '', 0, 2, 1",
                            "EXEC RkCoMIS.dbo.sp_Insert_AutoUpdateLog '10.0.0.5', 'Ver1.3.2', 1, '失败', 0, '', 0, 2, 1"));
    for (const auto& call : m_db->calls) EXPECT_EQ(call.dbName, "PLATDB");
    EXPECT_EQ(ReadFile("UpdatePackagesInfo_Velmora_x64.xml"),
              "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<PackagesInfo>\r\n<ClientInfo InstallPath=\"x\" />\r\n"
              "</PackagesInfo>\r\n<Update>\r\n<OnePackageInfo Version=\"Ver1.3.1'\" Type=\"0\" UpdateState=\"-2\" "
              "UpdateTime=\"2026-12-14 09:05:00\" />\r\n</Update>\r\n");
}

// The Update element is found one level deeper as well. All three statements succeed, so its
// records go, but the element itself stays, empty.
TEST_F(UpdateLogTest, RecordsInsidePackagesInfoAreFoundToo) {
    WriteRecords("<PackagesInfo>\r\n", "</PackagesInfo>\r\n");
    SetHostAddresses({});
    Info info(7);
    info.FlushUpdateLog();
    ASSERT_EQ(m_db->calls.size(), 3u);
    EXPECT_EQ(m_db->calls[0].sql.rfind("EXEC RkCoMIS.dbo.sp_Insert_AutoUpdateLog '', 'Ver1.3.0'", 0), 0u)
        << "no address: an empty text";
    EXPECT_EQ(ReadFile("UpdatePackagesInfo_Velmora_x64.xml"),
              "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<PackagesInfo>\r\n<Update />\r\n</PackagesInfo>\r\n");
}

TEST_F(UpdateLogTest, ServerModelNeedsARow) {
    EXPECT_EQ(Info::QueryServerModel(), 0) << "no fields, no rows";
    // Field names without a row: knowing the column is not enough for an answer.
    m_db->AnswerRows("CI_XTModel", {{"CI_XTModel"}, {}});
    EXPECT_EQ(Info::QueryServerModel(), 0);
    EXPECT_EQ(m_db->calls.back().sql,
              "SELECT   CI_DataBaseVer, CI_DataBaseDate, CI_XTVer, CI_XTDate, CI_PlotVer, CI_PlotDate, CI_XTModel FROM  "
              " CoD_sys_BaseInfo");
    // A new database drops the earlier answer for CI_XTModel. It has to be installed again, since
    // assigning the member does not change the one the service holds.
    m_db = std::make_shared<RecordingServiceDatabase>();
    userservice::SetServiceDatabase(m_db);
    m_db->AnswerRows("CI_XTModel", {{"CI_XTModel"}, {{"7"}}});
    EXPECT_EQ(Info::QueryServerModel(), 7);
}

// What is kept between calls is the stored row, not the finished result. The user {xt_user} stands
// for the caller, so the second call returns lisi and that caller's password without asking the
// database again.
TEST_F(UpdateLogTest, FileServerIsReadOnceAndGivenOnEveryCall) {
    m_db->AnswerRows("CI_XTModel", {{"CI_XTModel"}, {{"1"}}});
    m_db->AnswerRows("P_Cod_SYS_FileSever",
                     {{"CFS_ServerName", "CFS_UserName", "CFS_UserPwd", "CFS_ServerPort", "AUS_Type"},
                      {{"files.local", "{xt_user}", "stored", "2121", "3"}}});
    for (const std::string user : {"张三", "lisi"}) {
        std::string server, outUser, outPassword;
        int32_t port = 0, type = 0;
        Info::GetFileServer(user, user + "-pw", server, outUser, outPassword, port, type);
        EXPECT_EQ(server, "files.local");
        EXPECT_EQ(outUser, user);
        EXPECT_EQ(outPassword, user + "-pw");
        EXPECT_EQ(port, 2121);
        EXPECT_EQ(type, 3);
    }
    EXPECT_EQ(m_db->calls.size(), 2u) << "the model and the table, once";

    // Without a row the outputs are left alone, on every call.
    Info::ResetFileServer();
    m_db = std::make_shared<RecordingServiceDatabase>();
    userservice::SetServiceDatabase(m_db);
    for (int i = 0; i < 2; ++i) {
        std::string server = "keep", outUser, outPassword;
        int32_t port = 5, type = 6;
        Info::GetFileServer("u", "p", server, outUser, outPassword, port, type);
        EXPECT_EQ(server, "keep");
        EXPECT_EQ(port, 5);
    }
    // Two calls led to one pair of statements, so a missing row is remembered just like a found
    // one.
    EXPECT_THAT(m_db->Sql(), ElementsAre(::testing::HasSubstr("CoD_sys_BaseInfo"), "SELECT * FROM Cod_SYS_FileSever"));
}

}  // namespace
