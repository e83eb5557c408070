#pragma once

#include "platform/draw/PlatformDrawExport.h"

#include <QString>

#include <string>
#include <string_view>

namespace platform::draw {

// Text conversions at the Qt boundary: GBK bytes (the narrow texts of the
// cloud and collaboration wing and the drawing library) and wide texts to and
// from QString. A character GBK cannot hold becomes "?".
PLATFORM_DRAW_API QString qStringFromGbk(std::string_view gbk);
PLATFORM_DRAW_API std::string gbkFromQString(const QString& text);
PLATFORM_DRAW_API QString qStringFromWide(std::wstring_view wide);

}  // namespace platform::draw
