/*
 * Fills the three fixed buffers of a tagTEMPFILEINFO. Each is zeroed before the cut text is copied
 * in, which leaves it NUL-terminated with no rest of an earlier, longer text.
 */
#include "net/call/TempFileInfo.h"

#include "platform/os/TextCodec.h"

#include <cstring>

namespace {

void copyField(char (&field)[260], const std::string& text) {
    const std::string cut = platform::cutGbk(text, sizeof field - 1);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, cut.data(), cut.size());
}

}  // namespace

void SetTempFileInfo(tagTEMPFILEINFO& info, const std::string& folder, const std::string& name,
                     const std::string& extension) {
    copyField(info.szFolder, folder);
    copyField(info.szName, name);
    copyField(info.szExt, extension);
}
