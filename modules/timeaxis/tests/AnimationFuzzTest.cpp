// Damaged and hostile animation files: structured mutations of a real
// animation (its numbers set to edge values, frames moved or stretched,
// records cut or repeated) are opened and played. Whatever opens builds play
// lists equal to those of a position-by-position walk, with work and memory
// in proportion to the frames the file holds. The mutations are seeded, so a
// failure repeats.
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/HvSceneManager.h"
#include "modules/timeaxis/HvTimeAxis.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

// The bytes of an animation and where its frames' numbers lie, so that
// mutations can change them as a writer would (together) or apart.
struct AnimationSeed {
    struct FrameAt {
        size_t length, start, end;
        int singles;
    };
    std::string bytes;
    std::vector<FrameAt> frames;
    std::vector<size_t> counts;  // record counts (axes, actions, frames, records, ids)
};

class SeedWriter {
public:
    explicit SeedWriter(int32_t entity) : mEntity(entity) {}

    void count(int32_t value) {
        mSeed.counts.push_back(mBytes.bytes().size());
        mBytes.i32(value);
    }
    // A frame [start, end]: `singles` single frames (0 or end - start + 1),
    // bound to the entity when it has any.
    void frame(int32_t start, int32_t end, bool gradient, int singles) {
        mBytes.start(u"Frame").flag(singles > 0);
        AnimationSeed::FrameAt at{};
        at.singles = singles;
        at.length = mBytes.bytes().size();
        mBytes.i32(end - start + 1).flag(gradient).flag(false);
        at.start = mBytes.bytes().size();
        mBytes.i32(start);
        at.end = mBytes.bytes().size();
        mBytes.i32(end);
        mSeed.frames.push_back(at);
        for (int i = 0; i < singles; ++i)
            mBytes.start(u"SingleFrame").i32(10 * i).flag(false).flag(true).flag(i == 0).flag(i == singles - 1).flag(true);
        mBytes.flag(singles > 0);
        if (singles > 0) {
            count(1);
            mBytes.i32(mEntity).i32(7).flag(false).flag(true);
        }
    }
    // A time axis of `actions` actions (its action count field and its list).
    void axis(const char16_t* name, int32_t actions) {
        mBytes.start(u"TimeAxis");
        count(actions);
        mBytes.flag(true).flag(false).str(name);
        count(actions);
    }
    void action(const char16_t* name) { mBytes.start(u"Action").flag(true).flag(false).flag(true).str(name); }
    void defaultIds() {
        count(1);
        mBytes.i32(mEntity);
    }
    RecordBytes& bytes() { return mBytes; }
    AnimationSeed take() {
        mSeed.bytes = mBytes.bytes();
        return mSeed;
    }

private:
    int32_t mEntity;
    RecordBytes mBytes;
    AnimationSeed mSeed;
};

// Two axes; the first has three actions: tiled crucial and blank frames, a
// gradient frame, and frames out of order that overlap (as moving and
// re-sizing can leave them).
AnimationSeed seedAnimation(int32_t entity) {
    SeedWriter w(entity);
    w.bytes().str(u"RKMUROVANTEX VER02").start(u"SceneManager");
    w.count(2);
    w.axis(u"Build", 3);
    w.action(u"Piles");
    w.count(4);
    w.frame(0, 3, false, 4);
    w.frame(4, 6, false, 0);
    w.frame(7, 9, false, 3);
    w.frame(10, 12, false, 0);
    w.defaultIds();
    w.action(u"Slabs");
    w.count(2);
    w.frame(0, 4, false, 0);
    w.frame(5, 11, true, 7);
    w.defaultIds();
    w.action(u"Walls");
    w.count(3);
    w.frame(6, 9, false, 4);
    w.frame(2, 7, true, 6);
    w.frame(0, 1, false, 2);
    w.defaultIds();
    w.axis(u"Other", 1);
    w.action(u"Roof");
    w.count(1);
    w.frame(0, 2, false, 3);
    w.defaultIds();
    return w.take();
}

void putInt(std::string& bytes, size_t at, int32_t value) {
    if (at + 4 > bytes.size()) return;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

int32_t getInt(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(value);
}

int32_t edgeValue(std::mt19937& random, int32_t near) {
    const int32_t values[] = {0, 1, -1, 2, INT_MAX, INT_MIN, INT_MAX - 1, 100000000, 65536, near + 1, near - 1};
    return values[random() % std::size(values)];
}

// A few structured edits: numbers of one frame moved or stretched together
// (the file stays sound), numbers set apart to edge values, counts changed,
// byte flips, cuts and repeats.
std::string mutated(const AnimationSeed& seed, std::mt19937& random) {
    std::string bytes = seed.bytes;
    // Half the rounds keep the file sound, so that the play lists are reached.
    const bool sound = random() % 2 == 0;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const AnimationSeed::FrameAt& f = seed.frames[random() % seed.frames.size()];
        const int32_t start = getInt(seed.bytes, f.start);
        switch (sound ? random() % 2 : random() % 8) {
        case 0: {  // stretched: a blank frame reaching far (one with single frames needs one per position)
            if (f.singles > 0) {
                putInt(bytes, f.start, start + 1);
                putInt(bytes, f.end, getInt(seed.bytes, f.end) + 1);
                break;
            }
            const int64_t reach = random() % 3 == 0 ? 100000000 : static_cast<int64_t>(random() % 5000);
            const int64_t end = std::min<int64_t>(INT_MAX - 1, start + reach);
            putInt(bytes, f.end, static_cast<int32_t>(end));
            putInt(bytes, f.length, static_cast<int32_t>(end - start + 1));
            break;
        }
        case 1: {  // moved: start and end shifted together
            const int32_t shift = static_cast<int32_t>(random() % 2000) - 1000;
            putInt(bytes, f.start, start + shift);
            putInt(bytes, f.end, getInt(seed.bytes, f.end) + shift);
            break;
        }
        case 2: putInt(bytes, random() % 3 == 0 ? f.start : random() % 2 ? f.end : f.length, edgeValue(random, start)); break;
        case 3: {
            const size_t at = seed.counts[random() % seed.counts.size()];
            putInt(bytes, at, edgeValue(random, getInt(seed.bytes, at)));
            break;
        }
        case 4: bytes[random() % bytes.size()] ^= static_cast<char>(1u << (random() % 8)); break;
        case 5: bytes.resize(random() % bytes.size()); break;
        case 6: {
            const size_t at = random() % bytes.size();
            bytes.insert(at, bytes.substr(at, 1 + random() % 64));
            break;
        }
        default: bytes[random() % bytes.size()] = static_cast<char>(random()); break;
        }
    }
    return bytes;
}

// The play lists as a walk over every position builds them: at each position,
// in action order, the frame that holds it (the first in list order), applied
// at every position when gradient, else once at the first position it holds.
std::vector<std::vector<HvSingleFrame*>> walkedPlayLists(HvTimeAxis& axis, int count) {
    std::vector<std::vector<HvSingleFrame*>> lists(static_cast<size_t>(count));
    std::set<HvFrame*> applied;
    for (int pos = 0; pos < count; ++pos) {
        for (int i = 0; i < axis.GetSize(); ++i) {
            HvAction* action = axis.GetAction(i);
            HvFrame* frame = action ? action->GetFrame(pos) : nullptr;
            if (!frame) continue;
            if (frame->IsGradient()) {
                if (HvSingleFrame* single = frame->GetSingle(pos)) lists[static_cast<size_t>(pos)].push_back(single);
            } else if (applied.insert(frame).second) {
                if (HvSingleFrame* single = frame->GetSingle(pos)) lists[static_cast<size_t>(pos)].push_back(single);
            }
        }
    }
    return lists;
}

class AnimationFuzzTest : public TimeAxisTest {
protected:
    std::wstring path(const char* name) const { return platform::utf8ToWide((mFolder / name).string()); }
    TestFolder mFolder;
};

TEST_F(AnimationFuzzTest, TheSeedOpensAndItsPlayListsMatchTheWalk) {
    const DbObjectId entity = addEntity({7, false, true});
    const AnimationSeed seed = seedAnimation(entity.asIntId());
    writeTestFile(mFolder / "seed.anim", seed.bytes);
    HvSceneManager manager;
    ASSERT_EQ(manager.Open(path("seed.anim").c_str()), Vand::eOk);
    ASSERT_EQ(manager.GetTimeAxisSize(), 2);
    ASSERT_STREQ(manager.GetTimeAxis(0)->GetName(), L"Build");
    manager.Pretreatment();
    ASSERT_EQ(manager.GetPlayFrameLength(), 12);
    HvTimeAxis* axis = manager.GetTimeAxis(0);
    const auto walked = walkedPlayLists(*axis, 12);
    for (int pos = 0; pos < 12; ++pos) EXPECT_EQ(manager.GetPlayList(pos), walked[static_cast<size_t>(pos)]) << pos;
    // Every action contributes somewhere: the seed reaches each path.
    size_t singles = 0;
    for (const auto& list : walked) singles += list.size();
    EXPECT_GE(singles, 8u);
}

TEST_F(AnimationFuzzTest, MutatedFilesOpenWholeOrNotAndPlayListsMatchTheWalk) {
    const DbObjectId entity = addEntity({7, false, true});
    const AnimationSeed seed = seedAnimation(entity.asIntId());
    std::mt19937 random(fuzzSeed(20261218u));
    int opened = 0, far = 0;
    for (int round = 0, rounds = fuzzRounds(3000); round < rounds; ++round) {
        const std::string bytes = mutated(seed, random);
        SCOPED_TRACE(round);
        writeTestFile(mFolder / "m.anim", bytes);
        HvSceneManager manager;
        const int before = manager.GetTimeAxisSize();
        if (manager.Open(path("m.anim").c_str()) != Vand::eOk) {
            ASSERT_EQ(manager.GetTimeAxisSize(), before);
            continue;
        }
        ++opened;
        manager.Pretreatment();
        const int count = manager.GetPlayFrameLength();
        ASSERT_GE(count, 0);
        if (manager.GetTimeAxisSize() == 0) continue;
        if (count > 20000) {
            // Far-reaching frames: the lists stay in proportion to the frames.
            ++far;
            EXPECT_TRUE(manager.GetPlayList(count - 1).size() <= 4u);
            continue;
        }
        HvTimeAxis* axis = manager.GetTimeAxis(0);
        const auto walked = walkedPlayLists(*axis, count);
        for (int pos = 0; pos < count; ++pos)
            ASSERT_EQ(manager.GetPlayList(pos), walked[static_cast<size_t>(pos)]) << pos;
    }
    // The mutations reach both the refusals and the play lists, near and far.
    EXPECT_GT(opened, 1000);
    EXPECT_GT(far, 30);
}

TEST_F(AnimationFuzzTest, AFarFrameEndIsRefusedOrPlayedInProportion) {
    const DbObjectId entity = addEntity({7, false, true});
    // A frame end changed to 2^31 - 1 by damage: length and end disagree.
    const fs::path hostile = fs::path(std::getenv("STRATA_TEST_DATA")) / "anim_frame_end_2147483647.anim";
    HvSceneManager manager;
    const int before = manager.GetTimeAxisSize();
    EXPECT_EQ(manager.Open(platform::utf8ToWide(hostile.string()).c_str()), Vand::eInvalidInput);
    EXPECT_EQ(manager.GetTimeAxisSize(), before);

    // A sound frame [4, 10^8]: a hundred million positions, three single frames held.
    SeedWriter w(entity.asIntId());
    w.bytes().str(u"RKMUROVANTEX VER02").start(u"SceneManager");
    w.count(1);
    w.axis(u"Far", 1);
    w.action(u"Piles");
    w.count(2);
    w.frame(0, 3, true, 4);
    w.frame(4, 100000000, false, 0);
    w.defaultIds();
    writeTestFile(mFolder / "far.anim", w.take().bytes);
    ASSERT_EQ(manager.Open(path("far.anim").c_str()), Vand::eOk);
    manager.Pretreatment();
    EXPECT_EQ(manager.GetPlayFrameLength(), 100000000);
    for (int pos : {0, 1, 2, 3}) EXPECT_EQ(manager.GetPlayList(pos).size(), 1u) << pos;
    for (int pos : {4, 5, 99999999}) EXPECT_TRUE(manager.GetPlayList(pos).empty()) << pos;
}

}  // namespace
