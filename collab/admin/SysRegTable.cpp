/*
 * Keeps a fixed table of 32 numbered entries, filled first with the built-in names and then, when
 * a registry can be read, from that file. The count decides which entries are in use.
 */
#include "collab/admin/SysRegTable.h"

#include "collab/admin/CIniStore.h"
#include "platform/os/DecimalText.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* kBuiltInSystems[] = {"系统管理", "设计资源管理", "打印管理", "协同管理", "查询统计"};

}  // namespace

SysRegTable::SysRegTable() : m_nCount(static_cast<int32_t>(std::size(kBuiltInSystems))) {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i].m_nId = static_cast<int32_t>(i + 1);
        if (i < std::size(kBuiltInSystems)) m_entries[i].m_strName = kBuiltInSystems[i];
    }
}

int SysRegTable::Load(const std::filesystem::path& path) {
    CIniStore store;
    if (store.Load(path) == CIniStore::kNotRead) return 0;
    // Only the top is clamped: 40 becomes 32, while 0 or less skips the loop. Entries past the new
    // count keep their old names.
    m_nCount = std::min(platform::readDecimalInt(store.GetValue("System", "NumSys", "0")), kMaxSystems);
    for (int32_t i = 1; i <= m_nCount; ++i)
        m_entries[static_cast<std::size_t>(i - 1)].m_strName =
            store.GetValue("System", "Sys" + std::to_string(i), "---");
    return 1;
}

std::string SysRegTable::NameOf(int32_t rightType) const {
    // The value counts from 0, ids from 1: with the built-in table, 3 gives the name of id 4 and 5
    // gives "5".
    if (rightType >= 0 && rightType < m_nCount) return m_entries[static_cast<std::size_t>(rightType)].m_strName;
    return std::to_string(rightType);
}
