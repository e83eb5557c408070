/*
 * Turns a UTF-16LE rowset file into fields and records of a result set by searching the text for
 * known tags, without building an XML tree. The text is first converted to GBK, then the field
 * definitions are read, then the rows, whose values are matched to the fields by name. Binary
 * values leave the path as new files, and the record gets the file path instead. The threads of
 * the process share just the file counter, which has its own lock.
 */
#include "net/call/RowsetXmlReader.h"

#include "net/call/BqsDbRes.h"
#include "net/call/NetText.h"
#include "net/call/TempFileInfo.h"
#include "net/call/XmlRecordsetScanner.h"

#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <cerrno>
#include <ctime>
#include <mutex>

using linkrelay::XmlScanText;

namespace {

// UTF-16 units converted at a time.
constexpr std::size_t kPieceUnits = 1048576;
// Names tried for one binary value before giving up on a new file.
constexpr int kNameAttempts = 1000;

std::mutex g_counterLock;
int32_t g_binaryCounter = 0;

// The next number of the process's binary files.
int32_t nextBinaryNumber() {
    std::lock_guard<std::mutex> lock(g_counterLock);
    // Counts up before use, so the first number is 1; a number whose file could not be created is
    // not used again.
    return ++g_binaryCounter;
}

// Order matters for strings: a field marked both fixedlength and long gives 129, because that test
// comes first. A type not listed gives 0, and its field is still added.
uint8_t rowsetTypeCode(const XmlScanText& text, const std::vector<linkrelay::XmlItem>& attributes) {
    const std::string type = text.valueOf(attributes, "dt:type");
    if (type == "boolean") return 11;
    if (type == "ui1") return 17;
    if (type == "i2") return 2;
    if (type == "int") return 3;
    if (type == "i8") return 20;
    if (type == "r4") return 4;
    if (type == "float") return 5;
    if (type == "string") {
        if (text.valueOf(attributes, "rs:fixedlength") == "true") return 129;
        if (text.valueOf(attributes, "rs:long") == "true") return 201;
        return 200;
    }
    if (type == "dateTime") return text.valueOf(attributes, "rs:precision") == "23" ? 135 : 7;
    if (type == "bin.hex") return 205;
    return 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "bin.hex": digit pairs; a pair with another character is skipped, an odd
// last character ignored.
std::string decodeHex(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    // Pairs are taken by position: "4A6" gives the single byte 0x4A (4 * 16 + 10 = 74), and
    // "4AZZ6B" gives 0x4A and 0x6B.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high >= 0 && low >= 0) bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// The file's UTF-16LE text in GBK, converted piece by piece so that the
// whole text is never held as wide characters; a surrogate pair is never
// split between pieces.
std::string rowsetText(const std::string& bytes) {
    std::string text;
    // One byte per UTF-16 unit is enough for ASCII; text with two-byte GBK characters makes the
    // string grow.
    text.reserve(bytes.size() / 2 + 10);
    const std::size_t units = bytes.size() / 2;
    for (std::size_t start = 0; start < units;) {
        std::size_t end = std::min(units, start + kPieceUnits);
        if (end < units) {
            const unsigned last = static_cast<unsigned char>(bytes[2 * end - 2]) |
                                  (static_cast<unsigned char>(bytes[2 * end - 1]) << 8);
            // Bytes 3D D8 at the end of a piece read as 0xD83D, the first half of a pair, so the
            // piece ends one unit earlier and the next one starts with it. A piece is far longer
            // than one unit, so the loop still moves forward.
            if (last >= 0xD800 && last <= 0xDBFF) --end;
        }
        const std::string_view piece(bytes.data() + 2 * start, 2 * (end - start));
        text += platform::wideToGbk(platform::utf16leBytesToWide(piece));
        start = end;
    }
    return text;
}

// Writes one binary value to a new file named after the record; gives the
// path, or "" for an empty value.
std::string writeBinaryValue(const tagTEMPFILEINFO& info, const std::string& value) {
    if (value.empty()) return {};
    std::string folder = info.szFolder;
    if (!folder.empty() && !linkrelay::endsWithSeparator(folder)) folder += '/';
    const long seconds = static_cast<long>(std::time(nullptr));
    std::string path;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        path = folder + info.szName + "_" + std::to_string(seconds) + "_" + std::to_string(nextBinaryNumber()) +
               "." + info.szExt;
        const int fd = linkrelay::createOutputFile(path, true);
        if (fd >= 0) {
            linkrelay::writeAndClose(fd, decodeHex(value));
            return path;
        }
        // Only a name already taken is worth another number. After any other error the last path
        // tried is returned, although no file was created there.
        if (errno != EEXIST) break;
    }
    return path;
}

}  // namespace

int CRowsetXmlReader::Read(const char* path, CBqsDbRes* res, const tagTEMPFILEINFO* info) {
    if (!path || !res || !info) return 0;
    std::string bytes;
    if (!linkrelay::readWholeFile(path, bytes)) return 0;
    const XmlScanText text(rowsetText(bytes));
    bytes.clear();
    // clear() alone would keep the buffer, and the raw file would stay in memory beside its
    // converted text.
    bytes.shrink_to_fit();

    const std::size_t elementType = text.find("<s:ElementType", 0);
    const std::size_t elementTypeEnd = text.find("</s:ElementType", 0);
    if (elementType == XmlScanText::npos || elementTypeEnd == XmlScanText::npos) return 0;

    // The set may already have columns: with 3 present, this file's first field becomes column 3.
    const int firstField = res->GetFieldCount();
    std::vector<std::string> fieldNames;
    std::size_t afterFields = elementType;
    for (std::size_t pos = elementType;;) {
        const std::size_t block = text.find("<s:AttributeType", pos, elementTypeEnd);
        if (block == XmlScanText::npos) break;
        const std::size_t blockEnd = text.find("</s:AttributeType", block, elementTypeEnd);
        if (blockEnd == XmlScanText::npos) break;
        // The range runs to the closing tag, not just to the end of the opening one, so it also
        // covers attributes on elements nested in the block.
        const auto attributes = text.readAttributes(block + 16, blockEnd, linkrelay::QuoteRule::singleThenDouble);
        const std::string name = text.valueOf(attributes, "name");
        if (!name.empty()) {
            const int32_t size = XmlScanText::has(attributes, "dt:maxLength")
                                     ? platform::readDecimalInt(text.valueOf(attributes, "dt:maxLength"))
                                     : 0;
            res->AddField(name, size, 0, rowsetTypeCode(text, attributes));
            // Grows only together with AddField, so fieldNames[i] stays the name of column
            // firstField + i.
            fieldNames.push_back(name);
        }
        pos = afterFields = blockEnd + 17;
    }

    const std::size_t data = text.find("<rs:data>", afterFields);
    if (data == XmlScanText::npos) return 0;

    const linkrelay::BinaryValueWriter writeBinary = [&](const std::string& value) {
        return writeBinaryValue(*info, value);
    };
    const int fieldCount = static_cast<int>(fieldNames.size());
    for (std::size_t pos = data + 9; (pos = text.find("<z:row", pos)) != XmlScanText::npos;) {
        const std::size_t close = text.find("/>", pos);
        if (close == XmlScanText::npos) return 0;
        const auto attributes = text.readAttributes(pos + 6, close, linkrelay::QuoteRule::singleThenDouble);
        std::vector<std::string> values(fieldNames.size());
        // Lookup by name makes the order of attributes in a row irrelevant.
        for (std::size_t i = 0; i < fieldNames.size(); ++i) values[i] = text.valueOf(attributes, fieldNames[i]);
        linkrelay::appendRecord(*res, firstField, fieldCount, values, writeBinary);
        pos = close + 2;
    }
    return 1;
}
