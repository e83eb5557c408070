#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "cloud/session/ModelDataMgr.h"
#include "cloud/tableset/TableSet.h"

#include <cstdint>
#include <string>

// A downloaded model's version file "local.ver": one section per file id with
// the "Version" and "CRC" of the file row when the file was last fetched.
class CLocalVerFile {
public:
    // Sets the file's path. 1.
    int32_t SetPath(const std::string& path);
    // 0 when no path is set, else 1 (also when the file cannot be written).
    int32_t WriteVersion(const std::string& fileId, int32_t version, const std::string& crc);
    // Version 0 and CRC "" when missing. 0 when no path is set, else 1.
    int32_t ReadVersion(const std::string& fileId, int32_t& version, std::string& crc);

    std::string m_strPath;
};

// Brings a server model into a local folder: "<folder><ModelID>/" receives
// its thumbnail and its whole-model file or all of its slice files, under the
// names of their file rows, and "local.ver" records what was fetched, so that
// a file whose length, version and CRC text still agree is not fetched again.
// Names from the server become local paths only when they are plain relative
// paths (JoinServerName); any other is refused with "下载文件…失败!". It also
// carries the task document and site attachment downloads. Texts are GBK.
// User-interface thread only.
class CModel_DownLoad : public CModelDataMgr {
public:
    CModel_DownLoad();

    // Downloads the base's model into "<folder><ModelID>/": 1 or 0.
    int32_t DownloadModel(const std::string& folder);
    // Reads the model row and points the version file into `modelFolder`: 1 or 0.
    int32_t LoadModelInfo(const std::string& modelFolder);
    // The thumbnail (its failure does not stop), then the model file or every
    // slice file: 1 or 0.
    int32_t DownloadModelFiles(const std::string& modelFolder);
    // Fetches the file of `fileId` into the model folder when it is missing
    // or differs from its row: 1 (`changed` 1 when fetched; also 1 for a file
    // id without a row), or 0 after "下载文件…失败!".
    int32_t DownloadFileIfChanged(const std::string& fileId, const std::string& modelFolder, int32_t& changed,
                                  std::string& localPath);
    // Fetches the file of `fileId` to `localPath` without comparing: 1 (`done`
    // 1 when fetched; also 1 for a file id without a row), or 0.
    int32_t DownloadFile(const std::string& fileId, const std::string& localPath, int32_t& done);
    // A model's thumbnail as "<folder><fileId>.bmp": `path` receives the
    // path; 1 or 0. A file id that is not one plain name is refused.
    int32_t DownloadSnapBmp(const std::string& folder, const std::string& fileId, std::string& path);

    // A task document of a task of the model to `localPath`: 1 or 0.
    int32_t DownloadTaskDoc(const std::string& modelId, const std::string& taskId, const std::string& localPath,
                            const std::string& docId);
    // A site attachment (`which` 0) or its snapshot (any other) to `localPath`: 1 or 0.
    int32_t DownloadTaskWorkAttach(const std::string& modelId, const std::string& attachId,
                                   const std::string& localPath, int32_t which);

    CTableSet m_TransferSet;
    RkSn_ModelRec m_ModelRec;
    CLocalVerFile m_LocalVer;
};

// The download entry: downloads `model` into "<folder><ModelID>/". 1 or 0.
int32_t DownloadModelToFolder(const std::string& folder, const RkSn_ModelRec& model);

// The task transfers' download entries: each runs one operation of a fresh
// CModel_DownLoad.
int32_t DownloadOneTaskDoc(const std::string& modelId, const std::string& taskId, const std::string& localPath,
                           const std::string& docId);
int32_t DownloadOneTaskWorkAttach(const std::string& modelId, const std::string& attachId,
                                  const std::string& localPath, int32_t which);
