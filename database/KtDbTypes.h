#pragma once

#include <cstdint>

// The small enumerations and value records that every database call uses.
namespace KtDb {

// The mode an object was last opened in; opening records it and nothing else.
enum OpenMode : int32_t {
    kForRead = 0,
    kForWrite = 1,
};

// Whether an entity is drawn.
enum Visibility : uint8_t {
    kVisible = 0,
    kInvisible = 1,
};

// File version numbers a filer may report; the filers of this library report none.
enum KtDbFileVersion : int32_t {
    kDHL_CURRENT = 29,
};

// Maintenance release numbers a filer may report.
enum MaintenanceReleaseVersion : int32_t {
    kMReleaseCurrent = 6,
};

}  // namespace KtDb

// A database handle value; the filers of this library transfer none.
struct DbHandle {
    uint64_t value = 0;
};
