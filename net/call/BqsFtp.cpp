/*
 * Drives file transfers through the FTP component and keeps its own list of each batch, so that
 * failures can be written to the server log by name. AddPair feeds both the component and the
 * matching list; RunBatch then starts the pending transfers, fetches the last result and asks the
 * list for a failure report. Login, logout and a change of server clear the lists, so pairs belong
 * after those calls. Component calls get their object from FtpComponentPtr::Get and their texts
 * from ComponentText, while lists and log lines keep the caller's own text.
 */
#include "net/call/BqsFtp.h"

#include "net/call/ComponentModules.h"

using namespace linkrelay;

// The pointer stays owned by the holder and must not be deleted or kept beyond it. A failed
// creation leaves the member empty, so the next call tries again; after a success the same
// component is returned.
IFtpComponent* FtpComponentPtr::Get() {
    if (!m_component) {
        try {
            const auto& create = Components().createFtp;
            if (create) m_component = create();
        } catch (...) {
            // An exception from the creation ends here, and the caller sees null instead.
            m_component.reset();
        }
    }
    return m_component.get();
}

CBqsFtp::CBqsFtp() = default;

CBqsFtp::~CBqsFtp() = default;


int32_t CBqsFtp::FtpLogin(const std::string& host, const std::string& user, const std::string& password,
                          int16_t port) {
    // Cleared before the attempt, so a failed login also leaves the lists empty.
    m_lists.Clear();
    return CallForResult(m_component.Get(), [&](IFtpComponent& c, int32_t* result) {
        // The ComponentText temporaries live until this full expression ends, so their pointers
        // hold for the call; stored in variables first, the pointers would dangle. The cast
        // restores ports above 32767: 40000 arrives as -25536 and becomes 40000 again.
        return c.Login(ComponentText(host).c_str(), static_cast<uint16_t>(port), ComponentText(user).c_str(),
                       ComponentText(password).c_str(), result);
    });
}

int32_t CBqsFtp::FtpLogout() {
    m_lists.Clear();
    // Get may create the component just for this call when nothing has used it yet.
    return CallForResult(m_component.Get(), [](IFtpComponent& c, int32_t* result) { return c.Logout(result); });
}

int32_t CBqsFtp::AddFtpServer(const std::string& host, int32_t port, const std::string& user,
                              const std::string& password) {
    m_lists.Clear();
    return CallForResult(m_component.Get(), [&](IFtpComponent& c, int32_t* result) {
        // The cast keeps the low 16 bits: 65557 becomes 21.
        return c.AddServer(ComponentText(host).c_str(), static_cast<uint16_t>(port), ComponentText(user).c_str(),
                           ComponentText(password).c_str(), result);
    });
}

int32_t CBqsFtp::AddPair(Kind kind, const std::string& first, const std::string& second) {
    IFtpComponent* component = m_component.Get();
    const std::string a = ComponentText(first);
    const std::string b = ComponentText(second);
    const int32_t status = CallComponent(component, [&](IFtpComponent& c) {
        switch (kind) {
        case Kind::kUpload: return c.AddUploadPair(a.c_str(), b.c_str());
        case Kind::kDownload: return c.AddDownloadPair(a.c_str(), b.c_str());
        // Copies leave the switch and use the return below it, which gives the lambda a result on
        // every path.
        case Kind::kCopy: break;
        }
        return c.AddCopyPair(a.c_str(), b.c_str());
    });
    // The pair is recorded before the status is looked at, so a refused pair can still show up in
    // a report. The unconverted names are stored because Outcome converts the name it is given.
    m_lists.Of(kind).Add(first, second);
    if (status < 0) return status;
    // A status of 0 or more says only that the call went through; the result of adding the pair is
    // fetched separately.
    return CallForResult(component, [](IFtpComponent& c, int32_t* result) { return c.LastResult(result); });
}

// Looks a file up by its first name, which is the local path for uploads and downloads and the
// source for copies. It logs nothing itself, so RunBatch can use it for its report without extra
// log lines.
int32_t CBqsFtp::Outcome(const std::string& first) {
    const std::string name = ComponentText(first);
    return CallForResult(m_component.Get(),
                         [&](IFtpComponent& c, int32_t* outcome) { return c.FileOutcome(name.c_str(), outcome); });
}

int32_t CBqsFtp::RunBatch(Kind kind, int32_t mode, int32_t& count) {
    count = 0;
    IFtpComponent* component = m_component.Get();
    const int32_t transferred = CallForResult(component, [&](IFtpComponent& c, int32_t* done) {
        switch (kind) {
        case Kind::kUpload: return c.UploadPending(mode, done);
        case Kind::kDownload: return c.DownloadPending(1, mode, done);
        case Kind::kCopy: break;
        }
        return c.CopyPending(mode, done);
    });
    int32_t result = transferred;
    // A negative number is a failure and stays the result, with `count` 0. Otherwise the number is
    // the count and LastResult decides: 3 transferred with last result 0 gives `count` 3 and 0,
    // while 3 with last result 5 gives `count` 3 and 5.
    if (transferred >= 0) {
        count = transferred;
        result = CallForResult(component, [](IFtpComponent& c, int32_t* last) { return c.LastResult(last); });
    }
    FtpFileList& list = m_lists.Of(kind);
    // Must precede FailureReport, which is called after a successful batch too; only a non-empty
    // report is logged.
    if (result == 0) list.SetDone();
    const char* name = kind == Kind::kUpload ? "FtpUp" : kind == Kind::kDownload ? "FtpDown" : "FtpCopy";
    const std::string report =
        list.FailureReport(name, count, [this](const std::string& first) { return Outcome(first); });
    if (!report.empty()) ReportToServerLog(report);
    return result;
}

int32_t CBqsFtp::AddUploadFile(const std::string& localFile, const std::string& serverFile) {
    return AddPair(FtpFileLists::kUpload, localFile, serverFile);
}

int32_t CBqsFtp::UploadFile(int32_t mode, int32_t& count) { return RunBatch(FtpFileLists::kUpload, mode, count); }

int32_t CBqsFtp::UploadOneFile(const std::string& localFile, const std::string& serverFile, int32_t mode) {
    // The result of adding is not looked at; the batch runs either way and its result is returned.
    // Uploads added earlier and still pending run in the same batch.
    AddUploadFile(localFile, serverFile);
    int32_t count = 0;
    return UploadFile(mode, count);
}

int32_t CBqsFtp::AddDownloadFile(const std::string& localFile, const std::string& serverFile) {
    return AddPair(FtpFileLists::kDownload, localFile, serverFile);
}

int32_t CBqsFtp::DownloadFile(int32_t mode, int32_t& count) { return RunBatch(FtpFileLists::kDownload, mode, count); }

int32_t CBqsFtp::DownloadOneFile(const std::string& localFile, const std::string& serverFile, int32_t mode) {
    // The local path stays the first name although it is the target here, so a later
    // IsOperatorFileSuc must be given the local path.
    AddDownloadFile(localFile, serverFile);
    int32_t count = 0;
    return DownloadFile(mode, count);
}

int32_t CBqsFtp::AddCopyServerFile(const std::string& source, const std::string& target) {
    return AddPair(FtpFileLists::kCopy, source, target);
}

int32_t CBqsFtp::CopyServerile(int32_t mode, int32_t& count) { return RunBatch(FtpFileLists::kCopy, mode, count); }

int32_t CBqsFtp::DeleteServerFile(const std::string& serverFile) {
    const std::string name = ComponentText(serverFile);
    const int32_t result = CallForResult(
        m_component.Get(), [&](IFtpComponent& c, int32_t* out) { return c.DeleteServerFile(name.c_str(), out); });
    // Any non-zero result is logged, which includes the negative one for a missing component.
    if (result != 0) ReportToServerLog("FtpDelFile Fail " + serverFile);
    return result;
}

int32_t CBqsFtp::DeleteServerPath(const std::string& serverPath) {
    const std::string name = ComponentText(serverPath);
    const int32_t result = CallForResult(
        m_component.Get(), [&](IFtpComponent& c, int32_t* out) { return c.DeleteServerFolder(name.c_str(), out); });
    if (result != 0) ReportToServerLog("FtpDelPath Fail " + serverPath);
    return result;
}

int32_t CBqsFtp::RenameServerFile(const std::string& oldName, const std::string& newName) {
    const std::string from = ComponentText(oldName);
    const std::string to = ComponentText(newName);
    const int32_t result = CallForResult(m_component.Get(), [&](IFtpComponent& c, int32_t* out) {
        return c.RenameServerFile(from.c_str(), to.c_str(), out);
    });
    if (result != 0) ReportToServerLog("FtpRenFile Fail " + oldName + "->" + newName);
    return result;
}

int32_t CBqsFtp::IsOperatorFileSuc(const std::string& name) {
    const int32_t outcome = Outcome(name);
    // 1 means transferred, as the batch reports count it.
    if (outcome != 1) ReportToServerLog("Ftp_IsOperatorFileSuc Fail " + name);
    return outcome;
}

int32_t CBqsFtp::SetFtpTransModel(int first, int second) {
    IFtpComponent* component = m_component.Get();
    const int32_t status = CallComponent(component, [&](IFtpComponent& c) { return c.SetFirstSwitch(first == 1); });
    // A failure of the first switch ends the call with the second untouched. A failure of the
    // second leaves the first as just set; nothing is rolled back.
    if (status < 0) return status;
    return CallComponent(component, [&](IFtpComponent& c) { return c.SetSecondSwitch(second == 1); });
}
