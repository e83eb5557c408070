/*
 * Implements a copy-on-write wide string whose only member points at the characters, with the
 * block header directly before them. Copying raises the block's count, and writing goes through
 * GetBuffer and ReleaseBuffer, which move the string to a block of its own when others share it.
 * Empty strings can share one static block, recognised by its address and left out of the
 * counting.
 */
#include "database/KtString.h"

#include "database/KtFormat.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <new>

// The block header, followed by capacity + 1 characters.
struct KtString::Block {
    std::atomic<int32_t> references;
    int32_t length;
    // Characters that fit, without the terminator.
    int32_t capacity;

    wchar_t* data() { return reinterpret_cast<wchar_t*>(this + 1); }
};

static_assert(sizeof(std::atomic<int32_t>) == 4, "the block header holds three 32-bit integers");

KtString::Block* KtString::sharedEmptyBlock() {
    // Header and one zero character, never written after this and never freed.
    alignas(Block) static unsigned char storage[sizeof(Block) + sizeof(wchar_t)];
    static Block* block = [] {
        auto* b = new (storage) Block;
        // The count of -1 passes the "at most 1" tests for a sole owner, so code about to write
        // must also compare the block's address.
        b->references.store(-1);
        b->length = 0;
        b->capacity = 0;
        b->data()[0] = L'\0';
        return b;
    }();
    return block;
}

KtString::Block* KtString::block() const { return reinterpret_cast<Block*>(mData) - 1; }

KtString::KtString() : mData(sharedEmptyBlock()->data()) {}

KtString::KtString(const wchar_t* text) : KtString() {
    if (text) assign(text, static_cast<int32_t>(std::wcslen(text)));
}

KtString::KtString(const KtString& other) : mData(other.mData) {
    Block* b = block();
    if (b != sharedEmptyBlock()) b->references.fetch_add(1);
}

KtString& KtString::operator=(const KtString& other) {
    // Both strings already share the block, which includes assigning a string to itself, so the
    // count stays as it is.
    if (mData == other.mData) return *this;
    Block* b = other.block();
    if (b != sharedEmptyBlock()) b->references.fetch_add(1);
    release(block());
    mData = other.mData;
    return *this;
}

KtString& KtString::operator=(const wchar_t* text) {
    assign(text ? text : L"", text ? static_cast<int32_t>(std::wcslen(text)) : 0);
    return *this;
}

KtString::~KtString() {
    release(block());
    mData = nullptr;
}

void KtString::allocate(int32_t length) {
    if (length <= 0) {
        mData = sharedEmptyBlock()->data();
        return;
    }
    // One extra character holds the terminator: with a 4-byte wchar_t, 5 characters take 12 + 6 *
    // 4 = 36 bytes.
    void* memory = std::malloc(sizeof(Block) + (static_cast<size_t>(length) + 1) * sizeof(wchar_t));
    if (!memory) throw std::bad_alloc();
    auto* b = new (memory) Block;
    b->references.store(1);
    b->length = length;
    b->capacity = length;
    b->data()[length] = L'\0';
    mData = b->data();
}

void KtString::release(Block* b) {
    if (!b || b == sharedEmptyBlock()) return;
    // fetch_sub returns the count before the subtraction: 2 leaves one owner and keeps the block,
    // 1 means this was the last owner and frees it.
    if (b->references.fetch_sub(1) - 1 <= 0) {
        b->~Block();
        std::free(b);
    }
}

void KtString::copyBeforeWrite() {
    Block* old = block();
    if (old->references.load() <= 1) return;
    int32_t length = old->length;
    const wchar_t* text = old->data();
    allocate(length);
    std::wmemcpy(mData, text, static_cast<size_t>(length) + 1);
    release(old);
}

void KtString::assign(const wchar_t* text, int32_t length) {
    wchar_t* buffer = GetBuffer(length);
    // The text may lie in this string's own block, as in s = s.c_str() + 1, so the ranges can
    // overlap and wmemcpy would not do.
    if (length > 0) std::wmemmove(buffer, text, static_cast<size_t>(length));
    ReleaseBuffer(length);
}

wchar_t* KtString::GetBuffer(int32_t minLength) {
    Block* old = block();
    if (old->references.load() <= 1 && old->capacity >= minLength && old != sharedEmptyBlock()) return mData;
    int32_t length = old->length;
    // The current text is kept even when fewer characters are asked for: a shared 5-character text
    // with minLength 2 gets a block of 5.
    int32_t wanted = minLength > length ? minLength : length;
    if (wanted <= 0) return mData;  // the shared empty block is only ever read
    allocate(wanted);
    std::wmemcpy(mData, old->data(), static_cast<size_t>(length) + 1);
    // allocate set the length to the full capacity; the text is still the old one until
    // ReleaseBuffer sets its new length.
    block()->length = length;
    release(old);
    return mData;
}

void KtString::ReleaseBuffer(int32_t newLength) {
    copyBeforeWrite();
    Block* b = block();
    if (b == sharedEmptyBlock()) return;
    if (newLength < 0) newLength = static_cast<int32_t>(std::wcslen(mData));
    // A length beyond the capacity is cut, so the terminator stays inside the block.
    if (newLength > b->capacity) newLength = b->capacity;
    b->length = newLength;
    mData[newLength] = L'\0';
}

void KtString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Formatting into a separate text first lets an argument point at this string's own
    // characters, which are replaced only afterwards.
    std::wstring text = ktFormatWide(format, args);
    va_end(args);
    int32_t length = static_cast<int32_t>(text.size());
    // The text replaces the old one: take a fresh block unless this one fits.
    Block* old = block();
    if (old->references.load() > 1 || old->capacity < length) {
        release(old);
        allocate(length);
    }
    if (length > 0) std::wmemcpy(mData, text.data(), static_cast<size_t>(length));
    ReleaseBuffer(length);
}

int32_t KtString::GetLength() const { return block()->length; }
int32_t KtString::referenceCount() const { return block()->references.load(); }
int32_t KtString::capacity() const { return block()->capacity; }
bool KtString::usesSharedEmptyBlock() const { return block() == sharedEmptyBlock(); }
