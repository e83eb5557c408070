#pragma once

#include "support/ServiceCall.h"
#include "support/ServiceDatabaseFakes.h"

#include "collab/client/userservice/CUserServiceContext.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace userservicetest {

// The clock of the tests: 15 December 2026, 10:30.
inline platform::LocalTime FixedTestTime() {
    platform::LocalTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 15;
    t.dayOfWeek = 2;
    t.hour = 10;
    t.minute = 30;
    return t;
}

// A fresh user service for each test: user type 0 unless a test installs
// another query, the fixed clock, message boxes recorded by a responder, and
// the test's database in place of the net-call layer.
class UserServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        userservice::ResetUserServiceState();
        userservice::SetUserTypeQuery([] { return 0; });
        userservice::SetServiceClock(FixedTestTime);
        userservice::SetServiceDatabase(Database());
    }

    void TearDown() override {
        userservice::SetServiceDatabase(nullptr);
        userservice::ResetUserServiceState();
    }

    virtual std::shared_ptr<userservice::ServiceDatabase> Database() = 0;

    // Runs a request and gives all its reply fields.
    static std::vector<std::string> Reply(ServiceCall& call) {
        EXPECT_EQ(call.Run(), 0) << "ServerRequest always answers 0";
        return call.Fields();
    }

    // Runs request `id` with text fields.
    static std::vector<std::string> Reply(int32_t id, const std::vector<std::string>& texts = {}) {
        ServiceCall call(id);
        for (const auto& text : texts) call.Text(text);
        return Reply(call);
    }

    // Runs request `id` with a record field between text fields.
    template <class Record>
    static std::vector<std::string> ReplyTo(int32_t id, const Record& record, const std::vector<std::string>& before = {},
                                            const std::vector<std::string>& after = {}) {
        ServiceCall call(id);
        for (const auto& text : before) call.Text(text);
        call.With(record);
        for (const auto& text : after) call.Text(text);
        return Reply(call);
    }

    // The texts of the message boxes shown.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : m_responder->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
        return texts;
    }

    std::shared_ptr<platform::ScriptedPromptResponder> m_responder =
        std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink m_sink{m_responder};
};

// With the recording database.
class RecordingFixture : public UserServiceFixture {
protected:
    std::shared_ptr<userservice::ServiceDatabase> Database() override { return m_db; }
    std::shared_ptr<RecordingServiceDatabase> m_db = std::make_shared<RecordingServiceDatabase>();
};

// With the SQLite database in a test folder.
class SqliteFixture : public UserServiceFixture {
protected:
    std::shared_ptr<userservice::ServiceDatabase> Database() override { return m_db; }
    TestFolder m_folder;
    std::shared_ptr<SqliteServiceDatabase> m_db =
        std::make_shared<SqliteServiceDatabase>((m_folder.path() / "server.db3").string());
};

}  // namespace userservicetest
