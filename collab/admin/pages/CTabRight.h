#pragma once

#include "tablekit/easytable/CEasyTableWnd.h"

#include <cstdint>

class FuncCatalog;
class SysRegTable;

// The rights table of the rights dialog: one row per function of the
// current subsystem (number, name, granted check, description), each
// followed by a row per sub-function. Checks are bound to the catalogue's
// granted flags; changing a function's check rebuilds the table, and a
// function not granted has its sub-functions cleared at the rebuild.
class CTabRight : public tablekit::CEasyTableWnd {
public:
    // Borrowed; set before the table is made.
    SysRegTable* m_pSysReg = nullptr;
    FuncCatalog* m_pCatalog = nullptr;
    int32_t m_nSubsystemId = 1;

    int FillTable() override;
    // Sets the granted flag of every function and sub-function of the
    // current subsystem, then redraws the table.
    void SetAllGranted(int32_t flag);
};
