#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/AviWriter.h"
#include "modules/timeaxis/BmpImage.h"
#include "modules/timeaxis/VideoDerive.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

namespace {

uint32_t aviU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
    return value;
}

// What a RIFF AVI file says, read chunk by chunk.
struct ParsedAvi {
    bool riff = false;
    uint32_t avihFrames = 0, width = 0, height = 0;
    std::string streamType, handler;
    uint32_t scale = 0, rate = 0, length = 0;
    uint16_t bitCount = 0;
    uint32_t compression = ~0u;
    std::vector<std::string> frames;
    std::vector<uint32_t> indexFlags;
};

void parseChunks(const std::string& bytes, size_t from, size_t to, ParsedAvi& avi) {
    while (from + 8 <= to) {
        const std::string id = bytes.substr(from, 4);
        const uint32_t size = aviU32(bytes, from + 4);
        const size_t data = from + 8;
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
        } else if (id == "strf") {
            avi.bitCount = static_cast<uint16_t>(aviU32(bytes, data + 14) & 0xFFFF);
            avi.compression = aviU32(bytes, data + 16);
        } else if (id == "00db") {
            avi.frames.push_back(bytes.substr(data, size));
        } else if (id == "idx1") {
            for (size_t e = data; e + 16 <= data + size; e += 16) avi.indexFlags.push_back(aviU32(bytes, e + 4));
        }
        from = data + size + (size & 1);
    }
}

ParsedAvi parseAvi(const std::filesystem::path& file) {
    const std::string bytes = readTestFile(file);
    ParsedAvi avi;
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "AVI ") return avi;
    avi.riff = aviU32(bytes, 4) == bytes.size() - 8;
    parseChunks(bytes, 12, bytes.size(), avi);
    return avi;
}

// A 24-bit bitmap of w x h pixels whose pixel bytes are (row from top, column, 7).
std::string bitmapBytes(int32_t w, int32_t h, bool topDown = false) {
    std::string bytes = "BM";
    auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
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

TEST(AviWriterTest, StopsTakingFramesBeforeTheSizeCapAndStaysReadable) {
    TestFolder folder;
    const std::vector<uint8_t> frame(4 * 3 * 2, 9);
    // Room for the headers and two frames of 24 bytes with their index entries.
    AviWriter writer(224 + 2 * (8 + 24) + 8 + 2 * 16);
    ASSERT_TRUE(writer.open(folder / "v.avi", 4, 2, 24, 1));
    EXPECT_TRUE(writer.appendFrame(frame.data(), frame.size()));
    EXPECT_TRUE(writer.appendFrame(frame.data(), frame.size()));
    EXPECT_FALSE(writer.appendFrame(frame.data(), frame.size()));
    EXPECT_FALSE(writer.appendFrame(frame.data(), frame.size() - 1));
    EXPECT_FALSE(std::filesystem::exists(folder / "v.avi")) << "nothing replaces the target before close";
    ASSERT_TRUE(writer.close());
    const ParsedAvi avi = parseAvi(folder / "v.avi");
    EXPECT_TRUE(avi.riff);
    EXPECT_EQ(avi.frames.size(), 2u);
    EXPECT_EQ(avi.avihFrames, 2u);
    EXPECT_EQ(std::filesystem::file_size(folder / "v.avi"), 224u + 2 * (8 + 24) + 8 + 2 * 16);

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
        mOldCurrent = std::filesystem::current_path();
        std::filesystem::current_path(mWork.path());
        world().writeCaptures = true;
        world().capturesWritten = 0;
    }
    void TearDown() override {
        world().writeCaptures = false;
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

    recorder.reset();
    const ParsedAvi avi = parseAvi(mWork / "result.avi");
    EXPECT_TRUE(avi.riff);
    EXPECT_EQ(avi.streamType, "vids");
    EXPECT_EQ(avi.handler, "DIB ");
    EXPECT_EQ(avi.rate, 24u);
    EXPECT_EQ(avi.scale, 1u);
    EXPECT_EQ(avi.length, 4u);
    EXPECT_EQ(avi.avihFrames, 4u);
    EXPECT_EQ(avi.width, 1024u);
    EXPECT_EQ(avi.height, 768u);
    EXPECT_EQ(avi.bitCount, 24);
    EXPECT_EQ(avi.compression, 0u);
    EXPECT_EQ(avi.indexFlags, (std::vector<uint32_t>(4, 0x10)));
    ASSERT_EQ(avi.frames.size(), 4u);
    for (size_t n = 0; n < avi.frames.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string& frame = avi.frames[n];
        ASSERT_EQ(frame.size(), 1024u * 3 * 768);
        // The first stream row is the picture's last row (767 from the top);
        // picture 0 was temp.bmp, so frame n is picture n + 1.
        EXPECT_EQ(static_cast<uint8_t>(frame[0]), 767 & 0xFF);
        EXPECT_EQ(static_cast<uint8_t>(frame[1]), 767 >> 8);
        EXPECT_EQ(static_cast<uint8_t>(frame[2]), n + 1);
        const size_t lastRow = 1024u * 3 * 767;
        EXPECT_EQ(static_cast<uint8_t>(frame[lastRow]), 0);
        EXPECT_EQ(static_cast<uint8_t>(frame[lastRow + 1]), 0);
    }
}

TEST_F(RecorderTest, ABadPictureLeavesOutItsFrame) {
    auto recorder = std::make_unique<VideoDerive>(mWork / "images");
    recorder->Update(kCommandFramePlayed, nullptr);
    world().writeCaptures = false;
    // The view writes nothing now: the stale or missing bitmap gives no frame.
    std::filesystem::remove(recorder->GetImageFolder() / "temp-1.bmp");
    recorder->Update(kCommandFramePlayed, nullptr);
    world().writeCaptures = true;
    recorder->Update(kCommandFramePlayed, nullptr);
    EXPECT_EQ(recorder->GetCount(), 3u);
    recorder.reset();
    EXPECT_EQ(parseAvi(mWork / "result.avi").frames.size(), 2u);
}

TEST_F(RecorderTest, WithoutADocumentTheRecorderIgnoresEverything) {
    ASSERT_EQ(manager()->closeDocument(manager()->curDocument()), Vand::eOk);
    ASSERT_EQ(manager()->curDocument(), nullptr);
    auto recorder = std::make_unique<VideoDerive>(mWork / "images");
    EXPECT_FALSE(recorder->IsActive());
    recorder->Update(kCommandFramePlayed, nullptr);
    EXPECT_EQ(recorder->GetCount(), 0u);
    recorder.reset();
    EXPECT_FALSE(std::filesystem::exists(mWork / "temp.bmp"));
    EXPECT_FALSE(std::filesystem::exists(mWork / "result.avi"));
}

}  // namespace
