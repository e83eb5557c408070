/*
 * Checks how a time axis guards its action list, first through in-memory edits where the action
 * count and the list length agree, then through filed records where the two differ. The second
 * test builds its records with RecordBytes, reads them in with fileInBytes and compares what
 * filedBytes gives back, so a count that disagrees with the list has to survive reading, editing
 * and writing.
 */
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvTimeAxis.h"

#include <gtest/gtest.h>

namespace {

HvAction* namedAction(const wchar_t* name) {
    auto* action = new HvAction();
    action->SetName(name);
    return action;
}

std::vector<std::wstring> actionNames(const HvTimeAxis& axis) {
    std::vector<std::wstring> names;
    for (int i = 0; i < axis.GetSize(); ++i) {
        const HvAction* action = axis.GetAction(i);
        names.push_back(action ? action->GetName() : L"<none>");
    }
    return names;
}

TEST(TimeAxisActionsTest, IndicesAreCheckedAgainstTheActionCount) {
    HvTimeAxis axis;
    EXPECT_FALSE(axis.Insert(nullptr));
    axis.Insert(namedAction(L"a"));
    axis.Insert(namedAction(L"b"));
    HvAction* refused = namedAction(L"x");
    EXPECT_FALSE(axis.InsertAt(refused, 2)) << "appending is Insert's job";
    EXPECT_FALSE(axis.InsertAt(refused, -1));
    // The same action is offered a third time: a refused InsertAt leaves it with the caller,
    // unchanged and usable.
    EXPECT_TRUE(axis.InsertAt(refused, 1));
    EXPECT_EQ(actionNames(axis), (std::vector<std::wstring>{L"a", L"x", L"b"}));
    EXPECT_EQ(axis.ActionCount(), 3);

    EXPECT_TRUE(axis.Remove(1));
    EXPECT_EQ(axis.GetSize(), 2);
    EXPECT_EQ(axis.GetAction(2), nullptr);
    EXPECT_FALSE(axis.Remove(2));

    // Index 5 lies outside the two actions, so the order must stay as it was.
    axis.Swap(0, 5);
    EXPECT_EQ(actionNames(axis), (std::vector<std::wstring>{L"a", L"b"}));
    axis.Swap(0, 1);
    EXPECT_EQ(actionNames(axis), (std::vector<std::wstring>{L"b", L"a"}));

    HvTimeAxis other;
    HvAction* foreign = namedAction(L"f");
    other.Insert(foreign);
    EXPECT_FALSE(axis.Remove(foreign));
    EXPECT_EQ(axis.ActionCount(), 2);
    EXPECT_TRUE(other.Remove(foreign));
    EXPECT_EQ(other.ActionCount(), 0);
    // Removal by pointer leaves the action alive and hands it back, so the test deletes it.
    delete foreign;

    EXPECT_FALSE(axis.BindActionDefault(idArray({}), 4));
    EXPECT_TRUE(axis.RemoveAll());
    EXPECT_EQ(axis.GetSize(), 0);
    EXPECT_EQ(axis.ActionCount(), 0);
}

TEST(TimeAxisActionsTest, ARecordedCountUnlikeTheListLengthIsKept) {
    // Writes the count and the list length as separate numbers, so that they can contradict each
    // other.
    auto record = [](int32_t count, int listLength) {
        RecordBytes bytes;
        bytes.start(u"TimeAxis").i32(count).flag(true).flag(false).str(u"axis").i32(listLength);
        for (int i = 0; i < listLength; ++i)
            bytes.start(u"Action").flag(false).flag(false).flag(true).str(u"act").i32(0).i32(0);
        return bytes.bytes();
    };

    HvTimeAxis more;
    ASSERT_EQ(fileInBytes(more, record(5, 1)), Vand::eOk);
    EXPECT_EQ(more.ActionCount(), 5);
    EXPECT_EQ(more.GetSize(), 1);
    EXPECT_TRUE(more.IsCurrent());
    EXPECT_STREQ(more.GetName(), L"axis");
    EXPECT_NE(more.GetAction(0), nullptr);
    EXPECT_EQ(more.GetAction(1), nullptr) << "inside the count, outside the list";
    EXPECT_FALSE(more.Remove(3));
    HvAction* extra = namedAction(L"extra");
    EXPECT_FALSE(more.InsertAt(extra, 3)) << "inside the count, past the list";
    EXPECT_TRUE(more.InsertAt(extra, 1));
    EXPECT_EQ(more.ActionCount(), 6);
    EXPECT_EQ(more.GetSize(), 2);
    // Compares the first 32 bytes: 2 of version, 8 of text length, 18 for "TimeAxis" with its NUL
    // and 4 of count. The rest differs, because the inserted action has another name than the
    // recorded ones.
    EXPECT_EQ(filedBytes(more).substr(0, 2 + 8 + 18 + 4), record(6, 2).substr(0, 2 + 8 + 18 + 4));

    HvTimeAxis fewer;
    ASSERT_EQ(fileInBytes(fewer, record(0, 2)), Vand::eOk);
    EXPECT_EQ(fewer.GetSize(), 2);
    EXPECT_EQ(fewer.GetAction(0), nullptr) << "the count from the file decides";
    EXPECT_EQ(filedBytes(fewer), record(0, 2));

    HvTimeAxis newer;
    // Nothing follows the type text, so the version has to be refused before the missing fields
    // are read.
    EXPECT_EQ(fileInBytes(newer, RecordBytes().start(u"TimeAxis", 2).bytes()), Vand::eNewerVersion);
}

}  // namespace
