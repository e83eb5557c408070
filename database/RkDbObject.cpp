/*
 * Carries the behaviour database objects share: pooled allocation, cloning, reactor notification,
 * erasing, closing, and filing of ids and extended data. Apart from the open mode, the state lives
 * in the record behind mImp, which the constructor makes and the destructor deletes; const methods
 * can therefore still change it. Cloning rests on filing: fileOutFields writes to a memory filer
 * and the copy's fileInFields reads it back, so the two must agree on order and widths. Reading
 * fields also goes through assertWriteEnabled, which sets the changed flag and passes it to the
 * graphics nodes.
 */
#include "database/RkDbObject.h"

#include "database/DbHostApplicationServices.h"
#include "database/DbRecordPool.h"
#include "database/HvDbAppName.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/RkDbImpObject.h"
#include "database/RkDbObjectReactor.h"
#include "database/RkGsNode.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkDbFiler.h"
#include "database/resbuf.h"
#include "runtime/HvRxClass.h"

#include <new>
#include <string>

HVRX_DEFINE_ABSTRACT_CLASS(RkDbObject, RkGiDrawable)

namespace {

// Calls `call` on every non-null reactor, counting the array once.
template <typename Call>
void fanOut(const KtArray<RkDbObjectReactor*>& reactors, Call call) {
    const int32_t count = reactors.length();
    // The fixed count keeps reactors appended during a call out of this round; testing the current
    // length as well keeps the index inside the array when a reactor removes entries.
    for (int32_t i = 0; i < count && i < reactors.length(); ++i) {
        if (reactors[i]) call(reactors[i]);
    }
}

constexpr std::size_t kPoolStep = 16;
// 256 / 16 gives 16 pools, for blocks of 16, 32 and so on up to 256 bytes.
constexpr std::size_t kPoolCount = RkDbObject::kPooledObjectBytes / kPoolStep;

// The pools of objects of (index + 1) * 16 bytes, made together when the
// first object is and never destroyed: statics of other libraries may own
// objects. A pool holds no block until its first record is taken. Every
// object made and deleted looks its pool up here, so the lookup is one
// initialised static rather than a once-flag per pool, whose test costs a
// thread-local lookup at every call.
DbRecordPool& objectPool(std::size_t index) {
    static DbRecordPool* const* const pools = [] {
        auto** made = new DbRecordPool*[kPoolCount];
        for (std::size_t i = 0; i < kPoolCount; ++i) made[i] = new DbRecordPool((i + 1) * kPoolStep);
        return made;
    }();
    return *pools[index];
}

// Rounds up to the next step: sizes 1 to 16 give index 0, 17 gives 1 and 256 gives 15. Zero is
// handled apart because size - 1 would wrap to a huge value.
std::size_t poolIndexOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kPoolStep; }

}  // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so the pool's bad_alloc is turned into null here.
void* RkDbObject::operator new(std::size_t size) noexcept {
    if (size > kPooledObjectBytes) return HvHeapOperators::operator new(size);
    try {
        return objectPool(poolIndexOf(size)).take();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The virtual destructor makes the compiler pass the size of the most derived class, the same size
// operator new saw, so both pick the same pool or the heap. Changing the threshold or rounding in
// just one of them would return a block to the wrong place.
void RkDbObject::operator delete(void* object, std::size_t size) noexcept {
    if (!object) return;
    if (size > kPooledObjectBytes) return HvHeapOperators::operator delete(object);
    objectPool(poolIndexOf(size)).release(object);
}

RkDbObject::RkDbObject() : mImp(new RkDbImpObject()) {}

RkDbObject::~RkDbObject() { delete mImp; }

// Makes an empty object from the class record, then carries the state over through the virtual
// filing methods, so fields that a derived class files travel too.
HvRxObject* RkDbObject::clone() const {
    HvRxClass* classRecord = isA();
    if (!classRecord) return nullptr;
    HvRxObject* created = classRecord->create();
    RkDbObject* copy = RkDbObject::cast(created);
    if (!copy) {
        delete created;
        return nullptr;
    }
    // The filer is made on the first clone and kept in the source's record for later ones; the
    // record's destructor deletes it.
    if (!mImp->mCloneFiler) mImp->mCloneFiler = new RkDbFileMemFiler();
    RkDbFileMemFiler* filer = mImp->mCloneFiler;
    // The filer may still hold the bytes of an earlier clone, so it is emptied before writing, and
    // it is rewound before the copy reads from the start.
    filer->emptyMemFile();
    fileOutFields(filer);
    filer->seek(0, 0);
    copy->fileInFields(filer);
    // Reading the fields gave the copy the source's identifier. objectId() answers a reference
    // into the record, so clearing it here keeps two objects from claiming one id.
    if (!copy->objectId().isNull()) copy->objectId().setNull();
    return copy;
}

Vand::ErrorStatus RkDbObject::copyFrom(const HvRxObject*) { return Vand::eOk; }

int RkDbObject::isPersistent() const { return 1; }

DbObjectId RkDbObject::id() const { return DbObjectId(); }

void RkDbObject::setGsNode(RkGsNode* node) {
    HvDbDatabase* db = database();
    if (!db) return;
    const std::wstring& view = db->getCurViewName();
    // Null forgets the view's node: whoever passes null has deleted it.
    if (!node) {
        mImp->mGsNodes.erase(view);
        return;
    }
    if (mImp->mGsNodes.count(view)) return;
    mImp->mGsNodes[view] = node;
    // Passes the current changed flag on, so that a node attached after a change learns of it too.
    mImp->pushChangedToNodes();
}

RkGsNode* RkDbObject::gsNode() const {
    HvDbDatabase* db = database();
    if (!db) return nullptr;
    auto found = mImp->mGsNodes.find(db->getCurViewName());
    return found == mImp->mGsNodes.end() ? nullptr : found->second;
}

int RkDbObject::subWorldDraw(RkGiWorldDraw*) { return 1; }

Vand::ErrorStatus RkDbObject::subOpen(KtDb::OpenMode) { return Vand::eOk; }
Vand::ErrorStatus RkDbObject::subCancel() { return Vand::eOk; }
Vand::ErrorStatus RkDbObject::subClose() { return Vand::eOk; }
Vand::ErrorStatus RkDbObject::subErase(int) { return Vand::eOk; }

void RkDbObject::cancelled(const RkDbObject* object) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->cancelled(object); });
}

void RkDbObject::copied(const RkDbObject* object, const RkDbObject* newObject) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->copied(object, newObject); });
}

void RkDbObject::erased(const RkDbObject* object, int erasing) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->erased(object, erasing); });
}

void RkDbObject::goodbye(const RkDbObject* object) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->goodbye(object); });
}

void RkDbObject::openedForModify(const RkDbObject* object) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->openedForModify(object); });
}

void RkDbObject::modified(const RkDbObject* object) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->modified(object); });
    if (HvDbDatabase* db = database()) db->ImpDatabase()->objectModified(object);
}

void RkDbObject::subObjModified(const RkDbObject* object, const RkDbObject* subObject) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->subObjModified(object, subObject); });
}

void RkDbObject::modifyUndone(const RkDbObject* object) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->modifyUndone(object); });
}

void RkDbObject::modifiedXData(const RkDbObject* object) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->modifiedXData(object); });
}

void RkDbObject::unappended(const RkDbObject* object) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->unappended(object); });
}

void RkDbObject::reappended(const RkDbObject* object) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->reappended(object); });
}

void RkDbObject::objectClosed(DbObjectId objectId) {
    fanOut(mImp->mReactors, [&](RkDbObjectReactor* r) { r->objectClosed(DbObjectId(objectId)); });
}

void RkDbObject::modifiedGraphics(const RkDbEntity*) {}

RkGiDrawable* RkDbObject::drawable() { return nullptr; }

Vand::ErrorStatus RkDbObject::close() {
    if (mOpenMode == KtDb::kForWrite) {
        HvDbDatabase* db = database();
        // An object without a database of its own reports its close to the host's working
        // database; when there is none either, only subClose runs.
        if (!db) db = dbHostApplicationServices()->workingDatabase();
        if (db) {
            db->ImpDatabase()->objectClosed(this);
            openedForModify(this);
        }
    }
    return subClose();
}

Vand::ErrorStatus RkDbObject::erase(int erasing) {
    if (mImp->mErased) return Vand::eWasErased;
    // The flag is set before the reactors are told, so a reactor that asks isErased() during the
    // notification sees the new value.
    mImp->mErased = erasing;
    erased(this, erasing);
    return Vand::eOk;
}

int RkDbObject::isErased() const { return mImp->mErased; }

// Both arguments are ignored. fileInFields calls this as well, so an object that has just been
// read counts as changed.
void RkDbObject::assertWriteEnabled(int, int) {
    mImp->mChanged = 1;
    mImp->pushChangedToNodes();
}

DbObjectId& RkDbObject::objectId() const { return mImp->mObjectId; }

void RkDbObject::objectId(const DbStub* stub) { mImp->mObjectId = stub; }

DbObjectId RkDbObject::ownerId() const { return mImp->mOwnerId; }

HvDbDatabase* RkDbObject::database() const { return mImp->mDatabase; }

Vand::ErrorStatus RkDbObject::fileIn(RkDbFiler* filer) { return fileInFields(filer); }

Vand::ErrorStatus RkDbObject::fileOut(RkDbFiler* filer) const { return fileOutFields(filer); }

void RkDbObject::addReactor(RkDbObjectReactor* reactor) const { mImp->mReactors.append(reactor); }

void RkDbObject::removeReactor(RkDbObjectReactor* reactor) const {
    int32_t index = mImp->mReactors.find(reactor);
    if (index >= 0) mImp->mReactors.removeAt(index);
}

int RkDbObject::xData() const { return mImp->mXDataValue; }

// The cast keeps 16 bits, so storing 65535 reads back as -1.
void RkDbObject::setXData(int value) { mImp->mXDataValue = static_cast<int16_t>(value); }

resbuf* RkDbObject::xData(const wchar_t* application) const {
    if (!application) return nullptr;
    auto found = mImp->mXData.find(std::wstring_view(application));
    if (found == mImp->mXData.end() || !found->second) return nullptr;
    acdbRegApp(application);
    // The first buffer holds the application name, so the data begins at the second.
    return found->second->rbnext;
}

Vand::ErrorStatus RkDbObject::setXData(const resbuf* chain) {
    if (!chain) return static_cast<Vand::ErrorStatus>(1);
    const wchar_t* current = acedGetAppName();
    std::wstring application = current ? current : L"";
    // The object keeps its own copy; the chain passed in stays the caller's.
    resbuf* copy = rkCopyResbufChain(chain);
    if (!copy) return static_cast<Vand::ErrorStatus>(1);

    auto found = mImp->mXData.find(application);
    if (found == mImp->mXData.end()) {
        // The map now owns the copy, which the record releases through clearXData.
        mImp->mXData.emplace(application, copy);
        return static_cast<Vand::ErrorStatus>(1);
    }
    // Find the first stored buffer equal to the copy's first buffer and let the
    // link that pointed to it point to the copy instead.
    resbuf** link = &found->second;
    while (*link && !rkResbufEqual(*link, copy)) link = &(*link)->rbnext;
    // No stored buffer equals the copy's first one: the stored chain stays as it was and the copy
    // is released.
    if (!*link) {
        acutRelRb(copy);
        return static_cast<Vand::ErrorStatus>(1);
    }
    // With a, b, c stored and a copy b, d, the link after a is turned to the copy: the chain
    // becomes a, b, d and the old b, c is detached.
    resbuf* detached = *link;
    *link = copy;
    // The detached tail is released, except the part that is the caller's own
    // chain (the chain that xData answered), which the caller releases.
    resbuf** cut = &detached;
    while (*cut && *cut != chain) cut = &(*cut)->rbnext;
    *cut = nullptr;
    acutRelRb(detached);
    return static_cast<Vand::ErrorStatus>(1);
}

Vand::ErrorStatus RkDbObject::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    // The order here is the file format: version, three ids, the 16-bit property, extended data,
    // then eight zero words that fileInFields skips as reserved.
    filer->writeInt16(kObjectFieldsVersion);
    filer->writeObjectId(mImp->mObjectId);
    filer->writeObjectId(mImp->mOwnerId);
    filer->writeObjectId(mImp->mLayerId);
    filer->writeInt16(mImp->mXDataValue);
    fileOutXData(filer, mImp);
    for (int i = 0; i < 8; ++i) filer->writeInt16(0);
    return filer->filerStatus();
}

Vand::ErrorStatus RkDbObject::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    int16_t version = 0;
    filer->readInt16(&version);
    // Returns before anything past the version is read, leaving the ids as they were.
    if (version > kObjectFieldsVersion) return Vand::eNewerVersion;
    if (version == 1 || version == 2) {
        // Every object read files these in: when the filer holds all of
        // their bytes, they are taken in one read rather than value by value.
        constexpr uint32_t kIdBytes = 3 * 4 + 2;
        // Three 4-byte ids at offsets 0, 4 and 8 and a 2-byte value at 12 make 14 bytes. The
        // value-by-value branches must follow the same order.
        uint8_t bytes[kIdBytes];
        const bool whole = filer->readWhole(bytes, kIdBytes);
        DbObjectId own;
        if (whole) {
            own.setFromIntId(RkDbFiler::int32At(bytes));
        } else {
            filer->readObjectId(&own);
        }
        // Pairs the number just read with this object's address, so the identifier is assigned
        // from a stub that names both.
        DbStub self;
        self.mId = own.asIntId();
        self.mObject = this;
        mImp->mObjectId = &self;
        if (whole) {
            mImp->mOwnerId.setFromIntId(RkDbFiler::int32At(bytes + 4));
            mImp->mLayerId.setFromIntId(RkDbFiler::int32At(bytes + 8));
            mImp->mXDataValue = static_cast<int16_t>(RkDbFiler::uint16At(bytes + 12));
        } else {
            filer->readObjectId(&mImp->mOwnerId);
            filer->readObjectId(&mImp->mLayerId);
            filer->readInt16(&mImp->mXDataValue);
        }
    }
    // Version 1 ends after the 14 bytes; extended data and reserved words are read for version 2
    // only.
    if (version == 2) {
        fileInXData(filer, mImp);
        filer->readReservedWords(8);
    }
    return filer->filerStatus();
}

void RkDbObject::fileOutXData(RkDbFiler* filer, const RkDbImpObject* imp) {
    filer->writeInt16(static_cast<int16_t>(imp->mXData.size()));
    for (const auto& entry : imp->mXData) {
        filer->writeString(entry.first.c_str());
        // The buffer count precedes the buffers because the reader relies on it to know where a
        // chain ends.
        filer->writeInt16(static_cast<int16_t>(acutRbLength(entry.second)));
        for (const resbuf* buffer = entry.second; buffer; buffer = buffer->rbnext) rkFileOutResbuf(filer, buffer);
    }
}

void RkDbObject::fileInXData(RkDbFiler* filer, RkDbImpObject* imp) {
    int16_t applications = 0;
    filer->readInt16(&applications);
    for (int16_t i = 0; i < applications; ++i) {
        // Stops at the first filer error instead of running through a count that may be large; the
        // second check keeps a half-read entry out of the map.
        if (filer->filerStatus() != Vand::eOk) return;
        std::wstring name;
        filer->readString(name, kMaxApplicationName);
        int16_t buffers = 0;
        filer->readInt16(&buffers);
        if (filer->filerStatus() != Vand::eOk) return;
        // An application without buffers is skipped, since the map never holds a null chain.
        if (buffers <= 0) continue;
        // insertXData takes the chain over; if a name occurs twice, the first chain stays and the
        // later one is released.
        imp->insertXData(name, rkFileInResbufChain(filer, buffers));
    }
}
