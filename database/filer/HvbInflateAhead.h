#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class RecordInflater;
struct HvbInflateWorker;

// Inflates the compressed records of a model file ahead of its reader, on a
// thread of its own.
//
// The thread reads the file by its descriptor (pread: the reader's position
// does not move), follows the records' framing from where the reader is
// (class name, data length, record version, compressed length and bytes) and
// inflates every record into a slot of a ring, in file order. The reader
// still reads, checks and decides everything itself, record by record, as it
// does without the thread: when it comes to inflate a record, it asks for the
// slot of the record at that place of the file with the same lengths (the
// same bytes of the same open file), and takes its result (inflated, or
// failed to inflate to exactly the announced length) as the result of its
// own inflate would be. A record the thread has not inflated yet, has passed
// over or does not know is inflated by the reader as before; the thread then
// skips what the reader has passed, and once the reader has overtaken it
// (inflating a record the thread was inflating), it leaves a few more to the
// reader and goes on ahead of it (kLeadRecords). The thread stops at the first framing it
// cannot follow and when told to; its memory is bounded (kSlots records,
// kHeldBytes of inflated bytes held). The ring and its slots' storage are
// kept for the next read when this one ends (one ring in the process, with
// at most 1 KiB a slot), so that reading a model in slices does not make and
// give back a ring for every slice. Well ahead of the reader, it also makes
// the blocks that the record pools will want next (DbRecordPool). While a
// thread reads files in a row (ReadsInARow), one thread of its own inflates
// ahead of each of them in turn and waits for the next file in between,
// rather than a new thread being started for every file.
class HvbInflateAhead {
public:
    // The most records held inflated ahead.
    static constexpr uint32_t kSlots = 4096;
    // The most inflated bytes of the records held; a record larger than
    // this, inflated or compressed, is left to the reader.
    static constexpr size_t kHeldBytes = 8u << 20;
    // Records the thread passes over, leaving them to the reader, once the
    // reader has overtaken it, so that it goes on ahead of the reader rather
    // than inflate each next record just as the reader inflates it too. When
    // the two go at about the same pace, each overtaking costs the thread a
    // record inflated for nothing and both of them the cache lines of the
    // other's counts; with a longer lead they overtake each other less often,
    // and the reader inflates a longer run of records each time. With 512
    // rather than 32, reads of 100 000 entities (in slices, and over 256
    // layers) took some 3 % less time, those of 10 000 and of 500 000 about
    // the same; with 2048, up to a fifth more, the reader then inflating too
    // long runs alone.
    static constexpr uint32_t kLeadRecords = 512;

    // One record inflated ahead: where its compressed bytes begin in the
    // file, their count, and the inflated bytes when they inflated to
    // exactly the announced length.
    struct Record {
        int64_t position = 0;
        size_t compressedCount = 0;
        int32_t length = 0;
        bool inflated = false;
        std::unique_ptr<uint8_t[]> data;
        size_t dataCapacity = 0;
    };

    // Whether a second thread can run beside the reader: more than one
    // hardware thread, and more than one processor the process may run on.
    static bool worthwhile();

    // Brackets the reads of several files in a row on the calling thread
    // (the slices of a sliced model): the thread that inflates ahead of one
    // of them waits for the next one instead of ending, so that the reader of
    // the next file does not inflate its first records alone while a new
    // thread waits to be given a processor (a millisecond or more here). The
    // thread ends, and is joined, when the outermost bracket of the calling
    // thread ends; every read inflating ahead on that thread has ended by
    // then. Brackets nest.
    static void beginReadsInARow();
    static void endReadsInARow();
    // beginReadsInARow for the life of the object.
    struct ReadsInARow {
        ReadsInARow() { beginReadsInARow(); }
        ~ReadsInARow() { endReadsInARow(); }
        ReadsInARow(const ReadsInARow&) = delete;
        ReadsInARow& operator=(const ReadsInARow&) = delete;
    };

    // Starts the thread on the file open as `descriptor` of `fileSize` bytes,
    // at `position`, for at most `maxRecords` records. False (nothing runs)
    // when the thread cannot be started.
    bool start(int descriptor, int64_t fileSize, int64_t position, uint64_t maxRecords);
    // Stops the thread and waits for it.
    ~HvbInflateAhead();

    // The record inflated ahead whose compressed bytes are the `count` bytes
    // at `position` of the file, announced to inflate to `length`; null when
    // there is none (the reader inflates it). Records before `position` are
    // given up. A record answered stays valid until release().
    const Record* claim(int64_t position, size_t count, int32_t length);
    // Gives the record that claim() answered back to the thread.
    void release();

private:
    friend struct HvbInflateWorker;
    void run();
    // Has the calling thread's kept thread (made now when there is none) run
    // this read; a thread of its own when the kept one is busy.
    void startOnKeptThread();
    // Waits until the ring has room for a record of `bytes` bytes; false when told to stop.
    bool waitForRoom(size_t bytes);
    bool hasRoom(size_t bytes) const;
    bool roomToWake() const;
    // Gives up the oldest record.
    void drop();
    // Publishes the records given up; the thread is woken when it waits for room that is now there.
    void publishTaken();
    // The next `count` bytes of the file from the thread's position, read into its window; null past the end.
    const uint8_t* peek(int64_t position, size_t count);
    // Fills the next slot with the record at `position` and publishes it; false when zlib cannot go on.
    bool publish(int64_t position, size_t count, int32_t length);

    int mDescriptor = -1;
    int64_t mFileSize = 0;
    int64_t mStart = 0;
    uint64_t mMaxRecords = 0;

    // The thread's own: its window of the file and its inflate stream.
    std::unique_ptr<uint8_t[]> mWindow;
    size_t mWindowCapacity = 0;
    int64_t mWindowStart = 0;
    size_t mWindowLength = 0;
    std::unique_ptr<RecordInflater> mInflater;

    std::unique_ptr<Record[]> mRing;
    // Set by the thread when a slot's storage grew past what a kept ring keeps.
    bool mLargeSlots = false;
    // Records published by the thread and given up by the reader, counted
    // since the start (the slot is the count modulo kSlots), with the bytes
    // of their inflated data. Each side writes its own pair, on a cache line
    // of its own; the reader publishes what it gave up every kReleaseBatch
    // records, so that the thread's core is not asked for the line at every
    // record.
    static constexpr uint64_t kReleaseBatch = 32;
    alignas(64) std::atomic<uint64_t> mProduced{0};
    std::atomic<uint64_t> mProducedBytes{0};
    alignas(64) std::atomic<uint64_t> mConsumed{0};
    std::atomic<uint64_t> mConsumedBytes{0};
    // The thread's own counts, published as mProduced and mProducedBytes.
    alignas(64) uint64_t mPublished = 0;
    uint64_t mPublishedBytes = 0;
    // The reader's last record inflated by itself: the thread passes over records before it.
    alignas(64) std::atomic<int64_t> mReaderPosition{-1};
    // The reader's own: its copy of mProduced, read again when it has taken
    // them all, and the records and bytes it gave up.
    alignas(64) uint64_t mKnownProduced = 0;
    uint64_t mTaken = 0;
    uint64_t mTakenBytes = 0;
    bool mClaimed = false;

    alignas(64) std::atomic<bool> mWaiting{false};
    std::atomic<bool> mStop{false};
    std::mutex mLock;
    std::condition_variable mRoom;
    // The thread of this read alone, or the calling thread's kept one that runs it.
    std::thread mThread;
    HvbInflateWorker* mWorker = nullptr;
};
