/*
 * Keeps the placement settings of one texture and files them to and from a database. The main
 * setters store a value together with its use flag, and some changes also raise mUpdateCoords. The
 * database and its texture table are borrowed pointers set through SetCurDatabase, while the
 * coordinates and the filing tool are owned and freed here. fileOutFields and fileInFields must
 * walk the same fields in the same order, and the version decides how far a read goes. Serial
 * number, use mode, location modes, source S and T and the image valve are not filed.
 */
#include "database/RkDbTextureUnit.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbTextureTable.h"
#include "database/RkImage.h"
#include "database/filer/RkDbFiler.h"

HVRX_DEFINE_CONCRETE_CLASS(RkDbTextureUnit, RkDbObject, 1)

RkDbTextureUnit::RkDbTextureUnit() : mTool(new TextureRWTool()) {
    // If there is no working database this call changes nothing, so both pointers keep their null
    // defaults and the unit starts without a texture table.
    SetCurDatabase(dbHostApplicationServices()->workingDatabase());
}

RkDbTextureUnit::~RkDbTextureUnit() {
    // The array holds raw pointers, so each vec2d has to be deleted before the array goes. The
    // database and the table are not owned and are left alone.
    pointerRelease(mCoords);
    delete mTool;
}

Vand::ErrorStatus RkDbTextureUnit::relevance() {
    if (!mTextureTable) return Vand::eRelevanceAnswer;
    return mTextureTable->relevance(mTextureId);
}

void RkDbTextureUnit::State_nId(int32_t state) {
    if (state >= 0 && state <= 7) mStateId = state;
}

void RkDbTextureUnit::SetRepeatStruct(const RepeatStruct& repeat) {
    // Of the placement setters this is the one that raises the update flag; SetMoveVec2, Rotate
    // and Zoom set just their use flag.
    mUpdateCoords = true;
    mUseRepeat = true;
    mRepeat = repeat;
}

void RkDbTextureUnit::SetMoveVec2(const vec2d& move) {
    mMove = move;
    mUseMove = true;
}

void RkDbTextureUnit::Rotate(const vec2d& base, double angle) {
    mRotateBase = base;
    mRotateAngle = angle;
    mUseRotate = true;
}

void RkDbTextureUnit::Zoom(const vec2d& zoom) {
    mZoom = zoom;
    mUseZoom = true;
}

void RkDbTextureUnit::TextureCoordArray(const KtArray<vec2d*>& source) {
    if (source.isEmpty()) return;
    pointerRelease(mCoords);
    // A null entry becomes a default vec2d instead of being dropped, so coordinate i still matches
    // source entry i.
    for (int32_t i = 0; i < source.length(); ++i) mCoords.append(new vec2d(source[i] ? *source[i] : vec2d()));
}

void RkDbTextureUnit::GetOrginImageST(double& s, double& t) const {
    s = mSourceS;
    t = mSourceT;
}

void RkDbTextureUnit::SetOrginImageST(double s, double t) {
    mSourceS = s;
    mSourceT = t;
}

void RkDbTextureUnit::GetImagesExtendsPro(RkGePoint2d& base, double& width, double& height) const {
    base = mExtentsBase;
    width = mExtentsWidth;
    height = mExtentsHeight;
}

void RkDbTextureUnit::SetImagesExtendsPro(const RkGePoint2d* base, double width, double height) {
    // A null base changes just the size and keeps the base point stored before.
    if (base) mExtentsBase = *base;
    mExtentsWidth = width;
    mExtentsHeight = height;
    mUpdateCoords = true;
}

bool RkDbTextureUnit::LoadTexture(const DbObjectId& id) {
    // The id is not looked up here; relevance() does that later. Unlike the image overload, this
    // one leaves the update flag as it is.
    mTextureId = id;
    return true;
}

bool RkDbTextureUnit::LoadTexture(const wchar_t*) { return mTextureTable != nullptr; }

bool RkDbTextureUnit::LoadTexture(const wchar_t*, RkImage* image) {
    if (!image || !mTextureTable) return false;
    auto* record = new HvDbTextureTableRecord();
    record->CopyImage(image);
    record->setName(image->FileName());
    DbObjectId id;
    if (mTextureTable->add(id, record) != Vand::eOk) {
        // A record that the table refuses still belongs to this method, so it is freed here; an
        // accepted one is left to the table.
        delete record;
        return false;
    }
    // The id is taken over after a successful add, so a failed load leaves the unit on its former
    // texture.
    mTextureId = id;
    mSourceS = image->S();
    mSourceT = image->T();
    mUpdateCoords = true;
    return true;
}

void RkDbTextureUnit::SetCurDatabase(HvDbDatabase* database) {
    if (!database) return;
    mDatabase = database;
    mTextureTable = database->ImpDatabase()->mTextureTable;
    if (mTextureTable) mTextureTable->setOpenMode(KtDb::kForRead);
}

// Switches settings off without erasing them: the repeat, move, rotation base and zoom values
// stay, so setting a use flag again brings the old value back. The angle and the weight do return
// to 0 and 1.
void RkDbTextureUnit::ReSet() {
    mStateId = 0;
    mUseRepeat = false;
    mUseMove = false;
    mUseRotate = false;
    mUseZoom = false;
    mRotateAngle = 0.0;
    mWeight = 1.0;
}

void RkDbTextureUnit::pointerRelease(KtArray<vec2d*>& coordinates) {
    for (int32_t i = 0; i < coordinates.length(); ++i) delete coordinates[i];
    coordinates.removeAll();
}

Vand::ErrorStatus RkDbTextureUnit::fileOutFields(RkDbFiler* filer) const {
    // The unit's version goes ahead of the base class fields because fileInFields has to judge it
    // before reading anything else.
    filer->writeInt16(kVersion);
    Vand::ErrorStatus status = RkDbObject::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeObjectId(mTextureId);
    filer->writeBool(mFlagAfterId);
    filer->writeInt16(static_cast<int16_t>(mStateId));
    filer->writeBool(mUseRepeat);
    mTool->writeRepeatStruct(mRepeat, filer);
    filer->writeBool(mUseMove);
    mTool->writeVec2d(mMove, filer);
    filer->writeBool(mUseRotate);
    filer->writeDouble(mRotateAngle);
    mTool->writeVec2d(mRotateBase, filer);
    filer->writeBool(mUseZoom);
    mTool->writeVec2d(mZoom, filer);
    filer->writeDouble(mWeight);
    filer->writeBool(mProjection);
    filer->writePoint3d(mProjectionBase);
    filer->writeDouble(mRealWidth);
    filer->writeDouble(mRealHeight);
    filer->writeBool(mSaveCoords);
    // The count comes first, then x and y of each point: 3 points take one int32 and six doubles.
    // With the flag off not even a count is written, and the reader skips by the same flag.
    if (mSaveCoords) {
        filer->writeInt32(mCoords.length());
        for (int32_t i = 0; i < mCoords.length(); ++i) {
            filer->writeDouble(mCoords[i]->x);
            filer->writeDouble(mCoords[i]->y);
        }
    }
    filer->writeBool(mFlagBeforeExtents);
    filer->writeDouble(mExtentsWidth);
    filer->writeDouble(mExtentsHeight);
    filer->writeDouble(mExtentsBase.x);
    filer->writeDouble(mExtentsBase.y);
    // Tells the reader that the update flag follows; it takes that flag only when it finds 1 here.
    filer->writeInt32(1);
    filer->writeBool(mSaveCoords ? mUpdateCoords : !mUpdateCoords);
    return filer->filerStatus();
}

Vand::ErrorStatus RkDbTextureUnit::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    int16_t version = 0;
    filer->readInt16(&version);
    // The version checks come before the base class read, so a refused version leaves the unit's
    // fields as they were.
    if (version > kVersion) return Vand::eNewerVersion;
    if (version == 0) return Vand::eUnitVersionZero;
    if (version < 0) return filer->filerStatus();
    Vand::ErrorStatus status = RkDbObject::fileInFields(filer);
    if (status != Vand::eOk) return status;
    filer->readObjectId(&mTextureId);
    filer->readBool(&mFlagAfterId);
    int16_t state = static_cast<int16_t>(mStateId);
    filer->readInt16(&state);
    mStateId = state;
    filer->readBool(&mUseRepeat);
    mTool->readRepeatStruct(mRepeat, filer);
    filer->readBool(&mUseMove);
    mTool->readVec2d(mMove, filer);
    filer->readBool(&mUseRotate);
    filer->readDouble(&mRotateAngle);
    mTool->readVec2d(mRotateBase, filer);
    filer->readBool(&mUseZoom);
    mTool->readVec2d(mZoom, filer);
    filer->readDouble(&mWeight);
    filer->readBool(&mProjection);
    filer->readPoint3d(&mProjectionBase);
    filer->readDouble(&mRealWidth);
    filer->readDouble(&mRealHeight);
    // A version 1 record ends after the real height, so the save flag and the coordinates in
    // memory keep their values.
    if (version >= 2) {
        filer->readBool(&mSaveCoords);
        if (mSaveCoords) {
            int32_t count = 0;
            filer->readInt32(&count);
            int64_t remaining = filer->remainingBytes();
            // Each coordinate takes 16 bytes, so a count of 100 needs 1600 and is refused when
            // 1000 remain. A negative remaining size skips that comparison and leaves just the
            // fixed limit. Checking before pointerRelease keeps the old coordinates on refusal,
            // though the fields read earlier have already changed.
            if (count < 0 || count > kMaxCoordinates || (remaining >= 0 && static_cast<int64_t>(count) * 16 > remaining)) {
                filer->setFilerStatus(Vand::eInvalidInput);
                return Vand::eInvalidInput;
            }
            pointerRelease(mCoords);
            for (int32_t i = 0; i < count; ++i) {
                auto* coordinate = new vec2d();
                filer->readDouble(&coordinate->x);
                filer->readDouble(&coordinate->y);
                mCoords.append(coordinate);
            }
        }
    }
    // A version 2 record stops after the coordinates, so the extents and the update flag keep
    // their present values.
    if (version == 3) {
        filer->readBool(&mFlagBeforeExtents);
        filer->readDouble(&mExtentsWidth);
        filer->readDouble(&mExtentsHeight);
        filer->readDouble(&mExtentsBase.x);
        filer->readDouble(&mExtentsBase.y);
        int32_t marker = 0;
        filer->readInt32(&marker);
        if (marker == 1) {
            // Written negated when no coordinates are saved, read as it stands:
            // such a unit has its coordinates computed again.
            filer->readBool(&mUpdateCoords);
        }
    }
    return filer->filerStatus();
}
