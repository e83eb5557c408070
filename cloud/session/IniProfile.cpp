/*
 * Reads and writes ini values as GBK text through the platform's ini functions, with integers
 * carried as decimal text. The forms without a section pass the stored one on to the full forms,
 * and these convert the stored path at each call, so SetFile and SetSection take effect from the
 * next access.
 */
#include "cloud/session/IniProfile.h"

#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <string>

namespace {

// Values longer than this are cut, as the private-profile reader's buffer of
// 2048 characters does.
constexpr std::size_t kIniValueMaxBytes = 2047;

// The leading decimal number of `text` (an optional sign, then digits); 0
// when there is none. Values beyond 32 bits stop at the last digit that fits.
int32_t leadingDecimal(const std::string& text) {
    // Leading blanks are not skipped, so " 5" gives 0, while "-12ab" gives -12.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The 64-bit product cannot overflow before the test. For "2147483650" the last step would
        // exceed the limit, so the result is 214748365.
        const int64_t next = value * 10 + (text[i] - '0');
        if (next > INT32_MAX) break;
        value = next;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

int32_t CIniProfile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    return platform::iniWriteString(section, key, value, platform::pathFromGbk(m_strFile)) ? 1 : 0;
}

int32_t CIniProfile::WriteString(const std::string& key, const std::string& value) {
    return WriteString(m_strSection, key, value);
}

int32_t CIniProfile::WriteInt(const std::string& section, const std::string& key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

int32_t CIniProfile::WriteInt(const std::string& key, int32_t value) { return WriteInt(m_strSection, key, value); }

int32_t CIniProfile::ReadString(const std::string& section, const std::string& key, std::string& out,
                                const std::string& defaultValue) {
    // The cut applies to the default as well. A missing key with a non-empty default therefore
    // returns 1 and stores that default.
    const std::string value = platform::cutGbk(
        platform::iniGetString(section, key, defaultValue, platform::pathFromGbk(m_strFile)), kIniValueMaxBytes);
    if (value.empty()) return 0;
    out = value;
    return 1;
}

int32_t CIniProfile::ReadString(const std::string& key, std::string& out, const std::string& defaultValue) {
    return ReadString(m_strSection, key, out, defaultValue);
}

int32_t CIniProfile::ReadInt(const std::string& section, const std::string& key, int32_t& out,
                             int32_t defaultValue) {
    std::string text;
    // The default's decimal text is never empty, so a missing key returns 1 with `out` equal to
    // the default.
    const int32_t result = ReadString(section, key, text, std::to_string(defaultValue));
    // `out` is set even when the read returned 0; the text is then empty and gives 0.
    out = leadingDecimal(text);
    return result;
}

int32_t CIniProfile::ReadInt(const std::string& key, int32_t& out, int32_t defaultValue) {
    return ReadInt(m_strSection, key, out, defaultValue);
}

CDataCfgIni::CDataCfgIni() {
    const std::filesystem::path folder = platform::userConfigFolder() / "Strata" / "QSN";
    platform::createFolderPath(folder);
    // The stored path must be GBK, because each access turns it back with pathFromGbk.
    SetFile(platform::utf8ToGbk((folder / "Qsn.ini").string()));
    SetSection("QsnDataCfg");
}
