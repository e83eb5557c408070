#include "database/DbSharedText.h"

#include "database/DbSpinLock.h"

#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>

// The texts assigned last, in an open-addressed table twice as large as the
// most it holds, each with one holder counted for the table. Never
// destroyed: objects that statics own may assign or let go of texts after
// every static of this library is gone.
struct DbRememberedTexts {
    static constexpr size_t kSlots = 2 * DbSharedText::kRememberedTexts;
    static_assert((kSlots & (kSlots - 1)) == 0, "the slot of a hash is found by masking");

    DbSpinLock lock;
    DbSharedText::Buffer* slots[kSlots] = {};
    size_t count = 0;

    static DbRememberedTexts& instance() {
        static DbRememberedTexts* texts = new DbRememberedTexts();
        return *texts;
    }

    // The remembered buffer of the text, held once more for the caller; null when none is remembered.
    DbSharedText::Buffer* find(const wchar_t* text, size_t length, uint64_t hash) {
        for (size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
            DbSharedText::Buffer* buffer = slots[slot];
            if (!buffer) return nullptr;
            if (buffer->hash == hash && buffer->length == length &&
                std::memcmp(buffer->characters, text, length * sizeof(wchar_t)) == 0) {
                DbSharedText::hold(buffer);
                return buffer;
            }
        }
    }

    // Remembers `buffer` (not remembered yet), holding it once more; when the
    // table is full, the texts remembered so far are let go first and handed
    // to `forgotten` (at most kRememberedTexts), to be let go of without the lock.
    size_t remember(DbSharedText::Buffer* buffer, DbSharedText::Buffer** forgotten) {
        size_t forgottenCount = 0;
        if (count == DbSharedText::kRememberedTexts) {
            for (DbSharedText::Buffer*& slot : slots) {
                if (slot) forgotten[forgottenCount++] = slot;
                slot = nullptr;
            }
            count = 0;
        }
        size_t slot = buffer->hash & (kSlots - 1);
        while (slots[slot]) slot = (slot + 1) & (kSlots - 1);
        DbSharedText::hold(buffer);
        slots[slot] = buffer;
        ++count;
        return forgottenCount;
    }
};

DbSharedText::DbSharedText(const DbSharedText& other) noexcept : mText(other.mText) {
    if (mText) hold(mText);
    std::memcpy(mShort, other.mShort, sizeof mShort);
}

DbSharedText& DbSharedText::operator=(const DbSharedText& other) noexcept {
    // Held before this one's text is let go of: `other` may be this object.
    Buffer* text = other.mText;
    if (text) hold(text);
    release();
    mText = text;
    std::memmove(mShort, other.mShort, sizeof mShort);
    return *this;
}

bool DbSharedText::equals(const wchar_t* text, size_t length) const noexcept {
    if (!mText) {
        // At most kShortCharacters, compared in place rather than through the C library.
        if (shortLength() != length) return false;
        for (size_t i = 0; i < length; ++i) {
            if (mShort[i] != text[i]) return false;
        }
        return true;
    }
    return mText->length == length && std::wmemcmp(mText->characters, text, length) == 0;
}

namespace {

// Whether the `length` characters (at most DbSharedText::kShortCharacters)
// hold no NUL, which ends a text held in place.
bool holdableInPlace(const wchar_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == L'\0') return false;
    }
    return true;
}

}  // namespace

uint64_t DbSharedText::hashOf(const wchar_t* text, size_t length) noexcept {
    // Two characters at a time, each step a multiply and a shift; texts are
    // short (names), so this is the whole of their cost.
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = length * kMultiplier;
    size_t i = 0;
    for (; i + 2 <= length; i += 2) {
        const uint64_t pair = static_cast<uint64_t>(static_cast<uint32_t>(text[i])) |
                              (static_cast<uint64_t>(static_cast<uint32_t>(text[i + 1])) << 32);
        hash = (hash ^ pair) * kMultiplier;
        hash ^= hash >> 32;
    }
    if (i < length) {
        hash = (hash ^ static_cast<uint32_t>(text[i])) * kMultiplier;
        hash ^= hash >> 32;
    }
    return hash;
}

DbSharedText::Buffer* DbSharedText::makeBuffer(const wchar_t* text, size_t length, uint64_t hash) {
    void* memory = ::operator new(offsetof(Buffer, characters) + (length + 1) * sizeof(wchar_t));
    auto* buffer = new (memory) Buffer{{1}, static_cast<uint32_t>(length), hash, {}};
    std::memcpy(buffer->characters, text, length * sizeof(wchar_t));
    buffer->characters[length] = L'\0';
    return buffer;
}

void DbSharedText::letGo(Buffer* buffer) noexcept {
    if (buffer->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    buffer->~Buffer();
    ::operator delete(buffer);
}

void DbSharedText::assign(const wchar_t* text, size_t length) {
    if (length == 0) {
        clear();
        return;
    }
    if (equals(text, length)) return;
    if (length <= kShortCharacters && holdableInPlace(text, length)) {
        release();
        for (size_t i = 0; i < length; ++i) mShort[i] = text[i];
        mShort[length] = L'\0';
        return;
    }
    const uint64_t hash = hashOf(text, length);
    DbRememberedTexts& remembered = DbRememberedTexts::instance();
    Buffer* found = nullptr;
    {
        std::lock_guard<DbSpinLock> guard(remembered.lock);
        found = remembered.find(text, length, hash);
    }
    if (!found) {
        // Made without the lock; the texts let go of are freed without it too.
        Buffer* made = makeBuffer(text, length, hash);
        Buffer* forgotten[kRememberedTexts];
        size_t forgottenCount = 0;
        {
            std::lock_guard<DbSpinLock> guard(remembered.lock);
            // Another thread may have remembered the same text meanwhile.
            found = remembered.find(text, length, hash);
            if (!found) forgottenCount = remembered.remember(made, forgotten);
        }
        for (size_t i = 0; i < forgottenCount; ++i) letGo(forgotten[i]);
        if (found) {
            letGo(made);
        } else {
            found = made;
        }
    }
    release();
    mText = found;
    mShort[0] = L'\0';
}

void DbSharedText::clear() noexcept {
    release();
    mShort[0] = L'\0';
}

size_t DbSharedText::rememberedCount() {
    DbRememberedTexts& remembered = DbRememberedTexts::instance();
    std::lock_guard<DbSpinLock> guard(remembered.lock);
    return remembered.count;
}
