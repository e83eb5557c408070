/*
 * Reads a slide library whole into memory, checks its directory once and then serves slides as
 * views into those bytes. Open stores the entry list only when its checks have passed, and the
 * index methods rely on those checks when they cut a slide out of m_bytes. The name methods turn a
 * name into an index through FindByName and pass it on to the index methods. Open has to succeed
 * before a slide can be read or extracted; ReadSlideByReference calls it itself.
 */
#include "drawing/view/SlideLibrary.h"

#include "drawing/view/SlideDrawing.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <string_view>

namespace drawing {

namespace {

constexpr std::uintmax_t kMaxLibraryBytes = 64u << 20;
constexpr std::size_t kLibraryHeaderBytes = 32;
constexpr std::size_t kLibraryEntryBytes = 36;
constexpr std::size_t kLibraryNameBytes = 32;
constexpr std::string_view kLibraryId{"AutoCAD Slide Library"};

uint32_t libraryDwordAt(std::string_view b, std::size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// True for a name that, put after a folder, names a file in that folder.
bool isPlainSlideName(const std::string& name) {
    // Two full stops in a row are refused anywhere, so a name such as "A..B" fails as well.
    if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos) return false;
    for (const char c : name) {
        // Testing single bytes is enough here: a GBK trail byte starts at 0x40 and is not 0x7F, so
        // it cannot look like one of these characters.
        if (uint8_t(c) < 0x20 || c == 0x7F || c == ':') return false;
    }
    // A GBK trail byte may be 0x5C, so separators are looked for character by character.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (platform::isGbkLeadByte(uint8_t(name[i])) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (name[i] == '/' || name[i] == '\\') return false;
    }
    return true;
}

}  // namespace

void SlideLibrary::Close() {
    m_entries.clear();
    m_bytes.clear();
}

int SlideLibrary::Open(const char* path) {
    Close();
    std::string bytes;
    if (path == nullptr || !platform::readFileBytes(platform::pathFromGbk(path), bytes, kMaxLibraryBytes)) return 0;
    if (bytes.size() < kLibraryHeaderBytes + kLibraryEntryBytes || std::string_view(bytes).substr(0, kLibraryId.size()) != kLibraryId) {
        return 0;
    }
    const uint32_t first = libraryDwordAt(bytes, kLibraryHeaderBytes + kLibraryNameBytes);
    if (first < kLibraryHeaderBytes || first > bytes.size()) return 0;
    // The first slide starts where the directory ends, its empty last entry included: a first
    // offset of 176 gives (176 - 32) / 36 - 1 = 3 entries. Below 104 the count is set to 1,
    // because the unsigned subtraction would wrap for an offset under 68.
    std::size_t count = first >= kLibraryHeaderBytes + 2 * kLibraryEntryBytes
                            ? (first - kLibraryHeaderBytes) / kLibraryEntryBytes - 1
                            : 1;
    // No more entries than the file can hold.
    count = std::min(count, (bytes.size() - kLibraryHeaderBytes) / kLibraryEntryBytes);
    // Collected in a local list, so that a directory refused halfway leaves the members empty.
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kLibraryHeaderBytes + i * kLibraryEntryBytes;
        const std::string_view field = std::string_view(bytes).substr(at, kLibraryNameBytes);
        Entry entry;
        // A name that fills its 32 bytes has no zero; find then gives npos and the minimum takes
        // the whole field.
        entry.name = std::string(field.substr(0, std::min(field.find('\0'), field.size())));
        if (entry.name.empty()) break;
        entry.offset = libraryDwordAt(bytes, at + kLibraryNameBytes);
        if (entry.offset < kLibraryHeaderBytes || entry.offset > bytes.size()) return 0;
        // A falling offset would make the unsigned length below wrap. Equal offsets pass and give
        // a slide of length 0.
        if (!entries.empty() && entry.offset < entries.back().offset) return 0;
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) return 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const uint32_t end = i + 1 < entries.size() ? entries[i + 1].offset : uint32_t(bytes.size());
        entries[i].length = end - entries[i].offset;
    }
    m_entries = std::move(entries);
    m_bytes = std::move(bytes);
    return 1;
}

int SlideLibrary::ReadSlide(int index, SlideDrawing& slide) const {
    if (index < 0 || index >= Count()) return 0;
    const Entry& e = m_entries[std::size_t(index)];
    return slide.Read(std::string_view(m_bytes).substr(e.offset, e.length));
}

int SlideLibrary::ExtractSlide(int index, const char* folder) const {
    if (index < 0 || index >= Count() || folder == nullptr) return 0;
    const Entry& e = m_entries[std::size_t(index)];
    // The name comes from the library file, so it is checked before it becomes part of a path.
    if (!isPlainSlideName(e.name)) return 0;
    const std::string path = std::string(folder) + e.name + ".SLD";
    return platform::writeFileReplacing(platform::pathFromGbk(path), std::string_view(m_bytes).substr(e.offset, e.length))
               ? 1
               : 0;
}

int SlideLibrary::FindByName(const char* name) const {
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (platform::equalsNoCaseGbk(m_entries[i].name, name)) return int(i);
    }
    return -1;
}

int SlideLibrary::ReadSlideByName(const char* name, SlideDrawing& slide) const {
    const int index = FindByName(name);
    return index < 0 ? 0 : ReadSlide(index, slide);
}

int SlideLibrary::ExtractSlideByName(const char* name, const char* folder) const {
    const int index = FindByName(name);
    return index < 0 ? 0 : ExtractSlide(index, folder);
}

int SlideLibrary::ExtractAll(const char* folder) const {
    if (!IsOpen()) return 0;
    int all = 1;
    for (int i = 0; i < Count(); ++i) {
        // Goes on after a failure, so one bad name does not keep the other slides from being
        // written.
        if (ExtractSlide(i, folder) == 0) all = 0;
    }
    return all;
}

int SlideLibrary::ReadSlideByReference(const char* reference, SlideDrawing& slide) {
    if (reference == nullptr) return 0;
    const std::string text(reference);
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos) return 0;
    // The reference "house.door" opens "house.slb" and looks for "door". The library stays held
    // afterwards, even when it has no such slide.
    if (Open((text.substr(0, dot) + ".slb").c_str()) == 0) return 0;
    return ReadSlideByName(text.substr(dot + 1).c_str(), slide);
}

}  // namespace drawing
