#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

// One registered subsystem of the collaboration platform.
struct SysRegEntry {
    std::string m_strName;  // GBK
    int32_t m_nId = 0;      // the entry's number, counted from 1
};

// The subsystems of the collaboration platform, as the subsystem registry
// "RkSysReg.ini" in the host program's folder lists them (section "System":
// "NumSys" and "Sys1" to "Sys32"). Without a registry the five built-in
// subsystems stand.
class SysRegTable {
public:
    static constexpr int32_t kMaxSystems = 32;

    // The built-in table: 系统管理, 设计资源管理, 打印管理, 协同管理 and
    // 查询统计 with the ids 1 to 5.
    SysRegTable();

    // Fills the table from the registry file (any form CIniStore reads): 1
    // when it was read, else 0 with the table as it was. A missing "NumSys"
    // registers no subsystem, a value above 32 counts 32, a missing name is
    // "---".
    int Load(const std::filesystem::path& path);

    // The name of the subsystem a CoManager.RightType value stands for (the
    // entry rightType + 1 when it is in use), else the value as decimal text.
    std::string NameOf(int32_t rightType) const;

    // The number of entries in use (below 1: none registered).
    int32_t Count() const { return m_nCount; }
    // Entry `id` (1 to 32).
    const SysRegEntry& Entry(int32_t id) const { return m_entries.at(static_cast<std::size_t>(id - 1)); }

private:
    int32_t m_nCount;
    std::array<SysRegEntry, kMaxSystems> m_entries;
};
