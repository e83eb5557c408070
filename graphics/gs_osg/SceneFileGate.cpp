#include "graphics/gs_osg/SceneFileGate.h"

#include "platform/os/ImageBytesCheck.h"
#include "graphics/gs_osg/PictureOrientation.h"
#include "graphics/gs_osg/Scene3dsCheck.h"
#include "graphics/gs_osg/SceneDxfCheck.h"
#include "graphics/gs_osg/SceneObjCheck.h"
#include "graphics/gs_osg/TiffPictureReader.h"

#include "database/KtLogger.h"
#include "database/RkGsUnreadFiles.h"
#include "platform/os/Folders.h"
#include "platform/os/Guid.h"
#include "platform/os/IniFile.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/TextCodec.h"

#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>
#include <vector>

namespace scenefiles {

namespace {

constexpr std::array<std::string_view, 10> kImageExtensions = {"png", "jpg", "jpeg", "bmp", "tga",
                                                               "gif", "tif", "tiff", "dds", "rgb"};
constexpr std::array<std::string_view, 8> kModelExtensions = {"3ds", "dxf", "ive", "osg",
                                                              "osgt", "osgb", "obj", "stl"};
constexpr std::array<std::string_view, 3> kFontExtensions = {"ttf", "otf", "ttc"};
constexpr std::array<std::string_view, 4> kSceneExtensions = {"osg", "osgt", "osgb", "ive"};

template <size_t N>
bool inExtensionList(const std::array<std::string_view, N>& list, std::string_view extension) {
    return std::find(list.begin(), list.end(), extension) != list.end();
}

bool isListed(FileKind kind, std::string_view extension) {
    switch (kind) {
    case FileKind::kImage:
        return inExtensionList(kImageExtensions, extension);
    case FileKind::kModel:
        return inExtensionList(kModelExtensions, extension);
    case FileKind::kFont:
        return inExtensionList(kFontExtensions, extension);
    case FileKind::kScene:
        return inExtensionList(kSceneExtensions, extension);
    }
    return false;
}

std::uintmax_t sizeCap(FileKind kind) { return kind == FileKind::kModel || kind == FileKind::kScene ? kMaxModelFileBytes : kMaxFileBytes; }

// Network and archive addresses that some of the scene library's readers follow.
bool namesAnAddress(std::string_view path) {
    return path.find("://") != std::string_view::npos || path.substr(0, 4) == "/vsi";
}

void logRefusal(const char* what, std::string_view path) {
    const std::string text(path);
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, __func__, "%s: %s", what, text.c_str());
}

// The wide form of a name that a reader or a model gave (UTF-8, or the
// ANSI code page of the machine that made the model).
std::wstring wideName(std::string_view name) {
    std::wstring wide = platform::utf8ToWide(name);
    return platform::wideToUtf8(wide) == name ? wide : platform::gbkToWide(name);
}

// ASCII letters compared without their case, as names on Windows are.
bool sameNameIgnoringCase(std::string_view one, std::string_view other) {
    if (one.size() != other.size()) return false;
    for (size_t i = 0; i < one.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(one[i]) != fold(other[i])) return false;
    }
    return true;
}

// The part of a name after its last "/" or "\".
std::string_view simpleName(std::string_view name) {
    const size_t cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The file that `file` names under `folder` whatever the ASCII case of its
// parts, "\\" taken as "/" (a model made on Windows names "Maps\\Wood.JPG"
// for "maps/wood.jpg" beside it, or "PIC.JPG" for "pic.jpg"). Empty when
// there is none, and for absolute paths and paths that climb out with "..".
std::string findIgnoringCase(const std::string& folder, std::string_view file) {
    if (file.empty() || file.front() == '/' || file.front() == '\\') return {};
    if (file.size() >= 2 && file[1] == ':') return {};  // a drive: "C:\\..." or "C:..."
    std::string relative(file);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::filesystem::path path(relative);
    for (const std::filesystem::path& part : path)
        if (part == "..") return {};
    const std::filesystem::path found =
        platform::existingPathIgnoringCase(std::filesystem::path(folder.empty() ? std::string(".") : folder) / path);
    std::error_code error;
    return std::filesystem::is_regular_file(found, error) ? found.string() : std::string();
}

// Where a file that a model names is: as the scene library finds it, else
// by its relative path and then by its plain name in the folders the options
// list, whatever the case of its letters and with "\\" taken as a separator
// (a model made on Windows may name "C:\\MAPS\\PIC.JPG" for the "pic.jpg"
// beside it, or "Maps\\Pic.jpg" for "maps/pic.jpg"). Empty when it is nowhere.
std::string findNamedFileAsGiven(const std::string& file, const osgDB::Options* options,
                                 osgDB::CaseSensitivity caseSensitivity) {
    std::string found = osgDB::Registry::instance()->findDataFileImplementation(file, options, caseSensitivity);
    if (!found.empty()) return found;
    const std::string_view name = simpleName(file);
    if (name.empty() || name == "." || name == "..") return {};
    if (options) {
        for (const std::string& folder : options->getDatabasePathList()) {
            found = findIgnoringCase(folder, file);
            if (!found.empty()) return found;
        }
        if (name == file) return {};
        for (const std::string& folder : options->getDatabasePathList()) {
            found = findIgnoringCase(folder, name);
            if (!found.empty()) return found;
        }
    }
    return {};
}

// Where a file that a model names is (findNamedFileAsGiven). A name that is
// no UTF-8 text is in the ANSI code page of the machine that made the model
// (a 3DS model made on Windows names "木纹.jpg" in GBK), and is looked for
// by its UTF-8 form too, the form of this system's file names.
std::string findNamedFile(const std::string& file, const osgDB::Options* options,
                          osgDB::CaseSensitivity caseSensitivity = osgDB::CASE_SENSITIVE) {
    std::string found = findNamedFileAsGiven(file, options, caseSensitivity);
    if (!found.empty() || platform::wideToUtf8(platform::utf8ToWide(file)) == file) return found;
    const std::string utf8 = platform::gbkToUtf8(file);
    return utf8.empty() || utf8 == file ? std::string() : findNamedFileAsGiven(utf8, options, caseSensitivity);
}

// Finds the files that a model's readers look for themselves (the material
// library an OBJ model names, which its reader opens on its own) as
// findNamedFile finds those the gate opens for them.
class NamedFileFinder : public osgDB::FindFileCallback {
public:
    std::string findDataFile(const std::string& file, const osgDB::Options* options,
                             osgDB::CaseSensitivity caseSensitivity) override {
        return findNamedFile(file, options, caseSensitivity);
    }
};

// Whether a file that a reader wants to open on a model's behalf may be
// opened: allowed for its kind and, where it is found (`found`), within its size cap.
bool mayOpenNested(FileKind kind, const std::string& file, const std::string& found) {
    if (!isAllowed(kind, file)) {
        logRefusal("file type not allowed", file);
        return false;
    }
    std::error_code error;
    const std::uintmax_t size = found.empty() ? 0 : std::filesystem::file_size(found, error);
    if (!error && size > sizeCap(kind)) {
        logRefusal("file too large", file);
        return false;
    }
    return true;
}

// Lets the readers of a model open only allowed pictures and models; every
// other kind of file (scripts, archives, shaders, objects) is refused.
// Pictures and models that the model names and that cannot be found or
// read are noted as files of the model.
class GatedReadFileCallback : public osgDB::ReadFileCallback {
public:
    using ReadResult = osgDB::ReaderWriter::ReadResult;

    explicit GatedReadFileCallback(std::string modelName) : mModelName(std::move(modelName)) {}

    ReadResult openArchive(const std::string& file, osgDB::ReaderWriter::ArchiveStatus, unsigned int,
                           const osgDB::Options*) override {
        return refuse(file);
    }
    ReadResult readObject(const std::string& file, const osgDB::Options*) override { return refuse(file); }
    // A picture is read once and decoded from those bytes as a project's
    // pictures are (decodeImage): its reader gets them only once their
    // structure passed the check.
    ReadResult readImage(const std::string& file, const osgDB::Options* options) override {
        return readNested(FileKind::kImage, file, options, [](const std::string& path, const osgDB::Options*) {
            std::string bytes;
            if (!platform::readFileBytes(std::filesystem::path(path), bytes, kMaxFileBytes))
                return ReadResult(ReadResult::ERROR_IN_READING_FILE);
            osg::ref_ptr<osg::Image> image =
                decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path);
            return image ? ReadResult(image.get()) : ReadResult(ReadResult::ERROR_IN_READING_FILE);
        });
    }
    ReadResult readHeightField(const std::string& file, const osgDB::Options*) override { return refuse(file); }
    ReadResult readNode(const std::string& file, const osgDB::Options* options) override {
        return readNested(FileKind::kModel, file, options, [this](const std::string& path, const osgDB::Options* o) {
            return ReadFileCallback::readNode(path, o);
        });
    }
    ReadResult readShader(const std::string& file, const osgDB::Options*) override { return refuse(file); }
    ReadResult readScript(const std::string& file, const osgDB::Options*) override { return refuse(file); }

private:
    static ReadResult refuse(const std::string& file) {
        logRefusal("file type not allowed", file);
        return ReadResult::FILE_NOT_HANDLED;
    }

    // Finds the file the model names, lets it through when it may be read,
    // reads it with `read` and notes it when it is not found or not read.
    template <typename Read>
    ReadResult readNested(FileKind kind, const std::string& file, const osgDB::Options* options, Read read) {
        const std::string found = findNamedFile(file, options);
        if (!mayOpenNested(kind, file, found)) return ReadResult::FILE_NOT_HANDLED;
        if (found.empty()) {
            noteNested(file, L"找不到该文件");
            return ReadResult::FILE_NOT_FOUND;
        }
        ReadResult result = read(found, options);
        if (!result.success()) noteNested(file, L"无法读取该文件");
        return result;
    }

    void noteNested(const std::string& file, const std::wstring& why) const {
        const std::wstring owner = mModelName.empty() ? std::wstring(L"模型") : L"模型“" + wideName(mModelName) + L"”";
        RkGsUnreadFiles::note(wideName(file), owner + L"所用的文件，" + why);
    }

    std::string mModelName;
};

// The reason a model file is refused, for the user.
const wchar_t* refusalReason(FileKind kind, std::string_view path) {
    return isAllowed(kind, path) ? L"没有读取这种文件的模块" : L"不读取这种类型的文件";
}

// Defined below: the model the reader decodes from checked bytes.
osg::ref_ptr<osg::Node> readCheckedStream(osgDB::ReaderWriter& readerRef, std::istream& stream,
                                          const std::filesystem::path& folder, std::string_view name);
// The readers that read a model from a file by its name and not from a stream.
bool readsOnlyNamedFiles(std::string_view extension) { return extension == "dxf" || extension == "stl"; }

// Writes the keywords of a text STL file in lower case. The format's keywords
// are lower case, but some writers put them in upper case ("SOLID", "FACET
// NORMAL"), and the STL reader, which matches them exactly, takes such a file
// for a binary one and reads its letters as triangles. A file whose size is
// that of a binary STL with the triangle count of its header is binary
// whatever its first bytes say, and is left alone; so are names and numbers.
void lowerCaseStlKeywords(std::string& bytes) {
    constexpr std::size_t kBinaryHeader = 80 + 4;
    constexpr std::size_t kBinaryTriangle = 50;
    if (bytes.size() >= kBinaryHeader) {
        const auto* count = reinterpret_cast<const unsigned char*>(bytes.data() + 80);
        const std::uint64_t triangles = std::uint64_t{count[0]} | std::uint64_t{count[1]} << 8 |
                                        std::uint64_t{count[2]} << 16 | std::uint64_t{count[3]} << 24;
        if (kBinaryHeader + triangles * kBinaryTriangle == bytes.size()) return;
    }
    static constexpr std::array<std::string_view, 9> kKeywords = {
        "solid", "facet", "normal", "outer", "loop", "vertex", "endloop", "endfacet", "endsolid"};
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    bool first = true;
    for (std::size_t at = 0; at < bytes.size();) {
        if (blank(bytes[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < bytes.size() && !blank(bytes[end])) ++end;
        const std::string_view word(bytes.data() + at, end - at);
        const bool keyword = std::any_of(kKeywords.begin(), kKeywords.end(),
                                         [&](std::string_view k) { return sameNameIgnoringCase(word, k); });
        // Only a file that begins with the word "solid" is a text STL.
        if (first && !(keyword && sameNameIgnoringCase(word, "solid"))) return;
        first = false;
        if (keyword)
            for (std::size_t i = at; i < end; ++i)
                if (bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = static_cast<char>(bytes[i] - 'A' + 'a');
        at = end;
    }
}
// Defined below: the model such a reader decodes from a copy of the bytes
// at `copyFile` (a private temporary file when empty).
osg::ref_ptr<osg::Node> readCheckedCopy(osgDB::ReaderWriter& reader, const std::string& bytes,
                                        std::string_view extension, const std::filesystem::path& folder,
                                        std::string_view name, const std::filesystem::path& copyFile);

// Whether `bytes` hold a bitmap stored top row first: a negative height in
// an info header of 40 bytes or more (the 12-byte core header's height has
// no sign). The scene library's BMP reader hands such a picture back with
// its rows in the file's order under a bottom-left origin, upside down.
bool isTopDownBitmap(std::string_view bytes) {
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const auto at = [&](size_t offset) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
        return value;
    };
    return at(14) >= 40 && static_cast<int32_t>(at(22)) < 0;
}

// Whether `bytes` hold a TGA picture whose rows are stored right to left
// (bit 4 of its image descriptor). The scene library's TGA reader takes
// every row as stored left to right, and hands such a picture back mirrored.
bool isRightToLeftTga(std::string_view bytes) { return bytes.size() > 17 && (bytes[17] & 0x10) != 0; }

// The bytes of a bitmap of an information header of 52 or 56 bytes (the
// forms that add the colour masks, and the alpha mask, to the 40 bytes of
// Windows 3; image editors write them), with that header made the 108-byte
// form of the same fields and the sRGB colour space, the rest as it is;
// empty for other bytes. Neither picture reader knows those two sizes. The
// bytes passed the check: the header lies inside them.
std::string bitmapOfMaskHeaderAsLongForm(std::string_view bytes) {
    if (bytes.size() < 18 || bytes[0] != 'B' || bytes[1] != 'M') return {};
    const auto at = [&](size_t offset) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
        return value;
    };
    const uint32_t infoSize = at(14);
    if ((infoSize != 52 && infoSize != 56) || 14 + infoSize > bytes.size()) return {};
    const auto put = [](std::string& to, size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) to[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    constexpr uint32_t kLongForm = 108;
    const uint32_t growth = kLongForm - infoSize;
    std::string out(bytes.substr(0, 14 + infoSize));
    out.resize(14 + kLongForm, '\0');
    put(out, 2, at(2) + growth);
    put(out, 10, at(10) + growth);
    put(out, 14, kLongForm);
    out.replace(14 + 56, 4, "BGRs");  // the colour space: sRGB
    out.append(bytes.substr(14 + infoSize));
    return out;
}

// Whether `bytes` hold a bitmap of a colour table (1, 4 or 8 bits a pixel)
// after an information header longer than the 40 bytes of the Windows 3
// form (the 108 and 124 bytes of the later forms, which image editors write
// for palette pictures). The scene library's BMP reader takes the table
// from right after 40 bytes, from the colour masks and colour space of the
// longer header, and shows such a picture in wrong colours (mostly black).
// The 64-byte OS/2 header it reads rightly.
bool isPaletteBitmapOfLongHeader(std::string_view bytes) {
    if (bytes.size() < 30 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const auto at = [&](size_t offset, int width) {
        uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
        return value;
    };
    const uint32_t infoSize = at(14, 4);
    return infoSize > 40 && infoSize != 64 && at(28, 2) <= 8;
}

// Whether `bytes` hold a PNG of grey samples (colour type 0, any depth)
// with a transparent grey (a tRNS chunk), as PNG optimisers write a grey
// picture whose alpha is only on or off. The scene library's PNG reader
// expands such a picture to grey and alpha but hands it back as grey
// alone, so every pixel was read from the wrong bytes (a garbled picture,
// half of its data never shown). The bytes passed the check: their chunks
// lie inside them.
bool isGreyPngWithTransparency(std::string_view bytes) {
    constexpr size_t kSignature = 8;
    if (bytes.size() < kSignature + 8 + 13 || bytes.substr(12, 4) != "IHDR" || bytes[kSignature + 8 + 9] != 0)
        return false;
    const auto at = [&](size_t offset) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
        return value;
    };
    for (size_t chunk = kSignature; bytes.size() - chunk >= 12;) {
        const uint32_t length = at(chunk);
        const std::string_view type = bytes.substr(chunk + 4, 4);
        if (type == "tRNS") return true;
        if (type == "IDAT" || type == "IEND" || length > bytes.size() - chunk - 12) return false;
        chunk += 12 + static_cast<size_t>(length);
    }
    return false;
}

// The picture of well-formed JPEG or BMP bytes that the scene library's
// readers do not decode (a JPEG of CMYK or YCCK colours, as print and photo
// editors save them; a run-length BMP), decoded by the framework's picture
// reader, which also shows them in the program's lists (and a palette BMP of
// a long header or a grey PNG with a transparent grey, which the scene
// library's readers decode in wrong colours); null for other kinds
// and when it decodes nothing either. The bytes passed the check.
osg::ref_ptr<osg::Image> frameworkDecodedImage(const unsigned char* bytes, std::size_t length,
                                               const std::string& extension) {
    const char* format = extension == "jpg" || extension == "jpeg" ? "JPG"
                         : extension == "bmp"                        ? "BMP"
                         : extension == "png"                        ? "PNG"
                                                                     : nullptr;
    if (!format || length > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
    QBuffer buffer(&data);
    // The picture is read as the kind its name says, never as another kind found in its bytes.
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // The recorded orientation is applied after the decoding, as for the other readers' pictures.
    reader.setAutoTransform(false);
    QImage decoded = reader.read();
    if (decoded.isNull()) return nullptr;
    const bool alpha = decoded.hasAlphaChannel();
    decoded = decoded.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (decoded.isNull()) return nullptr;
    osg::ref_ptr<osg::Image> image = new osg::Image();
    image->allocateImage(decoded.width(), decoded.height(), 1, alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE);
    if (!image->data()) return nullptr;
    // The framework's rows run from the top, the scene's from the bottom.
    const std::size_t rowBytes = static_cast<std::size_t>(decoded.width()) * (alpha ? 4 : 3);
    for (int row = 0; row < decoded.height(); ++row)
        std::memcpy(image->data(0, decoded.height() - 1 - row), decoded.constScanLine(row), rowBytes);
    return image;
}

}  // namespace

void detail::reportReaderException(std::string_view name, bool noted, const char* what) {
    const std::string text(name);
    KtLogger::getSysLogger()->log(KtLog::kError, __FILE__, __LINE__, __func__, "reader failed on %s: %s",
                                  text.c_str(), what ? what : "unknown exception");
    if (noted) noteUnreadModel(name, L"文件已损坏，读取时出错");
}

void noteUnreadModel(std::string_view name, const std::wstring& reason) {
    RkGsUnreadFiles::note(wideName(name), reason);
}

std::string extensionOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    std::string extension(dot == std::string_view::npos ? path : path.substr(dot + 1));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

bool isAllowed(FileKind kind, std::string_view path) {
    return !path.empty() && !namesAnAddress(path) && isListed(kind, extensionOf(path));
}

osgDB::ReaderWriter* readerWriterFor(FileKind kind, std::string_view path) {
    if (!isAllowed(kind, path)) {
        logRefusal("file type not allowed", path);
        return nullptr;
    }
    osgDB::ReaderWriter* readerWriter = osgDB::Registry::instance()->getReaderWriterForExtension(extensionOf(path));
    if (!readerWriter) logRefusal("no reader for the file type", path);
    return readerWriter;
}

bool readProjectFile(FileKind kind, std::string_view path, std::string& bytes) {
    bytes.clear();
    if (!isAllowed(kind, path)) {
        logRefusal("file type not allowed", path);
        return false;
    }
    // A project made on Windows may name the file in another letter case.
    return platform::readFileBytes(platform::existingPathIgnoringCase(platform::pathFromGbk(path)), bytes, kMaxFileBytes);
}

osg::ref_ptr<osg::Image> decodeImage(const unsigned char* bytes, std::size_t length, std::string_view name) {
    if (!bytes) return nullptr;
    osgDB::ReaderWriter* reader = readerWriterFor(FileKind::kImage, name);
    if (!reader) return nullptr;
    // The picture readers decode in this process and trust the sizes and
    // offsets they read: they get only bytes whose structure passed the check.
    const std::string_view view(reinterpret_cast<const char*>(bytes), length);
    const std::string extension = extensionOf(name);
    std::string damage;
    if (!platform::checkImageBytes(extension, view, &damage)) {
        logRefusal(("picture damaged: " + damage).c_str(), name);
        return nullptr;
    }
    if (extension == "bmp") {
        const std::string longForm = bitmapOfMaskHeaderAsLongForm(view);
        if (!longForm.empty())
            return decodeImage(reinterpret_cast<const unsigned char*>(longForm.data()), longForm.size(), name);
    }
    osg::ref_ptr<osg::Image> image;
    // The scene library's JPEG reader turns a picture as its Exif segment
    // records; every other decoding here gives the pixels as stored.
    bool turned = false;
    const bool framework = (extension == "bmp" && isPaletteBitmapOfLongHeader(view)) ||
                           (extension == "png" && isGreyPngWithTransparency(view));
    // TIFFs of 32-bit whole numbers go to the TIFF library, which refuses them.
    const bool tiffLibrary = (extension == "tif" || extension == "tiff") && tiffOfWholeNumbersOf32Bits(view);
    if (!framework && !tiffLibrary) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        stream.write(view.data(), static_cast<std::streamsize>(length));
        osgDB::ReaderWriter::ReadResult result = readOutside(
            name, false, osgDB::ReaderWriter::ReadResult(osgDB::ReaderWriter::ReadResult::ERROR_IN_READING_FILE),
            [&] { return reader->readImage(stream); });
        if (result.validImage()) {
            image = result.getImage();
            turned = extension == "jpg" || extension == "jpeg";
            if (isTopDownBitmap(view) && image->getOrigin() == osg::Image::BOTTOM_LEFT) image->flipVertical();
            if (extension == "tga" && isRightToLeftTga(view)) image->flipHorizontal();
        }
    }
    // Other PNGs are the scene library's reader's alone.
    if (!image && (extension != "png" || framework)) image = frameworkDecodedImage(bytes, length, extension);
    if (!image && (extension == "tif" || extension == "tiff")) {
        std::string failure;
        image = readOutside(name, false, osg::ref_ptr<osg::Image>(), [&] { return tiffLibraryDecodedImage(view, &failure); });
        if (!image) logRefusal(("picture not decoded: " + failure).c_str(), name);
    }
    if (!image) return nullptr;
    // A camera's or scanner's picture stored sideways shows as it was taken.
    if (!turned) {
        if (osg::ref_ptr<osg::Image> shown = orientedImage(*image, recordedOrientation(extension, view))) image = shown;
    }
    image->setFileName(std::string(name));
    return image;
}

osg::ref_ptr<osg::Image> readImageFile(std::string_view path) {
    std::string bytes;
    if (!readProjectFile(FileKind::kImage, path, bytes) || bytes.empty()) return nullptr;
    return decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path);
}

osg::ref_ptr<osg::Image> imageForFileFormat(const osg::Image& image, std::string_view extension) {
    const bool jpeg = extension == "jpg" || extension == "jpeg";
    if (!jpeg || image.getPixelFormat() != GL_RGBA || image.getDataType() != GL_UNSIGNED_BYTE || !image.data())
        return nullptr;
    osg::ref_ptr<osg::Image> opaque = new osg::Image();
    opaque->allocateImage(image.s(), image.t(), 1, GL_RGB, GL_UNSIGNED_BYTE);
    opaque->setOrigin(image.getOrigin());
    for (int row = 0; row < image.t(); ++row) {
        const unsigned char* from = image.data(0, row);
        unsigned char* to = opaque->data(0, row);
        for (int column = 0; column < image.s(); ++column, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return opaque;
}

bool writeImageFile(const osg::Image& image, std::string_view path) {
    return writeImageToFile(image, platform::pathFromGbk(path));
}

bool writeImageToFile(const osg::Image& image, const std::filesystem::path& file) {
    const std::string name = file.string();
    osgDB::ReaderWriter* writer = readerWriterFor(FileKind::kImage, name);
    if (!writer) return false;
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    const osg::ref_ptr<osg::Image> converted = imageForFileFormat(image, osgDB::getLowerCaseFileExtension(name));
    if (!writer->writeImage(converted ? *converted : image, bytes).success()) return false;
    return platform::writeFileReplacing(file, bytes.str());
}

osg::ref_ptr<osgDB::Options> modelReadOptions(const std::filesystem::path& folder, std::string_view modelName) {
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options();
    if (!folder.empty()) options->getDatabasePathList().push_back(folder.string());
    options->setReadFileCallback(new GatedReadFileCallback(std::string(modelName)));
    options->setFindFileCallback(new NamedFileFinder());
    return options;
}

osg::ref_ptr<osg::Node> readModelFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    osgDB::ReaderWriter* reader = readerWriterFor(FileKind::kModel, name);
    if (!reader) {
        if (!name.empty()) noteUnreadModel(name, refusalReason(FileKind::kModel, name));
        return nullptr;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        logRefusal("no such model file", name);
        noteUnreadModel(name, L"找不到该文件");
        return nullptr;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxModelFileBytes) {
        logRefusal("model file too large", name);
        noteUnreadModel(name, L"文件过大");
        return nullptr;
    }
    // Every reader of these files is not ours, and a damaged file can crash
    // or stall it: it reads the bytes in a process of its own. The 3DS reader
    // is given only bytes whose chunks passed the check.
    std::string bytes;
    if (!platform::readFileBytes(path, bytes, kMaxModelFileBytes)) {
        logRefusal("model file unreadable", name);
        noteUnreadModel(name, L"文件已损坏或无法读取");
        return nullptr;
    }
    const std::string extension = extensionOf(name);
    std::string damage;
    if (extension == "3ds" && !check3dsChunks(bytes, &damage)) {
        logRefusal(("3DS structure damaged: " + damage).c_str(), name);
        noteUnreadModel(name, L"文件已损坏或无法读取");
        return nullptr;
    }
    return readModelSeparately(bytes, extension, path.parent_path(), name);
}

osg::ref_ptr<osg::Node> readModelStream(std::istream& stream, std::string_view extension,
                                        const std::filesystem::path& folder, std::string_view name) {
    osgDB::ReaderWriter* reader = readerWriterFor(FileKind::kModel, "model." + std::string(extension));
    if (!reader) return nullptr;
    if (extensionOf(extension) == "3ds") {
        // The 3DS reader is given only bytes whose chunks passed the check,
        // and reads them in a process of its own.
        std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        std::string damage;
        if (!check3dsChunks(bytes, &damage)) {
            logRefusal(("3DS structure damaged: " + damage).c_str(), name);
            if (!name.empty()) noteUnreadModel(name, L"文件已损坏或无法读取");
            return nullptr;
        }
        return readModelSeparately(bytes, "3ds", folder, name);
    }
    return readCheckedStream(*reader, stream, folder, name);
}

osg::ref_ptr<osg::Node> readModelBytesHere(std::string bytes, std::string_view extension,
                                           const std::filesystem::path& folder, std::string_view name,
                                           const std::filesystem::path& copyFile) {
    osgDB::ReaderWriter* reader = readerWriterFor(FileKind::kModel, "model." + std::string(extension));
    if (!reader) return nullptr;
    std::string damage;
    if (extensionOf(extension) == "3ds") {
        if (!check3dsChunks(bytes, &damage)) {
            logRefusal(("3DS structure damaged: " + damage).c_str(), name);
            if (!name.empty()) noteUnreadModel(name, L"文件已损坏或无法读取");
            return nullptr;
        }
        put3dsMaterialsFirst(bytes);
        give3dsMeshesTheirNodes(bytes);
    }
    // Some writers put a UTF-8 byte order mark at the start of a text file.
    // The DXF reader takes it for part of the first group code and reads
    // nothing; the OBJ reader takes it for part of the first statement and
    // drops that statement: the material library (and so every texture), or
    // the first vertex, which puts every face on the wrong corners.
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const bool markedText = extensionOf(extension) == "dxf" || extensionOf(extension) == "obj";
    if (markedText && std::string_view(bytes).starts_with(kByteOrderMark)) bytes.erase(0, kByteOrderMark.size());
    if (extensionOf(extension) == "dxf" && !checkDxfExpansion(bytes, &damage)) {
        logRefusal(("DXF blocks: " + damage).c_str(), name);
        if (!name.empty()) noteUnreadModel(name, L"文件已损坏或无法读取");
        return nullptr;
    }
    if (extensionOf(extension) == "obj" && !checkObjCorners(bytes, &damage)) {
        logRefusal(("OBJ faces damaged: " + damage).c_str(), name);
        if (!name.empty()) noteUnreadModel(name, L"文件已损坏或无法读取");
        return nullptr;
    }
    if (extensionOf(extension) == "stl") lowerCaseStlKeywords(bytes);
    if (readsOnlyNamedFiles(extensionOf(extension)))
        return readCheckedCopy(*reader, bytes, extensionOf(extension), folder, name, copyFile);
    std::istringstream stream(std::move(bytes), std::ios::in | std::ios::binary);
    return readCheckedStream(*reader, stream, folder, name);
}

namespace {

// The model the reader decodes from bytes that passed whatever check their
// kind has; null, noted under `name`, when it reads nothing or throws.
osg::ref_ptr<osg::Node> readCheckedStream(osgDB::ReaderWriter& readerRef, std::istream& stream,
                                          const std::filesystem::path& folder, std::string_view name) {
    osgDB::ReaderWriter* reader = &readerRef;
    const osg::ref_ptr<osgDB::Options> options = modelReadOptions(folder, name);
    osgDB::ReaderWriter::ReadResult result =
        readOutside(name, !name.empty(),
                    osgDB::ReaderWriter::ReadResult(osgDB::ReaderWriter::ReadResult::ERROR_IN_READING_FILE),
                    [&] { return reader->readNode(stream, options); });
    if (result.validNode()) return result.getNode();
    if (!name.empty()) noteUnreadModel(name, L"文件已损坏或无法读取");
    return nullptr;
}

osg::ref_ptr<osg::Node> readCheckedCopy(osgDB::ReaderWriter& reader, const std::string& bytes,
                                        std::string_view extension, const std::filesystem::path& folder,
                                        std::string_view name, const std::filesystem::path& copyFile) {
    std::filesystem::path copy = copyFile;
    if (copy.empty()) {
        const std::filesystem::path temp = platform::privateTempFolder();
        if (!temp.empty()) copy = temp / ("model-" + platform::newGuidText() + "." + std::string(extension));
    }
    if (copy.empty() || !platform::writeFileReplacing(copy, bytes)) {
        logRefusal("no copy of the model for its reader", name);
        if (!name.empty()) noteUnreadModel(name, L"无法读取该文件");
        return nullptr;
    }
    const osg::ref_ptr<osgDB::Options> options = modelReadOptions(folder, name);
    osgDB::ReaderWriter::ReadResult result =
        readOutside(name, !name.empty(),
                    osgDB::ReaderWriter::ReadResult(osgDB::ReaderWriter::ReadResult::ERROR_IN_READING_FILE),
                    [&] { return reader.readNode(copy.string(), options); });
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    if (result.validNode()) return result.getNode();
    if (!name.empty()) noteUnreadModel(name, L"文件已损坏或无法读取");
    return nullptr;
}

}  // namespace

}  // namespace scenefiles
