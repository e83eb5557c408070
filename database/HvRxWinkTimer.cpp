/*
 * Blinks the entities of the current wink set on a timer tick, then either runs a redraw command
 * or, when nothing blinked, counts the wake-ups asked so far as served.
 */
#include "database/HvApInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkGsNode.h"
#include "runtime/HvEdCommandLine.h"

#include <optional>

void hvWinkTimerProc() {
    HvDbObjectIdArray ids;
    if (acedGetCurrentWinkSet(ids) != 0) return;
    bool blinked = false;
    {
        // Blinking recolours scene nodes: not while a frame is being drawn.
        std::optional<HvSceneChangeScope> drawingHeld;
        // An empty set takes no hold, so rendering threads keep running.
        if (!ids.isEmpty()) drawingHeld.emplace();
        for (int32_t i = 0; i < ids.length(); ++i) {
            RkDbObject* object = nullptr;
            if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForRead, false) != 0) continue;
            RkDbEntity* entity = RkDbEntity::cast(object);
            if (!entity) continue;
            if (RkGsNode* node = entity->gsNode()) {
                node->blink();
                blinked = true;
            }
            entity->close();
        }
    }
    // Looked up only after the hold has ended, since taking it can handle messages that close the
    // document.
    HvRxDocClient* client = hvCurrentDocClient();
    if (!client) return;
    if (blinked)
        hvedCommand(L"redrawall");
    else
        client->workerRecord()->markServed(client->clearWake());
}
