/*
 * Files and copies the placement data of graphics entities, with a version word at each class
 * level. The data runs from base to derived: the entity fields, the graphics version with two
 * matrices, then the version word of the shape or component base. Both directions depend on state
 * kept outside the entity, the file version in the working database's graphics utilities: writing
 * sets it to 1, and reading tests it to decide whether these fields exist in the data.
 */
#include "database/HvDbEntity.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/RkGsUtils.h"
#include "database/filer/RkDbFiler.h"
#include "geometry/RkGeContext.h"

HVRX_DEFINE_ABSTRACT_CLASS(HvDbEntity, RkDbEntity)
HVRX_DEFINE_ABSTRACT_CLASS(HvShapeSymbol, HvDbEntity)
HVRX_DEFINE_ABSTRACT_CLASS(HvDbGouJian, HvDbEntity)

namespace {

// The graphics utilities of the working database, or null.
RkGsUtils* currentGsUtils() {
    // The working database is asked here, not the database of the entity being filed, so the
    // answer follows whichever database is current.
    HvDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    return db ? db->gsUtil() : nullptr;
}

// Version word shared by the shape and component bases.
Vand::ErrorStatus fileOutFamilyVersion(RkDbFiler* filer, int16_t version) {
    HvDbEntity::markGraphicsFieldsWritten();
    filer->writeInt16(version);
    return filer->filerStatus();
}

Vand::ErrorStatus fileInFamilyVersion(RkDbFiler* filer, int16_t known) {
    // Data without the graphics fields has no family version word either. Reading one would
    // consume bytes that belong to the next item.
    if (!HvDbEntity::graphicsFieldsFiled()) return Vand::eOk;
    int16_t version = 0;
    filer->readInt16(&version);
    // Only higher versions are refused: with 1 known, a 2 gives eNewerVersion, while a 1 passes.
    if (version > known) return Vand::eNewerVersion;
    return filer->filerStatus();
}

}  // namespace

bool HvDbEntity::graphicsFieldsFiled() {
    RkGsUtils* utils = currentGsUtils();
    return !utils || utils->GetFileVersion() == 1;
}

void HvDbEntity::markGraphicsFieldsWritten() {
    if (RkGsUtils* utils = currentGsUtils()) utils->SetFileVersion(1);
}

HvDbEntity::HvDbEntity() : mGraphInfo(new RkEntityGraphInfo()) { mGraphInfo->init(); }

HvDbEntity::~HvDbEntity() { delete mGraphInfo; }

Vand::ErrorStatus HvDbEntity::transformBy(const RkGeMatrix& matrix) {
    assertWriteEnabled();
    // The former matrix is lost, so a caller that wants to add a movement must multiply it in
    // beforehand.
    mEntityMatrix = matrix;
    return Vand::eOk;
}

bool HvDbEntity::appendEntptrArrToDbDealMaterial(RkDbEntity*, HvDbMaterialTextureTable*, HvDbTextureTable*) {
    return false;
}

void HvDbEntity::SetEntityInfoOutLine(RkGeMatrix& matrix, KtArray<RkGePoint>& points) {
    mGraphInfo->AddGeoOutlineData(matrix, points);
}

void HvDbEntity::SetHvDbEntityMartix(RkGeMatrix& matrix) {
    assertWriteEnabled();
    mShapeMatrix = matrix;
}

Vand::ErrorStatus HvDbEntity::fileOutFields(RkDbFiler* filer) const {
    Vand::ErrorStatus status = RkDbEntity::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    markGraphicsFieldsWritten();
    filer->writeInt16(kGraphicsVersion);
    // Each matrix converts to a pointer to its 16 values, so 32 doubles follow the version word.
    const double* shape = mShapeMatrix;
    for (int i = 0; i < 16; ++i) filer->writeDouble(shape[i]);
    const double* entity = mEntityMatrix;
    for (int i = 0; i < 16; ++i) filer->writeDouble(entity[i]);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbEntity::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    Vand::ErrorStatus status = RkDbEntity::fileInFields(filer);
    if (status != Vand::eOk) return status;
    if (!graphicsFieldsFiled()) return Vand::eOk;
    int16_t version = 0;
    filer->readInt16(&version);
    if (version > kGraphicsVersion) return Vand::eNewerVersion;
    // Version 1 carries the shape matrix only, version 2 both matrices. For 0 or a negative number
    // no matrix is read and both members keep their values.
    if (version != 1 && version != 2) return filer->filerStatus();
    const int dimension = 4;
    double values[16];
    for (double& value : values) filer->readDouble(&value);
    // The status is tested before the assignment, so values from a failed read never reach the
    // matrix.
    if (filer->filerStatus() != Vand::eOk) return filer->filerStatus();
    mShapeMatrix = RkGeMatrix(values, dimension, RkGeContext::gMatrixForm);
    // For version 1 data the entity matrix keeps the value it had before the read.
    if (version == 2) {
        for (double& value : values) filer->readDouble(&value);
        if (filer->filerStatus() != Vand::eOk) return filer->filerStatus();
        mEntityMatrix = RkGeMatrix(values, dimension, RkGeContext::gMatrixForm);
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvShapeSymbol::fileOutFields(RkDbFiler* filer) const {
    Vand::ErrorStatus status = HvDbEntity::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    return fileOutFamilyVersion(filer, kVersion);
}

Vand::ErrorStatus HvShapeSymbol::fileInFields(RkDbFiler* filer) {
    Vand::ErrorStatus status = HvDbEntity::fileInFields(filer);
    if (status != Vand::eOk) return status;
    return fileInFamilyVersion(filer, kVersion);
}

void HvDbEntity::copyEntityBaseFrom(const HvDbEntity& source) {
    if (&source == this) return;
    setPropertiesFrom(&source);
    // The setter takes a non-const reference and the source is const, so a local copy is passed.
    RkGeMatrix shape = source.mShapeMatrix;
    SetHvDbEntityMartix(shape);
    // The qualified call bypasses overrides in derived classes, so exactly the base behaviour
    // runs: the matrix is replaced and nothing else happens.
    HvDbEntity::transformBy(source.mEntityMatrix);
    IsShowOutLine(source.IsShowOutLine());
}

Vand::ErrorStatus HvDbGouJian::fileOutFields(RkDbFiler* filer) const {
    Vand::ErrorStatus status = HvDbEntity::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    return fileOutFamilyVersion(filer, kVersion);
}

Vand::ErrorStatus HvDbGouJian::fileInFields(RkDbFiler* filer) {
    Vand::ErrorStatus status = HvDbEntity::fileInFields(filer);
    if (status != Vand::eOk) return status;
    return fileInFamilyVersion(filer, kVersion);
}
