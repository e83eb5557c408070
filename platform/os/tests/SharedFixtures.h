#pragma once

// Real files from other programs (DXF, 3DS, CTM, hostile reproducers) lie in
// a folder outside the repository that the build finds when it is configured
// and hands every test as STRATA_FIXTURES (see cmake/StrataBuild.cmake).

#include <cstdlib>
#include <filesystem>
#include <string_view>

// The path of `relative` in the shared fixtures folder ("dxf", "3ds/a.3ds");
// an empty path when the build found no such folder.
inline std::filesystem::path sharedFixture(std::string_view relative) {
    const char* folder = std::getenv("STRATA_FIXTURES");
    if (folder == nullptr || *folder == '\0') return {};
    return std::filesystem::path(folder) / relative;
}
