/*
 * Turns RTF bytes into formatted text of a QTextDocument in one forward pass. A loop hands braces,
 * backslash controls and plain bytes to separate handlers, while the current formatting sits on a
 * stack that gets a copy of its top at an opening brace and loses it at the closing one. Plain and
 * hex-escaped bytes gather in a buffer, so that a character of several bytes is decoded whole; the
 * buffer must be flushed before the character format or code page changes. Colour and font tables
 * fill lookup lists that later text reads, so they have to come before the text that uses them.
 */
#include "drawing/view/RtfReader.h"

#include "platform/os/TextCodec.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace drawing {

namespace {

// The error messages in run() and the contract in the header spell out 1000 and 32, so these
// limits and those texts change together.
constexpr std::size_t kMaxRtfDepth = 1000;
constexpr std::size_t kMaxControlWord = 32;
constexpr int kDefaultCodePage = 1252;
// Entries of the colour and font tables beyond these are not kept.
constexpr std::size_t kMaxColors = 4096;
constexpr std::size_t kMaxFonts = 4096;

// Groups whose content is no text of the document.
constexpr std::array<std::string_view, 22> kSkippedDestinations = {
    "fonttbl",  "colortbl", "stylesheet", "info",        "pict",      "object",  "header",  "headerl",
    "headerr",  "headerf",  "footer",     "footerl",     "footerr",   "footerf", "fldinst", "listtable",
    "listoverridetable",    "rsidtbl",    "generator",   "xmlnstbl",  "themedata", "datastore"};

// The code page of a font's character set.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return kDefaultCodePage;
    }
}

// Bytes of a Windows code page as text; bytes that do not convert become "?".
QString decodeCodePage(const std::string& bytes, int codePage) {
    if (bytes.empty()) return {};
    if (codePage == 936 || codePage == 54936) return QString::fromStdWString(platform::gbkToWide(bytes));
    if (codePage == 65001) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const std::string from = "CP" + std::to_string(codePage);
    platform::CodeConverter toUtf16("UTF-16LE", from.c_str());
    // Without a converter for the page the bytes still give text: Latin-1 maps each byte to the
    // character of the same number.
    if (!toUtf16.valid()) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    static constexpr char16_t kQuestionMark = u'?';
    std::string utf16;
    utf16.reserve(bytes.size() * 2);
    // For input that does not convert, puts one "?" into the output as a UTF-16 unit and steps
    // over a single byte, so that decoding can resume at the next one.
    toUtf16.append(bytes, utf16, [](std::string& out, const char*& in, std::size_t& inLeft) {
        out.append(reinterpret_cast<const char*>(&kQuestionMark), sizeof kQuestionMark);
        ++in;
        --inLeft;
        return true;
    });
    // The converter's output is raw bytes, so it is copied into real char16_t units; the copy
    // keeps the byte order, which fits a little-endian machine. The division drops a stray odd
    // byte at the end.
    std::u16string units(utf16.size() / sizeof(char16_t), u'\0');
    std::memcpy(units.data(), utf16.data(), units.size() * sizeof(char16_t));
    return QString::fromStdU16String(units);
}

// The formatting a group carries.
struct RtfState {
    bool skip = false;  // a destination whose content is not text
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // Twice the point size, as \fs counts: 24 is 12 points, 21 is 10.5.
    int halfPoints = 24;
    int color = 0;  // index into the colour table; 0 the automatic colour
    int font = -1;
    int unicodeSkip = 1;  // characters after \uN that stand in for it
    Qt::Alignment alignment = Qt::AlignLeft;
};

class RtfParser {
public:
    // Keeps a view of the bytes and a cursor into the document, so both must outlive the parser.
    RtfParser(std::string_view bytes, QTextDocument& document) : m_in(bytes), m_cursor(&document) {}

    bool run(QString* error) {
        while (m_at < m_in.size()) {
            const char c = m_in[m_at++];
            if (c == '{') {
                if (!open()) return fail(error, QStringLiteral("RTF groups nested deeper than 1000"));
            } else if (c == '}') {
                if (!close()) return fail(error, QStringLiteral("an RTF group closed that was never opened"));
                // Bytes after the outermost closing brace are ignored.
                if (m_stack.empty()) break;  // the document's own group has ended
            } else if (c == '\\') {
                if (!control()) return fail(error, QStringLiteral("an RTF control word longer than 32 letters"));
            } else if (c != '\r' && c != '\n') {
                literalByte(uint8_t(c));
            }
        }
        if (!m_stack.empty()) return fail(error, QStringLiteral("the RTF text ends inside a group"));
        // The stack is empty here, and flush() would read its top if bytes were left; close() has
        // already emptied the buffer, so this returns at once.
        flush();
        return true;
    }

private:
    bool fail(QString* error, const QString& why) {
        if (error != nullptr) *error = why;
        return false;
    }

    RtfState& state() { return m_stack.back(); }

    // Flushes first, because the gathered bytes belong to the outer group. The new group starts as
    // a copy of the enclosing state, so a group inside a skipped one is skipped too.
    bool open() {
        if (m_stack.size() >= kMaxRtfDepth) return false;
        flush();
        m_stack.push_back(m_stack.empty() ? RtfState{} : m_stack.back());
        m_pendingSkip = 0;
        m_groupStart = true;
        return true;
    }

    bool close() {
        if (m_stack.empty()) return false;
        flush();
        // A table ends only with the group that began it, so this compares depths before the pop.
        // With \fonttbl met at depth 2, closing an entry's group at depth 3 leaves the table open.
        if (m_inColorTable && m_stack.size() == m_colorTableDepth) m_inColorTable = false;
        if (m_inFontTable && m_stack.size() == m_fontTableDepth) m_inFontTable = false;
        m_stack.pop_back();
        m_pendingSkip = 0;
        return true;
    }

    // A control word with its number, or a control symbol.
    bool control() {
        // A backslash as the last byte is let through; run() then reports the group that is still
        // open.
        if (m_at >= m_in.size()) return true;
        const char c = m_in[m_at];
        // The cast matters: std::isalpha is undefined for a negative char, which bytes above 127
        // can be.
        if (!std::isalpha(uint8_t(c))) {
            ++m_at;
            symbol(c);
            return true;
        }
        std::string word;
        while (m_at < m_in.size() && std::isalpha(uint8_t(m_in[m_at]))) {
            if (word.size() >= kMaxControlWord) return false;
            word += m_in[m_at++];
        }
        bool hasNumber = false;
        bool negative = false;
        long long number = 0;
        if (m_at < m_in.size() && m_in[m_at] == '-') {
            negative = true;
            ++m_at;
        }
        while (m_at < m_in.size() && std::isdigit(uint8_t(m_in[m_at]))) {
            hasNumber = true;
            // Capped at INT_MAX after each digit, so a long run of digits cannot overflow and the
            // negated value still fits an int.
            number = std::min<long long>(number * 10 + (m_in[m_at++] - '0'), INT_MAX);
        }
        if (m_at < m_in.size() && m_in[m_at] == ' ') ++m_at;  // the delimiting space belongs to the word
        const int value = int(negative ? -number : number);
        // Read and cleared in one step, so that a word counts as a destination only as the first
        // control of its group.
        const bool groupStart = std::exchange(m_groupStart, false);
        controlWord(word, hasNumber, value, groupStart);
        return true;
    }

    void symbol(char c) {
        m_groupStart = false;
        switch (c) {
        case '\\':
        case '{':
        case '}': literalByte(uint8_t(c)); break;
        case '\'': hexByte(); break;
        case '~': text(QString(QChar(0x00A0))); break;
        case '_': text(QString(QChar(0x2011))); break;
        case '*': state().skip = true; break;  // an optional destination this reader does not know
        case '\r':
        case '\n': paragraph(); break;
        default: break;  // "\-" (optional hyphen) and other symbols show nothing
        }
    }

    // Two hex digits make one byte: \'d6 is 13 * 16 + 6 = 214. It joins the plain bytes, so a
    // double-byte character written as two escapes is decoded as one. A pair with a bad digit is
    // consumed without output.
    void hexByte() {
        if (m_at + 2 > m_in.size()) {
            m_at = m_in.size();
            return;
        }
        const auto digit = [](char h) {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
        };
        const int high = digit(m_in[m_at]);
        const int low = digit(m_in[m_at + 1]);
        m_at += 2;
        if (high < 0 || low < 0) return;
        literalByte(uint8_t(high * 16 + low));
    }

    // The order of the checks matters: destinations first, then words that belong to an open
    // table, then \bin, and only then the skip test. Table words therefore never change the format
    // of text.
    void controlWord(const std::string& word, bool hasNumber, int value, bool groupStart) {
        RtfState& s = state();
        if (groupStart && std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) !=
                              kSkippedDestinations.end()) {
            flush();
            s.skip = true;
            if (word == "colortbl") startColorTable();
            if (word == "fonttbl") {
                m_inFontTable = true;
                m_fontTableDepth = m_stack.size();
            }
            return;
        }
        if (m_inFontTable) {
            fontTableWord(word, value);
            return;
        }
        if (m_inColorTable) {
            colorTableWord(word, value);
            return;
        }
        // Handled even in a skipped group, since picture data may hold bytes that look like braces
        // or backslashes. The length is cut to the bytes left, which keeps m_at within the input.
        if (word == "bin") {
            // Binary data of `value` bytes follows.
            m_at += std::min<std::size_t>(std::size_t(std::max(0, value)), m_in.size() - m_at);
            return;
        }
        if (s.skip) return;
        // A bare \b or \b1 switches on, \b0 switches off.
        const bool on = !hasNumber || value != 0;
        if (word == "ansicpg") {
            flush();
            m_codePage = value;
        } else if (word == "u") {
            flush();
            text(QString(QChar(char16_t(value < 0 ? value + 65536 : value))));
            m_pendingSkip = s.unicodeSkip;
        } else if (word == "uc") {
            s.unicodeSkip = std::clamp(value, 0, 16);
        } else if (word == "par" || word == "sect" || word == "row") {
            paragraph();
        } else if (word == "line") {
            text(QString(QChar::LineSeparator));
        } else if (word == "tab" || word == "cell") {  // a table's cells run on, a tab apart
            text(QStringLiteral("\t"));
        } else if (word == "plain") {
            flush();
            const int skip = s.unicodeSkip;
            const Qt::Alignment alignment = s.alignment;
            s = RtfState{};
            s.unicodeSkip = skip;
            s.alignment = alignment;
        } else if (word == "pard") {
            // Needs no flush, because the alignment is read only when a paragraph ends.
            s.alignment = Qt::AlignLeft;
        } else if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
            s.alignment = word == "qr" ? Qt::AlignRight : word == "qc" ? Qt::AlignHCenter : word == "qj" ? Qt::AlignJustify : Qt::AlignLeft;
        } else {
            // Bytes gathered so far must go out with the old format and the old font's code page.
            flush();
            characterWord(s, word, on, value);
        }
    }

    static void characterWord(RtfState& s, const std::string& word, bool on, int value) {
        if (word == "b") s.bold = on;
        else if (word == "i") s.italic = on;
        else if (word == "ul") s.underline = on;
        else if (word == "ulnone") s.underline = false;
        else if (word == "strike") s.strike = on;
        else if (word == "fs") s.halfPoints = std::clamp(value, 2, 3276);
        else if (word == "cf") s.color = std::max(0, value);
        else if (word == "f") s.font = value;
    }

    void startColorTable() {
        m_inColorTable = true;
        m_colorTableDepth = m_stack.size();
        m_colors.clear();
        m_color = QColor();
    }

    void colorTableWord(const std::string& word, int value) {
        // The first word of an entry turns the invalid colour into black, so components that are
        // not named count as 0: "\red255;" gives pure red.
        if (!m_color.isValid()) m_color = QColor(0, 0, 0);
        const int v = std::clamp(value, 0, 255);
        if (word == "red") m_color.setRed(v);
        else if (word == "green") m_color.setGreen(v);
        else if (word == "blue") m_color.setBlue(v);
    }

    void fontTableWord(const std::string& word, int value) {
        // Pairs the charset with the last \f seen, so \f has to come first: \f1\fcharset134 adds
        // font 1 with page 936.
        if (word == "f") m_fontNumber = value;
        else if (word == "fcharset" && m_fontCodePages.size() < kMaxFonts) m_fontCodePages.emplace_back(m_fontNumber, codePageOfCharset(value));
    }

    int codePage() const {
        // The first entry for a font wins. A font without one uses the page from \ansicpg, or 1252
        // if none was given.
        for (const auto& [font, page] : m_fontCodePages) {
            if (font == m_stack.back().font) return page;
        }
        return m_codePage > 0 ? m_codePage : kDefaultCodePage;
    }

    void literalByte(uint8_t byte) {
        m_groupStart = false;
        // Tested before the skip flag, which is also set inside the colour table. In
        // "\colortbl;\red255;" the first ";" stores the automatic colour at index 0 and the second
        // stores red at index 1.
        if (m_inColorTable) {
            // Entries end with ";"; an entry without colour words is the automatic colour.
            if (byte == ';' && m_colors.size() < kMaxColors) {
                m_colors.push_back(m_color);
                m_color = QColor();
            }
            return;
        }
        if (state().skip) return;
        // A hex escape arrives here as one byte and so counts as one character.
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        m_bytes.push_back(char(byte));
    }

    void text(const QString& part) {
        if (state().skip) return;
        // Earlier bytes go in first, which keeps the text in order.
        flush();
        m_cursor.insertText(part, format());
    }

    // The bytes gathered so far, decoded in the code page in force.
    void flush() {
        if (m_bytes.empty()) return;
        const QString part = decodeCodePage(m_bytes, codePage());
        m_bytes.clear();
        m_cursor.insertText(part, format());
    }

    void paragraph() {
        if (state().skip) return;
        flush();
        // The alignment in force at \par applies to the paragraph it ends, so it is set on the
        // current block before the next one is begun with the same format.
        QTextBlockFormat block;
        block.setAlignment(state().alignment);
        m_cursor.setBlockFormat(block);
        m_cursor.insertBlock(block, format());
    }

    QTextCharFormat format() const {
        const RtfState& s = m_stack.back();
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        f.setFontPointSize(s.halfPoints / 2.0);
        // An index of 0, one past the table or one of an automatic entry leaves the foreground
        // unset.
        if (s.color > 0 && std::size_t(s.color) < m_colors.size() && m_colors[std::size_t(s.color)].isValid()) {
            f.setForeground(m_colors[std::size_t(s.color)]);
        }
        return f;
    }

    std::string_view m_in;
    std::size_t m_at = 0;
    QTextCursor m_cursor;
    std::vector<RtfState> m_stack;
    std::string m_bytes;
    int m_pendingSkip = 0;
    bool m_groupStart = false;
    int m_codePage = 0;
    bool m_inColorTable = false;
    std::size_t m_colorTableDepth = 0;
    std::vector<QColor> m_colors;
    QColor m_color;
    bool m_inFontTable = false;
    std::size_t m_fontTableDepth = 0;
    int m_fontNumber = 0;
    std::vector<std::pair<int, int>> m_fontCodePages;
};

}  // namespace

bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

bool ReadRtf(std::string_view bytes, QTextDocument& document, QString* error) {
    document.clear();
    if (!LooksLikeRtf(bytes)) {
        if (error != nullptr) *error = QStringLiteral("no RTF text");
        return false;
    }
    RtfParser parser(bytes, document);
    if (parser.run(error)) return true;
    // The parser inserts text as it goes, so a late failure would otherwise leave half a document
    // behind.
    document.clear();
    return false;
}

}  // namespace drawing
