#pragma once

#include "database/MurovantexExport.h"

#include <cstdint>

// The database library's reference-counted wide string. Copies share one
// character block until one of them is written, which then takes a block of
// its own. A new string refers to the library's one shared empty block, which
// is never written or freed.
class MUROVANTEX_API KtString {
public:
    // An empty string on the shared empty block.
    KtString();
    // A string holding `text` (empty for null).
    KtString(const wchar_t* text);
    // Shares the other string's block.
    KtString(const KtString& other);
    KtString& operator=(const KtString& other);
    KtString& operator=(const wchar_t* text);
    ~KtString();

    // Replaces the text with the formatted arguments (see KtFormat.h for the
    // conversions; "%n" is not honoured). The format must be a program constant.
    void Format(const wchar_t* format, ...);

    // The text, zero-terminated; never null.
    const wchar_t* c_str() const { return mData; }
    operator const wchar_t*() const { return mData; }
    // Number of characters, without the terminator.
    int32_t GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }

    // A writable buffer for at least `minLength` characters with the current
    // text in it; the block becomes the string's own.
    wchar_t* GetBuffer(int32_t minLength);
    // Ends writing: `newLength` characters are kept (-1: up to the first zero).
    void ReleaseBuffer(int32_t newLength = -1);

    // The block's reference count (-1 for the shared empty block) and capacity.
    int32_t referenceCount() const;
    int32_t capacity() const;
    // True when the string refers to the shared empty block.
    bool usesSharedEmptyBlock() const;

private:
    struct Block;
    static Block* sharedEmptyBlock();
    Block* block() const;
    void allocate(int32_t length);
    static void release(Block* block);
    void copyBeforeWrite();
    void assign(const wchar_t* text, int32_t length);

    wchar_t* mData;
};
