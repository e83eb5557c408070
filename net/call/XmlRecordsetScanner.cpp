/*
 * Finds attributes and child elements in recordset XML by scanning characters, without building a
 * tree, and converts record values into the columns of a result set. A scan returns items that
 * hold only positions, so they are valid only with the XmlScanText that made them. valueOf cuts
 * out the raw value, and appendRecord decodes entities later, for text columns only. The file
 * helpers report failure through their return values, and writeAndClose takes over the descriptor
 * it is given.
 */
#include "net/call/XmlRecordsetScanner.h"

#include "net/call/BqsDbRes.h"
#include "net/call/NetText.h"
#include "net/call/NumberText.h"
#include "platform/os/DecimalText.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>

namespace linkrelay {

namespace {

// The character of a reference's number ("x3e" or "62"); false for another text.
bool referencedCharacter(std::string_view number, std::string& out) {
    uint32_t code = 0;
    // "x3e" loses its x and is read in base 16, "62" in base 10; both give 62, the character ">".
    const bool hex = !number.empty() && (number[0] == 'x' || number[0] == 'X');
    if (hex) number.remove_prefix(1);
    const auto result = std::from_chars(number.data(), number.data() + number.size(), code, hex ? 16 : 10);
    // The digits must reach the end of the text, so "62a" is refused. Zero, values above 0x10FFFF
    // and the surrogate range name no character and are refused too.
    if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size() || code == 0 ||
        code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    // Codes below 0x80 are the same byte in GBK and need no conversion.
    out += code < 0x80 ? std::string(1, static_cast<char>(code))
                       : platform::wideToGbk(std::wstring(1, static_cast<wchar_t>(code)));
    return true;
}

// A date-time from fixed places of a text of at least 19 characters
// ("2015-03-07T08:09:10..."); the zero date-time otherwise.
OleDateTime parseDateTime(const std::string& text) {
    if (text.size() < 19) return OleDateTime();
    // Only the digit places are read; separators and anything after the seconds are ignored.
    // "2015-03-07T08:09:10.5" gives 2015, 3, 7, 8, 9 and 10.
    auto part = [&](std::size_t pos, std::size_t len) {
        return platform::readDecimalInt(std::string_view(text).substr(pos, len));
    };
    OleDateTime value = OleDateTime::fromParts(part(0, 4), part(5, 2), part(8, 2), part(11, 2), part(14, 2), part(17, 2));
    return value.status() == OleDateTime::valid ? value : OleDateTime();
}

std::string dateWidthText(const OleDateTime& value) {
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    value.parts(y, mo, d, h, mi, s);
    char text[80];
    // This text only measures the display width. Without leading zeros, 2015-03-07 08:09:10
    // becomes "2015-3-7 8-9-10", which is 15 characters.
    std::snprintf(text, sizeof text, "%d-%d-%d %d-%d-%d", y, mo, d, h, mi, s);
    return text;
}

}  // namespace

std::size_t XmlScanText::find(std::string_view tag, std::size_t from, std::size_t to) const {
    if (to == npos || to > m_text.size()) to = m_text.size();
    // Both values are unsigned, so `from > to` must be ruled out before the subtraction, which
    // would otherwise wrap to a huge number.
    if (tag.empty() || from > to || to - from < tag.size()) return npos;
    // Cutting the view to the range first makes a miss stop at `to` instead of searching the rest
    // of a large text.
    const std::size_t hit = std::string_view(m_text).substr(from, to - from).find(tag);
    return hit == std::string_view::npos ? npos : from + hit;
}

std::vector<XmlItem> XmlScanText::readAttributes(std::size_t from, std::size_t to, QuoteRule quotes) const {
    std::vector<XmlItem> items;
    if (to == npos || to > m_text.size()) to = m_text.size();
    std::string name;
    for (std::size_t i = from; i < to; ++i) {
        const char c = m_text[i];
        if (c == ' ') {
            name.clear();
        } else if (c == '=') {
            auto quoted = [&](char quote, std::size_t& open, std::size_t& close) {
                open = find(std::string_view(&quote, 1), i + 1, to);
                close = open == npos ? npos : find(std::string_view(&quote, 1), open + 1, to);
                return close != npos;
            };
            std::size_t open = npos, close = npos;
            const bool found = quotes == QuoteRule::doubleOnly ? quoted('"', open, close)
                                                               : quoted('\'', open, close) || quoted('"', open, close);
            // A value without both of its quotes ends the scan; the attributes found before it are
            // kept.
            if (!found) break;
            items.push_back({name, open + 1, close - open - 1});
            name.clear();
            // Going on from the closing quote keeps blanks and "=" inside a value from being taken
            // for markup: name='a b' gives one item of length 3.
            i = close;
        } else {
            name.push_back(c);
        }
    }
    return items;
}

std::vector<XmlItem> XmlScanText::readChildren(std::size_t from, std::size_t to) const {
    std::vector<XmlItem> items;
    if (to == npos || to > m_text.size()) to = m_text.size();
    std::string name;
    for (std::size_t i = from; i < to; ++i) {
        const char c = m_text[i];
        if (c == '<') {
            name.clear();
        } else if (c == '>') {
            // A tag followed directly by another has no value of its own and gives no item. In
            // "<a>1</a><b>2" this skips "</a>", leaving a with "1" and b with "2". A closing tag
            // followed by a line break does give an item, but its name starts with "/", so looking
            // up the plain element name does not find it.
            if (i + 1 < to && m_text[i + 1] == '<') continue;
            std::size_t end = find("<", i + 1, to);
            if (end == npos) end = to;
            items.push_back({name, i + 1, end - i - 1});
            name.clear();
            // The loop's increment then lands on the "<", which empties the collected name.
            i = end - 1;
        } else {
            name.push_back(c);
        }
    }
    return items;
}

std::string XmlScanText::valueOf(const std::vector<XmlItem>& items, std::string_view name) const {
    for (const XmlItem& item : items) {
        if (item.name == name) return m_text.substr(item.pos, item.len);
    }
    return {};
}

// Tells a missing item from one with an empty value; valueOf returns "" for both.
bool XmlScanText::has(const std::vector<XmlItem>& items, std::string_view name) {
    for (const XmlItem& item : items) {
        if (item.name == name) return true;
    }
    return false;
}

std::string decodeXmlText(std::string_view text) {
    static const struct { std::string_view name; char character; } entities[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t semicolon = text[i] == '&' ? text.find(';', i + 1) : std::string_view::npos;
        // The longest valid reference without padding, "&#x10FFFF;", has its semicolon 9 places
        // after the "&". One more than 10 places away belongs to ordinary text.
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        bool decoded = false;
        if (!name.empty() && name[0] == '#') {
            decoded = referencedCharacter(name.substr(1), out);
        } else {
            for (const auto& entity : entities) {
                if (name != entity.name) continue;
                out += entity.character;
                decoded = true;
            }
        }
        if (decoded) {
            // Continuing behind the semicolon is what keeps the decoding to one pass: "&amp;lt;"
            // becomes "&lt;" and not "<".
            i = semicolon + 1;
        } else {
            // Only the "&" is copied here and the scan resumes right behind it, so an unknown
            // "&foo;" comes through whole.
            out += text[i++];
        }
    }
    return out;
}

void appendRecord(CBqsDbRes& res, int firstField, int count, const std::vector<std::string>& values,
                  const BinaryValueWriter& writeBinary) {
    for (int i = 0; i < count; ++i) {
        const int field = firstField + i;
        // Values are matched to fields by position: values[0] belongs to firstField. The vector
        // must hold at least `count` entries, since the index is not checked.
        const std::string& value = values[static_cast<std::size_t>(i)];
        const uint8_t code = res.GetFieldType(field);
        std::string widthText;
        switch (code) {
        case 11: {
            // Only "True", in any case, gives 1; other texts, "1" included, give 0.
            const int32_t flag = platform::equalsNoCaseGbk(value, "True") ? 1 : 0;
            res.AppendInt(field, flag);
            widthText = IntToStr(flag);
            break;
        }
        case 2: case 3: case 17: case 20: {
            const int32_t number = platform::readDecimalInt(value);
            res.AppendInt(field, number);
            widthText = IntToStr(number);
            break;
        }
        case 5: {
            const double number = platform::readDecimalDouble(value);
            res.AppendDouble(field, number);
            widthText = fixedText(number);
            break;
        }
        case 7: case 135: {
            const OleDateTime date = parseDateTime(value);
            res.AppendTime(field, date);
            widthText = dateWidthText(date);
            break;
        }
        case 205:
            // The column stores the text the writer returns, not the bytes, so the width is
            // measured on that text as well.
            widthText = writeBinary(value);
            res.AppendText(field, widthText);
            break;
        default:
            // Decoding comes before trimming, so blanks written as character references at either
            // end are trimmed too.
            widthText = trimBlanks(decodeXmlText(value));
            res.AppendText(field, widthText);
            break;
        }
        // The width only grows: a field of width 4 that receives "12345" becomes 5, and a shorter
        // value later leaves it at 5.
        if (static_cast<int>(widthText.size()) > res.GetFiledLength(field))
            res.SetFiledLength(field, static_cast<int32_t>(widthText.size()));
    }
}

void appendDefaultRecord(CBqsDbRes& res, int firstField, int count) {
    for (int field = firstField; field < firstField + count; ++field) {
        // The value class decides here, not the single type code, because a default depends only
        // on which append call the field takes.
        switch (CBqsDbRes::ValueClassOf(res.GetFieldType(field))) {
        case CBqsDbRes::intClass: res.AppendInt(field, 0); break;
        case CBqsDbRes::doubleClass: res.AppendDouble(field, 0.0); break;
        case CBqsDbRes::timeClass: res.AppendTime(field, OleDateTime()); break;
        default: res.AppendText(field, std::string()); break;
        }
    }
}

bool readWholeFile(const std::string& gbkPath, std::string& bytes) {
    return platform::readFileBytes(platform::pathFromGbk(gbkPath), bytes, kMaxRecordsetFileSize);
}

int createOutputFile(const std::string& gbkPath, bool exclusive) {
    const auto path = platform::pathFromGbk(gbkPath);
    // An existing file makes an exclusive open fail and is emptied otherwise. The mode 0600
    // applies only when the file is created; an existing one keeps its own.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    return open(path.c_str(), flags, 0600);
}

bool writeAndClose(int fd, const std::string& bytes) {
    bool ok = true;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (ok && left > 0) {
        // write may take fewer bytes than asked for, so the loop moves on by what was written. A
        // result of zero or less ends it as a failure.
        const ssize_t written = write(fd, data, left);
        ok = written > 0;
        if (ok) { left -= static_cast<std::size_t>(written); data += written; }
    }
    // The close stands first on purpose: with `ok` in front, the short-circuit would leave the
    // descriptor open after a failed write.
    return close(fd) == 0 && ok;
}

}  // namespace linkrelay
