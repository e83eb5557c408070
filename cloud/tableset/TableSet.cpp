/*
 * Ties a table set's lifetime to its rows and its local database opening.
 */
#include "cloud/tableset/TableSet.h"

CTableSet::CTableSet() = default;

// The result of the close is dropped, as a destructor cannot return it.
CTableSet::~CTableSet() {
    FreeAll();
    CloseDB();
}

tableset::SetState CTableSet::State() const {
    return {m_bCloudDb != 0, m_bShowMsg != 0, m_strProjectId, m_strModelID, m_bStampScope != 0, m_bNewItemID != 0};
}

int32_t CTableSet::OpenDB(std::string name) {
    m_strDbName = name;
    return m_opening.Open(m_strDbName, m_bShowMsg != 0);
}

int32_t CTableSet::CloseDB() {
    return m_opening.Close();
}

#define RKSN_TABLE_SET CTableSet
#include "cloud/tableset/TableSetOperations.inc"
