#pragma once

// SlideLibrary: the directory of a slide library (SLB) and its slides, read
// or extracted by index, by name or by a "library.name" reference.
//
// A library: 32 header bytes starting "AutoCAD Slide Library"; entries of 36
// bytes (a 32-byte zero-padded name, a 32-bit absolute offset) ending with
// an empty name; then the slides. There are (first offset - 32) / 36 - 1
// entries (at least 1); a slide runs to the next entry's offset, the last
// to the end of the file. Offsets must rise and stay inside the file, else
// the library is refused.

#include <cstdint>
#include <string>
#include <vector>

namespace drawing {

class SlideDrawing;

class SlideLibrary {
public:
    // One directory entry.
    struct Entry {
        std::string name;  // up to its first zero byte (at most 32 bytes), GBK
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    SlideLibrary() = default;
    ~SlideLibrary() = default;
    SlideLibrary(const SlideLibrary&) = delete;
    SlideLibrary& operator=(const SlideLibrary&) = delete;

    // Replaces what is held by the library at `path` (kept in memory while
    // held); 0 (nothing held) when it cannot be read, is larger than 64 MiB,
    // its header does not match or its directory does not fit the file.
    int Open(const char* path);
    // Forgets the library.
    void Close();
    bool IsOpen() const { return !m_entries.empty(); }

    int Count() const { return int(m_entries.size()); }
    const std::vector<Entry>& Entries() const { return m_entries; }

    // Appends the slide at `index` to `slide`; 0 for an index outside the
    // directory, else SlideDrawing::Read's result.
    int ReadSlide(int index, SlideDrawing& slide) const;
    // Writes the slide's bytes unchanged to folder + name + ".SLD" (the
    // folder given with its trailing separator). 0 for a bad index, a name
    // that is not a plain file name (empty, ".", "..", with a separator,
    // ':' or a control byte) or a failed write.
    int ExtractSlide(int index, const char* folder) const;
    // The first entry whose name equals `name` when both are upper-cased
    // (ASCII letters), read or extracted; 0 when nothing is held or none matches.
    int ReadSlideByName(const char* name, SlideDrawing& slide) const;
    int ExtractSlideByName(const char* name, const char* folder) const;
    // Extracts every entry; 0 when nothing is held or any extraction failed.
    int ExtractAll(const char* folder) const;
    // Splits "path.name" at its last full stop, opens "path.slb" and reads
    // the slide `name`; 0 without a full stop or when the library cannot be
    // opened or holds no such slide.
    int ReadSlideByReference(const char* reference, SlideDrawing& slide);

private:
    int FindByName(const char* name) const;

    std::vector<Entry> m_entries;
    std::string m_bytes;  // the library file
};

}  // namespace drawing
