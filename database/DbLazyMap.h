#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

// An ordered map that holds only a pointer until its first element arrives.
// Every database object carries maps that most objects never fill (extended
// data, graphics nodes per view); an empty std::map costs 48 bytes, and a
// model holds hundreds of thousands of objects. The map interface that the
// objects use is kept: an empty map answers the iterators of one shared,
// never-filled map, so find() and end() compare equal on it. Keys compare
// with std::less<>, so that a key is found by anything that compares with it
// (a text's characters) without making a Key first.
template <typename Key, typename Value>
class DbLazyMap {
public:
    using Map = std::map<Key, Value, std::less<>>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;
    using size_type = typename Map::size_type;

    DbLazyMap() = default;
    DbLazyMap(const DbLazyMap& other) : mMap(other.mMap ? std::make_unique<Map>(*other.mMap) : nullptr) {}
    DbLazyMap& operator=(const DbLazyMap& other) {
        if (this != &other) mMap = other.mMap ? std::make_unique<Map>(*other.mMap) : nullptr;
        return *this;
    }
    DbLazyMap(DbLazyMap&&) noexcept = default;
    DbLazyMap& operator=(DbLazyMap&&) noexcept = default;

    iterator begin() { return mMap ? mMap->begin() : shared().begin(); }
    iterator end() { return mMap ? mMap->end() : shared().end(); }
    const_iterator begin() const { return mMap ? mMap->cbegin() : shared().cbegin(); }
    const_iterator end() const { return mMap ? mMap->cend() : shared().cend(); }

    bool empty() const { return !mMap || mMap->empty(); }
    size_type size() const { return mMap ? mMap->size() : 0; }
    size_type count(const Key& key) const { return mMap ? mMap->count(key) : 0; }
    template <typename K>
    iterator find(const K& key) {
        return mMap ? mMap->find(key) : shared().end();
    }
    template <typename K>
    const_iterator find(const K& key) const {
        return mMap ? mMap->find(key) : shared().cend();
    }

    // The element of `key`, made (value-initialised) when absent.
    Value& operator[](const Key& key) { return filled()[key]; }
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args) {
        return filled().emplace(std::forward<Args>(args)...);
    }
    size_type erase(const Key& key) { return mMap ? mMap->erase(key) : 0; }
    // Removes every element and gives the map's storage back.
    void clear() { mMap.reset(); }

private:
    Map& filled() {
        if (!mMap) mMap = std::make_unique<Map>();
        return *mMap;
    }
    // The map whose iterators an empty lazy map answers. It is never
    // changed, so threads may read it together.
    static Map& shared() {
        static Map none;
        return none;
    }

    std::unique_ptr<Map> mMap;
};
