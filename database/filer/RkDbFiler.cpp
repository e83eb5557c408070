#include "database/filer/RkDbFiler.h"

#include <vector>

HVRX_DEFINE_ABSTRACT_CLASS(RkDbFiler, HvRxObject)

Vand::ErrorStatus RkDbFiler::readString(std::wstring& text, size_t maxChars) {
    std::vector<wchar_t> buffer(maxChars + 1, L'\0');
    bool wasFailed = filerStatus() != Vand::eOk;
    Vand::ErrorStatus status = readString(buffer.data(), buffer.size());
    if (!wasFailed && filerStatus() != Vand::eOk) return status;
    text.assign(buffer.data());
    return status;
}
