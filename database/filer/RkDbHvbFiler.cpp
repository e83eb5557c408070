#include "database/filer/RkDbHvbFiler.h"

#include "database/KtLogger.h"
#include "database/RkDbObject.h"
#include "database/filer/HvbInflateAhead.h"
#include "database/filer/RecordInflater.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

HVRX_DEFINE_CONCRETE_CLASS(RkDbHvbFiler, RkDbFiler, 1)

namespace {

// A larger block (left by a large record) is given back when reading ends.
constexpr size_t kKeptWindowBytes = 1024 * 1024;

// Writes the decimal digits of `value` at `out` (room for 11), as "%d"
// writes them; answers their end.
wchar_t* putDecimal(wchar_t* out, int value) {
    if (value < 0) *out++ = L'-';
    // The magnitude as unsigned: the most negative int has no positive twin.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    wchar_t digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

// Writes the `Size - 1` characters of `text` (its NUL left out) at `out`; answers their end.
template <size_t Size>
wchar_t* putText(wchar_t* out, const wchar_t (&text)[Size]) {
    std::memcpy(out, text, (Size - 1) * sizeof(wchar_t));
    return out + (Size - 1);
}

// Reports the two lengths of a record compressed or inflated to the system
// log (written once the logging module is loaded): the line
// "<first><before><second><after>", as "%d" formats the numbers. It is
// written for every record, so it is put together here, on the stack, and
// handed on with its length, rather than parsed from a format each time.
template <size_t FirstSize, size_t SecondSize>
void logRecordLengths(const char* function, int line, const wchar_t (&first)[FirstSize], int before,
                      const wchar_t (&second)[SecondSize], int after) {
    // The two texts (without their NULs), two numbers of at most 11 characters and a NUL.
    constexpr size_t kLineCapacity = FirstSize + SecondSize + 23;
    KtLogger* logger = KtLogger::getSysLogger();
    if (!logger->isEnabledFor(KtLog::kError)) return;
    wchar_t composed[kLineCapacity];
    wchar_t* end = putText(composed, first);
    end = putDecimal(end, before);
    end = putText(end, second);
    end = putDecimal(end, after);
    *end = L'\0';
    logger->logText(KtLog::kError, __FILE__, line, function, composed, static_cast<size_t>(end - composed));
}

}  // namespace

// One deflate stream at the record format's level, made on first use and
// reset for every record, and the record inflate stream: making a level-9 stream
// allocates and clears some 300 KiB, more work than deflating a small record.
// A reset stream gives the same bytes as a new one.
struct RkDbHvbFiler::ZlibStreams {
    z_stream deflater{};
    bool deflaterMade = false;
    RecordInflater inflater;

    ~ZlibStreams() {
        if (deflaterMade) deflateEnd(&deflater);
    }

    bool readyDeflater() {
        if (deflaterMade) return deflateReset(&deflater) == Z_OK;
        deflaterMade = deflateInit(&deflater, 9) == Z_OK;
        return deflaterMade;
    }

    // Deflates `count` bytes at `data` into `out` of `capacity` bytes, as
    // compress2 at level 9 does; the compressed length, or -1.
    int64_t deflateAll(const uint8_t* data, size_t count, uint8_t* out, size_t capacity) {
        if (!readyDeflater()) return -1;
        deflater.next_in = const_cast<Bytef*>(data);
        deflater.avail_in = static_cast<uInt>(count);
        deflater.next_out = out;
        deflater.avail_out = static_cast<uInt>(capacity);
        if (deflate(&deflater, Z_FINISH) != Z_STREAM_END) return -1;
        return static_cast<int64_t>(deflater.total_out);
    }
};

RkDbHvbFiler::RkDbHvbFiler()
    : mController(new HvDbFilerController()), mMemFiler(new RkDbFileMemFiler()), mZlib(new ZlibStreams()) {}

RkDbHvbFiler::~RkDbHvbFiler() {
    mAhead.reset();
    delete mController;
    delete mMemFiler;
}

bool RkDbHvbFiler::beginRead(size_t blockBytes) {
    endRead();
    mBlockBytes = blockBytes > 0 ? blockBytes : kReadBlockBytes;
    FILE* file = mController->mFile;
    if (!file) return false;
    struct stat status {};
    const int descriptor = ::fileno(file);
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const off_t position = ::ftello(file);
    if (position < 0) return false;
    mReadFile = file;
    mInflatedAhead = 0;
    mReadSize = static_cast<int64_t>(status.st_size);
    mReadPosition = static_cast<int64_t>(position);
    mWindowStart = 0;
    mWindowLength = 0;
    return true;
}

bool RkDbHvbFiler::inflateAhead(uint64_t maxRecords) {
    if (!buffered() || mAhead || !HvbInflateAhead::worthwhile()) return false;
    auto ahead = std::make_unique<HvbInflateAhead>();
    if (!ahead->start(::fileno(mReadFile), mReadSize, mReadPosition, maxRecords)) return false;
    mAhead = std::move(ahead);
    return true;
}

void RkDbHvbFiler::endRead() {
    mAhead.reset();
    if (!mReadFile) return;
    if (mController->mFile == mReadFile) ::fseeko(mReadFile, static_cast<off_t>(mReadPosition), SEEK_SET);
    mReadFile = nullptr;
    mWindowLength = 0;
    if (mWindowCapacity > kKeptWindowBytes) {
        mWindow.reset();
        mWindowCapacity = 0;
    }
}

bool RkDbHvbFiler::fillWindow(size_t count) {
    const size_t wanted = std::max(count, mBlockBytes);
    mWindowLength = 0;
    if (mWindowCapacity < wanted) {
        // The block is read into at once: its old bytes are not kept, and
        // the new storage needs no clearing.
        mWindow.reset();
        mWindowCapacity = 0;
        mWindow.reset(new uint8_t[wanted]);
        mWindowCapacity = wanted;
    }
    mWindowStart = mReadPosition;
    if (::fseeko(mReadFile, static_cast<off_t>(mReadPosition), SEEK_SET) != 0) return false;
    const int64_t left = mReadSize - mReadPosition;
    // A small block reads what is asked, even into a buffer left larger by an earlier read.
    const size_t fill = mBlockBytes < kReadBlockBytes ? wanted : mWindowCapacity;
    const size_t toRead = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(fill), left));
    mWindowLength = std::fread(mWindow.get(), 1, toRead, mReadFile);
    if (mWindowLength < toRead) std::clearerr(mReadFile);
    return mWindowLength >= count;
}

const uint8_t* RkDbHvbFiler::peekBytes(size_t count) {
    if (mReadPosition > mReadSize || static_cast<uint64_t>(mReadSize - mReadPosition) < count) return nullptr;
    const bool held = mReadPosition >= mWindowStart &&
                      static_cast<uint64_t>(mReadPosition - mWindowStart) + count <= mWindowLength;
    if (!held && !fillWindow(count)) return nullptr;
    return mWindow.get() + (mReadPosition - mWindowStart);
}

const uint8_t* RkDbHvbFiler::takeBytes(size_t count) {
    const uint8_t* bytes = peekBytes(count);
    if (bytes) mReadPosition += static_cast<int64_t>(count);
    return bytes;
}

bool RkDbHvbFiler::skipIfNext(const uint8_t* bytes, size_t count) {
    if (!buffered() || count == 0) return false;
    const uint8_t* next = peekBytes(count);
    if (!next || std::memcmp(next, bytes, count) != 0) return false;
    mReadPosition += static_cast<int64_t>(count);
    return true;
}

Vand::ErrorStatus RkDbHvbFiler::seek(int32_t offset, int origin) {
    if (buffered()) {
        int64_t base = origin == 1 ? mReadPosition : (origin == 2 ? mReadSize : 0);
        mReadPosition = std::max<int64_t>(0, base + offset);
        return Vand::eOk;
    }
    if (!mController->mFile) return Vand::eOk;
    int whence = origin == 1 ? SEEK_CUR : (origin == 2 ? SEEK_END : SEEK_SET);
    std::fseek(mController->mFile, offset, whence);
    return Vand::eOk;
}

int32_t RkDbHvbFiler::tell() const {
    if (buffered()) return static_cast<int32_t>(mReadPosition);
    if (!mController->mFile) return 0;
    return static_cast<int32_t>(std::ftell(mController->mFile));
}

int64_t RkDbHvbFiler::remainingBytes() const {
    if (buffered()) return mReadSize > mReadPosition ? mReadSize - mReadPosition : 0;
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

Vand::ErrorStatus RkDbHvbFiler::readInt16(int16_t* value) {
    const uint8_t* bytes = takeHeldBytes(2);
    if (!bytes) return RkDbByteFiler::readInt16(value);
    if (value) *value = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
    return Vand::eOk;
}

Vand::ErrorStatus RkDbHvbFiler::readInt32(int32_t* value) {
    const uint8_t* bytes = takeHeldBytes(4);
    if (!bytes) return RkDbByteFiler::readInt32(value);
    if (value) {
        *value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                      (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
    }
    return Vand::eOk;
}

bool RkDbHvbFiler::readRaw(void* data, size_t count) {
    if (count == 0) return true;
    if (buffered()) {
        const uint8_t* bytes = takeBytes(count);
        if (!bytes) return false;
        // The values of a record's framing are 2, 4 or 8 bytes: copied
        // without a call into the C library.
        switch (count) {
        case 2:
            std::memcpy(data, bytes, 2);
            break;
        case 4:
            std::memcpy(data, bytes, 4);
            break;
        case 8:
            std::memcpy(data, bytes, 8);
            break;
        default:
            std::memcpy(data, bytes, count);
            break;
        }
        return true;
    }
    FILE* file = mController->mFile;
    if (!file) return false;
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
    // Writing puts the file back in the C library's hands.
    endRead();
    FILE* file = mController->mFile;
    if (!file || std::fwrite(data, 1, count, file) != count) {
        mWriteFailed = true;
        return;
    }
    mWrittenBytes += static_cast<int64_t>(count);
}

void RkDbHvbFiler::skipRaw(size_t count) {
    if (buffered()) {
        const int64_t remaining = mReadSize > mReadPosition ? mReadSize - mReadPosition : 0;
        mReadPosition += std::min<int64_t>(remaining, static_cast<int64_t>(std::min<size_t>(count, INT64_MAX)));
        return;
    }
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

int64_t RkDbHvbFiler::compressStaged(int32_t* stagedLength) {
    RkMemFile* memFile = mMemFiler->MemFile();
    mMemFiler->seek(0, 0);
    const int32_t length = mMemFiler->tell();
    if (stagedLength) *stagedLength = length;
    // The output capacity that the record format has always used; zlib's own
    // bound is smaller for every length.
    const int32_t lengthWithHeader = length + 12;
    size_t capacity = static_cast<size_t>(static_cast<double>(lengthWithHeader) * 1.001 + 1.0);
    capacity = std::max<size_t>(capacity, compressBound(static_cast<uLong>(length)));
    if (mCompressed.size() < capacity) mCompressed.resize(capacity);
    const int64_t compressed =
        mZlib->deflateAll(memFile->data(), static_cast<size_t>(length), mCompressed.data(), capacity);
    mMemFiler->emptyMemFile();
    return compressed;
}

Vand::ErrorStatus RkDbHvbFiler::writeCompressData1(const RkDbObject* object) {
    if (!object) return Vand::eInvalidInput;
    int32_t stagedLength = 0;
    const int64_t compressed = compressStaged(&stagedLength);
    if (compressed < 0) return Vand::eInvalidInput;
    logRecordLengths(__func__, __LINE__, L"compress压缩之前的长度 = ", stagedLength, L"，压缩之后的长度是 = ",
                     static_cast<int>(compressed));
    writeInt32(static_cast<int32_t>(compressed));
    writeBytes(mCompressed.data(), static_cast<uint32_t>(compressed));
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
    const int64_t compressed = compressStaged();
    return compressed < 0 ? -1 : static_cast<int32_t>(compressed);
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

bool RkDbHvbFiler::readRecordBytes(uint8_t* target, size_t count) {
    if (count == 0) return true;
    if (!buffered()) return readBytes(target, static_cast<uint32_t>(count)) == Vand::eOk && filerStatus() == Vand::eOk;
    const uint8_t* bytes = takeBytes(count);
    if (!bytes) {
        setFilerStatus(Vand::eInvalidInput);
        return false;
    }
    std::memcpy(target, bytes, count);
    return true;
}

Vand::ErrorStatus RkDbHvbFiler::readCompressObjectData1(RkDbObject* object, int32_t length) {
    mLastRecordFault = RecordFault::kNone;
    if (!object) return Vand::eInvalidInput;
    int32_t compressedLength = -1;
    readInt32(&compressedLength);
    int64_t remaining = remainingBytes();
    if (filerStatus() != Vand::eOk || compressedLength < 0 ||
        (remaining >= 0 && compressedLength > remaining)) {
        skipRaw(remaining < 0 ? 0 : static_cast<size_t>(remaining));
        setFilerStatus(Vand::eInvalidInput);
        mLastRecordFault = RecordFault::kFraming;
        return Vand::eInvalidInput;
    }
    // The compressed bytes are inflated where they lie in the read buffer
    // when the file is read buffered, else from a copy.
    const uint8_t* compressed = nullptr;
    const size_t compressedCount = static_cast<size_t>(compressedLength);
    const int64_t recordPosition = mReadPosition;
    if (buffered()) {
        compressed = takeBytes(compressedCount);
        if (!compressed) setFilerStatus(Vand::eInvalidInput);
    } else {
        if (mCompressed.size() < compressedCount) mCompressed.resize(compressedCount);
        if (readRecordBytes(mCompressed.data(), compressedCount)) compressed = mCompressed.data();
    }
    if ((!compressed && compressedCount > 0) || length < 0 || length > kMaxObjectDataLength) {
        mLastRecordFault = RecordFault::kFraming;
        return Vand::eInvalidInput;
    }

    // The stream must inflate to exactly the announced length, neither
    // shorter nor longer, or the record is dropped.
    uint8_t* target = mMemFiler->MemFile()->prepare(static_cast<size_t>(length), RecordInflater::kOutputRoom);
    bool inflated = false;
    const HvbInflateAhead::Record* ahead =
        target && mAhead && buffered() ? mAhead->claim(recordPosition, compressedCount, length) : nullptr;
    if (ahead) {
        // The same bytes inflated by the same zlib to the same length: the
        // same result as inflating them here.
        inflated = ahead->inflated;
        if (inflated && length > 0) std::memcpy(target, ahead->data.get(), static_cast<size_t>(length));
        mAhead->release();
        ++mInflatedAhead;
    } else if (target) {
        inflated = mZlib->inflater.inflateExactly(compressed, compressedCount, target, static_cast<size_t>(length)) == 1;
    }
    logRecordLengths(__func__, __LINE__, L"uncompress解压之前的长度 = ", static_cast<int>(compressedCount),
                     L"，解压之后的长度是 = ", inflated ? length : 0);
    if (!inflated) {
        mMemFiler->emptyMemFile();
        mLastRecordFault = target ? RecordFault::kInflate : RecordFault::kNoMemory;
        return Vand::eInvalidInput;
    }
    return fileInFromStaged(object);
}

Vand::ErrorStatus RkDbHvbFiler::readCompressObjectData(RkDbObject* object, int32_t length) {
    mLastRecordFault = RecordFault::kNone;
    int16_t ignored = 0;
    readInt16(&ignored);
    readInt16(&ignored);
    if (filerStatus() != Vand::eOk) mLastRecordFault = RecordFault::kFraming;
    if (!object) return Vand::eInvalidInput;
    Vand::ErrorStatus status = readCompressObjectData1(object, length);
    if (filerStatus() != Vand::eOk) return status;
    readInt16(&ignored);
    readInt16(&ignored);
    if (filerStatus() != Vand::eOk) mLastRecordFault = RecordFault::kFraming;
    return status;
}

Vand::ErrorStatus RkDbHvbFiler::readObjectData(RkDbObject* object, int32_t length) {
    mLastRecordFault = RecordFault::kNone;
    if (!object) return Vand::eInvalidInput;
    int64_t remaining = remainingBytes();
    if (length < 0 || length > kMaxObjectDataLength || (remaining >= 0 && length > remaining)) {
        skipRaw(remaining < 0 ? 0 : static_cast<size_t>(remaining));
        setFilerStatus(Vand::eInvalidInput);
        mLastRecordFault = RecordFault::kFraming;
        return Vand::eInvalidInput;
    }
    uint8_t* target = mMemFiler->MemFile()->prepare(static_cast<size_t>(length));
    if (!target) {
        // No memory for the record: it is passed over, the next one read.
        skipRaw(static_cast<size_t>(length));
        mLastRecordFault = RecordFault::kNoMemory;
        return Vand::eInvalidInput;
    }
    if (!readRecordBytes(target, static_cast<size_t>(length))) {
        mMemFiler->emptyMemFile();
        mLastRecordFault = RecordFault::kFraming;
        return Vand::eInvalidInput;
    }
    return fileInFromStaged(object);
}

Vand::ErrorStatus RkDbHvbFiler::fileInFromStaged(RkDbObject* object) {
    mMemFiler->resetFilerStatus();
    Vand::ErrorStatus status = object->fileIn(mMemFiler);
    if (status == Vand::eOk && mMemFiler->filerStatus() != Vand::eOk) status = mMemFiler->filerStatus();
    return status;
}
