#pragma once

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "modules/timeaxis/ChronotrackExport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HvAction;
class HvFrame;

// A named list of actions. Beside the list it keeps an action count, which
// the operations keep in step with it and which an animation file may give
// otherwise: index checks go by the count, and by the list as well.
class CHRONOTRACK_API HvTimeAxis : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvTimeAxis)

public:
    // No actions, count 0, not current, not locked, no name.
    HvTimeAxis();
    // Deletes the actions.
    ~HvTimeAxis() override;
    HvTimeAxis(const HvTimeAxis&) = delete;
    HvTimeAxis& operator=(const HvTimeAxis&) = delete;

    // Appends an action, which the axis then owns, and counts it; false for null.
    bool Insert(HvAction* action);
    // Inserts an action before `index` and counts it; false for null and for
    // an index below 0 or at or above the count (appending is Insert's job).
    bool InsertAt(HvAction* action, int index);
    // Deletes the action at `index` and uncounts it; false for an index
    // outside the count.
    bool Remove(int index);
    // Unlinks the action without deleting it (the caller owns it then) and
    // uncounts it; false for null or an action not in the list.
    bool Remove(HvAction* action);
    // Deletes every action; count 0. True.
    bool RemoveAll();
    // Exchanges two actions; nothing unless both indices are inside the count.
    void Swap(int i, int j);
    // The action at `index` inside the count, else null.
    HvAction* GetAction(int index) const;
    // The number of actions in the list.
    int GetSize() const { return static_cast<int>(mActions.size()); }
    // The action count kept beside the list.
    int ActionCount() const { return mActionCount; }
    // Whether the list holds the action / an action that holds the frame.
    bool HoldsAction(const HvAction* action) const;
    bool HoldsFrame(const HvFrame* frame) const;

    bool IsCurrent() const { return mCurrent; }
    void SetCurrent(bool current) { mCurrent = current; }
    bool IsLock() const { return mLock; }
    void Lock(bool lock) { mLock = lock; }
    const wchar_t* GetName() const { return mName.c_str(); }
    // Null gives the empty name.
    void SetName(const wchar_t* name) { mName = name ? name : L""; }

    // RecoverOriginState of every action, in list order.
    void RecoverOriginState();
    // Replaces the default ids of the action at `index`; false when there is none.
    bool BindActionDefault(const HvDbObjectIdArray& ids, int index);

    // The time-axis record: int16 1, "TimeAxis", the action count, current,
    // lock, name, the list length and the action records.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // The count is taken from the file as it is; the actions read are
    // appended. eNewerVersion for a version above 1, eInvalidInput for
    // damaged data.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    bool insideCount(int index) const { return index >= 0 && index < mActionCount && index < GetSize(); }

    std::vector<std::unique_ptr<HvAction>> mActions;
    int32_t mActionCount = 0;
    bool mCurrent = false;
    bool mLock = false;
    std::wstring mName;
};
