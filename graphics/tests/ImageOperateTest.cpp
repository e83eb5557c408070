// The image operations as the database's images call them: pictures read,
// decoded, written and scaled, the image-bytes record, whole files, the
// answers for null arguments, and the allow-list every file passes.
#include "GraphicsTestSupport.h"
#include "TextureTestSupport.h"

#include "database/filer/RkDbFileMemFiler.h"
#include "graphics/gs_osg/RkVistacoreImageOperate.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <osgDB/Registry>

#include <cstring>

namespace {

// In a session, so that the system logger can be recorded.
class ImageOperateTest : public SessionTest {
protected:
    // The base comes first, as it sets up the session. A fatal failure in SetUp keeps the test
    // body from running, so each test can count on a 4 by 2 picture on disk and its bytes in
    // memory.
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_TRUE(writeQuadrantPicture(mPicture, 4, 2));
        mBytes = readTestFile(mPicture);
        ASSERT_FALSE(mBytes.empty());
    }
    // The pointer looks into mBytes and holds only as long as that string is left unchanged.
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(mBytes.data()); }
    uint32_t byteCount() const { return static_cast<uint32_t>(mBytes.size()); }
    // The handle carries no type, so this cast is right only for handles that were made from an
    // osg::Image pointer.
    static osg::Image* picture(RkGiImageHandle handle) { return static_cast<osg::Image*>(handle); }

    // Members are built in the order of declaration, and mPicture's path is made from mFolder. The
    // folder must therefore stay first; it is also destroyed last.
    TestFolder mFolder;
    const std::filesystem::path mPicture = mFolder / "quadrants.png";
    std::string mBytes;
    RkVistacoreImageOperate mOperate;
};

TEST_F(ImageOperateTest, PicturesAreReadWrittenAndDecodedByTheirExtension) {
    RkGiImageHandle image = mOperate.readImage(mPicture.c_str());
    ASSERT_NE(image, nullptr);
    // The count of 1 means that the caller owns the picture and has to hand it back with
    // releaseImage.
    EXPECT_EQ(picture(image)->referenceCount(), 1) << "one reference for the caller";
    int s = -1, t = -1, r = -1;
    EXPECT_TRUE(mOperate.imageSize(image, s, t));
    EXPECT_EQ(std::pair(s, t), std::pair(4, 2));
    EXPECT_TRUE(mOperate.imageDimensions(image, s, t, r));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(picture(image)->getFileName(), mPicture.string());

    // The bytes of the file the picture came from.
    unsigned char* data = nullptr;
    uint32_t length = 0;
    // The bytes are looked up by the picture's file name, not encoded anew from its pixels, so
    // they equal the PNG file byte for byte.
    ASSERT_EQ(mOperate.readImageFileData(image, data, length), Vand::eOk);
    // The length is passed along because PNG data holds zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), mBytes);
    // freeData takes the pointer by reference and clears it, so the variable can be used for the
    // next read.
    mOperate.freeData(data);
    EXPECT_EQ(data, nullptr);

    // Written in another format and read back.
    const std::filesystem::path bmp = mFolder / "copy.bmp";
    EXPECT_TRUE(mOperate.writeImage(image, bmp.string()));
    RkGiImageHandle copy = mOperate.readImage(bmp.c_str());
    ASSERT_NE(copy, nullptr);
    // Column 3 of row 1 is the last pixel of the 4 by 2 picture. OSG counts rows from the bottom,
    // which makes it the upper right quadrant. Checking both red and blue would show channels
    // swapped on the way through the BMP file.
    const unsigned char* pixel = picture(copy)->data(3, 1);
    EXPECT_EQ(pixel[0], kUpperRight.red);
    EXPECT_EQ(pixel[2], kUpperRight.blue);
    mOperate.releaseImage(copy);
    EXPECT_EQ(copy, nullptr) << "the handle is cleared";

    // Bytes decode by the extension of the stored name, the last "." counting.
    mOperate.setCurrentName("a.b.png");
    EXPECT_STREQ(mOperate.currentName(), "a.b.png");
    // Taking the first dot would give "b.png", which no reader knows; the last one gives "png".
    RkGiImageHandle decoded = mOperate.decodeData(bytes(), byteCount());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(picture(decoded)->getFileName(), "a.b.png");
    EXPECT_EQ(picture(decoded)->s(), 4);
    mOperate.releaseImage(decoded);
    // Now the last extension is bmp, so the BMP reader gets PNG bytes and fails. The content is
    // not probed for another format.
    mOperate.setCurrentName("a.png.bmp");
    EXPECT_EQ(mOperate.decodeData(bytes(), byteCount()), nullptr) << "PNG bytes are no BMP picture";

    // Decoded by the reader of the target's extension and saved there.
    const std::filesystem::path png = mFolder / "saved.png";
    EXPECT_TRUE(mOperate.decodeDataToFile(bytes(), byteCount(), png.c_str()));
    RkGiImageHandle saved = mOperate.readImage(png.c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(picture(saved)->t(), 2);
    mOperate.releaseImage(saved);
    // The target's extension picks the reader of the source bytes too, so PNG bytes cannot be
    // turned into a TGA file this way. The check after it shows that a failed decode leaves no
    // empty target behind.
    EXPECT_FALSE(mOperate.decodeDataToFile(bytes(), byteCount(), (mFolder / "saved.tga").c_str()))
        << "PNG bytes are no TGA picture";
    EXPECT_FALSE(std::filesystem::exists(mFolder / "saved.tga"));
    // Ten bytes hold the eight-byte PNG signature and two more, enough to be recognised as PNG but
    // not to decode.
    EXPECT_FALSE(mOperate.decodeDataToFile(bytes(), 10, (mFolder / "cut.png").c_str()));
    EXPECT_FALSE(std::filesystem::exists(mFolder / "cut.png"));
    mOperate.releaseImage(image);
}

TEST_F(ImageOperateTest, ScaledAndCopiedPictures) {
    RkGiImageHandle image = mOperate.readImage(mPicture.c_str());
    ASSERT_NE(image, nullptr);
    // Scaling works in place: the handle stays the same while the picture behind it changes from 4
    // by 2 to 8 by 6.
    mOperate.scaleImage(image, 8, 6, 1);
    EXPECT_EQ(picture(image)->s(), 8);
    EXPECT_EQ(picture(image)->t(), 6);
    // Zero and negative sizes are each tried with an otherwise good size, so one bad dimension is
    // enough to refuse the call. A null handle is accepted and does nothing.
    mOperate.scaleImage(image, 0, 6, 1);
    mOperate.scaleImage(image, 8, -1, 1);
    mOperate.scaleImage(nullptr, 8, 6, 1);
    EXPECT_EQ(picture(image)->s(), 8) << "sizes below 1 change nothing";

    // The new picture grows by the offsets: 8+2 is 10 wide and 6+1 is 7 high. The source's pixel
    // (0,0) lands at (2,1), where its three colour bytes are compared. The copy has its own
    // handle, so both must be released.
    RkGiImageHandle copy = mOperate.copyIntoNewImage(image, 2, 1, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, image);
    EXPECT_EQ(picture(copy)->s(), 10);
    EXPECT_EQ(picture(copy)->t(), 7);
    EXPECT_EQ(std::memcmp(picture(copy)->data(2, 1), picture(image)->data(0, 0), 3), 0);
    mOperate.releaseImage(copy);
    mOperate.releaseImage(image);
}

TEST_F(ImageOperateTest, NullArgumentsGetTheirAnswers) {
    RkGiImageHandle none = nullptr;
    // The 7 is a marker that shows whether a failing call wrote to the outputs. imageSize clears
    // them before it fails, while imageDimensions leaves them as they were.
    int s = 7, t = 7, r = 7;
    EXPECT_FALSE(mOperate.imageSize(none, s, t));
    EXPECT_EQ(std::pair(s, t), std::pair(0, 0)) << "set to 0 first";
    s = t = 7;
    EXPECT_FALSE(mOperate.imageDimensions(none, s, t, r));
    EXPECT_EQ(s + t + r, 21) << "left untouched";
    EXPECT_EQ(mOperate.readImage(nullptr), nullptr);
    EXPECT_EQ(mOperate.copyIntoNewImage(none, 0, 0, 0), nullptr);
    EXPECT_FALSE(mOperate.writeImageToFile(none, (mFolder / "none.png").c_str()));
    EXPECT_FALSE(mOperate.writeImage(none, (mFolder / "none.png").string()));
    EXPECT_EQ(mOperate.decodeData(nullptr, 4), nullptr);
    EXPECT_FALSE(mOperate.decodeDataToFile(nullptr, 4, (mFolder / "none.png").c_str()));
    unsigned char* data = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(mOperate.readImageData(nullptr, data, length), Vand::eInvalidInput);
    EXPECT_EQ(mOperate.writeImageData(nullptr, bytes(), 4), Vand::eInvalidInput);
    EXPECT_EQ(mOperate.readImageFileData(none, data, length), Vand::eInvalidInput);
    EXPECT_EQ(mOperate.setImageFileName(none, "x.png"), Vand::eInvalidInput);
    uint8_t byte = 0;
    RkDbFileMemFiler filer;
    // Either null gives -2, a different answer from the eInvalidInput of the record functions
    // above.
    EXPECT_EQ(mOperate.forwardToObject(nullptr, &byte), -2);
    EXPECT_EQ(mOperate.forwardToObject(&filer, nullptr), -2);
    // Releasing a null handle and freeing a null buffer must be harmless, so callers can clean up
    // after a failed read without testing first.
    mOperate.releaseImage(none);
    mOperate.freeData(data);

    // Naming a picture answers 3 as well, and names it.
    RkGiImageHandle image = mOperate.readImage(mPicture.c_str());
    EXPECT_EQ(mOperate.setImageFileName(image, "named.png"), Vand::eInvalidInput);
    EXPECT_EQ(picture(image)->getFileName(), "named.png");
    mOperate.releaseImage(image);
}

TEST_F(ImageOperateTest, ImageBytesRecordRoundTripsAndRefusesALyingCount) {
    RkDbFileMemFiler filer;
    // Two records are written back to back, the second with a count of 0, so that reading also
    // proves where the first one ends.
    ASSERT_EQ(mOperate.writeImageData(&filer, bytes(), byteCount()), Vand::eOk);
    ASSERT_EQ(mOperate.writeImageData(&filer, bytes(), 0), Vand::eOk);
    filer.seek(0, 0);
    uint32_t count = 0;
    filer.readUInt32(&count);
    EXPECT_EQ(count, byteCount()) << "a little-endian uint32 count first";
    // Reading the count by hand moved the position, so the filer goes back to the start before the
    // whole record is read.
    filer.seek(0, 0);
    unsigned char* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(mOperate.readImageData(&filer, data, length), Vand::eOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), mBytes);
    // The buffer belongs to the caller and must be freed before the variable is filled by the next
    // read.
    mOperate.freeData(data);
    // This read starts right behind the first record's bytes. A count of 0 is a good record: it
    // answers eOk with length 0 and no buffer.
    ASSERT_EQ(mOperate.readImageData(&filer, data, length), Vand::eOk);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(data, nullptr);

    // A count beyond the bytes that follow: nothing is handed out and the filer fails.
    filer.emptyMemFile();
    // The count claims 1,000,000 bytes where only 10 follow. The read must be refused as a whole,
    // without handing out the ten bytes that are there.
    filer.writeUInt32(1000000);
    filer.writeBytes("0123456789", 10);
    filer.seek(0, 0);
    EXPECT_EQ(mOperate.readImageData(&filer, data, length), Vand::eInvalidInput);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(filer.filerStatus(), Vand::eInvalidInput);

    // One byte through the filer.
    filer.emptyMemFile();
    filer.writeUInt8(0xA5);
    filer.seek(0, 0);
    uint8_t byte = 0;
    EXPECT_EQ(mOperate.forwardToObject(&filer, &byte), Vand::eOk);
    EXPECT_EQ(byte, 0xA5);
    // One byte was written and read, so the second read runs past the end and must not answer eOk.
    EXPECT_NE(mOperate.forwardToObject(&filer, &byte), Vand::eOk) << "nothing left";
}

TEST_F(ImageOperateTest, WholeFilesAndTheirFailures) {
    unsigned char* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(mOperate.readFileData(mPicture.c_str(), data, length), Vand::eOk);
    EXPECT_EQ(length, byteCount());
    mOperate.freeData(data);

    const std::filesystem::path empty = mFolder / "empty.png";
    writeTestFile(empty, "");
    // An empty file counts as unreadable here, just like a missing one. The same file read through
    // a picture's name further down answers eOk with length 0, so callers cannot treat the two
    // functions alike.
    EXPECT_EQ(mOperate.readFileData(empty.c_str(), data, length), RkVistacoreImageOperate::kUnreadableFile);
    EXPECT_EQ(data, nullptr) << "no buffer";
    EXPECT_EQ(mOperate.readFileData((mFolder / "missing.png").c_str(), data, length),
              RkVistacoreImageOperate::kUnreadableFile);

    // The file a picture names: empty gives no bytes, missing cannot be read.
    RkGiImageHandle image = mOperate.readImage(mPicture.c_str());
    // The answer is not checked because setImageFileName returns eInvalidInput even when it sets
    // the name. Only the name changes; the pixels stay those of the first file.
    mOperate.setImageFileName(image, empty.c_str());
    EXPECT_EQ(mOperate.readImageFileData(image, data, length), Vand::eOk);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(data, nullptr);
    mOperate.setImageFileName(image, (mFolder / "missing.png").c_str());
    EXPECT_EQ(mOperate.readImageFileData(image, data, length), RkVistacoreImageOperate::kUnreadableFile);
    mOperate.releaseImage(image);

    // Windows separators in a stored path.
    const std::string windowsPath = mFolder.path().string() + "\\quadrants.png";
    // Where the backslash is no separator, the unconverted path would name a single odd file that
    // does not exist, so a picture here proves the conversion.
    RkGiImageHandle byWindowsPath = mOperate.readImage(windowsPath.c_str());
    EXPECT_NE(byWindowsPath, nullptr);
    mOperate.releaseImage(byWindowsPath);
}

TEST_F(ImageOperateTest, OnlyAllowedPictureFilesReachTheReaders) {
    // The recorder must exist before the first refusal, since the count at the end relies on what
    // it caught.
    SysLogRecorder log;
    struct Case {
        const char* name;
        bool allowed;
    };
    // Upper and lower case count alike, as "b.JPG" and "h.TIFF" show. Only the last extension
    // decides: "picture.png.gz" is a gz file and is refused. A name without an extension, or no
    // name, is refused too.
    const Case cases[] = {
        {"a.png", true},         {"b.JPG", true},   {"c.jpeg", true},     {"d.bmp", true},
        {"e.tga", true},         {"f.gif", true},   {"g.tif", true},      {"h.TIFF", true},
        {"i.dds", true},         {"j.rgb", true},   {"script.lua", false}, {"archive.osgtgz", false},
        {"picture.png.gz", false}, {"model.3ds", false}, {"noextension", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scenefiles::isAllowed(scenefiles::FileKind::kImage, c.name), c.allowed);
    }
    // Addresses are refused whatever their extension.
    for (const char* address : {"http://example.invalid/a.png", "ftp://example.invalid/a.png", "/vsicurl/a.png",
                                "/vsizip/pictures.zip/a.png"}) {
        // The picture extension would pass on its own, so these refusals come from the address
        // prefix. /vsicurl/ and /vsizip/ are GDAL's virtual paths for remote files and archives.
        SCOPED_TRACE(address);
        EXPECT_FALSE(scenefiles::isAllowed(scenefiles::FileKind::kImage, address));
        EXPECT_EQ(mOperate.readImage(address), nullptr);
    }

    // A picture under a refused name is not read, decoded or written.
    const std::filesystem::path script = mFolder / "picture.lua";
    // The file holds good PNG bytes, so any refusal below comes from its name and not from a
    // failed decode.
    writeTestFile(script, mBytes);
    unsigned char* data = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(mOperate.readImage(script.c_str()), nullptr);
    EXPECT_EQ(mOperate.readFileData(script.c_str(), data, length), RkVistacoreImageOperate::kUnreadableFile);
    mOperate.setCurrentName("picture.lua");
    EXPECT_EQ(mOperate.decodeData(bytes(), byteCount()), nullptr);
    RkGiImageHandle image = mOperate.readImage(mPicture.c_str());
    // The picture itself is good and could be encoded; only the target's name stands in the way,
    // and no file may be created for it.
    EXPECT_FALSE(mOperate.writeImageToFile(image, (mFolder / "out.lua").c_str()));
    EXPECT_FALSE(std::filesystem::exists(mFolder / "out.lua"));
    mOperate.releaseImage(image);
    // Four calls in this block are refused: readImage, readFileData, decodeData and
    // writeImageToFile. The bound is a minimum because the refused addresses above may add lines
    // of their own.
    EXPECT_GE(log.count("file type not allowed"), 4) << "each refusal is logged";

    // No reader of a refused kind was loaded on the way.
    for (osgDB::ReaderWriter* readerWriter : osgDB::Registry::instance()->getReaderWriterList()) {
        for (const char* refused : {"lua", "curl", "gz", "tgz", "osgtgz"})
            EXPECT_FALSE(readerWriter->acceptsExtension(refused)) << readerWriter->className();
    }
}

}  // namespace
