/*
 * Lets the session open dialogs that live elsewhere in the library without naming their code
 * directly. The dialog functions each read one entry of a shared table and pass it, with a log
 * name and a neutral answer, to callDialogEntry, which calls the entry or logs and returns that
 * answer. A call made before the entries are filled ends like one for a dialog that was left out.
 */
#include "cloud/session/ManagementDialogs.h"

#include <cstdio>
#include <utility>

namespace {

void logMissingDialog(const char* name) {
    std::fprintf(stderr, "Sitevault: %s is not part of this library; nothing is shown\n", name);
}

// Calls `entry` with the arguments, or logs its name and answers `empty`.
template <class Result, class Entry, class... Args>
Result callDialogEntry(Entry entry, const char* name, Result empty, Args&&... args) {
    // Calling through a null function pointer is undefined behaviour, so the test has to come
    // first. `empty` also fixes the return type: a literal 0 makes it int, std::string() makes it
    // a string.
    if (!entry) {
        logMissingDialog(name);
        return empty;
    }
    // Forwarding keeps `chosen` and `point` references to the caller's own records; passed by
    // value, the dialog's edits would be lost.
    return entry(std::forward<Args>(args)...);
}

}  // namespace

ManagementDialogTable& managementDialogs() {
    // Built on the first call, so code that fills entries during static initialisation finds a
    // ready table whatever the order of the source files.
    static ManagementDialogTable table;
    return table;
}

int32_t RunProjectMgrDialog(void* owner) {
    return callDialogEntry(managementDialogs().RunProjectMgrDialog, "RunProjectMgrDialog", 0, owner);
}

int32_t RunProjectUserMgrDialog(void* owner, const std::string& projectId) {
    return callDialogEntry(managementDialogs().RunProjectUserMgrDialog, "RunProjectUserMgrDialog", 0, owner,
                           projectId);
}

int32_t RunModelMgrDialog(void* owner, const std::string& projectId) {
    return callDialogEntry(managementDialogs().RunModelMgrDialog, "RunModelMgrDialog", 0, owner, projectId);
}

int32_t RunSgTeamMgrDialog(void* owner, const std::string& projectId) {
    return callDialogEntry(managementDialogs().RunSgTeamMgrDialog, "RunSgTeamMgrDialog", 0, owner, projectId);
}

int32_t RunVenderMgrDialog(void* owner, const std::string& projectId) {
    return callDialogEntry(managementDialogs().RunVenderMgrDialog, "RunVenderMgrDialog", 0, owner, projectId);
}

int32_t ShowProjectInfo(void* owner, const std::string& projectId) {
    return callDialogEntry(managementDialogs().ShowProjectInfo, "ShowProjectInfo", 0, owner, projectId);
}

int32_t RunTestDialog(void* owner) {
    return callDialogEntry(managementDialogs().RunTestDialog, "RunTestDialog", 0, owner);
}

int32_t ChooseModel(void* owner, const std::string& projectId, RkSn_ModelRec& chosen) {
    // With no entry, `chosen` is not touched, and the log line says "the model dialog" instead of
    // the function's name.
    return callDialogEntry(managementDialogs().ChooseModel, "the model dialog", 0, owner, projectId, chosen);
}

int32_t EditMonitorPoint(void* owner, int32_t isNew, RkSn_MonitorRec& point, const std::string& modelId) {
    return callDialogEntry(managementDialogs().EditMonitorPoint, "EditMonitorPoint", 0, owner, isNew, point,
                           modelId);
}

std::string GetMonitorItemName(int32_t code) {
    return callDialogEntry(managementDialogs().GetMonitorItemName, "GetMonitorItemName", std::string(), code);
}

int32_t ShowMonitorCurveDialog(const std::string& modelId, const std::string& monId) {
    return callDialogEntry(managementDialogs().ShowMonitorCurveDialog, "ShowMonitorCurveDialog", 0, modelId, monId);
}
