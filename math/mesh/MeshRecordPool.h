#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MESH_RECORD_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define MESH_RECORD_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define MESH_RECORD_POOL_POISON(p, n) ((void)(p), (void)(n))
#define MESH_RECORD_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace WqdTriMesh {

// Storage from ::operator new handed over by its owner (see HandoverArray): whoever takes it frees it with
// ::operator delete.
struct HandedStorage {
    void* pData = nullptr;
    size_t nBytes = 0;
};

// Storage for the many small records of one mesh store, all of one size: a
// mesh of 10^6 points has millions of vertices, edges, triangles and ordered
// set nodes, and taking each from the heap costs a header per record and a
// call to free for each when the store goes. The pool carves records from
// blocks that double in size as the store grows (so that a store of a few
// triangles keeps a few hundred bytes) up to a largest block, keeps records
// given back on a free list for the next ones, and frees its blocks all at
// once. The unused end of the newest block is storage taken and not used: the
// largest block (16384 records, 1.75 MB of vertex records) bounds it. A pool
// can also adopt storage its owner no longer needs (a large temporary table,
// whose pages are written already) and carve records from it before it makes
// a new block.
//
// The blocks come from operator new, so heap accounting sees them. Not
// thread-safe: a store is used by one thread at a time. In sanitized builds a
// record on the free list is poisoned, so a use after it was given back is
// reported.
class MeshRecordPool {
public:
    // The alignment of every record: the mesh records and set nodes hold pointers and doubles, and a
    // coarser rounding would add bytes to every one of millions of records.
    static constexpr size_t kAlign = alignof(void*) > alignof(double) ? alignof(void*) : alignof(double);

    MeshRecordPool() = default;
    // Records of recordSize bytes (0: the size of the first request).
    explicit MeshRecordPool(size_t recordSize) : m_recordSize(Rounded(recordSize)) {}
    MeshRecordPool(MeshRecordPool const&) = delete;
    MeshRecordPool& operator=(MeshRecordPool const&) = delete;
    ~MeshRecordPool() { FreeBlocks(); }

    // Whether a request of bytes is served here; the first request fixes the record size.
    bool Serves(size_t bytes) {
        if (m_recordSize == 0)
            m_recordSize = Rounded(bytes);
        return bytes <= m_recordSize;
    }

    // Storage for one record, not initialised; throws std::bad_alloc when no block can be had. Always
    // inlined: the sets of a large store take millions of nodes, and a call for each costs as much as
    // the taking; a new block is made out of line.
    [[gnu::always_inline]] void* Take() {
        if (m_free) {
            void* record = m_free;
            MESH_RECORD_POOL_UNPOISON(record, m_recordSize);
            m_free = *static_cast<void**>(record);
            ++m_live;
            return record;
        }
        if (m_carved == m_blockRecords)
            NewBlock();
        void* record = m_block + m_carved * m_recordSize;
        MESH_RECORD_POOL_UNPOISON(record, m_recordSize);
        ++m_carved;
        ++m_live;
        return record;
    }

    // Gives back storage that Take answered (its record already destroyed); null is ignored.
    void Give(void* record) noexcept {
        if (!record)
            return;
        *static_cast<void**>(record) = m_free;
        m_free = record;
        MESH_RECORD_POOL_POISON(record, m_recordSize);
        --m_live;
    }

    // Takes storage handed over as a block: its records are carved once the current block is used up,
    // before any new block is made, and it is freed with the other blocks. Storage too small for a record,
    // storage handed over while an earlier one still waits, or any before the record size is fixed, is
    // freed at once.
    void Adopt(HandedStorage storage) noexcept {
        if (!storage.pData)
            return;
        if (m_recordSize == 0 || m_adopted || storage.nBytes < kHeader + m_recordSize) {
            ::operator delete(storage.pData);
            return;
        }
        auto* block = static_cast<unsigned char*>(storage.pData);
        *reinterpret_cast<unsigned char**>(block) = m_blocks;
        m_blocks = block;
        m_adopted = block + kHeader;
        m_adoptedRecords = (storage.nBytes - kHeader) / m_recordSize;
        MESH_RECORD_POOL_POISON(m_adopted, m_adoptedRecords * m_recordSize);
    }

    // Frees every block when no record is taken: the memory of a cleared store goes back at once.
    // With records still taken, nothing changes.
    void Trim() noexcept {
        if (m_live == 0)
            FreeBlocks();
    }

    // Frees every block, records still taken or not: for an owner that has destroyed every record it took
    // (or whose records need no destruction) and gives them back all at once, instead of one by one.
    void FreeAll() noexcept { FreeBlocks(); }

    // The records taken and not given back.
    size_t LiveCount() const { return m_live; }

private:
    // Every block starts with the link to the block made before it, then the records.
    static constexpr size_t kHeader = alignof(std::max_align_t);
    static constexpr size_t kFirstRecords = 16;
    static constexpr size_t kMaxRecords = size_t{1} << 14;

    static size_t Rounded(size_t bytes) {
        if (bytes < sizeof(void*))
            bytes = sizeof(void*);
        return (bytes + kAlign - 1) / kAlign * kAlign;
    }

    // The size of the doubling schedule's block after one of records (0: none yet).
    static size_t ScheduledAfter(size_t records) {
        return records == 0 ? kFirstRecords : (records < kMaxRecords / 2 ? 2 * records : kMaxRecords);
    }

    [[gnu::noinline]] void NewBlock() {
        if (m_adopted) {
            m_block = std::exchange(m_adopted, nullptr);
            m_blockRecords = std::exchange(m_adoptedRecords, 0);
            m_carved = 0;
            // Its records stand for the schedule's next ones, so that the blocks made after it end where
            // the schedule's would have: the unused end of the newest block is never longer for it.
            size_t records = m_blockRecords;
            while (records > m_scheduledLeft) {
                records -= m_scheduledLeft;
                m_scheduled = ScheduledAfter(m_scheduled);
                m_scheduledLeft = m_scheduled;
            }
            m_scheduledLeft -= records;
            return;
        }
        const size_t records = m_scheduledLeft != 0 ? m_scheduledLeft : ScheduledAfter(m_scheduled);
        auto* block = static_cast<unsigned char*>(::operator new(kHeader + records * m_recordSize));
        if (m_scheduledLeft != 0)
            m_scheduledLeft = 0;
        else
            m_scheduled = records;
        *reinterpret_cast<unsigned char**>(block) = m_blocks;
        m_blocks = block;
        m_block = block + kHeader;
        // Records not yet handed out are poisoned until they are.
        MESH_RECORD_POOL_POISON(m_block, records * m_recordSize);
        m_blockRecords = records;
        m_carved = 0;
    }

    void FreeBlocks() noexcept {
        while (m_blocks) {
            unsigned char* next = *reinterpret_cast<unsigned char**>(m_blocks);
            ::operator delete(m_blocks);
            m_blocks = next;
        }
        m_block = nullptr;
        m_blockRecords = 0;
        m_carved = 0;
        m_adopted = nullptr;
        m_adoptedRecords = 0;
        m_scheduled = 0;
        m_scheduledLeft = 0;
        m_free = nullptr;
        m_live = 0;
    }

    size_t m_recordSize = 0;
    unsigned char* m_blocks = nullptr;  // the newest block, linked to the older ones
    unsigned char* m_block = nullptr;   // the records of the newest block
    size_t m_blockRecords = 0;
    size_t m_carved = 0;
    unsigned char* m_adopted = nullptr;  // the records of an adopted block not yet carved from
    size_t m_adoptedRecords = 0;
    size_t m_scheduled = 0;      // the last block size of the doubling schedule
    size_t m_scheduledLeft = 0;  // records of that block not yet made (the rest stood for by an adopted block)
    void* m_free = nullptr;
    size_t m_live = 0;
};

// An allocator for the nodes of the node-based containers of a mesh store: single nodes come from the
// store's pool, anything else (and everything, without a pool) from the heap. A copy of a container
// takes the heap, so that no container outlives the pool it takes from by being copied away.
template <class T>
struct MeshNodeAllocator {
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    MeshNodeAllocator() = default;
    explicit MeshNodeAllocator(MeshRecordPool* pool) : pPool(pool) {}
    template <class U>
    MeshNodeAllocator(MeshNodeAllocator<U> const& other) : pPool(other.pPool) {}

    MeshNodeAllocator select_on_container_copy_construction() const { return MeshNodeAllocator(); }

    T* allocate(size_t n) {
        static_assert(alignof(T) <= MeshRecordPool::kAlign, "pool records are aligned for pointers and doubles");
        if (n == 1 && pPool && pPool->Serves(sizeof(T)))
            return static_cast<T*>(pPool->Take());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n == 1 && pPool && pPool->Serves(sizeof(T)))
            pPool->Give(p);
        else
            ::operator delete(p);
    }

    template <class U>
    bool operator==(MeshNodeAllocator<U> const& other) const {
        return pPool == other.pPool;
    }
    template <class U>
    bool operator!=(MeshNodeAllocator<U> const& other) const {
        return pPool != other.pPool;
    }

    MeshRecordPool* pPool = nullptr;
};

}  // namespace WqdTriMesh
