/*
 * Binds the shared table-set operations to the local database, which the leading false in State
 * selects, and adds opening, closing and emptying that database. The operations on single tables
 * come from the included text, expanded for the class that RKSN_TABLE_SET names.
 */
#include "cloud/datasets/LocalTableSet.h"

#include "cloud/localdb/LocalDbTable.h"

namespace {

// The tables that EmptyLocalTables empties, in the order it empties them.
constexpr RkSnTableId kEmptiedLocalTables[] = {
    RkSnTableId::RkSn_Model,
    RkSnTableId::RkSn_Model_SubModel,
    RkSnTableId::RkSn_Model_Slice,
    RkSnTableId::RkSn_Model_Files,
    RkSnTableId::RkSn_Model_Right,
    RkSnTableId::RkSn_Model_EntType,
    RkSnTableId::RkSn_Model_GouJianClass,
    RkSnTableId::RkSn_Model_GouJian,
    RkSnTableId::RkSn_PorpEx_Define,
    RkSnTableId::RkSn_PropEx_Value,
    RkSnTableId::RkSn_Monitor_Camera,
    RkSnTableId::RkSn_Monitor_Vender,
    RkSnTableId::RkSn_Monitor,
    RkSnTableId::RkSn_Monitor_Time,
    RkSnTableId::RkSn_Monitor_Result,
    RkSnTableId::RkSn_SG_WorkPak,
    RkSnTableId::RkSn_SG_WorkPakGouJian,
    RkSnTableId::RkSn_SG_Team,
    RkSnTableId::RkSn_SG_Task,
    RkSnTableId::RkSn_SG_TaskDoc,
    RkSnTableId::RkSn_SG_TaskWorkInfo,
    RkSnTableId::RkSn_SG_TaskWorkAttach,
    RkSnTableId::RkSn_ProjectUser,
    RkSnTableId::RkSn_Monitor_Project,
};

}  // namespace

CLocalTableSet::CLocalTableSet() = default;

CLocalTableSet::~CLocalTableSet() {
    FreeAll();
    CloseDB();
}

tableset::SetState CLocalTableSet::State() const {
    return {false, m_bShowMsg != 0, m_strProjectId, m_strModelID, m_bStampScope != 0, m_bNewItemID != 0};
}

int32_t CLocalTableSet::OpenDB(std::string name) {
    // Stored before the attempt, so m_strDbName holds the new name even when the opening fails.
    m_strDbName = name;
    return m_opening.Open(m_strDbName, m_bShowMsg != 0);
}

int32_t CLocalTableSet::CloseDB() {
    return m_opening.Close();
}

int32_t CLocalTableSet::EmptyLocalTables() {
    for (RkSnTableId id : kEmptiedLocalTables) {
        // The condition holds for every row. Neither m_strDbName nor m_opening is passed, so the
        // deletes go to the local connection of the process, which OpenDB must have set first.
        LocalDb::DelRowsByCnd(rkSnTable(id), "1=1");
    }
    return 1;
}

#define RKSN_TABLE_SET CLocalTableSet
#include "cloud/tableset/TableSetOperations.inc"
