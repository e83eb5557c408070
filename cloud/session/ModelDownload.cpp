/*
 * Fetches models, thumbnails, task documents and attachments from the server into local files. A
 * model download has a fixed order: the id is checked, LoadModelInfo fills m_ModelRec and points
 * m_LocalVer at the version file, and DownloadModelFiles uses both to fetch what has changed. The
 * other downloads look up one row, take the server path from it and transfer without comparing.
 * The free functions at the end run one operation each on a temporary object.
 */
#include "cloud/session/ModelDownload.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/session/IniProfile.h"
#include "cloud/session/LocalFileServices.h"
#include "cloud/session/ServerFileTransfer.h"
#include "collab/common/CTeamadminInfo.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"

namespace {

constexpr const char* kDownloadCaption = "Sitevault";

void showDownloadMessage(const std::string& text) {
    platform::messageBoxGbk(text, kDownloadCaption, platform::MB_OK);
}

void showDownloadFailure(const std::string& localPath) { showDownloadMessage("下载文件" + localPath + "失败!"); }

// Creates the missing folders of a local file's path.
bool createFoldersOf(const std::string& localPath) {
    const std::string folder = GetFileFolder(localPath);
    // A bare file name has no folder part; that counts as success because there is nothing to
    // create.
    return folder.empty() || platform::createFolderPath(platform::pathFromGbk(folder));
}

// True when `name` is one plain file or folder name (no separator).
bool isSingleName(const std::string& name) {
    std::string joined;
    // The name must come back from JoinServerName unchanged and hold no '/', so "a/b" is refused
    // even if it is a valid relative path. Ids are checked this way before they become a folder or
    // file name.
    return JoinServerName("", name, joined) && joined == name && name.find('/') == std::string::npos;
}

}  // namespace

int32_t CLocalVerFile::SetPath(const std::string& path) {
    m_strPath = path;
    return 1;
}

// The results of the two writes are not reported. If they are lost, the old record no longer
// matches the file row and the next run fetches the file again.
int32_t CLocalVerFile::WriteVersion(const std::string& fileId, int32_t version, const std::string& crc) {
    if (m_strPath.empty()) return 0;
    CIniProfile ini;
    ini.SetFile(m_strPath);
    ini.WriteInt(fileId, "Version", version);
    ini.WriteString(fileId, "CRC", crc);
    return 1;
}

int32_t CLocalVerFile::ReadVersion(const std::string& fileId, int32_t& version, std::string& crc) {
    if (m_strPath.empty()) return 0;
    CIniProfile ini;
    ini.SetFile(m_strPath);
    // Cleared first so that a missing section or key yields 0 and "" and not what the caller's
    // variables held before.
    version = 0;
    crc.clear();
    ini.ReadInt(fileId, "Version", version, 0);
    ini.ReadString(fileId, "CRC", crc);
    return 1;
}

// Makes the slice rows come from the cloud database and not from a local file.
CModel_DownLoad::CModel_DownLoad() { m_TransferSet.m_bCloudDb = 1; }

int32_t CModel_DownLoad::DownloadModel(const std::string& folder) {
    ShowProgress(1);
    // The id is checked before any path is built from it, as it names the folder that will be
    // created.
    if (!isSingleName(m_strModelID)) {
        showDownloadFailure(folder + m_strModelID);
        return 0;
    }
    // `folder` must end with a separator: "work/" and "M01" give "work/M01/", while "work" would
    // give "workM01/".
    const std::string modelFolder = folder + m_strModelID + "/";
    // The result can be ignored here: DownloadFileIfChanged creates the folders again before a
    // transfer and reports a failure.
    createFoldersOf(modelFolder);
    if (!LoadModelInfo(modelFolder)) return 0;
    return DownloadModelFiles(modelFolder);
}

int32_t CModel_DownLoad::LoadModelInfo(const std::string& modelFolder) {
    if (!CloudDb::GetTopRkSn_ModelByCnd("ModelID=" + rkSnSqlText(m_strModelID), &m_ModelRec)) {
        showDownloadMessage("读入服务器“模型基本信息”错误 !");
        return 0;
    }
    m_LocalVer.SetPath(modelFolder + "local.ver");
    return 1;
}

int32_t CModel_DownLoad::DownloadModelFiles(const std::string& modelFolder) {
    int32_t changed = 0;
    std::string localPath;
    ProgressStep("正在下载“主模型缩略图文件”...", 1, 0);
    DownloadFileIfChanged(GetInfoText(m_ModelRec.SnapFileID), modelFolder, changed, localPath);
    // PubType decides the form of the model: 0 means one file named by HvpFileID, any other value
    // a set of slice files. The thumbnail above is fetched in both cases.
    if (m_ModelRec.PubType != 0) {
        m_TransferSet.m_bCloudDb = 1;
        m_TransferSet.m_strProjectId = m_strProjectId;
        m_TransferSet.m_strModelID = m_strModelID;
        // Requiring OwnerID to equal the model's own id leaves out slices that belong to another
        // owner within the model.
        m_TransferSet.ReadRkSn_Model_Slice(
            "ModelID=" + rkSnSqlText(m_strModelID) + " and OwnerID=" + rkSnSqlText(m_strModelID), 1);
        const int32_t count = m_TransferSet.m_nRkSn_Model_Slice;
        for (int32_t i = 0; i < count; ++i) {
            ProgressStep("正在下载“主模型HVPS文件”...", count, i);
            // The first failure ends the loop. Slices fetched before it are already recorded in
            // the version file, so a repeated download skips those that still match. The rows stay
            // valid meanwhile, because the call reads its file row into a record of its own.
            if (!DownloadFileIfChanged(GetInfoText(m_TransferSet.m_pRkSn_Model_Slice[i].FileID), modelFolder, changed,
                                       localPath)) {
                return 0;
            }
        }
        return 1;
    }
    ProgressStep("正在下载“主模型HVP文件”...", 1, 0);
    return DownloadFileIfChanged(GetInfoText(m_ModelRec.HvpFileID), modelFolder, changed, localPath);
}

// Compares the file row with the local file and the version file, then fetches if anything
// differs. With a row of version 3 and length 2048, a local file of 2048 bytes recorded as version
// 3 with the same CRC is kept; once the row says version 4, it is fetched and recorded as 4.
int32_t CModel_DownLoad::DownloadFileIfChanged(const std::string& fileId, const std::string& modelFolder,
                                               int32_t& changed, std::string& localPath) {
    changed = 0;
    int32_t recordedVersion = 0;
    std::string recordedCrc;
    m_LocalVer.ReadVersion(fileId, recordedVersion, recordedCrc);
    RkSn_Model_FilesRec row{};
    // An empty id or one without a row means there is nothing to fetch, so a model without a
    // thumbnail does not fail. `localPath` keeps its earlier value in that case.
    if (fileId.empty() ||
        !CloudDb::GetTopRkSn_Model_FilesByCnd(
            "ModelID=" + rkSnSqlText(m_strModelID) + " and FileID=" + rkSnSqlText(fileId), &row)) {
        return 1;
    }
    const std::string fileName = GetInfoText(row.FileName);
    if (!JoinServerName(modelFolder, fileName, localPath)) {
        // This joined text serves the message alone; no file is opened under a refused name.
        localPath = modelFolder + fileName;
        showDownloadFailure(localPath);
        return 0;
    }
    LocalFileStatus status;
    // The order matters: the status fields are read only once GetLocalFileStatus has succeeded.
    // Recorded version and CRC come from the version file, so the local file's content is not read
    // here.
    const bool needed = !GetLocalFileStatus(localPath, &status) || status.bIsDir ||
                        status.nFileLen != static_cast<uint32_t>(row.FileLen) || recordedVersion != row.Version ||
                        recordedCrc != GetInfoText(row.FileCrcCode);
    if (!needed) return 1;
    // The folders must exist before the transfer, since the row's name may contain subfolders; if
    // they cannot be made, no transfer is tried.
    if (!createFoldersOf(localPath) || !DownloadFileFromServer(localPath, GetInfoText(row.SavePath))) {
        showDownloadFailure(localPath);
        return 0;
    }
    SetLocalFileTime(localPath, row.FileCreateTime);
    // Recorded only after a successful transfer. Written earlier, a failed one could leave an old
    // file of equal length that the next run takes for current.
    m_LocalVer.WriteVersion(fileId, row.Version, GetInfoText(row.FileCrcCode));
    changed = 1;
    return 1;
}

// Neither creates folders nor touches the version file, so the caller prepares the folder. `done`
// separates a fetched file from an id without a row, which both return 1.
int32_t CModel_DownLoad::DownloadFile(const std::string& fileId, const std::string& localPath, int32_t& done) {
    done = 0;
    RkSn_Model_FilesRec row{};
    if (fileId.empty() ||
        !CloudDb::GetTopRkSn_Model_FilesByCnd(
            "ModelID=" + rkSnSqlText(m_strModelID) + " and FileID=" + rkSnSqlText(fileId), &row)) {
        return 1;
    }
    if (!DownloadFileFromServer(localPath, GetInfoText(row.SavePath))) {
        showDownloadFailure(localPath);
        return 0;
    }
    done = 1;
    return 1;
}

int32_t CModel_DownLoad::DownloadSnapBmp(const std::string& folder, const std::string& fileId, std::string& path) {
    ShowProgress(0);
    path = folder + fileId + ".bmp";
    if (!isSingleName(fileId)) {
        showDownloadFailure(path);
        return 0;
    }
    createFoldersOf(path);
    int32_t done = 0;
    // `done` is dropped, so 1 also covers an id without a row, and `path` may then name a file
    // that was not written.
    return DownloadFile(fileId, path, done);
}

int32_t CModel_DownLoad::DownloadTaskDoc(const std::string& modelId, const std::string& taskId,
                                         const std::string& localPath, const std::string& docId) {
    RkSn_SG_TaskDocRec row{};
    const std::string condition = "ModelID = " + rkSnSqlText(modelId) + " and TSK_ID = " + rkSnSqlText(taskId) +
                                  " and TSKD_ID=" + rkSnSqlText(docId);
    // A missing row is a failure with its own message here, unlike in DownloadFile, where it
    // counts as nothing to do.
    if (!CloudDb::GetTopRkSn_SG_TaskDocByCnd(condition, &row)) {
        showDownloadMessage("读入服务器“任务文档信息”错误 !");
        return 0;
    }
    if (!DownloadFileFromServer(localPath, GetInfoText(row.TSKD_FilePath))) {
        showDownloadFailure(localPath);
        return 0;
    }
    return 1;
}

int32_t CModel_DownLoad::DownloadTaskWorkAttach(const std::string& modelId, const std::string& attachId,
                                                const std::string& localPath, int32_t which) {
    RkSn_SG_TaskWorkAttachRec row{};
    if (!CloudDb::GetTopRkSn_SG_TaskWorkAttachByCnd(
            "ModelID = " + rkSnSqlText(modelId) + " and TWA_ID=" + rkSnSqlText(attachId), &row)) {
        showDownloadMessage("读入服务器“任务现场上传附件信息”错误 !");
        return 0;
    }
    // One row holds both server paths; `which` only selects between them, so 1 and 2 both mean the
    // snapshot.
    const std::string serverPath = GetInfoText(which == 0 ? row.TWA_FilePath : row.TWA_SnapPath);
    if (!DownloadFileFromServer(localPath, serverPath)) {
        showDownloadFailure(localPath);
        return 0;
    }
    return 1;
}

int32_t DownloadModelToFolder(const std::string& folder, const RkSn_ModelRec& model) {
    // The progress window belongs to this object and closes when the function returns, on success
    // and on failure.
    CModel_DownLoad download;
    download.m_strProjectId = GetInfoText(model.ProjectId);
    download.m_strModelID = GetInfoText(model.ModelID);
    return download.DownloadModel(folder);
}

int32_t DownloadOneTaskDoc(const std::string& modelId, const std::string& taskId, const std::string& localPath,
                           const std::string& docId) {
    CModel_DownLoad download;
    // Turns off the progress window only; failure messages are still shown.
    download.m_bShowProgress = 0;
    return download.DownloadTaskDoc(modelId, taskId, localPath, docId);
}

int32_t DownloadOneTaskWorkAttach(const std::string& modelId, const std::string& attachId,
                                  const std::string& localPath, int32_t which) {
    CModel_DownLoad download;
    download.m_bShowProgress = 0;
    return download.DownloadTaskWorkAttach(modelId, attachId, localPath, which);
}
