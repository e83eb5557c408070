#include "database/filer/RkDbHvbFiler.h"

#include "database/KtLogger.h"
#include "database/RkDbObject.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstring>

#include <vector>

HVRX_DEFINE_CONCRETE_CLASS(RkDbHvbFiler, RkDbFiler, 1)

namespace {

// Reports the two lengths of a record compressed or inflated to the system
// log (written once the logging module is loaded).
void logRecordLengths(const char* function, int line, const wchar_t* format, int before, int after) {
    KtLogger* logger = KtLogger::getSysLogger();
    if (logger->isEnabledFor(KtLog::kError))
        logger->log(KtLog::kError, __FILE__, line, function, format, before, after);
}

}  // namespace

RkDbHvbFiler::RkDbHvbFiler() : mController(new HvDbFilerController()), mMemFiler(new RkDbFileMemFiler()) {}

RkDbHvbFiler::~RkDbHvbFiler() {
    delete mController;
    delete mMemFiler;
}

Vand::ErrorStatus RkDbHvbFiler::seek(int32_t offset, int origin) {
    if (!mController->mFile) return Vand::eOk;
    int whence = origin == 1 ? SEEK_CUR : (origin == 2 ? SEEK_END : SEEK_SET);
    std::fseek(mController->mFile, offset, whence);
    return Vand::eOk;
}

int32_t RkDbHvbFiler::tell() const {
    if (!mController->mFile) return 0;
    return static_cast<int32_t>(std::ftell(mController->mFile));
}

int64_t RkDbHvbFiler::remainingBytes() const {
    FILE* file = mController->mFile;
    if (!file) return 0;
    long position = std::ftell(file);
    if (position < 0) return -1;
    // A regular file tells its size without moving the stream (which would
    // throw its buffer away); other streams are measured by seeking to the end.
    struct stat status {};
    const int descriptor = ::fileno(file);
    long end = -1;
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        end = static_cast<long>(status.st_size);
    } else {
        if (std::fseek(file, 0, SEEK_END) != 0) return -1;
        end = std::ftell(file);
        std::fseek(file, position, SEEK_SET);
    }
    if (end < position) return 0;
    return static_cast<int64_t>(end - position);
}

bool RkDbHvbFiler::readRaw(void* data, size_t count) {
    FILE* file = mController->mFile;
    if (!file) return false;
    if (count == 0) return true;
    // Small values go through a buffer of their own, so that a value the file
    // does not hold in full leaves the target as it was; larger ones are
    // measured against the file first.
    uint8_t small[64];
    const bool staged = count <= sizeof small;
    if (!staged) {
        int64_t remaining = remainingBytes();
        if (remaining >= 0 && static_cast<uint64_t>(remaining) < count) return false;
    }
    const size_t got = std::fread(staged ? small : data, 1, count, file);
    if (got == count) {
        if (staged) std::memcpy(data, small, count);
        return true;
    }
    // Back to where the value began.
    std::clearerr(file);
    std::fseek(file, -static_cast<long>(got), SEEK_CUR);
    return false;
}

void RkDbHvbFiler::writeRaw(const void* data, size_t count) {
    FILE* file = mController->mFile;
    if (!file || std::fwrite(data, 1, count, file) != count) mWriteFailed = true;
}

void RkDbHvbFiler::skipRaw(size_t count) {
    FILE* file = mController->mFile;
    if (!file) return;
    int64_t remaining = remainingBytes();
    if (remaining >= 0 && static_cast<uint64_t>(remaining) < count) count = static_cast<size_t>(remaining);
    std::fseek(file, static_cast<long>(count), SEEK_CUR);
}

int32_t RkDbHvbFiler::GetObjectDataLength(const RkDbObject* object) {
    if (!object) return -1;
    mMemFiler->emptyMemFile();
    object->fileOutFields(mMemFiler);
    mMemFiler->seek(0, 0);
    return mMemFiler->tell();
}

Vand::ErrorStatus RkDbHvbFiler::writeObjectDataLength(const RkDbObject* object) {
    if (!object) return Vand::eInvalidInput;
    return writeInt32(GetObjectDataLength(object));
}

Vand::ErrorStatus RkDbHvbFiler::writeObjectData(const RkDbObject* object) {
    if (!object) return Vand::eInvalidInput;
    writeInt16(2);
    return writeCompressData1(object);
}

bool RkDbHvbFiler::compressStaged(std::vector<uint8_t>& compressed, int32_t& length) {
    RkMemFile* memFile = mMemFiler->MemFile();
    mMemFiler->seek(0, 0);
    length = mMemFiler->tell();
    // The output capacity that the record format has always used; zlib's own
    // bound is smaller for every length.
    const int32_t lengthWithHeader = length + 12;
    uLongf capacity = static_cast<uLongf>(static_cast<double>(lengthWithHeader) * 1.001 + 1.0);
    if (capacity < compressBound(static_cast<uLong>(length))) capacity = compressBound(static_cast<uLong>(length));
    compressed.assign(capacity, 0);
    int result = compress2(compressed.data(), &capacity, memFile->data(), static_cast<uLong>(length), 9);
    mMemFiler->emptyMemFile();
    if (result != Z_OK) return false;
    compressed.resize(capacity);
    return true;
}

Vand::ErrorStatus RkDbHvbFiler::writeCompressData1(const RkDbObject* object) {
    if (!object) return Vand::eInvalidInput;
    std::vector<uint8_t> compressed;
    int32_t length = 0;
    if (!compressStaged(compressed, length)) return Vand::eInvalidInput;
    logRecordLengths(__func__, __LINE__, L"compress压缩之前的长度 = %d，压缩之后的长度是 = %d", length,
                     static_cast<int>(compressed.size()));
    writeInt32(static_cast<int32_t>(compressed.size()));
    writeBytes(compressed.data(), static_cast<uint32_t>(compressed.size()));
    return Vand::eOk;
}

Vand::ErrorStatus RkDbHvbFiler::writeCompressData(const RkDbObject* object) {
    if (!object) return Vand::eInvalidInput;
    writeInt16(0);
    writeInt16(0);
    Vand::ErrorStatus status = writeCompressData1(object);
    writeInt16(0);
    writeInt16(0);
    return status;
}

int32_t RkDbHvbFiler::GetObjectDataCompressLength(const RkDbObject* object) {
    if (!object) return -1;
    GetObjectDataLength(object);
    std::vector<uint8_t> compressed;
    int32_t length = 0;
    if (!compressStaged(compressed, length)) return -1;
    return static_cast<int32_t>(compressed.size());
}

Vand::ErrorStatus RkDbHvbFiler::readObjectDataLength(int32_t* length) { return readInt32(length); }

Vand::ErrorStatus RkDbHvbFiler::readObjectDataByVersion(RkDbObject* object, int32_t length) {
    int16_t version = 0;
    readInt16(&version);
    if (filerStatus() != Vand::eOk) return Vand::eInvalidInput;
    if (version == 2) return readCompressObjectData1(object, length);
    if (version == 1) return readCompressObjectData(object, length);
    return Vand::eNewerVersion;
}

Vand::ErrorStatus RkDbHvbFiler::readCompressObjectData1(RkDbObject* object, int32_t length) {
    if (!object) return Vand::eInvalidInput;
    int32_t compressedLength = -1;
    readInt32(&compressedLength);
    int64_t remaining = remainingBytes();
    if (filerStatus() != Vand::eOk || compressedLength < 0 ||
        (remaining >= 0 && compressedLength > remaining)) {
        skipRaw(remaining < 0 ? 0 : static_cast<size_t>(remaining));
        setFilerStatus(Vand::eInvalidInput);
        return Vand::eInvalidInput;
    }
    std::vector<uint8_t> compressed(static_cast<size_t>(compressedLength));
    readBytes(compressed.data(), static_cast<uint32_t>(compressed.size()));
    if (filerStatus() != Vand::eOk) return Vand::eInvalidInput;
    if (length < 0 || length > kMaxObjectDataLength) return Vand::eInvalidInput;

    // One byte more than announced, so that a stream longer than the record
    // says is caught as well as a shorter one.
    std::vector<uint8_t> inflated(static_cast<size_t>(length) + 1);
    uLongf inflatedLength = static_cast<uLongf>(inflated.size());
    int result = uncompress(inflated.data(), &inflatedLength, compressed.data(),
                            static_cast<uLong>(compressed.size()));
    logRecordLengths(__func__, __LINE__, L"uncompress解压之前的长度 = %d，解压之后的长度是 = %d",
                     static_cast<int>(compressed.size()), static_cast<int>(inflatedLength));
    if (result != Z_OK || inflatedLength != static_cast<uLongf>(length)) return Vand::eInvalidInput;
    return fileInFromBytes(object, inflated.data(), static_cast<size_t>(length));
}

Vand::ErrorStatus RkDbHvbFiler::readCompressObjectData(RkDbObject* object, int32_t length) {
    int16_t ignored = 0;
    readInt16(&ignored);
    readInt16(&ignored);
    if (!object) return Vand::eInvalidInput;
    Vand::ErrorStatus status = readCompressObjectData1(object, length);
    if (filerStatus() != Vand::eOk) return status;
    readInt16(&ignored);
    readInt16(&ignored);
    return status;
}

Vand::ErrorStatus RkDbHvbFiler::readObjectData(RkDbObject* object, int32_t length) {
    if (!object) return Vand::eInvalidInput;
    int64_t remaining = remainingBytes();
    if (length < 0 || length > kMaxObjectDataLength || (remaining >= 0 && length > remaining)) {
        skipRaw(remaining < 0 ? 0 : static_cast<size_t>(remaining));
        setFilerStatus(Vand::eInvalidInput);
        return Vand::eInvalidInput;
    }
    std::vector<uint8_t> data(static_cast<size_t>(length));
    readBytes(data.data(), static_cast<uint32_t>(data.size()));
    if (filerStatus() != Vand::eOk) return Vand::eInvalidInput;
    return fileInFromBytes(object, data.data(), data.size());
}

Vand::ErrorStatus RkDbHvbFiler::fileInFromBytes(RkDbObject* object, const uint8_t* data, size_t count) {
    mMemFiler->loadMemFile(data, count);
    Vand::ErrorStatus status = object->fileIn(mMemFiler);
    if (status == Vand::eOk && mMemFiler->filerStatus() != Vand::eOk) status = mMemFiler->filerStatus();
    return status;
}
