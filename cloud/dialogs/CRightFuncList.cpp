/*
 * Keeps a catalogue of numbered functions with a grant flag each, and turns comma-separated
 * numbers into flags and back; writing follows catalogue order, so "3, 1,9" comes back as "1,3".
 */
#include "cloud/dialogs/CRightFuncList.h"

#include <charconv>

CRightFuncList::CRightFuncList() {
    AddFunc(1, "模型编辑", "容许在Fieldscope.exe中对模型进行修改");
    AddFunc(2, "计划管理", "");
    AddFunc(3, "施工队管理", "");
    AddFunc(4, "资料管理", "");
    AddFunc(5, "施工管理", "");
    AddFunc(6, "热点管理", "");
    AddFunc(7, "综合查询", "");
}

// Numbers are not checked for duplicates; SetRightValue would grant only the first function with a
// given number.
int CRightFuncList::AddFunc(int32_t funcNo, const std::string& name, const std::string& desc) {
    if (m_arFuncs.size() >= size_t(kMaxFuncs)) return 0;
    m_arFuncs.push_back({0, funcNo, name, desc});
    return 1;
}

void CRightFuncList::SetRightValue(const std::string& text) {
    for (RightFuncItem& item : m_arFuncs) item.m_bRight = 0;
    // Without a further comma the part runs to the end of the text, and the next start lies past
    // it, which ends the loop. In "1,,3" the middle part is empty and skipped, as is a number too
    // large for 32 bits.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(',', start), text.size());
        int32_t number = 0;
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        while (first < last && *first == ' ') ++first;
        if (first < last && std::from_chars(first, last, number).ec == std::errc()) {
            for (RightFuncItem& item : m_arFuncs) {
                if (item.m_nFuncNo != number) continue;
                item.m_bRight = 1;
                break;
            }
        }
        start = end + 1;
    }
}

std::string CRightFuncList::GetRightValue() const {
    std::string text;
    for (const RightFuncItem& item : m_arFuncs) {
        if (item.m_bRight != 1) continue;
        if (!text.empty()) text += ',';
        text += std::to_string(item.m_nFuncNo);
    }
    return text;
}

std::string CRightFuncList::GetRightNames() const {
    std::string names;
    for (const RightFuncItem& item : m_arFuncs) {
        if (item.m_bRight != 1) continue;
        if (!names.empty()) names += ',';
        names += item.m_strName;
    }
    return names;
}
