#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "cloud/session/ModelDataMgr.h"
#include "cloud/tableset/TableSet.h"

#include <cstdint>
#include <string>
#include <vector>

class CPubPackage;
struct SubModelInfo;

// Brings a server model up to date with a publish package: uploads the
// package's new or changed files (compared by length and file id) with one
// RkSn_Model_Files row per file and one RkSn_Model_Slice row per slice,
// removes the slices the package no longer has, raises the model's version,
// synchronises the package database and replaces the model's entity-type,
// component-class, component and property rows in the cloud database by the
// package's. It also carries the construction-task document and task model
// uploads. Server files lie at "QSN\<project>\<model>\Model\<type>\<file
// id>.dat" (type 0 model file, 1 thumbnail, 2 slice). Every failure shows its
// message box and answers 0; what went up before stays. Texts are GBK.
// User-interface thread only.
class CModel_UpLoad : public CModelDataMgr {
public:
    CModel_UpLoad();

    // The whole upload of the package m_strPubFile to the model of the base:
    // 1 when it ran to its summary, 0 when the user declined the overwrite
    // question or a step failed.
    int32_t UploadFromPubFile();
    // The main model's files, then its row's version: 1 or 0.
    int32_t UploadMainModel(CPubPackage& package);
    // Each sub-model of the package: its RkSn_Model_SubModel row (made when
    // missing), its files, then its row's version: 1 or 0.
    int32_t UploadSubModels(CPubPackage& package);
    // The files of one package entry stored under `ownerId`: its slices (and
    // removal of the whole-model file) or its model file (and removal of
    // every slice), then its thumbnail. `anyUploaded` becomes 1 when a file
    // went up. 1 or 0.
    int32_t UploadModelFiles(const std::string& ownerId, const std::string& hvpFileId, const std::string& snapFileId,
                             CPubPackage& package, const SubModelInfo& entry, int32_t& anyUploaded);
    // Sends one local file unless its row says the server holds the same
    // bytes; a zero-length file is skipped. 1 or 0.
    int32_t UploadFile(CPubPackage& package, const std::string& modelId, const std::string& fileId, int32_t fileType,
                       const std::string& localPath, const std::string& fileName, int32_t& anyUploaded);
    // Finds or makes the slice row of `sliceName`: 1 with `slice` filled, or 0.
    int32_t EnsureSliceRecord(const std::string& modelId, const std::string& ownerId, const std::string& sliceName,
                              RkSn_Model_SliceRec& slice);
    // Removes the owner's slice rows whose SliceID is not kept, with their
    // server files. Always 1.
    int32_t RemoveStaleSlices(const std::string& ownerId, const std::vector<std::string>& keepSliceIds);
    // Deletes the server file of the file row with that id: 1 when deleted,
    // 0 when no row holds the id or the delete failed.
    int32_t DeleteServerFileByFileID(const std::string& fileId);
    // Synchronises and opens the package database for the table copy: 1 or 0.
    int32_t OpenPackageDb(CPubPackage& package);
    // Points the transfer set at the cloud target (cloud not 0) or at the
    // package database's rows. Always 1.
    int32_t SwitchTransferSet(int32_t cloud);
    // Copies the four component tables from the package to the cloud: 1, or
    // 0 after the table set's message naming the table that failed.
    int32_t UploadTables();

    // Uploads a task document: 1 with the new document id in `docId` (empty
    // on failure), or 0.
    int32_t UploadTaskDoc(const std::string& modelId, const std::string& taskId, const std::string& localPath,
                          std::string& docId);
    // Deletes a task document's server file and its row (by model and
    // document id only). 1 or 0.
    int32_t DeleteTaskDoc(const std::string& modelId, const std::string& taskId, const std::string& docId);
    // Uploads a task's model file and, when `snapFilePath` is not empty, its
    // snapshot, then records both in the task row. 1 or 0.
    int32_t UploadTaskModel(const std::string& modelId, const std::string& taskId, const std::string& modelFilePath,
                            const std::string& snapFilePath);
    // Uploads one task model file (type 0 model, 1 snapshot): 1 with its
    // server path and length, or 0.
    int32_t UploadTaskModelFile(const std::string& modelId, const std::string& projectId, const std::string& taskId,
                                const std::string& localPath, int32_t fileType, std::string& serverPath,
                                double& length);

    CTableSet m_TransferSet;
    std::string m_strTargetModelID;
    std::string m_strPkgProjectId;
    std::string m_strPkgModelID;
    std::string m_strPubFile;
    RkSn_ModelRec m_ModelRec;
};

// The management dialog's upload entry: asks for the package's control file
// "pubinfo.ini" (starting at the one chosen last), remembers the choice and
// uploads the package to `model` with `parent` disabled meanwhile. 1 when the
// upload ran to its summary; 0 when cancelled or failed.
int32_t UpLoadModelFromPubFile(void* parent, const RkSn_ModelRec& model);

// The task transfers' upload entries: each runs one operation of a fresh
// CModel_UpLoad. `taskId` of DeleteOneTaskDoc is not used.
int32_t UpLoadOneTaskDoc(const std::string& modelId, const std::string& taskId, const std::string& localPath,
                         std::string& docId);
int32_t DeleteOneTaskDoc(const std::string& modelId, const std::string& taskId, const std::string& docId);
int32_t UpLoadOneTaskModelFile(const std::string& modelId, const std::string& taskId,
                               const std::string& modelFilePath, const std::string& snapFilePath);
