/*
 * Pins down how object ids, colours, boxes and 2-D points behave at their edges, building each
 * value in memory and comparing it with fixed expectations. The id tests cover null, comparison,
 * copying and binary search. The colour tests go from bytes to palette index and back, then
 * through a memory filer, where the filed layout and the result of a cut record are fixed. The box
 * tests show which calls refresh the stored centre and how bounds move. No state is shared between
 * the tests, so they can run in any order.
 */
#include "MurovantexTestSupport.h"

#include "database/DbObjectId.h"
#include "database/HvDbCmColor.h"
#include "database/RkDbExtents.h"
#include "database/RkGePoint2d.h"
#include "database/filer/RkDbFileMemFiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// ---- Identifiers ----------------------------------------------------------

TEST(DbObjectIdTest, NullAndValidAnswerAlikeUntilAnIdIsSet) {
    DbObjectId id;
    EXPECT_TRUE(id.isNull());
    // isValid follows isNull at both steps, true on a fresh id and false once 7 is set, so a
    // caller must not read true as "this id can be used".
    EXPECT_TRUE(id.isValid());
    id.setFromIntId(7);
    EXPECT_FALSE(id.isNull());
    EXPECT_FALSE(id.isValid());
    // isPtNULL asks about the object, not the number: an id set from an integer is not null, yet
    // it has no object until something resolves it.
    EXPECT_TRUE(id.isPtNULL());
    EXPECT_EQ(id.asIntId(), 7);
}

TEST(DbObjectIdTest, ComparesByIntegerOnlyAndSigned) {
    TestDbObject object;
    DbStub resolved;
    resolved.mId = 7;
    resolved.mObject = &object;
    DbObjectId live(&resolved);
    DbObjectId unresolved(7);
    EXPECT_FALSE(live.isPtNULL());
    // One id carries an object and the other does not, yet both hold 7 and count as equal, so
    // neither sorts before the other.
    EXPECT_TRUE(live == unresolved);
    EXPECT_FALSE(live < unresolved);
    EXPECT_FALSE(unresolved < live);

    // With unsigned comparison -1 would become the largest value and sort after 1.
    DbObjectId minusOne(-1);
    DbObjectId one(1);
    EXPECT_TRUE(minusOne < one);
    EXPECT_TRUE(one > minusOne);
    EXPECT_TRUE(minusOne != one);
}

TEST(DbObjectIdTest, CopiesOwnTheirStubs) {
    TestDbObject object;
    DbStub stub;
    stub.mId = 9;
    stub.mObject = &object;
    DbObjectId first(&stub);
    DbObjectId copy(first);
    // If the two ids shared one stub, clearing the copy would also clear the first id, and the
    // checks on 9 and the object would fail.
    copy.setNull();
    EXPECT_EQ(first.asIntId(), 9);
    EXPECT_EQ(first.object(), &object);
    EXPECT_TRUE(copy.isNull());

    DbObjectId assigned;
    assigned = first;
    EXPECT_EQ(assigned.asIntId(), 9);
    // The cast yields the address of the stub, so equal numbers at different addresses prove that
    // assignment made a stub of its own.
    EXPECT_NE(static_cast<DbStub*>(assigned), static_cast<DbStub*>(first));
    // Assigning a null stub to an id that already holds one has to clear it rather than keep the
    // old 9.
    assigned = static_cast<const DbStub*>(nullptr);
    EXPECT_TRUE(assigned.isNull());
}

TEST(DbObjectIdTest, IdentifiersWithoutStubStayWithout) {
    EXPECT_EQ(static_cast<DbStub*>(DbObjectId::kNull), nullptr);
    EXPECT_TRUE(DbObjectId::kNull.isNull());
    DbObjectId fromNull(static_cast<const DbStub*>(nullptr));
    EXPECT_EQ(static_cast<DbStub*>(fromNull), nullptr);
    DbObjectId copy(fromNull);
    EXPECT_EQ(static_cast<DbStub*>(copy), nullptr);
    // Clearing an id that has no stub must neither dereference the null pointer nor create a stub.
    copy.setNull();
    EXPECT_EQ(static_cast<DbStub*>(copy), nullptr);
}

TEST(DbObjectIdTest, BinarySearchFindsOnlyIdsThatAreThere) {
    KtArray<RkDbObject*> objects;
    // The range from 0 to 0 is empty, so the answer is -1 before any element is looked at.
    EXPECT_EQ(findIndexById(objects, 0, objects.length(), DbObjectId(4)), -1);

    std::vector<std::unique_ptr<TestDbObject>> owned;
    // The ids are appended in ascending order because a binary search depends on it.
    for (int32_t id : {2, 4, 6}) {
        owned.push_back(std::make_unique<TestDbObject>());
        DbStub stub;
        stub.mId = id;
        stub.mObject = owned.back().get();
        owned.back()->objectId(&stub);
        objects.append(owned.back().get());
    }
    struct Case {
        int32_t id;
        int32_t expected;
    };
    // The three misses lie below the first id, between two ids and above the last one, so the
    // search has to end properly on both sides and in a gap.
    for (const Case& c : {Case{2, 0}, Case{4, 1}, Case{6, 2}, Case{1, -1}, Case{5, -1}, Case{7, -1}}) {
        EXPECT_EQ(findIndexById(objects, 0, objects.length(), DbObjectId(c.id)), c.expected) << c.id;
    }
}

// ---- Colours --------------------------------------------------------------

TEST(HvDbCmColorTest, BytesAndIndexStayInStep) {
    struct Case {
        uint8_t r, g, b;
        uint16_t index;
        std::wstring name;
    };
    // The expected name depends on the index: 0 to 7 give a colour word, a later palette index
    // gives its digits, and 260, used when no palette entry matches, gives the bytes as in
    // (1,2,3).
    const Case cases[] = {
        {0, 0, 0, 0, L"黑"},       {255, 0, 0, 1, L"红"},  {255, 255, 0, 2, L"黄"},     {0, 255, 0, 3, L"绿"},
        {0, 255, 255, 4, L"青"},   {0, 0, 255, 5, L"蓝"},  {255, 0, 255, 6, L"洋红"},   {255, 255, 255, 7, L"白"},
        {162, 162, 162, 8, L"8"},  {1, 2, 3, 260, L"(1,2,3)"}, {255, 100, 0, 260, L"(255,100,0)"}, {93, 93, 93, 250, L"250"}, {252, 252, 252, 254, L"254"},
    };
    for (const Case& c : cases) {
        HvDbCmColor colour;
        colour.SetRGB(c.r, c.g, c.b);
        EXPECT_EQ(colour.ColorIndex(), c.index);
        EXPECT_EQ(std::wstring(colour.colorNameForDisplay()), c.name);
    }
}

// Every palette colour, set by its bytes, takes the first index of the
// palette that holds that colour; colours next to them hold none.
TEST(HvDbCmColorTest, EveryPaletteColourFindsItsFirstIndex) {
    struct Rgb {
        uint8_t r, g, b;
        bool operator==(const Rgb&) const = default;
    };
    // The palette is read back through SetColorIndex, so the test needs no second copy of the
    // table.
    std::vector<Rgb> palette;
    for (uint16_t i = 0; i < 256; ++i) {
        HvDbCmColor entry;
        entry.SetColorIndex(i);
        palette.push_back({entry.red(), entry.green(), entry.blue()});
    }
    for (uint16_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // Several entries can hold the same colour, and std::find stops at the first. Index 10 is
        // (255,0,0), as is index 1, so for i = 10 the expected index is at most 1.
        const auto first = std::find(palette.begin(), palette.end(), palette[i]) - palette.begin();
        HvDbCmColor colour;
        colour.SetRGB(palette[i].r, palette[i].g, palette[i].b);
        EXPECT_EQ(colour.ColorIndex(), first);
        // One step off in blue: in the palette only when some entry is that colour.
        const Rgb near{palette[i].r, palette[i].g, uint8_t(palette[i].b ^ 1)};
        // Flipping the lowest bit keeps blue within a byte, 255 becoming 254 and 0 becoming 1. A
        // search without a match ends at position 256, which stands for the expected index 260.
        const auto nearIndex = std::find(palette.begin(), palette.end(), near) - palette.begin();
        colour.SetRGB(near.r, near.g, near.b);
        EXPECT_EQ(colour.ColorIndex(), nearIndex == 256 ? 260 : nearIndex);
    }
}

TEST(HvDbCmColorTest, IndexSetsBytesFromThePalette) {
    HvDbCmColor colour;
    colour.SetColorIndex(10);
    // The index stays 10 although the same red is also found at 1: setting by index keeps the
    // number given, while setting by bytes searches for it.
    EXPECT_EQ(colour.ColorIndex(), 10);
    EXPECT_EQ(colour.red(), 255);
    EXPECT_EQ(colour.green(), 0);
    EXPECT_EQ(colour.blue(), 0);

    // 256 lies just past the palette, yet it has a name of its own, and its bytes read as white.
    colour.SetColorIndex(256);
    EXPECT_EQ(std::wstring(colour.colorNameForDisplay()), L"ByLayer");
    EXPECT_EQ(colour.red(), 255);
    EXPECT_EQ(colour.green(), 255);
    EXPECT_EQ(colour.blue(), 255);

    // An index with neither palette entry nor special name is still accepted, and its name is
    // simply its digits.
    colour.SetColorIndex(300);
    EXPECT_EQ(std::wstring(colour.colorNameForDisplay()), L"300");
    EXPECT_EQ(colour.blue(), 255);

    colour.SetColorIndex(173);
    EXPECT_EQ(colour.red(), 161);
    EXPECT_EQ(colour.green(), 161);
    EXPECT_EQ(colour.blue(), 237);
}

TEST(HvDbCmColorTest, EqualityIgnoresTheIndex) {
    HvDbCmColor byIndex;
    byIndex.SetColorIndex(10);
    HvDbCmColor byBytes(255, 0, 0);
    EXPECT_EQ(byBytes.ColorIndex(), 1);
    // The indexes are 10 and 1, but the bytes agree, so the colours are equal.
    EXPECT_TRUE(byIndex == byBytes);
    // Red sits in the lowest byte, then green, then blue: 0x00030201 unpacks to 1, 2, 3.
    uint32_t rgb = 0x00030201;
    HvDbCmColor packed(rgb);
    EXPECT_EQ(packed.red(), 1);
    EXPECT_EQ(packed.green(), 2);
    EXPECT_EQ(packed.blue(), 3);
    EXPECT_TRUE(packed != byBytes);
}

TEST(HvDbCmColorTest, FiledRecordIs31BytesAndReadsBack) {
    HvDbCmColor colour(1, 2, 3);
    colour.colorNameForDisplay();
    RkDbFileMemFiler filer;
    EXPECT_EQ(colour.fileOutFields(&filer), Vand::eOk);
    ByteBuilder expected;
    // Seven bytes come before the name: one leading byte, red, green, blue, a 16-bit index and one
    // flag byte. Twelve 16-bit name units follow, so the size is 7 + 24 = 31.
    expected.u8(1).u8(1).u8(2).u8(3).u16(260).u8(0);
    for (char16_t unit : std::u16string(u"(1,2,3)")) expected.u16(unit);
    // The name (1,2,3) takes seven units, and five zero units fill the field up to twelve.
    for (int i = 7; i < 12; ++i) expected.u16(0);
    EXPECT_EQ(contentOf(filer), expected.bytes());
    ASSERT_EQ(contentOf(filer).size(), 31u);

    // Writing left the position at the end, so it goes back to the start before the record is
    // read.
    filer.seek(0, 0);
    HvDbCmColor read;
    EXPECT_EQ(read.fileInFields(&filer), Vand::eOk);
    EXPECT_EQ(read.ColorIndex(), 260);
    EXPECT_TRUE(read == colour);
    EXPECT_EQ(std::wstring(read.colorNameForDisplay()), L"(1,2,3)");

    // A truncated record fails the filer and is not taken as a name.
    RkDbFileMemFiler shortFiler;
    // Ten bytes hold the seven leading ones and one and a half name units, so the cut falls inside
    // the name.
    std::vector<uint8_t> truncated(expected.bytes().begin(), expected.bytes().begin() + 10);
    shortFiler.loadMemFile(truncated.data(), truncated.size());
    HvDbCmColor partial;
    EXPECT_EQ(partial.fileInFields(&shortFiler), Vand::eInvalidInput);
}

// A colour record cut anywhere fails the filer; the values before the cut are
// taken, those after it keep what the colour held.
TEST(HvDbCmColorTest, ARecordCutAnywhereKeepsTheValuesBeforeTheCut) {
    ByteBuilder filed;
    // These values all differ from those of the colour read into, so each field that is taken over
    // shows in the checks.
    filed.u8(1).u8(255).u8(0).u8(0).u16(1).u8(1);
    for (int i = 0; i < 12; ++i) filed.u16(0);
    ASSERT_EQ(filed.bytes().size(), 31u);
    struct Case {
        size_t bytes;
        uint8_t red, green, blue;
        uint16_t index;
        bool available;
    };
    // The colour read into starts as (1,2,3), index 260, not available.
    const Case cases[] = {
        {0, 1, 2, 3, 260, false},   {1, 1, 2, 3, 260, false},  {2, 255, 2, 3, 260, false},
        {3, 255, 0, 3, 260, false}, {4, 255, 0, 0, 260, false}, {6, 255, 0, 0, 1, false},
        {7, 255, 0, 0, 1, true},    {30, 255, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        RkDbFileMemFiler filer;
        filer.loadMemFile(filed.bytes().data(), c.bytes);
        HvDbCmColor colour(1, 2, 3);
        EXPECT_EQ(colour.fileInFields(&filer), Vand::eInvalidInput);
        EXPECT_EQ(colour.red(), c.red);
        EXPECT_EQ(colour.green(), c.green);
        EXPECT_EQ(colour.blue(), c.blue);
        EXPECT_EQ(colour.ColorIndex(), c.index);
        EXPECT_EQ(colour.IsAvailColor(), c.available);
    }
    RkDbFileMemFiler whole;
    whole.loadMemFile(filed.bytes().data(), filed.bytes().size());
    HvDbCmColor colour(1, 2, 3);
    EXPECT_EQ(colour.fileInFields(&whole), Vand::eOk);
    EXPECT_EQ(colour.red(), 255);
    EXPECT_EQ(colour.green(), 0);
    EXPECT_EQ(colour.blue(), 0);
    EXPECT_EQ(colour.ColorIndex(), 1);
    EXPECT_TRUE(colour.IsAvailColor());
    // The name field is consumed in full even though its units are all zero, which leaves the
    // filer at the start of whatever follows.
    EXPECT_EQ(whole.remainingBytes(), 0);
}

// ---- Extents and 2-D points -------------------------------------------------

static void expectPoint(const RkGePoint& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

TEST(RkDbExtentsTest, AddPointKeepsTheCentreUntilAddExt) {
    RkDbExtents extents;
    // A default box runs from (0,0,0) to (1,1,1), hence the centre at one half.
    expectPoint(extents.mcenter(), 0.5, 0.5, 0.5);
    extents.addPoint(RkGePoint(2, 3, 4));
    expectPoint(extents.minPoint(), 0, 0, 0);
    expectPoint(extents.maxPoint(), 2, 3, 4);
    // addPoint moves the bounds but not the stored centre, so mcenter is out of date until addExt
    // has run.
    expectPoint(extents.mcenter(), 0.5, 0.5, 0.5);
    // The added unit box already lies inside (0,0,0) to (2,3,4), so the bounds stay and the call
    // serves to recompute the centre.
    extents.addExt(RkDbExtents());
    expectPoint(extents.mcenter(), 1, 1.5, 2);
}

TEST(RkDbExtentsTest, BelowTheMinimumMovesOnlyTheMinimum) {
    RkDbExtents inverted;
    // The error does not stop the points from being stored: the box now has minimum x 5 above
    // maximum x 1.
    EXPECT_EQ(inverted.set(RkGePoint(5, 0, 0), RkGePoint(1, 1, 1)), Vand::eInvalidInput);
    EXPECT_FALSE(inverted.isValidExtends());
    // On x, 3 is below the minimum 5 and also above the maximum 1, but just the minimum moves. On
    // y and z, 0.5 lies between the bounds and changes nothing.
    inverted.addPoint(RkGePoint(3, 0.5, 0.5));
    expectPoint(inverted.minPoint(), 3, 0, 0);
    expectPoint(inverted.maxPoint(), 1, 1, 1);
}

TEST(RkDbExtentsTest, CompareCountsTouchingAsMeeting) {
    RkDbExtents unit;
    // The boxes share the single corner (1,1,1), and that is enough to meet.
    EXPECT_EQ(unit.compare(RkDbExtents(RkGePoint(1, 1, 1), RkGePoint(2, 2, 2))), Vand::eBoxesMeet);
    EXPECT_EQ(unit.compare(RkDbExtents(RkGePoint(1.5, 0, 0), RkGePoint(2, 1, 1))), Vand::eBoxesApart);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each ordered comparison with NaN is false, so a test that merely looked for a gap would
    // report a meeting here; the answer must be apart.
    EXPECT_EQ(unit.compare(RkDbExtents(RkGePoint(nan, 0, 0), RkGePoint(1, 1, 1))), Vand::eBoxesApart);
}

TEST(RkDbExtentsTest, ValidityAndSet) {
    RkDbExtents extents;
    EXPECT_TRUE(extents.isValidExtends());
    // A box shrunk to one point is valid, since equal bounds are allowed.
    EXPECT_EQ(extents.set(RkGePoint(1, 1, 1), RkGePoint(1, 1, 1)), Vand::eOk);
    EXPECT_TRUE(extents.isValidExtends());
    expectPoint(extents.mcenter(), 1, 1, 1);
    RkDbExtents copy(extents);
    expectPoint(copy.mcenter(), 1, 1, 1);
}

TEST(RkGePoint2dTest, DivisionByZeroGivesInfinities) {
    RkGePoint2d point(1, -1);
    // Under IEEE arithmetic 1 / 0.0 is plus infinity and -1 / 0.0 is minus infinity, so the sign
    // of each coordinate survives.
    RkGePoint2d divided = point / 0.0;
    EXPECT_TRUE(std::isinf(divided.x) && divided.x > 0);
    EXPECT_TRUE(std::isinf(divided.y) && divided.y < 0);
    point *= 2;
    EXPECT_DOUBLE_EQ(point[0u], 2);
    EXPECT_DOUBLE_EQ(point[1u], -2);
}
