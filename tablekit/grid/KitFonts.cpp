/*
 * Sets height, weight, character set and face, and leaves the remaining LogFont fields at their
 * defaults.
 */
#include "tablekit/grid/KitFonts.h"

namespace tablekit {

platform::draw::LogFont KitLogFont(int height) {
    platform::draw::LogFont lf;
    lf.height = height;
    lf.weight = platform::draw::FW_NORMAL;
    lf.charSet = platform::draw::GB2312_CHARSET;
    lf.faceName = "宋体";
    return lf;
}

}  // namespace tablekit
