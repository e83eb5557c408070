#pragma once

#include "database/HvRxDocClient.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

// Keeps `work` until the outermost drawing hold on this thread has ended
// (HvSceneChangeScope::deferUntilReleased), for work that must not run inside
// one: taking a hold handles the window messages that waited, and work among
// them that replaces the model or rebuilds a pane would free what the code
// holding the hold goes on to use. True when it was kept; false when no hold
// is held and the caller runs the work now. Kept work is dropped when `owner`
// is gone by the time it would run.
inline bool DeferPastDrawingHold(QObject* owner, std::function<void()> work) {
    QPointer<QObject> alive(owner);
    return HvSceneChangeScope::deferUntilReleased([alive, work = std::move(work)] {
        if (alive) work();
    });
}
