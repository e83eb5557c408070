// An extension library for the extension-manager tests. Built several times:
// TEST_EXTENSION_NAME names it; TEST_EXTENSION_RIBBON, when defined, is the
// ribbon id RibbonId answers; TEST_EXTENSION_BARE builds one without any of
// the extension exports. Each command it receives is appended to the file
// named by RK_EXTENSION_TEST_LOG as "<name> <command> <window>".
#include "viewer/shell/RkEditorExtension.h"

#include <cstdio>
#include <cstdlib>

#ifdef TEST_EXTENSION_BARE

RK_EDITOR_EXTENSION_EXPORT int TestExtensionUnrelated() { return 1; }

#else

RK_EDITOR_EXTENSION_EXPORT const char* TestExtensionName() { return TEST_EXTENSION_NAME; }

RK_EDITOR_EXTENSION_EXPORT uint32_t RibbonId() {
#ifdef TEST_EXTENSION_RIBBON
    return TEST_EXTENSION_RIBBON;
#else
    return kNoExtensionRibbon;
#endif
}

RK_EDITOR_EXTENSION_EXPORT const char* RibbonText(uint32_t ribbonId) {
    // A category named after the extension with one button of an extension command.
    return ribbonId == RibbonId() ? "category \"" TEST_EXTENSION_NAME "\"\npanel \"p\"\nbutton 36869 \"go\"\n"
                                  : nullptr;
}

RK_EDITOR_EXTENSION_EXPORT int32_t OnCommand(uint32_t commandId, void* mainWindow) {
    const char* log = std::getenv("RK_EXTENSION_TEST_LOG");
    if (!log) return 0;
    if (std::FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "%s %u %p\n", TEST_EXTENSION_NAME, commandId, mainWindow);
        std::fclose(file);
    }
    return 1;
}

#endif
