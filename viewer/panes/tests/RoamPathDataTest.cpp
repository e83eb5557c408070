// The roam record: its roam XML and its camera-path file in the roam folder.
#include "viewer/panes/RoamPathData.h"

#include "viewer/common/FileUtilities.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Converts to UTF-8 so that a failed comparison prints readable text.
std::string roamUtf8(const std::wstring& text) { return platform::wideToUtf8(text); }

// A record made without arguments already has a GUID as its id and "default" as its name.
TEST(RoamPathData, NewRecordGivesARoamElement) {
    const RoamPathData record;
    ASSERT_TRUE(IsGuidText(record.GetId()));
    // The text is compared character by character, so even the spacing inside the declaration
    // counts.
    EXPECT_EQ(roamUtf8(record.ToXml()), roamUtf8(L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><roam name=\"default\" id=\"" +
                                         record.GetId() + L"\" data=\"\" remarks=\"\"/>"));
}

// Writes each text as name and as remarks and reads it back. "&amp; stays text" must come back
// with its five characters "&amp;" and not as a bare "&".
TEST(RoamPathData, ReservedCharactersRoundTripThroughTheXml) {
    for (const std::wstring& text : {std::wstring(L"a \"quoted\" & more"), std::wstring(L"<x> 'y' 漫游"),
                                     std::wstring(L"&amp; stays text"), std::wstring(L"")}) {
        // The added "!" makes the remarks differ from the name, so mixing up the two attributes
        // would show.
        const RoamPathData record(text, L"1 2 3", text + L"!");
        RoamPathData back;
        back.ReadXml(record.ToXml());
        EXPECT_EQ(back.GetName(), text);
        // `back` was made with a GUID of its own, which reading must replace by the stored one.
        EXPECT_EQ(back.GetId(), record.GetId());
        EXPECT_EQ(back.GetPathData(), L"1 2 3");
        EXPECT_EQ(back.GetRemarks(), text + L"!");
        // The text made at construction is well-formed too.
        platform::XmlDocument document;
        EXPECT_TRUE(document.loadXml(record.ToXml())) << roamUtf8(text);
    }
}

TEST(RoamPathData, ReadXmlTakesOnlyWhatIsThere) {
    RoamPathData record(L"name", L"data", L"remarks");
    const std::wstring id = record.GetId();
    // Only the name is given, so id, data and remarks must stay as they were.
    record.ReadXml(L"<roam name=\"other\"/>");
    EXPECT_EQ(record.GetName(), L"other");
    EXPECT_EQ(record.GetId(), id);
    EXPECT_EQ(record.GetPathData(), L"data");
    // Empty text, text that does not parse and a root of another name all leave the record alone.
    for (const wchar_t* text : {L"", L"<roam", L"<notroam name=\"x\"/>"}) {
        record.ReadXml(text);
        EXPECT_EQ(record.GetName(), L"other") << roamUtf8(text);
    }
    // The record keeps its own text: ToXml gives the current fields.
    record.ReadXml(L"<roam data=\"9 9\"/>");
    RoamPathData back;
    back.ReadXml(record.ToXml());
    EXPECT_EQ(back.GetPathData(), L"9 9");
}

TEST(RoamPathData, PathFileLinesAreJoinedAndWrittenBackAsOneLine) {
    TestFolder folder;
    // `file` holds the bytes on disk, `data` the joined text expected from them.
    struct Case {
        std::string file;
        std::wstring data;
    };
    // Each line adds a space and its text, without CR or LF. "a", an empty line and "b" give " a",
    // " " and " b", so two spaces meet in the middle; a final line end adds nothing. The last case
    // is GBK.
    const Case kCases[] = {
        {"1 2\n3 4", L" 1 2 3 4"},
        {"1 2\r\n3 4\r\n", L" 1 2 3 4"},
        {"a\n\nb\n", L" a  b"},
        {"\xC2\xFE\xD3\xCE 5", L" 漫游 5"},
    };
    for (const Case& c : kCases) {
        writeTestFile(folder / "in.path", c.file);
        RoamPathData record;
        record.ReadPathFile(folder / "in.path");
        EXPECT_EQ(record.GetPathData(), c.data);
        const fs::path written = record.WritePathFile(folder.path());
        // The file is named by the id alone, and its path is what the call returns.
        EXPECT_EQ(written, folder / roamUtf8(record.GetId()));
        // The joined text is written in GBK, with its leading space and no line ends.
        EXPECT_EQ(readTestFile(written), platform::wideToGbk(c.data));
    }
}

// Neither file yields data, so "old" must not be replaced by an empty path.
TEST(RoamPathData, MissingOrEmptyPathFilesLeaveTheData) {
    TestFolder folder;
    RoamPathData record(L"n", L"old", L"");
    record.ReadPathFile(folder / "missing.path");
    EXPECT_EQ(record.GetPathData(), L"old");
    writeTestFile(folder / "empty.path", "");
    record.ReadPathFile(folder / "empty.path");
    EXPECT_EQ(record.GetPathData(), L"old");
}

TEST(RoamPathData, ReadFailureIsReportedAndLeavesTheData) {
    auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    // While this is in scope, the message box goes to the responder and not to the screen.
    platform::ScopedPromptSink sink(responder);
    TestFolder folder;
    // A folder in the place of the file: the path exists but cannot be read as a file, which
    // brings out the read error.
    fs::create_directories(folder / "a-folder");
    RoamPathData record(L"n", L"old", L"");
    record.ReadPathFile(folder / "a-folder");
    EXPECT_EQ(record.GetPathData(), L"old");
    ASSERT_EQ(responder->messageBoxes().size(), 1u);
    EXPECT_EQ(responder->messageBoxes()[0].text, L"读取漫游数据错误。");
}

TEST(RoamPathData, NothingIsWrittenWithoutDataOrForAnIdThatIsNoGuid) {
    TestFolder folder;
    // Without data no file is made, and the empty path returned says so.
    EXPECT_TRUE(RoamPathData(L"n", L"", L"").WritePathFile(folder.path()).empty());
    RoamPathData hostile(L"n", L"1 2", L"");
    hostile.ReadXml(L"<roam id=\"../escaped\"/>");
    // Joined to folder/roam, this id would lead to "escaped" in the test folder, which the
    // emptiness check below covers.
    EXPECT_TRUE(hostile.WritePathFile(folder / "roam").empty());
    // An id that is present but empty does replace the GUID, and then there is no file name to
    // write to.
    hostile.ReadXml(L"<roam id=\"\"/>");
    EXPECT_TRUE(hostile.WritePathFile(folder.path()).empty());
    EXPECT_TRUE(fs::is_empty(folder.path()));
    // A folder that does not exist: the file cannot be created.
    EXPECT_TRUE(RoamPathData(L"n", L"1", L"").WritePathFile(folder / "no-such-folder").empty());
}

}  // namespace
