#pragma once

#include <cstdint>
#include <string>

// The ini-file accessor of the cloud-data library: the login defaults, the
// publish package's control file, a downloaded model's version file and the
// data settings file are read and written through it, with the
// private-profile rules of the OS layer (case-insensitive names, missing
// values give the default). Texts are GBK; the file path may use "\" or "/".
class CIniProfile {
public:
    CIniProfile() = default;
    virtual ~CIniProfile() = default;

    // Sets the ini file's path.
    void SetFile(const std::string& path) { m_strFile = path; }
    // Sets the section the forms without a section use.
    void SetSection(const std::string& section) { m_strSection = section; }

    // Writes key=value into the section, creating file and section when
    // missing: 1 when written, 0 when the file cannot be written.
    int32_t WriteString(const std::string& section, const std::string& key, const std::string& value);
    int32_t WriteString(const std::string& key, const std::string& value);
    // Writes the value as decimal text.
    int32_t WriteInt(const std::string& section, const std::string& key, int32_t value);
    int32_t WriteInt(const std::string& key, int32_t value);

    // Reads the value (cut to 2047 bytes, between characters; `defaultValue`
    // when the file or key is missing): when it has at least one character,
    // stores it in `out` and returns 1; otherwise returns 0, `out` unchanged.
    int32_t ReadString(const std::string& section, const std::string& key, std::string& out,
                       const std::string& defaultValue = std::string());
    int32_t ReadString(const std::string& key, std::string& out, const std::string& defaultValue = std::string());
    // Reads the value as text (the decimal text of `defaultValue` when
    // missing) and stores its leading decimal number in `out` (0 when the
    // text is empty or starts with no number); returns what the text read
    // returned.
    int32_t ReadInt(const std::string& section, const std::string& key, int32_t& out, int32_t defaultValue = 0);
    int32_t ReadInt(const std::string& key, int32_t& out, int32_t defaultValue = 0);

    std::string m_strFile;
    std::string m_strSection;
};

// The data settings file: "Strata/QSN/Qsn.ini" in the user's configuration
// folder (a per-user place, because the library's own folder is not the
// user's to write), section "QsnDataCfg". Construction creates the missing
// folders. Its key "PubFile" keeps the publish control file chosen last.
class CDataCfgIni : public CIniProfile {
public:
    CDataCfgIni();
};
