/*
 * Checks what CBqsServer and CBqsDatabase send and how they read the answers, with a scripted
 * transport in place of a network. A handler set on m_transport writes the reply and returns the
 * transport's result, while sent and Requests() give the messages for inspection. The server type
 * from the settings file decides the path: a web type goes over HTTP, which rules out server
 * logging and the offline cache states, and an empty type makes the layer probe the server.
 * Server, type and cache state outlive a single call, so tests set or reset them before they rely
 * on them.
 */
#include "NetCallTestSupport.h"

#include "net/call/BqsDatabase.h"
#include "net/call/BqsServer.h"
#include "net/call/NetCallTransport.h"
#include "net/call/SqlCache.h"
#include "net/tcp/SockrelayApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace netcalltest;

class ServerRequestTest : public NetCallFixture {
protected:
    // The stored server must come after the base set-up. A test that calls ResetState loses it and
    // has to store it again.
    void SetUp() override {
        NetCallFixture::SetUp();
        CBqsServer::SetConinfo("10.1.2.3", 9100);
    }
};

namespace {

using StringList = std::vector<std::string>;

// The return value 0 says that the transport worked; the text in the reply is the server's own
// verdict. Both are needed, as a reply of "FAIL" with a return of 0 still counts as a failure.
int AnswerSuccess(const SentMessage&, CMsgContent& reply) {
    reply.WriteString("SUCCESS");
    return 0;
}

}  // namespace

TEST_F(ServerRequestTest, ConfiguredServerTypeIsUsedUnchangedWithoutProbing) {
    struct Case {
        std::string configured;
        bool web;
    };
    // "web_iis" shows that the web type is recognised without regard to case, though GetServerType
    // hands back the configured spelling. An unknown type such as "OTHER" is accepted and takes
    // the route that is not HTTP.
    for (const Case& c : {Case{"TCP_IP", false}, Case{"WEB_IIS", true}, Case{"web_iis", true}, Case{"OTHER", false}}) {
        // The type is remembered, so without a reset the second case would still see the first
        // one's. The reset also drops the server, hence the SetConinfo after it.
        CBqsServer::ResetState();
        CBqsServer::SetConinfo("10.1.2.3", 9100);
        m_transport->sent.clear();
        WriteServerType(c.configured);
        std::string type;
        EXPECT_EQ(CBqsServer::GetServerType(type, "10.1.2.3", 9100), 1);
        EXPECT_EQ(type, c.configured);
        EXPECT_TRUE(m_transport->sent.empty()) << c.configured;

        // The database requests follow the type.
        m_transport->SetHandler([](const SentMessage&, CMsgContent& reply) {
            reply.WriteString("SUCCESS");
            return 0;
        });
        const std::string sql = "update t set a=1";
        EXPECT_EQ(CBqsDatabase::ExecuteSQL(&sql, "PLATDB"), 0);
        // Exactly one request also proves that ExecuteSQL did not probe, and its http flag shows
        // which route was taken.
        ASSERT_EQ(m_transport->Requests().size(), 1u);
        EXPECT_EQ(m_transport->Requests()[0].http, c.web) << c.configured;
    }
}

TEST_F(ServerRequestTest, EmptyServerTypeProbesOncePerServerAndPort) {
    WriteServerType("");
    int probes = 0;
    // Only id 3 is counted, because a link check also sends messages that read and set a client
    // parameter.
    m_transport->SetHandler([&](const SentMessage& m, CMsgContent&) {
        if (m.id == 3) ++probes;
        return -1;  // unreachable
    });
    std::string type;
    CBqsServer::GetServerType(type, "host", 1);
    EXPECT_EQ(type, "WEB_IIS");
    EXPECT_EQ(probes, 1);
    // Even the answer of a failed probe is kept: the server is not asked again, and the type stays
    // WEB_IIS until the server or port changes.
    CBqsServer::GetServerType(type, "host", 1);
    EXPECT_EQ(probes, 1) << "the answer is kept for the same server and port";

    m_transport->SetHandler([&](const SentMessage& m, CMsgContent& reply) {
        if (m.id == 3) ++probes;
        return AnswerSuccess(m, reply);
    });
    // The new port makes a new probe necessary. It succeeds this time, so the type becomes TCP_IP
    // and the running count goes from 1 to 2.
    CBqsServer::GetServerType(type, "host", 2);
    EXPECT_EQ(type, "TCP_IP");
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(m_transport->Requests().back().server, "host") << "the probe goes to the given server";
    EXPECT_EQ(m_transport->Requests().back().port, 2u);
}

TEST_F(ServerRequestTest, CheckServerLinkSilencesAndRestoresMessageBoxes) {
    for (int answer : {0, -1}) {
        // Without this the second round would find eight messages instead of four.
        m_transport->sent.clear();
        m_transport->SetHandler([answer](const SentMessage& m, CMsgContent& reply) {
            if (answer != 0) return answer;
            return AnswerSuccess(m, reply);
        });
        // The senses are opposite: a transport result of 0 gives 1 here, and a failure gives 0.
        EXPECT_EQ(CBqsServer::CheckServerLink("probe.host", 77), answer == 0 ? 1 : 0);
        const std::vector<SentMessage>& sent = m_transport->sent;
        // The order matters: read dispmsg (-1), set it to "0" (-2), probe (3), set it back to "1"
        // (-2). A probe sent before the switch could still bring up a message box.
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_EQ(sent[0].id, -1);
        EXPECT_EQ(sent[0].fields, StringList{"dispmsg"});
        EXPECT_EQ(sent[1].id, -2);
        EXPECT_EQ(sent[1].fields, (StringList{"dispmsg", "0"}));
        EXPECT_EQ(sent[2].id, 3);
        EXPECT_TRUE(sent[2].fields.empty());
        EXPECT_EQ(sent[2].server, "probe.host");
        EXPECT_EQ(sent[3].id, -2);
        EXPECT_EQ(sent[3].fields, (StringList{"dispmsg", "1"})) << "restored also when the probe failed";
    }
}

TEST_F(ServerRequestTest, ServerLogTextIsCutAtACharacterBoundary) {
    // A configured type avoids the probe, so the log message is the one request counted below.
    WriteServerType("TCP_IP");
    m_transport->SetHandler(AnswerSuccess);
    std::string text(20000, 'a');
    EXPECT_EQ(CBqsServer::SendSvrLogInfo(3, text), 1);
    ASSERT_EQ(m_transport->Requests().size(), 1u);
    SentMessage m = m_transport->Requests()[0];
    EXPECT_EQ(m.id, 4);
    ASSERT_EQ(m.fields.size(), 2u);
    EXPECT_EQ(m.fields[0], Le32Field(3));
    // The text is limited to 10239 bytes, so 20000 bytes lose their tail.
    EXPECT_EQ(m.fields[1].size(), 10239u);

    // A double-byte character starting at byte 10238 would be cut in half.
    text = std::string(10238, 'a') + "\xD6\xD0" + std::string(100, 'b');
    CBqsServer::SendSvrLogInfo(3, text);
    // Offsets 10238 and 10239 hold the pair. The limit of 10239 bytes would keep its first half
    // alone, so the cut moves back one byte and 10238 remain.
    EXPECT_EQ(m_transport->Requests().back().fields[1], std::string(10238, 'a'));

    m_transport->SetHandler([](const SentMessage&, CMsgContent& reply) {
        reply.WriteString("FAIL");
        return 0;
    });
    EXPECT_EQ(CBqsServer::SendSvrLogInfo(3, "x"), 0);
}

TEST_F(ServerRequestTest, ServerLogIsNotSentOverHttp) {
    WriteServerType("WEB_IIS");
    m_transport->SetHandler(AnswerSuccess);
    // The handler would have answered "SUCCESS", so the 0 comes from the type alone, before
    // anything is sent.
    EXPECT_EQ(CBqsServer::SendSvrLogInfo(3, "x"), 0);
    EXPECT_TRUE(m_transport->sent.empty());
}

TEST_F(ServerRequestTest, SubStoreListMustHoldExactlyCountEntries) {
    // 528 bytes are two entries of 264. The i * 7 pattern repeats after 256 bytes, so the entries
    // differ: the second starts at 264 * 7 = 1848, which is 56 modulo 256, while the first starts
    // at 0. An entry copied from the wrong offset would show.
    std::string entries(528, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<char>(i * 7);
    struct Case {
        std::string count;
        std::string bytes;
        bool filled;
    };
    // One good reply and four refused ones: no entries, a count of 3 that needs 792 bytes, two
    // entries cut to 500 bytes, and a negative count.
    for (const Case& c : {Case{"2", entries, true}, Case{"0", "", false}, Case{"3", entries, false},
                          Case{"2", entries.substr(0, 500), false}, Case{"-4", entries, false}}) {
        m_transport->SetHandler([&c](const SentMessage& m, CMsgContent& reply) {
            EXPECT_EQ(m.id, 6009);
            EXPECT_EQ(m.fields, StringList{"store"});
            reply.WriteString(c.count.c_str());
            if (!c.bytes.empty()) reply.WriteBytes(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
            return 0;
        });
        // No reply uses -7, so finding it afterwards proves that the count was not written.
        int count = -7;
        // The caller owns the returned array and frees it with delete[], which the array form of
        // unique_ptr does.
        std::unique_ptr<CJoinbaseSvrSubStoreInfo[]> list(CBqsServer::GetSubStoreInfo(count, "store"));
        if (c.filled) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(count, 2);
            // The entries are compared as raw memory, so the layout of the struct has to match the
            // bytes of the reply exactly.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.get()), 528), entries);
        } else {
            EXPECT_EQ(list, nullptr) << c.count << " " << c.bytes.size();
            EXPECT_EQ(count, -7) << "the count is left as the caller set it";
        }
    }
}

TEST_F(ServerRequestTest, SimpleServerRequestsReadTheirReplies) {
    // Connection string.
    m_transport->SetHandler([](const SentMessage& m, CMsgContent& reply) {
        EXPECT_EQ(m.id, 710);
        // The first field decides. For "OTHER" the string still follows the "0", and the caller
        // must get an empty result regardless.
        reply.WriteString(m.fields.at(0) == "PLATDB" ? "1" : "0");
        reply.WriteString("Provider=x;Data Source=y");
        return 0;
    });
    EXPECT_EQ(CBqsServer::GetDBConnString("PLATDB"), "Provider=x;Data Source=y");
    EXPECT_EQ(CBqsServer::GetDBConnString("OTHER"), "");

    // Server-program check: the number 9 goes out, a non-zero answer gives 0.
    for (int32_t answer : {5, 0}) {
        m_transport->SetHandler([answer](const SentMessage& m, CMsgContent& reply) {
            EXPECT_EQ(m.id, 1);
            EXPECT_EQ(m.fields, StringList{Le32Field(9)});
            const std::string bytes = Le32Field(answer);
            // The answer travels as four raw bytes, low byte first, and not as a text field.
            reply.WriteBytes(bytes.data(), 4);
            return 0;
        });
        EXPECT_EQ(CBqsServer::CheckSvrTei(0), answer != 0 ? 0 : 1);
    }
    m_transport->SetHandler(nullptr);
    EXPECT_EQ(CBqsServer::CheckSvrTei(0), 1) << "an unreachable server gives 1";

    // Client parameters.
    std::string value;
    EXPECT_EQ(CBqsServer::GetNetClientPara("dispmsg", value), 1);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(CBqsServer::SetNetClientPara("other", "1"), 0);
}

TEST_F(ServerRequestTest, ServerProgramInformationAndItsFile) {
    CRkNetExeInfo info;
    // No handler is set yet, so the request fails. Server and port are filled in regardless, as
    // they come from the stored connection and not from the reply.
    EXPECT_EQ(CBqsServer::GetRkNetExeInfo(&info), 0);
    EXPECT_EQ(info.m_strServer, "10.1.2.3") << "set also when the request fails";
    EXPECT_EQ(info.m_nPort, 9100);

    m_transport->SetHandler([](const SentMessage& m, CMsgContent& reply) {
        EXPECT_EQ(m.id, 6008);
        // The order of the fields is the contract: "1" for success, then text 1, number 1, text 2,
        // numbers 2 and 3, text 3 and text 4. Numbers travel as text.
        for (const char* field : {"1", "RkNetSvr", "42", "3.2.1", "7", "8", "C:\\svr", "备注"}) reply.WriteString(field);
        return 0;
    });
    ASSERT_EQ(CBqsServer::GetRkNetExeInfo(&info), 1);
    EXPECT_EQ(info.m_strText1, "RkNetSvr");
    EXPECT_EQ(info.m_nNumber1, 42);
    EXPECT_EQ(info.m_strText2, "3.2.1");
    EXPECT_EQ(info.m_nNumber2, 7);
    EXPECT_EQ(info.m_nNumber3, 8);
    EXPECT_EQ(info.m_strText3, "C:\\svr");
    EXPECT_EQ(info.m_strText4, "备注");

    const std::string path = m_scratch.text("exeinfo.txt");
    ASSERT_EQ(info.SaveData(path.c_str()), 1);
    // A fresh object ensures that each value compared below came out of the file, including server
    // and port.
    CRkNetExeInfo back;
    ASSERT_EQ(back.LoadData(path.c_str()), 1);
    EXPECT_EQ(back.m_strText1, info.m_strText1);
    EXPECT_EQ(back.m_nNumber1, info.m_nNumber1);
    EXPECT_EQ(back.m_strText2, info.m_strText2);
    EXPECT_EQ(back.m_strServer, info.m_strServer);
    EXPECT_EQ(back.m_nPort, info.m_nPort);
    EXPECT_EQ(back.m_nNumber2, info.m_nNumber2);
    EXPECT_EQ(back.m_nNumber3, info.m_nNumber3);
    EXPECT_EQ(back.m_strText3, info.m_strText3);
    EXPECT_EQ(back.m_strText4, info.m_strText4);
    // Loading and saving both report 0 for a folder that does not exist; saving does not create
    // it.
    EXPECT_EQ(back.LoadData(m_scratch.text("missing/none.txt").c_str()), 0);
    EXPECT_EQ(info.SaveData(m_scratch.text("missing/none.txt").c_str()), 0);
}

TEST_F(ServerRequestTest, CacheStateFollowsTheNetworkUnlessSwitchedOn) {
    WriteServerType("TCP_IP");
    // States run from 0 to 2. A value outside that range is refused and leaves the state at 0.
    EXPECT_EQ(CBqsServer::SetCacheState(3), 0);
    EXPECT_EQ(CBqsServer::SetCacheState(-1), 0);
    EXPECT_EQ(CSqlCache::Instance().GetState(), 0);

    EXPECT_EQ(CBqsServer::SetCacheState(2), 1);
    EXPECT_EQ(m_transport->BadState(), 1) << "state 2 marks the network bad";
    // With 2 set, the answer follows the network mark in both directions: bad gives 2, good gives
    // 0, and bad again gives 2 without another SetCacheState.
    EXPECT_EQ(CBqsServer::GetCacheState(0), 2);
    m_transport->SetBadState(0);
    EXPECT_EQ(CBqsServer::GetCacheState(0), 0) << "a good network ends the offline state";
    m_transport->SetBadState(1);
    EXPECT_EQ(CBqsServer::GetCacheState(0), 2);

    EXPECT_EQ(CBqsServer::SetCacheState(1), 1);
    // State 1 was switched on by hand, so the network mark has no say in it.
    for (int bad : {0, 1}) {
        m_transport->SetBadState(bad);
        EXPECT_EQ(CBqsServer::GetCacheState(1), 1);
    }
    // The loop left the network marked bad, so the 0 read next is the work of this call.
    EXPECT_EQ(CBqsServer::SetCacheState(0), 1);
    EXPECT_EQ(m_transport->BadState(), 0);
}

TEST_F(ServerRequestTest, CacheStateIsAlwaysOnlineOverHttp) {
    WriteServerType("WEB_IIS");
    EXPECT_EQ(CBqsServer::SetCacheState(2), 0);
    // Over TCP_IP this mark could lead to state 2; over HTTP it is ignored.
    m_transport->SetBadState(1);
    EXPECT_EQ(CBqsServer::GetCacheState(1), 0);
    EXPECT_EQ(CSqlCache::Instance().GetState(), 0);
}

TEST_F(ServerRequestTest, DomainChoiceBeforeAServerIsStoredComesFromTheLoginSettings) {
    // SetUp stored a server. Forgetting it makes the choice come from the login settings file.
    CBqsServer::ResetState();
    EXPECT_EQ(CBqsDatabase::GetDefaultDisplayDomain(), 0) << "no settings file";
    {
        // The inner block closes the stream, which flushes the file before the next call reads it.
        std::ofstream out(ModuleDir() / "RkLogIn.ini");
        out << "[ServerInfo]\nUseAD=0\n";
    }
    // The sense is reversed: UseAD=0 gives 1, while -1 or a missing file gives 0. The file is read
    // again at each of these calls, since the answer changes without a reset.
    EXPECT_EQ(CBqsDatabase::GetDefaultDisplayDomain(), 1);
    {
        std::ofstream out(ModuleDir() / "RkLogIn.ini", std::ios::trunc);
        out << "[ServerInfo]\nUseAD=-1\n";
    }
    EXPECT_EQ(CBqsDatabase::GetDefaultDisplayDomain(), 0);
    CBqsServer::SetConinfo("10.1.2.3", 9100);
    EXPECT_EQ(CBqsDatabase::GetDefaultDisplayDomain(), 0) << "the server's setting, not read yet";
}

TEST(NetCallUrl, RkUrlJoinsItsParts) { EXPECT_EQ(CBqsServer::RkURL("a", 12, "b"), "a_12:b"); }

TEST_F(ServerRequestTest, OneSettingsFileServesTheTransportAndTheLayer) {
    // The test's folder replaces the library folder for both readers.
    EXPECT_EQ(linkrelay::SettingsFile(), ModuleDir() / "Sockrelay.ini");
    EXPECT_EQ(GetSockrelayApp().GetSettingsFile(), ModuleDir() / "Sockrelay.ini");

    WriteServerType("");
    // WriteServerType leaves out the FtpUser key, so the built-in name is used. The same call
    // returns the new name once the file holds one.
    EXPECT_EQ(CBqsServer::GetFtpUserName(), "bprguollr7") << "the default when the key is absent";
    {
        std::ofstream out(ModuleDir() / "Sockrelay.ini", std::ios::trunc);
        out << "[Basic]\nWorkingMode=LOCAL\nServerType=TCP_IP\nFtpUser=modeller\n";
    }
    EXPECT_EQ(GetSockrelayApp().ReadWorkingMode(), "LOCAL");
    EXPECT_FALSE(GetSockrelayApp().IsNetMode());
    std::string type;
    CBqsServer::GetServerType(type, "10.1.2.3", 9100);
    EXPECT_EQ(type, "TCP_IP");
    EXPECT_EQ(CBqsServer::GetFtpUserName(), "modeller");

    // An empty folder lifts the redirection. The file with WorkingMode=LOCAL is then out of sight,
    // which is why net mode is on again at the end.
    linkrelay::SetModuleFolder({});
    EXPECT_EQ(GetSockrelayApp().GetSettingsFile(), linkrelay::SettingsFile());
    EXPECT_NE(linkrelay::SettingsFile(), ModuleDir() / "Sockrelay.ini") << "both are back beside the libraries";
    EXPECT_TRUE(GetSockrelayApp().IsNetMode());
}
