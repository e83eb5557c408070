#pragma once

#include "database/DbSpinLock.h"
#include "database/MurovantexExport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Storage for many records of one size, carved from 2 MiB blocks. Reading a
// model makes one record for every object; taken from the C heap, each is a
// separate allocation with its own header, and the first touch of every fresh
// 4 KiB page is a page fault, which on virtual machines costs more than
// reading the record itself. A block holds thousands of records, packed, and
// leaves its pool as soon as its last record is released (one empty block is
// kept for the next records). Up to kKeptBlocks emptied blocks (16 MiB) are
// kept in the process, with their pages, for the next blocks that any pool
// needs; the others go back to the system at once, so closing a model frees
// its memory beyond those. Reopening a model then takes blocks whose pages
// need no first touch (a new block, mapped and first touched, costs about
// 1.3 ms here). Blocks are in small pages (see mapAlignedBlock). A pool's
// first block is always made anew, so that a process with a few records
// keeps a few pages.
//
// While a model is read, the thread that inflates its records ahead also
// maps the next block of a pool that will soon need one (prepareSpares), so
// that the kernel clears its pages on that thread rather than on the reading
// one; the block is taken when the pool needs a new one, and a block still
// unused when the read ends joins the kept blocks, or goes back to the
// system when as many are kept as may be (dropSpares).
//
// Thread-safe: the reader and the thread that reads ahead of it take records
// at the same time. The lock is held only to hand a record out or take it
// back, never across a system call or the first touch of a page, so that a
// thread waiting for it only spins for a moment. take() throws
// std::bad_alloc when no block can be mapped.
// Sanitizer builds take every record from the C heap instead, so that the
// sanitizers see each one.
class MUROVANTEX_API DbRecordPool {
public:
    // Records of `recordSize` bytes (rounded up to 16).
    explicit DbRecordPool(size_t recordSize);
    // Unmaps the blocks: every record must have been released.
    ~DbRecordPool();
    DbRecordPool(const DbRecordPool&) = delete;
    DbRecordPool& operator=(const DbRecordPool&) = delete;

    // Storage for one record, 16-byte aligned, not initialised.
    void* take();
    // Gives back storage that take() answered; null is ignored.
    void release(void* record) noexcept;

    // The blocks mapped now, and the records taken and not released.
    size_t blockCount() const;
    size_t liveCount() const;
    // The records that one block holds.
    size_t recordsPerBlock() const { return mPerBlock; }

    // Maps and touches a block for every pool whose last open block is half
    // taken and that has no such block ready, and keeps it for the pool's
    // next new block.
    static void prepareSpares();
    // Gives back every pool's block made by prepareSpares and not taken: to
    // the kept blocks, or to the system when as many are kept as may be.
    static void dropSpares();
    // Brackets a read that has spares made for it: the spares stay while
    // any such read goes on, and are given back (dropSpares) when the last
    // one ends. A model read in slices holds the whole read open, so that a
    // spare made while one slice is read serves the next slice, and a pool
    // that wanted one still wants it.
    static void beginSpareUse();
    static void endSpareUse();
    // beginSpareUse for the life of the object.
    struct SpareUse {
        SpareUse() { beginSpareUse(); }
        ~SpareUse() { endSpareUse(); }
        SpareUse(const SpareUse&) = delete;
        SpareUse& operator=(const SpareUse&) = delete;
    };
    // Whether some pool would take a block from prepareSpares now.
    static bool sparesWanted() { return sWanting.load(std::memory_order_relaxed) > 0; }
    // Whether the pool holds a block kept by prepareSpares.
    bool hasSpare() const;

    static constexpr size_t kBlockBytes = size_t{2} << 20;
    // The most emptied blocks kept in the process for the next blocks pools need.
    static constexpr size_t kKeptBlocks = 8;
    // The emptied blocks kept now.
    static size_t keptBlockCount();

private:
    struct Block;
    // A new block (its header made), not yet counted; null when none can be
    // mapped. A kept block when `mayTakeKept` and one is kept, else a freshly
    // mapped one. Called without the lock.
    Block* mapBlock(bool mayTakeKept);
    // A mapped block with its pages touched, not yet counted; null when none can be mapped.
    Block* mapTouchedBlock();
    void unlink(Block* block) noexcept;
    void prepareSpare();
    void dropSpare();
    void setWantsSpare(bool wants);

    // Pools that want a spare block.
    static std::atomic<int> sWanting;
    // Reads between beginSpareUse and endSpareUse.
    static int sSpareUsers;

    const size_t mRecordSize;
    // Records in one block, after its header.
    const uint32_t mPerBlock;
    mutable DbSpinLock mLock;
    // Blocks with at least one free record; records are taken from the first.
    Block* mOpen = nullptr;
    // The block that prepareSpares mapped for this pool, and whether the pool wants one.
    Block* mSpare = nullptr;
    std::atomic<bool> mWantsSpare{false};
    size_t mBlocks = 0;
    size_t mLive = 0;
};
