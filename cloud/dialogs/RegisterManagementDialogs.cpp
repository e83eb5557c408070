/*
 * Connects the dialog implementations to the session layer by filling the table that
 * managementDialogs() returns with one implementation per entry. A file-level object does this
 * from its constructor, so loading the code is enough and no explicit call is needed.
 */
#include "cloud/dialogs/RegisterManagementDialogs.h"

#include "cloud/dialogs/CDlgModelMgr.h"
#include "cloud/dialogs/CDlgMonitor.h"
#include "cloud/dialogs/CDlgMonitorSee.h"
#include "cloud/dialogs/CDlgMonitor_VenderMgr.h"
#include "cloud/dialogs/CDlgProjectMgr.h"
#include "cloud/dialogs/CDlgProjectUserMgr.h"
#include "cloud/dialogs/CDlgSG_TeamMgr.h"
#include "cloud/dialogs/CDlgTest.h"
#include "cloud/dialogs/MonitorItemTable.h"
#include "cloud/session/ManagementDialogs.h"

// Plain assignments into the shared table, so a repeated call overwrites each entry with the same
// function.
void RegisterManagementDialogs() {
    ManagementDialogTable& table = managementDialogs();
    table.RunProjectMgrDialog = RunProjectMgrDialogImpl;
    table.ShowProjectInfo = ShowProjectInfoImpl;
    table.RunSgTeamMgrDialog = RunSgTeamMgrDialogImpl;
    table.RunProjectUserMgrDialog = RunProjectUserMgrDialogImpl;
    table.RunVenderMgrDialog = RunVenderMgrDialogImpl;
    table.EditMonitorPoint = EditMonitorPointImpl;
    table.GetMonitorItemName = GetMonitorItemNameImpl;
    table.RunModelMgrDialog = RunModelMgrDialogImpl;
    table.ChooseModel = ChooseModelImpl;
    table.ShowMonitorCurveDialog = ShowMonitorCurveDialogImpl;
    table.RunTestDialog = RunTestDialogImpl;
}

namespace {

struct ManagementDialogRegistration {
    ManagementDialogRegistration() { RegisterManagementDialogs(); }
};

// C++ leaves the order of static objects in different source files open, so another static
// initializer can't count on the entries being filled.
const ManagementDialogRegistration s_managementDialogRegistration;

}  // namespace
