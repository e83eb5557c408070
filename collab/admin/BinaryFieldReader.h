#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Reads the fields of the administration library's binary files (the
// subsystem registry and the function catalogue): 32-bit little-endian
// integers and texts stored as a 32-bit length L followed by L bytes. A
// scrambled reader unscrambles every field it reads, as one piece, the way
// the login records are read. Every read is checked against the bytes left;
// a read that would pass the end fails and reads nothing.
class BinaryFieldReader {
public:
    // The most bytes of one text that are kept.
    static constexpr std::size_t kMaxTextBytes = 1023;

    BinaryFieldReader(std::string_view bytes, std::size_t offset, bool scrambled);

    // The next integer; false at the end of the bytes.
    bool ReadInt32(int32_t& value);
    // The next text: no bytes when L < 1; else L bytes, of which at most
    // kMaxTextBytes are kept, up to the first zero byte. False when fewer
    // than L bytes are left.
    bool ReadText(std::string& text);

    std::size_t Remaining() const { return m_bytes.size() - m_offset; }

private:
    bool ReadPiece(std::size_t size, std::string& piece);

    std::string_view m_bytes;
    std::size_t m_offset;
    bool m_bScrambled;
};

// The bytes of a file of at most `maxBytes` bytes; nullopt when it cannot be
// read or is larger.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes);
