#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <zlib.h>

// Decodes a reply body sent with the content coding "deflate", piece by
// piece as it arrives: a zlib stream, as HTTP defines the coding, or bare
// deflate data, which some servers send under that name. The two are told
// apart by the first two bytes, which a zlib stream opens with a checked
// header. Decoded bytes go to the output callback.
class DeflateBody {
public:
    // Takes decoded bytes; false stops the decoding.
    using Output = std::function<bool(const char* data, std::size_t size)>;

    DeflateBody() = default;
    ~DeflateBody();
    DeflateBody(const DeflateBody&) = delete;
    DeflateBody& operator=(const DeflateBody&) = delete;

    // Decodes the next piece of the body. False when it is not deflate data,
    // when bytes follow the end of the stream, or when `output` refuses.
    bool Feed(const char* data, std::size_t size, const Output& output);

    // True when the body ended its stream, or held no byte at all.
    bool Complete() const { return m_ended || (!m_started && m_head.empty()); }

private:
    bool Start(const Output& output);
    bool Inflate(const char* data, std::size_t size, const Output& output);

    z_stream m_stream{};
    bool m_started = false;
    bool m_ended = false;
    bool m_failed = false;
    std::string m_head;  // the first bytes, held until the form can be told
};
