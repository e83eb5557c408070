#pragma once

// DXF text as the drawing model reads and writes it: a file is a sequence of
// pairs of lines, a group-code line and a value line. Group codes are
// integers: they are written right-aligned in three columns ("  0", " 70",
// "100"), four-digit codes as they are ("1000"), and read as integers whatever
// the blanks around them, as files of other programs write them ("0"). Value
// lines are taken as they stand. Texts are GBK bytes; numbers are written and
// read in the C locale whatever locale the process runs in.
//
// DxfReader holds a whole file and reads it line by line from a byte cursor
// that can be remembered and set back, the stand-in for the original's
// ftell/fseek over a text stream. Lines are handed out as views into the
// file's bytes (CR LF read as LF, each line cut to the reader's 289-character
// limit). DxfWriter writes lines to a file (CR LF line ends, as DXF files of
// this system have always been written) or to a text in memory.

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class WholeFile;
}

namespace drawing {

// Longest line a reader keeps, line feed included; longer lines are cut.
inline constexpr std::size_t kDxfLineLimit = 289;
// Largest DXF file the reader loads into memory.
inline constexpr std::size_t kDxfMaxFileBytes = std::size_t(512) << 20;
// The group code of a code line that holds no integer; no reader acts on it.
inline constexpr int32_t kDxfNoCode = INT32_MIN;
// The most references that the array references (column and row counts) of
// one text may make in all, blocks included.
inline constexpr std::size_t kDxfMaxArrayCopies = 65536;
// The most entities a drawing may be drawn as once its block references are
// expanded, references within blocks included: a few kilobytes of blocks
// that each place the next many times would otherwise make a drawing that
// takes hours to draw. Above what the largest file holds as entities of its
// own many times over.
inline constexpr std::uint64_t kDxfMaxExpandedEntities = std::uint64_t(1) << 22;

class DxfReader {
public:
    // A reader over the lines of `bytes` (LF or CR LF line ends); a text
    // beyond kDxfMaxFileBytes is read up to that size.
    explicit DxfReader(std::string bytes);
    ~DxfReader();
    DxfReader(const DxfReader&) = delete;
    DxfReader& operator=(const DxfReader&) = delete;

    // Opens and loads the file at the GBK path; null when it cannot be read,
    // is not a regular file or is larger than kDxfMaxFileBytes.
    static std::unique_ptr<DxfReader> Open(const std::string& path);

    // Reads the next line (without its line end) into `line`, a view into
    // the reader's text that stays valid while the reader lives; false at
    // the end, with `line` emptied.
    bool ReadLine(std::string_view& line);
    // Reads a group-code line and a value line; false when no code line was
    // left (code kDxfNoCode, value emptied). A code line without a value line
    // gives an empty value. The value of group 0, a record name, comes
    // without the blanks some writers put around it ("LINE ").
    bool ReadPair(int32_t& code, std::string_view& value);

    // The cursor: the offset of the next line to read.
    std::size_t Tell() const { return m_next; }
    // Sets the cursor to a position that Tell gave (clamped to the end).
    void Seek(std::size_t position) { m_next = position < m_text.size() ? position : m_text.size(); }
    // True when every line has been read.
    bool AtEnd() const { return m_next >= m_text.size(); }
    // The whole text the reader reads.
    std::string_view Text() const { return m_text; }
    // The position after the value line of the last pair of group 67 with
    // the value 1 that ReadPair read (the mark of an entity of the paper
    // space); kNotFound while there was none.
    std::size_t LastPaperSpacePair() const { return m_paperSpacePair; }
    // Counts `count` references that an array reference of the text makes;
    // false, counting nothing, when the text's arrays would then make more
    // than kDxfMaxArrayCopies: such a text is damaged.
    bool TakeArrayCopies(std::size_t count);

    // What FindLineAfterCode answers when there is no such line.
    static constexpr std::size_t kNotFound = SIZE_MAX;
    // The position after the first line, counted from the top, that equals
    // `line` and follows a line holding the group code `code` (lines taken as
    // ReadLine takes them); kNotFound when there is none. The cursor stays.
    std::size_t FindLineAfterCode(int32_t code, std::string_view line) const;
    // As FindLineAfterCode(2, name), for the name line of a section head: the
    // two lines before the code line must be a "  0" code line and "SECTION",
    // so that a table record, block or entity that bears the name of a
    // section (a layer "ENTITIES") is not taken for the section. Blanks
    // after the name and after "SECTION" do not matter.
    std::size_t FindSectionHead(std::string_view name) const;

private:
    explicit DxfReader(std::unique_ptr<platform::WholeFile> file);
    // A line longer than the limit, cut to it (never inside a GBK character).
    static std::string_view CutLongLine(std::string_view line);
    // The line that ends just before the line starting at `lineStart` (which
    // follows a line feed), as ReadLine takes it; `previousStart` is set to where it starts.
    std::string_view LineBefore(std::size_t lineStart, std::size_t& previousStart) const;
    // The position after the first whole line equal to `line` (blanks may
    // follow it when `trailingBlanks`) that has a line before it and for
    // which accept(its start) holds; kNotFound when none.
    template <class Accept>
    std::size_t FindLine(std::string_view line, bool trailingBlanks, Accept accept) const;

    std::string m_owned;                          // a text handed to the reader
    std::unique_ptr<platform::WholeFile> m_file;  // or the file it loaded
    std::string_view m_text;                      // the bytes read
    std::size_t m_next = 0;
    std::size_t m_arrayCopies = 0;                // made by the arrays read so far
    std::size_t m_paperSpacePair = SIZE_MAX;      // see LastPaperSpacePair
};

// The group code a code line holds: an integer with optional blanks (and a
// carriage return) around it; kDxfNoCode for anything else.
inline int32_t DxfGroupCode(std::string_view line);

// A record or section name without the blanks around it.
inline std::string_view DxfNameOf(std::string_view value);

class DxfWriter {
public:
    enum class LineEnd { CrLf, Lf };

    // A writer into `text` (appended to); not owned.
    explicit DxfWriter(std::string* text, LineEnd lineEnd = LineEnd::Lf);
    // A writer that owns `file` and closes it when it goes.
    explicit DxfWriter(FILE* file, LineEnd lineEnd = LineEnd::CrLf);
    ~DxfWriter();
    DxfWriter(const DxfWriter&) = delete;
    DxfWriter& operator=(const DxfWriter&) = delete;

    // Writes one line and the line end.
    void Line(std::string_view text);
    // Writes a code line and a text value line.
    void Pair(std::string_view code, std::string_view value);
    // A code line and an integer ("%d").
    void Int(std::string_view code, int32_t value);
    // A code line and a real with `decimals` decimals ("%.2f", "%.6f").
    void Real(std::string_view code, double value, int decimals);
    // A code line and a handle in upper-case hexadecimal ("%X").
    void Hex(std::string_view code, uint32_t value);

    // True once any write failed.
    bool Failed() const;
    // Flushes and closes an owned file; false when that or any write failed.
    bool Close();

private:
    void Put(std::string_view bytes);

    std::string* m_text = nullptr;
    FILE* m_file = nullptr;
    LineEnd m_lineEnd;
    bool m_failed = false;
};

// The code page the writers declare ($DWGCODEPAGE): their texts are GBK.
// Without it other programs read the texts in a code page of their own
// choice (most take ANSI_1252), and every Chinese name and text of a saved
// drawing was garbled there.
inline constexpr const char* kDxfWrittenCodePage = "ANSI_936";

// The C formats of the writers, in the C locale.
std::string FormatReal(double value, int decimals);
std::string FormatInt(int32_t value);
std::string FormatHex(uint32_t value);

// An integer value as the readers take it: atoi, clamped to 32 bits.
int32_t DxfInt(std::string_view value);
// A real value as the readers take it: strtod in the C locale, in double
// precision as the records hold it (an easting of 39 500 000.123 keeps its
// millimetres; single precision would keep steps of 4), values beyond the
// float range the drawing code works in become the largest float,
// not-a-number 0.
double DxfReal(std::string_view value);
// A real value read as strtod does in the C locale, not narrowed.
double DxfDouble(std::string_view value);

// Copies `value` into a text field of `fieldBytes` bytes (terminator
// included): cut to fieldBytes - 1 bytes, never inside a GBK character.
void SetDxfField(std::string& field, std::string_view value, std::size_t fieldBytes = 100);

// A linetype name as the drawing holds it: "BYLAYER" and "BYBLOCK" in
// whatever case a writer gives them ("ByLayer"), any other name as it is.
std::string_view DxfLineTypeName(std::string_view value);

// Nonzero when `value` is one of the 26 record names that end a record of
// the specified reading pattern ("LINE", "TEXT", ..., "VIEWPORT").
int IsDxfKeyword(std::string_view value);

// True when a pair ends the record being read: every pair of group code 0
// starts the next record, whatever its kind (records of kinds the model does
// not know, MTEXT, ATTRIB or LWPOLYLINE, are not read into the record before
// them).
inline bool EndsDxfRecord(int32_t code) { return code == 0; }

// 0 when the two texts are equal once leading and trailing white space is
// removed from each, 1 otherwise.
int CompareTrimmed(std::string_view a, std::string_view b);

// A fresh handle for a new record or entity: the run-time generator's next
// value (0..32767) + 5000.
uint32_t NewDxfHandle();

// Opens a file at the GBK path with the C mode; null on failure.
FILE* OpenDxfFile(const std::string& path, const char* mode);

// The fields of a line of a linetype or hatch pattern file: separated by runs
// of blanks and commas. A line end is not a separator: it stays in the last
// field.
std::vector<std::string> SplitPatternFields(std::string_view line);

}  // namespace drawing

namespace drawing {

// Reads one record of the pattern described above: the first pair must be
// group 0 and `keyword` (else 0, that pair consumed); each following pair is
// handed to onPair(code, value) until the next record's group-0 pair (the
// cursor is set back to it) or the end of the text. onPair answers false to
// end the read with 0. Answers 1 otherwise.
template <class OnPair>
int ReadDxfRecord(DxfReader& in, std::string_view keyword, OnPair&& onPair) {
    int32_t code = kDxfNoCode;
    std::string_view value;
    if (!in.ReadPair(code, value) || code != 0 || value != keyword) return 0;
    for (;;) {
        std::size_t mark = in.Tell();
        if (!in.ReadPair(code, value)) return 1;
        if (EndsDxfRecord(code)) {
            in.Seek(mark);
            return 1;
        }
        if (!onPair(code, value)) return 0;
        if (in.AtEnd()) return 1;
    }
}

}  // namespace drawing

// ---- the reading loop's inline parts ------------------------------------------

namespace drawing {

namespace dxf_detail {

// The first line feed in [p, end), or end. Eight bytes are tested at a time
// (the lines of a DXF file are mostly a few bytes long, too short for memchr
// to pay off): after the exclusive or a line feed is a zero byte, and the
// top bit of each zero byte, and of no other, is set in `zeros`.
inline const char* FindLineFeed(const char* p, const char* end) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kFeeds = 0x0A0A0A0A0A0A0A0Aull;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const uint64_t x = word ^ kFeeds;
        const uint64_t zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
        if (zeros != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(zeros)
                                                                       : std::countl_zero(zeros);
            return p + bit / 8;
        }
        p += 8;
    }
    while (p < end && *p != '\n') ++p;
    return p;
}

inline bool IsCodeBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace dxf_detail

inline bool DxfReader::ReadLine(std::string_view& line) {
    const std::size_t size = m_text.size();
    if (m_next >= size) {
        line = {};
        return false;
    }
    const char* start = m_text.data() + m_next;
    const char* end = m_text.data() + size;
    const char* feed = dxf_detail::FindLineFeed(start, end);
    std::size_t length = std::size_t(feed - start);
    m_next += feed < end ? length + 1 : length;
    if (length > 0 && start[length - 1] == '\r') --length;
    line = std::string_view(start, length);
    if (length > kDxfLineLimit - 1) line = CutLongLine(line);
    return true;
}

inline bool DxfReader::ReadPair(int32_t& code, std::string_view& value) {
    // Most code lines are blanks, a few digits and the line end: those are
    // read in one pass; any other line goes through ReadLine and DxfGroupCode.
    const char* start = m_text.data() + m_next;
    const char* end = m_text.data() + m_text.size();
    const char* p = start;
    while (p < end && *p == ' ') ++p;
    const char* digits = p;
    int32_t number = 0;
    for (; p < end && p - digits < 9 && *p >= '0' && *p <= '9'; ++p) number = number * 10 + (*p - '0');
    if (p < end && *p == '\r' && end - p > 1 && p[1] == '\n') ++p;
    if (p > digits && p < end && *p == '\n' && std::size_t(p - start) < kDxfLineLimit - 1) {
        code = number;
        m_next += std::size_t(p - start) + 1;
    } else {
        std::string_view line;
        if (!ReadLine(line)) {
            code = kDxfNoCode;
            value = {};
            return false;
        }
        code = DxfGroupCode(line);
    }
    ReadLine(value);
    if (code == 0 && !value.empty() && (dxf_detail::IsCodeBlank(value.front()) || dxf_detail::IsCodeBlank(value.back())))
        value = DxfNameOf(value);
    if (code == 67 && DxfInt(value) == 1) [[unlikely]]
        m_paperSpacePair = m_next;
    return true;
}

inline std::string_view DxfNameOf(std::string_view value) {
    while (!value.empty() && dxf_detail::IsCodeBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && dxf_detail::IsCodeBlank(value.back())) value.remove_suffix(1);
    return value;
}

inline int32_t DxfGroupCode(std::string_view line) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && dxf_detail::IsCodeBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p == end || *p < '0' || *p > '9') return kDxfNoCode;
    int64_t code = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        code = code * 10 + (*p - '0');
        if (code > INT32_MAX) return kDxfNoCode;
    }
    while (p < end && dxf_detail::IsCodeBlank(*p)) ++p;
    if (p != end) return kDxfNoCode;
    return int32_t(negative ? -code : code);
}

}  // namespace drawing
