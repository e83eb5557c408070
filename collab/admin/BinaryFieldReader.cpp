/*
 * Decodes length-prefixed fields from bytes the caller keeps alive, and loads small files whole.
 * ReadText builds on ReadInt32, and both take their bytes through ReadPiece, which alone checks
 * the bounds, moves the offset and unscrambles.
 */
#include "collab/admin/BinaryFieldReader.h"

#include "collab/common/LoginParamRecord.h"

#include <algorithm>
#include <fstream>
#include <system_error>

BinaryFieldReader::BinaryFieldReader(std::string_view bytes, std::size_t offset, bool scrambled)
    : m_bytes(bytes), m_offset(offset < bytes.size() ? offset : bytes.size()), m_bScrambled(scrambled) {}

bool BinaryFieldReader::ReadPiece(std::size_t size, std::string& piece) {
    // Comparing with the bytes left avoids the sum of offset and size, which could wrap for a huge
    // size.
    if (size > Remaining()) return false;
    piece.assign(m_bytes.substr(m_offset, size));
    m_offset += size;
    if (m_bScrambled && !piece.empty())
        ReadScrambled(reinterpret_cast<unsigned char*>(piece.data()), piece.size());
    return true;
}

bool BinaryFieldReader::ReadInt32(int32_t& value) {
    std::string piece;
    if (!ReadPiece(4, piece)) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(piece.data());
    // Bytes 01 02 00 00 give 1 + 2 * 256 = 513.
    value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool BinaryFieldReader::ReadText(std::string& text) {
    int32_t length = 0;
    if (!ReadInt32(length)) return false;
    text.clear();
    if (length < 1) return true;
    std::string piece;
    // All L bytes are taken before the cut, so the next field starts in the right place: L = 2000
    // moves the offset by 2000 and keeps at most 1023 bytes.
    if (!ReadPiece(static_cast<std::size_t>(length), piece)) return false;
    piece.resize(std::min(piece.size(), kMaxTextBytes));
    text = piece.substr(0, piece.find('\0'));
    return true;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}
