#pragma once

#include "LocalDbFixture.h"

#include "cloud/clouddb/CloudDbAccess.h"
#include "cloud/schema/RkSnSchema.h"
#include "net/call/BqsDbRes.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "net/call/tests/support/PeerSqlEngine.h"
#include "platform/os/Prompt.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One call that reached the executor.
struct SentSql {
    char kind = 0;  // 's' select, 'e' statement, 'd' file download, 'u' file upload
    std::string sql;
    std::string key;
    int useCache = 0;        // selects
    std::string column;      // uploads
    std::string localPath;   // downloads and uploads
};

// An executor in place of the net-call layer: records every call and answers
// from a script. A select with no scripted answer succeeds with an empty
// result (no column); a statement or file call with none succeeds.
class RecordingExecutor : public CloudDb::CloudSqlExecutor {
public:
    using SelectAnswer = std::function<int(CBqsDbRes&)>;

    // The answer of the next select that has none yet.
    void QueueSelect(SelectAnswer answer) { m_selects.push_back(std::move(answer)); }
    // The result code of the next statement or file call that has none yet.
    void QueueResult(int code) { m_results.push_back(code); }

    // The texts sent since the last call, and forgets them.
    std::vector<std::string> TakeTexts();

    std::vector<SentSql> sent;

    int SelectSQL(const std::string& sql, CBqsDbRes* result, const std::string& key, int useCache) override;
    int ExecuteSQL(const std::string& sql, const std::string& key) override;
    int DownloadFileFromDB(const std::string& select, const std::string& localPath, const std::string& key) override;
    int UpdateFileToDB(const std::string& select, const std::string& column, const std::string& localPath,
                       const std::string& key) override;

private:
    int NextResult();

    std::deque<SelectAnswer> m_selects;
    std::deque<int> m_results;
};

// A recording executor in place of the net-call layer and a prompt responder
// that records message boxes, for the life of the object.
class CloudRecording {
public:
    CloudRecording();
    ~CloudRecording();
    CloudRecording(const CloudRecording&) = delete;
    CloudRecording& operator=(const CloudRecording&) = delete;

    // The texts of the message boxes shown since the last call, in GBK.
    std::vector<std::string> TakeMessages();

    const std::shared_ptr<RecordingExecutor> executor = std::make_shared<RecordingExecutor>();
    const std::shared_ptr<platform::ScriptedPromptResponder> prompts =
        std::make_shared<platform::ScriptedPromptResponder>();

private:
    std::shared_ptr<CloudDb::CloudSqlExecutor> m_previous;
    platform::ScopedPromptSink m_sink;
};

// A fresh CloudRecording for each test.
class RecordingFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<CloudRecording> m_recording;
    std::shared_ptr<RecordingExecutor> m_executor;
};

// A local database open under the layer's key (LocalDbFixture), the
// recording executor in place of the server and a responder that records
// message boxes, so that each call shows which layer ran it. The database
// type is the cloud again after each test.
class BothLayersFixture : public LocalDbFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // "cloud", "local", "both" or "none" for the statements since the last call.
    std::string layerOfLastCall();
    // The texts of the message boxes shown since the last call, in GBK.
    std::vector<std::string> takeMessages() { return m_recording->TakeMessages(); }

    std::unique_ptr<CloudRecording> m_recording;
    std::shared_ptr<RecordingExecutor> m_cloud;
};

// Fills `result` as the server answers a select of every column of `table`
// with these records: texts as text fields, integers, reals, times as dates
// (a time of 0 as a null date).
void FillResult(CBqsDbRes& result, const RkSnTable& table, const void* records, int count);

// A select answer that gives the records (see FillResult).
RecordingExecutor::SelectAnswer AnswerRecords(const RkSnTable& table, const void* records, int count);

// A select answer of one integer column "Value" holding `values` (null: a text column with one empty value).
RecordingExecutor::SelectAnswer AnswerIntegers(std::vector<int32_t> values);

// A select answer that fails as a refused statement does.
RecordingExecutor::SelectAnswer AnswerFailure();

// Sets TZ for the life of the object and puts the one before back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();

private:
    std::string m_previous;
    bool m_had = false;
};

// The collaboration server's database in the SQLite file `file`: the
// cloud-data schema and the settings the net-call layer reads first (no
// cache, no compression).
std::unique_ptr<netcalltest::PeerSqlEngine> MakeCloudServerEngine(const std::filesystem::path& file);

// The cloud layer against the collaboration server's database: a TCP test
// peer on 127.0.0.1 whose database (a SQLite file holding the cloud-data
// schema) answers the net-call layer's requests, and the net-call layer
// logged in to it.
class CloudPeerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path m_folder;
    std::unique_ptr<netcalltest::PeerSqlEngine> m_engine;
    std::unique_ptr<netcalltest::NetCallPeerSession> m_session;
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
};
