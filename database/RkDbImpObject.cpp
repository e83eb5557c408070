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

// The characters a layer name keeps.
constexpr size_t kLayerNameCharacters = static_cast<size_t>(RkDbImpObject::kLayerNameLength) - 1;

// Whether `held` is `name` (not null) cut to kLayerNameCharacters.
bool holdsLayerName(const DbSharedText& held, const wchar_t* name) {
    const size_t length = held.size();
    if (length > kLayerNameCharacters) return false;
    const wchar_t* text = held.c_str();
    for (size_t i = 0; i < length; ++i) {
        if (name[i] == L'\0' || name[i] != text[i]) return false;
    }
    return length == kLayerNameCharacters || name[length] == L'\0';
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
    // Reading a model sets every entity's layer name three times, mostly to
    // the name it has: that case only compares. A name that other objects
    // hold is shared with them rather than copied.
    if (!name) {
        mLayerName.clear();
        return;
    }
    if (holdsLayerName(mLayerName, name)) return;
    size_t length = 0;
    while (length < kLayerNameCharacters && name[length]) ++length;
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
