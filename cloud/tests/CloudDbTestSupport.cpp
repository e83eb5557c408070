/*
 * Provides the recording executor, the scripted select answers and the fixtures that the cloud
 * database tests run on. CloudRecording installs its executor in CloudDb for its own lifetime;
 * calls are noted in sent and answered from two queues, one for selects and one for the result
 * codes of statements and file calls. CloudPeerFixture goes the other way and drives the net-call
 * layer against a peer backed by SQLite. Teardown runs in the reverse order of setup.
 */
#include "CloudDbTestSupport.h"

#include "LocalDbFixture.h"

#include "cloud/schema/RkSnFields.h"
#include "cloud/session/Session.h"
#include "platform/os/TextCodec.h"

#include <cstdlib>
#include <ctime>

// Clears the whole record, so keys, columns and paths go with the texts; a test that needs those
// must read sent first.
std::vector<std::string> RecordingExecutor::TakeTexts() {
    std::vector<std::string> texts;
    for (const SentSql& call : sent) {
        texts.push_back(call.sql);
    }
    sent.clear();
    return texts;
}

// Statements, downloads and uploads share this queue, so codes must be queued in the order of the
// calls: 0, 0, 1 before a delete and two batches fails the second batch.
int RecordingExecutor::NextResult() {
    if (m_results.empty()) {
        return 0;
    }
    const int code = m_results.front();
    m_results.pop_front();
    return code;
}

int RecordingExecutor::SelectSQL(const std::string& sql, CBqsDbRes* result, const std::string& key, int useCache) {
    // Noted before the answer is chosen, so a select that is scripted to fail still counts as
    // sent.
    sent.push_back({'s', sql, key, useCache, {}, {}});
    if (m_selects.empty()) {
        return 0;
    }
    // Moved out before the pop, which destroys the queued element, so that the function is still
    // alive when it is called.
    SelectAnswer answer = std::move(m_selects.front());
    m_selects.pop_front();
    // With an answer queued, result must point to an object, since it is dereferenced here.
    return answer(*result);
}

int RecordingExecutor::ExecuteSQL(const std::string& sql, const std::string& key) {
    sent.push_back({'e', sql, key, 0, {}, {}});
    return NextResult();
}

int RecordingExecutor::DownloadFileFromDB(const std::string& select, const std::string& localPath,
                                          const std::string& key) {
    sent.push_back({'d', select, key, 0, {}, localPath});
    return NextResult();
}

int RecordingExecutor::UpdateFileToDB(const std::string& select, const std::string& column,
                                      const std::string& localPath, const std::string& key) {
    sent.push_back({'u', select, key, 0, column, localPath});
    return NextResult();
}

// The executor and prompts members are declared ahead of these two and so already exist here.
// SetSqlExecutor returns the executor it replaces, which is kept for the destructor.
CloudRecording::CloudRecording() : m_previous(CloudDb::SetSqlExecutor(executor)), m_sink(prompts) {}

CloudRecording::~CloudRecording() {
    // Recordings that overlap must end in reverse order, or an outer one's executor would be put
    // back after it had ended.
    CloudDb::SetSqlExecutor(m_previous);
}

std::vector<std::string> CloudRecording::TakeMessages() {
    std::vector<std::string> texts;
    for (const platform::MessageBoxRequest& request : prompts->messageBoxes()) {
        texts.push_back(platform::wideToGbk(request.text));
    }
    prompts->clear();
    return texts;
}

void RecordingFixture::SetUp() {
    m_recording = std::make_unique<CloudRecording>();
    m_executor = m_recording->executor;
}

void RecordingFixture::TearDown() {
    m_executor.reset();
    // The line above gives up a shared hold; it is the recording's destructor that takes the
    // executor out of CloudDb.
    m_recording.reset();
}

void FillResult(CBqsDbRes& result, const RkSnTable& table, const void* records, int count) {
    // Fields are added in column order, so that a column's index also serves as its field number
    // when the values are appended below.
    for (std::size_t c = 0; c < table.columnCount; ++c) {
        const RkSnColumn& column = table.columns[c];
        // A kind other than text, integer and real is declared as a time here, yet the switch
        // below appends no value for a kind it does not list; a new kind needs both places.
        const uint8_t type = column.kind == RkSnColumnKind::Text      ? 202
                             : column.kind == RkSnColumnKind::Integer ? 3
                             : column.kind == RkSnColumnKind::Real    ? 5
                                                                      : 135;
        result.AddField(column.name, static_cast<int32_t>(column.width), static_cast<int32_t>(column.width), type);
    }
    const char* bytes = static_cast<const char*>(records);
    for (int r = 0; r < count; ++r) {
        // Records lie back to back, so record 2 starts at 2 * recordSize. The array must hold the
        // record type that the table describes.
        const void* record = bytes + static_cast<std::size_t>(r) * table.recordSize;
        for (std::size_t c = 0; c < table.columnCount; ++c) {
            const RkSnColumn& column = table.columns[c];
            const int field = static_cast<int>(c);
            switch (column.kind) {
            case RkSnColumnKind::Text:
                result.AppendText(field, std::string(rkSnGetText(record, column)));
                break;
            case RkSnColumnKind::Integer:
                result.AppendInt(field, rkSnGetInt(record, column));
                break;
            case RkSnColumnKind::Real:
                result.AppendDouble(field, rkSnGetReal(record, column));
                break;
            case RkSnColumnKind::Time: {
                const int32_t seconds = rkSnGetInt(record, column);
                // Seconds of 0 mean no time and become the zero date; fromTimeT(0) would give a
                // real date around the start of 1970.
                result.AppendTime(field, seconds ? linkrelay::OleDateTime::fromTimeT(seconds) : linkrelay::OleDateTime());
                break;
            }
            }
        }
    }
}

RecordingExecutor::SelectAnswer AnswerRecords(const RkSnTable& table, const void* records, int count) {
    // The records are read when the select runs, not when the answer is queued, so the table and
    // the array must live until then.
    return [&table, records, count](CBqsDbRes& result) {
        FillResult(result, table, records, count);
        return 0;
    };
}

RecordingExecutor::SelectAnswer AnswerIntegers(std::vector<int32_t> values) {
    // The values are copied into the answer, so a caller may pass a temporary list.
    return [values](CBqsDbRes& result) {
        const int field = result.AddField("Value", 4, 4, 3);
        for (int32_t value : values) {
            result.AppendInt(field, value);
        }
        return 0;
    };
}

RecordingExecutor::SelectAnswer AnswerFailure() {
    // The result gets no column, and the nonzero code marks the select as failed.
    return [](CBqsDbRes&) { return 3; };
}

// TZ belongs to the whole process, so these objects must nest. The old value is copied because
// setenv may invalidate the pointer from getenv, and tzset makes the C library read the new zone.
ScopedTimeZone::ScopedTimeZone(const char* zone) {
    if (const char* previous = std::getenv("TZ")) {
        m_previous = previous;
        m_had = true;
    }
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    // A variable that was not set is removed again, because an empty TZ need not mean the system's
    // own zone.
    if (m_had) {
        setenv("TZ", m_previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

void BothLayersFixture::SetUp() {
    LocalDbFixture::SetUp();
    m_recording = std::make_unique<CloudRecording>();
    m_cloud = m_recording->executor;
}

void BothLayersFixture::TearDown() {
    _SetCurDbType(0);
    m_recording.reset();
    LocalDbFixture::TearDown();
}

std::string BothLayersFixture::layerOfLastCall() {
    // Both records are emptied before either is judged; joining the two calls with && could leave
    // local statements behind for the next check.
    const bool cloud = !m_cloud->TakeTexts().empty();
    const bool local = !takeStatements().empty();
    return cloud && local ? "both" : cloud ? "cloud" : local ? "local" : "none";
}

std::unique_ptr<netcalltest::PeerSqlEngine> MakeCloudServerEngine(const std::filesystem::path& file) {
    auto engine = std::make_unique<netcalltest::PeerSqlEngine>(file.string());
    for (const std::string& statement : rkSnSchemaStatements()) {
        // A failing statement marks the test as failed but does not stop the setup, so the caller
        // still receives an engine.
        EXPECT_GE(engine->Execute(statement), 0) << statement;
    }
    // The settings the net-call layer reads first: no cache, no compression.
    EXPECT_GE(engine->Execute("create table CoD_sys_BaseInfo(CI_ServerSetCache TEXT, CI_ServerCompress TEXT, "
                              "CI_DefaultSelectCompress TEXT, CI_DefaultDisplayCompress TEXT, "
                              "CI_DefaultDisplayDomain TEXT);"
                              "insert into CoD_sys_BaseInfo values('0','0','0','0','0')"),
              0);
    return engine;
}

void CloudPeerFixture::SetUp() {
    m_folder = makeTempFolder();
    // In place before the session starts, so a prompt raised during login goes to the responder.
    m_sink = std::make_unique<platform::ScopedPromptSink>(std::make_shared<platform::ScriptedPromptResponder>());
    m_engine = MakeCloudServerEngine(m_folder / "server.db3");
    m_session = std::make_unique<netcalltest::NetCallPeerSession>(m_folder / "client", *m_engine);
    // A failed start skips the test body, but TearDown still runs.
    ASSERT_TRUE(m_session->Start());
}

void CloudPeerFixture::TearDown() {
    // The session was given the engine and works in the folder, so it ends before both.
    m_session.reset();
    m_engine.reset();
    m_sink.reset();
    std::error_code ignored;
    // With an error code passed in, a file that cannot be removed does not throw out of the
    // teardown.
    std::filesystem::remove_all(m_folder, ignored);
}
