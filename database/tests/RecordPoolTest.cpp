#include "database/DbLazyMap.h"
#include "database/DbRecordPool.h"
#include "database/RkDbObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DbRecordPoolTest, RecordsAreDistinctAlignedAndReusedAfterRelease) {
    DbRecordPool pool(40);
    std::vector<void*> records;
    for (int i = 0; i < 100; ++i) {
        void* record = pool.take();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 16, 0u);
        std::memset(record, i, 40);
        records.push_back(record);
    }
    EXPECT_EQ(std::set<void*>(records.begin(), records.end()).size(), records.size());
    // Neighbouring records do not overlap: each still holds its own bytes.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(static_cast<uint8_t*>(records[i])[39], static_cast<uint8_t>(i));
    EXPECT_EQ(pool.liveCount(), 100u);

    pool.release(records[10]);
    EXPECT_EQ(pool.take(), records[10]);
    pool.release(nullptr);
    for (void* record : records) pool.release(record);
    EXPECT_EQ(pool.liveCount(), 0u);
}

TEST(DbRecordPoolTest, EmptiedBlocksGoBackAndOneIsKept) {
    DbRecordPool pool(4096);
    const size_t perBlock = pool.recordsPerBlock();
    ASSERT_GT(perBlock, 100u);
    std::vector<void*> records;
    for (size_t i = 0; i < 3 * perBlock + 1; ++i) records.push_back(pool.take());
    EXPECT_EQ(pool.blockCount(), 4u);

    // Emptying the second block (its records were taken after the first
    // block's) unmaps it; the other blocks stay.
    for (size_t i = perBlock; i < 2 * perBlock; ++i) pool.release(records[i]);
    EXPECT_EQ(pool.blockCount(), 3u);
    // The freed slots of a partly emptied block are taken again before a new block is mapped.
    pool.release(records[0]);
    records[0] = pool.take();
    EXPECT_EQ(pool.blockCount(), 3u);

    for (size_t i = 0; i < records.size(); ++i) {
        if (i < perBlock || i >= 2 * perBlock) pool.release(records[i]);
    }
    EXPECT_EQ(pool.liveCount(), 0u);
    EXPECT_EQ(pool.blockCount(), 1u);
    // The kept block serves the next record without a new mapping.
    void* again = pool.take();
    EXPECT_EQ(pool.blockCount(), 1u);
    pool.release(again);
}

// Blocks emptied when a model closes are kept, up to the bound, for the next
// blocks any pool needs; those beyond the bound go back to the system.
TEST(DbRecordPoolTest, EmptiedBlocksAreKeptUpToTheBoundForTheNextBlocks) {
    constexpr size_t kFilled = DbRecordPool::kKeptBlocks + 4;
    auto blockOf = [](void* record) {
        return reinterpret_cast<uintptr_t>(record) & ~(uintptr_t{DbRecordPool::kBlockBytes} - 1);
    };
    // Blocks kept before, by earlier work of the process, are held meanwhile.
    DbRecordPool earlier(4096);
    std::vector<void*> held;
    while (DbRecordPool::keptBlockCount() > 0) held.push_back(earlier.take());

    std::set<uintptr_t> emptied;
    {
        DbRecordPool closing(4096);
        const size_t perBlock = closing.recordsPerBlock();
        std::vector<void*> records;
        for (size_t i = 0; i < kFilled * perBlock; ++i) records.push_back(closing.take());
        ASSERT_EQ(closing.blockCount(), kFilled);
        // All blocks but the first are emptied: the pool keeps one of them to
        // take from, and the store the bound of the others.
        for (size_t i = perBlock; i < records.size(); ++i) {
            emptied.insert(blockOf(records[i]));
            closing.release(records[i]);
        }
        EXPECT_EQ(closing.blockCount(), 2u);
        EXPECT_EQ(DbRecordPool::keptBlockCount(), DbRecordPool::kKeptBlocks) << "no more than the bound are kept";
        for (size_t i = 0; i < perBlock; ++i) closing.release(records[i]);
    }
    ASSERT_EQ(emptied.size(), kFilled - 1);

    // Another pool's blocks after its first (which is made anew) are kept
    // ones, until none is left.
    DbRecordPool next(200);
    std::vector<void*> records;
    std::vector<uintptr_t> taken;
    for (size_t block = 0; block <= DbRecordPool::kKeptBlocks; ++block) {
        for (size_t i = 0; i < next.recordsPerBlock(); ++i) {
            records.push_back(next.take());
            std::memset(records.back(), 0x3c, 200);
        }
        taken.push_back(blockOf(records.back()));
    }
    EXPECT_EQ(next.blockCount(), DbRecordPool::kKeptBlocks + 1);
    EXPECT_EQ(DbRecordPool::keptBlockCount(), 0u);
    EXPECT_EQ(emptied.count(taken.front()), 0u) << "the first block is made anew";
    for (size_t block = 1; block < taken.size(); ++block) {
        EXPECT_EQ(emptied.count(taken[block]), 1u) << "block " << block << " is a kept one";
    }
    for (void* record : records) next.release(record);
    EXPECT_EQ(next.blockCount(), 1u);
    EXPECT_EQ(DbRecordPool::keptBlockCount(), DbRecordPool::kKeptBlocks);
    for (void* record : held) earlier.release(record);
}

TEST(DbRecordPoolTest, ThreadsTakeAndReleaseTogether) {
    DbRecordPool pool(48);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::vector<void*>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &kept, t] {
            std::vector<void*> mine;
            for (int i = 0; i < kRounds; ++i) {
                void* record = pool.take();
                std::memset(record, t, 48);
                mine.push_back(record);
                // Every third record goes back at once; the others are kept.
                if (i % 3 == 0) {
                    pool.release(mine.back());
                    mine.pop_back();
                }
            }
            kept[t] = std::move(mine);
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<void*> distinct;
    size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (void* record : kept[t]) {
            // No other thread was handed the same record while this one held it.
            EXPECT_EQ(static_cast<uint8_t*>(record)[47], static_cast<uint8_t>(t));
            distinct.insert(record);
        }
        total += kept[t].size();
    }
    EXPECT_EQ(distinct.size(), total);
    EXPECT_EQ(pool.liveCount(), total);
    for (auto& mine : kept) {
        for (void* record : mine) pool.release(record);
    }
    EXPECT_EQ(pool.liveCount(), 0u);
}

// A block made ahead for a pool that will soon need one: only for a pool
// whose last open block is half taken, taken as the pool's next new block,
// and given back when it was not needed.
TEST(DbRecordPoolTest, SpareBlocksAreMadeForPoolsAboutToNeedOneAndDropped) {
    DbRecordPool filling(4096);
    DbRecordPool idle(4096);
    const size_t perBlock = filling.recordsPerBlock();
    std::vector<void*> records;
    records.push_back(idle.take());
    for (size_t i = 0; i < perBlock / 2 - 1; ++i) records.push_back(filling.take());
    DbRecordPool::prepareSpares();
    EXPECT_FALSE(filling.hasSpare()) << "the block is not half taken yet";
    records.push_back(filling.take());
    DbRecordPool::prepareSpares();
    EXPECT_TRUE(filling.hasSpare());
    EXPECT_FALSE(idle.hasSpare());
    EXPECT_EQ(filling.blockCount(), 2u);

    // The rest of the block, then the spare, hold the next records: no other block is made.
    for (size_t i = perBlock / 2; i < perBlock + 1; ++i) records.push_back(filling.take());
    EXPECT_FALSE(filling.hasSpare());
    EXPECT_EQ(filling.blockCount(), 2u);
    std::memset(records.back(), 0x77, 4096);

    // A spare that is not taken goes back, and so do the blocks once their records do.
    for (size_t i = perBlock + 1; i < perBlock + perBlock / 2 + 1; ++i) records.push_back(filling.take());
    DbRecordPool::prepareSpares();
    EXPECT_TRUE(filling.hasSpare());
    EXPECT_EQ(filling.blockCount(), 3u);
    DbRecordPool::dropSpares();
    EXPECT_FALSE(filling.hasSpare());
    EXPECT_EQ(filling.blockCount(), 2u);
    idle.release(records.front());
    for (size_t i = 1; i < records.size(); ++i) filling.release(records[i]);
    EXPECT_EQ(filling.liveCount(), 0u);
    EXPECT_EQ(filling.blockCount(), 1u);
}

// A read in several parts (a model in slices) holds the spares open across
// its parts: a spare made, or wanted, while one part is read is still there,
// or still wanted, for the next; the last read to end gives them back.
TEST(DbRecordPoolTest, SparesStayUntilTheLastReadUsingThemEnds) {
    DbRecordPool filling(4096);
    const size_t perBlock = filling.recordsPerBlock();
    std::vector<void*> records;
    for (size_t i = 0; i < perBlock / 2; ++i) records.push_back(filling.take());

    DbRecordPool::beginSpareUse();  // the whole read
    DbRecordPool::beginSpareUse();  // its first part
    DbRecordPool::endSpareUse();
    DbRecordPool::prepareSpares();
    EXPECT_TRUE(filling.hasSpare()) << "the pool still wants a spare after the first part";
    EXPECT_EQ(filling.blockCount(), 2u);

    {
        DbRecordPool::SpareUse part;  // the next part
    }
    EXPECT_TRUE(filling.hasSpare()) << "the read goes on";
    records.push_back(filling.take());
    DbRecordPool::endSpareUse();
    EXPECT_FALSE(filling.hasSpare());
    EXPECT_EQ(filling.blockCount(), 1u);

    // A read on its own gives its spares back when it ends.
    {
        DbRecordPool::SpareUse read;
        for (size_t i = records.size(); i < perBlock / 2 + perBlock; ++i) records.push_back(filling.take());
        DbRecordPool::prepareSpares();
        EXPECT_TRUE(filling.hasSpare());
    }
    EXPECT_FALSE(filling.hasSpare());
    for (void* record : records) filling.release(record);
    EXPECT_EQ(filling.liveCount(), 0u);
    EXPECT_EQ(filling.blockCount(), 1u);
}

// A spare still untaken when its read ends joins the kept blocks, pages and
// all: the next read's pool takes it for its next block instead of mapping
// and clearing one.
TEST(DbRecordPoolTest, AnUntakenSpareIsKeptForTheNextRead) {
    DbRecordPool earlier(4096);
    std::vector<void*> held;
    while (DbRecordPool::keptBlockCount() > 0) held.push_back(earlier.take());
    auto blockOf = [](void* record) {
        return reinterpret_cast<uintptr_t>(record) & ~(uintptr_t{DbRecordPool::kBlockBytes} - 1);
    };

    DbRecordPool filling(4096);
    std::vector<void*> records;
    {
        DbRecordPool::SpareUse read;
        for (size_t i = 0; i < filling.recordsPerBlock() / 2; ++i) records.push_back(filling.take());
        DbRecordPool::prepareSpares();
        ASSERT_TRUE(filling.hasSpare());
    }
    EXPECT_FALSE(filling.hasSpare());
    EXPECT_EQ(filling.blockCount(), 1u);
    // Pools of other work of the process may have had spares made too.
    const size_t kept = DbRecordPool::keptBlockCount();
    EXPECT_GE(kept, 1u) << "the spare is kept";

    DbRecordPool next(4096);
    std::vector<void*> nextRecords;
    for (size_t i = 0; i < next.recordsPerBlock() + 1; ++i) nextRecords.push_back(next.take());
    EXPECT_EQ(DbRecordPool::keptBlockCount(), kept - 1) << "the next pool's second block is a kept one";
    std::memset(nextRecords.back(), 0x42, 4096);
    EXPECT_NE(blockOf(nextRecords.front()), blockOf(nextRecords.back()));
    for (void* record : nextRecords) next.release(record);
    for (void* record : records) filling.release(record);
    for (void* record : held) earlier.release(record);
}

// A read that ends gives its spares back and forgets which pools asked: a
// pool whose block is past half then (a second model imported after the
// first was opened) asks again as it goes on filling it, and the next read
// makes its spare instead of leaving the reader to map and clear a block.
TEST(DbRecordPoolTest, APoolPastHalfAsksForASpareAgainAfterAnEndedRead) {
    DbRecordPool filling(4096);
    const size_t perBlock = filling.recordsPerBlock();
    std::vector<void*> records;
    {
        DbRecordPool::SpareUse firstRead;
        for (size_t i = 0; i < perBlock / 2 + 1; ++i) records.push_back(filling.take());
    }
    EXPECT_FALSE(filling.hasSpare());
    {
        DbRecordPool::SpareUse nextRead;
        records.push_back(filling.take());
        DbRecordPool::prepareSpares();
        EXPECT_TRUE(filling.hasSpare()) << "the pool asks again past half";
        for (size_t i = records.size(); i < perBlock + 1; ++i) records.push_back(filling.take());
        EXPECT_FALSE(filling.hasSpare()) << "the spare took the next record";
        EXPECT_EQ(filling.blockCount(), 2u);
    }
    for (void* record : records) filling.release(record);
    EXPECT_EQ(filling.liveCount(), 0u);
}

// Objects of several sizes, below and above the pooled limit, made and
// deleted through their base.
template <size_t Payload>
class SizedObject : public RkDbObject {
public:
    SizedObject() { std::memset(mPayload, 0x5a, sizeof mPayload); }
    uint8_t mPayload[Payload];
};

TEST(DbRecordPoolTest, DatabaseObjectsOfEverySizeAreMadeAndDeleted) {
    std::vector<RkDbObject*> objects;
    for (int round = 0; round < 50; ++round) {
        objects.push_back(new SizedObject<1>());
        objects.push_back(new SizedObject<100>());
        objects.push_back(new SizedObject<RkDbObject::kPooledObjectBytes - sizeof(RkDbObject)>());
        objects.push_back(new SizedObject<RkDbObject::kPooledObjectBytes>());
        objects.push_back(new SizedObject<5000>());
    }
    for (RkDbObject* object : objects) {
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->ImpObject(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 16, 0u);
    }
    EXPECT_EQ(std::set<RkDbObject*>(objects.begin(), objects.end()).size(), objects.size());
    for (RkDbObject* object : objects) delete object;
}

TEST(DbLazyMapTest, BehavesAsAMapWhetherFilledOrNot) {
    DbLazyMap<std::wstring, int> map;
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.count(L"a"), 0u);
    EXPECT_TRUE(map.find(L"a") == map.end());
    EXPECT_TRUE(map.begin() == map.end());
    EXPECT_EQ(map.erase(L"a"), 0u);

    EXPECT_TRUE(map.emplace(L"b", 2).second);
    EXPECT_FALSE(map.emplace(L"b", 3).second);
    map[L"a"] = 1;
    std::vector<std::wstring> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(map.find(L"b")->second, 2);

    DbLazyMap<std::wstring, int> copy(map);
    map.erase(L"a");
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(map.size(), 1u);
    copy = DbLazyMap<std::wstring, int>();
    EXPECT_TRUE(copy.empty());
    map.clear();
    EXPECT_TRUE(map.find(L"b") == map.end());
}

}  // namespace
