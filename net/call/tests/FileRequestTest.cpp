// The file, folder, id-file and directory requests through the scripted
// transport: what each sends, how each reads its answer, the argument checks
// that send nothing and the offline values.
#include "NetCallTestSupport.h"

#include "net/call/BqsAd.h"
#include "net/call/BqsFile.h"
#include "net/call/BqsFolder.h"
#include "net/call/BqsIdFile.h"
#include "net/call/BqsServer.h"
#include "platform/os/Prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace netcalltest;

namespace {

using FieldList = std::vector<std::string>;

// A handler that answers every request with `fields` (texts and byte fields alike).
ScriptedTransport::Handler AnswerWith(FieldList fields, int result = 0) {
    // The list is captured by value, so the handler can outlive this call. Each field is written
    // with its own size, which lets zero bytes through, and an empty list leaves the reply without
    // a field. The result stands for the transport's own return value, separate from what the
    // reply says.
    return [fields, result](const SentMessage&, CMsgContent& reply) {
        for (const std::string& f : fields) reply.WriteBytes(f.data(), static_cast<uint32_t>(f.size()));
        return result;
    };
}

// Repeatable filler in which neighbouring bytes differ and zero bytes occur: with seed 3, index 99
// gives 99 * 31 + 3 = 3072, whose low byte is 0. Code that treated a record as text would stop
// there and fail the comparison.
std::string Bytes(std::size_t count, int seed) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return bytes;
}

}  // namespace

// Fixture for the request tests: the base supplies the scripted transport and scratch folder, and
// this class adds a known server address and a responder that records message boxes, so tests can
// check both what was sent and what was shown.
class FileRequestTest : public NetCallFixture {
protected:
    // The base set-up runs first because the steps after it build on its environment. The address
    // given here is the one the request table later expects in every message.
    void SetUp() override {
        NetCallFixture::SetUp();
        WriteServerType("WEB_IIS");  // these requests go over TCP all the same
        CBqsServer::SetConinfo("10.1.2.3", 9100);
        m_sink = std::make_unique<platform::ScopedPromptSink>(m_prompts);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp. Without the explicit reset the sink would stay
        // in place through the base's tear-down, since fixture members are destroyed only after
        // TearDown returns.
        m_sink.reset();
        NetCallFixture::TearDown();
    }

    // The one request sent since the record was last emptied.
    SentMessage Only() {
        // Callers must empty m_transport->sent before the call under test, otherwise earlier
        // requests are counted too.
        const std::vector<SentMessage> sent = m_transport->Requests();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(sent.size(), 1u);
        // With nothing sent, a default message goes back, so the caller's comparisons fail
        // normally instead of reading from an empty vector.
        return sent.empty() ? SentMessage() : sent.back();
    }

    // Declared before m_sink so that it is destroyed after it; the sink never outlives this
    // reference to the responder it was given.
    std::shared_ptr<platform::ScriptedPromptResponder> m_prompts = std::make_shared<platform::ScriptedPromptResponder>();
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
};

// Drives one call per table row and compares the message id and the exact field list. Return
// values are ignored here; other tests cover how answers are read. Calls that return arrays are
// wrapped in delete[], which also accepts null.
TEST_F(FileRequestTest, EachRequestSendsItsIdAndFields) {
    const std::string local = m_scratch.text("local.dat");
    writeFileBytes(local, "abc");
    const std::string longName = std::string(300, 'n');
    std::string error, crc, path, user;
    int count = 0, size = 0, length = 0;
    unsigned char block[CBqsFileEx::kMaxExtInfo];
    CRkBqsBuf buf;
    const std::vector<std::string> names = {"alice"};
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t id;
        FieldList fields;
    };
    // Numbers travel in two forms: decimal text such as "-3", or a four-byte Le32Field. Flags are
    // reduced to "0" or "1", so -5 and 7 both go as "1". An empty folder in "set right" leaves no
    // field, and a zero length in "ext clear" leaves out the data. "id exists" sends the id before
    // the store although the call takes them the other way round. A user name fills a 136-byte
    // slot: 5 bytes of "alice" and 131 zeros.
    const Case cases[] = {
        {"info", [&] { CJoinbaseSvrFileInfo info; CBqsFile::GetFileInfor("a\\b.dat", &info); }, 6007, {"a\\b.dat"}},
        {"copy", [&] { CBqsFile::CopyOneFile("s", "t"); }, 6011, {"s", "t"}},
        {"rename", [&] { CBqsFile::RenOneFile("o", "n"); }, 6005, {"o", "n"}},
        {"snapshot", [&] { CBqsFileEx::CreateRemoteFileSnap("f", "s", -3); }, 6012, {"f", "s", "-3"}},
        {"owner", [&] { CBqsFileEx::SetFileOwner("f", "o"); }, 6022, {"f", "o"}},
        {"writer", [&] { CBqsFileEx::GetWriteFileUserName("f", user); }, 6025, {"f"}},
        {"property", [&] { CBqsFileEx::SetFileProp("f", "p", "v"); }, 6026, {"f", "p", "v"}},
        {"ext set", [&] { CBqsFileEx::SetFileExtInfo("f", 9, 3, reinterpret_cast<const unsigned char*>("xyz")); },
         6027, {"f", Le32Field(9), Le32Field(3), "xyz"}},
        {"ext clear", [&] { CBqsFileEx::SetFileExtInfo("f", 2, 0, nullptr); }, 6027, {"f", Le32Field(2), Le32Field(0)}},
        {"ext get", [&] { CBqsFileEx::GetFileExtInfo("f", 0, length, block); }, 6028, {"f", Le32Field(0)}},
        {"children", [&] { delete[] CBqsFolder::GetChildFolderInfo(count, "d"); }, 6001, {"d"}},
        {"files", [&] { delete[] CBqsFolder::GetFilesInFolder("d", count, -5); }, 6002, {"d", "*.*", "1"}},
        {"match", [&] { delete[] CBqsFolder::GetMatchFilesInFolder("d", "*.dwg", count, 0); }, 6002, {"d", "*.dwg", "0"}},
        {"new folder", [&] { CBqsFolder::NewOneFolder("d"); }, 6003, {"d"}},
        {"del folder", [&] { CBqsFolder::DelOneFolder("d"); }, 6004, {"d"}},
        {"ren folder", [&] { CBqsFolder::RenOneFolder("d", "e"); }, 6005, {"d", "e"}},
        {"rights", [&] { delete[] CBqsFolderEx::GetRightsofFolder("d", count); }, 6010, {"d"}},
        {"user rights", [&] { CBqsFolderEx::GetCurUserRightsofFolder("d", &names); }, 6014,
         {"d", "1", std::string("alice") + std::string(131, '\0')}},
        {"set right", [&] { CBqsFolderEx::SetFolderRight("", "n", 1, 2, 3); }, 6013, {"n", "1", "2", "3"}},
        {"share", [&] { CBqsFolderEx::ShareFolder("d", "l", 0); }, 6023, {"d", "l", "0"}},
        {"unlink", [&] { CBqsFolderEx::DelLinkSession("l"); }, 6024, {"l"}},
        {"ranged", [&] { CBqsFolderEx::GetMatchFilesInFolderEx("d", "*.dwg", count, 7, 2, 0, -1, &buf); }, 6029,
         {"d", "*.dwg", "1", Le32Field(2), Le32Field(0), Le32Field(-1)}},
        {"ranged all", [&] { CBqsFolderEx::GetFilesInFolderEx("d", count, 0, 0, 3, 3, &buf); }, 6029,
         {"d", "*.*", "0", Le32Field(0), Le32Field(3), Le32Field(3)}},
        {"id copy", [&] { CBqsIdFile::CopyIdFile(1, "a", 2, "b"); }, 140, {Le32Field(1), "a", Le32Field(2), "b"}},
        {"id exists", [&] { CBqsIdFile::IsIdFileExist("s", 5); }, 150, {Le32Field(5), "s"}},
        {"pack copy", [&] { CBqsIdFileEx::CopyPackFileToIdFile("p", "e", 3, "s", 4, error); }, 6030,
         {"p", "e", Le32Field(3), "s", Le32Field(4)}},
        {"pack crc", [&] { CBqsIdFileEx::GetPackFileCRC("p", "e", 3, crc, size, error); }, 6031, {"p", "e", Le32Field(3)}},
        {"id crc", [&] { CBqsIdFileEx::GetIDFileCRC("s", 4, crc, size, error); }, 6032, {"s", Le32Field(4)}},
        {"save path", [&] { CBqsIdFileEx::GetIDFileSavePath("s", 4, path, error); }, 6033, {"s", Le32Field(4)}},
        {"ad groups", [&] { delete[] CBqsAd::GetADGroupInfo("g", count); }, 6015, {"g"}},
        {"ad group users", [&] { delete[] CBqsAd::GetADGroupUserInfo("g", count); }, 6016, {"g"}},
        {"ad depart", [&] { CBqsAd::CreateADDepart(5); }, 6017, {"5"}},
        {"ad group", [&] { CBqsAd::AddADGroup("g", 1, -2); }, 6018, {"g", "1", "-2"}},
        {"ad group users add", [&] { CBqsAd::AddADGroupUsers("g", "DOM\\u\\v", 1); }, 6019, {"g", "DOM/u/v", "1"}},
        {"ad users", [&] { delete[] CBqsAd::GetADUserInfo(count); }, 6020, {}},
        {"ad user", [&] { CBqsAd::AddADUser("a", "b", 2); }, 6021, {"a", "b", "2"}},
    };
    for (const Case& c : cases) {
        // Emptied for each row, since Only() demands exactly one recorded request.
        m_transport->sent.clear();
        c.call();
        const SentMessage m = Only();
        EXPECT_FALSE(m.http) << c.what;
        EXPECT_EQ(m.server, "10.1.2.3") << c.what;
        EXPECT_EQ(m.id, c.id) << c.what;
        EXPECT_EQ(m.fields, c.fields) << c.what;
    }

    // A backslash that is the trail byte of a GBK character stays as it is.
    m_transport->sent.clear();
    // The bytes 95 5C form one character whose second byte has the same value as a backslash.
    // Replacing byte by byte would corrupt it, so the conversion has to step over whole
    // characters; only the separator before "u" becomes a slash.
    CBqsAd::AddADGroupUsers("g", "\x95\x5C\\u", 1);
    EXPECT_EQ(Only().fields.at(1), "\x95\x5C/u");
    m_transport->sent.clear();
    CBqsAd::AddADGroupUsers("g", "域\\用户", 1);
    EXPECT_EQ(Only().fields.at(1), "域/用户");
}

// These requests carry the server-side name in a fixed 256-byte header field and send no ordinary
// fields. The table checks that layout and which side of the message names the local file: the
// request for uploads, the reply for downloads.
TEST_F(FileRequestTest, TransfersNameTheirFilesInTheHeader) {
    const std::string local = m_scratch.text("model.dat");
    writeFileBytes(local, "abc");
    // The letter changes at position 250, so the cut point shows in the result: a cut at 251 keeps
    // one "b", a cut at 255 keeps five.
    const std::string longName = std::string(250, 'a') + std::string(50, 'b');
    struct Case {
        const char* what;
        std::function<int()> call;
        int32_t id;
        std::string nameField;
        std::string localFile;
        int mode;
        std::string replyFile;
    };
    // Layout with an id: bytes 0 to 250 hold the name, byte 251 stays zero as its end, and bytes
    // 252 to 255 hold the id. The id 0x01020304 has four different bytes, so a swapped byte order
    // would show.
    std::string idField(256, '\0');
    idField.replace(0, 251, longName.substr(0, 251));
    idField.replace(252, 4, Le32Field(0x01020304));
    // Without an id the name may use 255 bytes, and the last byte of the 256 is kept as the
    // terminator.
    const std::string nameField = longName.substr(0, 255) + std::string(1, '\0');
    // In the last row a negative id leaves the whole header field zero, so not even the name
    // "store" goes out, yet the request is still sent and its answer still decides the result.
    const Case cases[] = {
        {"upload", [&] { return CBqsFile::UpLoadFileToServer(local.c_str(), longName.c_str()); }, 100, nameField, local,
         1, ""},
        {"download", [&] { return CBqsFile::DownLoadServerFile(local.c_str(), longName.c_str()); }, 101, nameField, "",
         1, local},
        {"delete", [&] { return CBqsFile::DeleteServerFile(longName.c_str()); }, 700, nameField, "", 1, ""},
        {"id upload", [&] { return CBqsIdFile::UpLoadFileToServerByFileID(local.c_str(), longName.c_str(), 0x01020304); },
         130, idField, local, 1, ""},
        {"id download",
         [&] { return CBqsIdFile::DownLoadServerFileByFileID(local.c_str(), longName.c_str(), 0x01020304); }, 131,
         idField, "", 1, local},
        {"id delete", [&] { return CBqsIdFile::DeleteServerFileByFileID(longName.c_str(), 0x01020304); }, 730, idField,
         "", 1, ""},
        {"negative id", [&] { return CBqsIdFile::DeleteServerFileByFileID("store", -1); }, 730, std::string(256, '\0'),
         "", 1, ""},
    };
    m_transport->SetHandler(AnswerWith({"SUCCESS"}));
    for (const Case& c : cases) {
        m_transport->sent.clear();
        EXPECT_EQ(c.call(), 0) << c.what;
        const SentMessage m = Only();
        EXPECT_EQ(m.id, c.id) << c.what;
        EXPECT_EQ(m.nameField, c.nameField) << c.what;
        EXPECT_TRUE(m.fields.empty()) << c.what;
        EXPECT_EQ(m.localFile, c.localFile) << c.what;
        // The mode is compared only for rows that attach a local file, as it has no meaning for
        // the others; the reply mode below is treated the same way.
        if (!c.localFile.empty()) {
            EXPECT_EQ(m.mode, c.mode) << c.what;
        }
        EXPECT_EQ(m.replyFile, c.replyFile) << c.what;
        if (!c.replyFile.empty()) {
            EXPECT_EQ(m.replyMode, 1) << c.what;
        }
        // Ids 700 and 730 are the deletes, which move no file content, so the transfer value is
        // checked for uploads and downloads only.
        if (c.id != 700 && c.id != 730) {
            EXPECT_EQ(m.transfer, 0) << c.what;
        }
    }
    EXPECT_EQ(readFileBytes(local), "abc") << "an upload never changes the local file";

    // A local path the message cannot hold whole is refused before sending.
    m_transport->sent.clear();
    // The name alone has 1100 characters, before the scratch folder is added. Refusing is
    // necessary because a shortened path would name a different file.
    const std::string tooLong = m_scratch.text(std::string(1100, 'x'));
    EXPECT_EQ(CBqsFile::UpLoadFileToServer(tooLong.c_str(), "s"), -1);
    EXPECT_EQ(CBqsFile::DownLoadServerFile(tooLong.c_str(), "s"), -1);
    EXPECT_EQ(CBqsFile::DownLoadServerFile("", "s"), -1) << "the transport would choose the path";
    // A null local path is refused in the same way as an empty one, and the by-id download makes
    // the same check as the by-name one.
    EXPECT_EQ(CBqsIdFile::DownLoadServerFileByFileID(nullptr, "s", 1), -1);
    EXPECT_TRUE(m_transport->Requests().empty());
}

TEST_F(FileRequestTest, RefusedDownloadsLeaveNoLocalFile) {
    const std::string local = m_scratch.text("target.dat");
    struct Case {
        FieldList answer;
        int transport;
        int expected;
        bool fileKept;
    };
    // When the transport returns 0 the answer decides: "SUCCESS" gives 0, "FAILURE" gives 2, and
    // "NOFILE" or no answer gives 1, with the local file removed in the last three cases. When the
    // transport itself fails, its negative result is passed on and the old file stays.
    const Case cases[] = {
        {{"SUCCESS"}, 0, 0, true}, {{"FAILURE"}, 0, 2, false}, {{"NOFILE"}, 0, 1, false},
        {{}, 0, 1, false},         {{}, -1, -1, true},          {{}, -5, -5, true},
    };
    for (const Case& c : cases) {
        for (bool byId : {false, true}) {
            // Written again for each round, because a refused download in the round before may
            // have removed it.
            writeFileBytes(local, "old content");
            m_transport->SetHandler(AnswerWith(c.answer, c.transport));
            const int result = byId ? CBqsIdFile::DownLoadServerFileByFileID(local.c_str(), "store", 7)
                                    : CBqsFile::DownLoadServerFile(local.c_str(), "a\\b.dat");
            EXPECT_EQ(result, c.expected) << (c.answer.empty() ? "-" : c.answer[0]) << " " << c.transport;
            EXPECT_EQ(std::filesystem::exists(local), c.fileKept) << (c.answer.empty() ? "-" : c.answer[0]);
        }
    }
    // Uploads and deletes: "SUCCESS" 0, any other text 1, the transport's result.
    for (const auto& [answer, transport, expected] :
         {std::tuple<FieldList, int, int>{{"SUCCESS"}, 0, 0}, {{"FAILURE"}, 0, 1}, {{}, 0, 1}, {{}, -3, -3}}) {
        // Here "FAILURE" gives 1, whereas a download turns the same answer into 2; callers cannot
        // share one table of result codes between the two directions.
        m_transport->SetHandler(AnswerWith(answer, transport));
        writeFileBytes(local, "x");
        EXPECT_EQ(CBqsFile::UpLoadFileToServer(local.c_str(), "s"), expected);
        EXPECT_EQ(CBqsFile::DeleteServerFile("s"), expected);
        EXPECT_EQ(CBqsIdFile::UpLoadFileToServerByFileID(local.c_str(), "s", 1), expected);
        EXPECT_EQ(CBqsIdFile::DeleteServerFileByFileID("s", 1), expected);
    }
}

// A local file the user made read-only is refused before anything is sent,
// whatever the server would answer, and keeps its bytes and mode.
TEST_F(FileRequestTest, DownloadsRefuseAReadOnlyLocalFile) {
    // A folder of its own lets the directory listing below prove that nothing besides the kept
    // file was left behind, such as a temporary file.
    const std::filesystem::path folder = m_scratch.path() / "downloads";
    std::filesystem::create_directory(folder);
    const std::filesystem::path local = folder / "kept.dat";
    writeFileBytes(local, "the user's own bytes");
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read;
    std::filesystem::permissions(local, readOnly);
    m_transport->sent.clear();
    for (const char* answer : {"SUCCESS", "FAILURE", "NOFILE"}) {
        for (bool byId : {false, true}) {
            SCOPED_TRACE(std::string(answer) + (byId ? " by id" : " by name"));
            // The handler is set although it must not be reached: if the request did go out, the
            // result would follow the answer instead of being -1.
            m_transport->SetHandler(AnswerWith({answer}));
            const int result = byId ? CBqsIdFile::DownLoadServerFileByFileID(local.c_str(), "store", 7)
                                    : CBqsFile::DownLoadServerFile(local.c_str(), "a\\b.dat");
            EXPECT_EQ(result, -1);
            EXPECT_EQ(readFileBytes(local), "the user's own bytes");
            // Masked with perms::all so that only the read, write and execute bits are compared.
            EXPECT_EQ(std::filesystem::status(local).permissions() & std::filesystem::perms::all, readOnly);
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
            EXPECT_EQ(names, std::vector<std::string>{"kept.dat"});
        }
    }
    EXPECT_TRUE(m_transport->Requests().empty());
    // Writable again, it takes the download.
    std::filesystem::permissions(local, readOnly | std::filesystem::perms::owner_write);
    // The same path and call now succeed after adding only the owner's write bit, which shows that
    // the mode caused the refusals and that no refusal left a lasting effect.
    m_transport->SetHandler(AnswerWith({"SUCCESS"}));
    EXPECT_EQ(CBqsFile::DownLoadServerFile(local.c_str(), "a\\b.dat"), 0);
    EXPECT_EQ(m_transport->Requests().size(), 1u);
}

TEST_F(FileRequestTest, NumberAnswersDecideTheResults) {
    // Expected results for one answer text. "folder" also serves for the folder right and file
    // property calls, and "rights" for AddADGroup, because those calls read the number in the same
    // way.
    struct Case {
        const char* answer;
        int copy, rename, folder, rights;
    };
    const std::vector<std::string> names = {"a"};
    // CopyOneFile accepts only 1, so "2" counts as a refusal. Rename and the folder calls turn any
    // positive number into 1, while the rights calls return the number itself. Zero, negative
    // numbers and text without digits give 0. Leading digits are enough: "7abc" reads as 7, hence
    // 0, 1, 1 and 7.
    for (const Case& c : {Case{"1", 1, 1, 1, 1}, Case{"2", 0, 1, 1, 2}, Case{"0", 0, 0, 0, 0},
                          Case{"-2", 0, 0, 0, 0}, Case{"x", 0, 0, 0, 0}, Case{"7abc", 0, 1, 1, 7}}) {
        m_transport->SetHandler(AnswerWith({c.answer}));
        EXPECT_EQ(CBqsFile::CopyOneFile("a", "b"), c.copy) << c.answer;
        EXPECT_EQ(CBqsFile::RenOneFile("a", "b"), c.rename) << c.answer;
        EXPECT_EQ(CBqsFolder::NewOneFolder("a"), c.folder) << c.answer;
        EXPECT_EQ(CBqsFolderEx::SetFolderRight("a", "n", 1, 1, 1), c.folder) << c.answer;
        EXPECT_EQ(CBqsFileEx::SetFileProp("f", "p", "v"), c.folder) << c.answer;
        EXPECT_EQ(CBqsFolderEx::GetCurUserRightsofFolder("a", &names), c.rights) << c.answer;
        EXPECT_EQ(CBqsAd::AddADGroup("g", 1, 2), c.rights) << c.answer;
    }
    // A failed transport gives 0; any other transport result still reads the reply.
    m_transport->SetHandler(AnswerWith({"1"}, -1));
    EXPECT_EQ(CBqsFile::RenOneFile("a", "b"), 0);
    // Only -1 counts as a failed transport for these number answers, so -7 still lets the "1"
    // through. Downloads differ: they return such a negative result to the caller.
    m_transport->SetHandler(AnswerWith({"1"}, -7));
    EXPECT_EQ(CBqsFile::RenOneFile("a", "b"), 1);

    // The marker shows that an answer of "2" leaves the caller's string alone even though a name
    // came with it; the name is taken over when the answer is 1.
    std::string user = "before";
    m_transport->SetHandler(AnswerWith({"2", "bob"}));
    EXPECT_EQ(CBqsFileEx::GetWriteFileUserName("f", user), 0);
    EXPECT_EQ(user, "before");
    m_transport->SetHandler(AnswerWith({"1", "bob"}));
    EXPECT_EQ(CBqsFileEx::GetWriteFileUserName("f", user), 1);
    EXPECT_EQ(user, "bob");

    // File information: written only when the whole record arrives.
    const std::string record = Bytes(224, 3);
    CJoinbaseSvrFileInfo info;
    // The marker size 99 survives a record of 200 bytes out of 224, yet the call still returns 1.
    // The result follows the number alone, so it does not tell a caller whether the record was
    // filled in.
    info.SetFileSize(99);
    m_transport->SetHandler(AnswerWith({"1", record.substr(0, 200)}));
    EXPECT_EQ(CBqsFile::GetFileInfor("f", &info), 1);
    EXPECT_EQ(info.FileSize(), 99u);
    m_transport->SetHandler(AnswerWith({"1", record}));
    EXPECT_EQ(CBqsFile::GetFileInfor("f", &info), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.bytes), 224), record);
    m_transport->SetHandler(AnswerWith({"0"}));
    EXPECT_EQ(CBqsFile::GetFileInfor("f", &info), 0);
}

TEST_F(FileRequestTest, ArgumentChecksSendNothing) {
    // One byte larger than kMaxExtInfo, so that the call with a length over the limit still points
    // at real storage.
    unsigned char data[CBqsFileEx::kMaxExtInfo + 1] = {};
    int length = 5, count = 9;
    std::string text;
    CRkBqsBuf buf;
    const std::vector<std::string> none;
    struct Case {
        const char* what;
        std::function<int()> call;
    };
    // Together the rows mark the accepted ranges: extended type 0 to 9, length 0 to 102400,
    // directory user mode 0 to 2, and for ranged listings a mode and first index of at least 0,
    // with last not below first unless last is -1.
    const Case cases[] = {
        {"ext type 10", [&] { return CBqsFileEx::SetFileExtInfo("f", 10, 1, data); }},
        {"ext type -1", [&] { return CBqsFileEx::SetFileExtInfo("f", -1, 1, data); }},
        {"ext length -1", [&] { return CBqsFileEx::SetFileExtInfo("f", 0, -1, data); }},
        {"ext length 102401", [&] { return CBqsFileEx::SetFileExtInfo("f", 0, 102401, data); }},
        {"ext no file", [&] { return CBqsFileEx::SetFileExtInfo("", 0, 1, data); }},
        {"ext get type", [&] { return CBqsFileEx::GetFileExtInfo("f", 10, length, data); }},
        {"ext get file", [&] { return CBqsFileEx::GetFileExtInfo("", 0, length, data); }},
        {"owner", [&] { return CBqsFileEx::SetFileOwner("f", ""); }},
        {"writer", [&] { return CBqsFileEx::GetWriteFileUserName("", text); }},
        {"property", [&] { return CBqsFileEx::SetFileProp("f", "p", ""); }},
        {"rights names", [&] { return CBqsFolderEx::GetCurUserRightsofFolder("d", &none); }},
        {"rights null", [&] { return CBqsFolderEx::GetCurUserRightsofFolder("d", nullptr); }},
        {"set right", [&] { return CBqsFolderEx::SetFolderRight("d", "", 1, 2, 3); }},
        {"share", [&] { return CBqsFolderEx::ShareFolder("d", "", 1); }},
        {"unlink", [&] { return CBqsFolderEx::DelLinkSession(""); }},
        {"first past last", [&] { return CBqsFolderEx::GetMatchFilesInFolderEx("d", "*", count, 0, 0, 5, 4, &buf); }},
        {"mode", [&] { return CBqsFolderEx::GetMatchFilesInFolderEx("d", "*", count, 0, -1, 0, -1, &buf); }},
        {"first", [&] { return CBqsFolderEx::GetMatchFilesInFolderEx("d", "*", count, 0, 0, -1, -1, &buf); }},
        {"ad mode 3", [&] { return CBqsAd::AddADUser("a", "b", 3); }},
        {"ad mode -1", [&] { return CBqsAd::AddADUser("a", "b", -1); }},
    };
    // The server would agree to everything, so a SetFileExtInfo call that slipped past its check
    // would return 1 instead of 0.
    m_transport->SetHandler(AnswerWith({"1"}));
    for (const Case& c : cases) {
        count = 9;
        EXPECT_EQ(c.call(), 0) << c.what;
        // The record is not emptied between rows, so one unwanted request also fails the rows
        // after it; look at the first failing row for the cause.
        EXPECT_TRUE(m_transport->Requests().empty()) << c.what;
    }
    EXPECT_EQ(length, 0) << "GetFileExtInfo empties the length first";
    count = 9;
    CBqsFolderEx::GetMatchFilesInFolderEx("d", "*", count, 0, 0, 5, 4, &buf);
    EXPECT_EQ(count, 0) << "the ranged listing empties the count first";

    // The bounds themselves are accepted.
    EXPECT_EQ(CBqsFileEx::SetFileExtInfo("f", 9, 102400, data), 1);
    // Field 3 is the data block, after the name, the type and the length.
    EXPECT_EQ(m_transport->Requests().back().fields.at(3).size(), 102400u);
    // The result is 0 because the answer holds a count but no listing, not because the arguments
    // were refused. The request count below is what proves that it was sent.
    EXPECT_EQ(CBqsFolderEx::GetMatchFilesInFolderEx("d", "*", count, 0, 0, 9, -1, &buf), 0);
    EXPECT_EQ(m_transport->Requests().size(), 2u) << "last -1 takes any first";
}

TEST_F(FileRequestTest, RightsOfTheCurrentUserSendAtMostFiftyNames) {
    std::vector<std::string> names;
    // Sixty names against a limit of fifty: the surplus is dropped without an error, and the call
    // still returns the server's number.
    for (int i = 0; i < 60; ++i) names.push_back("user" + std::to_string(i));
    names[0] = std::string(200, 'x');
    // A slot holds at most 127 bytes of name. Keeping the first byte of the last character would
    // leave half a character, so the whole character is dropped and 126 bytes remain.
    names[1] = std::string(126, 'y') + "中";  // 128 bytes: the character does not fit
    m_transport->SetHandler(AnswerWith({"7"}));
    EXPECT_EQ(CBqsFolderEx::GetCurUserRightsofFolder("d", &names), 7);
    const FieldList fields = m_transport->Requests().back().fields;
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1], "50");
    // Fifty slots of 136 bytes make 6800.
    ASSERT_EQ(fields[2].size(), 6800u);
    EXPECT_EQ(fields[2].substr(0, 136), std::string(127, 'x') + std::string(9, '\0'));
    EXPECT_EQ(fields[2].substr(136, 136), std::string(126, 'y') + std::string(10, '\0'));
    // The last slot starts at 49 * 136 = 6664 and holds "user49", so the names kept are the first
    // fifty in their original order.
    EXPECT_EQ(fields[2].substr(49 * 136, 8), std::string("user49") + std::string(2, '\0'));
}

TEST_F(FileRequestTest, ListingsMustHoldExactlyTheirCountOfRecords) {
    struct Case {
        FieldList answer;
        int records;  // -1: none
    };
    const std::string files = Bytes(3 * 224, 1);
    // Three records of 224 bytes are 672 bytes. A block of 600 is too short for a count of 3, and
    // the full 672 is too long for a count of 2, which needs 448. Both are refused, as are a
    // missing block, a zero count and a negative one.
    for (const Case& c : {Case{{"3", files}, 3}, Case{{"0"}, -1}, Case{{"3", files.substr(0, 600)}, -1},
                          Case{{"2", files}, -1}, Case{{"3"}, -1}, Case{{"-1"}, -1}}) {
        m_transport->SetHandler(AnswerWith(c.answer));
        int count = 42;
        // The caller owns the returned array and must release it with delete[], which this form of
        // unique_ptr does.
        std::unique_ptr<CJoinbaseSvrFileInfo[]> list(CBqsFolder::GetMatchFilesInFolder("d", "*.dat", count, 1));
        EXPECT_EQ(list != nullptr, c.records > 0) << c.answer[0];
        EXPECT_EQ(count, c.records > 0 ? c.records : 0) << "6002 empties the count first";
        if (list) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.get()), files.size()), files);
        }
    }
    // Folder records take 132 bytes, so two make 264; the block of 263 shows that a single missing
    // byte is enough to refuse the listing.
    const std::string folders = Bytes(2 * 132, 2);
    for (const Case& c : {Case{{"2", folders}, 2}, Case{{"-1"}, -1}, Case{{"2", folders.substr(0, 263)}, -1}}) {
        m_transport->SetHandler(AnswerWith(c.answer));
        int count = 42;
        std::unique_ptr<CJoinbaseSvrFolderInfo[]> list(CBqsFolder::GetChildFolderInfo(count, "d"));
        EXPECT_EQ(list != nullptr, c.records > 0);
        // Unlike the file listing above, a failed call keeps the old 42, so callers must test the
        // pointer before they use the count.
        EXPECT_EQ(count, c.records > 0 ? c.records : 42) << "6001 leaves the count on failure";
    }
    const std::string rights = Bytes(136, 3);
    m_transport->SetHandler(AnswerWith({"1", rights}));
    int count = 0;
    std::unique_ptr<CJoinbaseSvrFolderRightsInfo[]> list(CBqsFolderEx::GetRightsofFolder("d", count));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[0].bytes), 136), rights);
}

TEST_F(FileRequestTest, DirectoryQueriesAndCommands) {
    // Directory records take 260 bytes, so 1300 bytes hold five.
    const std::string records = Bytes(1300, 4);
    int count = 42;
    m_transport->SetHandler(AnswerWith({"5", records}));
    std::unique_ptr<CJoinbaseSvrADObjInfo[]> list(CBqsAd::GetADGroupInfo("g", count));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.get()), 1300), records);

    // 1040 bytes are exactly four records, but the answer announces five. The four that arrived
    // are not returned either, because the size must match the count.
    m_transport->SetHandler(AnswerWith({"5", records.substr(0, 1040)}));
    count = 42;
    EXPECT_EQ(CBqsAd::GetADGroupUserInfo("g", count), nullptr) << "records never read are not handed out";
    EXPECT_EQ(count, 0);

    m_transport->SetHandler(AnswerWith({"0"}));
    count = 42;
    EXPECT_EQ(CBqsAd::GetADUserInfo(count), nullptr);
    EXPECT_EQ(count, 42) << "6020 leaves the count unless records arrive";
    EXPECT_EQ(CBqsAd::GetADGroupInfo("g", count), nullptr);
    EXPECT_EQ(count, 0) << "6015 empties it first";

    // The same kind of answer makes the sharing calls open a message box; the directory calls
    // return null or 0 and drop the explanation.
    m_transport->SetHandler(AnswerWith({"-3", "the server's reason"}));
    EXPECT_EQ(CBqsAd::GetADGroupInfo("g", count), nullptr);
    EXPECT_EQ(CBqsAd::CreateADDepart(1), 0);
    EXPECT_TRUE(m_prompts->messageBoxes().empty()) << "directory refusals are not shown";
    m_transport->SetHandler(AnswerWith({"12"}));
    EXPECT_EQ(CBqsAd::AddADUser("a", "b", 0), 12);
    // The answer 12 that was returned as it stands just above is ignored when the transport
    // reports -1.
    m_transport->SetHandler(AnswerWith({"12"}, -1));
    EXPECT_EQ(CBqsAd::AddADGroupUsers("a", "b", 0), 0);
}

TEST_F(FileRequestTest, SharingRefusalsShowTheServersExplanation) {
    const std::string reason = "链接已存在";
    // Only the answer -3 brings up the server's text. The loop further down sends the same text
    // with -2 and 0 and expects no box, so the number decides, not the presence of a text.
    m_transport->SetHandler(AnswerWith({"-3", reason}));
    EXPECT_EQ(CBqsFolderEx::ShareFolder("d", "l", 1), 0);
    EXPECT_EQ(CBqsFolderEx::DelLinkSession("l"), 0);
    const auto boxes = m_prompts->messageBoxes();
    // One box for each of the two calls, with the reply's text converted to wide characters.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"链接已存在");
    EXPECT_EQ(boxes[0].flags, platform::MB_OK);
    m_prompts->clear();
    for (const char* answer : {"-2", "0"}) {
        m_transport->SetHandler(AnswerWith({answer, reason}));
        EXPECT_EQ(CBqsFolderEx::ShareFolder("d", "l", 1), 0);
        EXPECT_EQ(CBqsFolderEx::DelLinkSession("l"), 0);
    }
    EXPECT_TRUE(m_prompts->messageBoxes().empty());
    // A positive answer is reduced to 1 here, whereas AddADUser returns its number unchanged.
    m_transport->SetHandler(AnswerWith({"3"}));
    EXPECT_EQ(CBqsFolderEx::ShareFolder("d", "l", 1), 1);
}

TEST_F(FileRequestTest, RangedListingFillsTheCallersBuffer) {
    CRkBqsBuf buf;
    // Asking for zero bytes reports 0 and leaves the buffer empty with a null pointer; a real
    // allocation reports 1.
    EXPECT_EQ(buf.Alloc(0), 0);
    EXPECT_EQ(buf.size, 0);
    EXPECT_EQ(buf.data, nullptr);
    ASSERT_EQ(buf.Alloc(3), 1);
    std::memcpy(buf.data, "old", 3);

    const std::string listing = Bytes(100, 5);
    struct Case {
        FieldList answer;
        int result, count;
        std::string held;
    };
    // The answer holds the file count, the listing's length in bytes and then the listing. The
    // count reaches the caller even when the listing is refused, as with 99 bytes instead of 100.
    // The buffer is replaced only by a complete listing, so the successful row must stay last: it
    // overwrites the "old" that the others check.
    for (const Case& c : {Case{{"2", "0"}, 0, 2, "old"}, Case{{"0"}, 0, 0, "old"},
                          Case{{"2", "100", listing.substr(0, 99)}, 0, 2, "old"},
                          Case{{"2", "100", listing}, 1, 2, listing}}) {
        m_transport->SetHandler(AnswerWith(c.answer));
        int count = 42;
        EXPECT_EQ(CBqsFolderEx::GetFilesInFolderEx("d", count, 0, 0, 0, -1, &buf), c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data), static_cast<std::size_t>(buf.size)), c.held);
    }
}

TEST_F(FileRequestTest, ExtendedInformationIsBoundedByItsBlock) {
    std::string data(CBqsFileEx::kMaxExtInfo, 'z');
    auto* block = reinterpret_cast<unsigned char*>(data.data());
    struct Case {
        FieldList answer;
        int transport, result, length;
    };
    const std::string five = "12345";
    // The answer holds the result, the length and the data. A length of 0 is valid and needs no
    // data. Refused are 102401, which exceeds the block, a negative length, and a length of 6 with
    // only five bytes behind it. Each refusal sets the caller's length to 0 instead of leaving 77.
    for (const Case& c : {Case{{"1", Le32Field(5), five}, 0, 1, 5}, Case{{"1", Le32Field(0)}, 0, 1, 0},
                          Case{{"1", Le32Field(102401), Bytes(102401, 1)}, 0, 0, 0},
                          Case{{"1", Le32Field(-4)}, 0, 0, 0}, Case{{"1", Le32Field(6), five}, 0, 0, 0},
                          Case{{"0"}, 0, 0, 0}, Case{{"1", Le32Field(5), five}, -1, 0, 0}}) {
        // Refilled so that every row starts from known bytes. The size stays the same, so the
        // string need not grow and the block pointer taken above still refers to it.
        data.assign(CBqsFileEx::kMaxExtInfo, 'z');
        m_transport->SetHandler(AnswerWith(c.answer, c.transport));
        int length = 77;
        EXPECT_EQ(CBqsFileEx::GetFileExtInfo("f", 3, length, block), c.result) << c.answer.size();
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(data.substr(0, 5), c.result == 1 && c.length == 5 ? five : "zzzzz") << "nothing written on refusal";
    }

    // A local file becomes a block when it holds 1 to 102400 bytes, else the block is cleared.
    m_transport->SetHandler(AnswerWith({"1"}));
    const std::filesystem::path folder = m_scratch.path() / "ext";
    std::filesystem::create_directories(folder / "sub");
    writeFileBytes(folder / "small", five);
    writeFileBytes(folder / "empty", "");
    writeFileBytes(folder / "large", Bytes(102401, 2));
    writeFileBytes(folder / "full", Bytes(102400, 2));
    // Each row pairs a local name with the data expected on the wire. The files of 102400 and
    // 102401 bytes lie on either side of the limit. An empty, oversized or missing file and a
    // folder all send no data, and the result is 1 all the same, so it does not show that the
    // content was stored.
    for (const auto& [name, sent] : {std::pair<std::string, std::string>{"small", five}, {"full", Bytes(102400, 2)},
                                     {"empty", ""}, {"large", ""}, {"missing", ""}, {"sub", ""}}) {
        m_transport->sent.clear();
        EXPECT_EQ(CBqsFileEx::UpLoadFileToExtInfo((folder / name).string(), "f", 4), 1) << name;
        FieldList expected = {"f", Le32Field(4), Le32Field(static_cast<int32_t>(sent.size()))};
        // A cleared block has three fields, ending with a length of 0; the data field exists only
        // when there is data.
        if (!sent.empty()) expected.push_back(sent);
        EXPECT_EQ(Only().fields, expected) << name;
    }
}

TEST_F(FileRequestTest, IdFileAnswers) {
    struct CopyCase {
        FieldList answer;
        int transport, result;
    };
    // After "FAILURE" the second field is the error code, so 3 is returned as 3. A missing code or
    // a code of 0 becomes -1, since returning 0 would look like success. A failed transport's own
    // result is passed on.
    for (const CopyCase& c : {CopyCase{{"SUCCESS"}, 0, 0}, CopyCase{{"FAILURE", Le32Field(3)}, 0, 3},
                              CopyCase{{"FAILURE"}, 0, -1}, CopyCase{{"FAILURE", Le32Field(0)}, 0, -1},
                              CopyCase{{}, -9, -9}}) {
        m_transport->SetHandler(AnswerWith(c.answer, c.transport));
        EXPECT_EQ(CBqsIdFile::CopyIdFile(1, "a", 2, "b"), c.result);
        EXPECT_EQ(m_transport->Requests().back().transfer, 0);
    }
    // The file counts as present only with "SUCCESS" and a transport result of 0. Here -4 also
    // gives 0, although the number answers still read the reply after a result of -7.
    for (const auto& [answer, transport, exists] : {std::tuple<const char*, int, int>{"SUCCESS", 0, 1},
                                                    {"FAILURE", 0, 0}, {"SUCCESS", -1, 0}, {"SUCCESS", -4, 0}}) {
        m_transport->SetHandler(AnswerWith({answer}, transport));
        EXPECT_EQ(CBqsIdFile::IsIdFileExist("s", 1), exists) << answer << transport;
    }

    std::string crc = "old", error = "kept";
    int size = 0;
    // A good answer carries the checksum as text and the size as a four-byte field, and leaves the
    // error text untouched.
    m_transport->SetHandler(AnswerWith({"1", "A1B2", Le32Field(77)}));
    EXPECT_EQ(CBqsIdFileEx::GetIDFileCRC("s", 1, crc, size, error), 1);
    EXPECT_EQ(crc, "A1B2");
    EXPECT_EQ(size, 77);
    EXPECT_EQ(error, "kept");
    // On refusal the second field is the explanation instead of a checksum. The old checksum is
    // emptied, so a stale value cannot pass for the new one.
    m_transport->SetHandler(AnswerWith({"0", "no such file"}));
    EXPECT_EQ(CBqsIdFileEx::GetPackFileCRC("p", "e", 1, crc, size, error), 0);
    EXPECT_EQ(crc, "");
    EXPECT_EQ(error, "no such file");

    std::string path = "old";
    // With a failed transport the reply is not used: the path is emptied and the error becomes a
    // fixed text that the answer does not contain.
    m_transport->SetHandler(AnswerWith({"1", "D:\\store\\1.dat"}, -1));
    EXPECT_EQ(CBqsIdFileEx::GetIDFileSavePath("s", 1, path, error), 0);
    EXPECT_EQ(error, "调用函数失败");
    EXPECT_EQ(path, "");
    m_transport->SetHandler(AnswerWith({"4", "D:\\store\\1.dat"}));
    EXPECT_EQ(CBqsIdFileEx::GetIDFileSavePath("s", 1, path, error), 4);
    EXPECT_EQ(path, "D:\\store\\1.dat");

    error = "kept";
    m_transport->SetHandler(AnswerWith({"5"}));
    EXPECT_EQ(CBqsIdFileEx::CopyPackFileToIdFile("p", "e", 1, "s", 2, error), 5);
    EXPECT_EQ(error, "kept");
    // The negative number itself comes back here, while AddADGroup turns -2 into 0.
    m_transport->SetHandler(AnswerWith({"-2", "pack missing"}));
    EXPECT_EQ(CBqsIdFileEx::CopyPackFileToIdFile("p", "e", 1, "s", 2, error), -2);
    EXPECT_EQ(error, "pack missing");
}

// The path is built by arithmetic: id / 1000000, then two pairs of digits padded to two places,
// then the whole id. For 12345 that is 0, 123 / 100 = 01, 123 % 100 = 23. The first part is not
// padded and may grow, as in 2147 for the largest int. Ids that differ only in their last two
// digits share the three upper folders.
TEST(IdFilePath, FoldersOfTwoDigitsThenTheId) {
    const std::pair<int, const char*> cases[] = {
        {0, "0/00/00/0/"},           {42, "0/00/00/42/"},       {99, "0/00/00/99/"},
        {12345, "0/01/23/12345/"},   {1234567, "1/23/45/1234567/"}, {12345678, "12/34/56/12345678/"},
        {2147483647, "2147/48/36/2147483647/"},
    };
    for (const auto& [id, path] : cases) EXPECT_EQ(CBqsIdFile::GetIdFilePath(id), path) << id;
}

// Checks the values each call returns while the client is offline. They differ by call: transfers
// report 0, as they do on success, some information and change calls report 1, and listings report
// null or 0.
TEST_F(FileRequestTest, OfflineRequestsSendNothingAndTouchNothing) {
    WriteServerType("TCP_IP");
    CBqsServer::ResetState();
    CBqsServer::SetConinfo("10.1.2.3", 9100);
    // Fatal on failure, because the expectations below hold only once this state has been
    // accepted.
    ASSERT_EQ(CBqsServer::SetCacheState(2), 1);
    // Anything that did reach the transport would be answered with "1", and the request check at
    // the end would catch it.
    m_transport->SetHandler(AnswerWith({"1"}));
    const std::string local = m_scratch.text("offline.dat");
    writeFileBytes(local, "kept");
    CJoinbaseSvrFileInfo info;
    info.SetFileSize(5);
    int count = 42, length = 9, size = 3;
    unsigned char data[8] = {};
    std::string text = "t", crc = "c";
    CRkBqsBuf buf;
    const std::vector<std::string> names = {"a"};

    EXPECT_EQ(CBqsFile::UpLoadFileToServer(local.c_str(), "s"), 0);
    EXPECT_EQ(CBqsFile::DownLoadServerFile(local.c_str(), "s"), 0);
    EXPECT_EQ(CBqsFile::DeleteServerFile("s"), 0);
    EXPECT_EQ(CBqsFile::GetFileInfor("s", &info), 1);
    EXPECT_EQ(info.FileSize(), 5u);
    EXPECT_EQ(CBqsFile::CopyOneFile("a", "b"), 1);
    // Online an empty owner is refused with 0. Getting 1 here shows that the offline state is
    // tested before the arguments.
    EXPECT_EQ(CBqsFileEx::SetFileOwner("", ""), 1);
    EXPECT_EQ(CBqsFileEx::GetFileExtInfo("f", 1, length, data), 1);
    // Online this call empties the length first; offline it returns before touching it.
    EXPECT_EQ(length, 9);
    EXPECT_EQ(CBqsFileEx::UpLoadFileToExtInfo(local, "f", 1), 1);
    EXPECT_EQ(CBqsFolder::GetChildFolderInfo(count, "d"), nullptr);
    EXPECT_EQ(CBqsFolder::GetFilesInFolder("d", count, 0), nullptr);
    EXPECT_EQ(CBqsFolder::NewOneFolder("d"), 0);
    EXPECT_EQ(CBqsFolderEx::GetCurUserRightsofFolder("d", &names), 0);
    EXPECT_EQ(CBqsFolderEx::GetFilesInFolderEx("d", count, 0, 0, 0, -1, &buf), 0);
    // Covers the three listing calls above, two of which set the count to 0 at their start when
    // online.
    EXPECT_EQ(count, 42);
    EXPECT_EQ(CBqsIdFile::UpLoadFileToServerByFileID(local.c_str(), "s", 1), 0);
    EXPECT_EQ(CBqsIdFile::CopyIdFile(1, "a", 2, "b"), 0);
    EXPECT_EQ(CBqsIdFile::IsIdFileExist("s", 1), 0);
    EXPECT_EQ(CBqsIdFileEx::GetIDFileCRC("s", 1, crc, size, text), 0);
    EXPECT_EQ(crc, "c");
    // The path depends on the id alone, so the offline state does not change it.
    EXPECT_EQ(CBqsIdFile::GetIdFilePath(42), "0/00/00/42/");
    EXPECT_EQ(readFileBytes(local), "kept");
    EXPECT_TRUE(m_transport->Requests().empty());
}
