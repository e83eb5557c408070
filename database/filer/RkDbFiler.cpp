#include "database/filer/RkDbFiler.h"

#include "database/RkGeDriverPathPoint.h"
#include "geometry/RkGePoint.h"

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

Vand::ErrorStatus RkDbFiler::writePoint3d(const RkGePoint& point) {
    writeDouble(point.x);
    writeDouble(point.y);
    writeDouble(point.z);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbFiler::writeDriverPathPoint(const RkGeDriverPathPoint& point) {
    for (int i = 0; i < 8; ++i) writeDouble(point.value(i));
    return Vand::eOk;
}
