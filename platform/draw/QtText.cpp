/*
 * Converts between GBK and QString by way of wide strings, leaving the GBK tables to the text
 * codec.
 */
#include "platform/draw/QtText.h"

#include "platform/os/TextCodec.h"

namespace platform::draw {

QString qStringFromGbk(std::string_view gbk) {
    if (gbk.empty()) return QString();
    return qStringFromWide(platform::gbkToWide(gbk));
}

std::string gbkFromQString(const QString& text) {
    if (text.isEmpty()) return std::string();
    return platform::wideToGbk(text.toStdWString());
}

QString qStringFromWide(std::wstring_view wide) {
    // The length is passed, so the view needs no terminating zero.
    return QString::fromWCharArray(wide.data(), qsizetype(wide.size()));
}

}  // namespace platform::draw
