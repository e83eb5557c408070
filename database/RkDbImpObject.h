#pragma once

#include "database/DbLazyMap.h"
#include "database/DbObjectId.h"
#include "database/DbSharedText.h"
#include "database/HvDbCmColor.h"
#include "database/KtDbTypes.h"
#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

class HvDbDatabase;
class RkDbExtents;
class RkDbFileMemFiler;
class RkDbObjectReactor;
class RkGsNode;
struct resbuf;

// Information a debugger may attach to an object; nothing in the library sets it.
class MUROVANTEX_API RkDbDebugInfo {
public:
    virtual ~RkDbDebugInfo() = default;
};

// The shared state behind a database object: its identifiers, the properties
// that entities use, the erased and changed flags, the reactors, the extended
// data and the graphics nodes. Created and owned by its object; the records
// of all objects share one record pool (see DbRecordPool).
class MUROVANTEX_API RkDbImpObject final {
public:
    // Characters of the layer name, NUL included.
    static constexpr int kLayerNameLength = 128;

    RkDbImpObject();
    // Deletes the debug information, the extents cache, every extended-data
    // chain, every graphics node and the clone filer.
    ~RkDbImpObject();
    RkDbImpObject(const RkDbImpObject&) = delete;
    RkDbImpObject& operator=(const RkDbImpObject&) = delete;

    // Records come from the shared record pool; bad_alloc when it has no room.
    static void* operator new(std::size_t size);
    static void operator delete(void* record) noexcept;

    // Sets the layer name, cut to kLayerNameLength - 1 characters; null sets it empty.
    void setLayerName(const wchar_t* name);

    // Stores (name, chain) unless the name is present, in which case the chain
    // is released; a null chain is ignored.
    void insertXData(const std::wstring& application, resbuf* chain);
    // Inserts a copy of every chain of `source` that this record lacks, in name order.
    void copyXDataFrom(const RkDbImpObject& source);
    // Releases every extended-data chain.
    void clearXData();

    // Tells every graphics node the changed flag, in view-name order.
    void pushChangedToNodes();

    // The fields are ordered by size so that no padding lies between them:
    // every object of a model carries one record.
    DbObjectId mObjectId;
    DbObjectId mOwnerId;
    DbObjectId mLayerId;
    HvDbCmColor mColor;
    // Held as a shared text rather than a fixed field or a string of its
    // own: a model holds hundreds of thousands of objects on a few layers.
    DbSharedText mLayerName;
    HvDbDatabase* mDatabase = nullptr;
    double mRenderFirst = 0.0;
    // Application name (compared by code units) to the owned head of its chain; never a null chain.
    DbLazyMap<std::wstring, resbuf*> mXData;
    // View name to the object's owned scene node in that view.
    DbLazyMap<std::wstring, RkGsNode*> mGsNodes;
    KtArray<RkDbObjectReactor*> mReactors{0, 8};
    RkDbFileMemFiler* mCloneFiler = nullptr;
    std::unique_ptr<RkDbDebugInfo> mDebugInfo;
    RkDbExtents* mExtentsCache = nullptr;
    int32_t mHighlight = 0;
    int32_t mWink = 0;
    int32_t mErased = 0;
    int32_t mChanged = 0;
    uint16_t mTransparency = 0;
    uint16_t mReflection = 0;
    int16_t mXDataValue = -1;
    KtDb::Visibility mVisibility = KtDb::kVisible;
    // Set while a read of the database binds the entity (its material, layer
    // and owner looked up and the entity handed to its owner) and cleared by
    // the entity's next relevance(): the read's pass over every entity of
    // every block record then finds those references resolved against the
    // same tables and need not look them up again (see
    // HvDbImpDatabase::mBindingRead).
    bool mBoundInRead = false;
};
