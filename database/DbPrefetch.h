#pragma once

#include "database/RkDbImpObject.h"
#include "database/RkDbObject.h"

#include <cstddef>
#include <cstdint>

// A pass over all the objects of a model that was just read (binding each to
// its layer and owner, resolving their references, taking their ids) visits
// hundreds of thousands of records that lie in no cache any more: each visit
// would wait for its object and then for the object's shared state. The pass
// asks for them some places ahead instead: the object kFarObjects places
// ahead, and the shared state of the one kNearObjects places ahead (whose
// record, asked for earlier, is at hand by then to tell where it lies).
// `at(k)` answers the object at place k (null for an empty place).
template <typename At>
inline void hvdbPrefetchObjectsAhead(int32_t place, int32_t count, At at) {
    constexpr int32_t kFarObjects = 16;
    constexpr int32_t kNearObjects = 8;
    if (place + kFarObjects < count) {
        if (const RkDbObject* object = at(place + kFarObjects)) {
            __builtin_prefetch(object);
            __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
        }
    }
    if (place + kNearObjects < count) {
        if (const RkDbObject* object = at(place + kNearObjects)) {
            const char* shared = reinterpret_cast<const char*>(object->ImpObject());
            for (size_t line = 0; line < sizeof(RkDbImpObject); line += 64) __builtin_prefetch(shared + line);
        }
    }
}
