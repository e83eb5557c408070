#include "database/RkDbImpObject.h"

#include "database/DbRecordPool.h"
#include "database/RkDbExtents.h"
#include "database/RkGsNode.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/resbuf.h"

#include <cwchar>

namespace {

// The pool of every object's record. It is never destroyed: objects that
// statics own may be deleted after every static of this library.
DbRecordPool& impObjectPool() {
    static DbRecordPool* pool = new DbRecordPool(sizeof(RkDbImpObject));
    return *pool;
}

// The colour of a new object, "by layer": made once, since making it looks
// the palette up and writes its name twice, and a model read makes a record
// for every object.
const HvDbCmColor& newObjectColour() {
    static const HvDbCmColor colour = [] {
        HvDbCmColor made;
        made.SetColorIndex(256);
        return made;
    }();
    return colour;
}

}  // namespace

// The class is final, so every record has the pool's size.
void* RkDbImpObject::operator new(std::size_t) { return impObjectPool().take(); }

void RkDbImpObject::operator delete(void* record) noexcept { impObjectPool().release(record); }

RkDbImpObject::RkDbImpObject() : mColor(newObjectColour()) {}

RkDbImpObject::~RkDbImpObject() {
    mDebugInfo.reset();
    delete mExtentsCache;
    clearXData();
    for (auto& entry : mGsNodes) delete entry.second;
    mGsNodes.clear();
    delete mCloneFiler;
}

void RkDbImpObject::setLayerName(const wchar_t* name) {
    if (!name) {
        mLayerName.clear();
        return;
    }
    // Reading a model sets every entity's layer name three times, mostly to
    // the name it has: the name is measured and compared in one pass.
    const wchar_t* held = mLayerName.c_str();
    size_t length = 0;
    bool same = true;
    while (length + 1 < static_cast<size_t>(kLayerNameLength) && name[length]) {
        same = same && held[length] == name[length];
        ++length;
    }
    if (same && mLayerName.size() == length) return;
    mLayerName.assign(name, length);
}

void RkDbImpObject::insertXData(const std::wstring& application, resbuf* chain) {
    if (!chain) return;
    if (!mXData.emplace(application, chain).second) acutRelRb(chain);
}

void RkDbImpObject::copyXDataFrom(const RkDbImpObject& source) {
    for (const auto& entry : source.mXData) insertXData(entry.first, rkCopyResbufChain(entry.second));
}

void RkDbImpObject::clearXData() {
    for (auto& entry : mXData) acutRelRb(entry.second);
    mXData.clear();
}

void RkDbImpObject::pushChangedToNodes() {
    for (auto& entry : mGsNodes) {
        if (entry.second) entry.second->setAttributeChanged(mChanged);
    }
}
