/*
 * Keeps a 3DS model inside the entity: its path, the bytes of its file and its texture images. A
 * non-zero mModelByteCount means loaded, and the draw then works from memory; otherwise
 * loadFromFile reads the path, checks the result and hands the buffers to adoptModel. Filing
 * writes those same buffers, and reading back gathers a whole record in locals before adoptModel
 * replaces the old model. Model bytes, image blocks and names are raw C-heap memory, so they must
 * come from malloc or calloc and go back through free.
 */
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

// True when the bytes begin with the main chunk of a 3DS file whose length fits them.
bool looksLike3ds(const unsigned char* bytes, int32_t count) {
    // Bytes 2 to 5 hold the chunk length, low byte first, and 6 is the size of the chunk's own
    // header. 4D 4D 10 00 00 00 gives 16, which passes when count is at least 16; bytes after the
    // chunk are tolerated.
    if (!bytes || count < 6) return false;
    if (bytes[0] != 0x4D || bytes[1] != 0x4D) return false;
    // The top byte is widened to unsigned first, since 0x80 or more shifted by 24 does not fit a
    // signed int.
    uint32_t length = bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (static_cast<uint32_t>(bytes[5]) << 24);
    return length >= 6 && length <= static_cast<uint32_t>(count);
}

wchar_t* wideCopy(const std::wstring& text) {
    auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    if (!copy) return nullptr;
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// A count of 0 still allocates one byte, so that null means only that memory ran out.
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

// The lists hold bare pointers and Images has no destructor that frees them: a local Images must
// be either adopted or released, or its blocks leak.
void HvSp3ds::Images::release() {
    for (int32_t i = 0; i < blocks.length(); ++i) std::free(blocks[i]);
    for (int32_t i = 0; i < names.length(); ++i) std::free(names[i]);
    blocks.setLength(0);
    sizes.setLength(0);
    names.setLength(0);
    nameSizes.setLength(0);
}

HvSp3ds::HvSp3ds() { setColorIndex(29); }

HvSp3ds::HvSp3ds(const HvSp3ds& other) : HvShapeSymbol() { copyFields(other); }

HvSp3ds& HvSp3ds::operator=(const HvSp3ds& other) {
    // Without this check a self-assignment would free the buffers it is about to copy.
    if (this != &other) copyFields(other);
    return *this;
}

HvSp3ds::~HvSp3ds() { freeModel(); }

void HvSp3ds::copyFields(const HvSp3ds& other) {
    shapefiling::copyShapeBase(*this, other);
    mModel = other.mModel;
    freeModel();
    // Both are tested because pointerRelease leaves a pointer behind with a count of 0; such a
    // source is copied as not loaded.
    if (other.mModelByteCount > 0 && other.mModelBytes) {
        mModelBytes = byteCopy(other.mModelBytes, other.mModelByteCount);
        mModelByteCount = mModelBytes ? other.mModelByteCount : 0;
    }
    const Images& from = other.mImages;
    for (int32_t i = 0; i < from.blocks.length(); ++i) {
        mImages.blocks.append(byteCopy(from.blocks[i], from.sizes[i]));
        mImages.sizes.append(from.sizes[i]);
        mImages.names.append(wideCopy(from.names[i] ? from.names[i] : L""));
        mImages.nameSizes.append(from.nameSizes[i]);
    }
    mLastDraw = other.mLastDraw;
}

void HvSp3ds::freeModel() {
    std::free(mModelBytes);
    mModelBytes = nullptr;
    pointerRelease();
}

// Takes ownership: the caller must not free `bytes` or release `images` afterwards. `images` must
// not be mImages itself, which freeModel empties first.
void HvSp3ds::adoptModel(unsigned char* bytes, int32_t count, const Images& images) {
    freeModel();
    mModelBytes = bytes;
    mModelByteCount = count;
    mImages = images;
}

// The zero count is what marks the model as not loaded. The byte block stays allocated until
// freeModel runs, at the next load, copy or destruction.
void HvSp3ds::pointerRelease() {
    mModelByteCount = 0;
    mImages.release();
}

// To make the next draw read a new path, call pointerRelease as well; otherwise the kept bytes are
// still drawn.
void HvSp3ds::SetModelInfo(const wchar_t* path) {
    assertWriteEnabled(1, 1);
    modelfile::setPath(mModel.path, path);
}

void HvSp3ds::SetModelInfo(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                           double scale) {
    assertWriteEnabled(1, 1);
    modelfile::place(mModel, path, insertion, axis, angle, scale);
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
    freeModel();
    auto* bytes = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(count), 1));
    if (!bytes) return 0;
    int drawn = geometry->model3dsFromFile(mModel.path, count, bytes);
    // The old model is already freed here, so a refused file leaves the entity not loaded and a
    // later draw tries again.
    if (drawn != 1 || !looksLike3ds(bytes, count)) {
        std::free(bytes);
        return 0;
    }
    Images images;
    int32_t imageCount = 0;
    geometry->modelTextures(imageCount, images.blocks, images.sizes, images.names, images.nameSizes);
    int32_t n = images.blocks.length();
    // Lists that do not pair up are dropped: the model is kept without images.
    if (images.sizes.length() != n || images.names.length() != n || images.nameSizes.length() != n) images.release();
    adoptModel(bytes, count, images);
    return 1;
}

int HvSp3ds::subWorldDraw(RkGiWorldDraw* draw) {
    mLastDraw = draw;
    if (mModelByteCount != 0) {
        draw->worldGeometry()->model3dsFromMemory(mModel.path, mModelByteCount, mModelBytes, mImages.blocks,
                                                  mImages.sizes, mImages.names);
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
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    modelfile::writePath(filer, mModel.path);
    int32_t count = mModelBytes ? mModelByteCount : 0;
    filer->writeInt32(count);
    if (count > 0) filer->writeBytes(mModelBytes, static_cast<uint32_t>(count));
    const Images& images = mImages;
    int32_t n = images.blocks.length();
    filer->writeInt32(n);
    // A missing block is filed with size 0, so that the sizes add up to exactly the bytes written
    // below.
    for (int32_t i = 0; i < n; ++i) filer->writeInt32(images.blocks[i] ? images.sizes[i] : 0);
    for (int32_t i = 0; i < n; ++i) {
        if (images.blocks[i] && images.sizes[i] > 0) {
            filer->writeBytes(images.blocks[i], static_cast<uint32_t>(images.sizes[i]));
        }
    }
    std::vector<std::string> names;
    // The names are converted once and kept, so that sizes and bytes agree. Each size counts the
    // terminator: "a.jpg" is filed as 6.
    for (int32_t i = 0; i < n; ++i) names.push_back(platform::wideToGbk(images.names[i] ? images.names[i] : L""));
    for (const std::string& name : names) filer->writeInt32(static_cast<int32_t>(name.size() + 1));
    for (const std::string& name : names) filer->writeBytes(name.c_str(), static_cast<uint32_t>(name.size() + 1));
    filer->writeInt32(kEndMark);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSp3ds::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version != 1) return filer->filerStatus();

    // Path, bytes and images go into locals first; a record that fails halfway leaves the present
    // model in place.
    wchar_t path[modelfile::kPathUnits] = {};
    modelfile::readPath(filer, path);
    int32_t count = 0;
    if (!readSize(filer, count) || count > kMaxModelBytes) return shapefiling::refuse(filer);
    unsigned char* bytes = static_cast<unsigned char*>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, 1));
    if (!bytes) return shapefiling::refuse(filer);
    if (count > 0) filer->readBytes(bytes, static_cast<uint32_t>(count));

    Images blocks;
    int32_t n = 0;
    filer->readInt32(&n);
    // Each image takes at least 8 bytes in the record, an Int32 block size and an Int32 name size,
    // so 3 images need 24 bytes left.
    bool sound = filer->filerStatus() == Vand::eOk && shapefiling::countFits(filer, n, 8);
    for (int32_t i = 0; sound && i < n; ++i) {
        int32_t size = 0;
        sound = readSize(filer, size);
        blocks.sizes.append(size);
    }
    for (int32_t i = 0; sound && i < n; ++i) {
        int32_t size = blocks.sizes[i];
        // Each size was checked alone, but together they may exceed the record: with 100 bytes
        // left and two blocks of 80, the first passes and the second is refused at 20. Checking
        // before malloc also bounds the allocation.
        sound = shapefiling::countFits(filer, size, 1);
        auto* block = sound ? static_cast<unsigned char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1)) : nullptr;
        if (!block) {
            sound = false;
            break;
        }
        if (size > 0) filer->readBytes(block, static_cast<uint32_t>(size));
        blocks.blocks.append(block);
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
        // Cuts the name at its first zero byte, which drops the filed terminator. The string's own
        // terminator keeps strlen in bounds even when the record holds none.
        name.resize(std::strlen(name.c_str()));
        std::wstring wide = platform::gbkToWide(name);
        blocks.names.append(wideCopy(wide));
        blocks.nameSizes.append(static_cast<int32_t>(wide.size() + 1));
    }
    int32_t endMark = 0;
    if (sound) filer->readInt32(&endMark);
    // One exit for every failure after the allocation: it frees the locals, then passes on the
    // filer's own error or, when the filer still reads eOk, has it refuse the record.
    if (!sound || filer->filerStatus() != Vand::eOk) {
        std::free(bytes);
        blocks.release();
        if (filer->filerStatus() != Vand::eOk) return filer->filerStatus();
        return shapefiling::refuse(filer);
    }
    std::wmemcpy(mModel.path, path, modelfile::kPathUnits);
    adoptModel(bytes, count, blocks);
    return filer->filerStatus();
}
