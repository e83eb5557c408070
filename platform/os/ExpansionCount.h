#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

// Counts what groups that hold other groups expand to, as a drawing counts
// the entities its block references expand to. A group's count is its own
// leaves (`ownLeaves(group)`) and, for each of its `itemCount(group)` items,
// the leaves and the count of the group that `item(group, i)` gives (a pair
// of a leaf count and a group, null for none). A group met again while it is
// being counted counts nothing, as expanding it again would never end. Every
// count stops at `limit` + 1. Each group is counted once, with a stack of
// its own, so neither a long chain of groups nor many items naming one group
// costs more than one walk over the groups' items.
template <class Group, class OwnLeaves, class ItemCount, class Item>
class ExpansionCounter {
public:
    ExpansionCounter(std::uint64_t limit, OwnLeaves ownLeaves, ItemCount itemCount, Item item)
        : m_limit(limit), m_ownLeaves(std::move(ownLeaves)), m_itemCount(std::move(itemCount)),
          m_item(std::move(item)) {}

    // `a` and `b` added, at most `limit` + 1.
    std::uint64_t add(std::uint64_t a, std::uint64_t b) const { return std::min(a + b, m_limit + 1); }

    // The count of `group`.
    std::uint64_t count(const Group* group) {
        if (const auto found = m_counted.find(group); found != m_counted.end()) return found->second;
        if (!m_expanding.insert(group).second) return 0;
        std::vector<Frame> stack{{group, 0, add(0, m_ownLeaves(group))}};
        std::uint64_t result = 0;
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < m_itemCount(top.group)) {
                const auto [leaves, inner] = m_item(top.group, top.next++);
                top.count = add(top.count, leaves);
                if (inner == nullptr) continue;
                if (const auto found = m_counted.find(inner); found != m_counted.end()) {
                    top.count = add(top.count, found->second);
                } else if (m_expanding.insert(inner).second) {
                    // Counted first; `top` is not used again.
                    stack.push_back({inner, 0, add(0, m_ownLeaves(inner))});
                }
                continue;
            }
            const Frame done = top;
            stack.pop_back();
            m_expanding.erase(done.group);
            m_counted.emplace(done.group, done.count);
            if (stack.empty())
                result = done.count;
            else
                stack.back().count = add(stack.back().count, done.count);
        }
        return result;
    }

private:
    struct Frame {
        const Group* group;
        std::size_t next;
        std::uint64_t count;
    };

    std::uint64_t m_limit;
    OwnLeaves m_ownLeaves;
    ItemCount m_itemCount;
    Item m_item;
    std::unordered_map<const Group*, std::uint64_t> m_counted;
    std::unordered_set<const Group*> m_expanding;
};

template <class Group, class OwnLeaves, class ItemCount, class Item>
ExpansionCounter<Group, OwnLeaves, ItemCount, Item> makeExpansionCounter(std::uint64_t limit, OwnLeaves ownLeaves,
                                                                         ItemCount itemCount, Item item) {
    return {limit, std::move(ownLeaves), std::move(itemCount), std::move(item)};
}

}  // namespace platform
