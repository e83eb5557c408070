#pragma once

#include "cloud/schema/RkSnSchema.h"

#include <string>
#include <string_view>
#include <vector>

// A zero-filled wide record of `table` whose fields hold the values that
// fillRecord gives the narrow record with `seed` (Chinese texts included).
std::vector<unsigned char> filledWideRecord(const RkSnTable& table, int seed);

// Writes `text` into the wide text field `column` of a wide record of
// `table`: at most the field's units, zero after the text when it is shorter.
void setWideText(const RkSnTable& table, void* recW, const char* column, std::u16string_view text);

// Returns the text of the wide text field `column` (up to its zero, never
// past the field).
std::u16string wideText(const RkSnTable& table, const void* recW, const char* column);
