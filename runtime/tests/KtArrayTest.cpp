/*
 * Pins down how KtArray grows, shrinks, copies and copes with missing memory. Capacity matters as
 * much as content here, since most tests check physicalLength beside the elements. Plain numbers
 * and points cover the growth rule, strings cover elements that own memory, and LimitedArray
 * covers storage that cannot be made. The limit it obeys is the global gLimit, so a test that
 * lowers it must raise it again.
 */
#include "runtime/KtArray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 32-byte value with a non-trivial default, like a point (x, y, z, w = 1).
struct Point4 {
    double x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Point4& other) const { return x == other.x && y == other.y && z == other.z; }
};
// The size matters to PointsGrowIn2048Steps: 2048 points of 32 bytes are exactly 64 KiB.
static_assert(sizeof(Point4) == 32);

// An element that owns memory, for the object-copy policy.
using Text = std::string;
using TextArray = KtArray<Text, KtArrayObjectCopyReallocator<Text>>;

// The memory-copy policy, except that storage of more than `gLimit` elements cannot be made: how a list
// behaves when the system has no more memory for it.
int32_t gLimit = INT32_MAX;
struct LimitedReallocator : KtArrayMemCopyReallocator<int> {
    // This hides the inherited allocate, and a null result is how the policy reports that there is
    // no storage. The rest of the policy is inherited unchanged.
    static int* allocate(int32_t count) {
        return count > gLimit ? nullptr : KtArrayMemCopyReallocator<int>::allocate(count);
    }
};
using LimitedArray = KtArray<int, LimitedReallocator>;

}  // namespace

TEST(KtArray, IntegersGrowByGrowthLengthThenDoubleUpTo64KiBSteps) {
    KtArray<int> array;
    EXPECT_EQ(array.physicalLength(), 0);
    // append returns the index of the new element, so the first one gives 0.
    EXPECT_EQ(array.append(7), 0);
    EXPECT_EQ(array.physicalLength(), 8);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(array.append(i), i);
    EXPECT_EQ(array.physicalLength(), 8);
    array.append(8);  // the ninth
    EXPECT_EQ(array.physicalLength(), 16);

    // Capacities seen while appending up to 40000 elements.
    std::vector<int> capacities{array.physicalLength()};
    while (array.length() < 40000) {
        array.append(array.length());
        if (array.physicalLength() != capacities.back()) capacities.push_back(array.physicalLength());
    }
    // Capacity doubles until a step reaches 64 KiB, which is 16384 ints of 4 bytes. So 16384 still
    // becomes 32768, but the next step adds 16384 again and gives 49152.
    std::vector<int> expected{16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 49152};
    EXPECT_EQ(capacities, expected);
    EXPECT_EQ(array.at(0), 7);
    EXPECT_EQ(array.at(39999), 39999);
}

TEST(KtArray, PointsGrowIn2048Steps) {
    // The growth length of 2048 and the 64 KiB step agree for this type, so capacity goes from
    // 2048 to 4096 to 6144 rather than on to 8192.
    KtArray<Point4> points(2048);
    for (int i = 0; i < 2048; ++i) points.append(Point4{double(i), 0, 0, 1});
    EXPECT_EQ(points.physicalLength(), 2048);
    points.append(Point4{});
    EXPECT_EQ(points.physicalLength(), 4096);
    while (points.length() < 4097) points.append(Point4{});
    EXPECT_EQ(points.physicalLength(), 6144);
    EXPECT_EQ(points.at(100).x, 100.0);
}

TEST(KtArray, FreshStorageDefaultConstructsClassElements) {
    KtArray<Point4> points;
    points.setLength(3);
    // A w of 1 shows that the default constructor ran; storage filled with zeros would give 0.
    EXPECT_EQ(points.at(2).w, 1.0);
    TextArray texts;
    texts.setLength(2);
    EXPECT_TRUE(texts.at(1).empty());
}

TEST(KtArray, SetLengthAndSetCapacityRules) {
    KtArray<int> array;
    array.setLength(100);
    // The wanted length exceeds one growth step of 8, so the storage is made exactly that long.
    // Shorter lengths afterwards keep it, and a negative length counts as 0.
    EXPECT_EQ(array.physicalLength(), 100);
    EXPECT_EQ(array.length(), 100);
    array.setLength(5);
    EXPECT_EQ(array.physicalLength(), 100);
    EXPECT_EQ(array.length(), 5);
    array.setLength(-3);
    EXPECT_EQ(array.length(), 0);

    // Growing through setLength takes the step from the physical length.
    KtArray<int> grown(10);
    grown.setLength(11);
    // One element too many for 10 adds a step of 10, the old capacity, since that is more than the
    // growth length of 8.
    EXPECT_EQ(grown.physicalLength(), 20);

    KtArray<int> five;
    for (int i = 0; i < 5; ++i) five.append(i * 10);
    // A capacity below the length cuts the elements off: five become two. By contrast, removeAll
    // further down keeps the storage.
    five.setCapacity(2);
    EXPECT_EQ(five.physicalLength(), 2);
    ASSERT_EQ(five.length(), 2);
    EXPECT_EQ(five.at(1), 10);
    five.setCapacity(0);
    EXPECT_EQ(five.length(), 0);
    EXPECT_EQ(five.physicalLength(), 0);

    five.append(1);
    five.removeAll();
    EXPECT_TRUE(five.isEmpty());
    EXPECT_EQ(five.physicalLength(), 8);
}

TEST(KtArray, InsertRemoveAndFind) {
    KtArray<int> array;
    for (int v : {1, 2, 4}) array.append(v);
    array.insertAt(2, 3);
    array.insertAt(0, 0);
    ASSERT_EQ(array.length(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(array.at(i), i);
    EXPECT_EQ(array.find(3), 3);
    EXPECT_EQ(array.find(9), -1);

    array.removeAt(4);  // the last: nothing moves
    array.removeAt(0);
    ASSERT_EQ(array.length(), 3);
    EXPECT_EQ(array.at(0), 1);
    EXPECT_EQ(array.at(2), 3);

    // Inserting an element of the array itself while it grows is safe.
    KtArray<int> full(2);
    full.append(5);
    full.append(6);
    // The storage is full, so it must be replaced while the argument still refers to an element in
    // the old one. The result is 6, 5, 6.
    full.insertAt(0, full.at(1));
    EXPECT_EQ(full.at(0), 6);
    EXPECT_EQ(full.at(2), 6);
}

TEST(KtArray, AssignmentKeepsOwnStorageAndGrowthLength) {
    KtArray<int> source;
    for (int v : {1, 2, 3}) source.append(v);
    KtArray<int> target(10, 4);
    target = source;
    EXPECT_EQ(target.physicalLength(), 10);
    EXPECT_EQ(target.growLength(), 4);
    ASSERT_EQ(target.length(), 3);
    EXPECT_EQ(target.at(2), 3);

    KtArray<int> small(1, 4);
    small = source;
    // Assignment makes room for exactly the three elements, not for the 1 + 4 that a growth step
    // would give.
    EXPECT_EQ(small.physicalLength(), 3);
    EXPECT_EQ(small.growLength(), 4);

    KtArray<int> copy(source);
    EXPECT_EQ(copy.physicalLength(), source.physicalLength());
    EXPECT_EQ(copy.growLength(), 8);
    EXPECT_EQ(copy.at(1), 2);
}

TEST(KtArray, AppendArrayGrowsToExactlyTheSum) {
    KtArray<int> a;
    KtArray<int> b;
    for (int i = 0; i < 8; ++i) a.append(i);
    for (int i = 0; i < 3; ++i) b.append(100 + i);
    a.append(b);
    // Eight and three elements give 11, where appending one by one would have doubled the capacity
    // to 16.
    EXPECT_EQ(a.physicalLength(), 11);
    EXPECT_EQ(a.length(), 11);
    EXPECT_EQ(a.at(10), 102);
    a.append(KtArray<int>());
    EXPECT_EQ(a.length(), 11);
    // Appending an array to itself must take the 11 elements present at the start, although the
    // length changes on the way.
    a.append(a);
    EXPECT_EQ(a.length(), 22);
    EXPECT_EQ(a.at(21), 102);
}

TEST(KtArray, ObjectCopyPolicyCopiesOwnedElements) {
    TextArray texts;
    for (int i = 0; i < 20; ++i) texts.append("text number " + std::to_string(i));
    // The order becomes 0, 19, 1, 2 and so on; removing the first leaves 19 in front, so each
    // number from 1 on again stands at its own index.
    texts.insertAt(1, texts.at(19));
    texts.removeAt(0);
    EXPECT_EQ(texts.at(0), "text number 19");
    EXPECT_EQ(texts.at(1), "text number 1");
    TextArray copy;
    copy = texts;
    // The change must not show in the copy, which proves that the strings were copied and not
    // shared.
    texts.setAt(0, "changed");
    EXPECT_EQ(copy.at(0), "text number 19");
    EXPECT_EQ(copy.find("text number 5"), 5);
    copy.setCapacity(3);
    EXPECT_EQ(copy.length(), 3);
    EXPECT_EQ(copy.at(2), "text number 2");
}

TEST(KtArray, StorageThatCannotBeMadeKeepsTheElements) {
    LimitedArray array;
    // Growth from 8 to 16 still fits under the limit. The seventeenth element would need 32, which
    // is refused.
    gLimit = 16;
    for (int i = 0; i < 16; ++i) ASSERT_EQ(array.append(i * 3), i);
    ASSERT_EQ(array.physicalLength(), 16);

    // Each way of growing fails alike: the elements and their storage stay as they were.
    EXPECT_EQ(array.append(99), -1);
    EXPECT_FALSE(array.insertAt(0, 99));
    array.setCapacity(64);
    array.setLength(40);
    LimitedArray more;
    more.append(5);
    // The other array holds one element, so 17 would be needed, one more than the limit allows.
    array.append(more);
    EXPECT_EQ(array.physicalLength(), 16);
    ASSERT_EQ(array.length(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(array.at(i), i * 3) << i;

    // Once storage can be had again, growth goes on from the same elements.
    gLimit = INT32_MAX;
    EXPECT_EQ(array.append(99), 16);
    EXPECT_EQ(array.at(15), 45);
    EXPECT_EQ(array.physicalLength(), 32);
}
