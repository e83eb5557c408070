/*
 * Groups triangle meshes into one entity that owns them, draws them as numbered parts and files
 * them one after another behind a shared header. Assignment, reading and destruction all release
 * the old parts through PointRelease. Material ids belong to the parts, so the database-related
 * methods walk the list and settle them part by part.
 */
#include "shapes/HvMulSpTriMesh.h"

#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/RkGiSubEntityTraits.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFiler.h"
#include "shapes/HvSpTriMesh.h"
#include "shapes/ShapeFiling.h"

#include <algorithm>

HVRX_DEFINE_CONCRETE_CLASS(HvMulSpTriMesh, HvShapeSymbol, 1)

namespace {

// The fewest bytes one filed part can take: its version word.
constexpr int64_t kSmallestPartBytes = 2;

}  // namespace

HvMulSpTriMesh::HvMulSpTriMesh() = default;

HvMulSpTriMesh::HvMulSpTriMesh(const HvMulSpTriMesh& other) : HvShapeSymbol() { *this = other; }

HvMulSpTriMesh& HvMulSpTriMesh::operator=(const HvMulSpTriMesh& other) {
    // Copying starts by releasing this object's parts, so without this test a self-assignment
    // would delete the source before reading it.
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    copyParts(other);
    return *this;
}

HvMulSpTriMesh::~HvMulSpTriMesh() { PointRelease(); }

void HvMulSpTriMesh::copyParts(const HvMulSpTriMesh& other) {
    PointRelease();
    for (int32_t i = 0; i < other.mParts.length(); ++i) {
        if (other.mParts[i]) mParts.append(new HvSpTriMesh(*other.mParts[i]));
    }
}

void HvMulSpTriMesh::AddTriMesh(HvSpTriMesh* part) {
    // Nulls are kept out here, and drawing and filing rely on that: they use the parts without
    // testing them.
    if (!part) return;
    assertWriteEnabled(1, 1);
    // The list takes the pointer itself, and PointRelease later deletes it. The part must come
    // from new, must not be deleted by the caller, and must not be added twice.
    mParts.append(part);
}

HvSpTriMesh* HvMulSpTriMesh::GetSubMesh(int index) const {
    if (index < 0 || index >= mParts.length()) return nullptr;
    return mParts[index];
}

void HvMulSpTriMesh::PointRelease() {
    for (int32_t i = 0; i < mParts.length(); ++i) delete mParts[i];
    // The array holds plain pointers, so it has to be emptied here or later calls would use
    // deleted parts.
    mParts.setLength(0);
}

bool HvMulSpTriMesh::PartsShowOwnLook() const {
    // A lone part that shows a picture keeps its own look: under the
    // multi-mesh's colour its picture would be drawn tinted by it.
    const int count = mParts.length();
    // No parts gives false and two or more give true; a single part decides by whether it has a
    // texture record.
    return count > 1 || (count == 1 && !mParts[0]->MaterialTextureTableRecordId().isNull());
}

int HvMulSpTriMesh::subWorldDraw(RkGiWorldDraw* draw) {
    auto* traits = RkGiNonEntityTraits::cast(draw->subEntityTraits());
    int count = mParts.length();
    if (traits && PartsShowOwnLook()) traits->ApplyColorAndTrans(true);
    for (int i = 0; i < count; ++i) {
        // Parts are numbered from 1, so three parts are drawn as 1, 2 and 3 of 3. The reset after
        // the draw keeps later geometry from being credited to this entity.
        if (traits) traits->setGeomNumAndparentEntity(i + 1, this, count);
        mParts[i]->worldDraw(draw);
        if (traits) traits->setGeomNumAndparentEntity(0, nullptr, 0);
    }
    if (traits) traits->ApplyColorAndTrans(false);
    return 1;
}

Vand::ErrorStatus HvMulSpTriMesh::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    // A part that cannot be filed refuses the whole record before any byte is written.
    for (int32_t i = 0; i < mParts.length(); ++i) {
        if (!mParts[i]->FitsRecord()) return Vand::eOutOfRange;
    }
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writeInt32(mParts.length());
    for (int32_t i = 0; i < mParts.length(); ++i) {
        status = mParts[i]->fileOutFields(filer);
        if (status != Vand::eOk) return status;
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvMulSpTriMesh::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version != 1) return filer->filerStatus();
    int32_t count = 0;
    filer->readInt32(&count);
    // At two bytes for the smallest part, a count of 1000 needs at least 2000 bytes left. Testing
    // this first avoids creating meshes for a count the data cannot hold.
    if (!shapefiling::countFits(filer, count, kSmallestPartBytes)) return shapefiling::refuse(filer);
    // Parts are read into a separate list, so a failure halfway leaves the held parts untouched. A
    // new part joins the list before it is read, so the cleanup deletes it too.
    KtArray<HvSpTriMesh*> parts(0, 8);
    for (int32_t i = 0; i < count; ++i) {
        auto* part = new HvSpTriMesh();
        parts.append(part);
        status = part->fileInFields(filer);
        if (status == Vand::eOk) status = filer->filerStatus();
        if (status != Vand::eOk) {
            for (int32_t k = 0; k < parts.length(); ++k) delete parts[k];
            return status;
        }
    }
    // The old parts must go before the assignment overwrites their pointers, or they would leak.
    // The pointers then pass to mParts, and the local list deletes nothing itself.
    PointRelease();
    mParts = parts;
    return filer->filerStatus();
}

Vand::ErrorStatus HvMulSpTriMesh::relevance() {
    HvShapeSymbol::relevance();
    HvDbDatabase* db = database();
    HvDbMaterialTextureTable* table = db ? db->ImpDatabase()->mMaterialTextureTable : nullptr;
    if (!table) return Vand::eOk;
    for (int32_t i = 0; i < mParts.length(); ++i) {
        DbObjectId id = mParts[i]->MaterialTextureTableRecordId();
        table->relevance(id);
        // The id is stored back so that a change the table makes to it reaches the part.
        mParts[i]->MaterialTextureTableRecordId(id);
    }
    return Vand::eOk;
}

namespace {

// Whether `id` names a live object of the database that owns `materials`.
bool namesRecordOf(const DbObjectId& id, const HvDbMaterialTextureTable* materials) {
    const RkDbObject* object = id.isNull() ? nullptr : id.object();
    return object && !object->isErased() && object->database() == materials->database();
}

}  // namespace

bool HvMulSpTriMesh::appendEntptrArrToDbDealMaterial(RkDbEntity* entity, HvDbMaterialTextureTable* materialTable,
                                                     HvDbTextureTable* textureTable) {
    HvMulSpTriMesh* target = HvMulSpTriMesh::cast(entity);
    if (!target) return false;
    // Parts are matched by position, so with five here and three in the target, the first three
    // pairs are handled.
    const int32_t count = std::min(mParts.length(), target->mParts.length());
    for (int32_t i = 0; i < count; ++i) {
        HvSpTriMesh* part = target->mParts[i];
        if (appendEntptrArrToDbDealMaterialInAPI(mParts[i], part, materialTable, textureTable)) continue;
        // No copy was made: an id still naming a record of the source
        // database would give the part another record's material there.
        if (materialTable && !namesRecordOf(part->MaterialTextureTableRecordId(), materialTable))
            part->MaterialTextureTableRecordId(DbObjectId());
    }
    return true;
}
