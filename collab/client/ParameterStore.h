#pragma once

#include "collab/client/TeamloginExport.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The parameter store of the user client: texts by section and key that the
// host sets through _SetEnvPara and the login dialog reads (its title and
// button captions). Sections and keys keep the spelling they were first
// given and are matched without regard to letter case (ASCII folding); both
// keep the order in which they were added. Nothing is removed until the
// store is cleared (at unload).
class TEAMLOGIN_API ParameterStore {
public:
    struct Entry {
        std::string key;
        std::string value;
    };

    // Stores `value` under section and key, replacing an older value. 1.
    int SetEnvPara(const std::string& section, const std::string& key, const std::string& value);

    // The entry, or null when the section or key is missing (nothing is created).
    const Entry* Get(const std::string& section, const std::string& key) const;

    // The value, or `defaultValue` when there is no entry.
    std::string Get(const std::string& section, const std::string& key, const std::string& defaultValue) const;

    void Clear() { m_sections.clear(); }

private:
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Section> m_sections;
};

// The result cache of the user client: byte values by group and key, in
// which _GetUserOrRolesName keeps the names it fetched. Group names and keys
// are lower-cased before every use. Keys are at most kMaxKeyLength
// characters: a put or get with a longer key is refused. Values stay until
// they are replaced under the same group and key or the cache is cleared.
class TEAMLOGIN_API ResultCache {
public:
    static constexpr std::size_t kMaxKeyLength = 2047;

    // Stores a copy of `size` bytes at `data`: 1, or 0 when no buffer could
    // be had (the item is then not valid) or the key is too long.
    int Put(const std::string& group, const std::string& key, const void* data, std::size_t size);

    // Copies the item into `buffer` (of `bufferSize` bytes): 1 when a valid
    // item was found and fits, else 0 and nothing copied. A group never used
    // is created empty.
    int Get(const std::string& group, const std::string& key, void* buffer, std::size_t bufferSize);

    void Clear() { m_groups.clear(); }

private:
    struct Item {
        bool valid = false;
        std::string key;
        std::unique_ptr<unsigned char[]> data;
        std::size_t size = 0;
    };
    struct Group {
        std::string name;
        std::map<std::string, Item> items;
    };
    Group& FindGroup(const std::string& group);
    std::map<std::string, Group> m_groups;
};

namespace teamlogin {

// The library's parameter store and result cache.
TEAMLOGIN_API ParameterStore& Parameters();
TEAMLOGIN_API ResultCache& Results();

}  // namespace teamlogin
