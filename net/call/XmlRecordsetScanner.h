#pragma once

// The small text scanner that both XML recordset readers share (not
// exported): exact substring searches, attribute and child scans, and the
// conversion of one record's values into a result set.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CBqsDbRes;

namespace linkrelay {

// An attribute or child found by a scan: its name and its value's place in
// the text.
struct XmlItem {
    std::string name;
    std::size_t pos = 0;
    std::size_t len = 0;
};

// Which quotes enclose attribute values.
enum class QuoteRule {
    doubleOnly,      // the schema form
    singleThenDouble // the rowset form: single quotes, else double quotes
};

// Result files larger than this are refused.
constexpr std::uintmax_t kMaxRecordsetFileSize = 1024u * 1024 * 1024;

class XmlScanText {
public:
    static constexpr std::size_t npos = std::string::npos;

    explicit XmlScanText(std::string text) : m_text(std::move(text)) {}

    const std::string& text() const { return m_text; }

    // First position p with from <= p and p + tag length <= to (to = npos:
    // the text's end) where `tag` starts; npos when none. Case matters.
    std::size_t find(std::string_view tag, std::size_t from, std::size_t to = npos) const;

    // The attributes between `from` and `to`: a blank empties the name being
    // collected, "=" ends it and the value lies between the next two quotes.
    std::vector<XmlItem> readAttributes(std::size_t from, std::size_t to, QuoteRule quotes) const;

    // The children of a schema-form record between `from` and `to`: each
    // "<name>value" gives an item.
    std::vector<XmlItem> readChildren(std::size_t from, std::size_t to) const;

    // The value of the first item named `name`; "" when none.
    std::string valueOf(const std::vector<XmlItem>& items, std::string_view name) const;

    // True when an item named `name` is there.
    static bool has(const std::vector<XmlItem>& items, std::string_view name);

private:
    std::string m_text;
};

// The text of an XML value with its entities ("&amp;", "&lt;", "&gt;",
// "&quot;", "&apos;") and character references ("&#x3e;", "&#62;") replaced
// by their characters (GBK), in one pass: a decoded "&" never starts another
// entity. Anything else after "&" stays as it is.
std::string decodeXmlText(std::string_view text);

// Gives the column text of a binary value (a file path, or "") after writing
// the value out; called once per binary value.
using BinaryValueWriter = std::function<std::string(const std::string& value)>;

// Appends one record to the fields [firstField, firstField + count) of `res`:
// each field's value is looked up by the field's name in `values` (missing:
// ""), converted by the field's type code and appended (texts decoded with
// decodeXmlText and trimmed); the display width grows to the length of the
// value's text form.
void appendRecord(CBqsDbRes& res, int firstField, int count, const std::vector<std::string>& values,
                  const BinaryValueWriter& writeBinary);

// Appends one record of defaults (0, 0.0, the zero date-time, "") to the
// fields [firstField, firstField + count) of `res`.
void appendDefaultRecord(CBqsDbRes& res, int firstField, int count);

// Reads a whole file into `bytes`; false when it cannot be read or is larger
// than kMaxRecordsetFileSize.
bool readWholeFile(const std::string& gbkPath, std::string& bytes);

// Opens `path` for writing (never through a link), creating it with mode 0600;
// `exclusive` refuses an existing file. -1 on failure.
int createOutputFile(const std::string& gbkPath, bool exclusive);

// Writes all bytes to `fd` and closes it; false on any error.
bool writeAndClose(int fd, const std::string& bytes);

}  // namespace linkrelay
