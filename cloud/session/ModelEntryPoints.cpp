/*
 * Exposes the model, task document and monitoring operations as C functions for callers that use
 * UTF-16 text and wide records. Each export runs its body through guardedExport, converts incoming
 * text to GBK, calls the matching session function and returns an int32_t. Data going back is
 * converted to UTF-16 or to a wide record, and null output pointers are checked before they are
 * written. Login is tested only in the exports that do so themselves.
 */
#include "cloud/session/ModelEntryPoints.h"

#include "cloud/session/ExportCall.h"
#include "cloud/session/Login.h"
#include "cloud/session/ManagementDialogs.h"
#include "cloud/session/ModelDownload.h"
#include "cloud/session/ModelUpload.h"
#include "cloud/session/Session.h"
#include "cloud/tables/RkSnConversions.h"
#include "platform/os/Prompt.h"

#include <algorithm>

namespace {

// Units the id buffer of _UpLoadOneTaskDoc and the name buffer of
// _GetMonitorTypeName hold at least, the terminating zero included.
constexpr std::size_t kIdBufferUnits = 51;
constexpr std::size_t kItemNameBufferUnits = 11;

// Writes `gbk` as UTF-16 into a caller's buffer of `units`, cut to fit,
// zero-terminated.
void copyToUtf16Buffer(const std::string& gbk, char16_t* buffer, std::size_t units) {
    // Converted before it is cut, so the limit counts UTF-16 units and not GBK bytes: ten two-byte
    // characters take 20 bytes but only 10 units.
    std::u16string text = platform::gbkToUtf16(gbk);
    // `units` must be at least 1, or the unsigned subtraction wraps round. With 51 units, a text
    // of 60 is cut to 50 and the zero goes to index 50.
    if (text.size() > units - 1) text.resize(units - 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
}

}  // namespace

extern "C" int32_t _OpenModel(RkSn_ModelRecW* model) {
    return guardedExport([&] {
        // Login comes first, then the work path, so that the user is not asked to choose a model
        // that could not be stored anywhere.
        if (!EnsureLogin()) return 0;
        if (g_strWorkPath.empty()) {
            platform::messageBoxGbk("请先设置工作路径!", "Sitevault", platform::MB_OK);
            return 0;
        }
        RkSn_ModelRec chosen{};
        // A cancelled choice, or a library without the model dialog, ends here with 0 and leaves
        // `model` as it was.
        if (!ChooseModel(nullptr, g_strProjectId, chosen)) return 0;
        const int32_t result = DownloadModelToFolder(g_strWorkPath, chosen);
        // The chosen record goes back even when the download failed; the return value alone tells
        // whether the files arrived.
        if (model) RkSn_ModelRecToW(&chosen, model);
        return result;
    });
}

extern "C" int32_t _UpLoadOneTaskDoc(const char16_t* modelId, const char16_t* taskId, const char16_t* localPath,
                                     char16_t* docId) {
    return guardedExport([&] {
        std::string newDocId;
        const int32_t result = UpLoadOneTaskDoc(exportTextToGbk(modelId), exportTextToGbk(taskId),
                                                exportTextToGbk(localPath), newDocId);
        // Written whatever the result, so a buffer that was passed in holds a terminated text
        // after a failed upload too. Null is allowed when the caller does not need the id.
        if (docId) copyToUtf16Buffer(newDocId, docId, kIdBufferUnits);
        return result;
    });
}

extern "C" int32_t _DownloadOneTaskDoc(const char16_t* modelId, const char16_t* taskId, const char16_t* localPath,
                                       const char16_t* docId) {
    return guardedExport([&] {
        return DownloadOneTaskDoc(exportTextToGbk(modelId), exportTextToGbk(taskId), exportTextToGbk(localPath),
                                  exportTextToGbk(docId));
    });
}

extern "C" int32_t _DeleteOneTaskDoc(const char16_t* modelId, const char16_t* taskId, const char16_t* docId) {
    return guardedExport([&] {
        return DeleteOneTaskDoc(exportTextToGbk(modelId), exportTextToGbk(taskId), exportTextToGbk(docId));
    });
}

extern "C" int32_t _DownloadTaskWorkAttach(const char16_t* modelId, const char16_t* attachId,
                                           const char16_t* localPath, int32_t which) {
    return guardedExport([&] {
        // Answers 0 without a message when nobody is logged in, whereas _OpenModel goes through
        // EnsureLogin.
        if (!g_bLoggedIn) return 0;
        return DownloadOneTaskWorkAttach(exportTextToGbk(modelId), exportTextToGbk(attachId),
                                         exportTextToGbk(localPath), which);
    });
}

extern "C" int32_t _UpLoadOneTaskModelFile(const char16_t* modelId, const char16_t* taskId,
                                           const char16_t* modelFilePath, const char16_t* snapFilePath) {
    return guardedExport([&] {
        return UpLoadOneTaskModelFile(exportTextToGbk(modelId), exportTextToGbk(taskId),
                                      exportTextToGbk(modelFilePath), exportTextToGbk(snapFilePath));
    });
}

extern "C" int32_t _InputMonitorPara(void* owner, int32_t isNew, const char16_t* modelId, RkSn_MonitorRecW* point) {
    return guardedExport([&] {
        // The record is both input and output, so a null pointer is refused before the conversion
        // reads it.
        if (!point) return 0;
        RkSn_MonitorRec narrow{};
        // The caller's values are handed to the dialog for a new point as well, whatever `isNew`
        // says.
        RkSn_MonitorRecFromW(point, &narrow);
        const int32_t result = EditMonitorPoint(owner, isNew, narrow, exportTextToGbk(modelId));
        // Only confirmed values go back: the round trip through GBK would
        // change a text the user did not touch.
        if (result == 1) RkSn_MonitorRecToW(&narrow, point);
        return result;
    });
}

extern "C" int32_t _GetMonitorTypeName(int32_t code, char16_t* name) {
    return guardedExport([&] {
        const std::string found = GetMonitorItemName(code);
        // An unknown code, a missing dialog entry and a null buffer all give 0, and the buffer is
        // not written; callers must not read it unless the result is 1.
        if (found.empty() || !name) return 0;
        // Item names are cut to 10 units, so the caller needs room for 11 with the terminating
        // zero.
        copyToUtf16Buffer(found, name, kItemNameBufferUnits);
        return 1;
    });
}

extern "C" int32_t _ShowMonitorCurve(const char16_t* modelId, const char16_t* monId) {
    // The dialog's answer is passed on unchanged; 0 also stands for a library in which the curve
    // dialog's entry is empty.
    return guardedExport(
        [&] { return ShowMonitorCurveDialog(exportTextToGbk(modelId), exportTextToGbk(monId)); });
}
