#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "platform/os/Event.h"

#include <map>

class HvDbDatabase;
class HvApImpDocument;

// A set of object ids, each with the database of its object; an id occurs once.
using HvRxIdSet = std::map<DbObjectId, HvDbDatabase*>;

// What the database library keeps for one document that has graphics: the
// id sets the graphics system's pickers and highlighters fill, a point and
// an application name for the C interface, and the lock that guards opening
// objects and handing pending changes to the scene.
class MUROVANTEX_API HvRxDocClient {
public:
    // Application-name capacity, terminator included.
    static constexpr int kAppNameCapacity = 133;

    HvRxDocClient();
    virtual ~HvRxDocClient();
    HvRxDocClient(const HvRxDocClient&) = delete;
    HvRxDocClient& operator=(const HvRxDocClient&) = delete;

    HvRxIdSet& selectionSet() { return mSelection; }
    HvRxIdSet& hideSet() { return mHide; }
    HvRxIdSet& unselectionSet() { return mUnselection; }
    HvRxIdSet& unhideSet() { return mUnhide; }
    HvRxIdSet& winkSet() { return mWink; }
    HvRxIdSet& unwinkSet() { return mUnwink; }

    // The point stored by acedSetPoint.
    const double* point() const { return mPoint; }
    void setPoint(double x, double y, double z);

    // The lock held while objects are opened and pending lists handed over.
    platform::ReentrantLock& lock() { return mLock; }

    // The application name (at most 132 characters; a longer name is cut).
    const wchar_t* appName() const { return mAppName; }
    void setAppName(const wchar_t* name);

    // Empties the six sets and the application name (the model was reset).
    void reset();

private:
    HvRxIdSet mSelection;
    HvRxIdSet mHide;
    HvRxIdSet mUnselection;
    HvRxIdSet mUnhide;
    HvRxIdSet mWink;
    HvRxIdSet mUnwink;
    double mPoint[3] = {0, 0, 0};
    platform::ReentrantLock mLock;
    wchar_t mAppName[kAppNameCapacity] = {};
};

// The client of the document manager's current document, or null.
MUROVANTEX_API HvRxDocClient* hvCurrentDocClient();
