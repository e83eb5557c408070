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

// Drag, grip, snap and intersection kinds that the entity's editing hooks take.
enum DragStat : int32_t {
    kDragStart = 0,
    kDragEnd = 1,
    kDragAbort = 2,
};

enum GripStat : int32_t {
    kGripsDone = 0,
    kGripsToBeDeleted = 1,
};

enum OsnapMode : int32_t {
    kOsModeEnd = 1,
};

enum Intersect : int32_t {
    kOnBothOperands = 0,
    kExtendThis = 1,
    kExtendArg = 2,
    kExtendBoth = 3,
};

// Units of a block's insertion.
enum UnitsValue : int32_t {
    kUnitsUndefined = 0,
    kUnitsInches = 1,
    kUnitsFeet = 2,
    kUnitsMiles = 3,
};

}  // namespace KtDb

// A database handle value; the filers of this library transfer none.
struct DbHandle {
    uint64_t value = 0;
};
