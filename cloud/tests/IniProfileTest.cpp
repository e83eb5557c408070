/*
 * Checks reading and writing of INI files, and the publish package reader that takes its settings
 * from such a file. The tests put real files into a temporary folder, run calls on them and
 * compare return codes together with output arguments, because a read can succeed, fall back to a
 * default or leave its output alone. The package tests write the control file, and slice files
 * where needed, before ReadPubInfo, since that call fills the fields which the naming and listing
 * calls are then given.
 */
#include "cloud/session/IniProfile.h"
#include "cloud/session/PubPackage.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

class IniProfileTest : public ::testing::Test {
protected:
    // Calls without a section argument work on [S] of a.ini. The file does not exist until a test
    // writes it, which the write test relies on.
    void SetUp() override {
        m_ini.SetFile((m_folder / "a.ini").string());
        m_ini.SetSection("S");
    }
    TestFolder m_folder;
    CIniProfile m_ini;
};

TEST_F(IniProfileTest, ReadsKeepTheOutputWhenTheValueIsEmptyOrMissing) {
    // The section is written as [s] while the fixture selects "S", and "Text" is asked for as
    // "TEXT", so both lookups have to ignore case.
    writeTestFile(m_folder / "a.ini", "[s]\nEmpty=\nText=  abc  \nNum=12ab\nNeg=-7\nWord=x1\nBig=99999999999\n");
    struct Case {
        const char* key;
        const char* defaultValue;
        int32_t result;
        const char* text;
    } cases[] = {
        {"Empty", "", 0, "kept"}, {"TEXT", "", 1, "abc"}, {"Missing", "", 0, "kept"}, {"Missing", "d", 1, "d"},
    };
    for (const Case& c : cases) {
        // The preset text tells an untouched output from one set to empty: "Empty=" with an empty
        // default returns 0 and leaves "kept", while a missing key with default "d" returns 1 and
        // gives "d".
        std::string out = "kept";
        EXPECT_EQ(m_ini.ReadString(c.key, out, c.defaultValue), c.result) << c.key;
        EXPECT_EQ(out, c.text) << c.key;
    }
    // The default counts only for a missing key: "Word=x1" and "Empty=" give 0 although 5 is
    // offered. Digits are read up to the first other character, so "12ab" gives 12, and the eleven
    // nines of Big come back as nine, not as the largest int32_t.
    struct IntCase {
        const char* key;
        int32_t defaultValue;
        int32_t value;
    } ints[] = {{"Num", 0, 12}, {"Neg", 0, -7}, {"Word", 5, 0}, {"Empty", 5, 0}, {"Missing", 5, 5},
                {"Big", 0, 999999999}};
    for (const IntCase& c : ints) {
        int32_t out = 1234;
        m_ini.ReadInt(c.key, out, c.defaultValue);
        EXPECT_EQ(out, c.value) << c.key;
    }
}

TEST_F(IniProfileTest, WritesCreateTheFileAndSectionAndValuesAreCutAt2047Bytes) {
    // The two-argument form writes to the selected section S; the next call names its own section.
    // Neither the file nor the sections exist yet.
    EXPECT_EQ(m_ini.WriteString("Name", "值"), 1);
    EXPECT_EQ(m_ini.WriteInt("Other", "N", -3), 1);
    std::string text;
    EXPECT_EQ(m_ini.ReadString("name", text), 1);
    EXPECT_EQ(text, "值");
    int32_t n = 0;
    m_ini.ReadInt("Other", "N", n);
    EXPECT_EQ(n, -3);

    // 1023 two-byte characters and one more: the cut never splits one.
    std::string longValue = "a";
    // This makes 1 + 1024 * 2 = 2049 bytes. The single "a" puts the limit on a character boundary,
    // 1 + 1023 * 2 = 2047, so exactly the last character is lost. The write still reports 1.
    for (int i = 0; i < 1024; ++i) longValue += "值";
    ASSERT_EQ(m_ini.WriteString("Long", longValue), 1);
    ASSERT_EQ(m_ini.ReadString("Long", text), 1);
    EXPECT_EQ(text, longValue.substr(0, 2047));

    // The parent folder is missing, and a write does not create it: the failure shows as 0.
    CIniProfile unwritable;
    unwritable.SetFile((m_folder / "no-such-folder" / "x.ini").string());
    EXPECT_EQ(unwritable.WriteString("S", "K", "v"), 0);
}

TEST(DataCfgIniTest, LivesInTheUsersConfigurationFolderAndCreatesItsFolder) {
    TestFolder folder;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The old value is copied because setenv may invalidate the pointer from getenv. The optional
    // keeps an unset variable apart from an empty one, so that the end of the test can restore
    // either state.
    const std::optional<std::string> previous = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    {
        // The variable has to be set before this object is made, as the constructor settles the
        // path. The folder is checked before the first write, so construction alone must have
        // created it.
        CDataCfgIni cfg;
        EXPECT_TRUE(std::filesystem::is_directory(folder / "Strata" / "QSN"));
        EXPECT_EQ(cfg.m_strFile, (folder / "Strata" / "QSN" / "Qsn.ini").string());
        EXPECT_EQ(cfg.WriteString("PubFile", "/p/pubinfo.ini"), 1);
        std::string chosen;
        // A second object reads the value back, which shows that it went through the file and not
        // through the state of cfg.
        EXPECT_EQ(CDataCfgIni().ReadString("PubFile", chosen), 1);
        EXPECT_EQ(chosen, "/p/pubinfo.ini");
        EXPECT_NE(readTestFile(folder / "Strata" / "QSN" / "Qsn.ini").find("[QsnDataCfg]"), std::string::npos);
    }
    if (previous) {
        setenv("XDG_CONFIG_HOME", previous->c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// A package folder with the files of a publish package.
class PubPackageTest : public ::testing::Test {
protected:
    std::string Ini() const { return (m_folder / "pubinfo.ini").string(); }
    // Creates the parent folders too, so nested slice names can be passed directly. The content is
    // a dummy, as the tests only count and list these files.
    void WriteFile(const std::string& name) {
        std::filesystem::create_directories((m_folder / name).parent_path());
        writeTestFile(m_folder / name, "x");
    }
    TestFolder m_folder;
    CPubPackage m_package;
};

TEST_F(PubPackageTest, CountsSlicesInNestedFoldersAndOneFileSubModels) {
    writeTestFile(m_folder / "pubinfo.ini",
                  "[Ctrl]\nMainPubType=1\nNumSubModel=2\n"
                  "[SubModel_1]\nPubType=0\nName=基坑\nTypeCode=3\nUsage=u1\n"
                  "[SubModel_2]\nPubType=0\nName=B\nTypeCode=4\n");
    // The three loops make 4 + 3 + 3 = 10 slices at three folder depths.
    for (int i = 0; i < 4; ++i) WriteFile("main.hvps/s" + std::to_string(i) + ".hvbx");
    for (int i = 0; i < 3; ++i) WriteFile("main.hvps/d1/s" + std::to_string(i) + ".hvbx");
    for (int i = 0; i < 3; ++i) WriteFile("main.hvps/d1/d2/t" + std::to_string(i) + ".hvbx");

    ASSERT_EQ(m_package.ReadPubInfo(Ini()), 1);
    EXPECT_EQ(m_package.m_strFolder, (m_folder.path() / "").string());
    // 10 slices, two files for each of the two sub-models, and one more: 10 + 4 + 1 = 15. The main
    // model's slices take the place of its single file.
    EXPECT_EQ(m_package.m_nTotalFiles, 15);
    EXPECT_EQ(m_package.m_Main.m_bMain, 1);
    EXPECT_EQ(m_package.m_Main.m_nPubType, 1);
    ASSERT_EQ(m_package.m_SubModels.size(), 2u);
    const SubModelInfo& first = *m_package.m_SubModels[0];
    EXPECT_EQ(first.m_bMain, 0);
    EXPECT_EQ(first.m_strName, "基坑");
    EXPECT_EQ(first.m_strUsage, "u1");
    EXPECT_EQ(first.m_nTypeCode, 3);
    // The number in the name is the type code 3, not the section number 1.
    EXPECT_EQ(m_package.GetModelFileName(first), "Sub_3.hvp");
    EXPECT_EQ(m_package.GetSnapFileName(first), "Sub_3.bmp");
    EXPECT_EQ(m_package.GetModelFileName(m_package.m_Main), "main.hvp");
    EXPECT_EQ(m_package.GetPackagePath(m_package.GetDbFileName()), (m_folder / "main.db").string());

    // The list is appended to, and the result is its new size: 1 + 10 = 11. Names are relative to
    // the package folder and use backslashes, with a folder's own slices ahead of those in its
    // subfolders.
    std::vector<std::string> names{"before"};
    EXPECT_EQ(m_package.ListSliceFiles(m_package.m_Main, m_package.m_strFolder, names), 11);
    EXPECT_EQ(names[1], "main.hvps\\s0.hvbx");
    EXPECT_EQ(names.back(), "main.hvps\\d1\\d2\\t2.hvbx");
}

TEST_F(PubPackageTest, MissingSectionsGiveTheDefaults) {
    struct Case {
        const char* name;
        const char* ini;
        int32_t result;
        int32_t total;
        std::size_t subModels;
    } cases[] = {
        {"no control file", nullptr, 1, 2, 0},
        {"no Ctrl section", "[Other]\nMainPubType=1\n", 1, 2, 0},
        {"second section missing", "[Ctrl]\nNumSubModel=2\n[SubModel_1]\nTypeCode=7\n", 1, 6, 2},
        {"negative count", "[Ctrl]\nNumSubModel=-4\n", 1, 2, 0},
        {"sliced main without its folder", "[Ctrl]\nMainPubType=2\n", 1, 1, 0},
        {"damaged count", "[Ctrl]\nNumSubModel=2147483647\n", 0, 2, 0},
    };
    // One package object serves all the cases, so each read must also drop what the last one left:
    // the two sub-models of the third case are gone in the fourth.
    for (const Case& c : cases) {
        // Removed first, so that the case without a control file does not read the text of an
        // earlier run.
        std::filesystem::remove(m_folder / "pubinfo.ini");
        if (c.ini) writeTestFile(m_folder / "pubinfo.ini", c.ini);
        EXPECT_EQ(m_package.ReadPubInfo(Ini()), c.result) << c.name;
        EXPECT_EQ(m_package.m_nTotalFiles, c.total) << c.name;
        EXPECT_EQ(m_package.m_SubModels.size(), c.subModels) << c.name;
    }
    // The second sub-model of the third case holds the defaults.
    writeTestFile(m_folder / "pubinfo.ini", "[Ctrl]\nNumSubModel=2\n[SubModel_1]\nTypeCode=7\n");
    m_package.ReadPubInfo(Ini());
    // A sub-model that is counted but has no section still gets an entry. Its type code of 0 then
    // goes into the file name as Sub_0.
    const SubModelInfo& second = *m_package.m_SubModels[1];
    EXPECT_EQ(second.m_nTypeCode, 0);
    EXPECT_EQ(second.m_nPubType, 0);
    EXPECT_EQ(second.m_strName, "");
    EXPECT_EQ(m_package.GetModelFileName(second), "Sub_0.hvp");
}

}  // namespace
