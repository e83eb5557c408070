#pragma once

#include "platform/draw/Font.h"

namespace tablekit {

// The description of the kit's font: face "宋体", normal weight, GB2312,
// of the given LOGFONT height (-12 for tips, lists and cells).
platform::draw::LogFont KitLogFont(int height = -12);

}  // namespace tablekit
