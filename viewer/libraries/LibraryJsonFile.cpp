/*
 * Loads a library file into a jsoncpp object, offers lookups that tolerate unexpected entries, and
 * writes the object back as text. The constructor settles the state and save depends on it: an
 * Invalid library is refused, a Missing or Loaded one is written. Texts stay GBK bytes inside the
 * object, and LibraryText converts them on the way out.
 */
#include "viewer/libraries/LibraryJsonFile.h"

#include "viewer/common/FileUtilities.h"

#include "platform/os/IniFile.h"
#include "platform/os/WholeFile.h"

#include <json/reader.h>
#include <json/writer.h>


#include <cstdio>
#include <memory>
#include <sstream>
#include <system_error>

namespace {

// A library is a few hundred entries; a file far larger is no library.
constexpr std::uintmax_t kMaxLibraryFileBytes = 64u << 20;

bool parseLibraryText(std::string_view text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    // Comments are kept with the values they belong to, so that LibraryJsonText can write them
    // back.
    builder["collectComments"] = true;
    builder["allowComments"] = true;
    builder["stackLimit"] = 200;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

}  // namespace

// Member names in the files are GBK, so the wide literal is converted, once, at the first call.
// The returned reference stays good for later calls; the three functions below work the same way.
const std::string& LibraryNameMember() {
    static const std::string name = WideToAnsiString(L"名称");
    return name;
}

const std::string& LibraryMaterialMember() {
    static const std::string name = WideToAnsiString(L"材质");
    return name;
}

const std::string& LibraryColorMember() {
    static const std::string name = WideToAnsiString(L"颜色");
    return name;
}

const std::string& LibraryPictureMember() {
    static const std::string name = WideToAnsiString(L"贴图");
    return name;
}

LibraryJsonFile::LibraryJsonFile(const std::wstring& file) : m_file(file) {
    const std::filesystem::path path = PathOfText(file);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    // Invalid holds from here until every step has succeeded, so the early return below leaves it
    // in place. Parsing goes into a local value, which keeps m_root an empty object on failure.
    // Valid JSON whose top level is an array or a number also ends as Invalid.
    m_state = State::Invalid;
    const std::unique_ptr<platform::WholeFile> bytes = platform::WholeFile::read(path, kMaxLibraryFileBytes);
    Json::Value root;
    if (!bytes || !parseLibraryText(bytes->bytes(), root) || !root.isObject()) return;
    m_root = std::move(root);
    m_state = State::Loaded;
}

std::string LibraryJsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // Without this, jsoncpp would take the GBK bytes for UTF-8 and write them as escapes of other
    // characters.
    builder["emitUTF8"] = true;
    builder["indentation"] = "   ";
    builder["commentStyle"] = "All";
    return Json::writeString(builder, value) + "\n";
}

bool LibraryJsonFile::save() const {
    // m_root is empty in this state, and writing it would wipe out the user's file.
    if (m_state == State::Invalid) return false;
    const std::filesystem::path target = PathOfText(m_file);
    // Beside the file the target names (the end of its links), with that
    // file's mode before the first byte.
    return platform::writeFileReplacing(target, LibraryJsonText(m_root));
}

std::string LibraryString(const Json::Value& entry, const std::string& member) {
    if (!entry.isObject()) return {};
    // jsoncpp's find needs an object or null, hence the check above. A member of another type,
    // such as "ID": 7, gives an empty text, not an error.
    const Json::Value* value = entry.find(member.data(), member.data() + member.size());
    return value && value->isString() ? value->asString() : std::string();
}

std::wstring LibraryText(const Json::Value& entry, const std::string& member) {
    return AnsiToWideString(LibraryString(entry, member));
}

bool LibraryHas(const Json::Value& entry, const std::string& member) {
    return entry.isObject() && entry.find(member.data(), member.data() + member.size()) != nullptr;
}

std::wstring LibrarySaveFailureText(const LibraryJsonFile& library) {
    if (library.state() == LibraryJsonFile::State::Invalid) {
        return L"库文件不是有效的JSON文件，未被改写：\n" + library.file();
    }
    return L"库文件无法写入：\n" + library.file();
}
