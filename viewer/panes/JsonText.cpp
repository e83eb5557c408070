/*
 * Turns JSON values into text and back while leaving the bytes of strings alone. The styled and
 * compact writers walk a value recursively and share quotedJsonString and plainJsonText, so they
 * differ in layout only. Parsing resets the target first and leaves it null on failure. JsonMember
 * answers a pointer that may be null, and the typed readers accept null, so a lookup and a read
 * can be chained without a check between them.
 */
#include "viewer/panes/JsonText.h"

#include "platform/os/IniFile.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Longest line of a one-line array in the styled layout.
constexpr std::size_t kStyledRightMargin = 74;
constexpr std::size_t kStyledIndentSize = 3;

// A string value in double quotes: quote, backslash and control characters
// escaped, every other byte kept as it is.
std::string quotedJsonString(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted;
    quoted.reserve(bytes.size() + 2);
    quoted += '"';
    for (char c : bytes) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\b': quoted += "\\b"; break;
        case '\f': quoted += "\\f"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                const auto code = static_cast<unsigned char>(c);
                quoted += "\\u00";
                quoted += kHex[code >> 4];
                quoted += kHex[code & 0xF];
            } else {
                quoted += c;
            }
        }
    }
    quoted += '"';
    return quoted;
}

// Copies by begin and end pointer, so a zero byte inside the string does not cut it short. A value
// that is not a string gives an empty result.
std::string jsonStringBytes(const Json::Value& value) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value.getString(&begin, &end) || !begin) return {};
    return std::string(begin, end);
}

// A plain (not array, not object) value as jsoncpp writes it.
std::string plainJsonText(const Json::Value& value) {
    // Arrays and objects would fall to the default and come out as "null", so callers branch on
    // them first.
    switch (value.type()) {
    case Json::intValue: return Json::valueToString(value.asLargestInt());
    case Json::uintValue: return Json::valueToString(value.asLargestUInt());
    case Json::realValue: return Json::valueToString(value.asDouble());
    case Json::stringValue: return quotedJsonString(jsonStringBytes(value));
    case Json::booleanValue: return value.asBool() ? "true" : "false";
    default: return "null";
    }
}

// The layout of jsoncpp's styled writer, with raw string bytes.
class StyledJsonLayout {
public:
    // The finished text is moved out of the member, so one layout object serves for one document.
    std::string write(const Json::Value& root) {
        writeValue(root);
        m_document += '\n';
        return std::move(m_document);
    }

private:
    void writeValue(const Json::Value& value) {
        if (value.isArray()) {
            writeArray(value);
        } else if (value.isObject()) {
            writeObject(value);
        } else {
            pushValue(plainJsonText(value));
        }
    }

    void writeObject(const Json::Value& value) {
        const Json::Value::Members names = value.getMemberNames();
        if (names.empty()) {
            // Goes through pushValue, not straight to the document, because an empty object may be
            // an element being measured for a one-line array. The same holds for "[]".
            pushValue("{}");
            return;
        }
        // After a member name the document ends in a blank, so the brace stays on that line.
        // {"a":1} becomes "{", then "a" : 1 on a line indented by three blanks, then "}" on its
        // own line.
        writeWithIndent("{");
        indent();
        for (std::size_t i = 0; i < names.size(); ++i) {
            writeWithIndent(quotedJsonString(names[i]));
            m_document += " : ";
            writeValue(value[names[i]]);
            if (i + 1 < names.size()) m_document += ',';
        }
        unindent();
        writeWithIndent("}");
    }

    // isMultilineArray both decides the layout and may fill m_childValues, so it must run before
    // either branch reads them.
    void writeArray(const Json::Value& value) {
        const Json::ArrayIndex size = value.size();
        if (size == 0) {
            pushValue("[]");
            return;
        }
        if (isMultilineArray(value)) {
            writeWithIndent("[");
            indent();
            // Texts are present when just the line length forced several lines, and they are then
            // reused. The answer is taken before the loop because writing a nested array replaces
            // m_childValues.
            const bool hasChildValues = !m_childValues.empty();
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                if (hasChildValues) {
                    writeWithIndent(m_childValues[i]);
                } else {
                    // Places the indentation first; a nested bracket or brace then finds the
                    // trailing blank and stays on this line.
                    writeIndent();
                    writeValue(value[i]);
                }
                if (i + 1 < size) m_document += ',';
            }
            unindent();
            writeWithIndent("]");
            return;
        }
        m_document += "[ ";
        for (Json::ArrayIndex i = 0; i < size; ++i) {
            if (i > 0) m_document += ", ";
            m_document += m_childValues[i];
        }
        m_document += " ]";
    }

    // True when the array is written one element a line: it is long, holds a
    // non-empty array or object, or its one-line form would pass the margin.
    // Otherwise the elements' texts are left in m_childValues.
    bool isMultilineArray(const Json::Value& value) {
        const Json::ArrayIndex size = value.size();
        // From 25 elements on the product is 75 and the array is split without being measured; 24
        // give 72 and go on to the checks below.
        bool multiline = static_cast<std::size_t>(size) * 3 >= kStyledRightMargin;
        m_childValues.clear();
        for (Json::ArrayIndex i = 0; i < size && !multiline; ++i) {
            const Json::Value& child = value[i];
            // Empty arrays and objects do not force a split, since they are written as plain "[]"
            // or "{}".
            multiline = (child.isArray() || child.isObject()) && !child.empty();
        }
        if (multiline) return true;
        m_childValues.reserve(size);
        // Redirects pushValue into m_childValues. The elements left at this point are plain or
        // empty, so each writeValue adds exactly one text and index i matches its element.
        m_addChildValues = true;
        // Counts 4 for the brackets with their blanks and 2 for each separator. [1,2,3] gives 4 +
        // 4 + 3 = 11, the length of "[ 1, 2, 3 ]". The size must be at least 1, which writeArray
        // ensures by handling empty arrays first.
        std::size_t lineLength = 4 + (static_cast<std::size_t>(size) - 1) * 2;
        for (Json::ArrayIndex i = 0; i < size; ++i) {
            writeValue(value[i]);
            lineLength += m_childValues[i].size();
        }
        m_addChildValues = false;
        // Indentation and a preceding member name are not counted. A length of 73 stays on one
        // line, 74 does not.
        return lineLength >= kStyledRightMargin;
    }

    void pushValue(const std::string& text) {
        if (m_addChildValues) m_childValues.push_back(text);
        else m_document += text;
    }

    // Starts a new line unless the document is empty or already at a line start. A trailing blank
    // can also be the indentation writeArray has just placed.
    void writeIndent() {
        if (!m_document.empty()) {
            const char last = m_document.back();
            if (last == ' ') return;  // already placed after " : "
            if (last != '\n') m_document += '\n';
        }
        m_document += m_indent;
    }

    void writeWithIndent(const std::string& text) {
        writeIndent();
        m_document += text;
    }

    void indent() { m_indent.append(kStyledIndentSize, ' '); }
    // Must pair with an earlier indent(), or the size would wrap below zero.
    void unindent() { m_indent.resize(m_indent.size() - kStyledIndentSize); }

    std::string m_document;
    std::string m_indent;
    // Working store passed from isMultilineArray to writeArray; valid until the next array is
    // examined.
    std::vector<std::string> m_childValues;
    bool m_addChildValues = false;
};

// Appends to the caller's string without a line end, so it can recurse; CompactJsonText adds the
// final one.
void appendCompactJson(std::string& out, const Json::Value& value) {
    if (value.isArray()) {
        out += '[';
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (i > 0) out += ',';
            appendCompactJson(out, value[i]);
        }
        out += ']';
    } else if (value.isObject()) {
        out += '{';
        bool first = true;
        for (const std::string& name : value.getMemberNames()) {
            if (!first) out += ',';
            first = false;
            out += quotedJsonString(name);
            out += ':';
            appendCompactJson(out, value[name]);
        }
        out += '}';
    } else {
        out += plainJsonText(value);
    }
}

}  // namespace

std::string StyledJsonText(const Json::Value& value) { return StyledJsonLayout().write(value); }

std::string CompactJsonText(const Json::Value& value) {
    std::string text;
    appendCompactJson(text, value);
    text += '\n';
    return text;
}

// An existing "\r\n" becomes "\r\r\n", so the input should have bare "\n" line ends. The extra
// sixteenth in the reservation is an estimate; the string grows when there are more lines.
std::string TextModeLineEnds(std::string_view text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

bool ParseJsonText(std::string_view text, Json::Value& value) {
    value = Json::Value();
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // The texts read are shallow; deeper nesting is refused (the reader
    // throws past its limit, caught below).
    builder["stackLimit"] = 256;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return true;
    } catch (const Json::Exception&) {
        // nesting past the reader's limit
    }
    // A failed parse may have filled part of the value, so it is reset again. The collected error
    // text is dropped.
    value = Json::Value();
    return false;
}

bool ParseJsonFile(const std::filesystem::path& file, Json::Value& value) {
    // Reset here as well, because a failed read returns before ParseJsonText runs.
    value = Json::Value();
    std::string bytes;
    if (!platform::readFileBytes(file, bytes, kMaxJsonFileBytes)) return false;
    return ParseJsonText(bytes, value);
}

// The type is checked first because jsoncpp's find raises an error on values such as strings or
// arrays. The result points into the object and is valid only while that object lives unchanged.
const Json::Value* JsonMember(const Json::Value& object, const char* name) {
    if (!object.isObject()) return nullptr;
    return object.find(name, name + std::char_traits<char>::length(name));
}

// Text is not converted: the string "12" reads as 0. The type checks come before asDouble, which
// would throw on a string.
double JsonNumber(const Json::Value* value) {
    if (!value) return 0.0;
    if (value->isBool()) return value->asBool() ? 1.0 : 0.0;
    return value->isNumeric() ? value->asDouble() : 0.0;
}

int32_t JsonInt(const Json::Value* value) {
    if (!value) return 0;
    if (value->isInt()) return value->asInt();
    const double number = JsonNumber(value);
    // NaN fails both range comparisons below and would reach the cast, whose result would be
    // undefined.
    if (std::isnan(number)) return 0;
    // The range is limited before the cast, since casting a double outside it is undefined. 3e9
    // gives 2147483647, and -2.9 passes both checks and becomes -2.
    if (number >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (number <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

// Tests the untruncated number, so 0.4 counts as true here although JsonInt reads it as 0.
int32_t JsonTruth(const Json::Value* value) { return JsonNumber(value) != 0.0 ? 1 : 0; }

// Numbers and truth values are not turned into text; they give an empty string, as a missing
// member does.
std::string JsonString(const Json::Value* value) {
    if (!value || !value->isString()) return {};
    return jsonStringBytes(*value);
}
