/*
 * Keeps a roam as text and moves it between three forms: the fields, a one-element XML text and a
 * path file. The constructor makes the XML once from the starting fields; ToXml parses that text
 * and overwrites its four attributes with the current fields, while ReadXml changes the fields and
 * leaves the text alone. ReadPathFile fills the path text that WritePathFile writes under the
 * record's id.
 */
#include "viewer/panes/RoamPathData.h"

#include "viewer/common/FileUtilities.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// `text` with the characters XML reserves written as entities.
std::wstring roamXmlEscaped(std::wstring_view text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'&': escaped += L"&amp;"; break;
        case L'<': escaped += L"&lt;"; break;
        case L'>': escaped += L"&gt;"; break;
        case L'"': escaped += L"&quot;"; break;
        case L'\'': escaped += L"&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The text of a roam XML as the record makes it: the declaration (its
// encoding is never used; the text is parsed from wide characters) and one
// `roam` element with its four attributes.
std::wstring makeRoamXml(const std::wstring& name, const std::wstring& id, const std::wstring& data,
                         const std::wstring& remarks) {
    return L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><roam name = \"" + roamXmlEscaped(name) + L"\" id = \"" +
           roamXmlEscaped(id) + L"\" data = \"" + roamXmlEscaped(data) + L"\" remarks = \"" + roamXmlEscaped(remarks) + L"\"/>";
}

// The whole content of an open file, or false on a read error or when it
// is longer than `maxBytes`.
bool readRoamPathBytes(std::FILE* file, std::string& bytes, std::uintmax_t maxBytes) {
    char buffer[1 << 16];
    for (;;) {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, count);
        // Checked after each block, so at most one buffer of 65536 bytes is taken in beyond the
        // limit.
        if (bytes.size() > maxBytes) return false;
        // A short read means the end of the file or an error, and ferror tells which.
        if (count < sizeof buffer) return std::ferror(file) == 0;
    }
}

}  // namespace

RoamPathData::RoamPathData() : RoamPathData(L"default", L"", L"") {}

// m_roamXml is built from the members, not from the parameters, which have been moved from by
// then; this relies on m_roamXml being declared last in the class.
RoamPathData::RoamPathData(std::wstring name, std::wstring data, std::wstring remarks)
    : m_id(NewGuidText()), m_name(std::move(name)), m_data(std::move(data)), m_remarks(std::move(remarks)),
      m_roamXml(makeRoamXml(m_name, m_id, m_data, m_remarks)) {}

void RoamPathData::ReadXml(std::wstring_view text) {
    platform::XmlDocument document;
    if (!document.loadXml(text)) return;
    const platform::XmlElement roam = document.selectSingleNode(L"/roam");
    if (!roam) return;
    if (auto name = roam.attribute(L"name")) m_name = *name;
    if (auto id = roam.attribute(L"id")) m_id = *id;
    if (auto data = roam.attribute(L"data")) m_data = *data;
    if (auto remarks = roam.attribute(L"remarks")) m_remarks = *remarks;
}

std::wstring RoamPathData::ToXml() const {
    platform::XmlDocument document;
    if (!document.loadXml(m_roamXml)) return m_roamXml;
    platform::XmlElement roam = document.selectSingleNode(L"/roam");
    if (!roam) return m_roamXml;
    roam.setAttribute(L"name", m_name);
    roam.setAttribute(L"id", m_id);
    roam.setAttribute(L"data", m_data);
    roam.setAttribute(L"remarks", m_remarks);
    return document.xml();
}

fs::path RoamPathData::WritePathFile(const fs::path& roamFolder) const {
    if (m_id.empty() || m_data.empty() || !IsGuidText(m_id, true)) return {};
    const fs::path path = roamFolder / platform::wideToUtf8(m_id);
    StdioFile file = OpenStdioFile(path, "wb");
    if (!file) return {};
    const std::string bytes = WideToAnsiString(m_data);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // The close comes first in the condition, so the file is closed even after a short write and
    // the removal below meets a closed file. Buffered bytes may fail to reach the disk as late as
    // the close, so its result counts too.
    if (CloseStdioFile(file) && written) return path;
    std::error_code ignored;
    fs::remove(path, ignored);
    platform::messageBox(L"写入漫游数据错误。", L"", platform::MB_OK);
    return {};
}

void RoamPathData::ReadPathFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    StdioFile file = OpenStdioFile(path, "rb");
    if (!file) return;
    std::string bytes;
    if (!readRoamPathBytes(file.get(), bytes, kMaxPathFileBytes)) {
        platform::messageBox(L"读取漫游数据错误。", L"", platform::MB_OK);
        return;
    }
    std::string joined;
    // Each line end becomes one blank and the first line gains one: the 3 bytes of a, line feed, b
    // become the 4 of blank, a, blank, b.
    joined.reserve(bytes.size() + 1);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        // Drops the carriage return of a CR LF pair; the test end > start keeps an empty line from
        // looking at the byte before it.
        if (end > start && bytes[end - 1] == '\r') --end;
        joined += ' ';
        joined.append(bytes, start, end - start);
        start = next;
    }
    // A file holding just a line feed gives a single blank here, which still replaces the data.
    if (!joined.empty()) m_data = AnsiToWideString(joined);
}
