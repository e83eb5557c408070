#pragma once

#include "database/DbObjectId.h"
#include "database/HvDbCmColor.h"
#include "database/KtDbTypes.h"
#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"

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
// data and the graphics nodes. Created and owned by its object.
class MUROVANTEX_API RkDbImpObject {
public:
    // Characters of the layer name, NUL included.
    static constexpr int kLayerNameLength = 128;

    RkDbImpObject();
    // Deletes the debug information, the extents cache, every extended-data
    // chain, every graphics node and the clone filer.
    virtual ~RkDbImpObject();
    RkDbImpObject(const RkDbImpObject&) = delete;
    RkDbImpObject& operator=(const RkDbImpObject&) = delete;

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

    DbObjectId mObjectId;
    DbObjectId mOwnerId;
    HvDbCmColor mColor;
    uint16_t mTransparency = 0;
    // Held as a string rather than a fixed field: a model holds hundreds of
    // thousands of objects and most layer names are short.
    std::wstring mLayerName;
    KtDb::Visibility mVisibility = KtDb::kVisible;
    int32_t mHighlight = 0;
    int32_t mWink = 0;
    HvDbDatabase* mDatabase = nullptr;
    DbObjectId mLayerId;
    int16_t mXDataValue = -1;
    // Application name (compared by code units) to the owned head of its chain; never a null chain.
    std::map<std::wstring, resbuf*> mXData;
    RkDbFileMemFiler* mCloneFiler = nullptr;
    double mRenderFirst = 0.0;
    KtArray<RkDbObjectReactor*> mReactors{0, 8};
    uint16_t mReflection = 0;
    int32_t mErased = 0;
    std::unique_ptr<RkDbDebugInfo> mDebugInfo;
    RkDbExtents* mExtentsCache = nullptr;
    int32_t mChanged = 0;
    // View name to the object's owned scene node in that view.
    std::map<std::wstring, RkGsNode*> mGsNodes;
};
