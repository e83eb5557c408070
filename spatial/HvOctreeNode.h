#pragma once

#include "database/RkDbExtents.h"
#include "runtime/KtArray.h"
#include "spatial/OctfinderExport.h"

#include <cstdint>

class RkDbEntity;
class HvOctreeWalk;

// One insertion of an entity into an octree index. Items in the leaves point
// at it, so an entity filed in several leaves is recognised as one.
class OCTFINDER_API HvIndexEntry {
public:
    // An entry for `entity` (not owned), neither collected nor removed.
    explicit HvIndexEntry(const RkDbEntity* entity) : mEntity(entity) {}

    // The entity, or null when a null entity was inserted.
    const RkDbEntity* entity() const { return mEntity; }
    // True only while a query is gathering results.
    bool isCollected() const { return mCollected; }
    // True once the entity was taken out of the index; queries skip it.
    bool isRemoved() const { return mRemoved; }

private:
    friend class HvOctreeWalk;

    const RkDbEntity* mEntity = nullptr;
    bool mCollected = false;
    bool mRemoved = false;
};

// The unit that octree queries answer: an entry filed in one leaf cell, with
// the part of the entity's extents that lies inside that cell.
class OCTFINDER_API HvNodeData {
public:
    // The item of `entry` with the extents inside its cell.
    HvNodeData(HvIndexEntry* entry, const RkDbExtents& cellExtents)
        : mEntry(entry), mCellExtents(cellExtents), mExtents(cellExtents) {}

    // The entry; never null for an item of an index.
    HvIndexEntry* entry() const { return mEntry; }
    // The entity of the entry, or null.
    const RkDbEntity* entity() const { return mEntry ? mEntry->entity() : nullptr; }
    // The extents as the query that last handed the item out sees them: the
    // part of the entity's extents inside the item's cell, or, for a pick
    // inside a clip box, the part of the entity's extents inside the clip box.
    // Owned by the item.
    RkDbExtents* extents() { return &mExtents; }
    const RkDbExtents* extents() const { return &mExtents; }
    // The part of the entity's extents inside the item's cell, as filed.
    const RkDbExtents& cellExtents() const { return mCellExtents; }

private:
    friend class HvOctreeWalk;

    HvIndexEntry* mEntry = nullptr;
    RkDbExtents mCellExtents;
    RkDbExtents mExtents;
};

// One cell of an octree index: inner cells have eight children, leaves hold
// the items of the entities whose extents overlap them.
class OCTFINDER_API HvOctreeNode {
public:
    // A cell over `box` at `level`, without items or children.
    HvOctreeNode(const RkDbExtents& box, int32_t level) : mBox(box), mLevel(level) {}
    // Frees the children and the items.
    ~HvOctreeNode();
    HvOctreeNode(const HvOctreeNode&) = delete;
    HvOctreeNode& operator=(const HvOctreeNode&) = delete;

    // The cell.
    const RkDbExtents& box() const { return mBox; }
    // The items of a leaf in insertion order; empty for inner cells.
    const KtArray<HvNodeData*>& items() const { return mItems; }
    // Child `index` (0..7) of an inner cell; null in a leaf.
    HvOctreeNode* child(int index) const { return mChildren[index]; }
    // The union of the full extents filed into a leaf, grown from the default extents.
    const RkDbExtents& dataBox() const { return mDataBox; }
    // True for inner cells.
    bool hasChildren() const { return mHasChildren; }
    // Number of insertions whose extents overlapped this cell; never decreases.
    int32_t count() const { return mCount; }
    // 8 minus the depth the cell was built with: leaves have 7.
    int32_t level() const { return mLevel; }

private:
    friend class HvOctreeWalk;

    RkDbExtents mBox;
    KtArray<HvNodeData*> mItems{0, 8};
    HvOctreeNode* mChildren[8] = {};
    RkDbExtents mDataBox;
    bool mHasChildren = false;
    int32_t mCount = 0;
    int32_t mLevel = 0;
};
