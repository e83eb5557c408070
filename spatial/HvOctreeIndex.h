#pragma once

#include "database/RkDbExtents.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"
#include "spatial/HvOctreeNode.h"
#include "spatial/IndexBase.h"
#include "spatial/OctfinderExport.h"

#include <cstdint>

class RkDbEntity;

// A spatial index over the extents of drawing-database entities: a complete
// octree of fixed depth over a fixed box, built at Create. Every inserted
// entity is filed into each leaf its extents overlap; box queries, ray
// queries and first-hit picks (optionally inside a clip box) answer items.
//
// The index keeps pointers to entities and asks them for their extents
// (`bounds`) only when inserting, looking up and picking inside a clip box;
// an entity must stay alive while it is in the index. Items and query results
// point into the index and are valid only while it lives. One thread at a
// time: every query marks entries while it gathers.
class OCTFINDER_API HvOctreeIndex : public IndexBase {
public:
    // Deepest tree Create builds; deeper requests are cut to it.
    static constexpr int kMaxDepth = 8;

    // An empty index: no tree, no entries, empty name.
    HvOctreeIndex();
    // Copies the name, the insertion count and the depth, and gives the copy
    // its own copies of the tree, the items and the entries.
    HvOctreeIndex(const HvOctreeIndex& other);
    HvOctreeIndex& operator=(const HvOctreeIndex& other);
    // Frees the tree, the items and the entries.
    ~HvOctreeIndex() override;

    // Builds the complete tree over (min, max) with `depth` levels (below 1
    // taken as 1, above kMaxDepth as kMaxDepth), replacing any earlier tree
    // and its items. True.
    bool Create(const RkGePoint& min, const RkGePoint& max, int depth);
    // The depth the tree was built with.
    int GetDeep() const { return mDeep; }

    // Files `entity` into every leaf its current extents overlap. With a tree,
    // every call adds an entry, even for a null entity, one without extents
    // or one outside the root cell; those answer false. False without a tree.
    bool InsertModel(const RkDbEntity* entity);
    // Takes one insertion of `entity` out of the index: the first item found
    // among the leaves that `extents` overlaps names the entry, and every
    // item of that entry in those leaves is removed; queries no longer answer
    // the entry. False when no item of the entity was found there.
    bool RemoveModel(const RkDbEntity* entity, const RkDbExtents& extents);
    // RemoveModel with the entity's old `extents`, then InsertModel with its
    // current extents; false when the removal found nothing.
    bool Update(const RkDbEntity* entity, const RkDbExtents& extents);
    // The first item of `entity` found with its current extents, or null
    // (also for a null entity or one without extents).
    HvNodeData* FindModel(const RkDbEntity* entity);

    // Appends to `out` one item per entity filed in a leaf that overlaps
    // `box` (the items' own extents are not compared with it). True when some
    // leaf overlapped.
    bool Intersect(const RkDbExtents& box, KtArray<HvNodeData*>& out);
    // Appends to `out` one item per entity filed in a leaf that the ray from
    // `from` towards `towards` reaches. True when some leaf was reached. The
    // flag is not used.
    bool Intersect(const RkGePoint& from, const RkGePoint& towards, bool flag, KtArray<HvNodeData*>& out);
    // The ray query, then the first hit among the items it appended: the
    // first item whose extents hold `from`, else the item whose entry point is
    // nearest to `from` (the earlier on a tie); null when none is hit.
    HvNodeData* IntersectPick(const RkGePoint& from, const RkGePoint& towards, bool flag,
                              KtArray<HvNodeData*>& out);
    // The pick limited to `clip`: entities whose current extents do not meet
    // the clip box are left out, the others are answered with their extents
    // cut to the clip box (an entity without extents keeps its item's
    // extents), and the hit is chosen among them as IntersectPick does. The
    // items keep their filed extents for later queries.
    HvNodeData* IntersectPickWithClipbox(const RkDbExtents& clip, const RkGePoint& from, const RkGePoint& towards,
                                         bool flag, KtArray<HvNodeData*>& out);

    // Appends the boxes of the root and the cells `levels` levels down, each
    // after those of its children; false for levels below 1. The boxes are
    // the cells' own.
    bool GetOctreeBox(KtArray<RkDbExtents*>& out, int levels);
    // Appends the box of every leaf into which something was filed. True with a tree.
    bool GetOctreeBoxHasData(KtArray<RkDbExtents*>& out);
    // Appends the box of every cell into which nothing was filed, children
    // before their parent. True with a tree.
    bool GetOctreeBoxUnHasData(KtArray<RkDbExtents*>& out);
    // The root cell's box, or null before Create.
    RkDbExtents* GetOctreeRootBox();

    // The root cell, or null before Create.
    const HvOctreeNode* GetRootNode() const { return mRoot; }
    // Number of InsertModel calls made with a tree.
    int32_t GetModelCount() const { return mModelCount; }
    // The entries in insertion order, removed ones included.
    const KtArray<HvIndexEntry*>& GetEntries() const { return mEntries; }

private:
    void freeAll();
    void copyFrom(const HvOctreeIndex& other);

    HvOctreeNode* mRoot = nullptr;
    int32_t mModelCount = 0;
    int32_t mDeep = 0;
    KtArray<HvIndexEntry*> mEntries{0, 8};
};
