/*
 * Carries a set from one pane to the others through a single replaceable handler. A sender's base
 * NotifyEntitySet wraps the arguments in a message and relays it to that handler, while
 * FanOutEntitySet passes a message on to the receivers in order.
 */
#include "viewer/panes/CFieldscopeBaseCtrl.h"

#include <utility>

namespace {

// Being a local static, the handler is built on first use, whatever the order of static
// initialisation.
EntitySetFrameHandler& frameHandler() {
    static EntitySetFrameHandler handler;
    return handler;
}

}  // namespace

// Flags 0x06 tested against kClassViewFlagOrder give 0x02; the 0x04 bit is then not looked at.
uint32_t FirstEntitySetFlag(uint32_t flags, std::span<const uint32_t> order) {
    for (uint32_t bit : order) {
        if (flags & bit) return bit;
    }
    return 0;
}

CFieldscopeBaseCtrl::~CFieldscopeBaseCtrl() = default;

int64_t CFieldscopeBaseCtrl::NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value,
                                             const CFieldscopeBaseCtrl* sender) {
    if (!sender) return 0;
    return RelayEntitySetToFrame(EntitySetMessage{payload, flags, value}, sender);
}

void CFieldscopeBaseCtrl::SetLinkMode(int32_t mode, int32_t /*divisor*/, int32_t value) {
    m_linkMode = mode;
    m_linkValue = value;
}

EntitySetFrameHandler SetEntitySetFrameHandler(EntitySetFrameHandler handler) {
    return std::exchange(frameHandler(), std::move(handler));
}

int64_t RelayEntitySetToFrame(const EntitySetMessage& message, const CFieldscopeBaseCtrl* sender) {
    // A copy, so that a receiver that replaces the handler does not destroy
    // the one running.
    EntitySetFrameHandler handler = frameHandler();
    return handler ? handler(message, sender) : 0;
}

int64_t FanOutEntitySet(const EntitySetReceivers& receivers, const EntitySetMessage& message,
                        const CFieldscopeBaseCtrl* sender) {
    CFieldscopeBaseCtrl* const order[] = {receivers.activeView,    receivers.classView,
                                          receivers.componentView, receivers.roamView,
                                          receivers.viewPointView, receivers.propertiesWnd};
    for (CFieldscopeBaseCtrl* receiver : order) {
        // Receivers must override NotifyEntitySet: the base version would relay the set to the
        // frame again.
        if (receiver) receiver->NotifyEntitySet(message.payload, message.flags, message.value, sender);
    }
    return 0;
}
