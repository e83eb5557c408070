#pragma once

#include "cloud/schema/RkSnRecords.h"

#include <cstdint>
#include <string>

// The management and monitoring dialogs as the session reaches them. The
// dialogs live in their own part of the library; at start-up that part puts
// its functions into the one table below, and the session's exports and its
// host linker call them through it. An entry left empty answers 0 (the empty
// name for GetMonitorItemName) and writes one log line naming it, so that a
// library built without the dialogs refuses instead of failing. Texts are
// GBK; owners are QWidget pointers or null. User-interface thread only.
struct ManagementDialogTable {
    // The project management dialog; sets the system-administrator flag. 1.
    int32_t (*RunProjectMgrDialog)(void* owner) = nullptr;
    // The project user, model, construction-team and monitoring-source
    // dialogs of one project. 1.
    int32_t (*RunProjectUserMgrDialog)(void* owner, const std::string& projectId) = nullptr;
    int32_t (*RunModelMgrDialog)(void* owner, const std::string& projectId) = nullptr;
    int32_t (*RunSgTeamMgrDialog)(void* owner, const std::string& projectId) = nullptr;
    int32_t (*RunVenderMgrDialog)(void* owner, const std::string& projectId) = nullptr;
    // The project's fields read-only; 0 for an empty id.
    int32_t (*ShowProjectInfo)(void* owner, const std::string& projectId) = nullptr;
    // The internal test dialog.
    int32_t (*RunTestDialog)(void* owner) = nullptr;
    // The model dialog in its mode for choosing a model of the project: 1
    // with the chosen row in `chosen` after OK, else 0 with `chosen` as it was.
    int32_t (*ChooseModel)(void* owner, const std::string& projectId, RkSn_ModelRec& chosen) = nullptr;
    // The monitoring-point input dialog for a new point of the model (isNew
    // not 0) or for `point`: 1 with the edited values in `point` after OK,
    // 0 when cancelled or the model is missing.
    int32_t (*EditMonitorPoint)(void* owner, int32_t isNew, RkSn_MonitorRec& point, const std::string& modelId) =
        nullptr;
    // The name of the monitoring item with that code; "" for an unknown code.
    std::string (*GetMonitorItemName)(int32_t code) = nullptr;
    // The curve dialog of one monitoring point of a model. 1.
    int32_t (*ShowMonitorCurveDialog)(const std::string& modelId, const std::string& monId) = nullptr;
};

// The one table of the library; all entries empty at load.
ManagementDialogTable& managementDialogs();

// Calls the entry through the table, or logs the missing entry and answers
// 0 (GetMonitorItemName: "").
int32_t RunProjectMgrDialog(void* owner);
int32_t RunProjectUserMgrDialog(void* owner, const std::string& projectId);
int32_t RunModelMgrDialog(void* owner, const std::string& projectId);
int32_t RunSgTeamMgrDialog(void* owner, const std::string& projectId);
int32_t RunVenderMgrDialog(void* owner, const std::string& projectId);
int32_t ShowProjectInfo(void* owner, const std::string& projectId);
int32_t RunTestDialog(void* owner);
int32_t ChooseModel(void* owner, const std::string& projectId, RkSn_ModelRec& chosen);
int32_t EditMonitorPoint(void* owner, int32_t isNew, RkSn_MonitorRec& point, const std::string& modelId);
std::string GetMonitorItemName(int32_t code);
int32_t ShowMonitorCurveDialog(const std::string& modelId, const std::string& monId);
