/*
 * Pins down helpers that split delimited text, copy it into fixed buffers, stamp the time, insert
 * into sorted lists, sort, and read the clipboard. Several tests run a table of inputs through one
 * function and compare both the returned number and the resulting list. The clipboard test needs a
 * running application first.
 */
#include "drawing/TextLists.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/UiApplication.h"

#include <gtest/gtest.h>


using namespace drawing;
using Texts = std::vector<std::string>;

TEST(TextLists, SplitCommaListTable) {
    struct Case {
        std::string text;
        Texts pieces;
    } cases[] = {
        {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b"}}, {"", {}},        {"1", {"1"}},
        {",", {""}},              {"x,y", {"x", "y"}},  {"汉,字", {"汉", "字"}},
    };
    for (const Case& c : cases) {
        // The seeded element shows that pieces are appended and that the result is the size of the
        // whole list: "a,,b" yields three pieces and returns 4.
        Texts out{"kept"};
        EXPECT_EQ(SplitCommaList(c.text, &out), int(c.pieces.size() + 1)) << c.text;
        out.erase(out.begin());
        EXPECT_EQ(out, c.pieces) << c.text;
    }
    // An item that is no number still takes its place as 0, while the trailing comma adds nothing.
    std::vector<int> numbers;
    EXPECT_EQ(SplitCommaIntList("3,x,-7,", &numbers), 3);
    EXPECT_EQ(numbers, (std::vector<int>{3, 0, -7}));
}

TEST(TextLists, SplitStringTable) {
    struct Case {
        const char* text;
        const char* separator;
        Texts plain;
        Texts trimmed;
    } cases[] = {
        {"  a, b ,c", ",", {"  a", " b ", "c"}, {"  a", "b ", "c"}},
        {"", ",", {""}, {""}},
        {"a;;", ";;", {"a", ""}, {"a", ""}},
        {"  lone", ",", {"  lone"}, {"lone"}},
        {"x\t;;\ty", ";;", {"x\t", "\ty"}, {"x\t", "y"}},
        {"abc", "", {"abc"}, {"abc"}},
    };
    for (const Case& c : cases) {
        Texts plain, trimmed;
        EXPECT_EQ(SplitString(c.text, &plain, c.separator), int(c.plain.size()));
        EXPECT_EQ(plain, c.plain) << c.text;
        EXPECT_EQ(SplitStringTrimmed(c.text, &trimmed, c.separator), int(c.trimmed.size()));
        EXPECT_EQ(trimmed, c.trimmed) << c.text;
    }
    EXPECT_EQ(TrimLeadingBlanks(" \t x "), "x ");
    EXPECT_EQ(TrimLeadingBlanks(" \t "), "");
}

TEST(TextLists, CopyTextOutStaysInsideTheTarget) {
    char target[6] = "zzzzz";
    CopyTextOut("abcdefgh", target, 4);
    EXPECT_STREQ(target, "abc");
    // Five bytes hold the letter, one whole Chinese character and the terminator; the second
    // character is left out entirely.
    CopyTextOut("a汉字", target, 5);
    EXPECT_STREQ(target, "a汉");
    CopyTextOut("ab", target, 6);
    EXPECT_STREQ(target, "ab");
    CopyTextOut("ab", nullptr, 6);
    CopyTextOut("ab", target, 0);
    EXPECT_STREQ(target, "ab");
}

TEST(TextLists, TimestampHasTheFixedForm) {
    std::string stamp = NowTimestampText();
    // Must stop the test on failure, because the loop indexes a 19-character pattern with the
    // stamp's own length.
    ASSERT_EQ(stamp.size(), 19u);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        char expected = "dddd-dd-dd dd:dd:dd"[i];
        if (expected == 'd')
            EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
        else
            EXPECT_EQ(stamp[i], expected) << stamp;
    }
}

TEST(TextLists, SortedUniqueInsertion) {
    std::vector<float> values{1.0f, 2.0f, 4.0f};
    EXPECT_EQ(AddSortedUniqueFloat(&values, 3.0f, false, 0.01f), 1);
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4}));
    // 3.005 lies within 0.01 of the stored 3, so it counts as a duplicate and 0 is returned.
    EXPECT_EQ(AddSortedUniqueFloat(&values, 3.005f, false, 0.01f), 0);
    EXPECT_EQ(AddSortedUniqueFloat(&values, 9.0f, false, 0.01f), 1);
    EXPECT_EQ(values.back(), 9.0f);

    std::vector<float> down{4.0f, 2.0f};
    EXPECT_EQ(AddSortedUniqueFloat(&down, 3.0f, true, 0.01f), 1);
    EXPECT_EQ(AddSortedUniqueFloat(&down, 0.0f, true, 0.01f), 1);
    EXPECT_EQ(down, (std::vector<float>{4, 3, 2, 0}));

    std::vector<int> ints{1, 3};
    EXPECT_EQ(AddSortedUniqueInt(&ints, 2, false, 0.5f), 1);
    EXPECT_EQ(AddSortedUniqueInt(&ints, 2, false, 0.5f), 0);
    EXPECT_EQ(AddSortedUniqueInt(&ints, 2, false, 0.0f), 1);  // tolerance 0 never rejects
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 2, 3}));
}

namespace {

struct Record {
    int key;
    int order;
};

// Positive means a belongs after b. Equal keys give 0, so they must keep their input order, which
// `order` records.
int keyAfter(const Record* a, const Record* b) { return a->key > b->key; }

}  // namespace

TEST(TextLists, MergeSortIsStable) {
    std::vector<int> ints{3, 1, 2, 1};
    EXPECT_EQ(SortIntArray(&ints), 0);
    EXPECT_EQ(ints, (std::vector<int>{1, 1, 2, 3}));

    int descending[] = {1, 5, 3, 5, 0};
    MergeSortInts(descending, 5, [](int a, int b) { return a < b ? 1 : 0; });
    EXPECT_EQ(std::vector<int>(descending, descending + 5), (std::vector<int>{5, 5, 3, 1, 0}));

    // The pointers refer to elements of this vector, so it must not grow while they are in use.
    std::vector<Record> records{{2, 0}, {1, 1}, {2, 2}, {1, 3}, {0, 4}, {2, 5}};
    std::vector<Record*> pointers;
    for (Record& record : records) pointers.push_back(&record);
    EXPECT_EQ(SortPtrArray(&pointers, keyAfter), 0);
    std::vector<int> orders;
    for (Record* record : pointers) orders.push_back(record->order);
    EXPECT_EQ(orders, (std::vector<int>{4, 1, 3, 0, 2, 5}));
}

TEST(TextLists, ClipboardTextIsCutTo4999Bytes) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    std::string out;
    platform::ui::setClipboardText(std::wstring(6000, L'c'));
    EXPECT_EQ(GetClipboardText(&out), 1);
    EXPECT_EQ(out, std::string(4999, 'c'));
    // A shorter second text shows that the output string is replaced, not appended to.
    platform::ui::setClipboardText(L"剪贴");
    EXPECT_EQ(GetClipboardText(&out), 1);
    EXPECT_EQ(out, "剪贴");
}
