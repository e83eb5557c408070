#pragma once

#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"

#include <cstdint>

class RkDbObject;
class HvDbDatabase;
class HvRxClass;

// The heap record behind an object identifier: the object's 32-bit integer id
// and the live object (not owned). Null when both are zero.
class MUROVANTEX_API DbStub {
public:
    // id 0 and no object.
    DbStub() = default;
    // Copies both fields.
    DbStub(const DbStub&) = default;
    DbStub& operator=(const DbStub&) = default;
    // Sets both fields to zero.
    ~DbStub() { setNull(); }

    // True when the id is 0 and there is no object.
    bool isNull() const { return mId == 0 && mObject == nullptr; }
    // Sets both fields to zero.
    void setNull() {
        mId = 0;
        mObject = nullptr;
    }

    int32_t mId = 0;
    // Set only in the stub of an identifier that owns none (see DbObjectId);
    // it lies in what would be padding, so that identifiers stay 16 bytes.
    bool mDetached = false;
    RkDbObject* mObject = nullptr;
};

// The identifier of a database object. Every identifier owns its own stub (or
// none, which makes it null); copies get a new stub with the same fields.
// Identifiers compare by their integer id only, so an unresolved identifier
// (integer alone, as read from a file) equals the resolved one.
//
// The stub lives inside the identifier rather than on the heap: identifiers
// are made and copied millions of times when a model is read, and an
// allocation each would cost more than reading the model's records. The stub
// keeps its address for the identifier's lifetime, as a heap stub would.
class MUROVANTEX_API DbObjectId {
public:
    // Owns a stub with id 0 and no object.
    DbObjectId() = default;
    // Owns a stub with this id and no object (an unresolved identifier).
    explicit DbObjectId(int32_t id) { mStub.mId = id; }
    // A new stub with the other's fields, or no stub when the other has none.
    DbObjectId(const DbObjectId& other) : mStub(other.mStub) {}
    // No stub for null; otherwise a new stub with a copy of that stub's fields.
    DbObjectId(const DbStub* stub);
    // Frees the own stub.
    ~DbObjectId() = default;

    // Copies the other's id and object into the own stub; self-assignment does
    // nothing. Inline, as the next: a model read assigns identifiers some
    // fifteen times an object.
    DbObjectId& operator=(const DbObjectId& other) {
        if (this == &other) return *this;
        return *this = static_cast<const DbStub*>(other);
    }
    // Copies the stub's fields into the own stub; null clears the own stub.
    DbObjectId& operator=(const DbStub* stub) {
        if (stub == &mStub) return *this;
        if (!stub) {
            mStub.setNull();
            return *this;
        }
        // An identifier without a stub gets one rather than losing the assignment.
        mStub.mDetached = false;
        mStub.mId = stub->mId;
        mStub.mObject = stub->mObject;
        return *this;
    }

    // Comparisons of the signed integer ids; the object pointers play no part.
    bool operator==(const DbObjectId& other) const { return asIntId() == other.asIntId(); }
    bool operator!=(const DbObjectId& other) const { return asIntId() != other.asIntId(); }
    bool operator<(const DbObjectId& other) const { return asIntId() < other.asIntId(); }
    bool operator<=(const DbObjectId& other) const { return asIntId() <= other.asIntId(); }
    bool operator>(const DbObjectId& other) const { return asIntId() > other.asIntId(); }
    bool operator>=(const DbObjectId& other) const { return asIntId() >= other.asIntId(); }

    // Comparisons with a stub pointer take no part in the system: all answer true.
    bool operator==(const DbStub*) const { return true; }
    bool operator!=(const DbStub*) const { return true; }
    bool operator<(const DbStub*) const { return true; }
    bool operator<=(const DbStub*) const { return true; }
    bool operator>(const DbStub*) const { return true; }
    bool operator>=(const DbStub*) const { return true; }

    // True when there is no stub, or the stub has id 0 and no object.
    bool isNull() const { return mStub.isNull(); }
    // Exactly isNull(): callers test for false to learn that the identifier names something.
    bool isValid() const { return isNull(); }
    // Clears id and object of the own stub; an identifier without a stub stays so.
    void setNull() { mStub.setNull(); }
    // The integer id; 0 for an identifier without a stub.
    int32_t asIntId() const { return mStub.mId; }
    // Sets the integer id, keeping the object pointer; filers read identifiers with it.
    DbObjectId& setFromIntId(int32_t id) {
        mStub.mDetached = false;
        mStub.mId = id;
        return *this;
    }
    // True when the identifier names no live object (unresolved or null).
    bool isPtNULL() const { return mStub.mObject == nullptr; }
    // The own stub (null when there is none), for the open functions.
    operator DbStub*() const { return mStub.mDetached ? nullptr : &mStub; }
    // The live object, or null.
    RkDbObject* object() const { return mStub.mObject; }

    // Members that take no part in the system: fixed answers.
    HvDbDatabase* database() const { return nullptr; }
    HvDbDatabase* originalDatabase() const { return nullptr; }
    HvRxClass* objectClass() const { return nullptr; }
    bool isErased() const { return false; }
    bool isEffectivelyErased() const { return false; }
    bool isResident() const { return false; }
    bool objectLeftOnDisk() const { return false; }
    void convertToRedirectedId() {}

    // The identifier without a stub.
    static const DbObjectId kNull;

private:
    // The own stub; all zero and detached when the identifier owns none.
    mutable DbStub mStub;
};

// Binary search of `objects` (non-null database objects in increasing id
// order) for the object whose own identifier has the integer id of `id`,
// between positions low and high (callers pass 0 and the length). Answers the
// position, or -1.
MUROVANTEX_API int32_t findIndexById(const KtArray<RkDbObject*>& objects, int32_t low, int32_t high,
                                     const DbObjectId& id);
