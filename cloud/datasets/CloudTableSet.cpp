/*
 * Binds the shared table-set operations to the cloud database, which the leading true in the state
 * from State selects.
 */
#include "cloud/datasets/CloudTableSet.h"

CCloudTableSet g_tableApiCache;

CCloudTableSet::CCloudTableSet() = default;

CCloudTableSet::~CCloudTableSet() {
    FreeAll();
}

tableset::SetState CCloudTableSet::State() const {
    return {true, m_bShowMsg != 0, m_strProjectId, m_strModelID, m_bStampScope != 0, m_bNewItemID != 0};
}

#define RKSN_TABLE_SET CCloudTableSet
#include "cloud/tableset/TableSetOperations.inc"
