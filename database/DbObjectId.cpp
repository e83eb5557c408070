#include "database/DbObjectId.h"

#include "database/RkDbObject.h"

const DbObjectId DbObjectId::kNull(static_cast<const DbStub*>(nullptr));

DbObjectId::DbObjectId(const DbStub* stub) : mOwnsStub(stub != nullptr) {
    if (stub) mStub = *stub;
}

DbObjectId& DbObjectId::operator=(const DbObjectId& other) {
    if (this == &other) return *this;
    return *this = static_cast<const DbStub*>(other);
}

DbObjectId& DbObjectId::operator=(const DbStub* stub) {
    if (stub == &mStub) return *this;
    if (!stub) {
        mStub.setNull();
        return *this;
    }
    // An identifier without a stub gets one rather than losing the assignment.
    mOwnsStub = true;
    mStub = *stub;
    return *this;
}

DbObjectId& DbObjectId::setFromIntId(int32_t id) {
    mOwnsStub = true;
    mStub.mId = id;
    return *this;
}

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
