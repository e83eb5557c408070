#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Image>
#include <osg/Node>
#include <osg/ref_ptr>
#include <osgDB/Options>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace osgDB {
class ReaderWriter;
}

// The one way by which files named in a project reach the scene library's
// readers and writers. Each kind of file has its own list of extensions; a
// name holding "://" or beginning with "/vsi" (the network and archive
// addresses of some readers) is never passed on. The reader of an allowed
// extension is asked for by that extension only, so the scene library loads
// no plug-in but the allowed ones on a project's behalf (its set also holds
// script, URL and archive readers). Files are read into memory here and
// decoded from there; paths are narrow texts in the ANSI code page (GBK),
// "\" taken as a separator. Refusals are logged as warnings.
//
// Every call into a reader that is not ours goes through readOutside, which
// catches whatever the reader throws: a damaged file then reads as nothing,
// and the program goes on. Model files that cannot be read (and the
// pictures a model names that cannot be found or read) are noted in
// RkGsUnreadFiles, so that the open or import that met them can tell the
// user once.
namespace scenefiles {

// The kinds of project file, each with its own extensions.
enum class FileKind {
    // png, jpg/jpeg, bmp, tga, gif, tif/tiff, dds, rgb.
    kImage,
    // 3ds, dxf, ive, osg, osgt, osgb, obj, stl.
    kModel,
    // ttf, otf, ttc.
    kFont,
    // Scene files the views write and open: osg, osgt, osgb, ive.
    kScene,
};

// The largest file that is read whole, in bytes.
inline constexpr std::size_t kMaxFileBytes = 256u * 1024u * 1024u;
// The largest model file that is read.
inline constexpr std::uintmax_t kMaxModelFileBytes = 512u * 1024u * 1024u;

// The extension of `path`: the text after its last ".", lowered; the whole
// path when it has no ".".
VISTACORE_API std::string extensionOf(std::string_view path);
// Whether `path` may be read or written as a file of the kind.
VISTACORE_API bool isAllowed(FileKind kind, std::string_view path);
// The reader-writer for the path when it is allowed and its plug-in is
// installed; null otherwise (refusals logged).
VISTACORE_API osgDB::ReaderWriter* readerWriterFor(FileKind kind, std::string_view path);

// Reads an allowed file whole into `bytes` (at most kMaxFileBytes); false
// when it is refused, missing, too large or unreadable. `path` is GBK, "\\"
// separates its parts, and each part is found whatever its ASCII case.
VISTACORE_API bool readProjectFile(FileKind kind, std::string_view path, std::string& bytes);

// The picture decoded from image bytes by the reader of `name`'s extension
// (JPEG and BMP pictures it does not decode, such as CMYK JPEGs and
// run-length BMPs, by the framework's picture reader; TIFFs it does not
// decode, such as bilevel scans, by the TIFF library); null when refused,
// when the bytes fail checkImageBytes (logged with the damage found) or are
// undecodable. The image's file name is `name`; its
// bottom row is the picture's bottom row whichever way the file stores its
// rows (a bitmap stored top row first is turned the right way up), and it
// is turned as the orientation a JPEG's Exif segment or a TIFF's directory
// records says (recordedOrientation).
VISTACORE_API osg::ref_ptr<osg::Image> decodeImage(const unsigned char* bytes, std::size_t length,
                                                   std::string_view name);
// The picture of an image file (its file name is `path`); null when refused,
// unreadable or undecodable.
VISTACORE_API osg::ref_ptr<osg::Image> readImageFile(std::string_view path);
// Writes the picture encoded by the path's extension; the file is replaced
// only once it is written whole. False when refused, not encodable or not written.
VISTACORE_API bool writeImageFile(const osg::Image& image, std::string_view path);
// The same for a path on disk, whatever characters its folders' names hold
// (a GBK path text cannot name a folder "jörg").
VISTACORE_API bool writeImageToFile(const osg::Image& image, const std::filesystem::path& file);
// The picture as a file of `extension` (lower case, no dot) can hold it: a
// copy without the alpha channel for JPEG files (their encoder refuses
// pictures with one, such as window captures of contexts with alpha); null
// when the picture can be written as it is.
osg::ref_ptr<osg::Image> imageForFileFormat(const osg::Image& image, std::string_view extension);

// Runs `read`, a call into a reader that is not ours, for the file `name`
// and answers its result. Whatever the reader throws is caught: it is
// logged with `name`, noted in RkGsUnreadFiles when `noted` is true, and the
// answer is `failed`.
template <typename Result, typename Read>
Result readOutside(std::string_view name, bool noted, Result failed, Read read);

// Reader options for a model: `folder` (may be empty) is searched for the
// files the model names, and every file the readers open on the model's
// behalf (pictures, nested models) must pass the allow-list of its kind and
// its size cap, a picture also checkImageBytes; refusals are logged. A file it names is found in `folder`
// or the folders the options list whatever the case of its letters (models
// made on Windows name "PIC.JPG" for "pic.jpg"), those the readers look up
// themselves (an OBJ model's material library) too; a picture that cannot be
// found or read is noted in RkGsUnreadFiles as one of the model `modelName`.
VISTACORE_API osg::ref_ptr<osgDB::Options> modelReadOptions(const std::filesystem::path& folder,
                                                            std::string_view modelName = {});
// The model of an allowed model file (paths in this system's form), read by
// the reader of its extension with modelReadOptions of its folder in a
// process of its own (readModelSeparately), so that a damaged file that
// crashes or stalls the reader cannot take the program with it; null when
// refused, missing, larger than kMaxModelFileBytes, unreadable, when its
// reader throws, crashes or takes too long. A file that names a model file
// (allowed or not) and is not read is noted in RkGsUnreadFiles.
VISTACORE_API osg::ref_ptr<osg::Node> readModelFile(const std::filesystem::path& path);
// The model read from the stream by the reader of `extension` ("3ds"), with
// modelReadOptions of `folder`; null when there is no such reader, it reads
// nothing or it throws. `name`, the model file the bytes came from (UTF-8;
// may be empty), is noted in RkGsUnreadFiles when it is not read.
VISTACORE_API osg::ref_ptr<osg::Node> readModelStream(std::istream& stream, std::string_view extension,
                                                      const std::filesystem::path& folder,
                                                      std::string_view name = {});
// The model read from `bytes` by the reader of `extension` in this process:
// 3DS bytes only when their chunks pass the check (their materials put
// first, put3dsMaterialsFirst), with modelReadOptions of
// `folder`; the DXF and STL readers, which read only files by name, read a
// copy of the bytes at `copyFile` (a private temporary file when empty),
// removed again after the read; a DXF drawing's or an OBJ model's leading
// UTF-8 byte order mark is left out of the bytes, and OBJ bytes are read
// only when their corners pass checkObjCorners. Null (noted under `name` when given) when
// refused, read as nothing or when the reader throws. The model reader
// program runs this; the program itself reads model files through
// readModelSeparately.
VISTACORE_API osg::ref_ptr<osg::Node> readModelBytesHere(std::string bytes, std::string_view extension,
                                                         const std::filesystem::path& folder,
                                                         std::string_view name = {},
                                                         const std::filesystem::path& copyFile = {});

// The program that reads outside model bytes in a process of its own, and
// how long it may take: `timeLimitMs` and `msPerMegabyte` of the bytes. An
// empty program is StrataModelReader beside the graphics library.
struct OutsideModelReader {
    std::filesystem::path program;
    uint32_t timeLimitMs = 60000;
    uint32_t msPerMegabyte = 1000;
};
// Puts `reader` in force (and forgets the kept answers); answers the one it replaces.
VISTACORE_API OutsideModelReader setOutsideModelReader(OutsideModelReader reader);
// The model read from `bytes` as readModelBytesHere reads it, but by the
// model reader program in a process of its own, so that a reader that
// crashes or does not end cannot take this program with it: past the time
// limit the process is killed. Null, noted under `name` when given, when the
// model is not read, the process fails or its answer is damaged; the notes
// the process made on the files the model names are noted here. The answers
// of recent reads are kept: the same bytes read again from the same folder
// (its pictures unchanged) under the same name give a new scene from the kept
// answer, with the same notes.
VISTACORE_API osg::ref_ptr<osg::Node> readModelSeparately(const std::string& bytes, std::string_view extension,
                                                          const std::filesystem::path& folder,
                                                          std::string_view name = {});
// The model reader program: arguments are the file of the model's bytes,
// the extension, the folder, the model's name and the file for the answer;
// 0 when the answer is written (whether or not a model was read).
VISTACORE_API int modelReaderMain(int argc, char** argv);

// Notes in RkGsUnreadFiles that the model file `name` (UTF-8) could not be read, and why.
VISTACORE_API void noteUnreadModel(std::string_view name, const std::wstring& reason);

namespace detail {
// Logs (and notes, when `noted`) that the reader of `name` threw `what`.
VISTACORE_API void reportReaderException(std::string_view name, bool noted, const char* what);
}  // namespace detail

template <typename Result, typename Read>
Result readOutside(std::string_view name, bool noted, Result failed, Read read) {
    try {
        return read();
    } catch (const std::exception& error) {
        detail::reportReaderException(name, noted, error.what());
    } catch (...) {
        detail::reportReaderException(name, noted, nullptr);
    }
    return failed;
}

}  // namespace scenefiles
