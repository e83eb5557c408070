/*
 * Files entities into the leaves of a complete octree and answers box, ray and pick queries from
 * those leaves. HvOctreeIndex owns the root and a list of entries, one per insertion;
 * HvOctreeWalk, a friend of the cell classes, does the recursive work. An insertion puts one item
 * into each leaf its extents meet, and these items share the entry. Queries set a mark on an entry
 * when they gather its first item and clear it before they return, so an insertion's other items
 * are skipped. Create must come before insertions and queries, which otherwise answer false or
 * null.
 */
#include "spatial/HvOctreeIndex.h"

#include "database/RkDbEntity.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Slack on the two axes a ray does not enter by, so that a ray grazing a face
// still counts as hitting the box.
constexpr double kRaySlack = 1e-5;

bool boxesMeet(const RkDbExtents& a, const RkDbExtents& b) { return a.compare(b) == Vand::eBoxesMeet; }

// The common part of two boxes that meet.
RkDbExtents commonPart(const RkDbExtents& a, const RkDbExtents& b) {
    // Takes the larger of the two minima and the smaller of the two maxima on each axis: 0..4 and
    // 3..9 give 3..4. Boxes that lie apart would give a minimum above the maximum, so callers test
    // with boxesMeet first.
    RkGePoint aMin = a.minPoint(), aMax = a.maxPoint();
    RkGePoint bMin = b.minPoint(), bMax = b.maxPoint();
    RkGePoint low(std::max(aMin.x, bMin.x), std::max(aMin.y, bMin.y), std::max(aMin.z, bMin.z));
    RkGePoint high(std::min(aMax.x, bMax.x), std::min(aMax.y, bMax.y), std::min(aMax.z, bMax.z));
    return RkDbExtents(low, high);
}

// How a ray meets a box.
struct RayHit {
    bool hit = false;
    // The ray starts inside the box.
    bool inside = false;
    // Where the ray enters the box (the start when inside).
    RkGePoint entry;
};

// Slab test of the ray from `from` along `dir` (no end) against `box`.
RayHit rayAgainstBox(const RkGePoint& from, const RkGeVector& dir, const RkDbExtents& box) {
    RkGePoint low = box.minPoint(), high = box.maxPoint();
    const double direction[3] = {dir.x, dir.y, dir.z};
    // Where the ray crosses the near face of each axis, in multiples of `dir`; -1 stays for an
    // axis that needs no crossing or whose face the ray does not approach.
    double candidate[3] = {-1.0, -1.0, -1.0};
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        if (from[axis] < low[axis]) {
            inside = false;
            // From 0 with direction 2, a face at 4 is reached at 2. The strict test on the
            // direction also keeps zero out of the division.
            if (direction[axis] > 0.0) candidate[axis] = (low[axis] - from[axis]) / direction[axis];
        } else if (from[axis] > high[axis]) {
            inside = false;
            if (direction[axis] < 0.0) candidate[axis] = (high[axis] - from[axis]) / direction[axis];
        }
    }
    RayHit result;
    if (inside) {
        result.hit = true;
        result.inside = true;
        result.entry = from;
        return result;
    }
    // The ray is in the box only after it has passed the near faces of all the axes it started
    // outside of, so the farthest crossing is the only possible entry.
    int entryAxis = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (candidate[axis] > candidate[entryAxis]) entryAxis = axis;
    }
    double t = candidate[entryAxis];
    if (t < 0.0) return result;
    RkGePoint entry(from.x + t * dir.x, from.y + t * dir.y, from.z + t * dir.z);
    // The entry axis is skipped because its coordinate lies on the face, apart from rounding. On
    // the other axes this also rejects a ray that starts outside by more than the slack and runs
    // parallel to the box or away from it, since such an axis kept -1 and had no say in the
    // choice.
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == entryAxis) continue;
        if (entry[axis] < low[axis] - kRaySlack || entry[axis] > high[axis] + kRaySlack) return result;
    }
    result.hit = true;
    result.entry = entry;
    return result;
}

// The first hit among `items[first..]`: an item whose extents hold the ray's
// start at once, otherwise the nearest entry point (the earlier on a tie).
HvNodeData* firstHit(const KtArray<HvNodeData*>& items, int32_t first, const RkGePoint& from, const RkGeVector& dir) {
    HvNodeData* best = nullptr;
    double bestDistance = 0.0;
    for (int32_t i = first; i < items.length(); ++i) {
        HvNodeData* item = items[i];
        if (!item || !item->entity()) continue;
        RayHit hit = rayAgainstBox(from, dir, *item->extents());
        if (!hit.hit) continue;
        if (hit.inside) return item;
        double distance = from.Distance(hit.entry);
        if (!best || distance < bestDistance) {
            best = item;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

// The recursive walks over the cells of an index.
class HvOctreeWalk {
public:
    // Splits the box at its centre and recurses with one level less until depth 1, which makes a
    // leaf. Depth 3 gives a root of level 5, eight cells of level 6 and 64 leaves of level 7; each
    // further level multiplies the leaves by eight, up to 2,097,152 at depth 8.
    static HvOctreeNode* build(const RkGePoint& min, const RkGePoint& max, int depth) {
        auto* cell = new HvOctreeNode(RkDbExtents(min, max), 8 - depth);
        if (depth <= 1) return cell;
        cell->mHasChildren = true;
        RkGePoint c((min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2);
        // Children 0 to 3 are the upper half in z and 4 to 7 the lower; each half goes round from
        // low x, low y by way of high x to low x, high y. The walks visit children in this order,
        // so it also decides the order of query results.
        const RkGePoint corners[8][2] = {
            {{min.x, min.y, c.z}, {c.x, c.y, max.z}}, {{c.x, min.y, c.z}, {max.x, c.y, max.z}},
            {{c.x, c.y, c.z}, {max.x, max.y, max.z}}, {{min.x, c.y, c.z}, {c.x, max.y, max.z}},
            {{min.x, min.y, min.z}, {c.x, c.y, c.z}}, {{c.x, min.y, min.z}, {max.x, c.y, c.z}},
            {{c.x, c.y, min.z}, {max.x, max.y, c.z}}, {{min.x, c.y, min.z}, {c.x, max.y, c.z}},
        };
        for (int i = 0; i < 8; ++i) cell->mChildren[i] = build(corners[i][0], corners[i][1], depth - 1);
        return cell;
    }

    // A copy of `cell` whose items point at the entries that `entries` maps to.
    static HvOctreeNode* copy(const HvOctreeNode* cell,
                              const std::unordered_map<const HvIndexEntry*, HvIndexEntry*>& entries) {
        auto* result = new HvOctreeNode(cell->mBox, cell->mLevel);
        result->mDataBox = cell->mDataBox;
        result->mHasChildren = cell->mHasChildren;
        result->mCount = cell->mCount;
        for (int i = 0; i < 8; ++i) {
            if (cell->mChildren[i]) result->mChildren[i] = copy(cell->mChildren[i], entries);
        }
        for (int32_t i = 0; i < cell->mItems.length(); ++i) {
            const HvNodeData* item = cell->mItems[i];
            auto found = entries.find(item->mEntry);
            if (found == entries.end()) continue;
            auto* itemCopy = new HvNodeData(found->second, item->mCellExtents);
            itemCopy->mExtents = item->mExtents;
            result->mItems.append(itemCopy);
        }
        return result;
    }

    static HvIndexEntry* copyEntry(const HvIndexEntry* entry) {
        auto* result = new HvIndexEntry(entry->mEntity);
        result->mRemoved = entry->mRemoved;
        return result;
    }

    static void markRemoved(HvIndexEntry* entry) { entry->mRemoved = true; }

    static RkDbExtents* boxOf(HvOctreeNode* cell) { return &cell->mBox; }

    // Counts the insertion in each cell it meets on the way down and files items in leaves only.
    // False means that the extents miss `cell`; the children's answers are ignored, since missing
    // some of them is normal.
    static bool insert(HvOctreeNode* cell, HvIndexEntry* entry, const RkDbExtents& extents) {
        if (!boxesMeet(cell->mBox, extents)) return false;
        ++cell->mCount;
        if (cell->mHasChildren) {
            for (HvOctreeNode* child : cell->mChildren) insert(child, entry, extents);
            return true;
        }
        cell->mItems.append(new HvNodeData(entry, commonPart(cell->mBox, extents)));
        cell->mDataBox.addExt(extents);
        return true;
    }

    // The first live item naming `entity` in the cells that `extents` overlaps.
    static HvNodeData* find(HvOctreeNode* cell, const RkDbEntity* entity, const RkDbExtents& extents) {
        if (!boxesMeet(cell->mBox, extents)) return nullptr;
        if (cell->mHasChildren) {
            for (HvOctreeNode* child : cell->mChildren) {
                if (HvNodeData* item = find(child, entity, extents)) return item;
            }
            return nullptr;
        }
        for (int32_t i = 0; i < cell->mItems.length(); ++i) {
            HvNodeData* item = cell->mItems[i];
            // Items of a removed entry may remain in leaves that the extents given at its removal
            // did not reach, so the mark is tested as well as the entity.
            if (item->mEntry->mEntity == entity && !item->mEntry->mRemoved) return item;
        }
        return nullptr;
    }

    // Takes every item of `entry` out of the leaves that `extents` overlaps.
    static void remove(HvOctreeNode* cell, const HvIndexEntry* entry, const RkDbExtents& extents) {
        if (!boxesMeet(cell->mBox, extents)) return;
        if (cell->mHasChildren) {
            for (HvOctreeNode* child : cell->mChildren) remove(child, entry, extents);
            return;
        }
        // Runs backwards, because taking an item out moves the later ones down and a forward walk
        // would step over the one after a match.
        for (int32_t i = cell->mItems.length() - 1; i >= 0; --i) {
            HvNodeData* item = cell->mItems[i];
            if (item->mEntry != entry) continue;
            cell->mItems.removeAt(i);
            delete item;
        }
    }

    // Appends the leaf's live items whose entries are not yet collected,
    // marking the entries and showing the items' filed extents.
    static void gatherLeaf(HvOctreeNode* leaf, KtArray<HvNodeData*>& out) {
        for (int32_t i = 0; i < leaf->mItems.length(); ++i) {
            HvNodeData* item = leaf->mItems[i];
            HvIndexEntry* entry = item->mEntry;
            if (entry->mCollected || entry->mRemoved) continue;
            entry->mCollected = true;
            item->mExtents = item->mCellExtents;
            out.append(item);
        }
    }

    // Gathers the leaves below the cells that hold items and whose boxes
    // pass `meets`; true when some leaf was reached. Leaves lie inside their
    // parents, so a cell that fails is skipped whole.
    template <class Meets>
    static bool gatherWhere(HvOctreeNode* cell, const Meets& meets, KtArray<HvNodeData*>& out) {
        if (cell->mCount == 0 || !meets(cell->mBox)) return false;
        if (cell->mHasChildren) {
            bool reached = false;
            // The recursion stands left of `||` so that it runs for each child; the other way
            // round, the first child that reached a leaf would stop the gathering.
            for (HvOctreeNode* child : cell->mChildren) reached = gatherWhere(child, meets, out) || reached;
            return reached;
        }
        gatherLeaf(cell, out);
        return true;
    }

    static bool boxQuery(HvOctreeNode* cell, const RkDbExtents& box, KtArray<HvNodeData*>& out) {
        return gatherWhere(cell, [&box](const RkDbExtents& cellBox) { return boxesMeet(cellBox, box); }, out);
    }

    static bool rayQuery(HvOctreeNode* cell, const RkGePoint& from, const RkGeVector& dir,
                         KtArray<HvNodeData*>& out) {
        return gatherWhere(
            cell, [&](const RkDbExtents& cellBox) { return rayAgainstBox(from, dir, cellBox).hit; }, out);
    }

    // The ray query limited to leaves that meet `clip`; gathered items show
    // their entity's current extents cut to the clip box, and entities whose
    // extents miss the clip box are left out.
    static bool clipQuery(HvOctreeNode* cell, const RkDbExtents& clip, const RkGePoint& from, const RkGeVector& dir,
                          KtArray<HvNodeData*>& out) {
        if (cell->mCount == 0 || !boxesMeet(cell->mBox, clip) || !rayAgainstBox(from, dir, cell->mBox).hit) {
            return false;
        }
        if (cell->mHasChildren) {
            bool reached = false;
            for (HvOctreeNode* child : cell->mChildren) reached = clipQuery(child, clip, from, dir, out) || reached;
            return reached;
        }
        bool gathered = false;
        for (int32_t i = 0; i < cell->mItems.length(); ++i) {
            HvNodeData* item = cell->mItems[i];
            HvIndexEntry* entry = item->mEntry;
            if (entry->mCollected || entry->mRemoved) continue;
            RkDbExtents current;
            if (!entry->mEntity || !entry->mEntity->bounds(current)) {
                item->mExtents = item->mCellExtents;
            } else if (boxesMeet(current, clip)) {
                // Cut from the entity's whole current extents, not from the part filed in this
                // leaf, so the result may reach beyond the leaf: extents 0..10 with a clip box
                // 2..6 show 2..6 even in a leaf over 0..5.
                item->mExtents = commonPart(current, clip);
            } else {
                continue;
            }
            entry->mCollected = true;
            out.append(item);
            gathered = true;
        }
        return gathered;
    }

    // Clears the collected marks of the entries of `out[first..]`.
    static void clearMarks(KtArray<HvNodeData*>& out, int32_t first) {
        // Each entry a query marks has its item in `out`, so this list is enough to undo the
        // marks. A mark left behind would hide the insertion from the next query.
        for (int32_t i = first; i < out.length(); ++i) out[i]->mEntry->mCollected = false;
    }

    // One level gives `cell` alone; two levels on an inner cell give its eight children and then
    // the cell, nine boxes. The walk ends at the leaves when `levels` exceeds the depth of the
    // tree.
    static void boxesDown(HvOctreeNode* cell, int levels, KtArray<RkDbExtents*>& out) {
        if (levels > 1 && cell->mHasChildren) {
            for (HvOctreeNode* child : cell->mChildren) boxesDown(child, levels - 1, out);
        }
        out.append(&cell->mBox);
    }

    // The count still includes insertions removed since, so a leaf emptied by RemoveModel stays
    // listed.
    static void filledLeaves(HvOctreeNode* cell, KtArray<RkDbExtents*>& out) {
        if (cell->mHasChildren) {
            for (HvOctreeNode* child : cell->mChildren) filledLeaves(child, out);
        } else if (cell->mCount != 0) {
            out.append(&cell->mBox);
        }
    }

    static void emptyCells(HvOctreeNode* cell, KtArray<RkDbExtents*>& out) {
        if (cell->mHasChildren) {
            for (HvOctreeNode* child : cell->mChildren) emptyCells(child, out);
        }
        if (cell->mCount == 0) out.append(&cell->mBox);
    }
};

HvOctreeNode::~HvOctreeNode() {
    for (HvOctreeNode* child : mChildren) delete child;
    for (int32_t i = 0; i < mItems.length(); ++i) delete mItems[i];
}

HvOctreeIndex::HvOctreeIndex() = default;

HvOctreeIndex::HvOctreeIndex(const HvOctreeIndex& other) : IndexBase(other) { copyFrom(other); }

HvOctreeIndex& HvOctreeIndex::operator=(const HvOctreeIndex& other) {
    // Without this test freeAll would delete the very tree and entries that copyFrom then reads.
    if (this == &other) return *this;
    IndexBase::operator=(other);
    freeAll();
    copyFrom(other);
    return *this;
}

HvOctreeIndex::~HvOctreeIndex() { freeAll(); }

void HvOctreeIndex::freeAll() {
    delete mRoot;
    // copyFrom sets mRoot only when the source has a tree, so assigning from an index without one
    // would otherwise leave a pointer to the deleted root.
    mRoot = nullptr;
    for (int32_t i = 0; i < mEntries.length(); ++i) delete mEntries[i];
    mEntries.removeAll();
}

// Expects an index without a tree or entries, as it appends to mEntries and overwrites mRoot
// without freeing. The entries are copied first because the map from old to new must be complete
// before the items are copied.
void HvOctreeIndex::copyFrom(const HvOctreeIndex& other) {
    mModelCount = other.mModelCount;
    mDeep = other.mDeep;
    std::unordered_map<const HvIndexEntry*, HvIndexEntry*> entries;
    for (int32_t i = 0; i < other.mEntries.length(); ++i) {
        HvIndexEntry* entry = HvOctreeWalk::copyEntry(other.mEntries[i]);
        entries[other.mEntries[i]] = entry;
        mEntries.append(entry);
    }
    if (other.mRoot) mRoot = HvOctreeWalk::copy(other.mRoot, entries);
}

// Leaves mEntries and mModelCount as they are: entries of an earlier tree stay listed, but their
// entities must be inserted again before queries can find them.
bool HvOctreeIndex::Create(const RkGePoint& min, const RkGePoint& max, int depth) {
    depth = std::clamp(depth, 1, kMaxDepth);
    mDeep = depth;
    delete mRoot;
    mRoot = HvOctreeWalk::build(min, max, depth);
    return true;
}

bool HvOctreeIndex::InsertModel(const RkDbEntity* entity) {
    if (!mRoot) return false;
    ++mModelCount;
    auto* entry = new HvIndexEntry(entity);
    mEntries.append(entry);
    RkDbExtents extents;
    if (!entity || !entity->bounds(extents)) return false;
    return HvOctreeWalk::insert(mRoot, entry, extents);
}

bool HvOctreeIndex::RemoveModel(const RkDbEntity* entity, const RkDbExtents& extents) {
    if (!mRoot || !entity) return false;
    HvNodeData* item = HvOctreeWalk::find(mRoot, entity, extents);
    if (!item) return false;
    HvIndexEntry* entry = item->entry();
    HvOctreeWalk::remove(mRoot, entry, extents);
    // The entry stays in mEntries, since items of it outside `extents` may still point at it; the
    // mark makes queries pass over them.
    HvOctreeWalk::markRemoved(entry);
    return true;
}

bool HvOctreeIndex::Update(const RkDbEntity* entity, const RkDbExtents& extents) {
    if (!RemoveModel(entity, extents)) return false;
    // Makes a new entry and raises the model count again. If the current extents miss the root
    // cell, the answer is false although the old insertion is already gone.
    return InsertModel(entity);
}

HvNodeData* HvOctreeIndex::FindModel(const RkDbEntity* entity) {
    RkDbExtents extents;
    if (!mRoot || !entity || !entity->bounds(extents)) return nullptr;
    // The search goes by the current extents, so an entity that moved after its insertion is found
    // only if they still meet a leaf it was filed in.
    return HvOctreeWalk::find(mRoot, entity, extents);
}

bool HvOctreeIndex::Intersect(const RkDbExtents& box, KtArray<HvNodeData*>& out) {
    if (!mRoot) return false;
    int32_t first = out.length();
    bool reached = HvOctreeWalk::boxQuery(mRoot, box, out);
    HvOctreeWalk::clearMarks(out, first);
    return reached;
}

bool HvOctreeIndex::Intersect(const RkGePoint& from, const RkGePoint& towards, bool, KtArray<HvNodeData*>& out) {
    if (!mRoot) return false;
    int32_t first = out.length();
    // The direction is not scaled to unit length, and the ray does not end at `towards`.
    bool reached = HvOctreeWalk::rayQuery(mRoot, from, towards - from, out);
    HvOctreeWalk::clearMarks(out, first);
    return reached;
}

HvNodeData* HvOctreeIndex::IntersectPick(const RkGePoint& from, const RkGePoint& towards, bool flag,
                                         KtArray<HvNodeData*>& out) {
    // Taken before the query, so that items already in `out` do not compete in the pick.
    int32_t first = out.length();
    if (!Intersect(from, towards, flag, out)) return nullptr;
    return firstHit(out, first, from, towards - from);
}

HvNodeData* HvOctreeIndex::IntersectPickWithClipbox(const RkDbExtents& clip, const RkGePoint& from,
                                                    const RkGePoint& towards, bool, KtArray<HvNodeData*>& out) {
    if (!mRoot) return nullptr;
    int32_t first = out.length();
    RkGeVector dir = towards - from;
    bool gathered = HvOctreeWalk::clipQuery(mRoot, clip, from, dir, out);
    HvOctreeWalk::clearMarks(out, first);
    if (!gathered) return nullptr;
    return firstHit(out, first, from, dir);
}

bool HvOctreeIndex::GetOctreeBox(KtArray<RkDbExtents*>& out, int levels) {
    if (!mRoot || levels < 1) return false;
    HvOctreeWalk::boxesDown(mRoot, levels, out);
    return true;
}

bool HvOctreeIndex::GetOctreeBoxHasData(KtArray<RkDbExtents*>& out) {
    if (!mRoot) return false;
    HvOctreeWalk::filledLeaves(mRoot, out);
    return true;
}

bool HvOctreeIndex::GetOctreeBoxUnHasData(KtArray<RkDbExtents*>& out) {
    if (!mRoot) return false;
    HvOctreeWalk::emptyCells(mRoot, out);
    return true;
}

RkDbExtents* HvOctreeIndex::GetOctreeRootBox() { return mRoot ? HvOctreeWalk::boxOf(mRoot) : nullptr; }
