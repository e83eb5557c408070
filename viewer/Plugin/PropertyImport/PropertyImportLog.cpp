/*
 * Keeps the one log function that the property importers share. SetPropertyImportLog swaps it and
 * hands back the old one, so that a caller can restore it later; WritePropertyImportLog calls it,
 * or prints to standard error while none is installed.
 */
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"

#include "platform/os/TextCodec.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

PropertyImportLogFunction& installedLog() {
    // Built on first use, so a log can be installed even during static initialisation.
    static PropertyImportLogFunction log;
    return log;
}

}  // namespace

PropertyImportLogFunction SetPropertyImportLog(PropertyImportLogFunction log) {
    return std::exchange(installedLog(), std::move(log));
}

void WritePropertyImportLog(std::string_view sourceFile, int line, int level, std::wstring_view message) {
    if (const PropertyImportLogFunction& log = installedLog()) {
        log(sourceFile, line, level, message);
        return;
    }
    const std::string text = platform::wideToUtf8(message);
    // A string_view need not end in a zero, so its length is passed along; "%.*s" expects it as an
    // int.
    std::fprintf(stderr, "%.*s(%d) [%d]: %s\n", static_cast<int>(sourceFile.size()), sourceFile.data(), line, level,
                 text.c_str());
}
