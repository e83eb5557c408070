#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Storage policy that makes storage as a plain zeroed block, default-constructs
// class elements in it, moves elements with a block copy and frees the block
// without running destructors. For points, integers and pointers.
template <typename T>
class KtArrayMemCopyReallocator {
public:
    // New storage for `count` elements, or null when it cannot be made.
    static T* allocate(int32_t count) {
        void* block = std::calloc(static_cast<size_t>(count), sizeof(T));
        if (!block) return nullptr;
        T* items = static_cast<T*>(block);
        if constexpr (!std::is_trivially_default_constructible_v<T>) {
            for (int32_t i = 0; i < count; ++i) new (items + i) T();
        }
        return items;
    }
    // Releases storage made by allocate(); null is ignored.
    static void release(T* items, int32_t /*count*/) { std::free(items); }
    // Copies `count` elements that do not overlap.
    static void copy(T* target, const T* source, int32_t count) {
        if (count > 0) std::memcpy(static_cast<void*>(target), static_cast<const void*>(source), sizeof(T) * count);
    }
    // Moves `count` elements to a place that may overlap the source.
    static void move(T* target, const T* source, int32_t count) {
        if (count > 0) std::memmove(static_cast<void*>(target), static_cast<const void*>(source), sizeof(T) * count);
    }
    // Copies one element.
    static void assign(T& target, const T& source) {
        std::memcpy(static_cast<void*>(&target), static_cast<const void*>(&source), sizeof(T));
    }
};

// Storage policy that makes storage as an array of default-constructed
// elements, copies element by element with the element's assignment and
// deletes the array with its destructors. For elements that own memory.
template <typename T>
class KtArrayObjectCopyReallocator {
public:
    // New storage for `count` elements, or null when it cannot be made.
    static T* allocate(int32_t count) { return new (std::nothrow) T[static_cast<size_t>(count)]; }
    // Releases storage made by allocate(); null is ignored.
    static void release(T* items, int32_t /*count*/) { delete[] items; }
    // Copies `count` elements that do not overlap, first to last.
    static void copy(T* target, const T* source, int32_t count) {
        for (int32_t i = 0; i < count; ++i) target[i] = source[i];
    }
    // Moves `count` elements to a place that may overlap the source.
    static void move(T* target, const T* source, int32_t count) {
        if (target < source) {
            for (int32_t i = 0; i < count; ++i) target[i] = source[i];
        } else {
            for (int32_t i = count - 1; i >= 0; --i) target[i] = source[i];
        }
    }
    // Copies one element.
    static void assign(T& target, const T& source) { target = source; }
};

// The growable array of the viewer wing: a physical length (the storage), a
// logical length (the elements in use) and a growth length. It grows by at
// least the growth length and otherwise roughly doubles, but never by more
// than 64 KiB of elements in one step. Indices are not checked: `at`, `setAt`
// and `removeAt` need 0 <= index < length(), `insertAt` 0 <= index <= length().
template <typename T, typename R = KtArrayMemCopyReallocator<T>>
class KtArray {
public:
    // Storage for `physicalLength` elements (none when 0) and no element in use.
    explicit KtArray(int32_t physicalLength = 0, int32_t growLength = 8) : mGrowLength(growLength) {
        if (physicalLength > 0) setCapacity(physicalLength);
    }

    // Same physical and growth lengths as `other`, with copies of its elements.
    KtArray(const KtArray& other) : mGrowLength(other.mGrowLength) {
        if (other.mPhysicalLength > 0) {
            mItems = R::allocate(other.mPhysicalLength);
            if (mItems) {
                mPhysicalLength = other.mPhysicalLength;
                R::copy(mItems, other.mItems, other.mLogicalLength);
                mLogicalLength = other.mLogicalLength;
            }
        }
    }

    ~KtArray() { R::release(mItems, mPhysicalLength); }

    // Copies the other's elements; keeps this array's growth length and keeps
    // its storage when that is large enough.
    KtArray& operator=(const KtArray& other) {
        if (this == &other) return *this;
        if (mPhysicalLength < other.mLogicalLength) {
            R::release(mItems, mPhysicalLength);
            mItems = nullptr;
            mPhysicalLength = 0;
            mLogicalLength = 0;
            mItems = R::allocate(other.mLogicalLength);
            if (!mItems) return *this;
            mPhysicalLength = other.mLogicalLength;
        }
        mLogicalLength = other.mLogicalLength;
        R::copy(mItems, other.mItems, other.mLogicalLength);
        return *this;
    }

    // Number of elements in use.
    int32_t length() const { return mLogicalLength; }
    // Number of elements the storage holds.
    int32_t physicalLength() const { return mPhysicalLength; }
    // Least number of elements added when the array grows.
    int32_t growLength() const { return mGrowLength; }
    // True when no element is in use.
    bool isEmpty() const { return mLogicalLength == 0; }

    // The element at `index`.
    T& at(int32_t index) { return mItems[index]; }
    const T& at(int32_t index) const { return mItems[index]; }
    T& operator[](int32_t index) { return mItems[index]; }
    const T& operator[](int32_t index) const { return mItems[index]; }

    // Copies `value` into the element at `index`.
    void setAt(int32_t index, const T& value) { R::assign(mItems[index], value); }

    // Appends a copy of `value`; answers its index, or -1 when no storage could be made.
    int32_t append(const T& value) {
        int32_t index = mLogicalLength;
        return insertAt(index, value) ? index : -1;
    }

    // Appends copies of all elements of `other` (which may be this array).
    void append(const KtArray& other) {
        int32_t added = other.mLogicalLength;
        if (added == 0) return;
        int32_t total = mLogicalLength + added;
        if (mPhysicalLength < total) {
            setCapacity(total);
            if (mPhysicalLength < total) return;
        }
        R::copy(mItems + mLogicalLength, other.mItems, added);
        mLogicalLength = total;
    }

    // Inserts a copy of `value` before the element at `index`; false when no
    // storage could be made. `value` may be an element of this array.
    bool insertAt(int32_t index, const T& value) {
        T copyOfValue(value);
        if (mLogicalLength >= mPhysicalLength) {
            setCapacity(mLogicalLength + growthStep(mLogicalLength));
            if (mLogicalLength >= mPhysicalLength) return false;
        }
        if (index < mLogicalLength) R::move(mItems + index + 1, mItems + index, mLogicalLength - index);
        R::assign(mItems[index], copyOfValue);
        ++mLogicalLength;
        return true;
    }

    // Index of the first element equal to `value`, or -1.
    int32_t find(const T& value) const {
        for (int32_t i = 0; i < mLogicalLength; ++i) {
            if (mItems[i] == value) return i;
        }
        return -1;
    }

    // Removes the element at `index`; later elements move down one place.
    void removeAt(int32_t index) {
        if (index < mLogicalLength - 1) R::move(mItems + index, mItems + index + 1, mLogicalLength - 1 - index);
        if (mLogicalLength > 0) --mLogicalLength;
    }

    // Sets the number of elements in use (0 for a negative count), growing the
    // storage when needed. New elements hold what the storage holds.
    void setLength(int32_t count) {
        if (mPhysicalLength < count) {
            int64_t wanted = int64_t(mPhysicalLength) + growthStep(mPhysicalLength);
            if (wanted < count) wanted = count;
            if (wanted > INT32_MAX) wanted = INT32_MAX;
            setCapacity(static_cast<int32_t>(wanted));
        }
        int32_t length = count < 0 ? 0 : count;
        mLogicalLength = length < mPhysicalLength ? length : mPhysicalLength;
    }

    // Sets the number of elements the storage holds, keeping the first ones.
    // When the new storage cannot be made the array stays as it was, elements
    // and storage alike (the physical length then differs from `count`), so a
    // failed growth loses nothing; `append`, `insertAt` and `setLength` see the
    // storage still short and answer failure or stop at what it holds.
    void setCapacity(int32_t count) {
        if (count < 0) count = 0;
        if (count == mPhysicalLength) return;
        T* old = mItems;
        int32_t oldPhysical = mPhysicalLength;
        if (count == 0) {
            mItems = nullptr;
            mPhysicalLength = 0;
        } else {
            T* items = R::allocate(count);
            if (!items) return;
            R::copy(items, old, count < mLogicalLength ? count : mLogicalLength);
            mItems = items;
            mPhysicalLength = count;
        }
        R::release(old, oldPhysical);
        if (mPhysicalLength < mLogicalLength) mLogicalLength = mPhysicalLength;
    }

    // Empties the array; the storage stays.
    void removeAll() { setLength(0); }

    // Exchanges the elements, storage and growth lengths of the two arrays,
    // copying no element.
    void swap(KtArray& other) noexcept {
        std::swap(mItems, other.mItems);
        std::swap(mPhysicalLength, other.mPhysicalLength);
        std::swap(mLogicalLength, other.mLogicalLength);
        std::swap(mGrowLength, other.mGrowLength);
    }

    // Elements added when the array grows from `current` elements.
    int32_t growthStep(int32_t current) const {
        const int32_t cap = static_cast<int32_t>(65536 / sizeof(T));
        int32_t step = current < cap ? current : cap;
        if (mGrowLength > step) step = mGrowLength;
        return step > 0 ? step : 1;
    }

private:
    T* mItems = nullptr;
    int32_t mPhysicalLength = 0;
    int32_t mLogicalLength = 0;
    int32_t mGrowLength = 8;
};
