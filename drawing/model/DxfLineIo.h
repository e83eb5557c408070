#pragma once

// DXF text as the drawing model reads and writes it: a file is a sequence of
// pairs of lines, a group-code line and a value line. Group codes are written
// right-aligned in three columns ("  0", " 70", "100"); four-digit codes stand
// as they are ("1000"). Texts are GBK bytes; numbers are written and read in
// the C locale whatever locale the process runs in.
//
// DxfReader holds a whole file as lines (CR LF read as LF, each line cut to
// the reader's 289-character limit) with a cursor that can be remembered and
// set back, the stand-in for the original's ftell/fseek over a text stream.
// DxfWriter writes lines to a file (CR LF line ends, as DXF files of this
// system have always been written) or to a text in memory.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace drawing {

// Longest line a reader keeps, line feed included; longer lines are cut.
inline constexpr std::size_t kDxfLineLimit = 289;
// Largest DXF file the reader loads into memory.
inline constexpr std::size_t kDxfMaxFileBytes = std::size_t(512) << 20;

class DxfReader {
public:
    // A reader over the lines of `bytes` (LF or CR LF line ends); a text
    // beyond kDxfMaxFileBytes is read up to that size.
    explicit DxfReader(std::string bytes);

    // Opens and loads the file at the GBK path; null when it cannot be read
    // or is larger than kDxfMaxFileBytes.
    static std::unique_ptr<DxfReader> Open(const std::string& path);

    // Reads the next line (without its line end) into `line`; false at the
    // end, with `line` emptied.
    bool ReadLine(std::string& line);
    // Reads a group-code line and a value line; false when no code line was
    // left (both emptied). A code line without a value line gives an empty
    // value.
    bool ReadPair(std::string& code, std::string& value);

    // The cursor: the index of the next line to read.
    std::size_t Tell() const { return m_next; }
    // Sets the cursor (clamped to the end).
    void Seek(std::size_t position);
    // True when every line has been read.
    bool AtEnd() const { return m_next >= m_lines.size(); }
    // Number of lines held.
    std::size_t LineCount() const { return m_lines.size(); }

private:
    struct LineSpan {
        uint32_t start;
        uint32_t length;
    };
    std::string m_text;
    std::vector<LineSpan> m_lines;
    std::size_t m_next = 0;
};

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

// The C formats of the writers, in the C locale.
std::string FormatReal(double value, int decimals);
std::string FormatInt(int32_t value);
std::string FormatHex(uint32_t value);

// An integer value as the readers take it: atoi, clamped to 32 bits.
int32_t DxfInt(const std::string& value);
// A real value as the readers take it: strtod, narrowed to single precision
// (values beyond the float range become the largest float, not-a-number 0).
double DxfReal(const std::string& value);

// Copies `value` into a text field of `fieldBytes` bytes (terminator
// included): cut to fieldBytes - 1 bytes, never inside a GBK character.
void SetDxfField(std::string& field, std::string_view value, std::size_t fieldBytes = 100);

// Nonzero when `value` is one of the 26 record names that end a record of
// the specified reading pattern ("LINE", "TEXT", ..., "VIEWPORT").
int IsDxfKeyword(std::string_view value);

// True when a pair ends the record being read: every "  0" pair starts the
// next record, whatever its kind (records of kinds the model does not know,
// MTEXT, ATTRIB or LWPOLYLINE, are not read into the record before them).
bool EndsDxfRecord(std::string_view code, std::string_view value);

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
// "  0" and `keyword` (else 0, that pair consumed); each following pair is
// handed to onPair(code, value) until the next record's "  0" pair (the
// cursor is set back to it) or the end of the text. onPair answers false to
// end the read with 0. Answers 1 otherwise.
template <class OnPair>
int ReadDxfRecord(DxfReader& in, std::string_view keyword, OnPair&& onPair) {
    std::string code;
    std::string value;
    if (!in.ReadPair(code, value) || code != "  0" || value != keyword) return 0;
    for (;;) {
        std::size_t mark = in.Tell();
        if (!in.ReadPair(code, value)) return 1;
        if (EndsDxfRecord(code, value)) {
            in.Seek(mark);
            return 1;
        }
        if (!onPair(code, value)) return 0;
        if (in.AtEnd()) return 1;
    }
}

}  // namespace drawing
