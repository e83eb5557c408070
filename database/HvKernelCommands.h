#pragma once

#include "database/MurovantexExport.h"

// The database library's own text commands, group "HVSDK_KERNEL": new, open,
// close, save, saveas, docinfo, redrawall, EscapeKey, SelectedCmds,
// operView, InsertHvb and SDI.
class MUROVANTEX_API HvKernelCommands {
public:
    // The group's name in the command stack.
    static const wchar_t* const kGroupName;

    // Adds the twelve commands to the registry's "CAD_REGISTERED_COMMANDS"
    // stack; nothing when there is no stack.
    static void registerCommands();
    // Removes the group from that stack, when it exists.
    static void removeCommands();
};
