#pragma once

// Puts the run functions of the management dialogs into the session's
// table (managementDialogs()). Runs when the library is loaded; callable
// again, with the same result.
void RegisterManagementDialogs();
