/*
 * Gives every test its folders on disk: the constructor makes them, points the libraries at them
 * and then writes the default picture, whose folder has to exist by then.
 */
#include "viewer/libraries/tests/LibraryTestSupport.h"

#include "viewer/libraries/LibraryFolders.h"

#include "platform/os/TextCodec.h"
#include "platform/ui/UiApplication.h"

#include <QImage>

LibraryTest::LibraryTest() {
    EXPECT_TRUE(platform::ui::ensureApplication());
    std::filesystem::create_directories(programFolder() / "RkStandardPropertyJson");
    std::filesystem::create_directories(mapPictures());
    std::filesystem::create_directories(materialsFolder());
    SetLibraryFolders({programFolder().wstring(), materialsFolder().wstring()});
    writePicture(below(mapPictures(), L"默认贴图.jpg"), Qt::lightGray);
}

LibraryTest::~LibraryTest() = default;

void LibraryTest::writePicture(const std::filesystem::path& file, const QColor& color) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(color);
    // A failed assertion leaves this function only, so the caller goes on without the picture.
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "JPG")) << file;
}

std::filesystem::path LibraryTest::below(const std::filesystem::path& folder, const std::wstring& name) {
    // The wide name becomes a path by way of UTF-8 bytes.
    return folder / std::filesystem::path(platform::wideToUtf8(name));
}

std::string gbk(const std::wstring& text) { return platform::wideToGbk(text); }
