#include "modules/plugins/texture/HvTextureLibrary.h"

#include "database/DbObjectId.h"
#include "database/KtLogger.h"
#include "database/KtWideCopy.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTextureSectionPrefix = "Texture";
// A guide larger than this is not read.
constexpr std::uintmax_t kMaxGuideBytes = 16u * 1024u * 1024u;

void logTextureLibrary(const wchar_t* format, const std::wstring& detail) {
    if (KtLogger* logger = KtLogger::getSysLogger())
        logger->log(KtLog::kWarn, __FILE__, __LINE__, "HvTextureLibrary", format, detail.c_str());
}

// A path of the system, with "\" taken as a separator too.
fs::path textureLibraryPath(const wchar_t* text) {
    std::wstring path = text ? text : L"";
    for (wchar_t& c : path)
        if (c == L'\\') c = L'/';
    return fs::path(platform::wideToUtf8(path));
}

// True for a name that stays inside its folder: not empty, no separator, not "." or "..".
bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

bool parseTextureId(std::string_view section, int32_t& id) {
    if (section.size() <= kTextureSectionPrefix.size() || section.substr(0, kTextureSectionPrefix.size()) != kTextureSectionPrefix)
        return false;
    std::string_view digits = section.substr(kTextureSectionPrefix.size());
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    return error == std::errc() && end == digits.data() + digits.size() && id > 0;
}

// Eight comma-separated integers into four points.
bool parseTextureQuad(const std::string& text, TexturePixelPoint (&quad)[4]) {
    int32_t values[8] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 8; ++i) {
        while (at < end && *at == ' ') ++at;
        auto [next, error] = std::from_chars(at, end, values[i]);
        if (error != std::errc()) return false;
        at = next;
        while (at < end && *at == ' ') ++at;
        if (i < 7) {
            if (at == end || *at != ',') return false;
            ++at;
        }
    }
    if (at != end) return false;
    for (int i = 0; i < 4; ++i) quad[i] = {values[2 * i], values[2 * i + 1]};
    return true;
}

std::string formatTextureQuad(const TexturePixelPoint (&quad)[4]) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i) text += ',';
        text += std::to_string(quad[i].x) + ',' + std::to_string(quad[i].y);
    }
    return text;
}

// A name as one ini value: line breaks become spaces.
std::string textureNameValue(const wchar_t* name) {
    std::string value = platform::wideToUtf8(name);
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    return value;
}

// The guide holds one value a line, and its reader ends a line at a line
// feed only (a carriage return inside a value comes back as it was): an image
// file name with a line feed cannot be written into it.
bool fitsGuideLine(std::string_view name) { return name.find('\n') == std::string_view::npos; }

// The plain file name under which the guide names a texture's image.
std::string guideImageName(const CPrimitiveTexture& texture) {
    return textureLibraryPath(texture.GetImagePath()).filename().string();
}

// An image file name as one ini value: quoted when the reader would otherwise
// take blanks or quotes off its ends, so that it names the same file when
// read again; as it is otherwise.
std::string textureFileValue(const std::string& name) {
    const auto strippedEnd = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '"' || c == '\''; };
    if (!name.empty() && (strippedEnd(name.front()) || strippedEnd(name.back()))) return '"' + name + '"';
    return name;
}

}  // namespace

HvTextureLibrary::~HvTextureLibrary() = default;

void HvTextureLibrary::SetSystemPath(const wchar_t* folder) { ktCopyBounded(m_szSystemPath, kTextLength, folder); }

fs::path HvTextureLibrary::folderPath() const { return textureLibraryPath(m_szSystemPath); }

fs::path HvTextureLibrary::guidePath() const { return folderPath() / textureLibraryPath(m_szConfigFile); }

bool HvTextureLibrary::InitData() {
    m_textures.clear();
    const std::string guideName = platform::wideToUtf8(m_szConfigFile);
    if (!isPlainFileName(guideName)) {
        logTextureLibrary(L"texture library: the guide file name \"%ls\" is not a plain file name", m_szConfigFile);
        return false;
    }
    const fs::path guide = guidePath();
    std::string bytes;
    if (!platform::readFileBytes(guide, bytes, kMaxGuideBytes)) {
        logTextureLibrary(L"texture library: no readable guide file %ls", platform::utf8ToWide(guide.string()));
        return false;
    }
    std::map<int32_t, std::unique_ptr<CPrimitiveTexture>> loaded;
    for (const std::string& section : platform::iniGetSectionNames(guide)) {
        int32_t id = 0;
        const std::string file = platform::iniGetString(section, "File", "", guide);
        std::unique_ptr<CPrimitiveTexture> texture;
        bool sound = parseTextureId(section, id) && !loaded.count(id) && (file.empty() || isPlainFileName(file));
        if (sound) {
            texture = std::make_unique<CPrimitiveTexture>(id);
            sound = parseTextureQuad(platform::iniGetString(section, "Quad1", "", guide), texture->m_Quad1) &&
                    parseTextureQuad(platform::iniGetString(section, "Quad2", "", guide), texture->m_Quad2);
        }
        if (!sound) {
            logTextureLibrary(L"texture library: damaged entry [%ls] in the guide file, the library stays empty",
                              platform::utf8ToWide(section));
            return false;
        }
        if (!file.empty()) texture->SetImagePath(platform::utf8ToWide((folderPath() / file).string()).c_str());
        texture->SetName(platform::utf8ToWide(platform::iniGetString(section, "Name", "", guide)).c_str());
        texture->close();
        loaded.emplace(id, std::move(texture));
    }
    m_textures = std::move(loaded);
    return true;
}

bool HvTextureLibrary::Save() {
    const std::string guideName = platform::wideToUtf8(m_szConfigFile);
    if (!isPlainFileName(guideName)) {
        logTextureLibrary(L"texture library: the guide file name \"%ls\" is not a plain file name", m_szConfigFile);
        return false;
    }
    std::string text;
    for (const auto& [id, texture] : m_textures) {
        const std::string image = guideImageName(*texture);
        if (!fitsGuideLine(image)) {
            logTextureLibrary(L"texture library: the image file name of texture %ls holds a line feed; the guide "
                              L"is not written",
                              std::to_wstring(id));
            return false;
        }
        text += "[" + std::string(kTextureSectionPrefix) + std::to_string(id) + "]\n";
        text += "File=" + textureFileValue(image) + "\n";
        // Quoted, so that blanks and quotes at either end of a name come back as they were.
        text += "Name=\"" + textureNameValue(texture->GetName()) + "\"\n";
        text += "Quad1=" + formatTextureQuad(texture->m_Quad1) + "\n";
        text += "Quad2=" + formatTextureQuad(texture->m_Quad2) + "\n";
    }
    std::error_code error;
    fs::create_directories(folderPath(), error);
    if (!platform::writeFileReplacing(guidePath(), text)) {
        logTextureLibrary(L"texture library: the guide file %ls could not be written",
                          platform::utf8ToWide(guidePath().string()));
        return false;
    }
    return true;
}

int32_t HvTextureLibrary::GetIdCount() const { return m_textures.empty() ? 1 : m_textures.rbegin()->first + 1; }

bool HvTextureLibrary::Add(CPrimitiveTexture* texture) {
    if (!texture || texture->id() <= 0 || m_textures.count(texture->id())) return false;
    const fs::path image = textureLibraryPath(texture->GetImagePath());
    if (!fitsGuideLine(image.filename().string())) {
        logTextureLibrary(L"texture library: the image file name %ls holds a line feed; the texture is not added",
                          platform::utf8ToWide(image.filename().string()));
        return false;
    }
    if (!image.empty()) {
        std::error_code error;
        if (!fs::is_regular_file(image, error)) return false;
        const fs::path folder = folderPath();
        if (!fs::equivalent(image.parent_path(), folder, error)) {
            // Images from elsewhere are kept in the folder, under their own
            // name or, when that is taken, prefixed with the texture's id.
            fs::create_directories(folder, error);
            fs::path target = folder / image.filename();
            if (fs::exists(target, error)) target = folder / (std::to_string(texture->id()) + "_" + image.filename().string());
            if (!fs::copy_file(image, target, fs::copy_options::none, error)) {
                logTextureLibrary(L"texture library: the image could not be copied to %ls",
                                  platform::utf8ToWide(target.string()));
                return false;
            }
            texture->SetImagePath(platform::utf8ToWide(target.string()).c_str());
        }
    }
    m_textures.emplace(texture->id(), std::unique_ptr<CPrimitiveTexture>(texture));
    return true;
}

CPrimitiveTexture* HvTextureLibrary::Find(const DbObjectId& id) const { return Find(id.asIntId()); }

CPrimitiveTexture* HvTextureLibrary::Find(int32_t id) const {
    auto found = m_textures.find(id);
    return found == m_textures.end() ? nullptr : found->second.get();
}

HvTextureLibraryServices::HvTextureLibraryServices() : m_pSystemLibrary(new HvTextureLibrary()) {}

HvTextureLibraryServices::~HvTextureLibraryServices() { delete m_pSystemLibrary; }

HvTextureLibraryServices* systemTextureLibraryServices() {
    static HvTextureLibraryServices services;
    return &services;
}
