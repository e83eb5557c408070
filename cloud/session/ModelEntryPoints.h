#pragma once

#include "cloud/SitevaultExport.h"
#include "cloud/tables/RkSnWideRecords.h"

#include <cstdint>

// The exports through which other programs open a published model into
// their work folder, move construction-task documents, site attachments and
// task models, and use the monitoring dialogs. Texts are zero-terminated
// UTF-16 (null: empty), converted to GBK for the work. Results: 1 success,
// 0 failure or cancellation; failures have shown their messages.

extern "C" {

// Logs in when needed, lets the user choose a model of the current project
// and downloads it below the work folder into a folder named by its ModelID;
// `model` receives the chosen row (also when the download failed) and is
// untouched when nothing was chosen. Without a work folder: "请先设置工作路径!"
// and 0.
SITEVAULT_API int32_t _OpenModel(RkSn_ModelRecW* model);

// Uploads a task document; `docId` (at least 51 units) receives its new id,
// the empty text when the upload failed.
SITEVAULT_API int32_t _UpLoadOneTaskDoc(const char16_t* modelId, const char16_t* taskId, const char16_t* localPath,
                                        char16_t* docId);
SITEVAULT_API int32_t _DownloadOneTaskDoc(const char16_t* modelId, const char16_t* taskId,
                                          const char16_t* localPath, const char16_t* docId);
SITEVAULT_API int32_t _DeleteOneTaskDoc(const char16_t* modelId, const char16_t* taskId, const char16_t* docId);
// 0 at once, silently, before any login; `which` 0 the attachment, else its snapshot.
SITEVAULT_API int32_t _DownloadTaskWorkAttach(const char16_t* modelId, const char16_t* attachId,
                                              const char16_t* localPath, int32_t which);
// `snapFilePath` may be empty.
SITEVAULT_API int32_t _UpLoadOneTaskModelFile(const char16_t* modelId, const char16_t* taskId,
                                              const char16_t* modelFilePath, const char16_t* snapFilePath);

// The monitoring-point input dialog (owner: a QWidget or null): the edited
// values replace `point` on OK; on cancel `point` is left as it was.
SITEVAULT_API int32_t _InputMonitorPara(void* owner, int32_t isNew, const char16_t* modelId,
                                        RkSn_MonitorRecW* point);
// Writes the name of the monitoring item `code` into `name` (at least 11
// units) and answers 1; 0 with `name` untouched for an unknown code.
SITEVAULT_API int32_t _GetMonitorTypeName(int32_t code, char16_t* name);
// The curve dialog of one monitoring point of a model.
SITEVAULT_API int32_t _ShowMonitorCurve(const char16_t* modelId, const char16_t* monId);

}
