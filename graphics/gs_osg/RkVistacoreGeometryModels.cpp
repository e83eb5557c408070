// Model files in the scene: 3DS models from files, streams and kept bytes
// with their picture files and texture records, and placed or plain model
// files read by their extension.
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "database/HvApInterface.h"
#include "geometry/RkGeVector.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "graphics/handlers/TextureVisitor.h"
#include "platform/os/Folders.h"
#include "platform/os/Guid.h"
#include "platform/os/IniFile.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/TextCodec.h"

#include <osg/Material>
#include <osg/Texture2D>

#include <algorithm>
#include <cctype>

#include <cstring>
#include <limits>
#include <sstream>
#include <system_error>

namespace {

// The scene library's integer fields of one texture as the records hold
// them: little-endian Int32s from the start of the record, the rest zero.
enum ImageRecordField { kImageS, kImageT, kImageR, kInternalFormat, kPixelFormat, kDataType, kAllocation, kImageFields };
enum TextureRecordField { kWrapS, kWrapT, kWrapR, kMinFilter, kMagFilter, kTextureFields };

// The largest side of a texture rebuilt from records.
constexpr int32_t kMaxRecordedSide = 65536;
// The most texels of one rebuilt texture (16 bytes each at most, within 32-bit sizes).
constexpr uint64_t kMaxRecordedTexels = uint64_t{1} << 26;

void putInt32(unsigned char* record, int field, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int byte = 0; byte < 4; ++byte) record[4 * field + byte] = static_cast<unsigned char>(bits >> (8 * byte));
}

int32_t getInt32(const unsigned char* record, int field) {
    uint32_t bits = 0;
    for (int byte = 0; byte < 4; ++byte) bits |= static_cast<uint32_t>(record[4 * field + byte]) << (8 * byte);
    return static_cast<int32_t>(bits);
}

// A copy of `node` whose nodes, drawables and state sets are its own while
// textures, images and vertex data stay shared: the texture visitor takes
// foreign materials off the state sets it meets, and the model's own
// materials must stay.
osg::ref_ptr<osg::Node> stateSetCopy(const osg::Node& node) {
    const osg::CopyOp copy(osg::CopyOp::DEEP_COPY_NODES | osg::CopyOp::DEEP_COPY_DRAWABLES |
                           osg::CopyOp::DEEP_COPY_STATESETS);
    return static_cast<osg::Node*>(node.clone(copy));
}

// Texture visitor over a copy of the model (see stateSetCopy); the copy is
// kept alive by `holder`, so the visitor's maps stay valid with it.
void visitModelTextures(const osg::Node& model, TextureVisitor& visitor, osg::ref_ptr<osg::Node>& holder) {
    holder = stateSetCopy(model);
    holder->accept(visitor);
}

// The part of a picture's file name after its last separator.
std::string baseName(const std::string& fileName) {
    const size_t cut = fileName.find_last_of("/\\");
    return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

wchar_t* allocatedWideCopy(const std::wstring& text) {
    auto* copy = static_cast<wchar_t*>(acdbAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return copy;
}

// True, and the model noted under the path as given with what the user is
// to do, when the path starts with a drive letter that has no folder here
// ("D:\\项目\\pit.dxf" in a project made on Windows): the note then says
// which letter to map, not that a file under /dev/null is missing.
bool notedUnmappedDrive(const wchar_t* path) {
    const std::string text = platform::wideToUtf8(path ? path : L"");
    const std::wstring message = platform::unmappedDriveMessage(text);
    if (message.empty()) return false;
    scenefiles::noteUnreadModel(text, message);
    return true;
}

// The bytes of an allowed picture file, or none.
bool readPictureFile(const std::string& fileName, std::string& bytes) {
    if (!scenefiles::isAllowed(scenefiles::FileKind::kImage, fileName)) return false;
    return platform::readFileBytes(platform::pathFromText(fileName), bytes, scenefiles::kMaxFileBytes);
}

// Whether the stream begins with a 3DS main chunk whose length fits the
// bytes there are; the stream is left at its start.
bool beginsWith3dsChunk(std::istream& stream) {
    const std::istream::pos_type start = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.seekg(start);
    unsigned char header[6] = {};
    if (!stream || end - start < 6 || !stream.read(reinterpret_cast<char*>(header), 6)) {
        stream.clear();
        stream.seekg(start);
        return false;
    }
    stream.seekg(start);
    const uint32_t length = header[2] | (header[3] << 8) | (header[4] << 16) | (static_cast<uint32_t>(header[5]) << 24);
    return header[0] == 0x4D && header[1] == 0x4D && length >= 6 && length <= static_cast<uint64_t>(end - start);
}

// The placement of a model: scale (s, s, s), rotation by the angle about
// the axis, the insertion point as position; axis, scale and position are
// rounded to single precision first.
osg::ref_ptr<osg::PositionAttitudeTransform> makePlacement(const RkGePoint& insertion, const RkGeVector& axis,
                                                           double angle, double scale) {
    osg::ref_ptr<osg::PositionAttitudeTransform> placement = new osg::PositionAttitudeTransform();
    const auto s = static_cast<float>(scale);
    placement->setScale(osg::Vec3d(s, s, s));
    const osg::Vec3f turnAxis(static_cast<float>(axis.x), static_cast<float>(axis.y), static_cast<float>(axis.z));
    placement->setAttitude(osg::Quat(angle, osg::Vec3d(turnAxis)));
    const osg::Vec3f position(static_cast<float>(insertion.x), static_cast<float>(insertion.y),
                              static_cast<float>(insertion.z));
    placement->setPosition(osg::Vec3d(position));
    return placement;
}

// A DXF drawing is read with its entities' colours as colour arrays (each
// line, face and text in its own or its layer's colour). Above it the scene
// gives each entity a lit material of the entity's colour, which would take
// the place of those colours (by-layer drawings then show black, lit lines
// grey at best). The drawing's own material lets the colour arrays through
// as they are: they drive its emission, nothing else adds light. It is
// neither protected nor overriding, so a selection's highlight still shows.
bool isDrawingFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".dxf";
}

void showDrawingColours(osg::Node& drawing) {
    osg::ref_ptr<osg::Material> material = new osg::Material();
    material->setName(kDrawingColoursMaterialName);
    material->setColorMode(osg::Material::EMISSION);
    const osg::Vec4 none(0.0f, 0.0f, 0.0f, 1.0f);
    material->setAmbient(osg::Material::FRONT_AND_BACK, none);
    material->setDiffuse(osg::Material::FRONT_AND_BACK, none);
    material->setSpecular(osg::Material::FRONT_AND_BACK, none);
    drawing.getOrCreateStateSet()->setAttributeAndModes(material, osg::StateAttribute::ON);
}

}  // namespace

void RkVistacoreGeometry::addToEntityGroup(osg::Node* node) {
    if (mEntityGroup && node) mEntityGroup->addChild(node);
}

// ---- 3DS models ----

namespace {

// A private folder holding the pictures a model file keeps for a 3DS model
// (the bytes of each under its plain name), removed again with this object;
// empty when there are none or they cannot be written. Names that are no
// plain file names are passed over.
class KeptPictures {
public:
    KeptPictures(KtArray<unsigned char*>& data, KtArray<int32_t>& lengths, KtArray<wchar_t*>& names) {
        const int32_t count = std::min({data.length(), lengths.length(), names.length()});
        for (int32_t i = 0; i < count; ++i) {
            if (!data[i] || lengths[i] <= 0 || !names[i]) continue;
            const std::string name = platform::wideToUtf8(names[i]);
            if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
                continue;
            if (mFolder.empty()) {
                const std::filesystem::path temp = platform::privateTempFolder();
                if (temp.empty()) return;
                std::error_code error;
                mFolder = temp / ("model-pictures-" + platform::newGuidText());
                if (!std::filesystem::create_directories(mFolder, error)) {
                    mFolder.clear();
                    return;
                }
            }
            platform::writeFileReplacing(
                mFolder / platform::pathFromText(name),
                std::string_view(reinterpret_cast<const char*>(data[i]), static_cast<size_t>(lengths[i])));
        }
    }
    ~KeptPictures() {
        std::error_code error;
        if (!mFolder.empty()) std::filesystem::remove_all(mFolder, error);
    }
    KeptPictures(const KeptPictures&) = delete;
    KeptPictures& operator=(const KeptPictures&) = delete;
    const std::filesystem::path& folder() const { return mFolder; }

private:
    std::filesystem::path mFolder;
};

}  // namespace

int RkVistacoreGeometry::model3dsFromStream(const wchar_t* path, std::istream& stream, int) {
    return read3dsModel(path, stream, sceneFilePath(path).parent_path());
}

// Reads a 3DS model from the stream, its pictures looked for in `folder`.
int RkVistacoreGeometry::read3dsModel(const wchar_t* path, std::istream& stream, const std::filesystem::path& folder) {
    mModelNode = nullptr;
    const std::string name = platform::wideToUtf8(path ? path : L"");
    if (name.find("://") != std::string::npos) return 0;
    if (!beginsWith3dsChunk(stream)) {
        if (!name.empty()) scenefiles::noteUnreadModel(name, L"不是 3DS 模型，或文件不完整");
        return 0;
    }
    osg::ref_ptr<osg::Node> model = scenefiles::readModelStream(stream, "3ds", folder, name);
    if (!model) return 0;
    model->setName(name);
    mModelNode = model;
    addToEntityGroup(model);
    return 1;
}

int RkVistacoreGeometry::model3dsFromFile(const wchar_t* path, int32_t length, unsigned char* buffer) {
    mModelNode = nullptr;
    if (!buffer || length <= 0) return 0;
    const std::filesystem::path file = sceneFilePath(path);
    if (!scenefiles::isAllowed(scenefiles::FileKind::kModel, file.string())) return 0;
    std::string bytes;
    if (!platform::readFileBytes(file, bytes, scenefiles::kMaxModelFileBytes) ||
        bytes.size() < static_cast<size_t>(length))
        return 0;
    bytes.resize(static_cast<size_t>(length));
    std::memcpy(buffer, bytes.data(), bytes.size());
    std::istringstream stream(std::move(bytes), std::ios::in | std::ios::binary);
    return model3dsFromStream(path, stream, 0);
}

// The model's pictures come from the arrays the model file kept with it,
// so that a project moved without its pictures still shows them; without
// kept pictures they are looked for beside the model's file.
int RkVistacoreGeometry::model3dsFromMemory(const wchar_t* path, int32_t length, const unsigned char* bytes,
                                            KtArray<unsigned char*>& textureData, KtArray<int32_t>& textureLengths,
                                            KtArray<wchar_t*>& textureNames) {
    mModelNode = nullptr;
    if (!bytes || length <= 0) return 0;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)),
                              std::ios::in | std::ios::binary);
    const KeptPictures kept(textureData, textureLengths, textureNames);
    return read3dsModel(path, stream, kept.folder().empty() ? sceneFilePath(path).parent_path() : kept.folder());
}

int RkVistacoreGeometry::model3dsFileSize(const wchar_t* path, int32_t& length) {
    length = 0;
    if (notedUnmappedDrive(path)) return 0;
    const std::filesystem::path file = sceneFilePath(path);
    if (!scenefiles::isAllowed(scenefiles::FileKind::kModel, file.string())) return 0;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        scenefiles::noteUnreadModel(file.string(), L"找不到该文件");
        return 0;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > scenefiles::kMaxModelFileBytes) {
        scenefiles::noteUnreadModel(file.string(), L"文件过大");
        return 0;
    }
    length = static_cast<int32_t>(size);
    return 1;
}

int RkVistacoreGeometry::modelTextures(int32_t& count, KtArray<unsigned char*>& data, KtArray<int32_t>& lengths,
                                       KtArray<wchar_t*>& names, KtArray<int32_t>& nameLengths) {
    if (!mModelNode) return 0;
    TextureVisitor visitor;
    osg::ref_ptr<osg::Node> copy;
    visitModelTextures(*mModelNode, visitor, copy);
    const auto& images = visitor.imageByFileName();
    count = static_cast<int32_t>(images.size());
    data.setLength(count);
    lengths.setLength(count);
    names.setLength(count);
    nameLengths.setLength(count);
    int32_t i = 0;
    for (const auto& [fileName, image] : images) {
        const std::wstring name = platform::utf8ToWide(baseName(fileName));
        names[i] = allocatedWideCopy(name);
        nameLengths[i] = name.empty() ? 0 : static_cast<int32_t>(name.size() + 1);
        std::string bytes;
        data[i] = nullptr;
        lengths[i] = 0;
        if (readPictureFile(fileName, bytes) && bytes.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            data[i] = static_cast<unsigned char*>(acdbAlloc(bytes.empty() ? 1 : bytes.size()));
            if (data[i]) {
                std::memcpy(data[i], bytes.data(), bytes.size());
                lengths[i] = static_cast<int32_t>(bytes.size());
            }
        }
        ++i;
    }
    return 1;
}

int RkVistacoreGeometry::clearModelTextures(KtArray<unsigned char*>& data) {
    for (int32_t i = 0; i < data.length(); ++i) acdbFree(data[i]);
    data.setLength(0);
    return 1;
}

// ---- Texture records ----

int RkVistacoreGeometry::modelTextureCount(int32_t& count, int32_t& imageRecordSize, int32_t& textureRecordSize) {
    count = 0;
    if (mModelNode) {
        TextureVisitor visitor;
        osg::ref_ptr<osg::Node> copy;
        visitModelTextures(*mModelNode, visitor, copy);
        count = static_cast<int32_t>(visitor.imageByTexture().size());
    }
    imageRecordSize = kImageRecordBytes;
    textureRecordSize = kTextureRecordBytes;
    return 1;
}

int RkVistacoreGeometry::modelTextureImagesOut(KtArray<unsigned char*>& imageRecords, KtArray<unsigned char*>& pixels,
                                               KtArray<unsigned char*>& textureRecords,
                                               KtArray<int32_t>& pixelByteCounts) {
    if (!mModelNode) return 0;
    TextureVisitor visitor;
    osg::ref_ptr<osg::Node> copy;
    visitModelTextures(*mModelNode, visitor, copy);
    const auto& textures = visitor.imageByTexture();
    const auto count = static_cast<int32_t>(textures.size());
    pixels.setLength(count);
    pixelByteCounts.setLength(count);
    int32_t i = 0;
    for (const auto& [texture, image] : textures) {
        if (i < imageRecords.length() && imageRecords[i]) {
            unsigned char* record = imageRecords[i];
            std::memset(record, 0, kImageRecordBytes);
            putInt32(record, kImageS, image->s());
            putInt32(record, kImageT, image->t());
            putInt32(record, kImageR, image->r());
            putInt32(record, kInternalFormat, image->getInternalTextureFormat());
            putInt32(record, kPixelFormat, static_cast<int32_t>(image->getPixelFormat()));
            putInt32(record, kDataType, static_cast<int32_t>(image->getDataType()));
            putInt32(record, kAllocation, static_cast<int32_t>(image->getAllocationMode()));
        }
        if (i < textureRecords.length() && textureRecords[i]) {
            unsigned char* record = textureRecords[i];
            std::memset(record, 0, kTextureRecordBytes);
            putInt32(record, kWrapS, texture->getWrap(osg::Texture::WRAP_S));
            putInt32(record, kWrapT, texture->getWrap(osg::Texture::WRAP_T));
            putInt32(record, kWrapR, texture->getWrap(osg::Texture::WRAP_R));
            putInt32(record, kMinFilter, texture->getFilter(osg::Texture::MIN_FILTER));
            putInt32(record, kMagFilter, texture->getFilter(osg::Texture::MAG_FILTER));
        }
        const unsigned int size = image->data() ? image->getTotalSizeInBytes() : 0;
        pixels[i] = static_cast<unsigned char*>(acdbAlloc(size > 0 ? size : 1));
        pixelByteCounts[i] = 0;
        if (pixels[i] && size > 0) {
            std::memcpy(pixels[i], image->data(), size);
            pixelByteCounts[i] = static_cast<int32_t>(size);
        }
        ++i;
    }
    return 1;
}

int RkVistacoreGeometry::modelTextureImagesIn(KtArray<unsigned char*>& imageRecords, KtArray<unsigned char*>& pixels,
                                              KtArray<unsigned char*>& textureRecords,
                                              KtArray<int32_t>& pixelByteCounts) {
    if (!mModelNode) return 0;
    for (int32_t i = 0; i < imageRecords.length(); ++i) {
        if (!imageRecords[i] || i >= textureRecords.length() || !textureRecords[i] || i >= pixels.length() ||
            !pixels[i] || i >= pixelByteCounts.length())
            continue;
        const unsigned char* record = imageRecords[i];
        const int32_t s = getInt32(record, kImageS), t = getInt32(record, kImageT), r = getInt32(record, kImageR);
        if (s <= 0 || t <= 0 || r <= 0 || s > kMaxRecordedSide || t > kMaxRecordedSide || r > kMaxRecordedSide ||
            static_cast<uint64_t>(s) * static_cast<uint64_t>(t) * static_cast<uint64_t>(r) > kMaxRecordedTexels)
            continue;
        const auto format = static_cast<GLenum>(getInt32(record, kPixelFormat));
        const auto type = static_cast<GLenum>(getInt32(record, kDataType));
        const unsigned int needed = osg::Image::computeImageSizeInBytes(s, t, r, format, type, 1);
        if (needed == 0 || pixelByteCounts[i] < 0 || static_cast<unsigned int>(pixelByteCounts[i]) < needed) continue;
        // The pixels are copied: the caller keeps its buffers.
        osg::ref_ptr<osg::Image> image = new osg::Image();
        image->allocateImage(s, t, r, format, type, 1);
        if (!image->data()) continue;
        std::memcpy(image->data(), pixels[i], needed);
        image->setInternalTextureFormat(getInt32(record, kInternalFormat));
        image->setRowLength(0);
        const unsigned char* wraps = textureRecords[i];
        osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
        texture->setWrap(osg::Texture::WRAP_S, static_cast<osg::Texture::WrapMode>(getInt32(wraps, kWrapS)));
        texture->setWrap(osg::Texture::WRAP_T, static_cast<osg::Texture::WrapMode>(getInt32(wraps, kWrapT)));
        texture->setWrap(osg::Texture::WRAP_R, static_cast<osg::Texture::WrapMode>(getInt32(wraps, kWrapR)));
        texture->setFilter(osg::Texture::MIN_FILTER,
                           static_cast<osg::Texture::FilterMode>(getInt32(wraps, kMinFilter)));
        texture->setFilter(osg::Texture::MAG_FILTER,
                           static_cast<osg::Texture::FilterMode>(getInt32(wraps, kMagFilter)));
        mModelNode->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
    }
    return 1;
}

// ---- Model files read by their extension ----

int RkVistacoreGeometry::drawModelFile(const wchar_t* path, osg::PositionAttitudeTransform* placement) {
    const std::filesystem::path file = sceneFilePath(path);
    osg::ref_ptr<osg::Node> model = notedUnmappedDrive(path) ? nullptr : scenefiles::readModelFile(file);
    if (model && isDrawingFile(file)) showDrawingColours(*model);
    if (placement) {
        if (model) placement->addChild(model);
        model = placement;
    }
    mModelNode = model;
    addToEntityGroup(model);
    return 1;
}

int RkVistacoreGeometry::dxfModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis,
                                        double angle, double scale) {
    return drawModelFile(path, makePlacement(insertion, axis, angle, scale));
}

int RkVistacoreGeometry::iveModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis,
                                        double angle, double scale) {
    return drawModelFile(path, makePlacement(insertion, axis, angle, scale));
}

// The smoothing visitor that would follow is given no group to show its
// normals in, so it changes nothing: these draw as the plain operations.
int RkVistacoreGeometry::modelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis,
                                     double angle, double scale) {
    return drawModelFile(path, makePlacement(insertion, axis, angle, scale));
}

int RkVistacoreGeometry::dxfModel(const wchar_t* path) { return drawModelFile(path, nullptr); }

int RkVistacoreGeometry::iveModel(const wchar_t* path) { return drawModelFile(path, nullptr); }

int RkVistacoreGeometry::modelSmoothed(const wchar_t* path) { return drawModelFile(path, nullptr); }

int RkVistacoreGeometry::ctmMesh(const wchar_t*) { return 1; }
