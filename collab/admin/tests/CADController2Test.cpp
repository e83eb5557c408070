// The directory controller binding against the test controllers, its error
// texts and the text splitting of the listing.

#include "AdminPagesFixture.h"

#include "collab/admin/CADController2.h"

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// A folder whose controller library is the test controller `module`.
class ControllerFolder {
public:
    // The link carries the file name the controller looks for, so a test picks the library's
    // behaviour by module name alone. The object must outlive the controller's loading, as
    // m_folder holds the link.
    explicit ControllerFolder(const std::string& module) {
        teamadmintest::LinkTestModule(m_folder.path(), module, CADController2::LibraryFileName());
    }
    const std::filesystem::path& path() const { return m_folder.path(); }

private:
    TestFolder m_folder;
};

// Covers the normal listing: how lines become accounts and names, and what happens when the
// library reports more text than the buffer holds.
TEST(CADController2, ListsTheAccountsOfADomainWithTheirDisplayNames) {
    const ControllerFolder folder("TestAdControllerListing");
    CADController2 controller(folder.path());
    ASSERT_TRUE(controller.IsLoaded());
    ASSERT_TRUE(controller.HasListADUser());
    // The stale entries show that a listing replaces the contents of both vectors and does not
    // append to them.
    std::vector<std::string> accounts{"stale"};
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(controller.ListDomainUsers("corp", "*", accounts, names), 1);
    EXPECT_THAT(accounts, ElementsAre("alice", "bob", "carol")) << "the empty line is left out";
    // Bob's missing name still takes a place, so that both vectors keep the same length and index
    // 1 means Bob in each.
    EXPECT_THAT(names, ElementsAre("Alice Li", "", "Carol")) << "a line without a comma has no display name";

    EXPECT_EQ(controller.ListDomainUsers("grow", "*", accounts, names), 1);
    EXPECT_THAT(accounts, ElementsAre("alice", "bob", "carol"))
        << "a length reported beyond the buffer is cut to the buffer";
}

// A library lacking some operations still loads: the ones it has work, and each missing one
// answers 0 by itself.
TEST(CADController2, EachOperationIsLookedUpByNameAndAMissingOneAnswersZero) {
    const ControllerFolder folder("TestAdControllerWithoutList");
    CADController2 controller(folder.path());
    ASSERT_TRUE(controller.IsLoaded());
    char buffer[32] = {};
    // The parameter is a plain char pointer, hence the cast; it holds only as long as the called
    // function does not write to the literal.
    EXPECT_EQ(controller.GetCurUserInfo(const_cast<char*>("ann"), buffer), 7);
    EXPECT_STREQ(buffer, "user:ann");
    EXPECT_FALSE(controller.HasListADUser());
    std::vector<std::string> accounts{"stale"};
    std::vector<std::string> names;
    // The 0 differs from the 1 of a successful listing, and the stale account is dropped even
    // though nothing was called.
    EXPECT_EQ(controller.ListDomainUsers("corp", "*", accounts, names), 0);
    EXPECT_TRUE(accounts.empty());
    EXPECT_EQ(controller.SharePath(ADSharePathRec{}), 0);
    EXPECT_EQ(controller.ListLocalUser(nullptr, 3, nullptr, nullptr), 0);
}

TEST(CADController2, AFailedListingAnswersItsErrorCode) {
    const ControllerFolder folder("TestAdControllerFailing");
    CADController2 controller(folder.path());
    std::vector<std::string> accounts;
    std::vector<std::string> names;
    // An HRESULT whose low 16 bits, 0x054B, are the Win32 code 1355. It comes back unchanged, as a
    // negative number, so callers must compare with 1 and not merely test for non-zero.
    EXPECT_EQ(controller.ListDomainUsers("corp", "*", accounts, names), int32_t(0x8007054Bu));
    EXPECT_TRUE(accounts.empty());
}

TEST(CADController2, WithoutTheLibraryNothingIsLoadedAndEveryOperationAnswersZero) {
    TestFolder empty;
    CADController2 controller(empty.path());
    EXPECT_FALSE(controller.IsLoaded());
    EXPECT_FALSE(controller.LoadError().empty());
    EXPECT_FALSE(controller.HasListADUser());
    char buffer[8] = {};
    EXPECT_EQ(controller.GetCurUserInfo(buffer, buffer), 0);
}

// The folder is a setting of the whole process. An empty path restores the default, which also
// keeps "/elsewhere" from reaching later tests.
TEST(CADController2, TheControllerFolderIsThisLibrarysUnlessSet) {
    const std::filesystem::path own = teamadmin::ControllerFolder();
    EXPECT_EQ(own, platform::programFolder()) << "the test program holds this code";
    teamadmin::SetControllerFolder("/elsewhere");
    EXPECT_EQ(teamadmin::ControllerFolder(), "/elsewhere");
    teamadmin::SetControllerFolder({});
    EXPECT_EQ(teamadmin::ControllerFolder(), own);
}

// Traces the user count: LoadDll loads without counting as a user, two Acquire calls make two
// users, the first Release leaves one and the second frees the library and clears its name.
TEST(PDLL, TheNameIsKeptWhileLoadedAndTheLastUserFreesTheLibrary) {
    const ControllerFolder folder("TestAdControllerListing");
    PDLL dll(folder.path());
    EXPECT_FALSE(dll.Acquire()) << "no name, nothing loaded";
    // A Release without a user must not push the count below zero; otherwise the two Acquire calls
    // further down would not need two Release calls.
    dll.Release();
    const std::string name = CADController2::LibraryFileName();
    EXPECT_TRUE(dll.LoadDll(&name));
    EXPECT_FALSE(dll.SetDllName("other.so")) << "refused while loaded";
    EXPECT_EQ(dll.DllName(), name);
    EXPECT_TRUE(dll.Acquire());
    EXPECT_TRUE(dll.Acquire());
    dll.Release();
    EXPECT_TRUE(dll.IsLoaded()) << "one user is left";
    dll.Release();
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_TRUE(dll.DllName().empty());
    const std::string outside = "../" + name;
    EXPECT_FALSE(dll.LoadDll(&outside)) << "only a plain file name inside the folder loads";
}

// The text is chosen by the Win32 code, taken directly or from the low 16 bits of an HRESULT of
// facility 7, while the number in brackets is the code as passed in. 0x80040000 | 1355 has the
// same low bits but facility 4, so it stays unknown.
TEST(FormatNetError, KnownCodesGiveTheirTextOthersAnUnknownNotice) {
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {1355, "指定的域不存在，或无法联系。(1355)"},
        {int32_t(0x8007054Bu), "指定的域不存在，或无法联系。(-2147023541)"},
        {2453, "找不到此域的域控制器。(2453)"},
        {-7, "未知信息(-7)"},
        {int32_t(0x80040000u) | 1355, "未知信息(-2147220149)"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNetError(c.code), c.text) << c.code;
}

// Separators at the start, at the end or in a row yield no pieces, so positions are not kept:
// ",,a,,b," gives just "a" and "b". The stale entry shows that the output is cleared first, even
// for an empty text.
TEST(SplitText, EmptyPiecesAreLeftOut) {
    const struct {
        const char* text;
        char separator;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b", ',', {"a", "b"}},
        {",,a,,b,", ',', {"a", "b"}},
        {"", ',', {}},
        {"one", '\n', {"one"}},
        {"张三,李四", ',', {"张三", "李四"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pieces{"stale"};
        SplitText(c.text, pieces, c.separator);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

}  // namespace
