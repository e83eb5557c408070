/*
 * Checks how an announced entity set travels from a sending pane to the main frame and on to a
 * list of receivers. Spies send through the base class relay, which hands the set to the installed
 * frame handler; the fake frame records it and fans it out, and a spy that is reached notes its
 * name and the flag bit it acted on. The fixture's spies write to the same two lists, so the order
 * of entries is the order of delivery. The handler is shared state outside the fixture, so a fake
 * frame must be alive while a test expects sets to arrive. The last two tests need no frame: they
 * check the choice of a flag bit and the stored link mode.
 */
#include "viewer/panes/CFieldscopeBaseCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A pane or view that records every set that reaches it and the bit it acts
// on, testing its bits in `order` as the real receiver does.
class SpyReceiver : public CFieldscopeBaseCtrl {
public:
    SpyReceiver(std::string name, std::vector<std::string>& reached, std::vector<std::string>& acted,
                std::span<const uint32_t> order, int64_t answer = 0)
        : m_name(std::move(name)), m_reached(reached), m_acted(acted), m_order(order), m_answer(answer) {}

    void SetupPane() override {}
    void PaneHook2() override {}
    void PaneHook3() override {}
    void LayoutLinked(int32_t, int32_t) override {}

    // The name is recorded before the ignore test, so a set turned down by a hidden pane, or by
    // the pane that sent it, still counts as delivered in `reached`.
    int64_t NotifyEntitySet(const void* payload, uint32_t flags, uint8_t, const CFieldscopeBaseCtrl* sender) override {
        m_reached.push_back(m_name);
        if (IgnoresEntitySet(sender, visible)) return m_answer;
        // A result of 0 means no bit of this receiver's order is set; nothing is then recorded as
        // acted on and lastPayload keeps its old value.
        if (uint32_t bit = FirstEntitySetFlag(flags, m_order)) {
            m_acted.push_back(m_name + ":" + std::to_string(bit));
            lastPayload = payload;
        }
        return m_answer;
    }

    // Sends a set as a pane does: through the base relay, itself the sender.
    int64_t Send(const void* payload, uint32_t flags, uint8_t value) {
        // The qualified call passes by the override above. An unqualified one would land in this
        // spy's own receiver and the frame would see nothing.
        return CFieldscopeBaseCtrl::NotifyEntitySet(payload, flags, value, this);
    }

    // Given to IgnoresEntitySet in place of a window's shown state; tests switch it by hand.
    bool visible = true;
    const void* lastPayload = nullptr;

private:
    std::string m_name;
    // Both lists belong to the test and are shared between spies, so they must outlive every spy
    // that refers to them.
    std::vector<std::string>& m_reached;
    std::vector<std::string>& m_acted;
    // A span owns nothing; the flag arrays used here are constants that outlive the spies.
    std::span<const uint32_t> m_order;
    int64_t m_answer;
};

constexpr std::array<uint32_t, 1> kSelectOnly = {ES_SELECT};
// With an empty order no bit can match: such a receiver is reached but does not act.
constexpr std::array<uint32_t, 0> kNothing = {};

struct RecordedMessage {
    EntitySetMessage message;
    const CFieldscopeBaseCtrl* sender;
};

// The main frame as the relay sees it: it records each relayed set and hands
// it to its receivers; the handler it replaced comes back afterwards.
class FakeFrame {
public:
    // The installed lambda holds `this`, so the frame has to stay where it is until the destructor
    // puts the previous handler back.
    explicit FakeFrame(EntitySetReceivers receivers) : m_receivers(receivers) {
        m_previous = SetEntitySetFrameHandler([this](const EntitySetMessage& message, const CFieldscopeBaseCtrl* sender) {
            messages.push_back({message, sender});
            return FanOutEntitySet(m_receivers, message, sender);
        });
    }
    ~FakeFrame() { SetEntitySetFrameHandler(std::move(m_previous)); }

    std::vector<RecordedMessage> messages;

private:
    EntitySetReceivers m_receivers;
    EntitySetFrameHandler m_previous;
};

class EntitySetRelay : public ::testing::Test {
protected:
    std::vector<std::string> reached;
    std::vector<std::string> acted;
    // The spies bind to `reached` and `acted`, and `receivers` takes the addresses of the spies,
    // so the order of these declarations matters.
    SpyReceiver view{"view", reached, acted, kSelectOnly};
    SpyReceiver classView{"class", reached, acted, kClassViewFlagOrder};
    SpyReceiver componentView{"component", reached, acted, kSelectOnly};
    SpyReceiver roamView{"roam", reached, acted, kNothing, 1};
    SpyReceiver viewPointView{"viewpoint", reached, acted, kNothing, 1};
    SpyReceiver propertiesWnd{"properties", reached, acted, kPropertiesFlagOrder};
    EntitySetReceivers receivers{&view, &classView, &componentView, &roamView, &viewPointView, &propertiesWnd};
};

}  // namespace

TEST_F(EntitySetRelay, SetFromTheClassificationPaneReachesEveryReceiverInOrderAndNotItsSender) {
    FakeFrame frame(receivers);
    const int ids = 0;  // stands for the id array; receivers only see its address
    // The roam and viewpoint spies answer 1, yet the sender gets 0, and their answer does not stop
    // the set from reaching the receivers after them.
    EXPECT_EQ(classView.Send(&ids, ES_SELECT, 1), 0);

    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0].message.payload, &ids);
    EXPECT_EQ(frame.messages[0].message.flags, ES_SELECT);
    EXPECT_EQ(frame.messages[0].message.value, 1);
    EXPECT_EQ(frame.messages[0].sender, &classView);
    EXPECT_EQ(reached, (std::vector<std::string>{"view", "class", "component", "roam", "viewpoint", "properties"}));
    // The class spy has ES_SELECT in its order but sent the set itself, so it does not act. Roam
    // and viewpoint have no bits, and the properties order does not take ES_SELECT.
    EXPECT_EQ(acted, (std::vector<std::string>{"view:1", "component:1"}));
    EXPECT_EQ(view.lastPayload, &ids);

    acted.clear();
    componentView.Send(&ids, ES_PROPERTIES, 1);
    EXPECT_EQ(acted, (std::vector<std::string>{"properties:32"}));
}

TEST_F(EntitySetRelay, BaseRelayWithoutSenderOrFrameSendsNothingAndAnswersZero) {
    FakeFrame frame(receivers);
    const int ids = 0;
    // Called on the base directly with a null sender, the relay stops before the frame: neither
    // the frame's list nor any spy sees the set.
    EXPECT_EQ(classView.CFieldscopeBaseCtrl::NotifyEntitySet(&ids, ES_SELECT, 1, nullptr), 0);
    EXPECT_TRUE(frame.messages.empty());
    EXPECT_TRUE(reached.empty());

    // The shell's direct calls carry no sender and reach the pane itself.
    componentView.NotifyEntitySet(&ids, ES_SELECT, 1, nullptr);
    EXPECT_EQ(acted, (std::vector<std::string>{"component:1"}));

    // An empty handler leaves the relay without a frame. The call returns the fake frame's
    // handler, which is kept so that it can be put back after the send.
    EntitySetFrameHandler installed = SetEntitySetFrameHandler({});
    EXPECT_EQ(classView.Send(&ids, ES_SELECT, 1), 0);  // no frame yet
    SetEntitySetFrameHandler(std::move(installed));
    EXPECT_EQ(frame.messages.size(), 0u);
}

TEST_F(EntitySetRelay, HiddenPaneIgnoresSetsAndDoesNotCatchUp) {
    FakeFrame frame(receivers);
    const int first = 0, second = 0;
    // The component spy is reached while hidden but drops the set. Showing it again replays
    // nothing, so its payload stays null until the second send.
    componentView.visible = false;
    classView.Send(&first, ES_SELECT, 1);
    componentView.visible = true;
    EXPECT_EQ(acted, (std::vector<std::string>{"view:1"}));
    EXPECT_EQ(componentView.lastPayload, nullptr);

    classView.Send(&second, ES_SELECT, 1);
    EXPECT_EQ(componentView.lastPayload, &second);
}

TEST_F(EntitySetRelay, MissingReceiversAreSkipped) {
    // The list order is view, class, component, roam, viewpoint, properties. The sender is not in
    // this list, so the two remaining receivers are the whole of `reached`; the class spy acts on
    // ES_HIDE, bit 2.
    FakeFrame frame(EntitySetReceivers{nullptr, &classView, nullptr, nullptr, nullptr, &propertiesWnd});
    const int ids = 0;
    view.Send(&ids, ES_HIDE, 1);
    EXPECT_EQ(reached, (std::vector<std::string>{"class", "properties"}));
    EXPECT_EQ(acted, (std::vector<std::string>{"class:2"}));
}

TEST(EntitySetFlags, ReceiversActOnTheFirstBitOfTheirOrder) {
    // The position in the order decides, not the order in which the flags are combined:
    // ES_CLASS_ITEMS with ES_PROPERTIES gives ES_CLASS_ITEMS for the properties pane. Flags
    // outside the order give 0, and ES_REFRESH is one of them there, so that pane has to answer a
    // refresh apart from this choice.
    struct Case {
        std::span<const uint32_t> order;
        uint32_t flags;
        uint32_t acted;
    } cases[] = {
        {kClassViewFlagOrder, ES_SELECT | ES_HIDE, ES_SELECT},
        {kClassViewFlagOrder, ES_HIDE | ES_ISOLATE, ES_HIDE},
        {kClassViewFlagOrder, ES_ISOLATE | ES_PROPERTIES, ES_ISOLATE},
        {kClassViewFlagOrder, ES_CLASS_ITEMS | ES_PROPERTIES | ES_REFRESH, 0},
        {kPropertiesFlagOrder, ES_CLASS_ITEMS | ES_PROPERTIES, ES_CLASS_ITEMS},
        {kPropertiesFlagOrder, ES_SELECT | ES_PROPERTIES, ES_PROPERTIES},
        {kPropertiesFlagOrder, ES_REFRESH, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstEntitySetFlag(c.flags, c.order), c.acted) << c.flags;
}

TEST(PaneInterface, LinkModeStartsAtOneAndStoresModeAndValue) {
    std::vector<std::string> reached, acted;
    SpyReceiver pane("pane", reached, acted, kNothing);
    EXPECT_EQ(pane.m_linkMode, 1);
    EXPECT_EQ(pane.m_linkValue, 0);
    // The first argument becomes the mode and the third the value; the middle one, 4, shows up in
    // neither field.
    pane.SetLinkMode(0, 4, 512);
    EXPECT_EQ(pane.m_linkMode, 0);
    EXPECT_EQ(pane.m_linkValue, 512);
}
