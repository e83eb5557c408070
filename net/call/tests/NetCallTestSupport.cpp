/*
 * Replaces the network side of the call layer so that tests run without a server. A
 * ScriptedTransport installs its own TCP and HTTP functions, which copy each request into a
 * SentMessage, decode its body into fields and pass it to Answer; that replies to link options
 * itself and leaves the rest to the test's handler. Handlers can build query replies with
 * AnswerQuery. The fixtures reset the layer's static state before and after a test and install the
 * transport last, so a handler can be set only after the base SetUp.
 */
#include "NetCallTestSupport.h"

#include "collab/common/MsgByteOrder.h"
#include "net/call/NetCallTransport.h"

#include <cstring>
#include <fstream>

namespace netcalltest {

// Each field is a 4-byte little-endian length, the bytes and one closing byte, so "abc" takes 4 +
// 3 + 1 = 8 bytes. A length that runs past the end stops the walk, and the fields read so far are
// returned.
std::vector<std::string> BodyFields(const CMsgContent& msg) {
    std::vector<std::string> fields;
    const CFIFOClass& fifo = msg.GetFifo();
    const unsigned char* data = fifo.GetData();
    uint32_t end = fifo.GetWritePosition();
    uint32_t at = 0;
    // Declared outside the branch because data points into it during the walk below.
    std::string overflow;
    if (msg.IsOverflowed()) {
        // The body continues in the memory file after its reserved bytes.
        CRkMemFile& file = const_cast<CMsgContent&>(msg).GetOverflowFile();
        // Reading moves the position of the message's own file, so it is noted here and put back
        // afterwards; the caller's message looks untouched.
        const uint32_t position = file.GetPosition();
        overflow.resize(file.GetLength());
        file.SeekToBegin();
        file.Read(overflow.data(), file.GetLength());
        file.Seek(position, 0);
        data = reinterpret_cast<const unsigned char*>(overflow.data());
        at = CMsgContentBase::kOverflowReserve;
        end = static_cast<uint32_t>(overflow.size());
    }
    while (data && at + 5 <= end) {
        const uint32_t length = collab::LoadLe32(data + at);
        // Subtracting keeps a huge length from wrapping round, and the loop condition keeps the
        // difference from going below zero. With end 20 and at 8, lengths up to 7 fit.
        if (length > end - at - 5) break;
        fields.emplace_back(reinterpret_cast<const char*>(data + at + 4), length);
        at += length + 5;
    }
    return fields;
}

// The size is given because the bytes may be zero: 3 becomes 03 00 00 00.
std::string Le32Field(int32_t value) {
    unsigned char bytes[4];
    collab::StoreLe32(bytes, static_cast<uint32_t>(value));
    return std::string(reinterpret_cast<const char*>(bytes), 4);
}

namespace {

// Copies everything out of the request, so tests can look at it after the call has returned.
SentMessage Record(const std::string& server, uint32_t port, const CMsgContent& request) {
    SentMessage m;
    m.server = server;
    m.port = port;
    m.id = request.GetMsgId();
    if (request.GetName()) {
        // The name may fill the whole field without a zero byte, so the search for its end is
        // bounded.
        m.name.assign(request.GetName(), strnlen(request.GetName(), CMsgContentBase::kNameSize));
        m.nameField.assign(request.GetName(), CMsgContentBase::kNameSize);
    }
    m.localFile = request.GetLocalFile() ? request.GetLocalFile() : "";
    m.mode = request.GetSecondFileFlag();
    m.transfer = request.GetFirstFileFlag();
    m.fields = BodyFields(request);
    return m;
}

}  // namespace

// The installed functions hold this object's address, so it must stay where it is until the
// destructor resets the transports.
ScriptedTransport::ScriptedTransport() {
    linkrelay::NetCallTransports& t = linkrelay::Transports();
    t.tcp = [this](const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply) {
        return Answer(Record(server, port, request), reply);
    };
    t.http = [this](const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply,
                    int compress) {
        SentMessage m = Record(server, port, request);
        m.http = true;
        m.compress = compress;
        return Answer(m, reply);
    };
    t.isBadState = [this](int) { return m_bad; };
    // Any state but 1 is stored as 0, and each call counts, even one that changes nothing.
    // SetBadState() bypasses both.
    t.setBadState = [this](int state) {
        m_bad = state == 1 ? 1 : 0;
        ++m_badSets;
    };
}

ScriptedTransport::~ScriptedTransport() { linkrelay::ResetTransports(); }

// Link options have the negative ids -1 and -2; a login or database message is 0 or above.
std::vector<SentMessage> ScriptedTransport::Requests() const {
    std::vector<SentMessage> out;
    for (const SentMessage& m : sent) {
        if (m.id >= 0) out.push_back(m);
    }
    return out;
}

int ScriptedTransport::Answer(SentMessage message, CMsgContent& reply) {
    message.replyFile = reply.GetLocalFile();
    message.replyMode = reply.GetSecondFileFlag();
    // Recorded before the handler runs, so a request whose handler fails or throws is still
    // listed. The handler's argument refers to this entry, so it must not alter the list while
    // using it.
    sent.push_back(message);
    const SentMessage& m = sent.back();
    if (m.id == -1) {
        const bool known = !m.fields.empty() && m.fields[0] == "dispmsg";
        reply.WriteString(known ? "1" : "0");
        if (known) reply.WriteString(m_dispMsg.c_str());
        return 0;
    }
    if (m.id == -2) {
        const bool known = m.fields.size() == 2 && m.fields[0] == "dispmsg";
        // Values other than "1" are stored as "0"; a later -1 message reads the stored value back.
        if (known) m_dispMsg = m.fields[1] == "1" ? "1" : "0";
        reply.WriteString(known ? "1" : "0");
        return 0;
    }
    return m_handler ? m_handler(m, reply) : -1;
}

int AnswerQuery(const SentMessage& request, CMsgContent& reply, const std::string& bytes, bool memory,
                const std::string& status) {
    reply.WriteString(status.c_str());
    const std::string zero = Le32Field(0);
    reply.WriteBytes(zero.data(), 4);
    if (memory) {
        reply.WriteString("MEMORY");
        reply.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    } else {
        // Written to the path the client named on the reply. The stream closes at the end of this
        // branch, so the bytes are in the file before the client reads it.
        std::ofstream out(request.replyFile, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        reply.WriteString("FILE");
    }
    return 0;
}

QueryTable SettingsTable(const std::string& setCache, const std::string& compress, const std::string& selectCompress,
                         const std::string& displayCompress, const std::string& displayDomain) {
    QueryTable t;
    // Same order as the select list of kSettingsSql. Text columns let a test pass values that are
    // not numbers, such as "yes".
    t.columns = {{"CI_ServerSetCache", 't'},
                 {"CI_ServerCompress", 't'},
                 {"CI_DefaultSelectCompress", 't'},
                 {"CI_DefaultDisplayCompress", 't'},
                 {"CI_DefaultDisplayDomain", 't'}};
    t.rows = {{setCache, compress, selectCompress, displayCompress, displayDomain}};
    return t;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error code overload makes a missing folder an empty list instead of an exception. The
    // order of the names is not defined.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
    return names;
}

}  // namespace netcalltest

#include "net/call/BqsDatabase.h"
#include "net/call/BqsServer.h"
#include "net/call/SqlCache.h"

namespace netcalltest {

void NetCallFixture::SetUp() {
    std::filesystem::create_directories(ModuleDir());
    std::filesystem::create_directories(ResultDir());
    CBqsServer::ResetState();
    CBqsDatabase::ResetSettings();
    linkrelay::SetModuleFolder(ModuleDir());
    CBqsDatabase::SetFileTempInfo((ResultDir().string() + "/").c_str(), "rkcd", "tmp");
    m_transport = std::make_unique<ScriptedTransport>();
}

void NetCallFixture::TearDown() {
    // Puts the real transports back before the rest of the state is reset.
    m_transport.reset();
    CBqsServer::ResetState();
    CBqsDatabase::ResetSettings();
    CBqsDatabase::Ini();
    linkrelay::SetModuleFolder({});
}

void NetCallFixture::WriteServerType(const std::string& type) {
    // Truncates, so a test can switch the type by calling this again.
    std::ofstream out(ModuleDir() / "Sockrelay.ini", std::ios::trunc);
    out << "[Basic]\nServerType=" << type << "\n";
}

}  // namespace netcalltest

namespace netcalltest {

void ServerLogFixture::SetUp() {
    NetCallFixture::SetUp();
    WriteServerType("TCP_IP");
    CBqsServer::SetConinfo("10.1.2.3", 9100);
    m_transport->SetHandler([](const SentMessage&, CMsgContent& reply) {
        reply.WriteString("SUCCESS");
        return 0;
    });
}

std::vector<std::string> ServerLogFixture::TakeServerLog() {
    std::vector<std::string> texts;
    for (const SentMessage& m : m_transport->Requests()) {
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(m.id, 4);
        EXPECT_EQ(m.fields.size(), 2u);
        EXPECT_EQ(m.fields.at(0), Le32Field(3));
        texts.push_back(m.fields.at(1));
    }
    // Empties the whole record, link options included, so the next call sees new texts only.
    m_transport->sent.clear();
    return texts;
}

}  // namespace netcalltest
