/*
 * Implements a record that owns one image and files it together with the texture coordinates of
 * its corners. Construction sets the coordinates and creates the tool through which they are later
 * written and read. The write and read methods mirror each other field by field, so a change in
 * the order of one needs the same change in the other.
 */
#include "database/HvDbTextureTableRecord.h"

#include "database/RkImage.h"
#include "database/TextureRWTool.h"
#include "database/filer/RkDbFiler.h"

HVRX_DEFINE_CONCRETE_CLASS(HvDbTextureTableRecord, HvDbSymbolTableRecord, 3071)

HvDbTextureTableRecord::HvDbTextureTableRecord() {
    mCoords.corner[0].set(0, 0);
    mCoords.corner[1].set(1, 0);
    mCoords.corner[2].set(1, 1);
    mCoords.corner[3].set(0, 1);
    InitData(0);
}

HvDbTextureTableRecord::~HvDbTextureTableRecord() { ReleaseData(); }

// Sets mImage to null without destroying it, so call this only while no image is held. ReleaseData
// leaves mTool null, and filing needs a tool, so InitData has to follow before the record is filed
// again.
void HvDbTextureTableRecord::InitData(int) {
    mImage = nullptr;
    mHasImage = false;
    mReservedValue = 0;
    delete mTool;
    mTool = new TextureRWTool();
}

void HvDbTextureTableRecord::ReleaseData() {
    delete mTool;
    mTool = nullptr;
    delete mImage;
    mImage = nullptr;
}

int HvDbTextureTableRecord::setImage(RkImage* image) {
    // Setting the image already held must not destroy it.
    if (image != mImage) delete mImage;
    mImage = image;
    mHasImage = true;
    return 1;
}

int HvDbTextureTableRecord::CopyImage(RkImage* image) {
    if (!image) return 0;
    // The copy is made before the old image goes, so `image` may be the record's own.
    RkImage* copy = image->CopyImage();
    if (copy != mImage) delete mImage;
    mImage = copy;
    return 1;
}

bool HvDbTextureTableRecord::IsCheckSame(const RkImage* image) const {
    if (!mImage || !image) return false;
    return mImage == image || mImage->IsCheckSame(*image);
}

const wchar_t* HvDbTextureTableRecord::LoadImageCatalog() const { return mImage ? mImage->GetImagePath() : nullptr; }

void HvDbTextureTableRecord::LoadImageCatalog(const wchar_t* path) {
    if (mImage) mImage->SetImagePath(path);
}

Vand::ErrorStatus HvDbTextureTableRecord::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    filer->writeInt16(kVersion);
    Vand::ErrorStatus status = HvDbSymbolTableRecord::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    mTool->writeTextureCoord(mCoords, filer);
    // Tells the reader whether image data follows; it is taken from the pointer, not from
    // mHasImage.
    filer->writeBool(mImage != nullptr);
    if (mImage) mImage->fileOutFields(filer);
    filer->writeBool(mReservedFlag);
    filer->writeInt32(mReservedValue);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbTextureTableRecord::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    int16_t version = 0;
    filer->readInt16(&version);
    if (version == 0) return Vand::eVersionZero;
    Vand::ErrorStatus status = HvDbSymbolTableRecord::fileInFields(filer);
    // With version 2, for example, the symbol-table frame is read and its status returned, but
    // coordinates and image stay as they were.
    if (status != Vand::eOk || version != kVersion) return status;
    mTool->readTextureCoord(mCoords, filer);
    bool hasImage = false;
    filer->readBool(&hasImage);
    if (hasImage && filer->filerStatus() == Vand::eOk) {
        auto* image = new RkImage();
        // The new image stays local until it is read completely, so a failure leaves the record's
        // present image in place. The filer's own error goes first; eInvalidInput stands for an
        // image that failed while the filer was still fine.
        if (image->fileInFields(filer) != Vand::eOk || filer->filerStatus() != Vand::eOk) {
            delete image;
            return filer->filerStatus() != Vand::eOk ? filer->filerStatus() : Vand::eInvalidInput;
        }
        setImage(image);
        image->GetStreamImage();
    }
    filer->readBool(&mReservedFlag);
    filer->readInt32(&mReservedValue);
    return filer->filerStatus();
}
