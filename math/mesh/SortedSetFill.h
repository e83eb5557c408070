#pragma once

// Filling an empty std::set from values that come in the set's order, as a balanced tree built at once.
//
// A store's sets are filled after a triangulation with millions of values already in order. Putting each at
// the end (emplace_hint at end()) compares it with the last value, which reads its record wherever it lies,
// and rebalances the tree after every node. The tree the values make is known beforehand: every node
// splits its range in two halves, so the leaves lie on the last two levels; the nodes of an incomplete last
// level are red, all others black, which meets the red-black rules (equal black count on every path, no red
// node under a red one). The nodes are taken from the set's allocator in the order of the values, as the
// insertions at the end take them, so the set's memory is laid out as before.
//
// The tree is written into the set through the node layout of the GNU C++ library (its tree header and node
// types); with another library, or for values that are not trivially copied and destroyed, the values go in
// at the end one by one. The set holds the same values in the same order either way, and any later insertion,
// search or erasure sees a valid red-black tree.

#include <cstddef>
#include <memory>
#include <set>
#include <type_traits>

namespace WqdTriMesh {

namespace sorted_set_fill_detail {

#if defined(__GLIBCXX__)
constexpr bool kBuildsTree = true;
#else
constexpr bool kBuildsTree = false;
#endif

}  // namespace sorted_set_fill_detail

template <class Set, class Key, class Alloc, class Next>
void FillTreeFromSorted(Set& set, size_t count, Next& next) {
    if constexpr (!sorted_set_fill_detail::kBuildsTree || !std::is_trivially_copyable_v<Key> ||
                  !std::is_trivially_destructible_v<Key>) {
        for (size_t n = 0; n < count; ++n)
            set.emplace_hint(set.end(), next());
    } else {
#if defined(__GLIBCXX__)
        using Base = std::_Rb_tree_node_base;
        using Node = std::_Rb_tree_node<Key>;
        using NodeAlloc = typename std::allocator_traits<Alloc>::template rebind_alloc<Node>;
        using NodeTraits = std::allocator_traits<NodeAlloc>;
        if (count == 0)
            return;
        if (!set.empty()) {
            // The tree is built only into an empty set; into one holding values they go in one by one.
            for (size_t n = 0; n < count; ++n)
                set.emplace_hint(set.end(), next());
            return;
        }
        // end() names the header: its parent is the root, its left and right the first and last nodes; the
        // node count follows it in the tree's header record.
        Base* const header = const_cast<Base*>(static_cast<Base const*>(set.end()._M_node));
        auto* const counted = reinterpret_cast<std::_Rb_tree_header*>(header);
        NodeAlloc nodes(set.get_allocator());

        struct Builder {
            Base* header;
            std::_Rb_tree_header* counted;
            NodeAlloc& nodes;
            Next& next;
            size_t redDepth;  // the depth whose nodes are red (none when the last level is full)

            // Builds the balanced tree of the next count values at depth, its root's parent left to the
            // caller. When building fails, the nodes this call made are put into the set (see Keep) before
            // the exception goes on.
            Base* Build(size_t count, size_t depth) {
                if (count == 0)
                    return nullptr;
                const size_t leftCount = (count - 1) / 2;
                Base* left = Build(leftCount, depth + 1);
                Node* node = nullptr;
                try {
                    node = NodeTraits::allocate(nodes, 1);
                    ::new (static_cast<void*>(node)) Node;
                    ::new (static_cast<void*>(node->_M_valptr())) Key(next());
                } catch (...) {
                    if (node) {
                        node->~Node();
                        NodeTraits::deallocate(nodes, node, 1);
                    }
                    Keep(left);
                    throw;
                }
                node->_M_color = depth == redDepth ? std::_S_red : std::_S_black;
                node->_M_left = left;
                if (left)
                    left->_M_parent = node;
                Base* right = nullptr;
                try {
                    right = Build(count - 1 - leftCount, depth + 1);
                } catch (...) {
                    // The values under right, the largest taken, are in the set already.
                    KeepOne(node);
                    Keep(left);
                    throw;
                }
                node->_M_right = right;
                if (right)
                    right->_M_parent = node;
                return node;
            }

            // Building failed: the values of the subtree rooted at t precede every value the set holds, and
            // go in at the set's start, the largest first, rebalanced as insertions are.
            void Keep(Base* t) noexcept {
                if (!t)
                    return;
                Base* left = t->_M_left;
                Base* right = t->_M_right;
                Keep(right);
                KeepOne(t);
                Keep(left);
            }
            void KeepOne(Base* t) noexcept {
                Base* first = header->_M_parent ? header->_M_left : header;
                std::_Rb_tree_insert_and_rebalance(true, t, first, *header);
                ++counted->_M_node_count;
            }
        };

        // The depth of the last level: floor(log2(count)); its nodes are red unless it is full.
        size_t lastDepth = 0;
        while ((size_t{2} << lastDepth) - 1 < count)
            ++lastDepth;
        const bool lastFull = (size_t{2} << lastDepth) - 1 == count;
        Builder builder{header, counted, nodes, next, lastFull ? ~size_t{0} : lastDepth};
        Base* root = builder.Build(count, 0);
        root->_M_parent = header;
        header->_M_parent = root;
        Base* first = root;
        while (first->_M_left)
            first = first->_M_left;
        Base* last = root;
        while (last->_M_right)
            last = last->_M_right;
        header->_M_left = first;
        header->_M_right = last;
        counted->_M_node_count = count;
#endif
    }
}

// Puts count values into set, taking each from next() in turn; the values must come in strictly rising order
// by the set's comparator (each one, then, goes in at the end). The tree is built at once when the set is
// empty; a set holding values takes them one by one. When next() or the allocator throws, the values taken
// before stay in the set, in order, as with insertions one by one, and the exception is passed on.
template <class Key, class Compare, class Alloc, class Next>
void FillSetFromSorted(std::set<Key, Compare, Alloc>& set, size_t count, Next&& next) {
    FillTreeFromSorted<std::set<Key, Compare, Alloc>, Key, Alloc>(set, count, next);
}

// The same for a multiset: the values must come in rising order, equal ones in the order they are to be held
// (insertions at the end keep that order).
template <class Key, class Compare, class Alloc, class Next>
void FillSetFromSorted(std::multiset<Key, Compare, Alloc>& set, size_t count, Next&& next) {
    FillTreeFromSorted<std::multiset<Key, Compare, Alloc>, Key, Alloc>(set, count, next);
}

}  // namespace WqdTriMesh
