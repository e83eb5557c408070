#include "shapes/HvSp3ds.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFiler.h"
#include "platform/os/TextCodec.h"
#include "shapes/ShapeFiling.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

HVRX_DEFINE_CONCRETE_CLASS(HvSp3ds, HvShapeSymbol, 1)

namespace {

// The blocks of the texture images, on the C heap as the graphics system hands them out.
struct ImageBlocks {
    KtArray<unsigned char*> images{0, 8};
    KtArray<int32_t> sizes{0, 8};
    KtArray<wchar_t*> names{0, 8};
    KtArray<int32_t> nameSizes{0, 8};

    void release() {
        for (int32_t i = 0; i < images.length(); ++i) std::free(images[i]);
        for (int32_t i = 0; i < names.length(); ++i) std::free(names[i]);
        images.setLength(0);
        sizes.setLength(0);
        names.setLength(0);
        nameSizes.setLength(0);
    }
};

// True when the bytes begin with the main chunk of a 3DS file whose length fits them.
bool looksLike3ds(const unsigned char* bytes, int32_t count) {
    if (!bytes || count < 6) return false;
    if (bytes[0] != 0x4D || bytes[1] != 0x4D) return false;
    uint32_t length = bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (static_cast<uint32_t>(bytes[5]) << 24);
    return length >= 6 && length <= static_cast<uint32_t>(count);
}

wchar_t* wideCopy(const std::wstring& text) {
    auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    if (!copy) return nullptr;
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

unsigned char* byteCopy(const unsigned char* bytes, int32_t count) {
    auto* copy = static_cast<unsigned char*>(std::malloc(count > 0 ? static_cast<size_t>(count) : 1));
    if (copy && count > 0) std::memcpy(copy, bytes, static_cast<size_t>(count));
    return copy;
}

// Reads an Int32 size that must be neither negative nor beyond the bytes left.
bool readSize(RkDbFiler* filer, int32_t& size) {
    filer->readInt32(&size);
    return filer->filerStatus() == Vand::eOk && shapefiling::countFits(filer, size, 1);
}

}  // namespace

HvSp3ds::HvSp3ds() { setColorIndex(29); }

HvSp3ds::HvSp3ds(const HvSp3ds& other) : HvShapeSymbol() { copyFields(other); }

HvSp3ds& HvSp3ds::operator=(const HvSp3ds& other) {
    if (this != &other) copyFields(other);
    return *this;
}

HvSp3ds::~HvSp3ds() {
    freeModelBytes();
    pointerRelease();
}

void HvSp3ds::copyFields(const HvSp3ds& other) {
    shapefiling::copyShapeBase(*this, other);
    mModel = other.mModel;
    freeModelBytes();
    pointerRelease();
    if (other.mModelByteCount > 0 && other.mModelBytes) {
        mModelBytes = byteCopy(other.mModelBytes, other.mModelByteCount);
        mModelByteCount = mModelBytes ? other.mModelByteCount : 0;
    }
    for (int32_t i = 0; i < other.mImages.length(); ++i) {
        mImages.append(byteCopy(other.mImages[i], other.mImageSizes[i]));
        mImageSizes.append(other.mImageSizes[i]);
        mImageNames.append(wideCopy(other.mImageNames[i] ? other.mImageNames[i] : L""));
        mImageNameSizes.append(other.mImageNameSizes[i]);
    }
    mLastDraw = other.mLastDraw;
}

void HvSp3ds::freeModelBytes() {
    std::free(mModelBytes);
    mModelBytes = nullptr;
}

void HvSp3ds::pointerRelease() {
    mModelByteCount = 0;
    for (int32_t i = 0; i < mImages.length(); ++i) std::free(mImages[i]);
    for (int32_t i = 0; i < mImageNames.length(); ++i) std::free(mImageNames[i]);
    mImages.setLength(0);
    mImageSizes.setLength(0);
    mImageNames.setLength(0);
    mImageNameSizes.setLength(0);
}

void HvSp3ds::SetModelInfo(const wchar_t* path) {
    assertWriteEnabled(1, 1);
    modelfile::setPath(mModel.path, path);
}

void HvSp3ds::SetModelInfo(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                           double scale) {
    assertWriteEnabled(1, 1);
    mModel.placed = 1;
    modelfile::setPath(mModel.path, path);
    mModel.insertion = insertion;
    mModel.axis = axis;
    mModel.angle = angle;
    mModel.scale = scale;
}

bool HvSp3ds::subgetToolTip(wchar_t* text) {
    RkDbEntity::subgetToolTip(text);
    return true;
}

// Reads the file through the graphics system, which draws it, and keeps its
// bytes only when they are a 3DS model that the reader drew: no other file at
// the path is ever copied into the project.
int HvSp3ds::loadFromFile(RkGiWorldDraw* draw) {
    RkGiWorldGeometry* geometry = draw->worldGeometry();
    if (!modelfile::readerAllowed(mModel.path, {L".3ds"})) return 0;
    int32_t count = 0;
    geometry->model3dsFileSize(mModel.path, count);
    if (count <= 0 || count > kMaxModelBytes) {
        mModelByteCount = 0;
        return 0;
    }
    freeModelBytes();
    pointerRelease();
    mModelBytes = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(count), 1));
    if (!mModelBytes) return 0;
    int drawn = geometry->model3dsFromFile(mModel.path, count, mModelBytes);
    if (drawn != 1 || !looksLike3ds(mModelBytes, count)) {
        freeModelBytes();
        return 0;
    }
    mModelByteCount = count;
    ImageBlocks blocks;
    int32_t imageCount = 0;
    geometry->modelTextures(imageCount, blocks.images, blocks.sizes, blocks.names, blocks.nameSizes);
    int32_t n = blocks.images.length();
    if (blocks.sizes.length() != n || blocks.names.length() != n || blocks.nameSizes.length() != n) {
        blocks.release();
        return 1;
    }
    mImages = blocks.images;
    mImageSizes = blocks.sizes;
    mImageNames = blocks.names;
    mImageNameSizes = blocks.nameSizes;
    return 1;
}

int HvSp3ds::subWorldDraw(RkGiWorldDraw* draw) {
    mLastDraw = draw;
    if (mModelByteCount != 0) {
        draw->worldGeometry()->model3dsFromMemory(mModel.path, mModelByteCount, mModelBytes, mImages, mImageSizes,
                                                  mImageNames);
        return 1;
    }
    return loadFromFile(draw);
}

int HvSp3ds::setAttributes(RkGiWorldDraw* draw) {
    if (mModelByteCount != 0) return 0;
    if (!loadFromFile(draw)) return 0;
    // Takes away what the load drew (the slot of the current geode's removal).
    draw->worldGeometry()->commitModel();
    return 1;
}

Vand::ErrorStatus HvSp3ds::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = HvShapeSymbol::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeInt16(kVersion);
    modelfile::writePath(filer, mModel.path);
    int32_t count = mModelBytes ? mModelByteCount : 0;
    filer->writeInt32(count);
    if (count > 0) filer->writeBytes(mModelBytes, static_cast<uint32_t>(count));
    int32_t n = mImages.length();
    filer->writeInt32(n);
    for (int32_t i = 0; i < n; ++i) filer->writeInt32(mImages[i] ? mImageSizes[i] : 0);
    for (int32_t i = 0; i < n; ++i) {
        if (mImages[i] && mImageSizes[i] > 0) filer->writeBytes(mImages[i], static_cast<uint32_t>(mImageSizes[i]));
    }
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) names.push_back(platform::wideToGbk(mImageNames[i] ? mImageNames[i] : L""));
    for (const std::string& name : names) filer->writeInt32(static_cast<int32_t>(name.size() + 1));
    for (const std::string& name : names) filer->writeBytes(name.c_str(), static_cast<uint32_t>(name.size() + 1));
    filer->writeInt32(kEndMark);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSp3ds::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    Vand::ErrorStatus status = HvShapeSymbol::fileInFields(filer);
    if (status != Vand::eOk) return status;
    int16_t version = 0;
    filer->readInt16(&version);
    if (version > kVersion) return Vand::eNewerVersion;
    if (version != 1) return filer->filerStatus();

    wchar_t path[modelfile::kPathUnits] = {};
    modelfile::readPath(filer, path);
    int32_t count = 0;
    if (!readSize(filer, count) || count > kMaxModelBytes) return shapefiling::refuse(filer);
    unsigned char* bytes = static_cast<unsigned char*>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, 1));
    if (!bytes) return shapefiling::refuse(filer);
    if (count > 0) filer->readBytes(bytes, static_cast<uint32_t>(count));

    ImageBlocks blocks;
    int32_t n = 0;
    filer->readInt32(&n);
    bool sound = filer->filerStatus() == Vand::eOk && shapefiling::countFits(filer, n, 8);
    for (int32_t i = 0; sound && i < n; ++i) {
        int32_t size = 0;
        sound = readSize(filer, size);
        blocks.sizes.append(size);
    }
    for (int32_t i = 0; sound && i < n; ++i) {
        int32_t size = blocks.sizes[i];
        sound = shapefiling::countFits(filer, size, 1);
        auto* block = sound ? static_cast<unsigned char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1)) : nullptr;
        if (!block) {
            sound = false;
            break;
        }
        if (size > 0) filer->readBytes(block, static_cast<uint32_t>(size));
        blocks.images.append(block);
    }
    KtArray<int32_t> nameBytes(0, 8);
    for (int32_t i = 0; sound && i < n; ++i) {
        int32_t size = 0;
        sound = readSize(filer, size);
        nameBytes.append(size);
    }
    for (int32_t i = 0; sound && i < n; ++i) {
        int32_t size = nameBytes[i];
        sound = shapefiling::countFits(filer, size, 1);
        if (!sound) break;
        std::string name(static_cast<size_t>(size), '\0');
        if (size > 0) filer->readBytes(name.data(), static_cast<uint32_t>(size));
        name.resize(std::strlen(name.c_str()));
        std::wstring wide = platform::gbkToWide(name);
        blocks.names.append(wideCopy(wide));
        blocks.nameSizes.append(static_cast<int32_t>(wide.size() + 1));
    }
    int32_t endMark = 0;
    if (sound) filer->readInt32(&endMark);
    if (!sound || filer->filerStatus() != Vand::eOk) {
        std::free(bytes);
        blocks.release();
        if (filer->filerStatus() != Vand::eOk) return filer->filerStatus();
        return shapefiling::refuse(filer);
    }
    std::wmemcpy(mModel.path, path, modelfile::kPathUnits);
    freeModelBytes();
    pointerRelease();
    mModelBytes = bytes;
    mModelByteCount = count;
    mImages = blocks.images;
    mImageSizes = blocks.sizes;
    mImageNames = blocks.names;
    mImageNameSizes = blocks.nameSizes;
    return filer->filerStatus();
}
