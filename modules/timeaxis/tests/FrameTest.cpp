/*
 * Pins down how a frame covers a closed range of positions and, once bound to entities, holds one
 * single frame for each position. Binding also records the entities' origin state in one array
 * that the frame and its single frames share, which is what lets a frame apply a state and later
 * undo it. Splitting, resizing and removing change the range, the single frames and the hold on
 * that array together, and the tests check all three. The last tests fix the filed byte layout and
 * the errors for input that cannot be read.
 */
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/HvSingleFrame.h"

#include <gtest/gtest.h>

namespace {

// The positions of `frame` that have a single frame, from `from` to `to`.
std::vector<int> singlePositions(const HvFrame& frame, int from, int to) {
    // Callers pass a wider span than the frame covers, such as -1 to 3 for a frame on 0 to 2, so
    // that a stray single frame outside the range shows up too.
    std::vector<int> positions;
    for (int pos = from; pos <= to; ++pos)
        if (frame.GetSingle(pos)) positions.push_back(pos);
    return positions;
}

// Both ends are included; a `to` below `from` gives an empty list.
std::vector<int> range(int from, int to) {
    std::vector<int> values;
    for (int v = from; v <= to; ++v) values.push_back(v);
    return values;
}

using FrameTest = TimeAxisTest;

TEST(FrameArithmeticTest, InitFrameSetsTheRangeAndIsInHasNoLowerBound) {
    HvFrame crucial;
    // The length counts both ends: 120 - 61 + 1 = 60. The last argument is the blank flag, but a
    // crucial frame also answers IsBlank until it has single frames.
    crucial.InitFrame(61, 120, false);
    EXPECT_EQ(crucial.Length(), 60);
    EXPECT_TRUE(crucial.IsCrucial());
    EXPECT_TRUE(crucial.IsBlank());
    EXPECT_EQ(crucial.GetStart(), nullptr);

    HvFrame blank;
    blank.InitFrame(0, 60, true);
    EXPECT_EQ(blank.Length(), 61);
    EXPECT_FALSE(blank.IsCrucial());

    HvFrame frame;
    frame.InitFrame(10, 20, true);
    // The upper limit is start plus length, 10 + 11 = 21, so 20 is in and 21 is out. Nothing is
    // compared with the start, so even -100 is in.
    const std::pair<int, bool> cases[] = {{3, true}, {10, true}, {20, true}, {21, false}, {-100, true}};
    for (const auto& [pos, in] : cases) EXPECT_EQ(frame.IsIn(pos), in) << pos;

    // Each setter changes its own field only.
    frame.StartIndex(12);
    // Start 12 and end 20 span 9 positions, yet the length stays 11; whoever uses the setters must
    // keep the three values in step.
    EXPECT_EQ(frame.EndIndex(), 20);
    EXPECT_EQ(frame.Length(), 11);
    frame.Length(3);
    EXPECT_EQ(frame.StartIndex(), 12);
    // 12 + 3 = 15 is the first position outside, although the end index is still 20: the limit
    // follows the length.
    EXPECT_FALSE(frame.IsIn(15));
}

TEST_F(FrameTest, BindingRecordsTheOriginStateAndSingleFramesApplyTheirState) {
    const DbObjectId a = addEntity({10, false, true});
    const DbObjectId b = addEntity({20, true, false});
    const DbObjectId erased = addEntity({30, false, true});
    eraseEntity(erased);

    HvFrame frame;
    frame.InitFrame(0, 2, true);
    // The arguments run visible, wink, transparency, while EntityState lists transparency, wink,
    // visible. Binding also turns this blank frame into a crucial one.
    frame.CreateSingle(idArray({a, b, erased}), false, true, 0x10046);
    EXPECT_TRUE(frame.IsCrucial());
    ASSERT_NE(frame.GetBindData(), nullptr);
    const HvFrameDataArray& records = *frame.GetBindData();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].object, a);
    EXPECT_EQ((EntityState{records[0].transparency, records[0].wink, records[0].visible}), (EntityState{10, false, true}));
    EXPECT_EQ((EntityState{records[1].transparency, records[1].wink, records[1].visible}), (EntityState{20, true, false}));
    // The erased entity cannot be opened: its record keeps its first values.
    EXPECT_EQ((EntityState{records[2].transparency, records[2].wink, records[2].visible}), (EntityState{0, false, true}));

    ASSERT_EQ(singlePositions(frame, -1, 3), range(0, 2));
    EXPECT_TRUE(frame.GetStart()->IsStart());
    EXPECT_FALSE(frame.GetStart()->IsEnd());
    EXPECT_TRUE(frame.GetEnd()->IsEnd());
    EXPECT_FALSE(frame.GetSingle(1)->IsStart() || frame.GetSingle(1)->IsEnd());
    for (int pos = 0; pos <= 2; ++pos) {
        const HvSingleFrame* single = frame.GetSingle(pos);
        // The same array, not an equal one: single frames share the frame's records.
        EXPECT_EQ(single->GetBindData(), frame.GetBindData());
        EXPECT_EQ((EntityState{single->Transparency(), single->Wink(), single->Visible()}),
                  (EntityState{0x10046, true, false}));
    }

    // Applying takes the low 16 bits of the transparency.
    frame.ChangeState();
    // The single frames keep the full 0x10046; only applying it cuts it to 0x46, which is 70.
    EXPECT_EQ(stateOf(a), (EntityState{0x46, true, false}));
    EXPECT_EQ(stateOf(b), (EntityState{0x46, true, false}));
    // Goes back to the recorded values, which differ for the two entities, although both had been
    // given the same state.
    frame.RecoverOriginState();
    EXPECT_EQ(stateOf(a), (EntityState{10, false, true}));
    EXPECT_EQ(stateOf(b), (EntityState{20, true, false}));

    // Binding again replaces the records and the single frames.
    frame.CreateSingle(idArray({b}), true, false, 5);
    ASSERT_EQ(frame.GetBindData()->size(), 1u);
    EXPECT_EQ(singlePositions(frame, -1, 3), range(0, 2));
    for (int pos = 0; pos <= 2; ++pos) EXPECT_EQ(frame.GetSingle(pos)->GetBindData(), frame.GetBindData());
}

TEST_F(FrameTest, SplittingMovesTheSingleFramesWithTheirRecords) {
    const DbObjectId a = addEntity({0, false, true});
    HvFrame frame;
    frame.InitFrame(10, 20, true);
    frame.CreateSingle(idArray({a}), true, false, 40);
    // Kept as a bare pointer to tell later who still refers to this array.
    HvFrameDataArray* records = frame.GetBindData();

    HvFrame part;
    // The split position goes to the new part: 10 to 20 becomes 10 to 14 and 15 to 20, or 5 and 6
    // positions.
    frame.SplitFrame(&part, 15);
    EXPECT_EQ(frame.StartIndex(), 10);
    EXPECT_EQ(frame.EndIndex(), 14);
    EXPECT_EQ(frame.Length(), 5);
    EXPECT_EQ(singlePositions(frame, 0, 30), range(10, 14));
    EXPECT_TRUE(frame.GetStart()->IsStart());
    EXPECT_FALSE(frame.GetEnd()->IsEnd()) << "the single frames that stay keep their marks";

    EXPECT_EQ(part.StartIndex(), 15);
    EXPECT_EQ(part.EndIndex(), 20);
    EXPECT_EQ(part.Length(), 6);
    EXPECT_TRUE(part.IsCrucial());
    // The new part owns no records itself; it reaches them only through the single frames it
    // received.
    EXPECT_EQ(part.GetBindData(), nullptr);
    EXPECT_EQ(singlePositions(part, 0, 30), range(15, 20));
    EXPECT_TRUE(part.GetStart()->IsStart());
    EXPECT_TRUE(part.GetEnd()->IsEnd());
    EXPECT_EQ(part.GetStart()->GetBindData(), records);

    // The source frame binds anew and drops its records; the moved single
    // frames keep theirs alive and still apply them.
    frame.CreateSingle(idArray({}), true, false, 0);
    // Comparing addresses is sound here only because the moved single frames keep the old array
    // alive; a freed one could be handed out again.
    EXPECT_NE(frame.GetBindData(), records);
    part.ChangeState();
    EXPECT_EQ(stateOf(a), (EntityState{40, false, true}));

    // A split at the frame's own start leaves it empty.
    HvFrame whole;
    whole.InitFrame(0, 4, true);
    HvFrame rest;
    whole.SplitFrame(&rest, 0);
    // All five positions move to the other frame, and the source is left with length 0.
    EXPECT_EQ(whole.Length(), 0);
    EXPECT_EQ(rest.Length(), 5);
}

TEST_F(FrameTest, ResizingRebuildsTheSingleFramesFromTheFirstOnesState) {
    const DbObjectId a = addEntity({3, false, true});
    HvFrame frame;
    frame.InitFrame(5, 7, true);
    frame.CreateSingle(idArray({a}), false, true, 60);
    // Makes the first single frame differ from the other two, which keep 60, so the result shows
    // which one serves as the pattern.
    frame.GetStart()->Transparency(61);
    HvFrameDataArray* own = frame.GetBindData();

    // Moves both ends at once, from 5 to 7 out to 0 to 9, so single frames are needed on both
    // sides of the old range.
    frame.ChangeFrameLength(0, 9);
    EXPECT_EQ(frame.StartIndex(), 0);
    EXPECT_EQ(frame.EndIndex(), 9);
    EXPECT_EQ(frame.Length(), 10);
    EXPECT_EQ(singlePositions(frame, -5, 20), range(0, 9));
    EXPECT_EQ(frame.GetBindData(), own) << "the frame keeps its own records";
    HvFrameDataArray* copy = frame.GetStart()->GetBindData();
    ASSERT_NE(copy, nullptr);
    // The new single frames share one copy of the records, and the frame's own array is no longer
    // theirs.
    EXPECT_NE(copy, own);
    ASSERT_EQ(copy->size(), 1u);
    EXPECT_EQ((*copy)[0].object, a);
    // The copy carries the origin transparency 3, not the 61 that the frame would apply.
    EXPECT_EQ((*copy)[0].transparency, 3);
    for (int pos = 0; pos <= 9; ++pos) {
        const HvSingleFrame* single = frame.GetSingle(pos);
        EXPECT_EQ(single->GetBindData(), copy);
        EXPECT_EQ((EntityState{single->Transparency(), single->Wink(), single->Visible()}),
                  (EntityState{61, true, false}));
        // The marks are set anew for the new range, unlike after a split, where a frame's last
        // single frame can lack its end mark.
        EXPECT_EQ(single->IsStart(), pos == 0);
        EXPECT_EQ(single->IsEnd(), pos == 9);
    }

    // A blank frame only moves.
    HvFrame blank;
    blank.InitFrame(0, 3, true);
    blank.ChangeFrameLength(4, 10);
    EXPECT_EQ(blank.StartIndex(), 4);
    EXPECT_EQ(blank.Length(), 7);
    EXPECT_TRUE(blank.IsBlank());
}

TEST_F(FrameTest, ResizingAFrameWhoseFirstSingleFrameHasNoRecordsChangesNothing) {
    // A frame read back without records: single frames, no records.
    RecordBytes bytes;
    // After the record start come the crucial flag, length 2, the gradient and current flags, then
    // start 4 and end 5.
    bytes.start(u"Frame").flag(true).i32(2).flag(false).flag(false).i32(4).i32(5);
    // Each single frame files transparency, wink, visible, start mark and end mark, then a flag
    // that is clear here, where there are no records.
    for (int i = 0; i < 2; ++i) bytes.start(u"SingleFrame").i32(0).flag(false).flag(true).flag(i == 0).flag(i == 1).flag(false);
    bytes.flag(false);
    HvFrame frame;
    ASSERT_EQ(fileInBytes(frame, bytes.bytes()), Vand::eOk);
    ASSERT_EQ(singlePositions(frame, 0, 10), range(4, 5));

    // Rebuilding copies the records of the first single frame. Here it has none, so the call
    // leaves even the range alone.
    frame.ChangeFrameLength(0, 9);
    EXPECT_EQ(frame.StartIndex(), 4);
    EXPECT_EQ(frame.EndIndex(), 5);
    EXPECT_EQ(singlePositions(frame, 0, 10), range(4, 5));
}

TEST_F(FrameTest, RemovingAPositionShortensTheFrame) {
    const DbObjectId a = addEntity();
    HvFrame frame;
    frame.InitFrame(10, 14, true);
    frame.CreateSingle(idArray({a}), true, false, 0);
    // Taken before the removal, to show that the same object moves from position 14 to 13 and is
    // not rebuilt.
    HvSingleFrame* last = frame.GetEnd();

    // Position 9 lies before the start, so the call answers false and the length stays 5.
    EXPECT_FALSE(frame.RemoveSingleFrame(9));
    EXPECT_EQ(frame.Length(), 5);
    EXPECT_TRUE(frame.RemoveSingleFrame(11));
    EXPECT_EQ(frame.Length(), 4);
    EXPECT_EQ(frame.EndIndex(), 13);
    EXPECT_EQ(singlePositions(frame, 0, 20), range(10, 13));
    EXPECT_EQ(frame.GetSingle(13), last) << "the later positions move one place earlier";

    HvFrame blank;
    blank.InitFrame(0, 3, true);
    // A blank frame has no single frame to remove, yet it still answers true and gets one position
    // shorter.
    EXPECT_TRUE(blank.RemoveSingleFrame(1));
    EXPECT_EQ(blank.Length(), 3);
    EXPECT_EQ(blank.EndIndex(), 2);

    frame.ClearSingleFrame();
    EXPECT_TRUE(frame.IsBlank());
}

TEST_F(FrameTest, FrameRecordsAreFiledByteForByteAndReadBack) {
    const DbObjectId a = addEntity({12, true, false});
    HvFrame frame;
    frame.InitFrame(3, 4, true);
    frame.CreateSingle(idArray({a}), true, false, 77);
    frame.SetCurrent(true);
    // Set on purpose, so that a clear mark after reading proves it never reached the bytes.
    frame.Rendering(true);

    RecordBytes expected;
    expected.start(u"Frame").flag(true).i32(2).flag(false).flag(true).i32(3).i32(4);
    expected.start(u"SingleFrame").i32(77).flag(false).flag(true).flag(true).flag(false).flag(true);
    expected.start(u"SingleFrame").i32(77).flag(false).flag(true).flag(false).flag(true).flag(true);
    // The records follow the single frames once, however many share them: a presence flag, the
    // count, then for each the entity id, transparency, wink and visible.
    expected.flag(true).i32(1).i32(a.asIntId()).i32(12).flag(true).flag(false);
    ASSERT_EQ(filedBytes(frame), expected.bytes());

    HvFrame back;
    ASSERT_EQ(fileInBytes(back, expected.bytes()), Vand::eOk);
    EXPECT_TRUE(back.IsCrucial());
    EXPECT_TRUE(back.IsCurrent());
    EXPECT_FALSE(back.Rendering()) << "the rendering mark is not filed";
    EXPECT_EQ(back.StartIndex(), 3);
    EXPECT_EQ(back.Length(), 2);
    ASSERT_NE(back.GetBindData(), nullptr);
    ASSERT_EQ(back.GetBindData()->size(), 1u);
    EXPECT_EQ((*back.GetBindData())[0].object.object(), a.object()) << "bound to the live entity";
    EXPECT_EQ((*back.GetBindData())[0].transparency, 12);
    // Sharing is restored on reading: the single frames point to the frame's array again, not to
    // copies.
    EXPECT_EQ(back.GetStart()->GetBindData(), back.GetBindData());
    EXPECT_TRUE(back.GetStart()->IsStart());
    EXPECT_EQ(back.GetEnd()->Transparency(), 77);
    // Filing the read frame again must give the same bytes, which also covers fields not checked
    // one by one above.
    EXPECT_EQ(filedBytes(back), expected.bytes());
}

TEST_F(FrameTest, ReadingRefusesNewerVersionsAndCutsLongTypeTexts) {
    struct Case {
        const char* name;
        std::string bytes;
        Vand::ErrorStatus expected;
    };
    const std::u16string longType(40, u'T');
    // The first case ends right after the version, so its answer shows that the version is judged
    // before the missing fields are noticed. The second shows an error in a nested single frame
    // coming out through the frame. The long type text reads without error, so the text is not
    // compared with "Frame". The last case claims 1000 records but holds the bytes of one.
    const Case cases[] = {
        {"frame version 2", RecordBytes().start(u"Frame", 2).bytes(), Vand::eNewerVersion},
        {"single frame version 2",
         RecordBytes().start(u"Frame").flag(true).i32(1).flag(false).flag(false).i32(0).i32(0)
             .start(u"SingleFrame", 2).i32(0).flag(false).flag(true).flag(true).flag(true).flag(false).bytes(),
         Vand::eNewerVersion},
        {"long type text",
         RecordBytes().start(longType).flag(false).i32(1).flag(false).flag(false).i32(0).i32(0).flag(false).bytes(),
         Vand::eOk},
        {"short data", RecordBytes().start(u"Frame").flag(true).i32(1).bytes(), Vand::eInvalidInput},
        {"record count beyond the data",
         RecordBytes().start(u"Frame").flag(true).i32(1).flag(false).flag(false).i32(0).i32(0).flag(true)
             .i32(1000).i32(1).i32(0).flag(true).flag(true).bytes(),
         Vand::eInvalidInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new frame for each case, so a failed read cannot affect the next.
        HvFrame frame;
        EXPECT_EQ(fileInBytes(frame, c.bytes), c.expected);
    }
    // A single frame refuses a newer version by itself as well, not only inside a frame.
    HvSingleFrame single;
    EXPECT_EQ(fileInBytes(single, RecordBytes().start(u"SingleFrame", 2).bytes()), Vand::eNewerVersion);
}

}  // namespace
