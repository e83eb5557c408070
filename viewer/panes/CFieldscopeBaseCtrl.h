#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

// The pane interface: the five docking panes and the 3-D view hand each other
// sets of entities (or of classification items) through it. A pane that wants
// to tell the others relays the set to the main frame, which hands it,
// synchronously and in a fixed order, to the view and to every pane; each
// receiver decides by the flag word and by the sender whether to act.

// Flag bits of an entity set. Senders set exactly one bit per call.
inline constexpr uint32_t ES_SELECT = 0x01;       // payload: the selected entity ids
inline constexpr uint32_t ES_HIDE = 0x02;         // payload: entity ids; value 1 hide, 0 show again
inline constexpr uint32_t ES_ISOLATE = 0x04;      // payload: entity ids; value 1 when the others are hidden
inline constexpr uint32_t ES_CLASS_ITEMS = 0x10;  // payload: the classification items' records
inline constexpr uint32_t ES_PROPERTIES = 0x20;   // payload: entity ids; value 0 when only the type code changed
inline constexpr uint32_t ES_REFRESH = 0x40;      // no payload

// The order in which the classification pane tests the bits: it acts on the
// first one set only.
inline constexpr std::array<uint32_t, 3> kClassViewFlagOrder = {ES_SELECT, ES_HIDE, ES_ISOLATE};
// The order in which the properties pane tests the item and entity bits
// (it handles ES_REFRESH besides).
inline constexpr std::array<uint32_t, 2> kPropertiesFlagOrder = {ES_CLASS_ITEMS, ES_PROPERTIES};

// The first bit of `order` that `flags` holds; 0 when it holds none of them.
uint32_t FirstEntitySetFlag(uint32_t flags, std::span<const uint32_t> order);

// The record that a relayed set travels in. It and its payload stay owned by
// the sender and live only for the synchronous relay: receivers copy what
// they keep and never keep the pointer.
struct EntitySetMessage {
    const void* payload = nullptr;
    uint32_t flags = 0;
    uint8_t value = 0;
};

// Secondary base of every pane and of the 3-D view.
class CFieldscopeBaseCtrl {
public:
    // Slot 0.
    virtual ~CFieldscopeBaseCtrl();
    // Slot 1: set-up after creation; empty except in the roam pane.
    virtual void SetupPane() = 0;
    // Slots 2 and 3: empty in every implementation and never called.
    virtual void PaneHook2() = 0;
    virtual void PaneHook3() = 0;
    // Slot 4: hands a set to this receiver. The base implementation is the
    // relay: without a sender it sends nothing and answers 0; otherwise it
    // sends the set to the main frame (RelayEntitySetToFrame) and answers the
    // frame's result. Receivers answer 0 (the viewpoint and roam panes 1).
    virtual int64_t NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value,
                                    const CFieldscopeBaseCtrl* sender);
    // Slot 5: the link mode (the active flag) and the link value; the base
    // stores them. The panes also show themselves when the mode is non-zero
    // and hide otherwise; the view lays out its split window.
    virtual void SetLinkMode(int32_t mode, int32_t divisor, int32_t value);
    // Slot 6: the view gives its first split column client width / divisor.
    virtual void LayoutLinked(int32_t ignored, int32_t divisor) = 0;

    // The last value given to SetLinkMode.
    int32_t m_linkValue = 0;
    // The last mode given to SetLinkMode; 1 until then.
    int32_t m_linkMode = 1;

protected:
    // True when a receiver must ignore the set: it is its own, or the
    // receiver is a pane that is not visible.
    bool IgnoresEntitySet(const CFieldscopeBaseCtrl* sender, bool visible) const {
        return sender == this || !visible;
    }
};

// The main frame's handling of a relayed set, in place of WM_COPYDATA to its
// window: called synchronously with the record and the sender.
using EntitySetFrameHandler = std::function<int64_t(const EntitySetMessage& message, const CFieldscopeBaseCtrl* sender)>;

// Installs the main frame's handler (an empty one when the frame goes) and
// answers the handler it replaces. User-interface thread only.
EntitySetFrameHandler SetEntitySetFrameHandler(EntitySetFrameHandler handler);

// Sends the set to the main frame's handler; 0 when there is no frame yet.
int64_t RelayEntitySetToFrame(const EntitySetMessage& message, const CFieldscopeBaseCtrl* sender);

// The receivers of a relayed set; any of them may be missing (null).
struct EntitySetReceivers {
    CFieldscopeBaseCtrl* activeView = nullptr;
    CFieldscopeBaseCtrl* classView = nullptr;
    CFieldscopeBaseCtrl* componentView = nullptr;
    CFieldscopeBaseCtrl* roamView = nullptr;
    CFieldscopeBaseCtrl* viewPointView = nullptr;
    CFieldscopeBaseCtrl* propertiesWnd = nullptr;
};

// What the main frame's handler does with a relayed set: hands it to the
// active view, the classification, component, roam, viewpoint and properties
// panes, in this order, the sender included (it ignores its own set).
// Answers 0, as the framework's default handling of the message does.
int64_t FanOutEntitySet(const EntitySetReceivers& receivers, const EntitySetMessage& message,
                        const CFieldscopeBaseCtrl* sender);
