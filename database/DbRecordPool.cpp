#include "database/DbRecordPool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define DB_RECORD_POOL_SANITIZED 1
#else
#define DB_RECORD_POOL_SANITIZED 0
#endif

namespace {

constexpr size_t kRecordAlignment = 16;
// The block header's share of the block, a multiple of the record alignment.
constexpr size_t kHeaderBytes = 64;

size_t roundedRecordSize(size_t size) {
    if (size < sizeof(void*)) size = sizeof(void*);
    return (size + kRecordAlignment - 1) / kRecordAlignment * kRecordAlignment;
}

// Marks a record unusable (released) or usable (taken) for the address
// sanitizer; nothing in other builds.
void poisonRecord([[maybe_unused]] void* record, [[maybe_unused]] size_t size) {
#if DB_RECORD_POOL_SANITIZED
    ASAN_POISON_MEMORY_REGION(record, size);
#endif
}

void unpoisonRecord([[maybe_unused]] void* record, [[maybe_unused]] size_t size) {
#if DB_RECORD_POOL_SANITIZED
    ASAN_UNPOISON_MEMORY_REGION(record, size);
#endif
}

// A block aligned to its own size, so that a record finds its block by
// masking its address. Sanitizer builds take blocks from the C heap, which
// the leak checker scans for the pointers the records hold; other builds map
// them. Blocks stay in small pages, never asked for huge ones: on a virtual
// machine whose host takes back the memory its guest has left free (as the
// ones here and most cloud ones do), a huge page that the guest had freed
// earlier costs the host's backing of all of it at its first touch, 15 to
// 25 ms for 2 MiB measured here, where 512 small pages of fresh memory cost
// about 1.3 ms; only a huge page freed a moment before was quicker (0.2 ms).
// A model opened once in a process meets the first case.
void* mapAlignedBlock() {
    constexpr size_t size = DbRecordPool::kBlockBytes;
#if DB_RECORD_POOL_SANITIZED
    return std::aligned_alloc(size, size);
#else
    void* mapped = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + size - 1) & ~(uintptr_t{size} - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const uintptr_t end = start + 2 * size;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    return reinterpret_cast<void*>(aligned);
#endif
}

void unmapAlignedBlock(void* block) {
#if DB_RECORD_POOL_SANITIZED
    std::free(block);
#else
    ::munmap(block, DbRecordPool::kBlockBytes);
#endif
}

// Emptied blocks kept for the next blocks any pool needs, at most
// DbRecordPool::kKeptBlocks of them, most recently emptied last. A kept
// block keeps its pages, so that taking it again costs neither a mapping nor
// the kernel's first touch of its pages; a block emptied while the store is
// full is given back to the system at once. Never destroyed: pools made by
// static initialisers may give blocks back while the process's statics are.
struct KeptBlocks {
    DbSpinLock lock;
    void* blocks[DbRecordPool::kKeptBlocks] = {};
    size_t count = 0;
};

KeptBlocks& keptBlocks() {
    static KeptBlocks* kept = new KeptBlocks();
    return *kept;
}

// The block emptied last and kept, taken out of the store; null when none is kept.
void* takeKeptBlock() {
    KeptBlocks& kept = keptBlocks();
    std::lock_guard<DbSpinLock> guard(kept.lock);
    return kept.count > 0 ? kept.blocks[--kept.count] : nullptr;
}

// Keeps an emptied block for the next one a pool needs, or gives it back to
// the system when as many are kept as may be. Sanitizer builds: its bytes are
// unusable while kept.
void giveBackBlock(void* block) {
    {
        KeptBlocks& kept = keptBlocks();
        std::lock_guard<DbSpinLock> guard(kept.lock);
        if (kept.count < DbRecordPool::kKeptBlocks) {
            poisonRecord(block, DbRecordPool::kBlockBytes);
            kept.blocks[kept.count++] = block;
            return;
        }
    }
    unmapAlignedBlock(block);
}

// Every pool made and not yet destroyed, for prepareSpares and dropSpares.
// Kept for the life of the process: pools made by static initialisers may
// outlive any static object here.
struct PoolList {
    std::mutex lock;
    std::vector<DbRecordPool*> pools;
};

PoolList& poolList() {
    static PoolList* list = new PoolList();
    return *list;
}

}  // namespace

struct DbRecordPool::Block {
    Block* previous = nullptr;
    Block* next = nullptr;
    // Released records of this block, linked through their first word.
    void* freeRecords = nullptr;
    // Records handed out and not released.
    uint32_t live = 0;
    // Records ever carved from the block; the ones after them are untouched.
    uint32_t carved = 0;
    // Whether the block is on the open list.
    bool open = false;

    uint8_t* records() { return reinterpret_cast<uint8_t*>(this) + kHeaderBytes; }
};

static_assert(sizeof(void*) * 4 + 12 <= kHeaderBytes, "the block header fits its share");

std::atomic<int> DbRecordPool::sWanting{0};
int DbRecordPool::sSpareUsers = 0;

void DbRecordPool::setWantsSpare(bool wants) {
    if (mWantsSpare.exchange(wants, std::memory_order_relaxed) != wants) {
        sWanting.fetch_add(wants ? 1 : -1, std::memory_order_relaxed);
    }
}

DbRecordPool::DbRecordPool(size_t recordSize)
    : mRecordSize(roundedRecordSize(recordSize)),
      mPerBlock(static_cast<uint32_t>((kBlockBytes - kHeaderBytes) / roundedRecordSize(recordSize))) {
    PoolList& list = poolList();
    std::lock_guard<std::mutex> guard(list.lock);
    list.pools.push_back(this);
}

DbRecordPool::~DbRecordPool() {
    {
        PoolList& list = poolList();
        std::lock_guard<std::mutex> guard(list.lock);
        std::erase(list.pools, this);
    }
    setWantsSpare(false);
    if (mSpare) unmapAlignedBlock(mSpare);
    while (mOpen) {
        Block* block = mOpen;
        unlink(block);
        unmapAlignedBlock(block);
    }
}

DbRecordPool::Block* DbRecordPool::mapBlock(bool mayTakeKept) {
    // A pool's first block is not a kept one, whose pages are all present:
    // it is mapped anew, its pages touched only as its records are taken.
    void* memory = mayTakeKept ? takeKeptBlock() : nullptr;
    if (memory) unpoisonRecord(memory, kHeaderBytes);
    else memory = mapAlignedBlock();
    if (!memory) return nullptr;
    auto* block = new (memory) Block();
    // Sanitizer builds: the records are usable only once taken.
    poisonRecord(block->records(), static_cast<size_t>(mPerBlock) * mRecordSize);
    return block;
}

DbRecordPool::Block* DbRecordPool::mapTouchedBlock() {
    // A kept block's pages are present already.
    if (void* kept = takeKeptBlock()) {
        unpoisonRecord(kept, kHeaderBytes);
        auto* block = new (kept) Block();
        poisonRecord(block->records(), static_cast<size_t>(mPerBlock) * mRecordSize);
        return block;
    }
    void* memory = mapAlignedBlock();
    if (!memory) return nullptr;
#if !DB_RECORD_POOL_SANITIZED
    // Every page is made present now, on this thread; a kernel without
    // MADV_POPULATE_WRITE gets a write to each page instead.
#ifdef MADV_POPULATE_WRITE
    if (::madvise(memory, kBlockBytes, MADV_POPULATE_WRITE) != 0)
#endif
    {
        auto* bytes = static_cast<volatile uint8_t*>(memory);
        for (size_t offset = 0; offset < kBlockBytes; offset += 4096) bytes[offset] = 0;
    }
#endif
    auto* block = new (memory) Block();
    poisonRecord(block->records(), static_cast<size_t>(mPerBlock) * mRecordSize);
    return block;
}

void DbRecordPool::prepareSpare() {
    if (!mWantsSpare.load(std::memory_order_relaxed)) return;
    Block* block = mapTouchedBlock();
    if (!block) return;
    {
        std::lock_guard<DbSpinLock> guard(mLock);
        if (!mSpare && mWantsSpare.load(std::memory_order_relaxed)) {
            mSpare = block;
            setWantsSpare(false);
            ++mBlocks;
            return;
        }
    }
    giveBackBlock(block);
}

void DbRecordPool::dropSpare() {
    Block* spare = nullptr;
    {
        std::lock_guard<DbSpinLock> guard(mLock);
        setWantsSpare(false);
        if (!mSpare) return;
        spare = mSpare;
        mSpare = nullptr;
        --mBlocks;
    }
    // Kept with the emptied blocks while fewer than kKeptBlocks are (its pages
    // are present), so that the next read takes it without clearing them
    // again; else given back to the system.
    giveBackBlock(spare);
}

void DbRecordPool::prepareSpares() {
    PoolList& list = poolList();
    std::lock_guard<std::mutex> guard(list.lock);
    for (DbRecordPool* pool : list.pools) pool->prepareSpare();
}

void DbRecordPool::dropSpares() {
    PoolList& list = poolList();
    std::lock_guard<std::mutex> guard(list.lock);
    for (DbRecordPool* pool : list.pools) pool->dropSpare();
}

void DbRecordPool::beginSpareUse() {
    std::lock_guard<std::mutex> guard(poolList().lock);
    ++sSpareUsers;
}

void DbRecordPool::endSpareUse() {
    PoolList& list = poolList();
    std::lock_guard<std::mutex> guard(list.lock);
    if (sSpareUsers > 0 && --sSpareUsers > 0) return;
    for (DbRecordPool* pool : list.pools) pool->dropSpare();
}

bool DbRecordPool::hasSpare() const {
    std::lock_guard<DbSpinLock> guard(mLock);
    return mSpare != nullptr;
}

void DbRecordPool::unlink(Block* block) noexcept {
    if (block->previous) block->previous->next = block->next;
    else mOpen = block->next;
    if (block->next) block->next->previous = block->previous;
    block->previous = block->next = nullptr;
    block->open = false;
}

void* DbRecordPool::take() {
    std::unique_lock<DbSpinLock> guard(mLock);
    while (!mOpen) {
        if (Block* spare = mSpare) {
            mSpare = nullptr;
            spare->open = true;
            mOpen = spare;
            break;
        }
        // A new block is mapped and its header written without the lock.
        // The first block is a fresh one, so that a process with a few
        // records keeps a few pages; a pool that needs more blocks holds a model.
        const bool mayTakeKept = mBlocks > 0;
        guard.unlock();
        Block* mapped = mapBlock(mayTakeKept);
        if (!mapped) throw std::bad_alloc();
        guard.lock();
        if (mOpen) {
            // Another thread opened a block meanwhile: this one is given back.
            guard.unlock();
            giveBackBlock(mapped);
            guard.lock();
            continue;
        }
        ++mBlocks;
        mapped->open = true;
        mOpen = mapped;
    }
    Block* block = mOpen;
    void* record = nullptr;
    if (block->freeRecords) {
        record = block->freeRecords;
        unpoisonRecord(record, mRecordSize);
        block->freeRecords = *static_cast<void**>(record);
    } else {
        record = block->records() + static_cast<size_t>(block->carved) * mRecordSize;
        unpoisonRecord(record, mRecordSize);
        ++block->carved;
    }
    ++block->live;
    ++mLive;
    // A pool filling its last open block with fresh records would map a new
    // one soon: it asks for a spare once the block is half carved, and again
    // after a read that ended gave its spare back and forgot the asking.
    if (block->carved >= mPerBlock / 2 && !block->freeRecords && !block->next && !mSpare &&
        !mWantsSpare.load(std::memory_order_relaxed)) {
        setWantsSpare(true);
    }
    if (!block->freeRecords && block->carved == mPerBlock) unlink(block);
    return record;
}

void DbRecordPool::release(void* record) noexcept {
    if (!record) return;
    auto* block = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(record) & ~(uintptr_t{kBlockBytes} - 1));
    std::unique_lock<DbSpinLock> guard(mLock);
    --block->live;
    --mLive;
    // An empty block goes back to the system (once the lock is let go) unless
    // it is the only block left to take from, which is kept for the next record.
    if (block->live == 0 && (!block->open || mOpen != block || block->next)) {
        if (block->open) unlink(block);
        --mBlocks;
        guard.unlock();
        giveBackBlock(block);
        return;
    }
    *static_cast<void**>(record) = block->freeRecords;
    block->freeRecords = record;
    poisonRecord(record, mRecordSize);
    if (!block->open) {
        block->open = true;
        block->next = mOpen;
        if (mOpen) mOpen->previous = block;
        mOpen = block;
    }
}

size_t DbRecordPool::keptBlockCount() {
    KeptBlocks& kept = keptBlocks();
    std::lock_guard<DbSpinLock> guard(kept.lock);
    return kept.count;
}

size_t DbRecordPool::blockCount() const {
    std::lock_guard<DbSpinLock> guard(mLock);
    return mBlocks;
}

size_t DbRecordPool::liveCount() const {
    std::lock_guard<DbSpinLock> guard(mLock);
    return mLive;
}
