#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One item of a settings section. Texts are GBK.
struct CIniItem {
    std::string m_strKey;
    std::string m_strValue;
};

// One section of a settings file with its items in file order.
struct CIniSection {
    std::string m_strName;
    std::vector<CIniItem> m_items;
};

// A settings file read whole: its sections in file order. It understands a
// text ini form and a binary form in two variants, plain (tag "RKINIBIN10")
// and encoded (tag "RKINIENC10", every field scrambled as the login records
// are).
//
// Binary form: a 32-byte header whose first ten bytes are the tag, a 32-bit
// little-endian section count, then per section its name, its item count and
// per item its key and value; a text is a 32-bit length L and L bytes (none
// when L < 1), of which at most 1023 are kept, up to the first zero byte.
// Every count and length is checked against the bytes left: a file that
// ends before its counts and lengths are satisfied is not read at all.
//
// Text form: lines of at most 511 bytes (the rest of a longer line is a line
// of its own), trimmed; lines of fewer than three characters and comment
// lines ("//", ";") are skipped; "[name]" opens a section, "key = value"
// lines inside it are its items, other lines are ignored.
class CIniStore {
public:
    // What Load read.
    static constexpr int kNotRead = 0;
    static constexpr int kEncodedBinary = 1;
    static constexpr int kPlainBinary = 2;
    static constexpr int kText = 3;

    // Reads the file at `path`, replacing what the store held: kEncodedBinary
    // or kPlainBinary when the file carries that tag and its fields are
    // complete, kText when the text form gave at least one section, else
    // kNotRead (the store is then empty).
    int Load(const std::filesystem::path& path);

    // The value of the first item `key` of the first section `section` (both
    // compared without regard to the case of Latin letters), or `defaultValue`;
    // either is cut before its first "//" and trimmed of white space.
    std::string GetValue(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // Deletes every section and item.
    void Clear();

    const std::vector<CIniSection>& Sections() const { return m_sections; }

private:
    bool ReadBinary(const std::string& bytes, bool encoded);
    void ReadText(const std::string& bytes);

    std::vector<CIniSection> m_sections;
};
