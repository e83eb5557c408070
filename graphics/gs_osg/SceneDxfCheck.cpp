#include "graphics/gs_osg/SceneDxfCheck.h"

#include "platform/os/ExpansionCount.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace scenefiles {

namespace {

// A line of the text without its line end and surrounding blanks.
std::string_view trimmed(std::string_view line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

// Block names compare without regard to the case of their ASCII letters.
std::string upper(std::string_view name) {
    std::string text(name);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// What a block or the ENTITIES section holds: entities that are no
// reference, and the names of the blocks its references place.
struct Content {
    std::uint64_t plain = 0;
    std::vector<std::string> references;
};

}  // namespace

bool checkDxfExpansion(std::string_view bytes, std::string* reason) {
    std::unordered_map<std::string, Content> blocks;
    Content drawing;
    std::string section;
    Content* current = nullptr;  // the block or section being read, if any
    bool inReference = false;    // an INSERT whose block name is still to come
    bool sectionName = false;    // a SECTION whose name is still to come
    bool blockName = false;      // a BLOCK whose name is still to come
    Content pendingBlock;
    // The text is read as group code and value line pairs.
    std::size_t at = 0;
    const auto nextLine = [&]() -> std::optional<std::string_view> {
        if (at >= bytes.size()) return std::nullopt;
        const std::size_t feed = bytes.find('\n', at);
        const std::size_t end = feed == std::string_view::npos ? bytes.size() : feed;
        const std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        return trimmed(line);
    };
    for (;;) {
        const std::optional<std::string_view> code = nextLine();
        const std::optional<std::string_view> value = nextLine();
        if (!code || !value) break;
        if (*code == "0") {
            inReference = false;
            sectionName = blockName = false;
            if (*value == "SECTION") {
                sectionName = true;
                current = nullptr;
            } else if (*value == "ENDSEC") {
                section.clear();
                current = nullptr;
            } else if (section == "BLOCKS" && *value == "BLOCK") {
                blockName = true;
                current = nullptr;
            } else if (section == "BLOCKS" && *value == "ENDBLK") {
                current = nullptr;
            } else if (current != nullptr) {
                if (*value == "INSERT")
                    inReference = true;
                else
                    ++current->plain;
            }
        } else if (*code == "2") {
            if (sectionName) {
                section = std::string(*value);
                current = section == "ENTITIES" ? &drawing : nullptr;
                sectionName = false;
            } else if (blockName) {
                // A name given twice holds what both blocks hold.
                current = &blocks[upper(*value)];
                blockName = false;
            } else if (inReference && current != nullptr) {
                current->references.push_back(upper(*value));
                inReference = false;
            }
        }
    }

    const auto blockOf = [&blocks](const std::string& name) -> const Content* {
        const auto found = blocks.find(name);
        return found == blocks.end() ? nullptr : &found->second;
    };
    auto counter = platform::makeExpansionCounter<Content>(
        kMaxDxfExpandedEntities, [](const Content* content) { return content->plain; },
        [](const Content* content) { return content->references.size(); },
        [&blockOf](const Content* content, std::size_t i) {
            return std::pair<std::uint64_t, const Content*>(0, blockOf(content->references[i]));
        });
    const std::uint64_t total = counter.count(&drawing);
    if (total <= kMaxDxfExpandedEntities) return true;
    if (reason) *reason = "block references expand to more than " + std::to_string(kMaxDxfExpandedEntities) + " entities";
    return false;
}

}  // namespace scenefiles
