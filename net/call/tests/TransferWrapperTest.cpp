// The FTP and cloud-storage wrappers over recording fake components: what
// reaches the component, the job-list rules, the failure reports sent to the
// server log, and components that are missing or fail.
#include "NetCallTestSupport.h"

#include "net/call/BqsCloudStorage.h"
#include "net/call/BqsFtp.h"
#include "net/call/BqsServer.h"
#include "net/call/ComponentModules.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

using namespace netcalltest;

namespace transfertest {

// What a fake component answers and what it was asked. `outcomes` answers
// the outcome or success query per first name (0 when not listed).
struct FakeScript {
    // Answers both Login and AddServer of the fakes.
    int32_t loginResult = 0;
    // Returned directly as the status of the add calls, which have no output parameter.
    int32_t addStatus = 0;
    // The result the wrappers ask for after an add or a batch. They hand it to their caller, and 0
    // counts as success for the job-list rules.
    int32_t lastResult = 0;
    // The number of finished files a batch claims. The wrappers compare it with the number of
    // listed pairs.
    int32_t count = 0;
    int32_t singleResult = 0;
    int32_t switchStatus = 0;
    // Read by Record and Add of FakeFtp. The two switches answer switchStatus instead, and
    // FakeCloud works without this field.
    int32_t failingStatus = 0;  // a negative status every call answers, when set
    bool throwInBatch = false;
    std::map<std::string, int32_t> outcomes;
    // One line of text per call, in order, shared by all fakes made from the same script.
    std::vector<std::string> calls;
};

// Holds the script by reference, so a test can change the answers after the wrapper has got its
// component and can still read the calls afterwards.
class FakeFtp final : public IFtpComponent {
public:
    explicit FakeFtp(FakeScript& s) : m(s) {}
    int32_t Login(const char* host, uint16_t port, const char* user, const char* password, int32_t* r) override {
        return Record("login " + std::string(host) + ":" + std::to_string(port) + " " + user + " " + password, r,
                      m.loginResult);
    }
    int32_t AddUploadPair(const char* a, const char* b) override { return Add("up", a, b); }
    int32_t UploadPending(int32_t mode, int32_t* n) override { return Batch("run up " + std::to_string(mode), n); }
    int32_t AddDownloadPair(const char* a, const char* b) override { return Add("down", a, b); }
    // The first number is recorded too, so a test can see that the wrapper starts its downloads at
    // pair 1.
    int32_t DownloadPending(int32_t first, int32_t mode, int32_t* n) override {
        return Batch("run down " + std::to_string(first) + " " + std::to_string(mode), n);
    }
    int32_t RenameServerFile(const char* a, const char* b, int32_t* r) override {
        return Record(std::string("rename ") + a + " " + b, r, m.singleResult);
    }
    int32_t Logout(int32_t* r) override { return Record("logout", r, 0); }
    int32_t DeleteServerFile(const char* a, int32_t* r) override {
        return Record(std::string("delete ") + a, r, m.singleResult);
    }
    int32_t DeleteServerFolder(const char* a, int32_t* r) override {
        return Record(std::string("rmdir ") + a, r, m.singleResult);
    }
    // Looks the name up with count first, so that asking for an unlisted name does not add it to
    // the map.
    int32_t FileOutcome(const char* a, int32_t* r) override {
        return Record(std::string("outcome ") + a, r, m.outcomes.count(a) ? m.outcomes[a] : 0);
    }
    int32_t AddServer(const char* host, uint16_t port, const char* user, const char* password, int32_t* r) override {
        return Record("server " + std::string(host) + ":" + std::to_string(port) + " " + user + " " + password, r,
                      m.loginResult);
    }
    int32_t AddCopyPair(const char* a, const char* b) override { return Add("copy", a, b); }
    int32_t CopyPending(int32_t mode, int32_t* n) override { return Batch("run copy " + std::to_string(mode), n); }
    int32_t LastResult(int32_t* r) override { return Record("last", r, m.lastResult); }
    int32_t SetFirstSwitch(bool on) override { return Switch("first", on); }
    int32_t SetSecondSwitch(bool on) override { return Switch("second", on); }

private:
    // Logs the call before deciding the answer, so failed calls can be checked as well. With a
    // failing status the output is left untouched, as a caller must not count on it then.
    int32_t Record(const std::string& call, int32_t* out, int32_t value) {
        m.calls.push_back(call);
        if (m.failingStatus < 0) return m.failingStatus;
        *out = value;
        return 0;
    }
    int32_t Add(const char* kind, const char* a, const char* b) {
        m.calls.push_back(std::string(kind) + " " + a + " " + b);
        return m.failingStatus < 0 ? m.failingStatus : m.addStatus;
    }
    // The exception leaves before Record runs, so a batch that throws adds no line to the calls.
    int32_t Batch(const std::string& call, int32_t* n) {
        if (m.throwInBatch) throw std::runtime_error("component fault");
        return Record(call, n, m.count);
    }
    int32_t Switch(const char* which, bool on) {
        m.calls.push_back(std::string(which) + (on ? " on" : " off"));
        return m.switchStatus;
    }
    FakeScript& m;
};

// Answers from the same script as FakeFtp, but its status is 0 for everything except the adds.
// Failures of this component therefore show through the results it writes.
class FakeCloud final : public ICloudStorage {
public:
    explicit FakeCloud(FakeScript& s) : m(s) {}
    int32_t Login(const char* server, uint16_t port, const char* user, const char* password, int32_t option,
                  int32_t* r) override {
        return Record("login " + std::string(server) + ":" + std::to_string(port) + " " + user + " " + password + " " +
                          std::to_string(option),
                      r, m.loginResult);
    }
    int32_t Logout(int32_t* r) override { return Record("logout", r, 0); }
    int32_t AddUpload(const char* a, const char* b) override { return Add("up", a, b); }
    int32_t RunUploads(int32_t n, int32_t second, int32_t* done) override {
        return Record("run up " + std::to_string(n) + " " + std::to_string(second), done, m.count);
    }
    int32_t AddDownload(const char* a, const char* b) override { return Add("down", a, b); }
    int32_t RunDownloads(int32_t first, int32_t n, int32_t second, int32_t* done) override {
        return Record("run down " + std::to_string(first) + " " + std::to_string(n) + " " + std::to_string(second), done,
                      m.count);
    }
    int32_t Rename(const char* a, const char* b, int32_t* r) override {
        return Record(std::string("rename ") + a + " " + b, r, m.singleResult);
    }
    int32_t DeleteFile(const char* a, int32_t* r) override { return Record(std::string("delete ") + a, r, m.singleResult); }
    int32_t DeleteFolder(const char* a, int32_t* r) override { return Record(std::string("rmdir ") + a, r, m.singleResult); }
    int32_t SuccessQuery(const char* a, int32_t* r) override {
        return Record(std::string("query ") + a, r, m.outcomes.count(a) ? m.outcomes[a] : 0);
    }
    int32_t AddCopy(const char* a, const char* b) override { return Add("copy", a, b); }
    int32_t RunCopies(int32_t n, int32_t* done) override { return Record("run copy " + std::to_string(n), done, m.count); }
    int32_t BatchResult(int32_t* r) override { return Record("result", r, m.lastResult); }

private:
    // There is no failing status here: the output is written on every call.
    int32_t Record(const std::string& call, int32_t* out, int32_t value) {
        m.calls.push_back(call);
        *out = value;
        return 0;
    }
    int32_t Add(const char* kind, const char* a, const char* b) {
        m.calls.push_back(std::string(kind) + " " + a + " " + b);
        return m.addStatus;
    }
    FakeScript& m;
};

}  // namespace transfertest

using namespace transfertest;

// Puts the fakes in place of the real components for each test. The wrappers get their component
// from these factories, so a test that wants another factory must set it before it creates the
// wrapper.
class TransferWrapperTest : public ServerLogFixture {
protected:
    void SetUp() override {
        ServerLogFixture::SetUp();
        // Every component made here refers to the fixture's own script. The factories capture
        // this, so they must not stay registered once the fixture is gone.
        linkrelay::Components().createFtp = [this] { return std::make_shared<FakeFtp>(m_script); };
        linkrelay::Components().createCloudStorage = [this] { return std::make_shared<FakeCloud>(m_script); };
    }
    void TearDown() override {
        // Removes the factories that point into this fixture before the base class cleans up.
        linkrelay::ResetComponents();
        ServerLogFixture::TearDown();
    }

    // Makes both factories answer null. Call it before creating the wrapper under test.
    void NoComponents() {
        linkrelay::Components().createFtp = [] { return nullptr; };
        linkrelay::Components().createCloudStorage = [] { return nullptr; };
    }

    FakeScript m_script;
};

// Covers when a batch is reported and which pairs the report names. Several pairs and a single
// pair follow different rules.
TEST_F(TransferWrapperTest, FtpBatchReportsNameTheFailedPairs) {
    struct Case {
        int pairs;
        int32_t count;
        std::vector<int32_t> outcomes;
        std::string report;  // empty: nothing sent
    };
    // With several pairs, a count equal to the number of pairs sends nothing, even if all outcomes
    // are 0. A lower count lists the pairs whose outcome is 0: for 3 pairs, count 2 and outcomes
    // 1, 0, 1 only the second is named. With a single pair the outcome decides instead: 2 is
    // reported although the count is 1, and 1 is not reported although the count is 0. The server
    // name comes first, with the local name in brackets.
    const Case cases[] = {
        {3, 2, {1, 0, 1}, "FtpUp 3 Files FAIL\n\t\t\t<1> srv2(loc2)\n"},
        {3, 1, {1, 0, 0}, "FtpUp 3 Files FAIL\n\t\t\t<1> srv2(loc2)\n\t\t\t<2> srv3(loc3)\n"},
        {3, 3, {0, 0, 0}, ""},
        {2, 2, {0, 0}, ""},
        {1, 1, {2}, "FtpUp Fail:  srv1(loc1)"},
        {1, 0, {1}, ""},
    };
    for (const Case& c : cases) {
        CBqsFtp ftp;
        // The script outlives the wrapper of each row, so the outcomes of the row before must be
        // removed.
        m_script.outcomes.clear();
        m_script.count = c.count;
        // This result is the same non-zero value in every row, so the rows without a report show
        // that the count and the outcomes decide, not the result.
        m_script.lastResult = 5;
        for (int i = 1; i <= c.pairs; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_EQ(ftp.AddUploadFile("loc" + n, "srv" + n), 5);
            // The component is asked by the first name of the pair, so the outcomes are listed
            // under the local name.
            m_script.outcomes["loc" + n] = c.outcomes[i - 1];
        }
        // Starts at a value no row uses, which shows that the wrapper really writes the count.
        int32_t count = -1;
        EXPECT_EQ(ftp.UploadFile(0, count), 5);
        EXPECT_EQ(count, c.count);
        // Taking the log also empties it, so each row sees only its own report.
        EXPECT_EQ(TakeServerLog(), c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report})
            << c.pairs << " pairs, count " << c.count;
    }

    // One download whose outcome is 0 is reported whatever the count.
    CBqsFtp ftp;
    m_script.outcomes.clear();
    m_script.count = 1;
    EXPECT_EQ(ftp.DownloadOneFile("C:/local/a.dat", "\\QSN\\a.dat", 0), 5);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpDown Fail:  \\QSN\\a.dat(C:/local/a.dat)"});
    // The outcome query is the last call, made after the batch has run, and it uses the local name
    // even for a download.
    EXPECT_EQ(m_script.calls.back(), "outcome C:/local/a.dat");
}

// Follows the pair list over several batches. The number of files in a report shows which pairs
// the wrapper still holds.
TEST_F(TransferWrapperTest, FtpListsStartAfreshAfterSuccessAndGrowAfterFailure) {
    CBqsFtp ftp;
    int32_t count = 0;
    // A failed batch keeps its pairs: the next batch reports old and new.
    m_script.lastResult = 4;
    ftp.AddUploadFile("l1", "s1");
    ftp.UploadFile(0, count);
    // No outcomes are listed in this test, so each pair asked for answers 0 and counts as failed.
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpUp Fail:  s1(l1)"});
    ftp.AddUploadFile("l2", "s2");
    ftp.UploadFile(0, count);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpUp 2 Files FAIL\n\t\t\t<1> s1(l1)\n\t\t\t<2> s2(l2)\n"});

    // After a successful batch the next add starts a new list.
    m_script.lastResult = 0;
    m_script.count = 2;
    // The list still holds l1 and l2 here, so a count of 2 matches it and nothing is reported.
    EXPECT_EQ(ftp.UploadFile(0, count), 0);
    EXPECT_TRUE(TakeServerLog().empty());
    // The result must be a failure again before the next batch, otherwise that batch would count
    // as a success too.
    m_script.lastResult = 4;
    m_script.count = 0;
    ftp.AddUploadFile("l3", "s3");
    ftp.UploadFile(0, count);
    // The report has the form for a single pair. Had l1 and l2 stayed in the list, it would have
    // named 3 files.
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpUp Fail:  s3(l3)"});

    // Logging in or out and adding a server clear all three lists.
    for (int step = 0; step < 3; ++step) {
        // The result is still 4, so without the call chosen by step these pairs would stay and
        // turn the reports below into lists of several files. The "new" pairs left by the previous
        // step must go as well.
        ftp.AddUploadFile("old", "old");
        ftp.AddDownloadFile("old", "old");
        ftp.AddCopyServerFile("old", "old");
        if (step == 0) ftp.FtpLogin("h", "u", "p", 21);
        if (step == 1) ftp.FtpLogout();
        if (step == 2) ftp.AddFtpServer("h", 21, "u", "p");
        ftp.AddDownloadFile("new", "new");
        ftp.DownloadFile(0, count);
        ftp.AddCopyServerFile("new", "new");
        ftp.CopyServerile(0, count);
        EXPECT_EQ(TakeServerLog(), (std::vector<std::string>{"FtpDown Fail:  new(new)", "FtpCopy Fail:  new(new)"}))
            << "step " << step;
    }
}

// Compares the whole sequence of calls, so both the converted arguments and the order of the
// queries are fixed.
TEST_F(TransferWrapperTest, FtpPassesItsArgumentsOn) {
    CBqsFtp ftp;
    int32_t count = 0;
    m_script.switchStatus = 3;
    // The port is an int here and 16 bits wide in the component. It is cut to its low 16 bits, so
    // -1 arrives as 65535 and, in the next call, 70000 as 70000 - 65536 = 4464.
    EXPECT_EQ(ftp.FtpLogin("files.example", "bprguollr7", "token", -1), 0);
    EXPECT_EQ(ftp.AddFtpServer("files.example", 70000, "u", "p"), 0);
    // The wrapper takes names as GBK and gives the component UTF-8. The expected lines go through
    // the same conversion, which leaves their ASCII parts as they are.
    ftp.AddUploadFile("模型.dat", "\\QSN\\模型.dat");
    ftp.UploadFile(7, count);
    // No download or copy was added, so these two batches run on empty lists. They still reach the
    // component and ask for the result, but no outcome query follows.
    ftp.DownloadFile(8, count);
    ftp.CopyServerile(9, count);
    // Each argument drives one switch: 2 turns the first off and 1 turns the second on. The status
    // of the switches comes back as the result.
    EXPECT_EQ(ftp.SetFtpTransModel(2, 1), 3);
    const std::vector<std::string> expected = {
        "login files.example:65535 bprguollr7 token",
        "server files.example:4464 u p",
        platform::gbkToUtf8("up 模型.dat \\QSN\\模型.dat"),
        "last",
        "run up 7",
        "last",
        platform::gbkToUtf8("outcome 模型.dat"),
        "run down 1 8",
        "last",
        "run copy 9",
        "last",
        "first off",
        "second on",
    };
    EXPECT_EQ(m_script.calls, expected);
    // The login password must not appear in a report. The upload above did send one, because its
    // outcome is 0.
    for (const std::string& report : TakeServerLog()) EXPECT_EQ(report.find("token"), std::string::npos);
}

// A result of 0 from a delete or rename is silent, and anything else is reported and also
// returned. The outcome query is the other way round: 1 is the good answer.
TEST_F(TransferWrapperTest, FtpSingleOperationsReportFailures) {
    CBqsFtp ftp;
    m_script.singleResult = 0;
    m_script.outcomes = {{"a.dat", 1}};
    EXPECT_EQ(ftp.DeleteServerFile("\\a.dat"), 0);
    EXPECT_EQ(ftp.DeleteServerPath("\\d"), 0);
    EXPECT_EQ(ftp.RenameServerFile("\\a", "\\b"), 0);
    EXPECT_EQ(ftp.IsOperatorFileSuc("a.dat"), 1);
    EXPECT_TRUE(TakeServerLog().empty());

    m_script.singleResult = 550;
    // Replaces the whole map, so a.dat is no longer listed and answers 0. Both 0 and 2 lead to a
    // report, and the caller still gets the number itself.
    m_script.outcomes = {{"b.dat", 2}};
    EXPECT_EQ(ftp.DeleteServerFile("\\a.dat"), 550);
    EXPECT_EQ(ftp.DeleteServerPath("\\d"), 550);
    EXPECT_EQ(ftp.RenameServerFile("\\a", "\\b"), 550);
    EXPECT_EQ(ftp.IsOperatorFileSuc("a.dat"), 0);
    EXPECT_EQ(ftp.IsOperatorFileSuc("b.dat"), 2);
    EXPECT_EQ(TakeServerLog(), (std::vector<std::string>{"FtpDelFile Fail \\a.dat", "FtpDelPath Fail \\d",
                                                   "FtpRenFile Fail \\a->\\b", "Ftp_IsOperatorFileSuc Fail a.dat",
                                                   "Ftp_IsOperatorFileSuc Fail b.dat"}));

    // Over the web server there is no server log to report to.
    CBqsServer::ResetState();
    WriteServerType("WEB_IIS");
    // The result of the component comes back unchanged although the report is dropped, and the
    // next line checks that no request was sent at all.
    EXPECT_EQ(ftp.DeleteServerFile("\\a.dat"), 550);
    EXPECT_TRUE(m_transport->Requests().empty());
}

// The pairs are kept even though no component can take them, because the report needs their names.
// With nobody to ask for outcomes, every pair counts as failed.
TEST_F(TransferWrapperTest, FtpWithoutComponentAnswersMinus100AndReportsEveryPair) {
    NoComponents();
    CBqsFtp ftp;
    int32_t count = 9;
    EXPECT_EQ(ftp.FtpLogin("h", "u", "p", 21), -100);
    EXPECT_EQ(ftp.AddUploadFile("l1", "s1"), -100);
    EXPECT_EQ(ftp.AddUploadFile("l2", "s2"), -100);
    EXPECT_EQ(ftp.UploadFile(0, count), -100);
    // The count was 9 before the call. A batch that could not run sets it to 0 instead of leaving
    // the old number.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpUp 2 Files FAIL\n\t\t\t<1> s1(l1)\n\t\t\t<2> s2(l2)\n"});
    EXPECT_EQ(ftp.DeleteServerFile("x"), -100);
    EXPECT_EQ(ftp.IsOperatorFileSuc("x"), -100);
    EXPECT_EQ(ftp.SetFtpTransModel(1, 1), -100);
    // The delete and the outcome query are reported. Neither the login above nor the transfer
    // model sends anything.
    EXPECT_EQ(TakeServerLog(), (std::vector<std::string>{"FtpDelFile Fail x", "Ftp_IsOperatorFileSuc Fail x"}));
}

TEST_F(TransferWrapperTest, ComponentFailuresBecomeNegativeResults) {
    CBqsFtp ftp;
    int32_t count = 9;
    m_script.throwInBatch = true;
    ftp.AddUploadFile("l1", "s1");
    // The exception stops inside the wrapper and becomes a result code. The count is cleared and
    // the pair is reported as in any failed batch.
    EXPECT_EQ(ftp.UploadFile(0, count), linkrelay::kComponentFailed);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"FtpUp Fail:  s1(l1)"});

    m_script.throwInBatch = false;
    // A negative status goes to the caller as it is, in place of the result the component would
    // have written.
    m_script.failingStatus = -2147024891;  // a failed status of the interface
    EXPECT_EQ(ftp.FtpLogin("h", "u", "p", 21), -2147024891);
    EXPECT_EQ(ftp.AddDownloadFile("l", "s"), -2147024891);
    EXPECT_EQ(ftp.DeleteServerFile("s"), -2147024891);

    // A factory that throws leaves the wrapper without a component.
    linkrelay::Components().createFtp = []() -> std::shared_ptr<IFtpComponent> { throw std::runtime_error("x"); };
    // A new wrapper is needed, since the first one already has a component from the old factory.
    // The answer is the same -100 as for a factory that gives null.
    CBqsFtp other;
    EXPECT_EQ(other.FtpLogout(), -100);
}

// One wrapper is used throughout, so each part starts with the lists and script values the
// previous one left.
TEST_F(TransferWrapperTest, CloudBatchReportsCarryTheResult) {
    CBqsCloudStorage cloud;
    int32_t done = -1;
    // One job whose success query answers 2.
    m_script.lastResult = 7;
    m_script.outcomes = {{"first", 2}};
    // A single job with an answer other than 1 is reported, as for FTP. Uploads and downloads add
    // the result of the batch to the end of the text.
    EXPECT_EQ(cloud.UploadOneFile("first", "second", 4), 7);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"CSCUp Fail:  second(first). Res:7."});

    // Three jobs, one done, answers 1, 0, 0: the header names 3 files.
    m_script.count = 1;
    m_script.outcomes = {{"f1", 1}};
    // Only f1 is listed in the outcomes, so f2 and f3 answer 0 and are the two named in the
    // report.
    for (const char* n : {"1", "2", "3"}) cloud.AddDownloadFile(std::string("f") + n, std::string("s") + n);
    EXPECT_EQ(cloud.DownloadFile(6, done), 7);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(TakeServerLog(),
              std::vector<std::string>{"CSCDown 3 Files FAIL\n\t\t\t<1> s2(f2)\n\t\t\t<2> s3(f3)\n. Res:7."});
    // Four calls follow the run, one for the result and one query for each of the three jobs,
    // which puts the run fifth from the end.
    EXPECT_EQ(m_script.calls.at(m_script.calls.size() - 5), "run down 1 6 -1");

    // All three done: nothing, whatever the queries say.
    m_script.count = 3;
    // The last batch answered 7, so its three jobs are still in the list and match the count of 3.
    // The queries for f2 and f3 would still answer 0.
    cloud.DownloadFile(6, done);
    EXPECT_TRUE(TakeServerLog().empty());

    // Copies report without the result.
    m_script.count = 0;
    cloud.AddCopyServerFile("a", "b");
    EXPECT_EQ(cloud.CopyServerile(1, done), 7);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"CSCCopy Fail:  b(a)"});

    // After a successful batch the next add starts afresh; after a failed one it appends.
    m_script.lastResult = 0;
    cloud.CopyServerile(1, done);
    // The outcome of this copy is still 0, so a report may have been sent. It is thrown away to
    // keep the next check to the new pair.
    TakeServerLog();
    m_script.lastResult = 7;
    cloud.AddCopyServerFile("c", "d");
    cloud.CopyServerile(1, done);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"CSCCopy Fail:  d(c)"});
    cloud.AddCopyServerFile("e", "f");
    cloud.CopyServerile(1, done);
    // The batch with c and d failed, so its pair is still there when e and f are added, and the
    // report names both.
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"CSCCopy 2 Files FAIL\n\t\t\t<1> d(c)\n\t\t\t<2> f(e)\n"});

    // Logging in or out empties the lists.
    cloud.AddUploadFile("old", "old");
    EXPECT_EQ(cloud.FtpLogin("srv", "u", "secret", 8080, 3), 0);
    // The component takes the port right after the server, while the wrapper takes it after the
    // password. The option comes last in both.
    EXPECT_EQ(m_script.calls.back(), "login srv:8080 u secret 3");
    cloud.AddUploadFile("new", "new");
    cloud.UploadFile(1, done);
    // One name in the form for a single job shows that the login dropped "old".
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"CSCUp Fail:  new(new). Res:7."});
}

// The delete and rename reports end with the result of the operation. The success query reports
// only the name, and only when its answer is not 1.
TEST_F(TransferWrapperTest, CloudSingleOperationsReportTheirResult) {
    CBqsCloudStorage cloud;
    m_script.singleResult = 0;
    m_script.outcomes = {{"p", 1}};
    EXPECT_EQ(cloud.DeleteServerFile("p"), 0);
    EXPECT_EQ(cloud.IsOperatorFileSuc("p"), 1);
    EXPECT_TRUE(TakeServerLog().empty());
    m_script.singleResult = 5;
    EXPECT_EQ(cloud.DeleteServerFile("p"), 5);
    EXPECT_EQ(cloud.DeleteServerPath("d"), 5);
    EXPECT_EQ(cloud.RenameServerFile("a", "b"), 5);
    // q is not in the outcomes, so the fake answers 0, which is returned and reported.
    EXPECT_EQ(cloud.IsOperatorFileSuc("q"), 0);
    EXPECT_EQ(TakeServerLog(), (std::vector<std::string>{"CSCDelFile Fail p. Res:5.", "CSCDelPath Fail d. Res:5.",
                                                   "CSCRenFile Fail a->b. Res:5.", "CSC_IsOperatorFileSuc Fail q"}));
}

TEST_F(TransferWrapperTest, CloudWithoutComponentAnswersMinus100) {
    NoComponents();
    CBqsCloudStorage cloud;
    int32_t done = 9;
    EXPECT_EQ(cloud.FtpLogin("s", "u", "p", 1, 0), -100);
    EXPECT_EQ(cloud.AddUploadFile("f1", "s1"), -100);
    EXPECT_EQ(cloud.UploadFile(1, done), -100);
    EXPECT_EQ(done, 0);
    // The job is kept and named without a component, and the -100 that stands in for the result
    // appears in the text as well.
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"CSCUp Fail:  s1(f1). Res:-100."});
    EXPECT_EQ(cloud.DeleteServerFile("p"), -100);
    EXPECT_EQ(TakeServerLog(), std::vector<std::string>{"CSCDelFile Fail p. Res:-100."});
}

// Uses the normal component lookup instead of the fakes, driven by the module name in the user's
// settings.
TEST_F(TransferWrapperTest, CloudComponentModuleIsTheOneTheSettingsName) {
    // Removes the factories set by the fixture, which would otherwise supply a FakeCloud and
    // bypass the settings.
    linkrelay::ResetComponents();
    {
        // Checked before the setting is written, in its own scope, so this wrapper is gone when
        // the module names are tried.
        CBqsCloudStorage none;
        EXPECT_EQ(none.FtpLogin("s", "u", "p", 1, 7), -100) << "no module configured";
    }
    platform::SettingsStore store = platform::SettingsStore::user();
    const std::string module = std::string("CloudStorageStandIn") + platform::kModuleSuffix;
    // The plain file name gives a working component, which answers 7. The same file name with a
    // folder in front, or a module that does not exist, ends in -100 like having no component.
    for (const auto& [name, result] : {std::pair<std::string, int32_t>{module, 7}, {"../bin/" + module, -100},
                                       {"Missing.so", -100}}) {
        ASSERT_TRUE(store.setString(L"Linkrelay\\Components", L"CloudStorage", platform::utf8ToWide(name)));
        // Created after the setting is stored, once per name, so that each wrapper looks up the
        // module now configured.
        CBqsCloudStorage cloud;
        EXPECT_EQ(cloud.FtpLogin("s", "u", "p", 1, 7), result) << name;
    }
}
