#pragma once

#include <cstdint>
#include <string>

// One sub-function of a function of the collaboration platform: an entry of
// the function catalogue and of the function descriptions a part library
// hands its host. Texts are GBK.
struct FuncRegSubItem {
    int32_t m_bGranted = 0;  // run-time state of the rights editor: 1 when granted
    int32_t m_nSubNo = 0;    // 1 to 32: its bit in the function's own rights mask
    std::string m_strName;
    std::string m_strDescrip;
};

// The most sub-functions a function keeps.
inline constexpr int32_t kMaxFuncSubItems = 32;
