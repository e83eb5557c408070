#pragma once

#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/tcp/tests/support/CollabTestPeer.h"
#include "platform/os/Prompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A test of the TCP transport against a fresh test peer: the transport is
// started once per process and put back to its first state (slots closed,
// no login, network good, options at their defaults) before and after each
// test; message boxes go to a recording responder.
class SockrelayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the transport back to its first state.
    static void ResetTransport();

    // NetworkTransMsg to the peer.
    int Send(const CMsgContent& request, CMsgContent& reply);
    int Send(const std::string& server, const CMsgContent& request, CMsgContent& reply);

    // Logs in to the peer (which answers through LoginHandler).
    int Login(CMsgContent& reply, const char* subsystem = "Teamlogin");

    // Reads the option `name` (message -1); the reply's fields.
    std::vector<std::string> ReadOption(const std::string& name);
    // Sets an option (message -2); the reply's first field.
    std::string SetOption(const std::string& name, const std::string& value);

    // The texts of the message boxes shown so far, as GBK (the literals of these tests are GBK).
    std::vector<std::string> Messages() const;

    // Reads every text field left in `message`.
    static std::vector<std::string> TextFields(CMsgContent& message);

    // A user record for logins.
    static CTeamadminInfo TestUser();

    collabtest::CollabTestPeer m_peer;
    std::shared_ptr<platform::ScriptedPromptResponder> m_responder;
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
    const std::string m_host = "127.0.0.1";
};

// A unique name for a file of this test process.
std::string UniqueName(const std::string& stem);
