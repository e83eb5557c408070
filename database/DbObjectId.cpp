#include "database/DbObjectId.h"

#include "database/RkDbObject.h"

const DbObjectId DbObjectId::kNull(static_cast<const DbStub*>(nullptr));

DbObjectId::DbObjectId() : mStub(new DbStub()) {}

DbObjectId::DbObjectId(int32_t id) : mStub(new DbStub()) { mStub->mId = id; }

DbObjectId::DbObjectId(const DbObjectId& other) {
    if (other.mStub) mStub = new DbStub(*other.mStub);
}

DbObjectId::DbObjectId(const DbStub* stub) {
    if (stub) mStub = new DbStub(*stub);
}

DbObjectId::~DbObjectId() { delete mStub; }

DbObjectId& DbObjectId::operator=(const DbObjectId& other) {
    if (this == &other) return *this;
    return *this = other.mStub;
}

DbObjectId& DbObjectId::operator=(const DbStub* stub) {
    if (stub == mStub) return *this;
    if (!stub) {
        if (mStub) mStub->setNull();
        return *this;
    }
    // An identifier without a stub gets one rather than losing the assignment.
    if (!mStub) mStub = new DbStub();
    *mStub = *stub;
    return *this;
}

bool DbObjectId::isNull() const { return !mStub || mStub->isNull(); }

void DbObjectId::setNull() {
    if (mStub) mStub->setNull();
}

int32_t DbObjectId::asIntId() const { return mStub ? mStub->mId : 0; }

DbObjectId& DbObjectId::setFromIntId(int32_t id) {
    if (!mStub) mStub = new DbStub();
    mStub->mId = id;
    return *this;
}

bool DbObjectId::isPtNULL() const { return !mStub || mStub->mObject == nullptr; }

int32_t findIndexById(const KtArray<RkDbObject*>& objects, int32_t low, int32_t high, const DbObjectId& id) {
    const int32_t count = objects.length();
    const int32_t sought = id.asIntId();
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        if (mid >= count || mid < 0) return -1;
        const RkDbObject* object = objects[mid];
        if (!object) return -1;
        int32_t found = object->objectId().asIntId();
        if (found == sought) return mid;
        if (found > sought) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return -1;
}
