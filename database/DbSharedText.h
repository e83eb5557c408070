#pragma once

#include "database/MurovantexExport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// A text that many objects hold at once, such as the layer name of every
// entity on a layer: copies share one immutable buffer, counted atomically,
// and assigning a text looks it up among the texts assigned before, so that
// the hundreds of thousands of entities of a model read over a few hundred
// layers share a few hundred buffers instead of each making its own. Texts of
// at most kShortCharacters characters (the layer "0") are held in the object
// itself, as a string holds them.
//
// The texts assigned last, at most kRememberedTexts of them, stay remembered
// (and so in memory) after their last holder is gone, for the next object
// given the same text; when that many are remembered, all of them are let go
// and remembering starts again. Thread-safe: any thread may assign, copy and
// destroy texts, the remembered ones are shared under a lock.
class MUROVANTEX_API DbSharedText {
public:
    // The most texts remembered for later assignments.
    static constexpr size_t kRememberedTexts = 2048;

    // The longest text held in the object itself.
    static constexpr size_t kShortCharacters = 3;

    // The empty text.
    DbSharedText() noexcept = default;
    ~DbSharedText() { release(); }
    DbSharedText(const DbSharedText& other) noexcept;
    DbSharedText& operator=(const DbSharedText& other) noexcept;

    // The characters, NUL-terminated; "" for the empty text. Valid while
    // this object holds the text.
    const wchar_t* c_str() const noexcept { return mText ? mText->characters : mShort; }
    size_t size() const noexcept { return mText ? mText->length : shortLength(); }
    bool empty() const noexcept { return !mText && mShort[0] == L'\0'; }
    // Whether the text is exactly the `length` characters at `text`.
    bool equals(const wchar_t* text, size_t length) const noexcept;

    // Makes the text the `length` characters at `text` (none: the empty
    // text). Throws std::bad_alloc when a new buffer cannot be made; the
    // text is then as it was.
    void assign(const wchar_t* text, size_t length);
    // Makes the text empty.
    void clear() noexcept;

    // The texts remembered now.
    static size_t rememberedCount();

    friend bool operator==(const DbSharedText& held, const std::wstring& text) noexcept {
        return held.equals(text.data(), text.size());
    }

private:
    struct Buffer {
        // Holders, the memory of remembered texts included.
        std::atomic<uint32_t> holders;
        uint32_t length;
        uint64_t hash;
        wchar_t characters[1];
    };
    friend struct DbRememberedTexts;

    static uint64_t hashOf(const wchar_t* text, size_t length) noexcept;
    static Buffer* makeBuffer(const wchar_t* text, size_t length, uint64_t hash);
    static void hold(Buffer* buffer) noexcept { buffer->holders.fetch_add(1, std::memory_order_relaxed); }
    static void letGo(Buffer* buffer) noexcept;
    size_t shortLength() const noexcept {
        size_t length = 0;
        while (length < kShortCharacters && mShort[length] != L'\0') ++length;
        return length;
    }
    void release() noexcept {
        if (mText) letGo(mText);
        mText = nullptr;
    }

    // The shared buffer of a longer text; null for a short or empty one,
    // which mShort holds with its NUL.
    Buffer* mText = nullptr;
    wchar_t mShort[kShortCharacters + 1] = {};
};
