/*
 * Compares a publish package on disk with the rows of a server model, sends the files that differ
 * and then copies four tables of the package database to the cloud. UploadFromPubFile drives this
 * in a fixed order, and the first step to fail ends the run without undoing earlier ones. The
 * steps share m_ModelRec, m_IdSet and m_TransferSet, while the file counters travel in the
 * CPubPackage. The task operations do not touch the package: they read the model row for its
 * project id and handle one document or task model. The free functions at the end run each request
 * on a fresh object.
 */
#include "cloud/session/ModelUpload.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/datasets/CloudTableSet.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/session/IniProfile.h"
#include "cloud/session/LocalFileServices.h"
#include "cloud/session/PubPackage.h"
#include "cloud/session/ServerFileTransfer.h"
#include "cloud/session/Session.h"
#include "collab/common/CTeamadminInfo.h"
#include "platform/os/Prompt.h"

#include <QWidget>

#include <algorithm>
#include <ctime>

namespace {

constexpr const char* kUploadCaption = "Sitevault";
constexpr const char* kPubFileFilter = "TarnelBIM模型发布文件(pubinfo.ini)|*.ini|";
// The columns named in the update after a transfer. They match the fields UploadFile fills just
// before it, so a field added there needs its name here as well.
constexpr const char* kFileRowFields =
    "FileName,FileLen,FileExt,FileType,ModTime,ModUserName,FileCreateTime,FileCrcCode,Version,SavePath";
constexpr const char* kVersionFields = "PubType,Version,ModUserName,ModTime";

void showUploadMessage(const std::string& text) {
    platform::messageBoxGbk(text, kUploadCaption, platform::MB_OK);
}

// "QSN\<project>\<model>\Model\<type>\<file id>.dat".
std::string modelFileServerPath(const std::string& projectId, const std::string& modelId, int32_t fileType,
                                const std::string& fileId) {
    // The path is built from ids alone, so a changed file sent again under its FileID goes to the
    // same place. Project P, model M, type 2 and file F give QSN\P\M\Model\2\F.dat.
    return "QSN\\" + projectId + "\\" + modelId + "\\Model\\" + std::to_string(fileType) + "\\" + fileId + ".dat";
}

// "QSN\<project>\<model>\TaskDoc\<document id>.dat".
std::string taskDocServerPath(const std::string& projectId, const std::string& modelId, const std::string& docId) {
    // UploadTaskDoc stores under this path and DeleteTaskDoc builds it again from the same three
    // ids. A changed pattern would no longer reach documents stored before.
    return "QSN\\" + projectId + "\\" + modelId + "\\TaskDoc\\" + docId + ".dat";
}

// "QSN\<project>\<model>\TaskModel\<type>\<task id>.dat".
std::string taskModelServerPath(const std::string& projectId, const std::string& modelId, int32_t fileType,
                                const std::string& taskId) {
    // There is no file id in this path, so a second upload for the same task and type targets the
    // same server file.
    return "QSN\\" + projectId + "\\" + modelId + "\\TaskModel\\" + std::to_string(fileType) + "\\" + taskId + ".dat";
}

// The model row of `modelId`: 1 with the row, or 0 after the model message.
int32_t readServerModel(const std::string& modelId, RkSn_ModelRec& model) {
    if (CloudDb::GetTopRkSn_ModelByCnd("ModelID=" + rkSnSqlText(modelId), &model)) return 1;
    showUploadMessage("读入服务器“模型基本信息”错误 !");
    return 0;
}

// A moment as local "%Y-%m-%d %H:%M:%S"; "" for no time.
std::string localTimeText(int32_t seconds) {
    if (seconds == 0) return std::string();
    const std::time_t moment = seconds;
    std::tm local{};
    if (!localtime_r(&moment, &local)) return std::string();
    // The text takes 19 characters and its terminator, which fits the 32 bytes. strftime answers 0
    // when it does not fit, and the result is then empty.
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? text : "";
}

// A local file's status: 1 when it exists and holds bytes, 0 after
// "找不到本地文件…!" or "本地文件…长度为零!".
int32_t checkTaskFile(const std::string& localPath, LocalFileStatus& status) {
    if (!GetLocalFileStatus(localPath, &status) || status.bIsDir) {
        showUploadMessage("找不到本地文件" + localPath + "!");
        return 0;
    }
    // An empty file is a failure for the task uploads, whereas UploadFile passes over an empty
    // package file and reports success.
    if (status.nFileLen == 0) {
        showUploadMessage("本地文件" + localPath + "长度为零!");
        return 0;
    }
    return 1;
}

// Disables a window of the UI layer for the life of the object.
class DisabledWindow {
public:
    // The cast from void* is unchecked, so the caller must pass a pointer that was converted from
    // a QWidget*. With null both the constructor and the destructor do nothing. The window is not
    // owned and must outlive this object.
    explicit DisabledWindow(void* window) : m_window(static_cast<QWidget*>(window)) {
        if (m_window) m_window->setEnabled(false);
    }
    ~DisabledWindow() {
        if (m_window) m_window->setEnabled(true);
    }
    // Not copyable, because the end of a copy would enable the window while the original still
    // needs it disabled.
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;

private:
    QWidget* m_window;
};

}  // namespace

CModel_UpLoad::CModel_UpLoad() {
    // The transfer set starts on the package side with its messages off. OpenPackageDb turns them
    // on before the table copy.
    m_TransferSet.m_bCloudDb = 0;
    m_TransferSet.m_bShowMsg = 0;
    m_TransferSet.m_bStampScope = 1;
    m_TransferSet.m_bNewItemID = 1;
}

// The caller must have set m_strPubFile, m_strProjectId and m_strModelID before this call, as
// UpLoadModelFromPubFile does.
int32_t CModel_UpLoad::UploadFromPubFile() {
    CPubPackage package;
    package.ReadPubInfo(m_strPubFile);
    if (!readServerModel(m_strModelID, m_ModelRec)) return 0;
    // Version 0 means no upload has been recorded yet, so a first upload asks nothing. From
    // version 1 on, just an explicit Yes goes ahead; any other answer ends here, before anything
    // on the server has changed.
    if (m_ModelRec.Version >= 1) {
        const std::string question = "服务器上模型文件已存在，版本号：" + std::to_string(m_ModelRec.Version) +
                                     ", 上载日期：" + localTimeText(m_ModelRec.ModTime) + ", 上载者：" +
                                     GetInfoText(m_ModelRec.ModUserName) + " \n是否真要上载覆盖旧模型？";
        if (platform::messageBoxGbk(question, kUploadCaption, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION) !=
            platform::IDYES) {
            return 0;
        }
    }
    // The two file ids are made once and stored in the model row at once. UploadFile finds its
    // file row by them, so later uploads can compare with that row instead of starting a new one.
    if (m_ModelRec.HvpFileID[0] == '\0') {
        SetInfoText(m_ModelRec.HvpFileID, m_IdSet.NewItemID());
        CloudDb::UpdateOneRkSn_Model(&m_ModelRec, "HvpFileID");
    }
    if (m_ModelRec.SnapFileID[0] == '\0') {
        SetInfoText(m_ModelRec.SnapFileID, m_IdSet.NewItemID());
        CloudDb::UpdateOneRkSn_Model(&m_ModelRec, "SnapFileID");
    }
    // UploadFile advances both counters across the main model and all sub-models, so they are
    // reset once here and not per model. The total they are shown against was counted by
    // ReadPubInfo.
    ShowProgress(1);
    package.m_nDoneFiles = 0;
    package.m_nUploadedFiles = 0;
    if (!UploadMainModel(package)) return 0;
    if (!UploadSubModels(package)) return 0;
    // This must come before UploadTables, which reads from the database opened here and writes to
    // the target model id set here.
    if (!OpenPackageDb(package)) return 0;
    // A failed table copy has named its table already; no summary then.
    if (!UploadTables()) return 0;
    // Skipped files are not counted as uploaded. With 10 files of which 7 are unchanged the
    // summary names 10 and 3; with no file sent the other text appears, although the tables have
    // been copied all the same.
    if (package.m_nUploadedFiles > 0) {
        showUploadMessage("模型发布包共有" + std::to_string(package.m_nTotalFiles) + "个文件，共成功上载" +
                          std::to_string(package.m_nUploadedFiles) + "个文件");
    } else {
        showUploadMessage("模型发布包共有" + std::to_string(package.m_nTotalFiles) + "个文件，与服务器比较未发现变化 !");
    }
    return 1;
}

int32_t CModel_UpLoad::UploadMainModel(CPubPackage& package) {
    int32_t anyUploaded = 0;
    if (!UploadModelFiles(GetInfoText(m_ModelRec.ModelID), GetInfoText(m_ModelRec.HvpFileID),
                          GetInfoText(m_ModelRec.SnapFileID), package, package.m_Main, anyUploaded)) {
        showUploadMessage("上载“模型文件”到服务器时，发生错误 !");
        return 0;
    }
    // The version rises once per run and not once per file: version 3 becomes 4 whether one file
    // or twenty went up. When nothing was sent the row keeps its version, user and time.
    if (!anyUploaded) return 1;
    m_ModelRec.PubType = package.m_Main.m_nPubType;
    m_ModelRec.Version += 1;
    SetInfoText(m_ModelRec.ModUserName, g_strUserName);
    m_ModelRec.ModTime = -1;
    if (!CloudDb::UpdateOneRkSn_Model(&m_ModelRec, kVersionFields)) {
        showUploadMessage("修改“模型版本信息”时，发生错误 !");
        return 0;
    }
    return 1;
}

int32_t CModel_UpLoad::UploadSubModels(CPubPackage& package) {
    for (const auto& entry : package.m_SubModels) {
        RkSn_Model_SubModelRec row{};
        // A sub-model is recognised by type code and name together, so a renamed one gets a new
        // row. Rows of sub-models the package does not list are left alone.
        const std::string condition = "ModelID=" + rkSnSqlText(m_strModelID) +
                                      " and TypeCode=" + std::to_string(entry->m_nTypeCode) +
                                      " and SubModelName = " + rkSnSqlText(entry->m_strName);
        if (!CloudDb::GetTopRkSn_Model_SubModelByCnd(condition, &row)) {
            // The record is cleared after the failed lookup, so Version starts at 0 and the first
            // upload makes it 1. SubModelID becomes the owner id of the slices, and the two file
            // ids tie the row to its file rows.
            row = RkSn_Model_SubModelRec{};
            SetInfoText(row.ItemID, m_IdSet.NewItemID());
            SetInfoText(row.ModelID, m_strModelID);
            SetInfoText(row.SubModelID, m_IdSet.NewItemID());
            SetInfoText(row.SubModelName, entry->m_strName);
            row.TypeCode = entry->m_nTypeCode;
            SetInfoText(row.Usage, entry->m_strUsage);
            row.PubType = entry->m_nPubType;
            SetInfoText(row.HvpFileID, m_IdSet.NewItemID());
            SetInfoText(row.SnapFileID, m_IdSet.NewItemID());
            // The row goes in before its files are sent. If a file then fails, the next run finds
            // the row and goes on with the same ids.
            if (!CloudDb::InsertOneRkSn_Model_SubModel(&row)) {
                showUploadMessage("新建子模型信息记录失败!");
                return 0;
            }
        }
        int32_t anyUploaded = 0;
        if (!UploadModelFiles(GetInfoText(row.SubModelID), GetInfoText(row.HvpFileID), GetInfoText(row.SnapFileID),
                              package, *entry, anyUploaded)) {
            showUploadMessage("上载“子模型文件”到服务器时，发生错误 !");
            return 0;
        }
        if (!anyUploaded) continue;
        row.PubType = entry->m_nPubType;
        row.Version += 1;
        SetInfoText(row.ModUserName, g_strUserName);
        row.ModTime = -1;
        if (!CloudDb::UpdateOneRkSn_Model_SubModel(&row, kVersionFields)) {
            showUploadMessage("修改“子模型版本信息”时，发生错误 !");
            return 0;
        }
    }
    return 1;
}

int32_t CModel_UpLoad::UploadModelFiles(const std::string& ownerId, const std::string& hvpFileId,
                                        const std::string& snapFileId, CPubPackage& package,
                                        const SubModelInfo& entry, int32_t& anyUploaded) {
    // A non-zero PubType means the model is published as slices, zero as one model file. Each
    // branch sends the new form first and then removes what the other form left on the server, so
    // a failed transfer returns before anything old is deleted.
    if (entry.m_nPubType != 0) {
        std::vector<std::string> names;
        package.ListSliceFiles(entry, package.m_strFolder, names);
        std::vector<std::string> keep;
        for (const std::string& name : names) {
            RkSn_Model_SliceRec slice{};
            if (!EnsureSliceRecord(m_strModelID, ownerId, name, slice)) return 0;
            keep.push_back(GetInfoText(slice.SliceID));
            std::string localPath;
            // Slice names carry their folder and a backslash, as ListSliceFiles builds them.
            // GetPackagePath supplies the local path when JoinServerName answers 0.
            if (!JoinServerName(package.m_strFolder, name, localPath)) localPath = package.GetPackagePath(name);
            if (!UploadFile(package, m_strModelID, GetInfoText(slice.FileID), 2, localPath, name, anyUploaded)) {
                return 0;
            }
        }
        RemoveStaleSlices(ownerId, keep);
        // The result is ignored on purpose: 0 also comes back when there is no whole-model file to
        // remove, which is normal for a model that was already in slices.
        DeleteServerFileByFileID(hvpFileId);
    } else {
        const std::string modelFile = package.GetModelFileName(entry);
        if (!UploadFile(package, m_strModelID, hvpFileId, 0, package.GetPackagePath(modelFile), modelFile,
                        anyUploaded)) {
            return 0;
        }
        // No id is in an empty keep list, so all slices of this owner go. This is what clears up
        // after a model that used to be published in slices.
        RemoveStaleSlices(ownerId, {});
    }
    const std::string snapFile = package.GetSnapFileName(entry);
    if (!UploadFile(package, m_strModelID, snapFileId, 1, package.GetPackagePath(snapFile), snapFile, anyUploaded)) {
        showUploadMessage("上载模型缩略图文件失败!");
        return 0;
    }
    return 1;
}

int32_t CModel_UpLoad::UploadFile(CPubPackage& package, const std::string& modelId, const std::string& fileId,
                                  int32_t fileType, const std::string& localPath, const std::string& fileName,
                                  int32_t& anyUploaded) {
    // The count passed is the number of files handled before this one: of 5 files the first shows
    // 0 and the last 4. It is raised before the checks, so skipped files move the display on too.
    ProgressStep("正在上载“" + localPath + "”...", package.m_nTotalFiles, package.m_nDoneFiles);
    ++package.m_nDoneFiles;
    LocalFileStatus status;
    if (!GetLocalFileStatus(localPath, &status) || status.bIsDir) {
        showUploadMessage("找不到本地文件" + localPath + "!");
        return 0;
    }
    // Returns before any row is looked up or made, and leaves anyUploaded alone, so an empty file
    // cannot raise the model's version.
    if (status.nFileLen == 0) return 1;

    RkSn_Model_FilesRec row{};
    std::string crcText;
    const std::string condition = "ModelID=" + rkSnSqlText(modelId) + " and FileID=" + rkSnSqlText(fileId);
    bool changed = true;
    if (CloudDb::GetTopRkSn_Model_FilesByCnd(condition, &row)) {
        // FileLen is a signed column, so it is read back as unsigned before the comparison. A file
        // of 3000000000 bytes is stored as -1294967296 and still compares equal.
        const bool sameLength = static_cast<uint32_t>(row.FileLen) == status.nFileLen;
        const bool sameCrc = IsSameFileCrc(localPath, row, crcText) != 0;
        changed = !sameLength || !sameCrc;
    } else {
        // The new row holds length 0 until the transfer is done. Since empty files have already
        // returned, a row left behind by a failed transfer differs from the local file and the
        // next run sends it again.
        row = RkSn_Model_FilesRec{};
        SetInfoText(row.ItemID, m_IdSet.NewItemID());
        SetInfoText(row.ModelID, modelId);
        SetInfoText(row.FileID, fileId);
        if (!CloudDb::InsertOneRkSn_Model_Files(&row)) {
            showUploadMessage("新建文件上载记录失败!");
            return 0;
        }
    }
    if (!changed) return 1;

    const std::string serverPath = modelFileServerPath(m_strProjectId, m_strModelID, fileType, fileId);
    // The text may already be there from the comparison above; for a new row it is still empty and
    // is worked out here. Without it the upload stops, because the row could not be compared next
    // time.
    if (crcText.empty()) crcText = GetFileCrcText(localPath);
    if (crcText.empty() || !UploadFileToServer(localPath, serverPath)) {
        showUploadMessage("上载文件" + localPath + "失败!");
        return 0;
    }
    // The row is filled after the transfer has succeeded. When the transfer fails, the stored
    // length and checksum text stay as they were, so the difference is seen again on the next run.
    SetInfoText(row.FileName, fileName);
    row.FileLen = static_cast<int32_t>(status.nFileLen);
    SetInfoText(row.FileExt, GetFileExtLower(localPath));
    row.FileType = fileType;
    row.ModTime = -1;
    SetInfoText(row.ModUserName, g_strUserName);
    row.FileCreateTime = status.nModTime;
    SetInfoText(row.FileCrcCode, crcText);
    row.Version += 1;
    SetInfoText(row.SavePath, serverPath);
    if (!CloudDb::UpdateOneRkSn_Model_Files(&row, kFileRowFields)) {
        showUploadMessage("更新文件上载记录失败!");
        return 0;
    }
    // The counter serves the summary of the whole package, while the flag tells the caller that
    // this one model or sub-model needs a new version.
    ++package.m_nUploadedFiles;
    anyUploaded = 1;
    return 1;
}

int32_t CModel_UpLoad::EnsureSliceRecord(const std::string& modelId, const std::string& ownerId,
                                         const std::string& sliceName, RkSn_Model_SliceRec& slice) {
    // The slice name includes its folder, such as Sub_5.hvps for type code 5. A slice that keeps
    // its name keeps its SliceID and FileID, which lets UploadFile compare it with its earlier
    // file row.
    const std::string condition = "ModelID=" + rkSnSqlText(modelId) + " and OwnerID=" + rkSnSqlText(ownerId) +
                                  " and SliceName=" + rkSnSqlText(sliceName);
    if (CloudDb::GetTopRkSn_Model_SliceByCnd(condition, &slice)) return 1;
    slice = RkSn_Model_SliceRec{};
    SetInfoText(slice.ItemID, m_IdSet.NewItemID());
    SetInfoText(slice.ModelID, modelId);
    SetInfoText(slice.OwnerID, ownerId);
    SetInfoText(slice.FileID, m_IdSet.NewItemID());
    SetInfoText(slice.SliceName, sliceName);
    SetInfoText(slice.SliceID, m_IdSet.NewItemID());
    if (!CloudDb::InsertOneRkSn_Model_Slice(&slice)) {
        showUploadMessage("新建模型切片文件记录失败!");
        return 0;
    }
    return 1;
}

int32_t CModel_UpLoad::RemoveStaleSlices(const std::string& ownerId, const std::vector<std::string>& keepSliceIds) {
    // A separate set holds the list, so m_TransferSet stays untouched. The rows are read in full
    // first, and deleting them on the server does not disturb the loop.
    CCloudTableSet slices;
    slices.m_strProjectId = m_strProjectId;
    slices.m_strModelID = m_strModelID;
    slices.ReadRkSn_Model_Slice("ModelID=" + rkSnSqlText(m_strModelID) + " and OwnerID=" + rkSnSqlText(ownerId), 0);
    for (int32_t i = 0; i < slices.m_nRkSn_Model_Slice; ++i) {
        const RkSn_Model_SliceRec& slice = slices.m_pRkSn_Model_Slice[i];
        const std::string sliceId = GetInfoText(slice.SliceID);
        // With rows A, B and C and a keep list of A and C, just B loses its server file and its
        // row. The results of both deletions are ignored, so one that fails does not stop the
        // others.
        if (std::find(keepSliceIds.begin(), keepSliceIds.end(), sliceId) != keepSliceIds.end()) continue;
        DeleteServerFileByFileID(GetInfoText(slice.FileID));
        CloudDb::DelRkSn_Model_SliceByCnd("ItemID=" + rkSnSqlText(GetInfoText(slice.ItemID)));
    }
    return 1;
}

int32_t CModel_UpLoad::DeleteServerFileByFileID(const std::string& fileId) {
    RkSn_Model_FilesRec row{};
    if (fileId.empty() || !CloudDb::GetTopRkSn_Model_FilesByCnd("FileID=" + rkSnSqlText(fileId), &row)) return 0;
    // The path comes from the stored row because the id alone does not tell the file type, which
    // is part of the path. It is empty when no transfer was ever recorded for the row, and then
    // there is nothing to delete.
    const std::string savePath = GetInfoText(row.SavePath);
    return savePath.empty() ? 0 : DeleteFileOnServer(savePath);
}

int32_t CModel_UpLoad::OpenPackageDb(CPubPackage& package) {
    const std::string dbPath = package.GetPackagePath(package.GetDbFileName());
    // The database is synchronised before it is opened, so the table reads work on its
    // synchronised form.
    if (!SyncDatabase(dbPath, g_strModuleFolder + "Qsn_SyncDb.ini")) return 0;
    // UploadTables returns 0 without a message of its own, so the set has to report a failed read
    // or write itself.
    m_TransferSet.m_bShowMsg = 1;
    m_TransferSet.m_bCloudDb = 0;
    if (!m_TransferSet.OpenDB(dbPath)) return 0;
    m_strPkgProjectId.clear();
    m_strPkgModelID.clear();
    m_strTargetModelID = m_strModelID;
    return 1;
}

// One table set serves both sides. The rows read from the package stay in it while the ids and the
// cloud flag change, and the write that follows sends those rows.
int32_t CModel_UpLoad::SwitchTransferSet(int32_t cloud) {
    if (cloud) {
        m_TransferSet.m_strProjectId = m_strProjectId;
        m_TransferSet.m_strModelID = m_strTargetModelID;
        m_TransferSet.m_bCloudDb = 1;
    } else {
        m_TransferSet.m_strProjectId = m_strPkgProjectId;
        m_TransferSet.m_strModelID = m_strPkgModelID;
        m_TransferSet.m_bCloudDb = 0;
    }
    return 1;
}

int32_t CModel_UpLoad::UploadTables() {
    struct TableStep {
        const char* text;
        int32_t (CTableSet::*read)(std::string, int32_t);
        int32_t (CTableSet::*write)(std::string, int32_t);
        // Handed to the write alone; reads get an empty condition. The property step is the one
        // that narrows its write, to the target model's rows with PropFrom other than 1.
        std::string writeCondition;
    };
    const TableStep steps[] = {
        {"正在上载“实体类型”数据...", &CTableSet::ReadRkSn_Model_EntType, &CTableSet::WriteRkSn_Model_EntType, ""},
        {"正在上载“构件分类”数据...", &CTableSet::ReadRkSn_Model_GouJianClass, &CTableSet::WriteRkSn_Model_GouJianClass,
         ""},
        {"正在上载“构件”数据...", &CTableSet::ReadRkSn_Model_GouJian, &CTableSet::WriteRkSn_Model_GouJian, ""},
        {"正在上载“属性”数据...", &CTableSet::ReadRkSn_Prop, &CTableSet::WriteRkSn_Prop,
         "ModelID = " + rkSnSqlText(m_strTargetModelID) + " and PropFrom <> 1"},
    };
    const int32_t total = static_cast<int32_t>(std::size(steps));
    for (int32_t i = 0; i < total; ++i) {
        const TableStep& step = steps[i];
        ProgressStep(step.text, total, i);
        // The previous pass left the set on the cloud side. Without this switch the second and
        // later tables would be read from the cloud instead of the package.
        SwitchTransferSet(0);
        if (!(m_TransferSet.*step.read)("", 1)) return 0;
        SwitchTransferSet(1);
        if (!(m_TransferSet.*step.write)(step.writeCondition, 1)) return 0;
    }
    return 1;
}

int32_t CModel_UpLoad::UploadTaskDoc(const std::string& modelId, const std::string& taskId,
                                     const std::string& localPath, std::string& docId) {
    docId.clear();
    LocalFileStatus status;
    if (!checkTaskFile(localPath, status)) return 0;
    RkSn_ModelRec model{};
    if (!readServerModel(modelId, model)) return 0;
    // Kept apart from docId until the row is stored, so each failure below leaves the caller's id
    // empty.
    const std::string newDocId = m_IdSet.NewItemID();
    const std::string serverPath = taskDocServerPath(GetInfoText(model.ProjectId), modelId, newDocId);
    // The file goes up before the row is made, so no row is written for a document whose transfer
    // failed.
    if (!UploadFileToServer(localPath, serverPath)) {
        showUploadMessage("上载文件" + localPath + "失败!");
        return 0;
    }
    RkSn_SG_TaskDocRec row{};
    SetInfoText(row.ItemID, m_IdSet.NewItemID());
    SetInfoText(row.ModelID, modelId);
    // TSKD_ID is the id that names the server file and goes back to the caller; ItemID identifies
    // just the row.
    SetInfoText(row.TSKD_ID, newDocId);
    SetInfoText(row.TSK_ID, taskId);
    SetInfoText(row.TSKD_FileName, GetFileName(localPath));
    SetInfoText(row.TSKD_FileExt, GetFileExtLower(localPath));
    row.TSKD_FileLen = static_cast<double>(status.nFileLen);
    row.TSKD_UpTime = -1;
    SetInfoText(row.TSKD_UpUserName, g_strUserName);
    SetInfoText(row.TSKD_FilePath, serverPath);
    if (!CloudDb::InsertOneRkSn_SG_TaskDoc(&row)) {
        showUploadMessage("新建任务文档记录失败!");
        return 0;
    }
    docId = newDocId;
    return 1;
}

int32_t CModel_UpLoad::DeleteTaskDoc(const std::string& modelId, const std::string& /*taskId*/,
                                     const std::string& docId) {
    RkSn_ModelRec model{};
    if (!readServerModel(modelId, model)) return 0;
    // The result is not checked, so a document whose server file is already gone can still have
    // its row removed.
    DeleteFileOnServer(taskDocServerPath(GetInfoText(model.ProjectId), modelId, docId));
    if (!CloudDb::DelRkSn_SG_TaskDocByCnd("ModelID=" + rkSnSqlText(modelId) + " and TSKD_ID=" + rkSnSqlText(docId))) {
        showUploadMessage("删除任务文档记录失败!");
        return 0;
    }
    return 1;
}

int32_t CModel_UpLoad::UploadTaskModel(const std::string& modelId, const std::string& taskId,
                                       const std::string& modelFilePath, const std::string& snapFilePath) {
    RkSn_SG_TaskRec task{};
    // The task is looked up before any transfer, so an unknown task id fails without leaving files
    // on the server.
    if (!CloudDb::GetTopRkSn_SG_TaskByCnd("TSK_ID=" + rkSnSqlText(taskId), &task)) {
        showUploadMessage("找不到TskID=" + taskId + "的施工任务信息!");
        return 0;
    }
    RkSn_ModelRec model{};
    if (!readServerModel(modelId, model)) return 0;
    const std::string projectId = GetInfoText(model.ProjectId);
    std::string modelServerPath;
    double modelLength = 0;
    const int32_t modelResult =
        UploadTaskModelFile(modelId, projectId, taskId, modelFilePath, 0, modelServerPath, modelLength);
    std::string snapServerPath;
    double snapLength = 0;
    int32_t snapResult = 0;
    if (!snapFilePath.empty()) {
        snapResult = UploadTaskModelFile(modelId, projectId, taskId, snapFilePath, 1, snapServerPath, snapLength);
    }
    // The snapshot has been tried by now even if the model file failed, so the user sees the
    // messages for both. The model file alone decides whether the task row is touched.
    if (modelResult != 1) return 0;
    SetInfoText(task.ModelFilePath, modelServerPath);
    // The extension arrives in lower case, so both .ive and .IVE give 1; any other extension gives
    // 0.
    task.ModelType = GetFileExtLower(modelFilePath) == "ive" ? 1 : 0;
    task.ModelFileLen = modelLength;
    // A missing or failed snapshot counts as length 0 and does not fail the upload.
    task.SnapFileLen = snapResult == 1 ? snapLength : 0;
    // The files are on the server now; a task row that does not name them
    // leaves the model unlinked, so a failed update fails the upload.
    if (!CloudDb::UpdateOneRkSn_SG_Task(&task, "ModelFilePath,ModelType,ModelFileLen,SnapFileLen")) {
        showUploadMessage("更新施工任务的模型文件信息失败!");
        return 0;
    }
    // SnapFilePath has its own update so that the column is written just when a new snapshot is on
    // the server.
    if (snapResult == 1) {
        SetInfoText(task.SnapFilePath, snapServerPath);
        if (!CloudDb::UpdateOneRkSn_SG_Task(&task, "SnapFilePath")) {
            showUploadMessage("更新施工任务的快照文件信息失败!");
            return 0;
        }
    }
    return 1;
}

int32_t CModel_UpLoad::UploadTaskModelFile(const std::string& modelId, const std::string& projectId,
                                           const std::string& taskId, const std::string& localPath,
                                           int32_t fileType, std::string& serverPath, double& length) {
    serverPath.clear();
    LocalFileStatus status;
    if (!checkTaskFile(localPath, status)) return 0;
    length = static_cast<double>(status.nFileLen);
    // The path and length are set before the transfer, so after a result of 0 they may hold values
    // for a file that did not arrive. Callers must go by the result.
    serverPath = taskModelServerPath(projectId, modelId, fileType, taskId);
    if (!UploadFileToServer(localPath, serverPath)) {
        showUploadMessage("上载文件" + localPath + "失败!");
        return 0;
    }
    return 1;
}

int32_t UpLoadModelFromPubFile(void* parent, const RkSn_ModelRec& model) {
    CModel_UpLoad upload;
    upload.m_strProjectId = GetInfoText(model.ProjectId);
    upload.m_strModelID = GetInfoText(model.ModelID);
    CDataCfgIni settings;
    std::string remembered;
    settings.ReadString("PubFile", remembered);
    const std::string chosen = ChooseFileDialog(parent, remembered, kPubFileFilter, 1);
    if (chosen.empty()) return 0;
    // Stored before the upload starts, so the dialog opens at this file next time even if the
    // upload fails.
    settings.WriteString("PubFile", chosen);
    upload.m_strPubFile = chosen;
    // Created after the file dialog has closed. It lasts until the upload has returned, so the
    // window is enabled again on success and failure alike.
    DisabledWindow disabled(parent);
    return upload.UploadFromPubFile();
}

int32_t UpLoadOneTaskDoc(const std::string& modelId, const std::string& taskId, const std::string& localPath,
                         std::string& docId) {
    CModel_UpLoad upload;
    // The project id is not set on this object; the task operations take it from the model's
    // server row.
    upload.m_bShowProgress = 0;
    return upload.UploadTaskDoc(modelId, taskId, localPath, docId);
}

int32_t DeleteOneTaskDoc(const std::string& modelId, const std::string& taskId, const std::string& docId) {
    CModel_UpLoad upload;
    upload.m_bShowProgress = 0;
    return upload.DeleteTaskDoc(modelId, taskId, docId);
}

// The task row must exist already: this updates it and does not make one.
int32_t UpLoadOneTaskModelFile(const std::string& modelId, const std::string& taskId,
                               const std::string& modelFilePath, const std::string& snapFilePath) {
    CModel_UpLoad upload;
    upload.m_bShowProgress = 0;
    return upload.UploadTaskModel(modelId, taskId, modelFilePath, snapFilePath);
}
