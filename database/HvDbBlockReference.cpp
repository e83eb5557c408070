/*
 * Places a block record in a drawing by keeping its id, a position and a transform. Drawing hands
 * all three to the world geometry, which does the placing. Position and transform are separate
 * state: the constructor and the file reader derive the transform from the position, while the
 * setters change one without the other. Code that moves a reference after construction must
 * therefore set both if they are to agree.
 */
#include "database/HvDbBlockReference.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFiler.h"

HVRX_DEFINE_MEMBERS(HvDbBlockReference)
void HvDbBlockReference::rxInit() {
    hvrxRegisterClassRecord(&HvDbBlockReference::gpDesc, L"HvDbBlockReference", L"RkDbEntity", 0, 0, 0, nullptr,
                            nullptr, nullptr);
}

HvDbBlockReference::HvDbBlockReference() = default;

HvDbBlockReference::HvDbBlockReference(const RkGePoint& position, const DbObjectId& record)
    : mPosition(position), mRecordId(record) {
    assertWriteEnabled();
    mTransform.setTranslation(RkGeVector(position.x, position.y, position.z));
}

Vand::ErrorStatus HvDbBlockReference::setBlockTableRecord(const DbObjectId& record) {
    assertWriteEnabled();
    mRecordId = record;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockReference::setPosition(const RkGePoint& position) {
    assertWriteEnabled();
    mPosition = position;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockReference::setRotation(double) {
    assertWriteEnabled();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockReference::setNormal(const RkGeVector&) {
    assertWriteEnabled();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockReference::setBlockTransform(const RkGeMatrix& transform) {
    assertWriteEnabled();
    mTransform = transform;
    return Vand::eOk;
}

int HvDbBlockReference::worldDraw(RkGiWorldDraw*) { return 1; }

// Answers 0 when there is no draw context or no geometry to draw into, so the caller cannot tell
// these from a 0 returned by blockReference.
int HvDbBlockReference::subWorldDraw(RkGiWorldDraw* draw) {
    if (!draw) return 0;
    RkGiWorldGeometry* geometry = draw->worldGeometry();
    if (!geometry) return 0;
    return geometry->blockReference(mTransform, mPosition, mRecordId);
}

Vand::ErrorStatus HvDbBlockReference::fileOutFields(RkDbFiler* filer) const {
    // The entity fields come first and a failure there ends the write, so no version number
    // follows an incomplete base part. fileInFields depends on this same order.
    Vand::ErrorStatus status = RkDbEntity::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeInt16(kVersion);
    filer->writePoint3d(mPosition);
    filer->writeObjectId(mRecordId);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbBlockReference::fileInFields(RkDbFiler* filer) {
    Vand::ErrorStatus status = RkDbEntity::fileInFields(filer);
    if (status != Vand::eOk) return status;
    int16_t version = 0;
    filer->readInt16(&version);
    if (version > kVersion) return Vand::eNewerVersion;
    // A version below kVersion reads nothing more and leaves the position, record and transform as
    // they were.
    if (version == kVersion) {
        filer->readPoint3d(&mPosition);
        filer->readObjectId(&mRecordId);
        // The transform is not filed: a reference read back is placed at its position.
        mTransform.setToIdentity();
        mTransform.setTranslation(RkGeVector(mPosition.x, mPosition.y, mPosition.z));
    }
    return filer->filerStatus();
}
