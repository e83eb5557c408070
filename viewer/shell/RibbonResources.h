#pragma once

#include <cstdint>
#include <string_view>

// The program's own ribbons as ribbon description texts (see
// platform/ui/RibbonBar.h): 307, the main ribbon, and 1, the publishing
// ribbon. Empty for any other id.
std::string_view ProgramRibbonText(uint32_t ribbonId);

inline constexpr uint32_t kMainRibbonId = 307;
inline constexpr uint32_t kPublishRibbonId = 1;
