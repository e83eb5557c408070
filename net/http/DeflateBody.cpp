#include "net/http/DeflateBody.h"

#include <algorithm>

namespace {

constexpr std::size_t kOutputPieceBytes = 64 * 1024;

// True when `first` and `second` open a zlib stream: the deflate method, a
// window of at most 32 KiB, and the header check (the two bytes as one
// big-endian number are a multiple of 31).
bool OpensZlibStream(unsigned char first, unsigned char second) {
    return (first & 0x0F) == Z_DEFLATED && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

}  // namespace

DeflateBody::~DeflateBody() {
    if (m_started) inflateEnd(&m_stream);
}

bool DeflateBody::Feed(const char* data, std::size_t size, const Output& output) {
    if (m_failed) return false;
    if (!m_started) {
        // The form is told by the first two bytes, which may come apart.
        const std::size_t taken = std::min(size, 2 - m_head.size());
        m_head.append(data, taken);
        data += taken;
        size -= taken;
        if (m_head.size() < 2) return true;
        if (!Start(output)) return false;
    }
    return Inflate(data, size, output);
}

bool DeflateBody::Start(const Output& output) {
    const bool wrapped =
        OpensZlibStream(static_cast<unsigned char>(m_head[0]), static_cast<unsigned char>(m_head[1]));
    if (inflateInit2(&m_stream, wrapped ? MAX_WBITS : -MAX_WBITS) != Z_OK) {
        m_failed = true;
        return false;
    }
    m_started = true;
    return Inflate(m_head.data(), m_head.size(), output);
}

bool DeflateBody::Inflate(const char* data, std::size_t size, const Output& output) {
    if (size == 0) return true;
    // Bytes after the end of the stream are no part of it: the body is damaged.
    if (m_ended) {
        m_failed = true;
        return false;
    }
    char piece[kOutputPieceBytes];
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    m_stream.avail_in = static_cast<uInt>(size);
    // inflate stops when the input is used up or the piece is full; a full
    // piece may leave more output to come from the input already taken.
    while (true) {
        m_stream.next_out = reinterpret_cast<Bytef*>(piece);
        m_stream.avail_out = sizeof piece;
        const int result = inflate(&m_stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            m_failed = true;
            return false;
        }
        const std::size_t produced = sizeof piece - m_stream.avail_out;
        if (produced > 0 && !output(piece, produced)) {
            m_failed = true;
            return false;
        }
        m_ended = result == Z_STREAM_END;
        if (m_ended || m_stream.avail_out != 0) break;
    }
    if (m_ended && m_stream.avail_in > 0) {
        m_failed = true;
        return false;
    }
    return true;
}
