#pragma once

#include "collab/admin/FuncRegSubItem.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One function of one subsystem, as the function catalogue lists it, with
// the granted flags that the rights editor works on. Texts are GBK.
struct FuncRegRecord {
    std::string m_strText1;  // read, not used
    std::string m_strName;
    std::string m_strText3;  // read, not used
    std::string m_strDescrip;
    int32_t m_nSubsystemId = 0;  // the SysRegTable id of its subsystem
    int32_t m_nFuncNo = 0;       // 1 to 32: its bit in its subsystem's rights mask
    int32_t m_nInt7 = 0;         // read, not used
    int32_t m_nSubCount = 0;     // the sub-functions kept (at most 32)
    std::array<FuncRegSubItem, kMaxFuncSubItems> m_subItems;
    int32_t m_bGranted = 0;

    // The mask of the granted sub-functions.
    uint32_t SubMask() const;
    // Sets the granted flag of the function and of all its sub-functions.
    void SetGranted(int32_t flag);
    // Grants each sub-function whose number is set in `mask`; granted ones stay granted.
    void GrantSubByMask(uint32_t mask);
};

// The functions of the collaboration platform, read from the function
// catalogue "RkFuncReg.dat" in the host program's folder: a 16-byte header
// whose first 11 bytes are "RkFuncReg11", a 32-bit record count, then per
// record four texts (text 1, name, text 3, description), the subsystem id,
// the function number, integer 7 and the sub-function count, then per
// sub-function its number, name and description. Integers are 32-bit
// little-endian; texts are a 32-bit length and that many bytes (at most 1023
// kept). Sub-functions past 32 are read and skipped.
class FuncCatalog {
public:
    // Replaces the list with the file's records: 1 when the file was read
    // whole; 0 with an empty list when it cannot be read, its tag is wrong, it
    // counts more than 8192 records, or it ends before its counts and lengths
    // are satisfied.
    int Load(const std::filesystem::path& path);

    // The first record of the subsystem with that function number, or null.
    FuncRegRecord* Find(int32_t subsystemId, int32_t funcNo);
    // The mask of the granted functions of a subsystem.
    uint32_t GrantedMask(int32_t subsystemId) const;
    // The names of the subsystem's functions whose numbers are set in `mask`,
    // in list order, each followed by "," ("" when none).
    std::string NamesByMask(int32_t subsystemId, uint32_t mask) const;
    // Sets the granted flag of every function and sub-function.
    void SetAllGranted(int32_t flag);
    // Grants each function of the subsystem whose number is set in `mask`;
    // granted ones stay granted.
    void GrantByMask(int32_t subsystemId, uint32_t mask);

    std::vector<FuncRegRecord>& Records() { return m_records; }
    const std::vector<FuncRegRecord>& Records() const { return m_records; }

private:
    std::vector<FuncRegRecord> m_records;
};
