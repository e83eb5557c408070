#include "net/call/SchemaXmlReader.h"

#include "net/call/BqsDbRes.h"
#include "net/call/NetText.h"
#include "net/call/TempFileInfo.h"
#include "net/call/XmlRecordsetScanner.h"

#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

using linkrelay::XmlItem;
using linkrelay::XmlScanText;

namespace {

uint8_t schemaTypeCode(const std::string& type) {
    static const struct { const char* name; uint8_t code; } types[] = {
        {"xs:boolean", 11}, {"xs:unsignedByte", 17}, {"xs:short", 2}, {"xs:int", 3},
        {"xs:long", 20},    {"xs:float", 4},         {"xs:double", 5}, {"xs:string", 200},
        {"xs:dateTime", 135}, {"xs:base64Binary", 205},
    };
    for (const auto& entry : types) {
        if (type == entry.name) return entry.code;
    }
    return 0;
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64: white space is skipped; decoding ends at "=" or at a
// character outside the alphabet.
std::string decodeBase64(const std::string& text) {
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        const int digit = base64Digit(c);
        if (digit < 0) break;
        bits = (bits << 6) | static_cast<uint32_t>(digit);
        if (++count == 4) {
            bytes.push_back(static_cast<char>((bits >> 16) & 0xFF));
            bytes.push_back(static_cast<char>((bits >> 8) & 0xFF));
            bytes.push_back(static_cast<char>(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    if (count == 2) {
        bytes.push_back(static_cast<char>((bits >> 4) & 0xFF));
    } else if (count == 3) {
        bytes.push_back(static_cast<char>((bits >> 10) & 0xFF));
        bytes.push_back(static_cast<char>((bits >> 2) & 0xFF));
    }
    return bytes;
}

// The exact binary-value paths that reads in progress hold, so that two
// reads with the same temporary-file record never write one file.
std::mutex g_claimedLock;
std::set<std::string> g_claimedPaths;

// Names and writes the binary values of one read: the first at the exact
// path of the record (unless a read in progress holds it), every other in a
// new file "<stem>_<n>.<ext>" that no file had before.
class SchemaBinaryFiles {
public:
    explicit SchemaBinaryFiles(const tagTEMPFILEINFO& info) : m_info(info) {
        m_stem = m_info.szFolder;
        if (!m_stem.empty() && !linkrelay::endsWithSeparator(m_stem)) m_stem += '/';
        m_stem += m_info.szName;
    }
    ~SchemaBinaryFiles() {
        if (m_claimed.empty()) return;
        std::lock_guard<std::mutex> guard(g_claimedLock);
        g_claimedPaths.erase(m_claimed);
    }
    SchemaBinaryFiles(const SchemaBinaryFiles&) = delete;
    SchemaBinaryFiles& operator=(const SchemaBinaryFiles&) = delete;

    std::string write(const std::string& value) {
        if (++m_values == 1) {
            const std::string path = Named("");
            if (Claim(path)) {
                // A file the user made read-only is not replaced: it cannot be
                // created, and the value is not written.
                if (!value.empty() && !platform::isReadOnlyFile(platform::pathFromGbk(path)))
                    WriteTo(linkrelay::createOutputFile(path, false), value);
                return path;
            }
        }
        // A new file, created before it is named, so no other read can take it.
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const std::string path = Named("_" + std::to_string(++m_number));
            const int fd = linkrelay::createOutputFile(path, true);
            if (fd >= 0) {
                WriteTo(fd, value);
                return path;
            }
            if (errno != EEXIST) return path;
        }
        return {};
    }

private:
    static constexpr int kNameAttempts = 100000;

    // The stem, `suffix` and the record's extension after a dot. Without an
    // extension the name has no dot: the file system the record was made for
    // drops a name's trailing dot, so a target "report" is written as
    // "report", not "report.".
    std::string Named(const std::string& suffix) const {
        std::string path = m_stem + suffix;
        if (m_info.szExt[0] != '\0') path += std::string(".") + m_info.szExt;
        return path;
    }

    bool Claim(const std::string& path) {
        std::lock_guard<std::mutex> guard(g_claimedLock);
        if (!g_claimedPaths.insert(path).second) return false;
        m_claimed = path;
        return true;
    }

    static void WriteTo(int fd, const std::string& value) {
        if (fd >= 0) linkrelay::writeAndClose(fd, decodeBase64(value));
    }

    const tagTEMPFILEINFO& m_info;
    std::string m_stem;
    int m_values = 0;
    int m_number = 1;
    std::string m_claimed;
};

}  // namespace

int CSchemaXmlReader::Read(const char* path, CBqsDbRes* res, const tagTEMPFILEINFO* info) {
    if (!path || !res || !info) return 0;
    std::string bytes;
    if (!linkrelay::readWholeFile(path, bytes)) return 0;
    // Entities are decoded per value after the scan (appendRecord), so that
    // an escaped "<" inside a value does not end it.
    const XmlScanText text(platform::utf8ToGbk(bytes));
    bytes.clear();

    const std::size_t schema = text.find("<xs:schema", 0);
    if (schema == XmlScanText::npos || text.find("</xs:schema", 0) == XmlScanText::npos) return 0;
    const std::size_t dataSet = text.find("<xs:element", schema);
    const std::size_t dataSetEnd = dataSet == XmlScanText::npos ? XmlScanText::npos : text.find(">", dataSet);
    if (dataSetEnd == XmlScanText::npos) return 0;
    const auto dataSetAttributes = text.readAttributes(dataSet + 11, dataSetEnd, linkrelay::QuoteRule::doubleOnly);
    const std::string dataSetName = linkrelay::decodeXmlText(text.valueOf(dataSetAttributes, "name"));
    const std::string table = linkrelay::decodeXmlText(text.valueOf(dataSetAttributes, "msdata:MainDataTable"));
    if (dataSetName.empty() || table.empty()) return 0;

    const std::size_t sequence = text.find("<xs:sequence", 0);
    const std::size_t sequenceEnd = text.find("</xs:sequence", 0);
    if (sequence == XmlScanText::npos || sequenceEnd == XmlScanText::npos) return 0;

    const int firstField = res->GetFieldCount();
    std::vector<std::string> fieldNames;
    std::size_t afterFields = sequence;
    for (std::size_t pos = sequence;;) {
        const std::size_t element = text.find("<xs:element", pos, sequenceEnd);
        if (element == XmlScanText::npos) break;
        const std::size_t close = text.find("/>", element);
        if (close == XmlScanText::npos) break;
        const auto attributes = text.readAttributes(element + 11, close, linkrelay::QuoteRule::doubleOnly);
        const std::string name = linkrelay::decodeXmlText(text.valueOf(attributes, "name"));
        if (!name.empty()) {
            res->AddField(name, 0, 0, schemaTypeCode(linkrelay::decodeXmlText(text.valueOf(attributes, "type"))));
            fieldNames.push_back(name);
        }
        pos = afterFields = close + 2;
    }

    const std::string open = "<" + table;
    const std::string closing = "</" + table;
    std::size_t pos = text.find(open, afterFields);
    if (pos == XmlScanText::npos) return 1;
    if (text.find(closing, pos) == XmlScanText::npos) return 0;

    SchemaBinaryFiles binaries(*info);
    const linkrelay::BinaryValueWriter writeBinary = [&](const std::string& value) { return binaries.write(value); };
    const int fieldCount = static_cast<int>(fieldNames.size());
    while ((pos = text.find(open, pos)) != XmlScanText::npos) {
        const std::size_t tagEnd = text.find(">", pos + open.size());
        if (tagEnd == XmlScanText::npos) return 0;
        if (text.text()[tagEnd - 1] == '/') {
            linkrelay::appendDefaultRecord(*res, firstField, fieldCount);
            pos = tagEnd + 1;
        } else {
            std::vector<std::string> values(fieldNames.size());
            const std::size_t end = text.find(closing, tagEnd);
            if (end == XmlScanText::npos) return 0;
            const auto children = text.readChildren(pos + open.size(), end);
            for (std::size_t i = 0; i < fieldNames.size(); ++i)
                values[i] = text.valueOf(children, fieldNames[i]);
            linkrelay::appendRecord(*res, firstField, fieldCount, values, writeBinary);
            pos = end + closing.size();
        }
    }
    return 1;
}
