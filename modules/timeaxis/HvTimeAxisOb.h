#pragma once

#include "database/RkDbEntity.h"
#include "modules/timeaxis/ChronotrackExport.h"

#include <cstdint>

// The kinds of notification of a scene manager; single bits, so that a set of
// them fits one word.
enum CommandType : int32_t {
    // Raised by no operation; sent only by a commit that finds them pending.
    kCommandType1 = 1,
    kCommandType2 = 2,
    kCommandType4 = 4,
    kCommandType8 = 8,
    // The current frame changed, or playback ended.
    kCommandFrameChanged = 16,
    // Time axes, actions or frames were added, removed, swapped, moved or
    // re-sized, or entities were bound.
    kCommandStructureChanged = 32,
    // The current axis, action or frame, the lock or visibility of actions,
    // or the entities' states changed.
    kCommandStateChanged = 64,
    // One position was played.
    kCommandFramePlayed = 128,
};

// An observer of a scene manager. The manager does not own its observers:
// whoever creates one removes it from the manager and deletes it.
class CHRONOTRACK_API HvTimeAxisOb {
public:
    virtual ~HvTimeAxisOb();
    // Hears one notification with the entity it concerns (the current time
    // axis, or null); the base ignores it. Called on the notifying thread.
    virtual void Update(CommandType kind, RkDbEntity* entity);
};

// The subject side of the observer protocol; every operation does nothing
// here. The scene manager derives from it.
class CHRONOTRACK_API HvTimeAxisObSubject : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvTimeAxisObSubject)

public:
    HvTimeAxisObSubject() = default;
    HvTimeAxisObSubject(const HvTimeAxisObSubject&) = delete;
    HvTimeAxisObSubject& operator=(const HvTimeAxisObSubject&) = delete;

    virtual void RegisterOb(HvTimeAxisOb* observer);
    virtual void RemoveOb(HvTimeAxisOb* observer);
    virtual void NotifyOb(CommandType kind);
};
