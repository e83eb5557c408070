/*
 * Keeps two in-memory tables: an ordered list of sections searched from the front, and a map of
 * groups whose items own copies of the bytes put into them. Letter case is settled on each call,
 * by a case-blind compare in the first table and by lower-casing the names before the map lookup
 * in the second. Parameters and Results hand out one shared instance of each. No method takes a
 * lock, so callers on several threads must keep their calls apart.
 */
#include "collab/client/ParameterStore.h"

#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

int ParameterStore::SetEnvPara(const std::string& section, const std::string& key, const std::string& value) {
    auto found = std::find_if(m_sections.begin(), m_sections.end(),
                              [&](const Section& s) { return platform::equalsNoCaseGbk(s.name, section); });
    if (found == m_sections.end()) {
        m_sections.push_back(Section{section, {}});
        // The push may move the whole vector, so the iterator is taken again from the new end.
        found = std::prev(m_sections.end());
    }
    for (Entry& entry : found->entries) {
        if (platform::equalsNoCaseGbk(entry.key, key)) {
            entry.value = value;
            return 1;
        }
    }
    found->entries.push_back(Entry{key, value});
    return 1;
}

// The pointer leads into the section's vector: a later SetEnvPara that adds an entry or section,
// or a Clear, can leave it dangling.
const ParameterStore::Entry* ParameterStore::Get(const std::string& section, const std::string& key) const {
    for (const Section& s : m_sections) {
        if (!platform::equalsNoCaseGbk(s.name, section)) continue;
        for (const Entry& entry : s.entries) {
            if (platform::equalsNoCaseGbk(entry.key, key)) return &entry;
        }
        // SetEnvPara never adds a section name twice, so the search can end at the first match.
        return nullptr;
    }
    return nullptr;
}

std::string ParameterStore::Get(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const Entry* entry = Get(section, key);
    return entry ? entry->value : defaultValue;
}

ResultCache::Group& ResultCache::FindGroup(const std::string& group) {
    const std::string name = platform::lowerAsciiGbk(group);
    Group& found = m_groups[name];
    found.name = name;
    return found;
}

int ResultCache::Put(const std::string& group, const std::string& key, const void* data, std::size_t size) {
    if (key.size() > kMaxKeyLength || (!data && size > 0)) return 0;
    const std::string name = platform::lowerAsciiGbk(key);
    Item& item = FindGroup(group).items[name];
    item.key = name;
    // The old value is dropped before the new buffer is requested, so a failed allocation leaves
    // an invalid item, which Get refuses, and not a stale one.
    item.valid = false;
    item.data.reset();
    item.size = 0;
    // An empty value still gets one byte, so that a null pointer can only mean that the allocation
    // failed.
    item.data.reset(new (std::nothrow) unsigned char[size > 0 ? size : 1]);
    if (!item.data) return 0;
    if (size > 0) std::memcpy(item.data.get(), data, size);
    item.size = size;
    item.valid = true;
    return 1;
}

int ResultCache::Get(const std::string& group, const std::string& key, void* buffer, std::size_t bufferSize) {
    Group& found = FindGroup(group);
    if (key.size() > kMaxKeyLength) return 0;
    const auto item = found.items.find(platform::lowerAsciiGbk(key));
    // The needed size is not reported: a 5-byte item asked for with a 4-byte buffer gives the same
    // 0 as a missing one.
    if (item == found.items.end() || !item->second.valid || item->second.size > bufferSize) return 0;
    if (item->second.size > 0) {
        if (!buffer) return 0;
        std::memcpy(buffer, item->second.data.get(), item->second.size);
    }
    return 1;
}

namespace teamlogin {

ParameterStore& Parameters() {
    static ParameterStore store;
    return store;
}

ResultCache& Results() {
    static ResultCache cache;
    return cache;
}

}  // namespace teamlogin
