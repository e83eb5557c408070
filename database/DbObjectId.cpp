/*
 * Builds identifiers from stubs and searches id-ordered arrays by integer id alone.
 */
#include "database/DbObjectId.h"

#include "database/DbIdSearch.h"
#include "database/RkDbObject.h"

static_assert(sizeof(void*) != 8 || sizeof(DbObjectId) == 16, "an identifier is its stub, without padding");

const DbObjectId DbObjectId::kNull(static_cast<const DbStub*>(nullptr));

DbObjectId::DbObjectId(const DbStub* stub) {
    if (stub) {
        mStub.mId = stub->mId;
        mStub.mObject = stub->mObject;
    } else {
        // Detached makes the DbStub* conversion answer null; the id still reads 0.
        mStub.mDetached = true;
    }
}

int32_t findIndexById(const KtArray<RkDbObject*>& objects, int32_t low, int32_t high, const DbObjectId& id) {
    // high may equal the length: a mid that reaches the count answers -1.
    return hvdbFindIndexById(objects, low, high, id.asIntId());
}
