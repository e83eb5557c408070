/*
 * Tests how an action keeps its list of frames: inserting, splitting, moving, sorting, resizing
 * and removing them, binding entities to them, and filing the whole as a record. Most tests build
 * an action through its own calls and compare spans(), which flattens the frame list into start,
 * end and crucial flag. Tests that touch entities use the TimeAxisTest fixture to add them and
 * read their state back, and the filing tests compare with bytes assembled by RecordBytes.
 */
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/HvSingleFrame.h"

#include <gtest/gtest.h>

namespace {

struct Span {
    int start;
    int end;
    bool crucial;
    bool operator==(const Span&) const = default;
};

// Lets a failed comparison print readable frames, such as [0,60 crucial], in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << "[" << span.start << "," << span.end << (span.crucial ? " crucial]" : "]");
}

// The frames of the action in list order.
std::vector<Span> spans(const HvAction& action) {
    std::vector<Span> out;
    for (int i = 0; i < action.GetSize(); ++i) {
        const HvFrame* frame = action.GetFrameByIndex(i);
        out.push_back({frame->StartIndex(), frame->EndIndex(), frame->IsCrucial()});
        // Both ends belong to the frame, so [61,89] has length 29; checking it here covers the
        // frames of every test that calls spans().
        EXPECT_EQ(frame->Length(), frame->EndIndex() - frame->StartIndex() + 1);
    }
    return out;
}

// Gives a frame that is not crucial, as the spans expected below show. The caller owns it until an
// action takes it in.
HvFrame* newFrame(int start, int end) {
    auto* frame = new HvFrame();
    frame->InitFrame(start, end, true);
    return frame;
}

using ActionTest = TimeAxisTest;

TEST(ActionFramesTest, CrucialFramesExtendTheTimelineOrSplitTheFrameOfThePosition) {
    HvAction action;
    EXPECT_EQ(action.GetMaxPos(), -1);
    HvFrame* first = action.InsertCrucial(60);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(action.GetFrameIndex(first), 0);
    // A position past the end adds a frame that begins right after the last one, so 120 gives
    // [61,120].
    ASSERT_NE(action.InsertCrucial(120), nullptr);
    // 90 lies inside [61,120], which is cut to [61,89]; the frame handed back is the new right
    // part [90,120], hence index 2.
    HvFrame* split = action.InsertCrucial(90);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(action.GetFrameIndex(split), 2);
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 60, true}, {61, 89, true}, {90, 120, true}}));
    EXPECT_EQ(action.GetMaxPos(), 120);
    EXPECT_EQ(action.GetFrame(75), action.GetFrameByIndex(1));
    EXPECT_EQ(action.GetFrameByIndex(action.GetSize()), nullptr);
    EXPECT_EQ(action.GetFrameByIndex(-1), nullptr);
    EXPECT_EQ(action.IsInFrame(121), -1);

    // Blank frames: after the end, and inside an unbound frame.
    HvFrame* tail = action.InsertBlank(130);
    ASSERT_NE(tail, nullptr);
    EXPECT_FALSE(tail->IsCrucial());
    EXPECT_EQ(spans(action).back(), (Span{121, 130, false}));
    // 100 lies in the crucial but unbound frame [90,120]: that one keeps [90,99] and stays
    // crucial, and the blank takes [100,120].
    ASSERT_NE(action.InsertBlank(100), nullptr);
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 60, true}, {61, 89, true}, {90, 99, true}, {100, 120, false},
                                                {121, 130, false}}));
}

TEST_F(ActionTest, ABlankFrameShortensTheBoundFrameAndRebuildsItsSingleFrames) {
    const DbObjectId a = addEntity();
    HvAction action;
    action.InsertCrucial(60);
    // The last three arguments are visibility, wink and transparency, whereas EntityState below
    // lists transparency, wink and visibility.
    ASSERT_TRUE(action.BindFrameData(10, idArray({a}), false, true, 25));
    HvFrame* bound = action.GetFrameByIndex(0);

    HvFrame* blank = action.InsertBlank(30);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 29, true}, {30, 60, false}}));
    EXPECT_TRUE(blank->IsBlank());
    // Each position left in the shortened frame must still have a single frame carrying the bound
    // state.
    for (int pos = 0; pos <= 29; ++pos) {
        const HvSingleFrame* single = action.GetSingle(pos);
        ASSERT_NE(single, nullptr) << pos;
        EXPECT_EQ((EntityState{single->Transparency(), single->Wink(), single->Visible()}),
                  (EntityState{25, true, false}));
    }
    // Position 30 now belongs to the blank frame, so neither the shortened frame nor the action
    // may still give a single frame for it.
    EXPECT_EQ(bound->GetSingle(30), nullptr);
    EXPECT_EQ(action.GetSingle(30), nullptr);
    // 200 is past the last frame, which ends at 60, so there is nothing to bind to.
    EXPECT_FALSE(action.BindFrameData(200, idArray({a}), true, false, 0));
}

TEST(ActionFramesTest, FramesMoveOnlyPastEveryFrame) {
    HvAction action;
    action.InsertCrucial(60);
    action.InsertCrucial(120);
    // The frame at 61 is [61,120], 60 positions long. It keeps its length and becomes [100,159],
    // leaving a gap from 61 to 99.
    EXPECT_TRUE(action.MoveFrame(61, 100));
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 60, true}, {100, 159, true}}));
    EXPECT_FALSE(action.MoveFrame(0, 50)) << "50 + 61 lies in the second frame";
    // No frame holds position 500, so there is nothing to move.
    EXPECT_FALSE(action.MoveFrame(500, 0));
    EXPECT_FALSE(action.MoveFrame(0, 500));
    // The refused moves must leave both frames where they were.
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 60, true}, {100, 159, true}}));
}

TEST(ActionFramesTest, NeighboursOfAPosition) {
    HvAction action;
    action.Insert(newFrame(10, 20));
    struct Case {
        int pos;
        int before;  // start of the frame before, -1 for none
        int after;
    };
    auto check = [&action](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // The pointers start as a non-null dummy, so a null neighbour is seen only when the
            // call itself wrote it. The dummy must never be dereferenced.
            HvFrame* before = reinterpret_cast<HvFrame*>(1);
            HvFrame* after = reinterpret_cast<HvFrame*>(1);
            EXPECT_TRUE(action.GetCrucialFrame(c.pos, before, after));
            EXPECT_EQ(before ? before->StartIndex() : -1, c.before) << c.pos;
            EXPECT_EQ(after ? after->StartIndex() : -1, c.after) << c.pos;
        }
    };
    // With [10,20] alone, 5 lies ahead of it and 15 inside it, and both report no neighbour; 25
    // lies behind it and finds it as the frame before.
    check({{5, -1, -1}, {15, -1, -1}, {25, 10, -1}});
    action.Insert(newFrame(40, 50));
    // 30 lies in the gap and sees both frames, 45 is inside the second and sees only the first,
    // and 60 is past both and gets the nearer one, at 40.
    check({{30, 10, 40}, {45, 10, -1}, {60, 40, -1}});
}

TEST(ActionFramesTest, SortingKeepsTheOrderOfEqualStarts) {
    HvAction action;
    HvFrame* a = newFrame(5, 6);
    HvFrame* c = newFrame(5, 9);
    HvFrame* b = newFrame(3, 4);
    action.Insert(a);
    action.Insert(c);
    action.Insert(b);
    // b moves to the front with start 3. a and c both start at 5 and must stay in the order they
    // were inserted, whatever their ends.
    EXPECT_TRUE(action.SortByStart());
    EXPECT_EQ(action.GetFrameByIndex(0), b);
    EXPECT_EQ(action.GetFrameByIndex(1), a);
    EXPECT_EQ(action.GetFrameByIndex(2), c);
}

TEST(ActionFramesTest, ResizingLetsTheNeighboursKeepTheBoundaries) {
    HvAction action;
    action.Insert(newFrame(0, 9));
    action.Insert(newFrame(10, 19));
    action.Insert(newFrame(20, 29));
    // Position 15 picks [10,19], which becomes [5,25]. The frame before now ends at 5 and the one
    // after starts at 25, so neighbours share their boundary positions.
    EXPECT_TRUE(action.ChangeFrameLength(15, 5, 25));
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 5, false}, {5, 25, false}, {25, 29, false}}));
    EXPECT_FALSE(action.ChangeFrameLength(100, 0, 1));
}

TEST(ActionFramesTest, InsertingRemovingAndSwappingFrames) {
    HvAction action;
    EXPECT_FALSE(action.Insert(nullptr));
    EXPECT_FALSE(action.InsertAt(nullptr, 0));
    HvFrame* outside = newFrame(0, 1);
    EXPECT_FALSE(action.InsertAt(outside, 1)) << "past the end of an empty list";
    // The refused insertion left the frame with the test, so the same pointer can be inserted
    // again.
    EXPECT_TRUE(action.InsertAt(outside, 0));
    action.Insert(newFrame(2, 3));
    // The list follows the index and not the start: [4,5] goes to index 1 and pushes [2,3] to
    // index 2.
    action.InsertAt(newFrame(4, 5), 1);
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 1, false}, {4, 5, false}, {2, 3, false}}));

    action.Swap(0, 2);
    // Index 7 does not exist, so this swap changes nothing and only the one before it shows in the
    // spans.
    action.Swap(0, 7);
    EXPECT_EQ(spans(action), (std::vector<Span>{{2, 3, false}, {4, 5, false}, {0, 1, false}}));

    HvAction other;
    HvFrame* foreign = other.InsertCrucial(5);
    // The frame belongs to the other action, so this one must refuse it and keep its own three.
    EXPECT_FALSE(action.Remove(foreign));
    EXPECT_FALSE(action.Remove(static_cast<HvFrame*>(nullptr)));
    EXPECT_EQ(action.GetSize(), 3);

    // Unlinking hands the frame back; removing by index deletes it.
    HvFrame* unlinked = action.GetFrameByIndex(1);
    EXPECT_TRUE(action.Remove(unlinked));
    // An unlinked frame is owned by the caller again, who has to delete it.
    delete unlinked;
    EXPECT_FALSE(action.Remove(5));
    // After the unlinking the list is [2,3], [0,1], so index 0 deletes [2,3].
    EXPECT_TRUE(action.Remove(0));
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 1, false}}));
    // Takes position 1 out of [0,1], which shrinks to [0,0]; position 10 below lies in no frame.
    EXPECT_TRUE(action.RemoveSingleFrame(1));
    EXPECT_EQ(spans(action), (std::vector<Span>{{0, 0, false}}));
    EXPECT_FALSE(action.RemoveSingleFrame(10));
    EXPECT_TRUE(action.RemoveAll());
    EXPECT_EQ(action.GetSize(), 0);
}

TEST_F(ActionTest, RecoveringRestoresTheCrucialFramesOnly) {
    const DbObjectId a = addEntity({5, false, true});
    const DbObjectId b = addEntity({6, false, true});
    HvAction action;
    action.InsertCrucial(9);
    action.InsertBlank(19);
    action.BindFrameData(0, idArray({a}), false, false, 50);
    // Binds b directly on the second frame [10,19], which was inserted as a blank one.
    action.GetFrameByIndex(1)->CreateSingle(idArray({b}), false, false, 60);
    HvFrame* second = action.GetFrameByIndex(1);
    ASSERT_TRUE(second->IsCrucial()) << "binding entities makes a frame crucial";
    action.GetFrameByIndex(0)->ChangeState();
    second->ChangeState();

    // Make the second frame non-crucial again through a record that says so.
    RecordBytes bytes;
    // The first flag says not crucial. The record carries no single frames, but it does carry the
    // bind data: one entity, b, with its original state of transparency 6, no wink and visible.
    bytes.start(u"Frame").flag(false).i32(1).flag(false).flag(false).i32(10).i32(10).flag(true).i32(1);
    bytes.i32(b.asIntId()).i32(6).flag(false).flag(true);
    ASSERT_EQ(fileInBytes(*second, bytes.bytes()), Vand::eOk);
    action.RecoverOriginState();
    // a was changed to 50 and goes back to 5, because its frame is crucial. b keeps the applied 60
    // although its frame still knows the original 6.
    EXPECT_EQ(stateOf(a), (EntityState{5, false, true}));
    EXPECT_EQ(stateOf(b), (EntityState{60, false, false}));

    action.BindDefaultId(idArray({a, b}));
    const HvDbObjectIdArray defaults = action.BindDefaultId();
    ASSERT_EQ(defaults.length(), 2);
    EXPECT_EQ(defaults[1], b);
}

TEST_F(ActionTest, ActionRecordsAreFiledAndABlankFrameKeepsTheFileAligned) {
    const DbObjectId a = addEntity({9, false, true});
    HvAction action;
    action.SetName(L"Stage \u4e00");
    action.Lock(true);
    action.InsertBlank(9);     // blank [0, 9]: no single frames
    action.InsertCrucial(12);  // crucial [10, 12], never bound
    action.InsertCrucial(14);  // crucial [13, 14], bound below
    action.BindFrameData(13, idArray({a}), true, true, 1);
    action.BindDefaultId(idArray({a}));

    // The second flag is the lock, and the count of 3 after the name is the number of frames.
    RecordBytes expected;
    expected.start(u"Action").flag(false).flag(true).flag(true).str(u"Stage \u4e00").i32(3);
    // The number after the crucial flag is the frame's length, here 10 for [0,9]. The closing flag
    // is false as nothing is bound, and no single frames are written.
    expected.start(u"Frame").flag(false).i32(10).flag(false).flag(false).i32(0).i32(9).flag(false);
    expected.start(u"Frame").flag(true).i32(3).flag(false).flag(false).i32(10).i32(12).flag(false);
    expected.start(u"Frame").flag(true).i32(2).flag(false).flag(false).i32(13).i32(14);
    // One record for each position of [13,14]: the third flag is set on the first of them and the
    // fourth on the last.
    expected.start(u"SingleFrame").i32(1).flag(true).flag(true).flag(true).flag(false).flag(true);
    expected.start(u"SingleFrame").i32(1).flag(true).flag(true).flag(false).flag(true).flag(true);
    // The bind data keeps the entity's state from before the binding, transparency 9, no wink and
    // visible, not the bound state.
    expected.flag(true).i32(1).i32(a.asIntId()).i32(9).flag(false).flag(true);
    expected.i32(1).i32(a.asIntId());
    ASSERT_EQ(filedBytes(action), expected.bytes());

    HvAction back;
    ASSERT_EQ(fileInBytes(back, expected.bytes()), Vand::eOk);
    EXPECT_STREQ(back.GetName(), L"Stage \u4e00");
    EXPECT_TRUE(back.IsLock());
    EXPECT_EQ(spans(back), (std::vector<Span>{{0, 9, false}, {10, 12, true}, {13, 14, true}}));
    EXPECT_TRUE(back.GetFrameByIndex(0)->IsBlank());
    EXPECT_TRUE(back.GetFrameByIndex(1)->IsBlank());
    EXPECT_NE(back.GetSingle(14), nullptr);
    ASSERT_EQ(back.BindDefaultId().length(), 1);
    EXPECT_EQ(back.BindDefaultId()[0].object(), a.object());
    // Filing what was read must give the same bytes again, so nothing is lost or added on the way.
    EXPECT_EQ(filedBytes(back), expected.bytes());

    // A long name is cut to 127 characters; version 2 is refused.
    const std::u16string longName(300, u'n');
    HvAction named;
    // The two zero counts, for frames and default objects, follow the long name, so reading must
    // go on behind the whole text and not behind its 127th character.
    ASSERT_EQ(fileInBytes(named, RecordBytes().start(u"Action").flag(false).flag(false).flag(true).str(longName)
                                     .i32(0).i32(0).bytes()),
              Vand::eOk);
    EXPECT_EQ(std::wstring(named.GetName()), std::wstring(127, L'n'));
    HvAction newer;
    EXPECT_EQ(fileInBytes(newer, RecordBytes().start(u"Action", 2).bytes()), Vand::eNewerVersion);
}

}  // namespace
