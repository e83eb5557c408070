// Device-independent bitmaps, BMP files and placed pictures.

#include "drawing/tests/TestFiles.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CRkPic.h"
#include "drawing/view/DibImage.h"
#include "platform/os/ImageBytesCheck.h"
#include "platform/os/tests/FileModeChecks.h"
#include "platform/os/tests/FuzzRounds.h"

#include <QColor>
#include <QImage>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

using drawing::CRkPic;
using drawing::DibImage;
using platform::draw::DrawContext;

namespace {

// Reads four bytes as a little-endian number, the byte order of BMP headers. The cast to uint8_t
// keeps a byte of 0x80 or more from being sign-extended over the higher bytes. The caller must
// make sure that at + 3 lies inside the string.
uint32_t u32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return v;
}

// Copies the whole block into a string for each read, which is cheap enough for the tiny images
// used here.
uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at) {
    return u32At(std::string(bytes.begin(), bytes.end()), at);
}

class DibImageTest : public ::testing::Test {
protected:
    // Runs before the body of each test, so the application is set up ahead of the images and draw
    // contexts the body creates.
    void SetUp() override { viewtest::ensureGuiApplication(); }
};

class CRkPicTest : public ::testing::Test {
protected:
    void SetUp() override { viewtest::ensureGuiApplication(); }
};

}  // namespace

// Checks the layout of the DIB block and of the BMP file written from it for three pixel formats.
// The file has to be a 14-byte file header followed by the block unchanged. Only headers and sizes
// are compared with fixed values, so the pixels of the two unfilled images do not matter.
TEST_F(DibImageTest, HeadersByBitCount) {
    struct Case {
        const char* name;
        QImage image;
        uint16_t bits;
        int colours;
        uint32_t bitsOffset;
    };
    QImage indexed(3, 2, QImage::Format_Indexed8);
    // The full table of 256 entries at 4 bytes each gives the 1024 bytes between header and pixels
    // that the first case expects.
    indexed.setColorCount(256);
    indexed.fill(0);
    const Case cases[] = {
        {"8 bits", indexed, 8, 256, 14 + 40 + 1024},
        {"24 bits", QImage(3, 2, QImage::Format_RGB888), 24, 0, 14 + 40},
        {"32 bits", QImage(3, 2, QImage::Format_RGB32), 32, 1, 58},
    };
    TestFolder folder;
    for (const auto& c : cases) {
        DibImage dib;
        ASSERT_TRUE(dib.BitmapToDib(c.image, 0)) << c.name;
        const auto& block = dib.Block();
        // Rows are padded to a multiple of 4 bytes. Three pixels of 8 bits are 24 bits, rounded up
        // to 32, so 4 bytes; three of 24 bits are 72, rounded up to 96, so 12 bytes.
        const size_t row = ((3 * c.bits + 31) & ~31u) / 8;
        ASSERT_EQ(block.size(), 40u + 4u * size_t(c.colours) + 2 * row) << c.name;
        // From here on the fields of the info header are read by offset: its own size at 0, width
        // at 4, height at 8, planes at 12, bits per pixel at 14 and compression at 16. The
        // positive height marks the rows as stored bottom-up.
        EXPECT_EQ(u32At(block, 0), 40u);
        EXPECT_EQ(u32At(block, 4), 3u);
        EXPECT_EQ(u32At(block, 8), 2u);
        EXPECT_EQ(block[12] | block[13] << 8, 1);
        EXPECT_EQ(block[14] | block[15] << 8, c.bits) << c.name;
        EXPECT_EQ(u32At(block, 16), 0u);

        const auto path = folder.path() / "out.bmp";
        ASSERT_EQ(dib.WriteBmp(path.string().c_str()), 1);
        const std::string file = ReadBytes(path);
        ASSERT_EQ(file.size(), block.size() + 14) << c.name;
        EXPECT_EQ(file.substr(0, 2), "BM");
        // The file header holds the total file size at 2, reserved zeros at 6 and the start of the
        // pixels at 10. For 32 bits that start is 14 + 40 + 4 = 58, since one colour entry
        // precedes the pixels.
        EXPECT_EQ(u32At(file, 2), uint32_t(file.size()));
        EXPECT_EQ(u32At(file, 6), 0u);
        EXPECT_EQ(u32At(file, 10), c.bitsOffset) << c.name;
        EXPECT_EQ(std::memcmp(file.data() + 14, block.data(), block.size()), 0);
    }
    DibImage bitFields;
    // The value 3 is the BMP compression code for bit fields; with it the conversion has to refuse
    // an image that it accepts with 0.
    EXPECT_FALSE(bitFields.BitmapToDib(QImage(3, 2, QImage::Format_RGB32), 3));
}

TEST_F(DibImageTest, RowsAreStoredBottomUpInBlueGreenRed) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(10, 20, 30));  // top left
    image.setPixel(1, 0, qRgb(0, 0, 0));
    image.setPixel(0, 1, qRgb(200, 100, 50));  // bottom left
    image.setPixel(1, 1, qRgb(0, 0, 0));
    DibImage dib;
    ASSERT_TRUE(dib.BitmapToDib(image, 0));
    const auto& b = dib.Block();
    // The pixels start after the 40-byte header and one 4-byte colour entry. A row is 2 x 4 = 8
    // bytes, so the bottom row begins at 44 and the top row at 52.
    const size_t bits = 44;
    EXPECT_EQ(b[bits], 50);
    EXPECT_EQ(b[bits + 1], 100);
    EXPECT_EQ(b[bits + 2], 200);
    // The blue and red bytes of the top left pixel, which sits in the second stored row.
    EXPECT_EQ(b[bits + 8], 30);
    EXPECT_EQ(b[bits + 10], 10);
}

TEST_F(DibImageTest, CaptureTakesTheSizeFromTheCorner) {
    QImage window(300, 200, QImage::Format_RGB32);
    window.fill(Qt::blue);
    // A single red mark on blue: its red byte of 255 can come from no other pixel, so it shows
    // which window corner the capture began at.
    window.setPixel(0, 0, qRgb(255, 0, 0));
    DrawContext dc(&window);
    DibImage dib;
    // The rectangle gives only the size, 250 - 50 by 150 - 50. The pixels are taken from the
    // window's corner (0, 0), not from (50, 50).
    ASSERT_EQ(dib.FromDcArea(dc, {50, 50, 250, 150}), 1);
    EXPECT_EQ(dib.Width(), 200);
    EXPECT_EQ(dib.Height(), 100);
    // The window's top-left pixel is the last row's first pixel.
    const size_t top = 44 + 99 * 800;
    // A row is 200 x 4 = 800 bytes and 99 rows lie below the top one. The offset of 2 picks the
    // red byte after blue and green.
    EXPECT_EQ(dib.Block()[top + 2], 255);

    DibImage none;
    EXPECT_EQ(none.Width(), 0);
    EXPECT_EQ(none.WriteBmp("/tmp/never-written.bmp"), 0);
    EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.bmp"));
    // A rectangle without width is refused even though the context is usable.
    EXPECT_EQ(none.FromDcArea(dc, {0, 0, 0, 10}), 0);
}

TEST_F(DibImageTest, PaintCopiesOrStretches) {
    QImage source(4, 4, QImage::Format_RGB32);
    source.fill(Qt::green);
    DibImage dib;
    ASSERT_TRUE(dib.BitmapToDib(source, 0));
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        DrawContext dc(&target);
        // The first call keeps the size of 4 x 4, the second stretches it to 8 x 8. Both return 4,
        // which follows the source rectangle and not the target.
        EXPECT_EQ(dib.Paint(dc, {1, 1, 5, 5}, {0, 0, 4, 4}), 4);
        EXPECT_EQ(dib.Paint(dc, {10, 10, 18, 18}, {0, 0, 4, 4}), 4);
    }
    // Right and bottom edges are exclusive: the target 1..5 fills pixels 1 to 4, and 10..18 fills
    // 10 to 17. The checks take the last pixel inside and the first one outside for each
    // rectangle.
    EXPECT_EQ(QColor(target.pixel(4, 4)), QColor(Qt::green));
    EXPECT_EQ(QColor(target.pixel(5, 5)), QColor(Qt::black));
    EXPECT_EQ(QColor(target.pixel(17, 17)), QColor(Qt::green));
    EXPECT_EQ(QColor(target.pixel(18, 18)), QColor(Qt::black));
    DibImage none;
    DrawContext dc(&target);
    EXPECT_EQ(none.Paint(dc, {0, 0, 4, 4}, {0, 0, 4, 4}), 0);
}

TEST_F(CRkPicTest, AnchoredByItsUpperLeftCornerInTheWorld) {
    TestFolder folder;
    QImage picture(10, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const auto file = folder.path() / "pic.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));

    CRkPic pic;
    ASSERT_EQ(pic.Load(file.string().c_str()), 1);
    EXPECT_EQ(pic.width, 10);
    EXPECT_EQ(pic.height, 100);
    // The position works out as the lower left corner, as world y grows upwards. With 100 rows at
    // 2 units each above y = 20, the upper edge lies at 220.
    pic.x = 10;
    pic.y = 20;
    pic.scale = 2;
    pic.blended = 0;
    drawing::CFCoor view;
    view.scale = 0.5f;
    view.origin[0] = 0;
    // The origin is the world point shown at pixel (0, 0). The picture's top is therefore at (400
    // - 220) x 0.5 = 90 and its left side at 10 x 0.5 = 5.
    view.origin[1] = 400;
    QImage target(200, 200, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        DrawContext dc(&target);
        ASSERT_EQ(pic.DrawInView(&dc, &view), 1);
    }
    // World (10, 220) is pixel (5, 90); the picture covers 10 x 100 pixels
    // at the drawing scale 0.5 x 2.
    EXPECT_EQ(QColor(target.pixel(5, 90)), QColor(Qt::red));
    // The last pixel covered, 5 + 10 - 1 by 90 + 100 - 1. The three checks after it sit just
    // outside the left, top and right sides.
    EXPECT_EQ(QColor(target.pixel(14, 189)), QColor(Qt::red));
    EXPECT_EQ(QColor(target.pixel(4, 90)), QColor(Qt::black));
    EXPECT_EQ(QColor(target.pixel(5, 89)), QColor(Qt::black));
    EXPECT_EQ(QColor(target.pixel(15, 150)), QColor(Qt::black));
}

// A camera's picture stored sideways (tests/data/quadrants-exif6.jpg, a copy
// of the picture tests' one: 32 x 16 as taken, red top left, green top
// right, blue bottom left, white bottom right, stored turned a quarter) is
// drawn as it was taken.
TEST_F(CRkPicTest, ACamerasPictureIsDrawnTheWayUpItWasTaken) {
    // The environment variable must be set before the test runs, since a path cannot be built from
    // the null that getenv returns otherwise.
    const std::string file = (std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / "quadrants-exif6.jpg").string();
    CRkPic pic;
    ASSERT_EQ(pic.Load(file.c_str()), 1);
    // The size is already that of the upright picture after Load, so callers placing it need not
    // know that the file stores it sideways.
    EXPECT_EQ(pic.width, 32);
    EXPECT_EQ(pic.height, 16);
    // World (0, 16), the picture's upper left corner, is pixel (0, 0).
    pic.x = 0;
    pic.y = 0;
    pic.scale = 1;
    pic.blended = 0;
    drawing::CFCoor view;
    view.scale = 1;
    view.origin[0] = 0;
    view.origin[1] = 16;
    QImage target(32, 16, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        DrawContext dc(&target);
        ASSERT_EQ(pic.DrawInView(&dc, &view), 1);
    }
    const struct {
        int x, y;
        QColor colour;
    } quarters[] = {{8, 4, Qt::red}, {24, 4, Qt::green}, {8, 12, Qt::blue}, {24, 12, Qt::white}};
    for (const auto& q : quarters) {
        const QColor shown(target.pixel(q.x, q.y));
        // The differences of the three channels are added up, and the sum may reach 39 because
        // JPEG does not keep colours exactly. A quarter in the wrong place or left black differs
        // by at least 255.
        EXPECT_LT(std::abs(shown.red() - q.colour.red()) + std::abs(shown.green() - q.colour.green()) +
                      std::abs(shown.blue() - q.colour.blue()),
                  40)
            << q.x << "," << q.y << ": " << shown.name().toStdString();
    }
}

TEST_F(CRkPicTest, AFailedPictureDrawsNothing) {
    TestFolder folder;
    const auto broken = folder.path() / "broken.png";
    WriteBytes(broken, "not a picture");
    QImage target(50, 50, QImage::Format_RGB32);
    target.fill(Qt::black);
    DrawContext dc(&target);
    // Covers a file that exists but holds no picture and one that does not exist; both have to
    // give the same result from all three calls.
    for (const std::string& path : {broken.string(), (folder.path() / "missing.png").string()}) {
        CRkPic pic;
        EXPECT_EQ(pic.Load(path.c_str()), 0) << path;
        drawing::CFCoor view;
        EXPECT_EQ(pic.DrawInView(&dc, &view), 0) << path;
        EXPECT_EQ(pic.LoadAndDraw(path.c_str(), &dc, {0, 0, 50, 50}), 0) << path;
    }
    EXPECT_EQ(QColor(target.pixel(25, 25)), QColor(Qt::black));
}

// Pictures cut short or with bits flipped: Qt's readers would draw a JPEG cut
// inside its scan greyed below the cut; a copy that fails the picture check
// of its kind is refused whole, as a missing picture is (nothing loaded,
// nothing drawn), and the whole picture still loads.
TEST_F(CRkPicTest, DamagedPicturesAreRefusedAsMissingOnes) {
    TestFolder folder;
    const std::filesystem::path data = std::getenv("STRATA_TEST_DATA");
    QImage gradient(48, 24, QImage::Format_RGB32);
    // The largest values are 47 x 5 = 235 and 23 x 10 = 230, so no channel passes 255.
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x) gradient.setPixel(x, y, qRgb(x * 5, y * 10, 128));
    ASSERT_TRUE(gradient.save(QString::fromStdString((folder.path() / "gradient.png").string()), "PNG"));
    ASSERT_TRUE(gradient.save(QString::fromStdString((folder.path() / "gradient.bmp").string()), "BMP"));
    // One generator serves all three files, so the damage done to a later file depends on the
    // draws made for those before it. Changing the order of the files or the number of draws
    // changes the copies.
    std::mt19937 random(fuzzSeed(28));
    int refused = 0;
    for (const auto& [file, kind] : {std::pair{data / "quadrants-exif6.jpg", "jpg"},
                                     std::pair{folder.path() / "gradient.png", "png"},
                                     std::pair{folder.path() / "gradient.bmp", "bmp"}}) {
        const std::string name = file.filename().string();
        const std::string sound = ReadBytes(file);
        ASSERT_GT(sound.size(), 64u) << name;
        // The whole picture loads, also under a name of another kind or of none.
        const auto renamed = folder.path() / "renamed.gif", unnamed = folder.path() / "unnamed";
        // The bytes are the same under both names, so a successful load means the name's ending
        // does not decide how they are read.
        WriteBytes(renamed, sound);
        WriteBytes(unnamed, sound);
        for (const auto& whole : {file, renamed, unnamed}) {
            CRkPic pic;
            EXPECT_EQ(pic.Load(whole.string().c_str()), 1) << whole;
            // Compared as a std::string because kind is a character pointer, and == on two
            // pointers would compare addresses.
            EXPECT_EQ(pic.width, kind == std::string("jpg") ? 32 : 48) << whole;
        }
        // The four cut copies must go in first, as the loop below tells them from the bit-flipped
        // ones by an index under 4. The shortest cut drops just two bytes, the length of a JPEG's
        // end marker.
        std::vector<std::string> copies;
        for (size_t keep : {sound.size() / 3, sound.size() / 2, sound.size() * 3 / 4, sound.size() - 2})
            copies.push_back(sound.substr(0, keep));
        for (int k = 0, rounds = fuzzRounds(12); k < rounds; ++k) {
            std::string damaged = sound;
            // Flips one to three bits. Two flips may hit the same bit and cancel out, which leaves
            // a sound copy that passes the check and is skipped below.
            for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips)
                damaged[random() % damaged.size()] ^= static_cast<char>(1u << (random() % 8));
            copies.push_back(damaged);
        }
        for (size_t c = 0; c < copies.size(); ++c) {
            SCOPED_TRACE(name + " copy " + std::to_string(c) + " of " + std::to_string(copies[c].size()) + " bytes");
            // The cut copies fail the check; a flipped bit may leave a picture
            // that passes it, which is then Qt's to decode or not.
            const bool cut = c < 4;
            const bool passes = platform::checkImageBytes(kind, copies[c]);
            if (cut) {
                EXPECT_FALSE(passes);
            }
            if (passes) continue;
            ++refused;
            const auto copy = folder.path() / ("damaged-" + name);
            WriteBytes(copy, copies[c]);
            QImage target(50, 50, QImage::Format_RGB32);
            target.fill(Qt::black);
            DrawContext dc(&target);
            CRkPic pic;
            EXPECT_EQ(pic.Load(copy.string().c_str()), 0);
            // Beyond the failed result, the object must hold no picture data, so that the draw
            // calls that follow have nothing to show.
            EXPECT_EQ(pic.Size(), 0);
            drawing::CFCoor view;
            view.scale = 1;
            // Puts world y = 50 at the top row, so the 50 rows of the target show y from 0 to 50.
            view.origin[1] = 50;
            EXPECT_EQ(pic.DrawInView(&dc, &view), 0);
            EXPECT_EQ(pic.LoadAndDraw(copy.string().c_str(), &dc, {0, 0, 50, 50}), 0);
            EXPECT_EQ(QColor(target.pixel(25, 25)), QColor(Qt::black));
        }
    }
    // The cuts alone account for 3 files x 4 = 12 refusals, so passing this takes at least one
    // refused copy with flipped bits.
    EXPECT_GT(refused, 12);
}

// An area whose picture cannot be written whole (the disk fills before its
// last bytes) fails the save and leaves the file that was there.
TEST_F(CRkPicTest, AnAreaThatCannotBeWrittenWholeFailsAndKeepsTheOldFile) {
    TestFolder folder;
    // Noise, which a PNG hardly packs: some kilobytes.
    QImage window(60, 60, QImage::Format_RGB32);
    // A fixed seed makes the same noise on each run. The multiplication wraps modulo 2^32, which
    // is well defined for unsigned numbers.
    uint32_t seed = 12345;
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Takes the upper 24 bits of the state, as the low bits of such a generator repeat
            // after short periods, and sets the top byte to opaque.
            window.setPixel(x, y, 0xff000000u | (seed >> 8));
        }
    }
    DrawContext dc(&window);
    CRkPic saver;
    const auto file = folder.path() / "area.png";
    WriteBytes(file, "an older picture");
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Once
    // ignored, the write fails with an error instead, as it would on a full disk.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit is lowered, so the process may raise it back to the original without
    // special rights. 1024 bytes is well below the size of the noise picture.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = saver.SaveArea(file.string().c_str(), &dc, {0, 0, 60, 60});
    // Limit and signal handler are put back before the checks, so that a failing check cannot
    // leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(result, 1);
    EXPECT_EQ(ReadBytes(file), "an older picture");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename(), "area.png") << "no temporary file is left";

    // The same call without the limit succeeds, which shows that the limit was what made the first
    // one fail.
    ASSERT_EQ(saver.SaveArea(file.string().c_str(), &dc, {0, 0, 60, 60}), 1);
    // PNG is lossless, so the pixels must match exactly. The conversion is needed because QImage's
    // comparison also takes the format into account, and the reader may choose another one.
    EXPECT_EQ(QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32), window);
}

// A picture saved over one the user keeps takes that file's mode and group;
// a read-only picture is kept.
TEST_F(CRkPicTest, ASavedAreaKeepsTheModeAndGroupOfThePictureItReplaces) {
    TestFolder folder;
    QImage window(20, 10, QImage::Format_RGB32);
    window.fill(Qt::green);
    DrawContext dc(&window);
    CRkPic saver;
    const auto file = folder.path() / "area.png";
    // Empty when there is no other group to give the file to; then only the mode is checked.
    const std::optional<gid_t> group = otherGivableGroup();
    // None of these is 0644, the mode a new file gets under the common umask of 022, so a match
    // means the mode was carried over from the old picture.
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        WriteBytes(file, "an older picture");
        ASSERT_TRUE(setFileModeAndGroup(file, mode, group));
        ASSERT_EQ(saver.SaveArea(file.string().c_str(), &dc, {0, 0, 20, 10}), 1);
        EXPECT_EQ(QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32), window);
        EXPECT_EQ(fileModeOf(file), mode);
        if (group) {
            EXPECT_EQ(fileGroupOf(file), *group);
        }
    }
    WriteBytes(file, "a kept picture");
    // On POSIX a file without write permission can still be replaced by renaming another over it,
    // so a saver that swaps in a finished file has to look at the mode itself.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_NE(saver.SaveArea(file.string().c_str(), &dc, {0, 0, 20, 10}), 1);
    EXPECT_EQ(ReadBytes(file), "a kept picture");
    EXPECT_EQ(fileModeOf(file), 0444u);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename(), "area.png") << "no temporary file is left";
}

TEST_F(CRkPicTest, SavesAnAreaAndDrawsAFileIntoARectangle) {
    TestFolder folder;
    QImage window(40, 30, QImage::Format_RGB32);
    window.fill(Qt::yellow);
    DrawContext dc(&window);
    CRkPic saver;
    const auto file = folder.path() / "area.png";
    ASSERT_EQ(saver.SaveArea(file.string().c_str(), &dc, {0, 0, 20, 10}), 1);
    const QImage saved(QString::fromStdString(file.string()));
    EXPECT_EQ(saved.size(), QSize(20, 10));

    QImage target(60, 60, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        DrawContext into(&target);
        CRkPic pic;
        // Stretches the 20 x 10 picture to 40 x 20. With exclusive edges the last pixel filled is
        // (49, 29), and (50, 30) stays black.
        ASSERT_EQ(pic.LoadAndDraw(file.string().c_str(), &into, {10, 10, 50, 30}), 1);
    }
    EXPECT_EQ(QColor(target.pixel(49, 29)), QColor(Qt::yellow));
    EXPECT_EQ(QColor(target.pixel(50, 30)), QColor(Qt::black));
}
