#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The Adler-32 checksum of `count` bytes continued from `adler`, as zlib's
// adler32 computes it (1 is the checksum of no bytes). zlib's own takes a
// byte at a time, which for the small records of a model costs a tenth of
// inflating them; this one sums sixteen bytes at a time where it can.
inline uint32_t recordAdler32(uint32_t adler, const uint8_t* data, size_t count) {
    constexpr uint64_t kBase = 65521;
    // The most bytes whose sums, started below kBase, stay within 32 bits in zlib's loop.
    constexpr size_t kBlock = 5552;
    uint64_t a = adler & 0xFFFF;
    uint64_t b = adler >> 16;
#if defined(__SSE2__)
    // Over n bytes x[0..n): a grows by their sum and b by n * a + the sum of
    // (n - i) * x[i]. Taken sixteen bytes at a time, chunk k adds 16 * (the
    // chunks' sums before it) and its bytes weighted 16 down to 1.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowWeights = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
    const __m128i highWeights = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
    while (count >= 16) {
        const size_t chunks = (count < kBlock ? count : kBlock) / 16;
        __m128i sums = zero;      // the bytes' sum, in two 64-bit lanes
        __m128i earlier = zero;   // the sums before each chunk, added up
        __m128i weighted = zero;  // each chunk's bytes weighted 16..1, in four 32-bit lanes
        for (size_t k = 0; k < chunks; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
            earlier = _mm_add_epi64(earlier, sums);
            sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), lowWeights));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), highWeights));
        }
        alignas(16) uint64_t sumLanes[2];
        alignas(16) uint64_t earlierLanes[2];
        alignas(16) uint32_t weightedLanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sumLanes), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(earlierLanes), earlier);
        _mm_store_si128(reinterpret_cast<__m128i*>(weightedLanes), weighted);
        const uint64_t n = 16 * chunks;
        b += n * a + 16 * (earlierLanes[0] + earlierLanes[1]) + weightedLanes[0] + weightedLanes[1] +
             weightedLanes[2] + weightedLanes[3];
        a += sumLanes[0] + sumLanes[1];
        a %= kBase;
        b %= kBase;
        data += n;
        count -= n;
    }
#endif
    while (count > 0) {
        const size_t run = count < kBlock ? count : kBlock;
        for (size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        a %= kBase;
        b %= kBase;
        data += run;
        count -= run;
    }
    return static_cast<uint32_t>(b << 16 | a);
}

// The inflate stream of a model reader: made on first use and reset for every
// record (a reset stream inflates as a new one does), so that reading many
// small records does not set up a stream for each. The reading thread and the
// thread that inflates ahead of it each hold one, so both inflate alike.
//
// A record is a zlib stream: a two-byte header, deflate data and the Adler-32
// checksum of the inflated bytes. zlib is given the deflate data alone and
// the header and checksum are checked here as zlib checks them, so that the
// checksum is taken by recordAdler32: the same streams are accepted.
class RecordInflater {
public:
    RecordInflater() = default;
    RecordInflater(const RecordInflater&) = delete;
    RecordInflater& operator=(const RecordInflater&) = delete;
    ~RecordInflater() {
        if (mMade) inflateEnd(&mStream);
    }

    // Bytes past the announced length that inflateExactly may write into.
    // zlib decodes on its fast path only while the output has room for its
    // longest match (258 bytes) past the symbol decoded; with this much room
    // beyond the record, a record is decoded on that path to its end rather
    // than symbol by symbol through the general loop, which for records of a
    // few hundred bytes would be all of them. The bytes of a stream that would
    // run past the announced length still fail it: the output must end at
    // exactly that length.
    static constexpr size_t kOutputRoom = 258;

    // Inflates one zlib stream of `dataCount` bytes into exactly `count` bytes
    // at `out`, as uncompress does (bytes after the stream's end are not looked
    // at): 1 when it does, 0 when the bytes do not inflate to exactly that
    // length, -1 when no stream can be made. `out` holds `count` +
    // kOutputRoom bytes; those past `count` may be overwritten either way.
    int inflateExactly(const uint8_t* data, size_t dataCount, uint8_t* out, size_t count) {
        if (!ready()) return -1;
        if (dataCount < 2 || !soundHeader(data[0], data[1])) return 0;
        mStream.next_in = const_cast<Bytef*>(data + 2);
        mStream.avail_in = static_cast<uInt>(dataCount - 2);
        mStream.next_out = out;
        mStream.avail_out = static_cast<uInt>(count + kOutputRoom);
        if (inflate(&mStream, Z_FINISH) != Z_STREAM_END || mStream.total_out != count || mStream.avail_in < 4) {
            return 0;
        }
        // The checksum follows the deflate data, most significant byte first.
        const uint8_t* check = mStream.next_in;
        const uint32_t stored = static_cast<uint32_t>(check[0]) << 24 | static_cast<uint32_t>(check[1]) << 16 |
                                static_cast<uint32_t>(check[2]) << 8 | static_cast<uint32_t>(check[3]);
        return stored == recordAdler32(1, out, count) ? 1 : 0;
    }

private:
    // What zlib asks of a stream's header: the header check (the two bytes
    // as a big-endian number are a multiple of 31), the deflate method, a
    // window of at most 32 KiB, and no preset dictionary (which zlib answers
    // by asking for one, and the reader has none).
    static bool soundHeader(uint8_t method, uint8_t flags) {
        return (method * 256u + flags) % 31 == 0 && (method & 0x0F) == Z_DEFLATED && (method >> 4) + 8 <= MAX_WBITS &&
               (flags & 0x20) == 0;
    }

    bool ready() {
        if (mMade) return inflateReset(&mStream) == Z_OK;
        // The deflate data alone: the header and the checksum are checked here.
        mMade = inflateInit2(&mStream, -MAX_WBITS) == Z_OK;
        return mMade;
    }

    z_stream mStream{};
    bool mMade = false;
};
