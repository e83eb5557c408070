/*
 * Checks the bitmap reader, the AVI writer and the recorder by writing real files into a temporary
 * folder and reading them back with separate code. The test pictures from gradientFrame and
 * bitmapBytes encode each pixel's position in its value, so a flipped or shifted picture shows up.
 * parseAvi walks a finished video and gathers its headers, indexes and frames in a ParsedAvi,
 * which the tests compare with what they appended. Where the ffmpeg tools are installed, probe and
 * firstFramePixels give a second opinion. A new video exists under its name only once the writer
 * is closed or the recorder destroyed, so parsing comes after that.
 */
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/AviWriter.h"
#include "modules/timeaxis/BmpImage.h"
#include "modules/timeaxis/VideoDerive.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

// Reads a little-endian value by taking the highest byte first and shifting it up: the bytes 10 02
// 00 00 (hex) give 0x210, which is 528. The cast to uint8_t keeps a byte above 0x7F from being
// sign-extended over the others, and at() throws when the read would pass the end of the file.
uint32_t aviU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
    return value;
}

uint64_t aviU64(const std::string& bytes, size_t at) {
    return aviU32(bytes, at) | static_cast<uint64_t>(aviU32(bytes, at + 4)) << 32;
}

// What an AVI file says, read chunk by chunk through all its RIFF lists.
struct ParsedAvi {
    std::vector<std::string> riffs;  // the type of each RIFF list, in order
    bool sizesMatch = false;         // the RIFF lists fill the file exactly
    uint32_t avihFrames = 0, width = 0, height = 0;
    std::string streamType, handler;
    uint32_t scale = 0, rate = 0, length = 0, quality = 0;
    uint16_t bitCount = 0;
    // Starts at a value no test expects, because 0 is the code for uncompressed pixels and a file
    // without a format chunk would otherwise pass for one.
    uint32_t compression = ~0u;
    uint32_t dmlhFrames = 0;
    // The frames' chunk ids and data, the old index's flags, and the super
    // index's entries (position, size, frames) with each standard index's
    // frame positions and sizes.
    std::vector<std::string> chunkIds;
    std::vector<std::string> frames;
    std::vector<uint64_t> framePositions;
    std::vector<uint32_t> indexFlags;
    struct SuperEntry {
        uint64_t at;
        uint32_t size, frames;
    };
    std::vector<SuperEntry> superIndex;
    // Keyed by the file position of the index chunk's own header, the value a super index entry
    // holds in `at`, so that a test can follow the entry to its index.
    std::map<uint64_t, std::vector<std::pair<uint64_t, uint32_t>>> standardIndexes;
};

// Handles the chunks between two file positions one after the other and calls itself for nested
// lists, adding to the same ParsedAvi, so frames and indexes gather in file order across the RIFF
// lists. It returns void because the fatal assertion in it needs that; a failure ends only the
// current level, and the callers carry on with the test already marked as failed.
void parseChunks(const std::string& bytes, size_t from, size_t to, ParsedAvi& avi) {
    while (from + 8 <= to) {
        const std::string id = bytes.substr(from, 4);
        const uint32_t size = aviU32(bytes, from + 4);
        const size_t data = from + 8;
        // A chunk may not reach past the list that holds it; without this stop a wrong size would
        // send the walk into unrelated bytes.
        ASSERT_LE(data + size, to) << id;
        if (id == "LIST") {
            parseChunks(bytes, data + 4, data + size, avi);
        } else if (id == "avih") {
            avi.avihFrames = aviU32(bytes, data + 16);
            avi.width = aviU32(bytes, data + 32);
            avi.height = aviU32(bytes, data + 36);
        } else if (id == "strh") {
            avi.streamType = bytes.substr(data, 4);
            avi.handler = bytes.substr(data + 4, 4);
            avi.scale = aviU32(bytes, data + 20);
            avi.rate = aviU32(bytes, data + 24);
            avi.length = aviU32(bytes, data + 32);
            avi.quality = aviU32(bytes, data + 40);
        } else if (id == "strf") {
            // The bit count is two bytes wide at offset 14, so the four-byte read also takes in
            // the low half of the compression code, which the mask drops.
            avi.bitCount = static_cast<uint16_t>(aviU32(bytes, data + 14) & 0xFFFF);
            avi.compression = aviU32(bytes, data + 16);
        } else if (id == "dmlh") {
            avi.dmlhFrames = aviU32(bytes, data);
        } else if (id == "indx") {
            for (uint32_t i = 0; i < aviU32(bytes, data + 4); ++i) {
                // Entries follow 24 bytes of fixed fields and take 16 bytes each, so entry 2
                // starts 56 bytes into the data.
                const size_t entry = data + 24 + 16 * size_t{i};
                avi.superIndex.push_back({aviU64(bytes, entry), aviU32(bytes, entry + 8), aviU32(bytes, entry + 12)});
            }
        } else if (id == "ix00") {
            // Entries hold 32-bit offsets relative to this 64-bit base, which lets an index
            // describe frames that lie past 4 GiB; the sums kept here are absolute positions.
            const uint64_t base = aviU64(bytes, data + 12);
            auto& entries = avi.standardIndexes[from];
            for (uint32_t i = 0; i < aviU32(bytes, data + 4); ++i)
                entries.emplace_back(base + aviU32(bytes, data + 24 + 8 * size_t{i}),
                                     aviU32(bytes, data + 28 + 8 * size_t{i}));
        } else if (id == "00db" || id == "00dc") {
            avi.chunkIds.push_back(id);
            avi.frames.push_back(bytes.substr(data, size));
            avi.framePositions.push_back(data);
        } else if (id == "idx1") {
            for (size_t e = data; e + 16 <= data + size; e += 16) avi.indexFlags.push_back(aviU32(bytes, e + 4));
        }
        // Chunks start at even positions, so data of odd size is followed by a padding byte its
        // size does not count: 5 bytes of data move the walk on by 6.
        from = data + size + (size & 1);
    }
}

// Reads the whole file into memory and takes its top-level RIFF lists in turn. Anything else
// between or after them ends the loop with `at` short of the file's end, which leaves sizesMatch
// false; so does an empty file.
ParsedAvi parseAvi(const std::filesystem::path& file) {
    const std::string bytes = readTestFile(file);
    ParsedAvi avi;
    size_t at = 0;
    while (at + 12 <= bytes.size() && bytes.substr(at, 4) == "RIFF") {
        const size_t end = at + 8 + aviU32(bytes, at + 4);
        if (end > bytes.size()) break;
        avi.riffs.push_back(bytes.substr(at + 8, 4));
        parseChunks(bytes, at + 12, end, avi);
        at = end;
    }
    avi.sizesMatch = !avi.riffs.empty() && at == bytes.size();
    return avi;
}

// What ffprobe says of the file's video stream: "codec,width,height,frames",
// the frames counted by reading (or, with `decode`, decoding) every one.
std::string probe(const std::filesystem::path& file, bool decode = false) {
    const std::filesystem::path out = file.parent_path() / "probe.txt";
    const std::string counted = decode ? "nb_read_frames" : "nb_read_packets";
    auto ffprobe = platform::ChildProcess::start(
        "/usr/bin/ffprobe", {"-v", "error", decode ? "-count_frames" : "-count_packets", "-select_streams", "v:0",
                             "-show_entries", "stream=codec_name,width,height," + counted, "-of", "csv=p=0", "-o",
                             out.string(), file.string()});
    if (!ffprobe || !ffprobe->wait(300000) || ffprobe->exitCode() != 0) return "ffprobe failed";
    std::string text = readTestFile(out);
    std::filesystem::remove(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool haveFfmpeg() { return std::filesystem::exists("/usr/bin/ffmpeg") && std::filesystem::exists("/usr/bin/ffprobe"); }

// The first frame of the video as ffmpeg decodes it: rows top first, 3
// bytes a pixel (blue, green, red); empty when it cannot be decoded.
std::string firstFramePixels(const std::filesystem::path& file) {
    const std::filesystem::path raw = file.parent_path() / "frame.bgr";
    auto decode = platform::ChildProcess::start(
        "/usr/bin/ffmpeg", {"-v", "error", "-i", file.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                            "bgr24", "-y", raw.string()});
    if (!decode || !decode->wait(60000) || decode->exitCode() != 0) return std::string();
    std::string pixels = readTestFile(raw);
    std::filesystem::remove(raw);
    return pixels;
}

// A frame of w x h pixels, bottom row first, whose blue byte is the row from
// the top (scaled to 0-255), green the column (likewise) and red `shade`.
std::vector<uint8_t> gradientFrame(int32_t w, int32_t h, uint8_t shade) {
    // Rows are packed without padding. A stored bitmap row has to be a multiple of 4 bytes, which
    // the widths used here meet anyway: 64 pixels take 192 bytes and 1024 take 3072.
    std::vector<uint8_t> rows(static_cast<size_t>(w) * 3 * static_cast<size_t>(h));
    for (int32_t stored = 0; stored < h; ++stored) {
        const int32_t fromTop = h - 1 - stored;
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* pixel = &rows[(static_cast<size_t>(stored) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
            // With 48 rows the top one gives 0, the next 255 / 47 = 5 and the last 255. The max
            // keeps a picture of a single row or column from dividing by zero.
            pixel[0] = static_cast<uint8_t>(fromTop * 255 / std::max(1, h - 1));
            pixel[1] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
            pixel[2] = shade;
        }
    }
    return rows;
}

// A 24-bit bitmap of w x h pixels whose pixel bytes are (row from top, column, 7).
std::string bitmapBytes(int32_t w, int32_t h, bool topDown = false) {
    std::string bytes = "BM";
    auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // Rounds a row up to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored as 12, 4
    // pixels take exactly 12.
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    // The pixels start at 54, after a file header of 14 bytes and an information header of 40; a
    // picture of 3 x 2 makes a file of 54 + 24 = 78 bytes.
    put(54 + stride * static_cast<uint32_t>(h), 4), put(0, 4), put(54, 4), put(40, 4), put(static_cast<uint32_t>(w), 4);
    put(static_cast<uint32_t>(topDown ? -h : h), 4), put(1, 2), put(24, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    for (int stored = 0; stored < h; ++stored) {
        const int fromTop = topDown ? stored : h - 1 - stored;
        std::string row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            row[static_cast<size_t>(x) * 3] = static_cast<char>(fromTop);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(x);
            row[static_cast<size_t>(x) * 3 + 2] = 7;
        }
        bytes += row;
    }
    return bytes;
}

TEST(BmpImageTest, ReadsRowsTopDownWhateverTheStoredOrder) {
    TestFolder folder;
    for (bool topDown : {false, true}) {
        writeTestFile(folder / "a.bmp", bitmapBytes(3, 2, topDown));
        BmpImage image;
        std::string error;
        ASSERT_TRUE(BmpImage::read(folder / "a.bmp", image, error)) << error;
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        // The three padding bytes that end each stored row must be gone, leaving 2 x 3 x 3 = 18
        // bytes, and both stored orders must give the same result.
        EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0, 0, 7, 0, 1, 7, 0, 2, 7, 1, 0, 7, 1, 1, 7, 1, 2, 7}));
    }
}

TEST(BmpImageTest, RefusesDamagedOrUnsupportedFiles) {
    TestFolder folder;
    const std::string good = bitmapBytes(4, 4);
    auto with = [&good](size_t at, std::string bytes) {
        std::string out = good;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    // Offset 10 holds where the pixels start, 18 the width, 22 the height, 28 the bits a pixel and
    // 30 the compression. The good file has 54 + 48 = 102 bytes, so pixels said to start at 0xF0 =
    // 240 lie outside it. Strings with zero bytes are given their length, since a plain literal
    // would end at the first zero.
    const std::map<std::string, std::string> cases = {
        {"empty", ""},
        {"header only", good.substr(0, 30)},
        {"wrong magic", with(0, "XX")},
        {"32 bits", with(28, std::string("\x20\x00", 2))},
        {"compressed", with(30, std::string("\x01\x00\x00\x00", 4))},
        {"zero width", with(18, std::string(4, '\0'))},
        {"huge height", with(22, std::string("\x00\x00\x00\x10", 4))},
        {"data past the end", with(10, std::string("\xF0\x00\x00\x00", 4))},
        {"data cut short", good.substr(0, good.size() - 1)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeTestFile(folder / "bad.bmp", bytes);
        BmpImage image;
        std::string error;
        EXPECT_FALSE(BmpImage::read(folder / "bad.bmp", image, error));
        EXPECT_FALSE(error.empty());
    }
    BmpImage image;
    std::string error;
    EXPECT_FALSE(BmpImage::read(folder / "missing.bmp", image, error));
}

TEST(AviWriterTest, FramesGoIntoRiffListsThatTheIndexesOfAvi2Describe) {
    TestFolder folder;
    // Lists of 200 bytes: the first (with the headers) takes one frame of
    // 4 x 2 pixels, each later one three.
    AviWriter writer(200);
    ASSERT_TRUE(writer.open(folder / "v.avi", 4, 2, 24, 1, AviWriter::Frames::Uncompressed));
    EXPECT_EQ(writer.frames(), AviWriter::Frames::Uncompressed);
    for (uint8_t n = 0; n < 40; ++n) {
        // Each frame is filled with its own number, so the check of the frames' data below also
        // proves their order.
        const std::vector<uint8_t> frame(4 * 3 * 2, n);
        EXPECT_TRUE(writer.appendFrame(frame.data(), frame.size()));
    }
    const std::vector<uint8_t> shortFrame(4 * 3 * 2 - 1, 0);
    EXPECT_FALSE(writer.appendFrame(shortFrame.data(), shortFrame.size()));
    EXPECT_FALSE(std::filesystem::exists(folder / "v.avi")) << "nothing replaces the target before close";
    ASSERT_TRUE(writer.close());

    const ParsedAvi avi = parseAvi(folder / "v.avi");
    EXPECT_TRUE(avi.sizesMatch);
    ASSERT_GT(avi.riffs.size(), 2u);
    EXPECT_EQ(avi.riffs[0], "AVI ");
    for (size_t i = 1; i < avi.riffs.size(); ++i) EXPECT_EQ(avi.riffs[i], "AVIX");
    EXPECT_EQ(avi.handler, "DIB ");
    EXPECT_EQ(avi.compression, 0u);
    EXPECT_EQ(avi.bitCount, 24);
    EXPECT_EQ(avi.quality, 0xFFFFFFFFu);
    ASSERT_EQ(avi.frames.size(), 40u);
    EXPECT_EQ(avi.length, 40u);
    EXPECT_EQ(avi.dmlhFrames, 40u);
    // The old header and index describe the first list only.
    EXPECT_EQ(avi.avihFrames, avi.indexFlags.size());
    EXPECT_EQ(avi.indexFlags, std::vector<uint32_t>(avi.avihFrames, 0x10));
    // One standard index a list, each pointing at its list's frames.
    ASSERT_EQ(avi.superIndex.size(), avi.riffs.size());
    std::vector<uint64_t> indexed;
    uint32_t counted = 0;
    for (const ParsedAvi::SuperEntry& entry : avi.superIndex) {
        ASSERT_EQ(avi.standardIndexes.count(entry.at), 1u);
        const auto& frames = avi.standardIndexes.at(entry.at);
        EXPECT_EQ(frames.size(), entry.frames);
        // 8 bytes of chunk header, 24 of fixed fields and 8 for each frame: an index of three
        // frames takes 56 bytes.
        EXPECT_EQ(entry.size, 32 + 8 * entry.frames);
        for (const auto& [at, size] : frames) {
            indexed.push_back(at);
            // The top bit of a size marks a frame that is not a key frame, so a plain 24 checks
            // both the size and the flag.
            EXPECT_EQ(size, 24u) << "a key frame of 24 bytes";
        }
        counted += entry.frames;
    }
    EXPECT_EQ(counted, 40u);
    // Followed in super index order, the standard indexes must name every frame once, at the
    // position where the parser found it and in the same order.
    EXPECT_EQ(indexed, avi.framePositions);
    for (size_t n = 0; n < avi.frames.size(); ++n) EXPECT_EQ(avi.frames[n], std::string(24, static_cast<char>(n)));

    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    EXPECT_EQ(probe(folder / "v.avi"), "rawvideo,4,2,40");
}

TEST(AviWriterTest, FramesAreCompressedWithMsVideo1WhereTheSizeAllowsIt) {
    TestFolder folder;
    AviWriter writer(1);  // one frame a list
    ASSERT_TRUE(writer.open(folder / "c.avi", 64, 48, 24, 1));
    EXPECT_EQ(writer.frames(), AviWriter::Frames::MsVideo1);
    for (uint8_t n = 0; n < 30; ++n) {
        const std::vector<uint8_t> frame = gradientFrame(64, 48, static_cast<uint8_t>(n * 8));
        EXPECT_TRUE(writer.appendFrame(frame.data(), frame.size()));
    }
    ASSERT_TRUE(writer.close());
    const ParsedAvi avi = parseAvi(folder / "c.avi");
    EXPECT_TRUE(avi.sizesMatch);
    EXPECT_EQ(avi.riffs.size(), 30u);
    EXPECT_EQ(avi.superIndex.size(), 30u);
    EXPECT_EQ(avi.handler, "MSVC");
    EXPECT_EQ(avi.compression, 0x4D415243u) << "CRAM";
    EXPECT_EQ(avi.bitCount, 16);
    EXPECT_EQ(avi.quality, 7500u);
    EXPECT_EQ(avi.chunkIds, std::vector<std::string>(30, "00dc"));
    EXPECT_EQ(avi.dmlhFrames, 30u);
    EXPECT_LT(avi.frames.at(0).size(), 64u * 48 * 2) << "compressed below 16 bits a pixel";

    // Where the compressor refuses the size (not a multiple of 4), the frames
    // are stored uncompressed.
    AviWriter odd;
    ASSERT_TRUE(odd.open(folder / "odd.avi", 6, 2, 24, 1));
    EXPECT_EQ(odd.frames(), AviWriter::Frames::Uncompressed);
    const std::vector<uint8_t> frame(6 * 3 * 2, 1);
    EXPECT_TRUE(odd.appendFrame(frame.data(), frame.size()));
    ASSERT_TRUE(odd.close());
    EXPECT_EQ(parseAvi(folder / "odd.avi").handler, "DIB ");

    // A video the user made read-only is kept: a recording onto it does not
    // start, and one whose file turns read-only while it runs fails at its
    // end; nothing is left beside it.
    const std::string kept = readTestFile(folder / "odd.avi");
    std::filesystem::permissions(folder / "odd.avi", std::filesystem::perms(0444));
    AviWriter refused;
    EXPECT_FALSE(refused.open(folder / "odd.avi", 6, 2, 24, 1));
    // Made writable again so that opening succeeds and the refusal can only come from close.
    std::filesystem::permissions(folder / "odd.avi", std::filesystem::perms(0644));
    AviWriter over;
    ASSERT_TRUE(over.open(folder / "odd.avi", 6, 2, 24, 1));
    EXPECT_TRUE(over.appendFrame(frame.data(), frame.size()));
    std::filesystem::permissions(folder / "odd.avi", std::filesystem::perms(0444));
    EXPECT_FALSE(over.close());
    std::filesystem::permissions(folder / "odd.avi", std::filesystem::perms(0644));
    EXPECT_EQ(readTestFile(folder / "odd.avi"), kept);
    // Just c.avi and odd.avi are left: neither the refused recording nor the failed one leaves a
    // partial file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);

    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    EXPECT_EQ(probe(folder / "c.avi", true), "msvideo1,64,48,30");
    EXPECT_EQ(probe(folder / "odd.avi", true), "rawvideo,6,2,1");
    // The decoded picture stands as it was given: blue grows from the top row down.
    const std::string pixels = firstFramePixels(folder / "c.avi");
    ASSERT_EQ(pixels.size(), 64u * 48 * 3);
    // Index 64 * 47 * 3 is the blue byte of the first pixel in row 47, and 63 * 3 + 1 the green
    // byte of the last pixel in the top row. The limits leave room for what the compression loses.
    EXPECT_LT(static_cast<uint8_t>(pixels[0]), 16) << "top left";
    EXPECT_GT(static_cast<uint8_t>(pixels[64 * 47 * 3]), 230) << "bottom left";
    EXPECT_GT(static_cast<uint8_t>(pixels[63 * 3 + 1]), 230) << "top right";
}

TEST(AviWriterTest, ARecordingPassesTwoGibibytes) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TestFolder folder;
    // 920 uncompressed frames of 1024 x 768: some 2.17 GB in three RIFF lists.
    AviWriter writer;
    ASSERT_TRUE(writer.open(folder / "long.avi", 1024, 768, 24, 1, AviWriter::Frames::Uncompressed));
    std::vector<uint8_t> frame = gradientFrame(1024, 768, 0);
    // A frame takes 1024 * 768 * 3 = 2359296 bytes, so 911 frames already pass 2^31 bytes and 920
    // leave a margin. The result is checked with ffprobe, which only counts packets here; parseAvi
    // would hold the whole file in memory.
    for (int n = 0; n < 920; ++n) {
        frame[0] = static_cast<uint8_t>(n);
        ASSERT_TRUE(writer.appendFrame(frame.data(), frame.size())) << n;
    }
    ASSERT_TRUE(writer.close());
    const uint64_t size = std::filesystem::file_size(folder / "long.avi");
    EXPECT_GT(size, uint64_t{2} << 30);
    EXPECT_EQ(probe(folder / "long.avi"), "rawvideo,1024,768,920");
    std::filesystem::remove(folder / "long.avi");
}

TEST(AviWriterTest, AFullSuperIndexStopsTakingFramesAndTheFileStaysReadable) {
    TestFolder folder;
    AviWriter writer(1);  // one frame a list
    ASSERT_TRUE(writer.open(folder / "full.avi", 4, 4, 24, 1, AviWriter::Frames::Uncompressed));
    const std::vector<uint8_t> frame(4 * 3 * 4, 5);
    for (uint32_t n = 0; n < AviWriter::kMaxRiffs; ++n) ASSERT_TRUE(writer.appendFrame(frame.data(), frame.size()));
    // Every list needs a super index entry, so with kMaxRiffs lists of one frame each the next
    // frame has no place. The refusal leaves the count alone and does not keep the writer from
    // closing a complete file.
    EXPECT_FALSE(writer.appendFrame(frame.data(), frame.size()));
    EXPECT_EQ(writer.frameCount(), AviWriter::kMaxRiffs);
    ASSERT_TRUE(writer.close());
    const ParsedAvi avi = parseAvi(folder / "full.avi");
    EXPECT_EQ(avi.riffs.size(), AviWriter::kMaxRiffs);
    EXPECT_EQ(avi.superIndex.size(), AviWriter::kMaxRiffs);
    EXPECT_EQ(avi.dmlhFrames, AviWriter::kMaxRiffs);

    AviWriter bad;
    EXPECT_FALSE(bad.open(folder / "no folder" / "v.avi", 4, 2, 24, 1));
    EXPECT_FALSE(bad.open(folder / "w.avi", 0, 2, 24, 1));
    EXPECT_FALSE(std::filesystem::exists(folder / "w.avi.part"));
}

// A recorder in a document of the recording graphics library, whose views
// write bitmaps, with the current folder in a temporary folder.
class RecorderTest : public TimeAxisTest {
protected:
    void SetUp() override {
        TimeAxisTest::SetUp();
        // The recorder puts temp.bmp and result.avi in the current folder, so the folder is
        // changed before any test creates a recorder, and each test finds its files in mWork.
        mOldCurrent = std::filesystem::current_path();
        std::filesystem::current_path(mWork.path());
        world().writeCaptures = true;
        world().capturesWritten = 0;
    }
    void TearDown() override {
        world().writeCaptures = false;
        // Restores the process-wide current folder, which would otherwise stay in this test's
        // temporary folder for the tests that follow.
        std::filesystem::current_path(mOldCurrent);
        TimeAxisTest::TearDown();
    }

    TestFolder mWork;
    std::filesystem::path mOldCurrent;
};

TEST_F(RecorderTest, EveryPlayedPositionBecomesANumberedBitmapAndAKeyFrame) {
    EXPECT_EQ(VideoDerive::defaultImageFolder(), platform::programFolder() / "temp");
    const std::filesystem::path images = mWork / "images";
    auto recorder = std::make_unique<VideoDerive>(images);
    ASSERT_TRUE(recorder->IsActive());
    EXPECT_TRUE(std::filesystem::is_directory(images));

    recorder->Update(kCommandStateChanged, nullptr);
    recorder->Update(kCommandFrameChanged, nullptr);
    EXPECT_FALSE(std::filesystem::exists(mWork / "temp.bmp"));
    EXPECT_EQ(recorder->GetCount(), 0u);

    recorder->Update(kCommandFramePlayed, nullptr);
    EXPECT_TRUE(std::filesystem::exists(mWork / "temp.bmp"));
    EXPECT_TRUE(std::filesystem::exists(images / "temp-0.bmp"));
    for (int i = 0; i < 3; ++i) recorder->Update(kCommandFramePlayed, nullptr);
    EXPECT_TRUE(std::filesystem::exists(images / "temp-3.bmp"));
    EXPECT_EQ(recorder->GetCount(), 4u);
    EXPECT_FALSE(std::filesystem::exists(mWork / "result.avi"));

    // Destroying the recorder closes the video; until then result.avi does not exist under its
    // name.
    recorder.reset();
    const ParsedAvi avi = parseAvi(mWork / "result.avi");
    EXPECT_TRUE(avi.sizesMatch);
    EXPECT_EQ(avi.riffs, std::vector<std::string>{"AVI "});
    EXPECT_EQ(avi.streamType, "vids");
    EXPECT_EQ(avi.handler, "MSVC");
    EXPECT_EQ(avi.quality, 7500u);
    EXPECT_EQ(avi.rate, 24u);
    EXPECT_EQ(avi.scale, 1u);
    EXPECT_EQ(avi.length, 4u);
    EXPECT_EQ(avi.avihFrames, 4u);
    EXPECT_EQ(avi.dmlhFrames, 4u);
    EXPECT_EQ(avi.width, 1024u);
    EXPECT_EQ(avi.height, 768u);
    EXPECT_EQ(avi.bitCount, 16);
    EXPECT_EQ(avi.indexFlags, (std::vector<uint32_t>(4, 0x10)));
    ASSERT_EQ(avi.frames.size(), 4u);

    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    EXPECT_EQ(probe(mWork / "result.avi", true), "msvideo1,1024,768,4");
    // The stream's pictures stand as the view drew them: row 0 at the top
    // (blue, the row's low byte, near 0) and row 767 at the bottom (255).
    const std::string pixels = firstFramePixels(mWork / "result.avi");
    ASSERT_EQ(pixels.size(), 1024u * 768 * 3);
    EXPECT_LT(static_cast<uint8_t>(pixels[0]), 8);
    EXPECT_GT(static_cast<uint8_t>(pixels[1024u * 767 * 3]), 240);
}

TEST_F(RecorderTest, APictureTheViewDidNotWriteLeavesOutItsFrameWhateverTheFolderHolds) {
    auto recorder = std::make_unique<VideoDerive>(mWork / "images");
    recorder->Update(kCommandFramePlayed, nullptr);
    // The view writes nothing now; a bitmap of the frame's name and size
    // left from an earlier recording does not stand in for its picture.
    world().writeCaptures = false;
    const std::filesystem::path stale = recorder->GetImageFolder() / "temp-1.bmp";
    std::filesystem::copy_file(recorder->GetImageFolder() / "temp-0.bmp", stale);
    recorder->Update(kCommandFramePlayed, nullptr);
    EXPECT_FALSE(std::filesystem::exists(stale));
    world().writeCaptures = true;
    recorder->Update(kCommandFramePlayed, nullptr);
    // The count follows the played positions, so it is 3 although frame 1 had no picture and the
    // video holds two frames.
    EXPECT_EQ(recorder->GetCount(), 3u);
    recorder.reset();
    EXPECT_EQ(parseAvi(mWork / "result.avi").frames.size(), 2u);
}

TEST_F(RecorderTest, AFirstPictureTheViewDidNotWriteStartsNoRecording) {
    // A "temp.bmp" of another size from an earlier run is not taken for the
    // first picture: it would set the stream's size.
    writeTestFile(mWork / "temp.bmp", bitmapBytes(64, 48));
    world().writeCaptures = false;
    auto recorder = std::make_unique<VideoDerive>(mWork / "images");
    recorder->Update(kCommandFramePlayed, nullptr);
    // The leftover is gone though the view wrote nothing, and with no first picture there is no
    // size to open a video with, so destroying the recorder leaves no result.avi.
    EXPECT_FALSE(std::filesystem::exists(mWork / "temp.bmp"));
    recorder.reset();
    EXPECT_FALSE(std::filesystem::exists(mWork / "result.avi"));
}

TEST_F(RecorderTest, WithoutADocumentTheRecorderIgnoresEverything) {
    ASSERT_EQ(manager()->closeDocument(manager()->curDocument()), Vand::eOk);
    ASSERT_EQ(manager()->curDocument(), nullptr);
    // The recorder is created with no document current; it stays inactive, so a played frame
    // neither counts nor writes, and destroying it makes no video.
    auto recorder = std::make_unique<VideoDerive>(mWork / "images");
    EXPECT_FALSE(recorder->IsActive());
    recorder->Update(kCommandFramePlayed, nullptr);
    EXPECT_EQ(recorder->GetCount(), 0u);
    recorder.reset();
    EXPECT_FALSE(std::filesystem::exists(mWork / "temp.bmp"));
    EXPECT_FALSE(std::filesystem::exists(mWork / "result.avi"));
}

}  // namespace
