#include "database/DbSharedText.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

DbSharedText textOf(const std::wstring& characters) {
    DbSharedText text;
    text.assign(characters.data(), characters.size());
    return text;
}

TEST(DbSharedTextTest, HoldsTheCharactersAssigned) {
    const std::wstring long_(300, L'x');
    struct Case {
        const char* what;
        std::wstring characters;
    };
    const Case cases[] = {
        {"a name", L"stratum-12"},
        {"one character", L"0"},
        {"as long as a text held in place", L"L12"},
        {"one longer", L"L123"},
        {"wide characters", L"第四系地层"},
        {"an inner NUL", std::wstring(L"a\0b", 3)},
        {"a long text", long_},
    };
    for (const Case& c : cases) {
        const DbSharedText text = textOf(c.characters);
        EXPECT_EQ(text, c.characters) << c.what;
        EXPECT_EQ(text.size(), c.characters.size()) << c.what;
        EXPECT_EQ(std::wstring(text.c_str(), text.size()), c.characters) << c.what;
        EXPECT_EQ(text.c_str()[text.size()], L'\0') << c.what;
        EXPECT_FALSE(text.empty()) << c.what;
        EXPECT_FALSE(text.equals(c.characters.data(), c.characters.size() - 1)) << c.what;
    }
}

// Short and long texts set over each other, copied and assigned: each holds
// its own characters whatever becomes of the other.
TEST(DbSharedTextTest, ShortAndLongTextsOverEachOther) {
    const std::wstring texts[] = {L"", L"0", L"ab", L"abc", L"abcd", L"stratum-1", std::wstring(L"a\0b", 3)};
    for (const std::wstring& first : texts) {
        for (const std::wstring& second : texts) {
            DbSharedText text = textOf(first);
            DbSharedText copy(text);
            text.assign(second.data(), second.size());
            EXPECT_EQ(text, second);
            EXPECT_EQ(copy, first);
            copy = text;
            EXPECT_EQ(copy, second);
            EXPECT_EQ(copy.empty(), second.empty());
        }
    }
}

TEST(DbSharedTextTest, EmptyTextAndClearing) {
    DbSharedText text;
    EXPECT_TRUE(text.empty());
    EXPECT_STREQ(text.c_str(), L"");
    EXPECT_EQ(text, std::wstring());
    text.assign(L"L1", 2);
    text.assign(L"ignored", 0);
    EXPECT_TRUE(text.empty());
    EXPECT_STREQ(text.c_str(), L"");
    text.assign(L"L1", 2);
    text.clear();
    EXPECT_TRUE(text.empty());
    text.assign(nullptr, 0);
    EXPECT_TRUE(text.empty());
}

// Texts assigned the same characters apart share one buffer; copies share
// it too, and each holder keeps it whatever the others do.
TEST(DbSharedTextTest, EqualTextsShareOneBuffer) {
    DbSharedText first = textOf(L"stratum-7");
    DbSharedText second = textOf(L"stratum-7");
    EXPECT_EQ(first.c_str(), second.c_str());
    DbSharedText other = textOf(L"stratum-8");
    EXPECT_NE(first.c_str(), other.c_str());

    DbSharedText copy(first);
    EXPECT_EQ(copy.c_str(), first.c_str());
    other = first;
    EXPECT_EQ(other.c_str(), first.c_str());
    other = other;
    EXPECT_EQ(other, std::wstring(L"stratum-7"));

    first.assign(L"stratum-9", 9);
    second.clear();
    EXPECT_EQ(copy, std::wstring(L"stratum-7"));
    EXPECT_EQ(other, std::wstring(L"stratum-7"));
    EXPECT_EQ(first, std::wstring(L"stratum-9"));
}

// More texts than are remembered: each holder keeps its own characters, the
// remembered ones stay within the bound, and texts assigned after the bound
// was reached are shared again.
TEST(DbSharedTextTest, RememberedTextsStayWithinTheirBound) {
    const size_t count = DbSharedText::kRememberedTexts * 2 + 17;
    std::vector<DbSharedText> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        texts.push_back(textOf(L"bounded-" + std::to_wstring(i)));
        ASSERT_LE(DbSharedText::rememberedCount(), DbSharedText::kRememberedTexts);
    }
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(texts[i], L"bounded-" + std::to_wstring(i)) << i;
    const DbSharedText again = textOf(L"bounded-" + std::to_wstring(count - 1));
    EXPECT_EQ(again.c_str(), texts.back().c_str());
}

// Threads assigning, copying and dropping the same few texts at once each
// see their own characters (the address sanitizer watches the buffers).
TEST(DbSharedTextTest, ThreadsShareTextsSafely) {
    std::vector<std::wstring> names;
    for (int i = 0; i < 40; ++i) names.push_back(L"layer-" + std::to_wstring(i));
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&names, &wrong, t] {
            std::vector<DbSharedText> held(names.size());
            for (int round = 0; round < 4000; ++round) {
                const size_t i = static_cast<size_t>(round * (t + 3)) % names.size();
                held[i].assign(names[i].data(), names[i].size());
                DbSharedText copy = held[(i + 1) % names.size()];
                if (!(held[i] == names[i])) ++wrong[t];
                if (!copy.empty() && !(copy == names[(i + 1) % names.size()])) ++wrong[t];
                if (round % 7 == 0) held[(i + 3) % names.size()].clear();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

}  // namespace
