#pragma once

#include "cloud/schema/RkSnSchema.h"

// Fills every field of a record of `table` with a value of its kind that no
// other field and no other seed has: texts to the last byte they hold, with a
// single quote and Chinese characters; times within what both layers round-trip.
void fillRecord(const RkSnTable& table, void* record, int seed);
