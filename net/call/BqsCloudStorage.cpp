/*
 * Drives transfers through the cloud-storage component and keeps its own job list beside it for
 * uploads, downloads and copies. Adding a job puts it in both places; running a batch lets the
 * component work, then uses the list and a success query per file to word a failure report for the
 * server log. Login and logout empty the lists, so jobs are added after the login. The component
 * gets text converted by ComponentText, while lists and reports keep the caller's text.
 */
#include "net/call/BqsCloudStorage.h"

#include "net/call/ComponentModules.h"

using namespace linkrelay;

CCloudStorageClient::CCloudStorageClient() {
    try {
        // The factory may be unset or may throw. Both leave m_component empty, so construction
        // still succeeds and the later calls deal with the null component.
        const auto& create = Components().createCloudStorage;
        if (create) m_component = create();
    } catch (...) {
        m_component.reset();
    }
}

CBqsCloudStorage::CBqsCloudStorage() = default;

CBqsCloudStorage::~CBqsCloudStorage() = default;


int32_t CBqsCloudStorage::FtpLogin(const std::string& server, const std::string& user, const std::string& password,
                                   int16_t port, int option) {
    // Emptied before the login is tried, so jobs of an earlier session do not turn up in later
    // reports, even when this login fails.
    m_lists.Clear();
    return CallForResult(m_client.Get(), [&](ICloudStorage& c, int32_t* result) {
        // A port above 32767 arrives as a negative int16_t and the cast restores it: -15536
        // becomes 50000. The converted strings are temporaries that live until Login has returned.
        return c.Login(ComponentText(server).c_str(), static_cast<uint16_t>(port), ComponentText(user).c_str(),
                       ComponentText(password).c_str(), option, result);
    });
}

int32_t CBqsCloudStorage::FtpLogout() {
    m_lists.Clear();
    return CallForResult(m_client.Get(), [](ICloudStorage& c, int32_t* result) { return c.Logout(result); });
}

int32_t CBqsCloudStorage::AddJob(Kind kind, const std::string& first, const std::string& second) {
    const std::string a = ComponentText(first);
    const std::string b = ComponentText(second);
    const int32_t status = CallComponent(m_client.Get(), [&](ICloudStorage& c) {
        switch (kind) {
        case Kind::kUpload: return c.AddUpload(a.c_str(), b.c_str());
        case Kind::kDownload: return c.AddDownload(a.c_str(), b.c_str());
        // A copy leaves the switch for the return below it, which gives the lambda a result on
        // every path.
        case Kind::kCopy: break;
        }
        return c.AddCopy(a.c_str(), b.c_str());
    });
    // The list gets the unconverted text, because SuccessQuery converts a path itself when the
    // report is built.
    m_lists.Of(kind).Add(first, second);
    return status;
}

int32_t CBqsCloudStorage::SuccessQuery(const std::string& path) {
    const std::string name = ComponentText(path);
    return CallForResult(m_client.Get(),
                         [&](ICloudStorage& c, int32_t* result) { return c.SuccessQuery(name.c_str(), result); });
}

int32_t CBqsCloudStorage::RunBatch(Kind kind, int32_t number, int32_t& done) {
    done = 0;
    ICloudStorage* component = m_client.Get();
    // The run answers either a count of finished files or a negative status. Only a count is
    // passed on in `done` and followed by a query for the batch result; a negative status becomes
    // the result itself and `done` stays 0.
    const int32_t finished = CallForResult(component, [&](ICloudStorage& c, int32_t* out) {
        switch (kind) {
        case Kind::kUpload: return c.RunUploads(number, -1, out);
        case Kind::kDownload: return c.RunDownloads(1, number, -1, out);
        case Kind::kCopy: break;
        }
        return c.RunCopies(number, out);
    });
    int32_t result = finished;
    if (finished >= 0) {
        done = finished;
        result = CallForResult(component, [](ICloudStorage& c, int32_t* out) { return c.BatchResult(out); });
    }
    CBqsCSCFiles& list = m_lists.Of(kind);
    // Must come before the report, which is built from the same list.
    if (result == 0) list.SetDone();
    const char* name = kind == Kind::kUpload ? "CSCUp" : kind == Kind::kDownload ? "CSCDown" : "CSCCopy";
    // The callback is the silent SuccessQuery. IsOperatorFileSuc would write a log line of its own
    // for each file that failed.
    std::string report =
        list.FailureReport(name, done, [this](const std::string& first) { return SuccessQuery(first); });
    if (report.empty()) return result;
    // An upload batch that ends with -2 gets ". Res:-2." behind its report.
    if (kind != Kind::kCopy) report += ". Res:" + std::to_string(result) + ".";
    ReportToServerLog(report);
    return result;
}

int32_t CBqsCloudStorage::AddUploadFile(const std::string& first, const std::string& second) {
    return AddJob(FtpFileLists::kUpload, first, second);
}

int32_t CBqsCloudStorage::UploadFile(int32_t number, int32_t& done) { return RunBatch(FtpFileLists::kUpload, number, done); }

int32_t CBqsCloudStorage::UploadOneFile(const std::string& first, const std::string& second, int32_t number) {
    // The batch result stands for both steps; the add's own status and the finished count are not
    // passed on.
    AddUploadFile(first, second);
    int32_t done = 0;
    return UploadFile(number, done);
}

int32_t CBqsCloudStorage::AddDownloadFile(const std::string& first, const std::string& second) {
    return AddJob(FtpFileLists::kDownload, first, second);
}

int32_t CBqsCloudStorage::DownloadFile(int32_t number, int32_t& done) {
    return RunBatch(FtpFileLists::kDownload, number, done);
}

int32_t CBqsCloudStorage::DownloadOneFile(const std::string& first, const std::string& second, int32_t number) {
    AddDownloadFile(first, second);
    int32_t done = 0;
    return DownloadFile(number, done);
}

int32_t CBqsCloudStorage::AddCopyServerFile(const std::string& first, const std::string& second) {
    return AddJob(FtpFileLists::kCopy, first, second);
}

int32_t CBqsCloudStorage::CopyServerile(int32_t number, int32_t& done) { return RunBatch(FtpFileLists::kCopy, number, done); }

int32_t CBqsCloudStorage::DeleteServerFile(const std::string& path) {
    const std::string name = ComponentText(path);
    const int32_t result =
        CallForResult(m_client.Get(), [&](ICloudStorage& c, int32_t* out) { return c.DeleteFile(name.c_str(), out); });
    // Any non-zero result counts, so a call made without a component (-100) is logged too.
    if (result != 0) ReportToServerLog("CSCDelFile Fail " + path + ". Res:" + std::to_string(result) + ".");
    return result;
}

int32_t CBqsCloudStorage::DeleteServerPath(const std::string& path) {
    const std::string name = ComponentText(path);
    const int32_t result = CallForResult(
        m_client.Get(), [&](ICloudStorage& c, int32_t* out) { return c.DeleteFolder(name.c_str(), out); });
    if (result != 0) ReportToServerLog("CSCDelPath Fail " + path + ". Res:" + std::to_string(result) + ".");
    return result;
}

int32_t CBqsCloudStorage::RenameServerFile(const std::string& oldPath, const std::string& newPath) {
    const std::string from = ComponentText(oldPath);
    const std::string to = ComponentText(newPath);
    const int32_t result = CallForResult(
        m_client.Get(), [&](ICloudStorage& c, int32_t* out) { return c.Rename(from.c_str(), to.c_str(), out); });
    // The report names both paths in the caller's text, not in the converted form the component
    // was given.
    if (result != 0) {
        ReportToServerLog("CSCRenFile Fail " + oldPath + "->" + newPath + ". Res:" + std::to_string(result) + ".");
    }
    return result;
}

// Success is 1 here, whereas the delete and rename calls answer 0 for it.
int32_t CBqsCloudStorage::IsOperatorFileSuc(const std::string& path) {
    const int32_t result = SuccessQuery(path);
    // 1 means the last operation succeeded, as the batch reports count it.
    if (result != 1) ReportToServerLog("CSC_IsOperatorFileSuc Fail " + path);
    return result;
}
