/*
 * Loads a texture picture from its path, holds it both as the encoded bytes of the file and as a
 * decoded handle, and files the bytes with the scale and file name. InitData works from the path:
 * it reads the picture, applies the scale, then fetches the bytes and the size. GetImage works on
 * demand: LoadReSource gets bytes when there are none, and Stream2Image decodes them if mFileName
 * has a known extension. The object owns both forms: the handle goes back through mOperate, the
 * bytes through std::free.
 */
#include "database/RkImage.h"

#include "database/HvGsInterface.h"
#include "database/RkGsUtils.h"
#include "database/filer/RkDbFiler.h"
#include "platform/os/TextCodec.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The image operations of the current graphics utilities (those of the
// current document's graphics manager, else the working database's), or null.
RkGiImageOperate* currentImageOperate() {
    RkGsUtils* utils = hvgsGetGsUtils(nullptr);
    return utils ? utils->GetImageOperate() : nullptr;
}

void copyField(wchar_t* field, const wchar_t* text) {
    if (!text) text = L"";
    // wcsncpy writes no terminator when the text fills the count, so the last element is set by
    // hand. A text of 300 characters keeps its first 259.
    std::wcsncpy(field, text, RkImage::kTextLength - 1);
    field[RkImage::kTextLength - 1] = L'\0';
}

// The image's path in the ANSI path form that the image operations hand on
// to the file system: a folder name GBK cannot hold still names its folder.
std::string narrow(const wchar_t* text) { return platform::wideToAnsiPath(text ? text : L""); }

// The part of a path after its last separator.
const wchar_t* fileNamePart(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p) {
        // Both separators count, so "maps\stone/brick.png" gives "brick.png"; a path that ends in
        // a separator gives an empty name. The result points into the argument and lives no longer
        // than it.
        if (*p == L'/' || *p == L'\\') name = p + 1;
    }
    return name;
}

}  // namespace

RkImage::RkImage() : mOperate(currentImageOperate()) {}

// Delegates so that mOperate is set first. Nothing is loaded here, and unlike SetImagePath this
// leaves the file name empty.
RkImage::RkImage(const wchar_t* path) : RkImage() { copyField(mImagePath, path); }

RkImage::RkImage(const RkImage& other) { copyFrom(other); }

RkImage& RkImage::operator=(const RkImage& other) {
    // Without this test, assigning an image to itself would free the very bytes that copyFrom is
    // about to read.
    if (this == &other) return *this;
    // Must come before copyFrom, which overwrites mOperate and mImage: the old picture has to go
    // back through the operations held with it.
    releasePicture();
    freeData();
    copyFrom(other);
    return *this;
}

RkImage::~RkImage() {
    releasePicture();
    freeData();
}

// Overwrites mData and mImage without releasing them, so the target must own neither when this is
// called. If the allocation fails, the copy has no bytes and length 0.
void RkImage::copyFrom(const RkImage& other) {
    mDefinition = other.mDefinition;
    mS = other.mS;
    mT = other.mT;
    mOperate = other.mOperate;
    mFiledDefinition = other.mFiledDefinition;
    std::wmemcpy(mFileName, other.mFileName, kTextLength);
    std::wmemcpy(mPassword, other.mPassword, kTextLength);
    std::wmemcpy(mImagePath, other.mImagePath, kTextLength);
    mDataLength = 0;
    mData = nullptr;
    if (other.mData && other.mDataLength > 0) {
        mData = static_cast<unsigned char*>(std::malloc(other.mDataLength));
        if (mData) {
            std::memcpy(mData, other.mData, other.mDataLength);
            mDataLength = other.mDataLength;
        }
    }
    // The copy decodes its own picture from the bytes when it is asked for one.
    mImage = nullptr;
}

void RkImage::freeData() {
    std::free(mData);
    mData = nullptr;
    mDataLength = 0;
}

void RkImage::releasePicture() {
    if (mImage && mOperate) mOperate->releaseImage(mImage);
    mImage = nullptr;
}

bool RkImage::isKnownImageType(const wchar_t* fileName) {
    if (!fileName) return false;
    // Only the text after the last dot counts: "Brick.PNG" is known, "brick.png.bak" is not.
    const wchar_t* dot = std::wcsrchr(fileName, L'.');
    if (!dot) return false;
    std::wstring extension;
    for (const wchar_t* p = dot + 1; *p; ++p) {
        wchar_t c = *p;
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        extension.push_back(c);
    }
    for (const wchar_t* known : {L"jpg", L"jpeg", L"png", L"bmp", L"tga", L"tif", L"tiff", L"gif", L"dds", L"rgb"}) {
        if (extension == known) return true;
    }
    return false;
}

void RkImage::SetImagePath(const wchar_t* path) {
    copyField(mImagePath, path);
    copyField(mFileName, fileNamePart(mImagePath));
}

void RkImage::FileName(const wchar_t* name) { copyField(mFileName, name); }

void RkImage::PassWord(const wchar_t* text) { copyField(mPassword, text); }

RkGiImageHandle RkImage::ReadImage(const wchar_t* path) {
    if (!mOperate) return mImage;
    releasePicture();
    mImage = mOperate->readImage(narrow(mImagePath).c_str());
    copyField(mFileName, fileNamePart(path ? path : L""));
    int s = 0;
    int t = 0;
    mOperate->imageSize(mImage, s, t);
    mS = s;
    mT = t;
    return mImage;
}

void RkImage::CreateImageByDefinition() {
    if (mDefinition.value == 100 || !mImage || !mOperate) return;
    // Brings the percent into 1 to 100, so pictures are never enlarged: 250 becomes 100 and leaves
    // at the next test, 0 becomes 1.
    if (mDefinition.value < 1) mDefinition.value = 1;
    if (mDefinition.value > 100) mDefinition.value = 100;
    if (mDefinition.value == 100) return;
    int s = 0;
    int t = 0;
    int r = 0;
    if (!mOperate->imageDimensions(mImage, s, t, r)) return;
    // Widened to 64 bits because the product can exceed an int before the division. A width of
    // 1000 at 25 percent gives 250.
    int scaledS = static_cast<int>(static_cast<int64_t>(s) * mDefinition.value / 100);
    int scaledT = static_cast<int>(static_cast<int64_t>(t) * mDefinition.value / 100);
    mOperate->scaleImage(mImage, scaledS, scaledT, r);
}

void RkImage::InitData() {
    mOperate = currentImageOperate();
    if (!LoadImageByPath()) return;
    CreateImageByDefinition();
    unsigned char* data = nullptr;
    uint32_t length = 0;
    if (mOperate->readImageFileData(mImage, data, length) == Vand::eOk && data) {
        // The old bytes are dropped only once new ones have arrived, so a failed read keeps them.
        // The new buffer is adopted, not copied, and freeData later passes it to std::free.
        freeData();
        mData = data;
        mDataLength = length;
    }
    int s = 0;
    int t = 0;
    // The size is asked for again here because ReadImage stored it before the scaling step.
    mOperate->imageSize(mImage, s, t);
    mS = s;
    mT = t;
}

RkGiImageHandle RkImage::Stream2Image(const unsigned char* data, uint32_t length) {
    // Only known picture types are decoded, from memory.
    if (!mOperate || !isKnownImageType(mFileName)) return nullptr;
    // decodeData receives only bytes and a length, so the name has to be handed over beforehand.
    mOperate->setCurrentName(narrow(mFileName).c_str());
    return mOperate->decodeData(data, length);
}

RkGiImageHandle RkImage::LoadReSource() {
    if (!mOperate) return nullptr;
    if (!mData) {
        unsigned char* data = nullptr;
        uint32_t length = 0;
        // With a path the bytes come from that file; without one they are obtained from the
        // picture already held.
        Vand::ErrorStatus status = mImagePath[0] ? mOperate->readFileData(narrow(mImagePath).c_str(), data, length)
                                                 : mOperate->readImageFileData(mImage, data, length);
        if (status == Vand::eOk && data) {
            mData = data;
            mDataLength = length;
        }
    }
    if (!mImage && mData) mImage = Stream2Image(mData, mDataLength);
    return mImage;
}

RkGiImageHandle RkImage::GetImage() {
    if (!mImage) LoadReSource();
    return mImage;
}

RkGiImageHandle RkImage::GetStreamImage() {
    releasePicture();
    // If this decoding gives nothing, GetImage goes on to LoadReSource, which also covers the case
    // of no bytes yet.
    if (mData) mImage = Stream2Image(mData, mDataLength);
    return GetImage();
}

// Only the path is carried over, not the password. The caller owns the returned object and must
// delete it.
RkImage* RkImage::CopyImage() {
    GetImage();
    RkImage* copy = new RkImage();
    copy->SetImagePath(mImagePath);
    copy->InitData();
    return copy;
}

// Folders play no part: "a/brick.png" and "b/brick.png" count as the same.
bool RkImage::IsCheckSame(const RkImage& other) const { return std::wcscmp(mFileName, other.mFileName) == 0; }

bool RkImage::saveImageToNative(const std::string& path) {
    if (!mOperate || !mData) return false;
    return mOperate->writeImage(GetImage(), path);
}

void RkImage::Release(RkGiImageHandle& image) {
    if (mOperate) mOperate->releaseImage(image);
}

bool RkImage::scaleImage(int, int) { return mOperate && mImage; }

Vand::ErrorStatus RkImage::fileOutFields(RkDbFiler* filer) const {
    filer->writeInt16(kVersion);
    filer->writeInt32(mDefinition.value);
    // Writes 0 when there are no bytes, so the count always matches what follows. fileInFields
    // reads in this same order, so the two must change together.
    filer->writeUInt32(mData ? mDataLength : 0);
    if (mData && mDataLength > 0) filer->writeBytes(mData, mDataLength);
    filer->writeString(mFileName);
    return filer->filerStatus();
}

Vand::ErrorStatus RkImage::fileInFields(RkDbFiler* filer) {
    int16_t version = 0;
    filer->readInt16(&version);
    if (version == 0) return Vand::eVersionZero;
    if (version != kVersion) return filer->filerStatus();
    int32_t definition = mDefinition.value;
    filer->readInt32(&definition);
    mDefinition.value = definition;
    // Keeps the percent as filed, while CreateImageByDefinition may clamp mDefinition: a filed 250
    // stays 250 here.
    mFiledDefinition = definition;
    uint32_t length = 0;
    filer->readUInt32(&length);
    int64_t remaining = filer->remainingBytes();
    // Checked before the allocation, so that a damaged length cannot ask for a huge buffer. A
    // negative remaining count skips the comparison with it, leaving only the kMaxDataLength
    // limit.
    if (filer->filerStatus() != Vand::eOk || length > kMaxDataLength ||
        (remaining >= 0 && static_cast<int64_t>(length) > remaining)) {
        filer->setFilerStatus(Vand::eInvalidInput);
        return Vand::eInvalidInput;
    }
    unsigned char* data = length ? static_cast<unsigned char*>(std::malloc(length)) : nullptr;
    if (length && !data) {
        filer->setFilerStatus(Vand::eInvalidInput);
        return Vand::eInvalidInput;
    }
    if (length) filer->readBytes(data, length);
    std::wstring name;
    filer->readString(name, kTextLength - 1);
    // Bytes and name stay in locals until everything has been read, so a failure here leaves the
    // former bytes and file name in place.
    if (filer->filerStatus() != Vand::eOk) {
        std::free(data);
        return filer->filerStatus();
    }
    freeData();
    mData = data;
    mDataLength = length;
    copyField(mFileName, name.c_str());
    return filer->filerStatus();
}
