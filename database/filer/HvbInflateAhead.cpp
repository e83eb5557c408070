#include "database/filer/HvbInflateAhead.h"

#include "database/DbRecordPool.h"
#include "database/filer/RecordInflater.h"
#include "database/filer/RkDbByteFiler.h"

#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace {

// The block of the file the thread reads at a time.
constexpr size_t kWindowBytes = 256 * 1024;
// A slot keeps at most this much storage of its own once its record is given
// up, so that a few large records do not keep their size in every slot.
constexpr size_t kKeptSlotBytes = 4 * 1024;
// A ring kept for the next read keeps at most this much storage per slot.
constexpr size_t kKeptRingSlotBytes = 1024;

// The ring of the last read that inflated ahead, with its slots' storage,
// kept for the next such read: a model read in slices starts a thread for
// every slice, and making a ring and the storage of its 4096 slots anew, and
// giving them back when the slice is read, cost the reader about a third of a
// millisecond each time. One ring at most is kept (some 200 KiB, and at most
// kKeptRingSlotBytes per slot); a read that finds none makes its own.
struct KeptRing {
    std::mutex lock;
    std::unique_ptr<HvbInflateAhead::Record[]> ring;
};

KeptRing& keptRing() {
    // Never destroyed: a read may end while the process's statics are.
    static KeptRing* kept = new KeptRing();
    return *kept;
}

std::unique_ptr<HvbInflateAhead::Record[]> takeKeptRing() {
    KeptRing& kept = keptRing();
    std::lock_guard<std::mutex> guard(kept.lock);
    return std::move(kept.ring);
}

// Keeps `ring` for the next read, its large slots' storage given back first;
// `large` tells whether any slot may hold more than kKeptRingSlotBytes.
void keepRing(std::unique_ptr<HvbInflateAhead::Record[]> ring, bool large) {
    if (!ring) return;
    if (large) {
        for (uint32_t slot = 0; slot < HvbInflateAhead::kSlots; ++slot) {
            HvbInflateAhead::Record& record = ring[slot];
            if (record.dataCapacity <= kKeptRingSlotBytes) continue;
            record.data.reset();
            record.dataCapacity = 0;
        }
    }
    KeptRing& kept = keptRing();
    std::lock_guard<std::mutex> guard(kept.lock);
    // Another read's ring kept meanwhile stays; this one goes when `ring` does.
    if (!kept.ring) kept.ring = std::move(ring);
}

// The calling thread's brackets of reads in a row, and the thread kept for them.
thread_local int tReadsInARow = 0;
thread_local HvbInflateWorker* tWorker = nullptr;

template <typename T>
T littleEndian(const uint8_t* bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<T>(value);
}

// Makes `storage` (of `capacity` bytes) hold `count` bytes, giving back
// storage far larger than needed.
void fitStorage(std::unique_ptr<uint8_t[]>& storage, size_t& capacity, size_t count) {
    if (capacity >= count && (capacity <= kKeptSlotBytes || capacity <= 2 * count)) return;
    const size_t wanted = std::max(count, size_t{256});
    storage.reset(new uint8_t[wanted]);
    capacity = wanted;
}

}  // namespace

// A thread kept while its owner reads files in a row: it runs the reads
// given to it (job) one at a time, and ends when told to quit with none
// given. The two are set under the lock and watched without it.
struct HvbInflateWorker {
    // How long the thread, done with one read, watches for the next before
    // it sleeps: the reader opens the next file within a fraction of that,
    // and a thread woken from its sleep here often gets its processor back
    // only a millisecond or two later, while the reader inflates alone.
    static constexpr auto kWatchForNext = std::chrono::milliseconds(2);

    std::mutex lock;
    std::condition_variable changed;
    std::atomic<HvbInflateAhead*> job{nullptr};
    std::atomic<bool> quit{false};
    std::thread thread;

    void loop() {
        for (;;) {
            watchForJob();
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [this] { return job.load() != nullptr || quit.load(); });
            HvbInflateAhead* read = job.load();
            if (!read) return;
            guard.unlock();
            read->run();
            guard.lock();
            job.store(nullptr);
            changed.notify_all();
        }
    }

    // Spins until a read is given or the thread is told to quit, for at most kWatchForNext.
    void watchForJob() const {
        const auto until = std::chrono::steady_clock::now() + kWatchForNext;
        while (!job.load(std::memory_order_relaxed) && !quit.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 64; ++i) __builtin_ia32_pause();
            if (std::chrono::steady_clock::now() >= until) return;
        }
    }
};

void HvbInflateAhead::beginReadsInARow() { ++tReadsInARow; }

void HvbInflateAhead::endReadsInARow() {
    if (tReadsInARow == 0 || --tReadsInARow > 0) return;
    HvbInflateWorker* worker = tWorker;
    tWorker = nullptr;
    if (!worker) return;
    {
        std::lock_guard<std::mutex> guard(worker->lock);
        worker->quit.store(true);
    }
    worker->changed.notify_all();
    worker->thread.join();
    delete worker;
}

bool HvbInflateAhead::worthwhile() {
    // The processors the process may run on are online ones, so more than one
    // of them means more than one hardware thread. Counting the hardware
    // threads reads system files, which costs more than a small read's thread
    // start: it is asked only when the processors allowed cannot be told.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::thread::hardware_concurrency() > 1;
    return CPU_COUNT(&allowed) > 1;
}

bool HvbInflateAhead::start(int descriptor, int64_t fileSize, int64_t position, uint64_t maxRecords) {
    if (mThread.joinable() || mWorker || descriptor < 0 || position < 0 || position >= fileSize || maxRecords == 0) {
        return false;
    }
    mDescriptor = descriptor;
    mFileSize = fileSize;
    mStart = position;
    mMaxRecords = maxRecords;
    try {
        mRing = takeKeptRing();
        if (!mRing) mRing.reset(new Record[kSlots]);
        DbRecordPool::beginSpareUse();
        try {
            if (tReadsInARow > 0) {
                startOnKeptThread();
            } else {
                mThread = std::thread([this] { run(); });
            }
        } catch (...) {
            DbRecordPool::endSpareUse();
            throw;
        }
    } catch (const std::exception&) {
        // No memory or no thread: the reader inflates every record itself.
        keepRing(std::move(mRing), false);
        return false;
    }
    return true;
}

void HvbInflateAhead::startOnKeptThread() {
    if (!tWorker) {
        auto worker = std::make_unique<HvbInflateWorker>();
        HvbInflateWorker* made = worker.get();
        worker->thread = std::thread([made] { made->loop(); });
        tWorker = worker.release();
    }
    // The reads of one thread end one after the other, so the kept thread has
    // finished the one before (its destructor waited for that); a read begun
    // while another one of the same thread still inflates ahead gets a thread of its own.
    bool busy = false;
    {
        std::lock_guard<std::mutex> guard(tWorker->lock);
        busy = tWorker->job.load() != nullptr;
        if (!busy) tWorker->job.store(this);
    }
    if (busy) {
        mThread = std::thread([this] { run(); });
        return;
    }
    mWorker = tWorker;
    mWorker->changed.notify_all();
}

HvbInflateAhead::~HvbInflateAhead() {
    if (!mThread.joinable() && !mWorker) return;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStop.store(true);
    }
    mRoom.notify_all();
    if (mWorker) {
        // The kept thread runs on: it is done with this read once it has let go of it.
        std::unique_lock<std::mutex> guard(mWorker->lock);
        mWorker->changed.wait(guard, [this] { return mWorker->job.load() != this; });
    } else {
        mThread.join();
    }
    keepRing(std::move(mRing), mLargeSlots);
    // The pools' blocks made ahead and not taken go back once no read wants them.
    DbRecordPool::endSpareUse();
}

const HvbInflateAhead::Record* HvbInflateAhead::claim(int64_t position, size_t count, int32_t length) {
    if (!mRing || mClaimed) return nullptr;
    for (;;) {
        if (mTaken == mKnownProduced) {
            mKnownProduced = mProduced.load(std::memory_order_acquire);
            if (mTaken == mKnownProduced) break;
        }
        Record& record = mRing[mTaken % kSlots];
        if (record.position > position) break;
        if (record.position == position && record.compressedCount == count && record.length == length) {
            mClaimed = true;
            // The next record's bytes are on their way from the thread's
            // core while this one is filed in.
            if (mTaken + 1 != mKnownProduced) {
                const Record& next = mRing[(mTaken + 1) % kSlots];
                for (int32_t line = 0; line < next.length; line += 64) __builtin_prefetch(next.data.get() + line);
            }
            __builtin_prefetch(&mRing[(mTaken + 4) % kSlots]);
            return &record;
        }
        // A record the reader has passed, or not the one it reads here.
        drop();
    }
    // The reader inflates this record: the thread need not.
    mReaderPosition.store(position, std::memory_order_relaxed);
    return nullptr;
}

void HvbInflateAhead::release() {
    if (!mClaimed) return;
    mClaimed = false;
    drop();
}

void HvbInflateAhead::drop() {
    mTakenBytes += static_cast<uint64_t>(mRing[mTaken % kSlots].length);
    ++mTaken;
    if (mTaken % kReleaseBatch == 0) publishTaken();
}

void HvbInflateAhead::publishTaken() {
    mConsumedBytes.store(mTakenBytes, std::memory_order_relaxed);
    mConsumed.store(mTaken);
    if (mWaiting.load() && roomToWake()) {
        std::lock_guard<std::mutex> guard(mLock);
        mRoom.notify_one();
    }
}

bool HvbInflateAhead::hasRoom(size_t bytes) const {
    const uint64_t consumed = mConsumed.load();
    const uint64_t records = mPublished - consumed;
    if (records == 0) return true;
    const uint64_t held = mPublishedBytes - mConsumedBytes.load(std::memory_order_relaxed);
    return records < kSlots && held + bytes <= kHeldBytes;
}

// The thread, once it waits, is woken when half the ring and half the bytes
// are free again, not for every record given up.
bool HvbInflateAhead::roomToWake() const {
    const uint64_t consumed = mConsumed.load();
    const uint64_t consumedBytes = mConsumedBytes.load(std::memory_order_relaxed);
    const uint64_t records = mProduced.load() - consumed;
    const uint64_t held = mProducedBytes.load(std::memory_order_relaxed) - consumedBytes;
    return records <= kSlots / 2 && held <= kHeldBytes / 2;
}

bool HvbInflateAhead::waitForRoom(size_t bytes) {
    if (mStop.load(std::memory_order_relaxed)) return false;
    if (hasRoom(bytes)) return true;
    // The thread is ahead: while the reader catches up, the record pools that
    // will soon need a new block for the objects the reader makes get it
    // made here, pages and all.
    DbRecordPool::prepareSpares();
    if (hasRoom(bytes)) return true;
    std::unique_lock<std::mutex> lock(mLock);
    mWaiting.store(true);
    mRoom.wait(lock, [&] {
        return mStop.load() || (hasRoom(bytes) && (roomToWake() || mPublished == mConsumed.load()));
    });
    mWaiting.store(false);
    return !mStop.load();
}

const uint8_t* HvbInflateAhead::peek(int64_t position, size_t count) {
    if (position < 0 || position > mFileSize || static_cast<uint64_t>(mFileSize - position) < count) return nullptr;
    if (position >= mWindowStart && static_cast<uint64_t>(position - mWindowStart) + count <= mWindowLength) {
        return mWindow.get() + (position - mWindowStart);
    }
    const size_t wanted = std::max(count, kWindowBytes);
    if (mWindowCapacity < wanted || mWindowCapacity > std::max(2 * count, kWindowBytes)) {
        mWindow.reset(new uint8_t[wanted]);
        mWindowCapacity = wanted;
    }
    mWindowStart = position;
    mWindowLength = 0;
    const size_t toRead =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(mWindowCapacity), mFileSize - position));
    while (mWindowLength < toRead) {
        const ssize_t got = ::pread(mDescriptor, mWindow.get() + mWindowLength, toRead - mWindowLength,
                                    static_cast<off_t>(position + static_cast<int64_t>(mWindowLength)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        mWindowLength += static_cast<size_t>(got);
    }
    return mWindowLength >= count ? mWindow.get() : nullptr;
}

bool HvbInflateAhead::publish(int64_t position, size_t count, int32_t length) {
    const uint8_t* bytes = peek(position, count);
    if (!bytes && count > 0) return false;
    Record& record = mRing[mPublished % kSlots];
    fitStorage(record.data, record.dataCapacity, static_cast<size_t>(length) + RecordInflater::kOutputRoom);
    if (record.dataCapacity > kKeptRingSlotBytes) mLargeSlots = true;
    const int inflated = mInflater->inflateExactly(bytes, count, record.data.get(), static_cast<size_t>(length));
    if (inflated < 0) return false;
    record.position = position;
    record.compressedCount = count;
    record.length = length;
    record.inflated = inflated == 1;
    mPublishedBytes += static_cast<uint64_t>(length);
    mProducedBytes.store(mPublishedBytes, std::memory_order_relaxed);
    mProduced.store(++mPublished, std::memory_order_release);
    return true;
}

// Follows the records as the reader reads them: the class name (a uint64
// count of UTF-16 units and the units), the int32 data length, the int16
// record version, and then for version 2 the int32 compressed length and the
// bytes, for version 1 two int16 before the compressed length and two after
// the bytes. Anything else ends the thread's part: the reader reads on alone.
void HvbInflateAhead::run() {
    try {
        mInflater = std::make_unique<RecordInflater>();
        int64_t position = mStart;
        uint32_t passOver = 0;
        for (uint64_t i = 0; i < mMaxRecords && !mStop.load(std::memory_order_relaxed); ++i) {
            const uint8_t* bytes = peek(position, 8);
            if (!bytes) break;
            const uint64_t units = littleEndian<uint64_t>(bytes);
            if (units > RkDbByteFiler::kMaxStringUnits) break;
            position += 8 + static_cast<int64_t>(units) * 2;
            if (!(bytes = peek(position, 6))) break;
            const int32_t length = littleEndian<int32_t>(bytes);
            const int16_t version = littleEndian<int16_t>(bytes + 4);
            position += 6;
            int32_t count = 0;
            if (version == 2) {
                if (!(bytes = peek(position, 4))) break;
                count = littleEndian<int32_t>(bytes);
                position += 4;
            } else if (version == 1) {
                if (!(bytes = peek(position, 8))) break;
                count = littleEndian<int32_t>(bytes + 4);
                position += 8;
            } else {
                break;
            }
            if (count < 0 || count > mFileSize - position) break;
            const int64_t at = position;
            position += count + (version == 1 ? 4 : 0);
            // Records that the reader refuses before inflating, that are too
            // large to hold, or that the reader has passed are not inflated.
            if (length < 0) continue;
            const size_t held = static_cast<size_t>(length);
            if (static_cast<size_t>(count) > kHeldBytes || held > kHeldBytes) continue;
            if (at <= mReaderPosition.load(std::memory_order_relaxed)) continue;
            if (passOver > 0) {
                --passOver;
                continue;
            }
            if (!waitForRoom(held)) break;
            if (at <= mReaderPosition.load(std::memory_order_relaxed)) continue;
            if (!publish(at, static_cast<size_t>(count), length)) break;
            // The reader came to this record before it was inflated and
            // inflated it itself: rather than race it for the next record too,
            // the thread passes over a few and goes on ahead of it.
            if (at <= mReaderPosition.load(std::memory_order_relaxed)) passOver = kLeadRecords;
            // Ahead of the reader by its lead or more, the thread also makes
            // the next block of a record pool that will soon need one: the
            // reader, which makes, files in and binds every object, is the
            // slower of the two, and would otherwise clear that block's pages
            // itself as it takes its records.
            if (mPublished % 64 == 0 && DbRecordPool::sparesWanted() &&
                mPublished - mConsumed.load(std::memory_order_relaxed) >= kLeadRecords) {
                DbRecordPool::prepareSpares();
            }
        }
    } catch (const std::exception&) {
        // No memory for a slot or the window: the reader inflates the rest itself.
    }
    mInflater.reset();
    mWindow.reset();
}
