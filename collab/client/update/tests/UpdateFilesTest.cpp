// The client description file, the per-client update file and its download list.

#include "UpdateFixture.h"

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <optional>

namespace {

// Adds nothing to the fixture; the derived class gives these tests their own suite name. Each test
// runs on a new fixture object and so starts with its own m_folder.
class UpdateFilesTest : public UpdateFixture {};

// Starts the expected files, which are compared byte for byte, so its spacing and its CR LF count.
// The label goes with GBK text: the Chinese literals here have to be GBK bytes, since names made
// from them pass through pathFromGbk.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";

// Takes both parts as ready XML and escapes nothing. An empty text leaves its part out, which is
// how a case gets a file without a ClientTypeMap.
std::string InstallPackInfo(const std::string& types, const std::string& map) {
    return kDeclaration + "<RkInstallPackInfo>\r\n" + types + map + "</RkInstallPackInfo>\r\n";
}

// The constructor alone settles name, product type and path. An absent file, a truncated one, an
// unlisted function number and a package name with a path in it all end in the same fallback,
// Velmora_x64 with type 2.
TEST_F(UpdateFilesTest, ClientIdentityComesFromTheDescriptionFile) {
    const std::string helmisk = "<RkProuctType FunNo=\"7\" ProuctPackID=\"Helmisk\"/>";
    const struct {
        std::optional<std::string> file;  // InstallPackInfo.xml, none when absent
        // Looked up among the FunNo attributes: 8 against a file that lists only 7 gives the
        // fallback.
        int32_t functionNumber;
        // The ProuctPackID with _x64 added. Where the file has a ClientTypeMap the name is
        // expected in lower case, so Helmisk becomes helmisk_x64; without a map it keeps the case
        // of the file.
        std::string client;
        // Comes from the map if the file has one, matched without regard to case, so HELMISK_x64
        // yields 9. Without a map it depends on the client name: Helmisk_x64 gives 6, Brassel_x64
        // gives -1.
        int32_t productType;
    } cases[] = {
        {std::nullopt, 7, "Velmora_x64", 2},
        {InstallPackInfo(helmisk, ""), 7, "Helmisk_x64", 6},
        {InstallPackInfo("<RkProuctType FunNo=\"7\" ProuctPackID=\"Brassel\"/>", ""), 7, "Brassel_x64", -1},
        {InstallPackInfo(helmisk, ""), 8, "Velmora_x64", 2},
        {InstallPackInfo(helmisk, "<ClientTypeMap><ClientInfo ClientType=\"Helmisk_x64\" PackageProductType=\"12\"/>"
                                  "</ClientTypeMap>"),
         7, "helmisk_x64", 12},
        // A map that does not list the client leaves 2, whatever the fixed table says.
        {InstallPackInfo(helmisk, "<ClientTypeMap><ClientInfo ClientType=\"Other\" PackageProductType=\"5\"/>"
                                  "</ClientTypeMap>"),
         7, "helmisk_x64", 2},
        // The first of two equal numbers or client types counts.
        {InstallPackInfo(helmisk + "<RkProuctType FunNo=\"7\" ProuctPackID=\"Pellwick\"/>", ""), 7, "Helmisk_x64", 6},
        {InstallPackInfo(helmisk, "<ClientTypeMap><ClientInfo ClientType=\"HELMISK_x64\" PackageProductType=\"9\"/>"
                                  "<ClientInfo ClientType=\"helmisk_X64\" PackageProductType=\"10\"/></ClientTypeMap>"),
         7, "helmisk_x64", 9},
        // A package name that is not a bare file name is not taken.
        {InstallPackInfo("<RkProuctType FunNo=\"7\" ProuctPackID=\"..\\..\\evil\"/>", ""), 7, "Velmora_x64", 2},
        {InstallPackInfo("<RkProuctType FunNo=\"7\" ProuctPackID=\"a/b\"/>", ""), 7, "Velmora_x64", 2},
        {"<RkInstallPackInfo><RkProuctType FunNo=\"7\"", 7, "Velmora_x64", 2},
        {InstallPackInfo("<RkProuctType FunNo=\"3\" ProuctPackID=\"测试包\"/>", ""), 3, "测试包_x64", 2},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left, so that a case without a file really runs without
        // one, wherever it stands in the table.
        std::filesystem::remove(m_folder / "InstallPackInfo.xml");
        if (c.file) WriteFile("InstallPackInfo.xml", *c.file);
        const CUpdatePackagesInfo info(c.functionNumber);
        EXPECT_EQ(info.m_strClientName, c.client) << c.file.value_or("no file");
        EXPECT_EQ(info.m_nPackageProductType, c.productType) << c.file.value_or("no file");
        // The file name uses the client name as it ended up, lower case included, for example
        // UpdatePackagesInfo_helmisk_x64.xml.
        EXPECT_EQ(info.m_strFilePath, m_folder / platform::pathFromGbk("UpdatePackagesInfo_" + c.client + ".xml"));
        EXPECT_EQ(info.m_nFunctionNumber, c.functionNumber);
    }
    // Update files are not removed between the cases, so one look after the loop would show a file
    // saved by any of the constructors.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
        EXPECT_EQ(entry.path().filename(), "InstallPackInfo.xml") << "construction saves nothing";
}

TEST_F(UpdateFilesTest, ANewFileIsWrittenWithTheDeclarationAndCrLf) {
    CUpdatePackagesInfo info(7);
    // The first two numbers of an entry are Type and IsMustUpdate, in that order. The second
    // instruction holds the characters that matter to XML.
    info.m_arPackages = {{1, 1, "Ver1.3.0", "Full130.exe", "全新安装"}, {0, 0, "Ver1.3.1", "Patch131.exe", "修补 <1> & \"2\""}};
    EXPECT_EQ(info.WriteDownloadList(), 1);
    // The program path is converted because the document holds GBK bytes; a folder with Chinese
    // characters would otherwise not compare equal.
    const std::string installPath = platform::utf8ToGbk(platform::programPath().string());
    // Inside attribute values <, & and the double quote are escaped while > stays as it is: <1> is
    // saved as &lt;1>.
    EXPECT_EQ(ReadFile("UpdatePackagesInfo_Velmora_x64.xml"),
              kDeclaration +
                  "<PackagesInfo>\r\n"
                  "<ClientInfo InstallPath=\"" + installPath + "\" />\r\n"
                  "<DownLoadInfo>\r\n"
                  "<OnePackageInfo Version=\"Ver1.3.0\" Type=\"1\" IsMustUpdate=\"1\" PackageName=\"Full130.exe\" "
                  "UpdateInstruction=\"全新安装\" />\r\n"
                  "<OnePackageInfo Version=\"Ver1.3.1\" Type=\"0\" IsMustUpdate=\"0\" PackageName=\"Patch131.exe\" "
                  "UpdateInstruction=\"修补 &lt;1> &amp; &quot;2&quot;\" />\r\n"
                  "</DownLoadInfo>\r\n"
                  "</PackagesInfo>\r\n");
}

// Only the OnePackageInfo elements inside DownLoadInfo are replaced. Those under Update have the
// same element name but are log records still to be reported, so a removal by name over the whole
// document would lose them.
TEST_F(UpdateFilesTest, TheDownloadListIsReplacedAndEverythingElseKept) {
    WriteFile("UpdatePackagesInfo_Velmora_x64.xml",
              kDeclaration +
                  "<PackagesInfo>\r\n<ClientInfo InstallPath=\"D:\\程序\\app.exe\"/>\r\n<DownLoadInfo>\r\n"
                  "<OnePackageInfo Version=\"Ver1.0\" Type=\"1\" IsMustUpdate=\"0\" PackageName=\"old1\" "
                  "UpdateInstruction=\"旧\"/>\r\n<Note Text=\"保留\"/>\r\n"
                  "<OnePackageInfo Version=\"Ver1.1\" Type=\"0\" IsMustUpdate=\"0\" PackageName=\"old2\" "
                  "UpdateInstruction=\"\"/>\r\n</DownLoadInfo>\r\n</PackagesInfo>\r\n"
                  "<Update>\r\n<OnePackageInfo Version=\"Ver1.0\" Type=\"1\" UpdateState=\"1\" "
                  "UpdateTime=\"2026-12-01 08:00:00\"/>\r\n</Update>\r\n");
    CUpdatePackagesInfo info(7);
    info.m_arPackages = {{1, 0, "Ver2.0", "a.exe", "甲"}, {0, 1, "Ver2.1", "b.exe", "乙"}, {0, 0, "Ver2.2", "c.exe", ""}};
    info.WriteDownloadList();
    // The old Note now comes first because the new packages are appended after whatever was kept.
    // InstallPath keeps its stored value instead of taking the path of the running program.
    // Untouched elements still change from "/> to " />, since the whole document is written anew.
    EXPECT_EQ(ReadFile("UpdatePackagesInfo_Velmora_x64.xml"),
              kDeclaration +
                  "<PackagesInfo>\r\n<ClientInfo InstallPath=\"D:\\程序\\app.exe\" />\r\n<DownLoadInfo>\r\n"
                  "<Note Text=\"保留\" />\r\n"
                  "<OnePackageInfo Version=\"Ver2.0\" Type=\"1\" IsMustUpdate=\"0\" PackageName=\"a.exe\" "
                  "UpdateInstruction=\"甲\" />\r\n"
                  "<OnePackageInfo Version=\"Ver2.1\" Type=\"0\" IsMustUpdate=\"1\" PackageName=\"b.exe\" "
                  "UpdateInstruction=\"乙\" />\r\n"
                  "<OnePackageInfo Version=\"Ver2.2\" Type=\"0\" IsMustUpdate=\"0\" PackageName=\"c.exe\" "
                  "UpdateInstruction=\"\" />\r\n"
                  "</DownLoadInfo>\r\n</PackagesInfo>\r\n"
                  "<Update>\r\n<OnePackageInfo Version=\"Ver1.0\" Type=\"1\" UpdateState=\"1\" "
                  "UpdateTime=\"2026-12-01 08:00:00\" />\r\n</Update>\r\n");
}

TEST_F(UpdateFilesTest, AMalformedFileIsReplacedByANewDocument) {
    // Neither element is closed, so the text does not parse and nothing in it can be carried over.
    WriteFile("UpdatePackagesInfo_Velmora_x64.xml", "<PackagesInfo><DownLoadInfo>");
    CUpdatePackagesInfo info(7);
    EXPECT_EQ(ReadFile("UpdatePackagesInfo_Velmora_x64.xml"), "<PackagesInfo><DownLoadInfo>") << "not saved yet";
    info.WriteDownloadList();
    const std::string bytes = ReadFile("UpdatePackagesInfo_Velmora_x64.xml");
    // A search backwards from position 0 can only match at the start, so this is a prefix test. It
    // stops before the value of InstallPath, which depends on where the test program lies.
    EXPECT_EQ(bytes.rfind(kDeclaration + "<PackagesInfo>\r\n<ClientInfo InstallPath=", 0), 0u) << bytes;
    // With no packages set, the list element is still written, but empty.
    EXPECT_NE(bytes.find("<DownLoadInfo />\r\n</PackagesInfo>\r\n"), std::string::npos) << bytes;
}

TEST_F(UpdateFilesTest, ASaveThatFailsKeepsTheOldFile) {
    WriteFile("UpdatePackagesInfo_Velmora_x64.xml", kDeclaration + "<PackagesInfo/>\r\n");
    CUpdatePackagesInfo info(7);
    // The save goes to the path held in the member at that moment. The folder in it does not exist
    // and is not created, which makes the write fail.
    info.m_strFilePath = m_folder / "missing-folder" / "UpdatePackagesInfo_Velmora_x64.xml";
    info.m_arPackages = {{1, 0, "Ver2.0", "a.exe", ""}};
    EXPECT_EQ(info.WriteDownloadList(), 1) << "a failed save is not reported to the caller";
    EXPECT_FALSE(std::filesystem::exists(info.m_strFilePath));
    EXPECT_EQ(ReadFile("UpdatePackagesInfo_Velmora_x64.xml"), kDeclaration + "<PackagesInfo/>\r\n");
}

// Separator characters at the end of the joined text are cut off: "a" and "b," give "a,b," and
// then "a,b". With the separator "|,", the single "|" after y goes too, so the end need not be a
// whole separator.
TEST_F(UpdateFilesTest, JoinTextsAndMandatoryUpdates) {
    EXPECT_EQ(CUpdatePackagesInfo::JoinTexts({"a", "b", "c"}, ","), "a,b,c");
    EXPECT_EQ(CUpdatePackagesInfo::JoinTexts({"a", "b,"}, ","), "a,b");
    EXPECT_EQ(CUpdatePackagesInfo::JoinTexts({}, "|"), "");
    EXPECT_EQ(CUpdatePackagesInfo::JoinTexts({"x", "y|"}, "|,"), "x|,y");
    // A double-byte character whose second byte is '|' is kept whole.
    EXPECT_EQ(CUpdatePackagesInfo::JoinTexts({"\xD6\x7C"}, "|"), "\xD6\x7C");

    CUpdatePackagesInfo info;
    EXPECT_EQ(info.HasMustUpdate(), 0);
    info.m_arPackages = {{1, 0, "Ver1", "a", ""}, {0, 0, "Ver2", "b", ""}};
    EXPECT_EQ(info.HasMustUpdate(), 0);
    // Any value other than 0 makes a package mandatory, negative ones included, and one such entry
    // is enough for the answer 1.
    info.m_arPackages[1].IsMustUpdate = -3;
    EXPECT_EQ(info.HasMustUpdate(), 1);
}

}  // namespace
