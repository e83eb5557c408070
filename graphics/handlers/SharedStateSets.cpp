#include "graphics/handlers/SharedStateSets.h"

#include <osg/Node>
#include <osg/StateSet>

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_set>

namespace {

// The state sets offered for sharing, ordered by content. The pool holds a
// reference to each; one no node uses any more is dropped when the pool has
// grown to twice its size after the last clean-up.
class StateSetPool {
public:
    bool contains(const osg::StateSet* state) {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMembers.count(state) != 0;
    }

    // A pooled state set of the same content as `state` that has room for
    // one more node, or `state` itself after it has joined the pool.
    osg::StateSet* share(osg::StateSet* state) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mMembers.count(state)) return state;
        // Nodes changed one after another mostly look alike: the state set
        // handed out last is tried first.
        if (mLatest && hasRoom(*mLatest) && contentOrder(*mLatest, *state) == 0 && sameNames(*mLatest, *state))
            return mLatest;
        // Then the others of the same content, the newest first.
        auto [first, last] = mByContent.equal_range(state);
        for (auto it = last; it != first;) {
            --it;
            if (hasRoom(**it) && sameNames(**it, *state)) return mLatest = it->get();
        }
        dropUnused();
        mByContent.emplace(state);
        mMembers.insert(state);
        return mLatest = state;
    }

private:
    struct ContentLess {
        using is_transparent = void;
        static const osg::StateSet* raw(const osg::StateSet* state) { return state; }
        static const osg::StateSet* raw(const osg::ref_ptr<osg::StateSet>& state) { return state.get(); }
        template <typename A, typename B>
        bool operator()(const A& lhs, const B& rhs) const {
            return contentOrder(*raw(lhs), *raw(rhs)) < 0;
        }
    };

    // Attribute contents and modes first, then what StateSet::compare may
    // leave out: the render bin and the rendering hint.
    static int contentOrder(const osg::StateSet& lhs, const osg::StateSet& rhs) {
        if (int order = lhs.compare(rhs, true)) return order;
        if (lhs.getRenderingHint() != rhs.getRenderingHint())
            return lhs.getRenderingHint() < rhs.getRenderingHint() ? -1 : 1;
        if (lhs.getRenderBinMode() != rhs.getRenderBinMode())
            return lhs.getRenderBinMode() < rhs.getRenderBinMode() ? -1 : 1;
        if (lhs.getBinNumber() != rhs.getBinNumber()) return lhs.getBinNumber() < rhs.getBinNumber() ? -1 : 1;
        if (int order = lhs.getBinName().compare(rhs.getBinName())) return order;
        if (lhs.getNestRenderBins() != rhs.getNestRenderBins()) return lhs.getNestRenderBins() ? 1 : -1;
        return 0;
    }

    // Attribute contents compare without their names, but a name means
    // something here (the graphics system's own material keeps it).
    // (Compared in place: a node is offered for sharing at every change.)
    static bool sameNames(const osg::StateSet& lhs, const osg::StateSet& rhs) {
        auto sameNamesIn = [](const osg::StateSet::AttributeList& a, const osg::StateSet::AttributeList& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
                return x.second.first->getName() == y.second.first->getName();
            });
        };
        if (!sameNamesIn(lhs.getAttributeList(), rhs.getAttributeList())) return false;
        const auto& lhsUnits = lhs.getTextureAttributeList();
        const auto& rhsUnits = rhs.getTextureAttributeList();
        if (lhsUnits.size() != rhsUnits.size()) return false;
        for (size_t unit = 0; unit < lhsUnits.size(); ++unit) {
            if (!sameNamesIn(lhsUnits[unit], rhsUnits[unit])) return false;
        }
        return true;
    }

    static bool hasRoom(const osg::StateSet& state) { return state.getNumParents() < kStateSetSharersAtMost; }

    void dropUnused() {
        if (mMembers.size() < mCleanUpAt) return;
        for (auto it = mByContent.begin(); it != mByContent.end();) {
            if ((*it)->referenceCount() > 1) {
                ++it;
                continue;
            }
            if (it->get() == mLatest) mLatest = nullptr;
            mMembers.erase(it->get());
            it = mByContent.erase(it);
        }
        mCleanUpAt = std::max<size_t>(kFirstCleanUp, 2 * mMembers.size());
    }

    static constexpr size_t kFirstCleanUp = 256;
    std::mutex mMutex;
    std::multiset<osg::ref_ptr<osg::StateSet>, ContentLess> mByContent;
    std::unordered_set<const osg::StateSet*> mMembers;
    size_t mCleanUpAt = kFirstCleanUp;
    osg::StateSet* mLatest = nullptr;
};

// One pool for the process, never destroyed: shared state sets can outlive
// every view, and destroying OpenSceneGraph objects after its own globals are
// gone at exit is not safe.
StateSetPool& stateSetPool() {
    static auto* pool = new StateSetPool();
    return *pool;
}

bool canBeShared(const osg::StateSet& state) {
    return !state.getUpdateCallback() && !state.getEventCallback() && state.getUniformList().empty() &&
           state.getDefineList().empty();
}

}  // namespace

osg::StateSet* writableStateSet(osg::Node& node) {
    osg::StateSet* state = node.getStateSet();
    if (!state) return node.getOrCreateStateSet();
    if (state->getNumParents() <= 1 && !stateSetPool().contains(state)) return state;
    osg::ref_ptr<osg::StateSet> copy = new osg::StateSet(*state, osg::CopyOp::DEEP_COPY_STATEATTRIBUTES);
    node.setStateSet(copy);
    return copy.get();
}

void shareStateSet(osg::Node& node) {
    osg::StateSet* state = node.getStateSet();
    if (!state || !canBeShared(*state)) return;
    osg::StateSet* shared = stateSetPool().share(state);
    if (shared != state) node.setStateSet(shared);
}

bool isSharedStateSet(const osg::StateSet* stateSet) { return stateSet && stateSetPool().contains(stateSet); }
