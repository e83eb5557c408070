#include "viewer/common/ShownPicture.h"

#include "viewer/common/FileUtilities.h"

#include "platform/os/ImageBytesCheck.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "platform/os/SaveFileReplacing.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSaveFile>

#include <osg/Image>

#include <cstring>
#include <filesystem>
#include <limits>

namespace {

// The picture check's name of a kind of the framework's reader, for the
// kinds the check knows; null for the others.
const char* checkedKindOf(const QByteArray& format) {
    if (format == "jpeg" || format == "jpg") return "jpg";
    if (format == "png") return "png";
    if (format == "gif") return "gif";
    if (format == "bmp") return "bmp";
    return nullptr;
}

// The framework's picture of the bytes, turned as recorded; null when it
// does not decode them, or when they are of a kind the view checks and fail
// its check: the framework's readers decode a damaged picture in part (a
// JPEG cut short comes greyed below the cut), which the view refuses whole.
QImage frameworkPicture(const std::string& bytes) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    if (const char* kind = checkedKindOf(QImageReader::imageFormat(&buffer))) {
        if (!platform::checkImageBytes(kind, bytes)) return {};
    }
    buffer.seek(0);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// The scene library's picture as a framework picture, top row first.
QImage pictureOfImage(const osg::Image& image) {
    const int width = image.s(), height = image.t();
    const bool bytes = image.getDataType() == GL_UNSIGNED_BYTE && image.r() == 1;
    const GLenum format = image.getPixelFormat();
    const bool alpha = format == GL_RGBA || format == GL_LUMINANCE_ALPHA || format == GL_BGRA || format == GL_ALPHA;
    QImage picture(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (picture.isNull()) return {};
    const bool bottomFirst = image.getOrigin() == osg::Image::BOTTOM_LEFT;
    for (int y = 0; y < height; ++y) {
        const int row = bottomFirst ? height - 1 - y : y;
        uchar* to = picture.scanLine(y);
        if (bytes && (format == GL_RGB || format == GL_RGBA)) {
            std::memcpy(to, image.data(0, row), static_cast<size_t>(width) * (alpha ? 4 : 3));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const osg::Vec4 colour = image.getColor(x, row);
            const auto channel = [](float value) {
                return static_cast<uchar>(value <= 0 ? 0 : value >= 1 ? 255 : value * 255.0f + 0.5f);
            };
            *to++ = channel(colour.r());
            *to++ = channel(colour.g());
            *to++ = channel(colour.b());
            if (alpha) *to++ = channel(colour.a());
        }
    }
    return picture;
}

// The picture decoded from the bytes of the file at `path`: by the
// framework's reader, else by the program's own readers.
QImage shownPictureOf(const std::string& bytes, const std::wstring& path) {
    QImage picture = frameworkPicture(bytes);
    if (!picture.isNull()) return picture;
    const osg::ref_ptr<osg::Image> image = scenefiles::decodeImage(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), platform::wideToAnsiPath(path));
    return image && image->data() ? pictureOfImage(*image) : QImage();
}

// The framework's name of the picture kind a file's extension names
// (lower case, no dot); empty without an extension.
QByteArray formatOfExtension(const std::filesystem::path& file) {
    return QString::fromStdString(file.extension().string()).mid(1).toLower().toLatin1();
}

}  // namespace

QImage ReadShownPicture(const std::wstring& path) {
    std::string bytes;
    if (path.empty() || !platform::readFileBytes(PathOfText(path), bytes, scenefiles::kMaxFileBytes) || bytes.empty())
        return {};
    return shownPictureOf(bytes, path);
}

bool CopyPictureFile(const std::wstring& source, const std::wstring& target) {
    std::string bytes;
    if (source.empty() || target.empty() ||
        !platform::readFileBytes(PathOfText(source), bytes, scenefiles::kMaxFileBytes) || bytes.empty())
        return false;
    const QImage picture = shownPictureOf(bytes, source);
    if (picture.isNull()) return false;
    const std::filesystem::path to = PathOfText(target);
    const QByteArray format = formatOfExtension(to);
    // A file the user made read-only is kept; a replaced one keeps its mode
    // and group.
    QSaveFile out(QString::fromStdString(to.string()));
    if (!platform::openReplacing(out)) return false;
    bool written = false;
    // Bytes that pass the picture check of the extension's kind are a
    // picture of that kind.
    if (!format.isEmpty() && platform::checkImageBytes(format.toStdString(), bytes))
        written = out.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    else
        written = picture.save(&out, format.isEmpty() ? nullptr : format.constData());
    // The last bytes reach the file only at the flush, whose failure the
    // commit would not see.
    if (!written || !out.flush()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
