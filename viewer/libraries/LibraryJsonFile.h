#pragma once

// The JSON files of the viewer's libraries (type codes, materials): one
// object whose members are the entries, narrow texts in GBK (member names
// included), comments allowed. They are written in jsoncpp's styled form:
// members in ascending byte order of their names, three blanks of
// indentation, comments kept, every byte of a text as it is (no "\u"
// escapes), a final line end.

#include <json/value.h>

#include <filesystem>
#include <string>

// Member names of the library entries, in GBK.
inline constexpr const char* kLibraryIdMember = "ID";
inline constexpr const char* kLibraryIsOperatorMember = "IsOperator";
const std::string& LibraryNameMember();      // "名称"
const std::string& LibraryMaterialMember();  // "材质"
const std::string& LibraryColorMember();     // "颜色"
const std::string& LibraryPictureMember();   // "贴图"

// A library file loaded into memory. A file that exists but cannot be read
// or does not parse is never written over: the user's data in it stays.
class LibraryJsonFile {
public:
    enum class State {
        Missing,  // no file: the library starts empty and a save creates the file
        Loaded,   // read and parsed
        Invalid,  // present but unreadable or not JSON: the library is empty and never saved
    };

    // Loads the file at `file` (a wide path text).
    explicit LibraryJsonFile(const std::wstring& file);

    const std::wstring& file() const { return m_file; }
    State state() const { return m_state; }
    // The library: an object (empty when missing or invalid).
    Json::Value& root() { return m_root; }
    const Json::Value& root() const { return m_root; }

    // Writes the library to a temporary file beside the target, checking
    // every write, and renames it over the target. False (target unchanged)
    // when the file was invalid or any step failed; a missing folder is not
    // created.
    bool save() const;

private:
    std::wstring m_file;
    State m_state = State::Missing;
    Json::Value m_root{Json::objectValue};
};

// The styled text of `value`, as save writes it.
std::string LibraryJsonText(const Json::Value& value);

// The bytes of a string member of `entry`; empty when it is missing or no string.
std::string LibraryString(const Json::Value& entry, const std::string& member);
// The wide text of such a member (converted from GBK).
std::wstring LibraryText(const Json::Value& entry, const std::string& member);
// True when `entry` is an object with the member (any type).
bool LibraryHas(const Json::Value& entry, const std::string& member);

// The message shown when a library could not be written: names the file and,
// for an invalid file, says that it was left as it is.
std::wstring LibrarySaveFailureText(const LibraryJsonFile& library);
