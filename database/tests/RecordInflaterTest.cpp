#include "database/filer/RecordInflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Bytes that compress somewhat, as filed-out records do: runs of a few
// values among random ones.
std::vector<uint8_t> recordBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = random() % 4 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i % 7);
    }
    return bytes;
}

std::vector<uint8_t> compressed(const std::vector<uint8_t>& bytes, int level) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level), Z_OK);
    out.resize(size);
    return out;
}

// What a record's bytes inflate to by zlib's own reading of the stream, with
// exactly the announced length of room: 1 and the bytes when the stream
// inflates to exactly that length, else 0.
int inflateAsZlib(const std::vector<uint8_t>& data, size_t count, std::vector<uint8_t>& out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return -1;
    out.assign(count, 0);
    uint8_t spare = 0;
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = count > 0 ? out.data() : &spare;
    stream.avail_out = static_cast<uInt>(count);
    const int result = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == count ? 1 : 0;
    inflateEnd(&stream);
    return result;
}

// The record inflater's answer, its output in a buffer of exactly the
// promised size followed by guard bytes, which must stay as they were.
int inflateAsReader(RecordInflater& inflater, const std::vector<uint8_t>& data, size_t count,
                    std::vector<uint8_t>& out) {
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> buffer(count + RecordInflater::kOutputRoom + kGuard, 0xA5);
    const int result = inflater.inflateExactly(data.data(), data.size(), buffer.data(), count);
    for (size_t i = count + RecordInflater::kOutputRoom; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], 0xA5) << "byte " << i << " past the room was written";
    }
    out.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    return result;
}

// Both readings agree on the stream at the length, and on the bytes when it inflates.
void expectSameAsZlib(RecordInflater& inflater, const std::vector<uint8_t>& data, size_t count,
                      const std::string& what) {
    std::vector<uint8_t> expected;
    std::vector<uint8_t> actual;
    const int expectedResult = inflateAsZlib(data, count, expected);
    const int actualResult = inflateAsReader(inflater, data, count, actual);
    ASSERT_EQ(actualResult, expectedResult) << what;
    if (expectedResult == 1) {
        ASSERT_EQ(actual, expected) << what;
    }
}

}  // namespace

// The checksum is zlib's for every length up to a few blocks of sixteen, at
// the lengths around the block after which zlib reduces its sums, for bytes
// at their largest (the sums' worst case) and when continued from an earlier
// checksum.
TEST(RecordInflaterTest, ChecksumIsZlibsAdler32) {
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 600; ++size) sizes.push_back(size);
    for (size_t size : {5535, 5536, 5551, 5552, 5553, 5568, 11103, 11104, 11105, 70000}) sizes.push_back(size);
    for (size_t size : sizes) {
        const std::vector<uint8_t> bytes = recordBytes(size, static_cast<uint32_t>(size));
        const std::vector<uint8_t> largest(size, 0xFF);
        for (const std::vector<uint8_t>* data : {&bytes, &largest}) {
            const uint32_t expected = static_cast<uint32_t>(adler32(1, data->data(), static_cast<uInt>(size)));
            ASSERT_EQ(recordAdler32(1, data->data(), size), expected) << "size " << size;
            const size_t split = size / 3;
            const uint32_t first = recordAdler32(1, data->data(), split);
            ASSERT_EQ(recordAdler32(first, data->data() + split, size - split), expected) << "size " << size << " split";
        }
    }
}

// Sound streams of every size around zlib's fast-path room, at the levels
// that give stored, fixed and dynamic blocks, inflate to exactly their length
// and to nothing shorter or longer; one inflater serves them all in turn.
TEST(RecordInflaterTest, SoundStreamsInflateToExactlyTheirLength) {
    RecordInflater inflater;
    const size_t sizes[] = {0, 1, 2, 15, 16, 17, 133, 134, 257, 258, 259, 300, 1000, 5551, 5552, 5553, 70000};
    const int levels[] = {0, 1, 6, 9};
    for (size_t size : sizes) {
        for (int level : levels) {
            const std::string what = "size " + std::to_string(size) + " level " + std::to_string(level);
            const std::vector<uint8_t> bytes = recordBytes(size, static_cast<uint32_t>(size * 10 + level));
            const std::vector<uint8_t> stream = compressed(bytes, level);
            std::vector<uint8_t> out;
            ASSERT_EQ(inflateAsReader(inflater, stream, size, out), 1) << what;
            EXPECT_EQ(out, bytes) << what;
            if (size > 0) {
                EXPECT_EQ(inflateAsReader(inflater, stream, size - 1, out), 0) << what << ", one short";
            }
            EXPECT_EQ(inflateAsReader(inflater, stream, size + 1, out), 0) << what << ", one over";
            EXPECT_EQ(inflateAsReader(inflater, stream, size + RecordInflater::kOutputRoom, out), 0)
                << what << ", the room over";
            // Bytes after the stream are not looked at.
            std::vector<uint8_t> followed = stream;
            followed.insert(followed.end(), {0x00, 0xFF, 0x78});
            EXPECT_EQ(inflateAsReader(inflater, followed, size, out), 1) << what << ", bytes after it";
        }
    }
}

// A damaged stream is judged as zlib judges it: every byte of some streams
// changed in turn, every cut, and streams whose header or check is made
// wrong on purpose give the same answer, and the same bytes when they inflate.
TEST(RecordInflaterTest, DamagedStreamsAreJudgedAsZlibJudgesThem) {
    RecordInflater inflater;
    for (size_t size : {size_t{0}, size_t{40}, size_t{134}, size_t{600}}) {
        const std::vector<uint8_t> stream = compressed(recordBytes(size, static_cast<uint32_t>(size)), 9);
        for (size_t at = 0; at < stream.size(); ++at) {
            for (uint8_t change : {uint8_t{0x01}, uint8_t{0x20}, uint8_t{0x80}, uint8_t{0xFF}}) {
                std::vector<uint8_t> damaged = stream;
                damaged[at] ^= change;
                expectSameAsZlib(inflater, damaged, size,
                                 "size " + std::to_string(size) + " byte " + std::to_string(at) + " ^ " +
                                     std::to_string(change));
            }
        }
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            const std::vector<uint8_t> shorter(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
            expectSameAsZlib(inflater, shorter, size, "size " + std::to_string(size) + " cut to " + std::to_string(cut));
        }
    }

    // Header fields one by one: CMF 0x78 FLG 0xDA is level 9's header.
    const std::vector<uint8_t> bytes = recordBytes(134, 7);
    const std::vector<uint8_t> stream = compressed(bytes, 9);
    ASSERT_EQ(stream[0], 0x78);
    // A header with FLG set so that CMF * 256 + FLG is a multiple of 31 again.
    auto withHeader = [&](uint8_t cmf, uint8_t flagBits) {
        std::vector<uint8_t> changed = stream;
        changed[0] = cmf;
        uint8_t flg = flagBits & 0xE0;
        flg = static_cast<uint8_t>(flg + (31 - (cmf * 256 + flg) % 31) % 31);
        changed[1] = flg;
        return changed;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int expected;
    };
    std::vector<uint8_t> badCheck = stream;
    badCheck.back() ^= 0x01;
    std::vector<uint8_t> dictionary = withHeader(0x78, 0x20);
    const Case cases[] = {
        {"level 9 header", stream, 1},
        {"smallest window named", withHeader(0x08, 0xC0), 1},
        {"largest window named", withHeader(0x78, 0x00), 1},
        {"window larger than zlib's", withHeader(0x88, 0xC0), 0},
        {"method other than deflate", withHeader(0x77, 0xC0), 0},
        {"header check wrong", [&] { auto d = stream; d[1] ^= 0x01; return d; }(), 0},
        {"preset dictionary asked for", dictionary, 0},
        {"data check wrong", badCheck, 0},
        {"empty", {}, 0},
        {"header only", {stream[0], stream[1]}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(inflateAsReader(inflater, c.data, bytes.size(), out), c.expected) << c.what;
        if (c.expected == 1) {
            EXPECT_EQ(out, bytes) << c.what;
        }
        expectSameAsZlib(inflater, c.data, bytes.size(), c.what);
    }
}
