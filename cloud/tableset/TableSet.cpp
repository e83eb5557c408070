#include "cloud/tableset/TableSet.h"

#include "cloud/localdb/LocalDbAccess.h"

CTableSet::CTableSet() = default;

CTableSet::~CTableSet() {
    FreeAll();
    CloseDB();
}

tableset::SetState CTableSet::State() const {
    return {m_bCloudDb != 0, m_bShowMsg != 0, m_strProjectId, m_strModelID, m_bStampScope != 0, m_bNewItemID != 0};
}

std::string CTableSet::NewItemID() {
    return tableset::NewItemID();
}

int32_t CTableSet::OpenDB(std::string name) {
    m_strDbName = name;
    if (g_localData.OpenDB(m_strDbName) != LocalDB::eOk) {
        if (m_bShowMsg) {
            tableset::ShowSetMessage("打开数据库" + name + "时发生错误");
        }
        return 0;
    }
    CloseDB();
    m_strOpenedDb = m_strDbName;
    m_bOpenedDb = true;
    LocalDb::SetDbName(m_strDbName);
    return 1;
}

int32_t CTableSet::CloseDB() {
    if (!m_bOpenedDb) {
        return 1;
    }
    m_bOpenedDb = false;
    return g_localData.CloseDB(m_strOpenedDb) == LocalDB::eOk ? 1 : 0;
}

#define RKSN_SET_READ(T, S, Key, Label)                                                               \
    int32_t CTableSet::Read##T(std::string cnd, int32_t scope) {                                      \
        return tableset::ReadRows(State(), tableset::SetScope::S, Label, cnd, scope, m_n##T, m_p##T); \
    }                                                                                                 \
    int32_t CTableSet::Free##T() {                                                                    \
        return tableset::FreeRows(m_n##T, m_p##T);                                                    \
    }                                                                                                 \
    int32_t CTableSet::Alloc##T(int32_t n) {                                                          \
        return tableset::AllocRows(n, m_n##T, m_p##T);                                                \
    }
#define RKSN_SET_FIND_Text(T, Key)                                  \
    T##Rec* CTableSet::Find##T(std::string key) {                   \
        return tableset::FindRow(m_p##T, m_n##T, #Key, std::string_view(key)); \
    }
#define RKSN_SET_FIND_Int(T, Key)                  \
    T##Rec* CTableSet::Find##T(int32_t key) {      \
        return tableset::FindRow(m_p##T, m_n##T, #Key, key); \
    }
#define RKSN_SET_TABLE(T, S, KeyKind, Key, Label)                                                      \
    RKSN_SET_READ(T, S, Key, Label)                                                                    \
    RKSN_SET_FIND_##KeyKind(T, Key)                                                                    \
    int32_t CTableSet::Write##T(std::string cnd, int32_t deleteFirst) {                                \
        return tableset::WriteRows(State(), rkSnTableOf<T##Rec>(), tableset::SetScope::S, Label, cnd,  \
                                   deleteFirst, m_n##T, m_p##T);                                       \
    }
#define RKSN_SET_VIEW(T, S, KeyKind, Key, Label) \
    RKSN_SET_READ(T, S, Key, Label)              \
    RKSN_SET_FIND_##KeyKind(T, Key)
#include "cloud/tableset/TableSetTables.def"
#undef RKSN_SET_READ
#undef RKSN_SET_FIND_Text
#undef RKSN_SET_FIND_Int

int32_t CTableSet::ReadRkSn_DbVersion(std::string cnd, int32_t scope) {
    return tableset::ReadVersion(State(), cnd, scope, m_DbVersion);
}

int32_t CTableSet::WriteRkSn_DbVersion(std::string cnd, int32_t /*deleteFirst*/) {
    return tableset::WriteVersion(State(), cnd, m_DbVersion);
}

int32_t CTableSet::FreeAll() {
#define RKSN_SET_TABLE(T, S, KeyKind, Key, Label) Free##T();
#define RKSN_SET_VIEW(T, S, KeyKind, Key, Label) Free##T();
#include "cloud/tableset/TableSetTables.def"
    return 1;
}
