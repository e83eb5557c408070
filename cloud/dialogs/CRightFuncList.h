#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One client function that a model access right may grant.
struct RightFuncItem {
    int32_t m_bRight = 0;  // 1: granted
    int32_t m_nFuncNo = 0;
    std::string m_strName;  // GBK
    std::string m_strDesc;  // GBK
};

// The catalogue of the seven client functions a model access right grants,
// with the conversions between the granted set and the stored rights text
// (the granted numbers in catalogue order joined by ",", e.g. "1,3").
class CRightFuncList {
public:
    static constexpr int kMaxFuncs = 100;

    // The seven functions, none granted.
    CRightFuncList();

    // Appends a function, not granted: 1; 0 (dropped) when 100 exist.
    int AddFunc(int32_t funcNo, const std::string& name, const std::string& desc);
    // Grants exactly the functions the text names; empty parts and numbers
    // of no function are ignored.
    void SetRightValue(const std::string& text);
    // The rights text of the granted functions; empty when none.
    std::string GetRightValue() const;
    // The names of the granted functions joined by ",".
    std::string GetRightNames() const;

    std::vector<RightFuncItem> m_arFuncs;
};
