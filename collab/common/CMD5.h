#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An MD5 computation in progress, exactly as RFC 1321 defines it.
class CMD5 {
public:
    // Starts a new computation.
    CMD5();
    virtual ~CMD5();

    // Adds `length` bytes at `input` to the digest (nothing for a null input).
    void Update(const unsigned char* input, uint32_t length);

    // Pads the message, writes the 16-byte digest into `digest` and starts a
    // new computation, so the object can digest the next message.
    void Final(unsigned char digest[16]);

private:
    void Init();
    void Transform(const unsigned char block[64]);

    uint32_t m_state[4];
    uint32_t m_count[2];
    unsigned char m_buffer[64];
    unsigned char m_padding[64];
};

// The 32 lower-case hexadecimal digits of the MD5 digest of the bytes of the
// NUL-terminated `text` (without the terminator); a null text counts as empty.
std::string GetMD5String(const char* text);

// True when `text` is exactly 32 lower-case hexadecimal digits: the form of a
// digest made by GetMD5String, which the logins send as they are instead of
// digesting them again.
bool IsMd5HexDigest(std::string_view text);
