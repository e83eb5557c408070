// The parameter store and the result cache of the user client.

#include "collab/client/ParameterStore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The second SetEnvPara differs from the first in letter case alone, so it replaces the value but
// keeps the spelling of the key first given.
TEST(ParameterStore, KeepsOneEntryPerSectionAndKeyInAnyLetterCase) {
    ParameterStore store;
    EXPECT_EQ(store.SetEnvPara("LogIn", "TitleName", "协同登录"), 1);
    EXPECT_EQ(store.SetEnvPara("login", "titlename", "第二"), 1);
    EXPECT_EQ(store.SetEnvPara("LogIn", "OkCaption", "确定"), 1);
    const ParameterStore::Entry* entry = store.Get("LOGIN", "TITLENAME");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, "TitleName") << "named as first given";
    EXPECT_EQ(entry->value, "第二");
    EXPECT_EQ(store.Get("LogIn", "OkCaption", "x"), "确定");

    EXPECT_EQ(store.Get("LogIn", "Missing"), nullptr);
    // The lookup with a default comes first, so that the null answer after it shows the default
    // was not stored.
    EXPECT_EQ(store.Get("Other", "TitleName", "default"), "default");
    EXPECT_EQ(store.Get("Other", "TitleName"), nullptr) << "a lookup creates nothing";
    store.Clear();
    EXPECT_EQ(store.Get("LogIn", "TitleName"), nullptr);
}

TEST(ResultCache, GivesAValueOnlyToABufferItFitsAndMatchesWithoutLetterCase) {
    ResultCache cache;
    char buffer[16];
    EXPECT_EQ(cache.Get("NeverUsed", "key", buffer, sizeof buffer), 0);

    // Ten bytes without a terminator: the cache has to go by the length it is given.
    const char value[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    ASSERT_EQ(cache.Put("_GetUserOrRolesName", "U1_0", value, sizeof value), 1);
    std::memset(buffer, 'x', sizeof buffer);
    // Nine bytes are one too few for the value; exactly ten are enough below.
    EXPECT_EQ(cache.Get("_getuserorrolesname", "u1_0", buffer, 9), 0);
    EXPECT_EQ(buffer[0], 'x') << "nothing copied into a smaller buffer";
    EXPECT_EQ(cache.Get("_GETUSERORROLESNAME", "U1_0", buffer, 10), 1);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");

    // The length 3 counts the terminator, which lets the result be compared as a C string.
    ASSERT_EQ(cache.Put("g", "U1_0", "ab", 3), 1);
    EXPECT_EQ(cache.Get("g", "u1_0", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "ab");
    // The key in another letter case replaces the entry instead of adding a second one.
    ASSERT_EQ(cache.Put("g", "u1_0", "replaced", 9), 1);
    EXPECT_EQ(cache.Get("g", "U1_0", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "replaced");

    // Keys are used literally, never as a format.
    ASSERT_EQ(cache.Put("g", "%s%n%d_1", "f", 2), 1);
    EXPECT_EQ(cache.Get("g", "%s%n%d_1", buffer, sizeof buffer), 1);

    const std::string longest(ResultCache::kMaxKeyLength, 'k');
    EXPECT_EQ(cache.Put("g", longest, "v", 2), 1);
    // One character over the limit is refused, not cut down to the key just stored, as the failing
    // Get confirms.
    EXPECT_EQ(cache.Put("g", longest + "k", "v", 2), 0);
    EXPECT_EQ(cache.Get("g", longest + "k", buffer, sizeof buffer), 0);
}

}  // namespace
