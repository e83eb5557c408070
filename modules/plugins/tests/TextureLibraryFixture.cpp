/*
 * Writes the small texture library that the texture tests read: one plain-coloured image per id
 * and a guide entry that matches it.
 */
#include "TextureLibraryFixture.h"

#include "platform/os/tests/TestFolder.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <string>

bool writeTestTextureImage(const std::filesystem::path& file, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    // The format is named outright, so file names without ".png" at their end can be written too.
    return image.save(QString::fromStdString(file.string()), "PNG");
}

void writeTestTextureLibrary(const std::filesystem::path& folder, const std::vector<int32_t>& ids) {
    std::filesystem::create_directories(folder);
    std::string guide;
    for (int32_t id : ids) {
        const std::string file = "tex" + std::to_string(id) + ".png";
        // Width and height differ, so swapped sides show up. Id 4 gives 5 by 6 and the corners
        // 0,0,0,6,5,6,5,0.
        const int width = id + 1;
        const int height = id + 2;
        writeTestTextureImage(folder / file, width, height);
        const std::string quad = "0,0,0," + std::to_string(height) + "," + std::to_string(width) + "," +
                                 std::to_string(height) + "," + std::to_string(width) + ",0";
        guide += "[Texture" + std::to_string(id) + "]\nFile=" + file + "\nName=texture " + std::to_string(id) +
                 "\nQuad1=" + quad + "\nQuad2=" + quad + "\n";
    }
    writeTestFile(folder / "TexLibConfig.ini", guide);
}
