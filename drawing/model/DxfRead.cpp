// Reading of DXF files into a drawing: the header value $LTSCALE, the four
// symbol tables, the blocks and the entities. Each record is read by its own
// class; this file finds the sections, counts and sizes the tables and
// copies what was read into the drawing.

#include "drawing/DlgPrompt.h"
#include "drawing/model/Dxf.h"
#include "drawing/model/DxfEntityRecords.h"
#include "drawing/model/DxfLineIo.h"
#include "drawing/view/CRkQuadTree.h"
#include "platform/os/ExpansionCount.h"
#include "platform/os/TextCodec.h"


#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace drawing {

namespace {

// Largest number of records a table of a file may hold.
constexpr int32_t kMaxTableRecords = 1000;

// The sections a file is searched for, in the order of DXF::m_sectionHeads.
constexpr std::string_view kSectionNames[] = {"HEADER", "TABLES", "BLOCKS", "ENTITIES"};

// A text that is empty or holds only blanks.
bool isBlankText(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The kinds a skip prompt names one by one; further kinds are summed up.
constexpr std::size_t kNamedSkippedKinds = 8;
// The longest record name a skip prompt shows, in bytes.
constexpr std::size_t kSkippedKindBytes = 32;

// The skip prompt: "跳过了 3 个 MTEXT 实体、2 个 ELLIPSE 实体 !", the kinds in
// the order of their names.
std::string skippedEntitiesText(const DxfSkippedEntities& skipped) {
    std::string text = "跳过了 ";
    std::size_t named = 0;
    int64_t otherCount = 0;
    for (const auto& [kind, count] : skipped) {
        if (named == kNamedSkippedKinds) {
            otherCount += count;
            continue;
        }
        std::string shown;
        SetDxfField(shown, kind, kSkippedKindBytes);
        if (named > 0) text += "、";
        text += std::to_string(count) + " 个 " + shown + " 实体";
        ++named;
    }
    if (skipped.size() > kNamedSkippedKinds)
        text += "、另外 " + std::to_string(skipped.size() - kNamedSkippedKinds) + " 种共 " +
                std::to_string(otherCount) + " 个实体";
    return text + " !";
}

void addSkipped(DxfSkippedEntities& into, const DxfSkippedEntities& from) {
    for (const auto& [kind, count] : from) into[kind] += count;
}

// A UTF-8 byte order mark some writers put before the first group code.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The version number of a file's $ACADVER ("AC1021" gives 1021); 0 when the
// file has none.
int dxfVersion(DxfReader& in) {
    const std::size_t name = in.FindLineAfterCode(9, "$ACADVER");
    if (name == DxfReader::kNotFound) return 0;
    const std::size_t mark = in.Tell();
    in.Seek(name);
    int32_t code = kDxfNoCode;
    std::string_view value;
    int version = 0;
    if (in.ReadPair(code, value) && code == 1) {
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (value.size() >= 6 && value.substr(0, 2) == "AC") version = DxfInt(value.substr(2, 4));
    }
    in.Seek(mark);
    return version;
}

// True when `text` is well-formed UTF-8: no stray continuation bytes, no
// sequence cut short, no overlong form, no surrogate, nothing past U+10FFFF.
bool isWellFormedUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += length;
    }
    return true;
}

// True when no byte of `text` is beyond ASCII; eight bytes are tested at a
// time, as most files are ASCII from end to end.
bool isAscii(std::string_view text) {
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    const char* p = text.data();
    const char* const end = p + text.size();
    uint64_t high = 0;
    for (; end - p >= 64; p += 64) {
        for (int i = 0; i < 8; ++i) {
            uint64_t word;
            std::memcpy(&word, p + 8 * i, sizeof word);
            high |= word;
        }
        if ((high & kHighBits) != 0) return false;
    }
    for (; p < end; ++p) high |= uint64_t(static_cast<unsigned char>(*p));
    return (high & kHighBits) == 0;
}

// The value of a header variable of group 3 ($DWGCODEPAGE), without the
// blanks around it; empty when the file has none.
std::string headerName(DxfReader& in, std::string_view variable) {
    const std::size_t name = in.FindLineAfterCode(9, variable);
    if (name == DxfReader::kNotFound) return {};
    const std::size_t mark = in.Tell();
    in.Seek(name);
    int32_t code = kDxfNoCode;
    std::string_view value;
    std::string result;
    if (in.ReadPair(code, value) && code == 3) result = std::string(DxfNameOf(value));
    in.Seek(mark);
    return result;
}

// The iconv name of a code page that $DWGCODEPAGE names ("ANSI_1252" gives
// "CP1252"); empty for the pages whose texts are GBK already (ANSI_936,
// GB2312), for plain ASCII and for names this reader does not know, whose
// texts are then taken as GBK.
std::string iconvCodePage(std::string_view declared) {
    std::string name;
    for (char c : declared) name += char(std::toupper(static_cast<unsigned char>(c)));
    auto numberAfter = [&](std::string_view prefix) -> int {
        if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 4) return -1;
        const std::string_view digits = std::string_view(name).substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
        return DxfInt(digits);
    };
    if (const int page = numberAfter("ANSI_"); page >= 0) {
        static constexpr int kPages[] = {874, 932, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 1361};
        if (std::find(std::begin(kPages), std::end(kPages), page) != std::end(kPages))
            return page == 1361 ? "JOHAB" : "CP" + std::to_string(page);
        return {};
    }
    if (const int page = numberAfter("DOS"); page >= 0) {
        static constexpr int kPages[] = {437, 850, 852, 855, 857, 860, 861, 863, 864, 865, 866, 869, 932};
        if (std::find(std::begin(kPages), std::end(kPages), page) != std::end(kPages))
            return "CP" + std::to_string(page);
        return {};
    }
    if (const int part = numberAfter("ISO8859-"); part >= 1 && part <= 16 && part != 12)
        return "ISO-8859-" + std::to_string(part);
    if (name == "MAC-ROMAN") return "MACINTOSH";
    if (name == "BIG5") return "BIG5";
    if (name == "KSC5601") return "CP949";
    if (name == "JOHAB") return "JOHAB";
    if (name == "UTF8" || name == "UTF-8") return "UTF-8";
    return {};
}

// `text` converted to UTF-8 from a code page by `descriptor`; a byte that
// is no character of the page becomes "?".
std::string codePageToUtf8(std::string_view text, platform::CodeConverter& descriptor) {
    std::string output;
    output.reserve(text.size() + text.size() / 2);
    descriptor.append(text, output, [](std::string& converted, const char*& in, std::size_t& inLeft) {
        converted += '?';
        ++in;
        --inLeft;
        return true;
    });
    return output;
}

// The \U+XXXX escape of a character, as DXF files before R2007 give a
// character that their code page lacks; "?" beyond the sixteen-bit range,
// which such an escape cannot name.
std::string unicodeEscape(uint32_t code) {
    if (code > 0xFFFF) return "?";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escape = "\\U+";
    for (int shift = 12; shift >= 0; shift -= 4) escape += kHex[(code >> shift) & 0xF];
    return escape;
}

// The code point of the well-formed UTF-8 sequence at the start of `text`
// and its length in bytes.
std::pair<uint32_t, std::size_t> utf8CodePoint(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (text.empty()) return {0, 0};
    const std::size_t length = p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    if (text.size() < length) return {'?', text.size()};
    uint32_t code = length == 1 ? p[0] : p[0] & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (p[i] & 0x3F);
    return {code, length};
}

// The GBK form of a well-formed UTF-8 text. A character that GBK cannot
// hold becomes its \U+XXXX escape, the form in which DXF files before
// R2007 (the forms this system writes) carry it, so that it is neither lost
// nor made a "?" that no layer or block name may hold. The euro sign, which
// GBK lacks though glibc's table gives it a byte, is one of them.
std::string utf8ToGbkKeepingOthers(std::string_view utf8, platform::CodeConverter& descriptor) {
    std::string gbk;
    gbk.reserve(utf8.size());
    descriptor.append(utf8, gbk, [](std::string& converted, const char*& in, std::size_t& inLeft) {
        const auto [code, length] = utf8CodePoint(std::string_view(in, inLeft));
        converted += unicodeEscape(code);
        in += length;
        inLeft -= length;
        return true;
    });
    // A lone byte 0x80 is the euro sign (a trail byte 0x80 belongs to the
    // double-byte character before it).
    if (gbk.find('\x80') == std::string::npos) return gbk;
    std::string result;
    result.reserve(gbk.size() + 8);
    for (std::size_t i = 0; i < gbk.size();) {
        const unsigned char byte = static_cast<unsigned char>(gbk[i]);
        if (platform::isGbkLeadByte(byte) && i + 1 < gbk.size()) {
            result.append(gbk, i, 2);
            i += 2;
        } else {
            if (byte == 0x80)
                result += unicodeEscape(0x20AC);
            else
                result += char(byte);
            ++i;
        }
    }
    return result;
}

// The drawing holds GBK texts. Files of version AC1021 (R2007) and later,
// and files that begin with a UTF-8 byte order mark, hold theirs in UTF-8;
// earlier files in the code page of $DWGCODEPAGE. The GBK form of a file's
// text (a character that GBK cannot hold becomes its \U+XXXX escape, a byte
// order mark is dropped); nothing when the text is GBK already: a plain
// ASCII text, an earlier file of code page ANSI_936 or of none that this
// reader knows, and a text that is not in the form its file declares (some
// writers mark a later version and write GBK bytes), which is read as it
// stands.
std::optional<std::string> gbkTextOfDxf(DxfReader& in) {
    constexpr int kFirstUtf8Version = 1021;
    std::string_view text = in.Text();
    const bool marked = text.starts_with(kByteOrderMark);
    if (marked) text.remove_prefix(kByteOrderMark.size());
    // A byte order mark before UTF-8 texts says UTF-8 whatever the version
    // and the code page the header names.
    std::string page;
    if (marked && !isAscii(text) && isWellFormedUtf8(text))
        page = "UTF-8";
    else
        page = dxfVersion(in) >= kFirstUtf8Version ? "UTF-8" : iconvCodePage(headerName(in, "$DWGCODEPAGE"));
    if (page.empty()) return std::nullopt;
    if (isAscii(text)) return std::nullopt;
    platform::CodeConverter toGbk("GBK", "UTF-8");
    if (!toGbk.valid()) return std::nullopt;
    if (page == "UTF-8") {
        if (!isWellFormedUtf8(text)) return std::nullopt;
        return utf8ToGbkKeepingOthers(text, toGbk);
    }
    platform::CodeConverter toUtf8("UTF-8", page.c_str());
    if (!toUtf8.valid()) return std::nullopt;
    // Only the lines that hold a byte beyond ASCII are converted: the others
    // read the same in every page named above, and no character of those
    // pages holds a line feed byte.
    std::string gbk;
    gbk.reserve(text.size() + text.size() / 8);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t feed = text.find('\n', at);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        const std::string_view line = text.substr(at, end - at);
        if (isAscii(line)) {
            gbk.append(line);
        } else {
            gbk += utf8ToGbkKeepingOthers(codePageToUtf8(line, toUtf8), toGbk);
        }
        at = end;
    }
    return gbk;
}

// The value of a hexadecimal digit, or -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The GBK form of the character U+`code` when it may stand in a text line:
// no control character (a line feed would split the line), no surrogate,
// and one that GBK holds. Empty otherwise.
std::string gbkOfCodePoint(uint32_t code) {
    if (code < 0x20 || code == 0x7F || (code >= 0xD800 && code <= 0xDFFF)) return {};
    std::string utf8;
    if (code < 0x80) {
        utf8 += char(code);
    } else if (code < 0x800) {
        utf8 += char(0xC0 | (code >> 6));
        utf8 += char(0x80 | (code & 0x3F));
    } else {
        utf8 += char(0xE0 | (code >> 12));
        utf8 += char(0x80 | ((code >> 6) & 0x3F));
        utf8 += char(0x80 | (code & 0x3F));
    }
    std::string gbk = platform::utf8ToGbk(utf8);
    if (gbk == "?" && code != '?') return {};
    return gbk;
}

// Writers of files before R2007 give a character that the file's code page
// lacks as \U+XXXX (four hexadecimal digits), AutoCAD and ezdxf among them.
// `text` (GBK) with each such escape of a character that GBK holds replaced
// by that character; nothing when no escape was replaced. Other escapes
// stay as they are, so nothing of the text is lost.
std::optional<std::string> withUnicodeEscapesDecoded(std::string_view text) {
    constexpr std::string_view kEscape = "\\U+";
    if (::memmem(text.data(), text.size(), kEscape.data(), kEscape.size()) == nullptr) return std::nullopt;
    std::string result;
    result.reserve(text.size());
    bool replaced = false;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // A double-byte character is copied whole: its trail byte may be a
        // backslash.
        if (platform::isGbkLeadByte(byte) && i + 1 < text.size()) {
            result.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (byte == '\\' && text.substr(i, kEscape.size()) == kEscape && i + kEscape.size() + 4 <= text.size()) {
            uint32_t code = 0;
            bool hex = true;
            for (std::size_t k = 0; k < 4; ++k) {
                const int digit = hexDigit(text[i + kEscape.size() + k]);
                hex = hex && digit >= 0;
                code = code * 16 + uint32_t(digit < 0 ? 0 : digit);
            }
            if (hex) {
                if (const std::string character = gbkOfCodePoint(code); !character.empty()) {
                    result += character;
                    i += kEscape.size() + 4;
                    replaced = true;
                    continue;
                }
            }
        }
        result += char(byte);
        ++i;
    }
    if (!replaced) return std::nullopt;
    return result;
}

// True for a line of white space only (a DOS end-of-file mark included),
// as some writers leave after a file's last record.
bool isBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return dxf_detail::IsCodeBlank(c) || c == '\x1A'; });
}

// Checks the frame of a DXF text before anything of it is read: every
// "  0" "SECTION" is closed by its "  0" "ENDSEC" before the next section or
// the end, and the text ends with "  0" "EOF" (what follows that marker is
// not looked at). Some writers end a file with the ENDSEC of its last
// section and leave the EOF marker out: a text that ends there, with
// nothing but blank lines after it, is whole when it holds an ENTITIES
// section; one that breaks off anywhere else is not. Lines are paired as
// the reader pairs them; a code line that holds no integer is passed over
// with its value, as the reader does. Empty when the frame is whole, else
// the 301 prompt that refuses the file. The reader's cursor is left at the
// top.
std::string dxfFrameProblem(DxfReader& in) {
    in.Seek(0);
    bool inSection = false;
    bool first = true;
    bool nameNext = false;         // the pair after SECTION names it
    bool entitiesSection = false;  // the open section is ENTITIES
    bool hasEntities = false;      // an ENTITIES section was closed
    bool endsAfterSection = false; // no pair since the last ENDSEC
    std::string_view codeText;
    std::string_view value;
    const std::string cutShort = "DXF文件不完整：文件在结束标志 EOF 之前中断 !";
    std::string problem = cutShort;
    while (in.ReadLine(codeText)) {
        if (first && codeText.starts_with(kByteOrderMark)) codeText.remove_prefix(kByteOrderMark.size());
        first = false;
        const int32_t code = DxfGroupCode(codeText);
        // Only blank lines may follow the ENDSEC of a text without EOF.
        const bool blankCode = endsAfterSection && isBlankLine(codeText);
        if (!in.ReadLine(value)) {
            if (!blankCode) endsAfterSection = false;
            break;
        }
        if (!(blankCode && isBlankLine(value))) endsAfterSection = false;
        if (nameNext) {
            nameNext = false;
            entitiesSection = code == 2 && DxfNameOf(value) == "ENTITIES";
        }
        if (code != 0) continue;
        value = DxfNameOf(value);
        if (value == "SECTION") {
            if (inSection) {
                problem = "DXF文件已损坏：段没有结束标志 ENDSEC !";
                break;
            }
            inSection = true;
            nameNext = true;
            entitiesSection = false;
        } else if (value == "ENDSEC") {
            if (!inSection) {
                problem = "DXF文件已损坏：结束标志 ENDSEC 之前没有段 !";
                break;
            }
            inSection = false;
            hasEntities = hasEntities || entitiesSection;
            endsAfterSection = true;
        } else if (value == "EOF") {
            problem = inSection ? "DXF文件已损坏：段没有结束标志 ENDSEC !" : "";
            break;
        }
    }
    if (problem == cutShort && endsAfterSection && hasEntities && in.AtEnd()) problem.clear();
    in.Seek(0);
    return problem;
}

// The kind under which the skip prompt counts the entities of the paper
// space: "跳过了 2 个 图纸空间 实体 !".
constexpr std::string_view kPaperSpaceKind = "图纸空间";

// True for the block of a layout's paper space ("*Paper_Space",
// "*Paper_Space0", ...; R12's "$PAPER_SPACE"), in whatever case.
bool isPaperSpaceBlock(std::string_view name) {
    const std::string lower = platform::lowerAsciiGbk(name);
    return lower.starts_with("*paper_space") || lower == "$paper_space";
}

// Puts `record` after the `count` records of a table, whose vector grows
// (twice its size at least) when it is full.
template <class Record>
void appendTableRecord(DXF& drawing, std::vector<Record>& records, int32_t& count, int32_t& capacity, Record record) {
    const std::size_t index = std::size_t(std::max(count, int32_t(0)));
    if (index >= records.size()) {
        records.resize(std::max(index + 1, records.size() * 2));
        for (Record& each : records) each.owner = &drawing;
        capacity = int32_t(records.size());
    }
    record.owner = &drawing;
    records[index] = std::move(record);
    count = int32_t(index + 1);
}

// Calls `add` once for each name considered (empty names aside) that
// `listed` does not find, in the order of first use. Records in a row mostly
// share their name: it is looked at once.
class UnlistedNames {
public:
    template <class Listed, class Add>
    void consider(const std::string& name, Listed listed, Add add) {
        if (m_previous != nullptr && *m_previous == name) return;
        m_previous = &name;
        if (name.empty() || !m_looked.insert(name).second) return;
        if (!listed(name)) add(name);
    }

private:
    std::unordered_set<std::string> m_looked;
    const std::string* m_previous = nullptr;
};

// The width factor of a text style that no STYLE table lists, as DXF has it
// for a style of STANDARD's defaults; a text of such a style without its own
// width factor takes it too.
constexpr double kUnlistedStyleWidthFactor = 1.0;

// A text read without its own width factor (group 41) takes its style's;
// one of a style no table lists, which is added after the read, takes that
// record's width factor of 1. Alike in the drawing and in its blocks.
void takeStyleWidthFactor(const DXF& drawing, ACAD_TEXT& text) {
    if (text.widthFactorRead != 0) return;
    const int index = drawing.FindStyleIndexAnyCase(text.style.c_str());
    text.widthFactor = index >= 0 ? drawing.styles[std::size_t(index)].widthFactor : kUnlistedStyleWidthFactor;
}

// A justified text of some writers gives its alignment point (11) as its
// insertion point (10) too, where DXF has 10 at the start of the text's
// baseline, worked out by the writer (other programs work it out again when
// they show the text). The drawing starts every text at 10: such a text
// gets as its 10 the start that puts it at its alignment point, for the
// width the drawing measures the text with, so that it is drawn, boxed and
// picked where other programs show it. Texts aligned or fitted between the
// two points (72 = 3 or 5) and those whose 10 differs from 11 keep theirs.
// Alike in the drawing and in its blocks.
void placeJustifiedText(DXF& drawing, ACAD_TEXT& text) {
    const int32_t h = text.hAlign, v = text.vAlign;
    if (h == 0 && v == 0) return;
    if (h < 0 || h > 4 || h == 3 || v < 0 || v > 3 || (h == 4 && v != 0)) return;
    if (text.insertion.x != text.alignPoint.x || text.insertion.y != text.alignPoint.y ||
        text.insertion.z != text.alignPoint.z)
        return;
    DXF* const owner = text.owner;
    text.owner = &drawing;
    const double width = double(text.GetTextWidth());
    text.owner = owner;
    const double height = text.height;
    // The start of the baseline from the alignment point, along the text:
    // a middle text (72 = 4) is centred both ways.
    const double along = h == 0 ? 0.0 : h == 2 ? -width : -width / 2.0;
    const double up = h == 4 || v == 2 ? -height / 2.0 : v == 3 ? -height : 0.0;
    if (!std::isfinite(along) || !std::isfinite(up) || (along == 0.0 && up == 0.0)) return;
    const double turn = text.rotation * M_PI / 180.0;
    const double c = std::cos(turn), s = std::sin(turn);
    text.insertion.x = text.alignPoint.x + along * c - up * s;
    text.insertion.y = text.alignPoint.y + along * s + up * c;
}

// The block a reference or a dimension draws, or null.
const ACAD_BLOCK* blockDrawnBy(const DXF& drawing, const ACAD_ENTITY& entity) {
    const std::string* name = nullptr;
    if (entity.GetType() == kAcadInsert)
        name = &static_cast<const ACAD_INSERT&>(entity).blockName;
    else if (entity.GetType() == kAcadDimension)
        name = &static_cast<const ACAD_DIMENSION&>(entity).blockName;
    if (name == nullptr || name->empty()) return nullptr;
    return drawing.FindBlockAnyCase(name->c_str());
}

// How many entities the drawing is drawn as once every reference (and every
// dimension, drawn as a reference to its block) is expanded, counted up to
// `limit`: limit + 1 for any more. A reference to a block that is being
// expanded counts nothing, as it draws nothing.
std::uint64_t expandedEntityCount(const DXF& drawing, std::uint64_t limit) {
    // What an entity adds: a block to expand, or itself (a reference to a
    // missing block draws nothing; a dimension without one draws itself).
    const auto itemOf = [&drawing](const ACAD_ENTITY& entity) -> std::pair<std::uint64_t, const ACAD_BLOCK*> {
        if (const ACAD_BLOCK* block = blockDrawnBy(drawing, entity)) return {0, block};
        return {entity.GetType() == kAcadInsert ? 0 : 1, nullptr};
    };
    auto blocks = platform::makeExpansionCounter<ACAD_BLOCK>(
        limit, [](const ACAD_BLOCK*) { return std::uint64_t(0); },
        [](const ACAD_BLOCK* block) { return block->entities.size(); },
        [&itemOf](const ACAD_BLOCK* block, std::size_t i) { return itemOf(*block->entities[i]); });
    std::uint64_t total = 0;
    for (const auto& entity : drawing.entities) {
        const auto [leaves, block] = itemOf(*entity);
        total = blocks.add(total, leaves);
        if (block != nullptr) total = blocks.add(total, blocks.count(block));
        if (total > limit) break;
    }
    return total;
}

// DXF lets entities use layers, text styles and linetypes that the tables do
// not list (a file without TABLES section, or whose tables leave names out),
// layers use linetypes the LTYPE table leaves out, and dimension styles a
// text style the STYLE table leaves out. Other programs take such a layer
// as colour 7, CONTINUOUS, on and thawed; such a text style as STANDARD's
// defaults (font "txt", height 0, width factor 1, oblique 0); such a
// linetype as CONTINUOUS. Each name the drawing's entities or its blocks'
// entities (polyline vertices included, which name a layer and a linetype of
// their own) use that no record answers (whatever the case of its ASCII
// letters) gets a record of those defaults under that name at the end of its
// table, in the order of first use; so do the layers' linetypes and the
// dimension styles' text styles. So the entities are drawn in their layer's
// colour and linetype, texts are drawn in their style, a line is drawn solid
// rather than in the dashes of the first listed linetype (one by block
// outside a block too: CONTINUOUS is added for it when the table holds
// neither a ByBlock record nor CONTINUOUS), dimensions find their text
// style, and a save lists every name it writes. A drawing whose tables list
// their names is left as it is.
void addRecordsEntitiesUse(DXF& drawing) {
    // Calls visit(entity, vertex layer or null, vertex linetype or null) for
    // each entity and then for each of a polyline's vertices.
    auto eachEntity = [&](auto visit) {
        auto visitWithVertices = [&](const ACAD_ENTITY& entity) {
            visit(entity, nullptr, nullptr);
            if (entity.GetType() != kAcadPolyline) return;
            for (const auto& vertex : static_cast<const ACAD_POLYLINE&>(entity).vertices)
                visit(entity, &vertex.layer, &vertex.lineType);
        };
        for (const auto& block : drawing.blocks)
            for (const auto& entity : block->entities) visitWithVertices(*entity);
        for (const auto& entity : drawing.entities) visitWithVertices(*entity);
    };

    UnlistedNames layers;
    eachEntity([&](const ACAD_ENTITY& entity, const std::string* vertexLayer, const std::string*) {
        layers.consider(
            vertexLayer != nullptr ? *vertexLayer : entity.layer,
            [&](const std::string& name) { return drawing.FindLayerIndexAnyCase(name.c_str()) >= 0; },
            [&](const std::string& name) {
                ACAD_LAYER record;
                record.name = name;
                appendTableRecord(drawing, drawing.layers, drawing.Num_Layer, drawing.Max_Layer, std::move(record));
            });
    });

    // The dimension styles come first, as the tables come before the
    // entities in a file.
    UnlistedNames styles;
    auto considerStyle = [&](const std::string& style) {
        styles.consider(
            style, [&](const std::string& name) { return drawing.FindStyleIndexAnyCase(name.c_str()) >= 0; },
            [&](const std::string& name) {
                ACAD_STYLE record;
                record.name = name;
                record.widthFactor = kUnlistedStyleWidthFactor;
                appendTableRecord(drawing, drawing.styles, drawing.Num_Style, drawing.Max_Style, std::move(record));
            });
    };
    for (int i = 0; i < drawing.Num_DimStyle && std::size_t(i) < drawing.dimStyles.size(); ++i)
        considerStyle(drawing.dimStyles[std::size_t(i)].DIMTXSTY);
    eachEntity([&](const ACAD_ENTITY& entity, const std::string* vertexLayer, const std::string*) {
        if (vertexLayer == nullptr && entity.GetType() == kAcadText)
            considerStyle(static_cast<const ACAD_TEXT&>(entity).style);
    });

    // The layers come first, as the tables come before the entities in a
    // file; the layers added above name CONTINUOUS.
    static const std::string kContinuous = "CONTINUOUS";
    UnlistedNames linetypes;
    auto considerLinetype = [&](const std::string& lineType) {
        if (lineType == "BYLAYER") return;
        if (lineType == "BYBLOCK" && drawing.FindLTypeIndexAnyCase("BYBLOCK") >= 0) return;
        linetypes.consider(
            lineType == "BYBLOCK" ? kContinuous : lineType,
            [&](const std::string& name) { return drawing.FindLTypeIndexAnyCase(name.c_str()) >= 0; },
            [&](const std::string& name) {
                ACAD_LTYPE record;
                record.name = name;
                appendTableRecord(drawing, drawing.ltypes, drawing.Num_LType, drawing.Max_LType, std::move(record));
            });
    };
    for (int i = 0; i < drawing.Num_Layer; ++i) considerLinetype(drawing.layers[std::size_t(i)].lineType);
    eachEntity([&](const ACAD_ENTITY& entity, const std::string*, const std::string* vertexLineType) {
        considerLinetype(vertexLineType != nullptr ? *vertexLineType : entity.lineType);
    });
}

// Texts, dimensions and dimension styles that name a text style or a
// dimension style in another case than its record ("STANDARD" for the
// "Standard" of the table, as DXF's default of a text without group 7 and an
// R12 dimension style name it) take the record's very name. The lookups of
// the drawing find the record either way, but a merge keeps the records of
// its target under names that equal theirs: merged into a new drawing, whose
// own STANDARD is not the file's, such texts were drawn in the new drawing's
// font and such dimensions were built with its text style.
void spellStyleNamesAsTheirRecords(DXF& drawing) {
    const auto respell = [](std::string& name, const auto& records, int index) {
        if (index >= 0 && std::size_t(index) < records.size()) name = records[std::size_t(index)].name;
    };
    for (int i = 0; i < drawing.Num_DimStyle && std::size_t(i) < drawing.dimStyles.size(); ++i) {
        std::string& style = drawing.dimStyles[std::size_t(i)].DIMTXSTY;
        respell(style, drawing.styles, drawing.FindStyleIndexAnyCase(style.c_str()));
    }
    const auto respellEntity = [&](ACAD_ENTITY& entity) {
        if (entity.GetType() == kAcadText) {
            std::string& style = static_cast<ACAD_TEXT&>(entity).style;
            respell(style, drawing.styles, drawing.FindStyleIndexAnyCase(style.c_str()));
        } else if (entity.GetType() == kAcadDimension) {
            std::string& style = static_cast<ACAD_DIMENSION&>(entity).dimStyle;
            respell(style, drawing.dimStyles, drawing.FindDimStyleIndexAnyCase(style.c_str()));
        }
    };
    for (const auto& block : drawing.blocks)
        for (const auto& entity : block->entities) respellEntity(*entity);
    for (const auto& entity : drawing.entities) respellEntity(*entity);
}

// The values of the first pairs of the groups `codes` in the record that
// starts at the reader's position, up to the next "  0" pair; empty for a
// group the record does not give. The reader is left where it was.
template <std::size_t N>
std::array<std::string, N> recordGroupValues(DxfReader& in, const std::array<int32_t, N>& codes) {
    const std::size_t start = in.Tell();
    int32_t pairCode = kDxfNoCode;
    std::string_view value;
    std::array<std::string, N> found;
    std::array<bool, N> seen{};
    for (bool first = true; in.ReadPair(pairCode, value); first = false) {
        if (pairCode == 0 && !first) break;
        for (std::size_t i = 0; i < N; ++i)
            if (pairCode == codes[i] && !seen[i]) {
                found[i] = value;
                seen[i] = true;
            }
    }
    in.Seek(start);
    return found;
}

// A handle of a file (up to 16 hexadecimal digits, in either case); none
// for a text that is no handle and for 0, which names no record.
std::optional<uint64_t> handleValue(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.empty() || text.size() > 16) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

// The handle (group 5) and name (group 2) of each BLOCK_RECORD of the
// TABLES section the reader stands at, up to its ENDSEC; the reader is left
// where it was. A block record's name is the name of its block.
std::vector<std::pair<uint64_t, std::string>> blockRecordNames(DxfReader& in) {
    const std::size_t start = in.Tell();
    std::vector<std::pair<uint64_t, std::string>> records;
    int32_t code = kDxfNoCode;
    std::string_view value;
    while (in.ReadPair(code, value)) {
        if (code != 0) continue;
        if (value == "ENDSEC") break;
        if (value != "BLOCK_RECORD") continue;
        const auto [handle, name] = recordGroupValues(in, std::array<int32_t, 2>{5, 2});
        if (const std::optional<uint64_t> number = handleValue(handle); number && !name.empty())
            records.emplace_back(*number, name);
    }
    in.Seek(start);
    return records;
}

// R2000 and later files name a dimension style's text style by the handle
// of its STYLE record (group 340) and its arrow blocks by the handles of
// their block records (342 DIMBLK, 343 DIMBLK1, 344 DIMBLK2). Each
// dimension style that gives the handle of such a record of the file takes
// that record's name; one that gives none (R12 files, or a writer that
// leaves the default out) or a handle no record has keeps STANDARD as its
// text style (looked up whatever the case of its letters) and the arrow
// names of groups 5, 6 and 7 (none: the filled arrow). The first record of
// a handle answers. An arrow named without the leading underscore of the
// block that draws it ("ARCHTICK" for the block "_ARCHTICK", as R12 files
// give the built-in arrows) takes that block's name when no block has the
// name itself.
void nameDimensionStyleReferences(DXF& drawing, const std::vector<std::string>& styleHandles,
                                  const std::vector<std::array<std::string, 4>>& dimStyleHandles,
                                  const std::vector<std::pair<uint64_t, std::string>>& blockRecords) {
    // The names by handle, the first record of a handle kept.
    std::unordered_map<uint64_t, std::string> styleNames, blockNames;
    const int styles = std::min({int(drawing.Num_Style), int(drawing.styles.size()), int(styleHandles.size())});
    for (int k = 0; k < styles; ++k)
        if (const std::optional<uint64_t> handle = handleValue(styleHandles[std::size_t(k)]))
            styleNames.emplace(*handle, drawing.styles[std::size_t(k)].name);
    for (const auto& [handle, name] : blockRecords) blockNames.emplace(handle, name);
    const auto nameOf = [](const std::unordered_map<uint64_t, std::string>& names,
                           const std::string& handle) -> const std::string* {
        const std::optional<uint64_t> wanted = handleValue(handle);
        if (!wanted) return nullptr;
        const auto found = names.find(*wanted);
        return found != names.end() ? &found->second : nullptr;
    };

    const int dimStyles = std::min(int(drawing.Num_DimStyle), int(drawing.dimStyles.size()));
    for (int i = 0; i < dimStyles; ++i) {
        ACAD_DIMSTYLE& record = drawing.dimStyles[std::size_t(i)];
        std::string* arrows[3] = {&record.DIMBLK, &record.DIMBLK1, &record.DIMBLK2};
        if (std::size_t(i) < dimStyleHandles.size()) {
            const auto& handles = dimStyleHandles[std::size_t(i)];
            if (const std::string* name = nameOf(styleNames, handles[0])) record.DIMTXSTY = *name;
            for (std::size_t a = 0; a < 3; ++a)
                if (const std::string* name = nameOf(blockNames, handles[a + 1])) SetDxfField(*arrows[a], *name);
        }
        for (std::string* arrow : arrows) {
            if (arrow->empty() || drawing.FindBlockAnyCase(arrow->c_str()) != nullptr) continue;
            if (const ACAD_BLOCK* block = drawing.FindBlockAnyCase(("_" + *arrow).c_str())) *arrow = block->name;
        }
    }
}

// The largest number n of the drawing's blocks named "*D<n>" (in either
// case), as dimension blocks are named; 0 when there is none. Numbers
// beyond a billion are no count a drawing reaches and are passed over, so
// that the counter cannot run past its range.
int32_t lastDimensionBlockNumber(const DXF& drawing) {
    constexpr int32_t kLargest = 1000000000;
    int32_t last = 0;
    for (const auto& block : drawing.blocks) {
        const std::string& name = block->name;
        if (name.size() < 3 || name[0] != '*' || (name[1] != 'D' && name[1] != 'd')) continue;
        int32_t number = 0;
        const auto [end, error] = std::from_chars(name.data() + 2, name.data() + name.size(), number);
        if (error != std::errc() || end != name.data() + name.size() || number > kLargest) continue;
        last = std::max(last, number);
    }
    return last;
}

// What a read replaces in a drawing. It is set aside while a file is read,
// so that a refused file leaves the drawing as it was, and dropped after a
// whole read.
struct DrawingContent {
    int32_t state = -1;
    int32_t maxLType = 0, maxLayer = 0, maxStyle = 0, maxDimStyle = 0;
    int32_t numLType = 0, numLayer = 0, numStyle = 0, numDimStyle = 0;
    std::vector<ACAD_LTYPE> ltypes;
    std::vector<ACAD_LAYER> layers;
    std::vector<ACAD_STYLE> styles;
    std::vector<ACAD_DIMSTYLE> dimStyles;
    std::vector<std::unique_ptr<ACAD_BLOCK>> blocks;
    std::vector<std::unique_ptr<ACAD_ENTITY>> entities;
    std::unique_ptr<CRkQuadTree> quadTree;
    double ltScale = 1.0;
    DxfSkippedEntities skippedEntities;

    // Moves the content out of `drawing`; the capacities stay in it too, so
    // a new drawing gets tables of the same size. Records and entities keep
    // their addresses (and so their owner and the quad-tree's filing).
    static DrawingContent TakeFrom(DXF& drawing) {
        DrawingContent c;
        c.state = drawing.state;
        c.maxLType = drawing.Max_LType;
        c.maxLayer = drawing.Max_Layer;
        c.maxStyle = drawing.Max_Style;
        c.maxDimStyle = drawing.Max_DimStyle;
        c.numLType = drawing.Num_LType;
        c.numLayer = drawing.Num_Layer;
        c.numStyle = drawing.Num_Style;
        c.numDimStyle = drawing.Num_DimStyle;
        c.ltypes = std::move(drawing.ltypes);
        c.layers = std::move(drawing.layers);
        c.styles = std::move(drawing.styles);
        c.dimStyles = std::move(drawing.dimStyles);
        c.quadTree = std::move(drawing.quadTree);
        c.blocks = std::move(drawing.blocks);
        c.entities = std::move(drawing.entities);
        c.ltScale = drawing.ltScale;
        c.skippedEntities = std::move(drawing.skippedEntities);
        return c;
    }

    // Puts the content back into `drawing`, dropping what it holds now.
    void PutBack(DXF& drawing) {
        drawing.Clear();
        drawing.state = state;
        drawing.Max_LType = maxLType;
        drawing.Max_Layer = maxLayer;
        drawing.Max_Style = maxStyle;
        drawing.Max_DimStyle = maxDimStyle;
        drawing.Num_LType = numLType;
        drawing.Num_Layer = numLayer;
        drawing.Num_Style = numStyle;
        drawing.Num_DimStyle = numDimStyle;
        drawing.ltypes = std::move(ltypes);
        drawing.layers = std::move(layers);
        drawing.styles = std::move(styles);
        drawing.dimStyles = std::move(dimStyles);
        drawing.entities = std::move(entities);
        drawing.blocks = std::move(blocks);
        drawing.quadTree = std::move(quadTree);
        drawing.ltScale = ltScale;
        drawing.skippedEntities = std::move(skippedEntities);
    }
};

}  // namespace

ACAD_ENTITY* DXF::WorkingEntity(int typeCode) { return WorkingEntityOf(*this, typeCode); }

int DXF::ReadDxfFile(const char* path) {
    if (path == nullptr) return 0;
    std::unique_ptr<DxfReader> in = DxfReader::Open(path);
    if (!in) return 0;
    return ReadDxfStream(in.get());
}

int DXF::ReadDxfStream(DxfReader* in) {
    if (in == nullptr || inMemory == 0) return 0;
    // A file whose texts are UTF-8 or of another code page is read from its
    // GBK form, and so is one that gives characters as \U+ escapes.
    std::unique_ptr<DxfReader> gbkForm;
    std::optional<std::string> gbk = gbkTextOfDxf(*in);
    if (std::optional<std::string> decoded = withUnicodeEscapesDecoded(gbk ? std::string_view(*gbk) : in->Text()))
        gbk = std::move(decoded);
    if (gbk) {
        gbkForm = std::make_unique<DxfReader>(std::move(*gbk));
        in = gbkForm.get();
    }
    // A text that breaks off or whose sections do not close is refused
    // before the drawing is touched.
    if (const std::string problem = dxfFrameProblem(*in); !problem.empty()) {
        ShowPrompt(301, problem.c_str());
        return 0;
    }
    // The drawing's content waits aside until the file has been read whole;
    // a failed read puts it back.
    DrawingContent previous = DrawingContent::TakeFrom(*this);
    if (ReadWholeDxf(in) == 1) return 1;
    previous.PutBack(*this);
    return 0;
}

int DXF::ReadWholeDxf(DxfReader* in) {
    ResetDxf();
    if (state != 0) return 0;  // the tables could not be allocated
    // Whatever the drawing held is discarded, $LTSCALE included.
    ltScale = 1.0;
    m_reader = in;
    m_sectionHeads.fill(kHeadUnknown);
    skippedEntities.clear();
    m_styleHandlesRead.clear();
    m_dimStyleHandlesRead.clear();
    state = 1;

    ReadHeader();
    // Every section of a DXF file may be left out: a file without TABLES
    // section has empty tables. One whose TABLES section breaks off is not
    // read.
    if (SeekTables() == 0) {
        Num_LType = Num_Layer = Num_Style = Num_DimStyle = 0;
    } else if (ReadTables() == 0) {
        ShowPrompt(301, "读入表段时错误");
        EndReading();
        return 0;
    }
    std::vector<std::pair<uint64_t, std::string>> blockRecords;
    if (SeekTables() == 1) blockRecords = blockRecordNames(*m_reader);
    m_blockUnreadable = false;
    if (SeekBlocks() == 1) {
        while (ReadNextBlock() == 1) {
            auto block = std::make_unique<ACAD_BLOCK>();
            block->CopyFrom(curBlock);
            for (auto& entity : block->entities)
                if (entity->GetType() == kAcadText) {
                    takeStyleWidthFactor(*this, static_cast<ACAD_TEXT&>(*entity));
                    placeJustifiedText(*this, static_cast<ACAD_TEXT&>(*entity));
                }
            blocks.push_back(std::move(block));
            // What the layouts' own blocks hold is no part of the model.
            if (!isPaperSpaceBlock(curBlock.name)) addSkipped(skippedEntities, curBlock.skippedEntities);
        }
    }
    // A block with an entity that cannot be read would be drawn in part
    // wherever it is placed: the file is refused.
    if (m_blockUnreadable) {
        ShowPrompt(301, "DXF文件已损坏：读入实体时错误 !");
        EndReading();
        return 0;
    }
    // The blocks are read: the dimension styles' arrow blocks can be named.
    nameDimensionStyleReferences(*this, m_styleHandlesRead, m_dimStyleHandlesRead, blockRecords);
    m_styleHandlesRead = {};
    m_dimStyleHandlesRead = {};
    if (SeekEntities() == 0) {
        ShowPrompt(301, "找不到实体段的开始标志 !");
        EndReading();
        return 0;
    }
    for (;;) {
        const int type = ReadNextEntity();
        if (type == ACAD_BLOCK::kReadEnd) break;
        // An entity that cannot be read would leave the rest of the drawing
        // out: the file is refused rather than shown in part.
        if (type == ACAD_BLOCK::kReadFailed) {
            ShowPrompt(301, "DXF文件已损坏：读入实体时错误 !");
            EndReading();
            return 0;
        }
        ACAD_ENTITY* working = WorkingEntity(type);
        if (working == nullptr) continue;
        if (type == kAcadText && isBlankText(curText.text)) continue;
        AppendReadEntity(entities, type, *working);
    }
    EndReading();
    // References that expand to more entities than any drawing holds are
    // damage, as arrays of that many copies are: the file is refused.
    if (expandedEntityCount(*this, kDxfMaxExpandedEntities) > kDxfMaxExpandedEntities) {
        ShowPrompt(301, "DXF文件已损坏：块参照展开后的实体过多 !");
        return 0;
    }
    addRecordsEntitiesUse(*this);
    spellStyleNamesAsTheirRecords(*this);
    // The dimensions added from now on get blocks of new names: a file's
    // own dimension blocks ("*D1", "*D2", ...) keep theirs, which the
    // counter would otherwise give again, so that a new dimension drew the
    // file's block of that name.
    dimBlockCount = std::max(dimBlockCount, lastDimensionBlockNumber(*this));
    // What was left out is said once, so that a drawing read in part is not
    // taken for the whole file.
    if (!skippedEntities.empty()) ShowPrompt(301, skippedEntitiesText(skippedEntities).c_str());
    return 1;
}

void DXF::EndReading() {
    m_reader = nullptr;
    valueLine = {};
}

int DXF::SeekSection(std::size_t section) {
    if (state != 1 || m_reader == nullptr || section >= m_sectionHeads.size()) return 0;
    // Each search answers the first head from the top of the text; it is
    // made once per read.
    std::size_t& head = m_sectionHeads[section];
    if (head == kHeadUnknown) head = m_reader->FindSectionHead(kSectionNames[section]);
    if (head == DxfReader::kNotFound) return 0;
    m_reader->Seek(head);
    return 1;
}

int DXF::SeekHeader() { return SeekSection(0); }
int DXF::SeekTables() { return SeekSection(1); }
int DXF::SeekBlocks() { return SeekSection(2); }
int DXF::SeekEntities() { return SeekSection(3); }

int DXF::ReadHeader() {
    if (SeekHeader() == 0) return 0;
    while (m_reader->ReadPair(codeLine, valueLine)) {
        if (codeLine == 0 && valueLine == "ENDSEC") break;
        if (codeLine == 9 && valueLine == "$LTSCALE") {
            if (m_reader->ReadPair(codeLine, valueLine) && codeLine == 40) ltScale = DxfReal(valueLine);
            break;
        }
    }
    return 1;
}

int DXF::ReadTables() {
    if (SeekTables() == 0) return 0;
    const std::size_t start = m_reader->Tell();

    // Counting pass.
    Num_LType = Num_Layer = Num_Style = Num_DimStyle = 0;
    while (m_reader->ReadPair(codeLine, valueLine)) {
        if (codeLine != 0) continue;
        if (valueLine == "ENDSEC") break;
        if (valueLine == "LTYPE")
            ++Num_LType;
        else if (valueLine == "LAYER")
            ++Num_Layer;
        else if (valueLine == "STYLE")
            ++Num_Style;
        else if (valueLine == "DIMSTYLE")
            ++Num_DimStyle;
    }

    m_reader->Seek(start);
    while (m_reader->ReadPair(codeLine, valueLine)) {
        if (codeLine != 0) continue;
        if (valueLine == "ENDSEC") return 1;
        if (valueLine == "TABLE" && ReadTable() < 0) return 0;
    }
    return 0;
}

template <class Record>
int DXF::ReadTableRecords(std::vector<Record>& records, int32_t& count, int32_t& capacity, const char* recordName,
                          const char* countError, bool countedLoop) {
    if (count < 1 || count > kMaxTableRecords) {
        ShowPrompt(301, countError);
        // The table is not read and holds no records.
        count = 0;
        return 0;
    }
    if (count > capacity) {
        try {
            records = std::vector<Record>(std::size_t(count));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        capacity = count;
    }
    for (Record& record : records) record.owner = this;
    if constexpr (std::is_same_v<Record, ACAD_STYLE>) m_styleHandlesRead.assign(std::size_t(count), {});
    if constexpr (std::is_same_v<Record, ACAD_DIMSTYLE>) m_dimStyleHandlesRead.assign(std::size_t(count), {});

    DxfReader& in = *m_reader;
    if (countedLoop) {
        for (int32_t i = 0; i < count; ++i) {
            for (;;) {
                const std::size_t mark = in.Tell();
                if (!in.ReadPair(codeLine, valueLine)) break;
                if (codeLine != 0) continue;
                if (valueLine == recordName) {
                    in.Seek(mark);
                    records[std::size_t(i)].ReadDxf(in);
                    break;
                }
                if (IsDxfKeyword(valueLine)) break;
            }
        }
        return 1;
    }
    int32_t k = 0;
    for (;;) {
        const std::size_t mark = in.Tell();
        if (!in.ReadPair(codeLine, valueLine)) return 1;
        if (codeLine != 0) continue;
        if (valueLine == "ENDTAB") return 1;
        if (valueLine == recordName && k < count) {
            in.Seek(mark);
            if constexpr (std::is_same_v<Record, ACAD_STYLE>)
                m_styleHandlesRead[std::size_t(k)] = recordGroupValues(in, std::array<int32_t, 1>{5})[0];
            if constexpr (std::is_same_v<Record, ACAD_DIMSTYLE>) {
                m_dimStyleHandlesRead[std::size_t(k)] =
                    recordGroupValues(in, std::array<int32_t, 4>{340, 342, 343, 344});
                // A variable whose group the record leaves out has the
                // value DXF gives it, not the default of this program's
                // own styles.
                records[std::size_t(k)].TakeDxfDefaults();
            }
            records[std::size_t(k)].ReadDxf(in);
            ++k;
        }
    }
}

int DXF::ReadTable() {
    if (state != 1 || m_reader == nullptr) return 0;
    int result = 0;
    while (m_reader->ReadPair(codeLine, valueLine)) {
        if (codeLine == 0 && valueLine == "ENDTAB") return 0;
        if (codeLine != 2) continue;
        if (valueLine == "LTYPE") {
            result = ReadTableRecords(ltypes, Num_LType, Max_LType, "LTYPE", "Num_LType Error !", true);
            if (result < 0) ShowPrompt(301, "Out of Memery When Read LType!");
        } else if (valueLine == "LAYER") {
            result = ReadTableRecords(layers, Num_Layer, Max_Layer, "LAYER", "Num_Layer Error !", true);
            if (result < 0) ShowPrompt(301, "Out of Memery When Read Layer!");
        } else if (valueLine == "STYLE") {
            result = ReadTableRecords(styles, Num_Style, Max_Style, "STYLE", "Num_Style Error !", false);
            if (result < 0) ShowPrompt(301, "Out of Memery When Read Style!");
        } else if (valueLine == "DIMSTYLE") {
            result = ReadTableRecords(dimStyles, Num_DimStyle, Max_DimStyle, "DIMSTYLE", "Num_DimStyle Error !",
                                      false);
            if (result < 0) ShowPrompt(301, "Out of Memery When Read DimStyle!");
        } else {
            continue;
        }
        // A table whose records were read ends the search; a table with a
        // bad count is passed over up to its ENDTAB.
        if (result != 0) return result;
    }
    return 0;
}

int DXF::ReadNextBlock() {
    if (state != 1 || m_reader == nullptr) return 0;
    DxfReader& in = *m_reader;
    for (;;) {
        const std::size_t mark = in.Tell();
        if (!in.ReadPair(codeLine, valueLine)) return 0;
        if (codeLine != 0) continue;
        if (valueLine == "ENDSEC" || valueLine == "EOF" || valueLine == "ENDBLK") return 0;
        if (valueLine == "BLOCK") {
            in.Seek(mark);
            m_blockUnreadable = curBlock.ReadDxf(in) != 1;
            return m_blockUnreadable ? 0 : 1;
        }
    }
}

int DXF::ReadNextEntity() {
    if (state != 1 || m_reader == nullptr) return ACAD_BLOCK::kReadFailed;
    int type = ACAD_BLOCK::kReadEnd;
    for (;;) {
        std::size_t recordStart = 0;
        type = ReadNextKnownEntity(
            *m_reader, codeLine, valueLine, false, &skippedEntities,
            [this](int kind) {
                if (kind == kAcadText) curText.widthFactorRead = 0;
                return WorkingEntity(kind);
            },
            &recordStart);
        if (type == ACAD_BLOCK::kReadFailed || type == ACAD_BLOCK::kReadEnd) break;
        // The ENTITIES section of other programs' files holds the entities
        // of the paper space too (group 67 = 1): a sheet's frame and title
        // block in sheet units, no part of the drawing's model. They are
        // passed over and counted.
        const std::size_t paperSpace = m_reader->LastPaperSpacePair();
        if (paperSpace == DxfReader::kNotFound || paperSpace <= recordStart || paperSpace > m_reader->Tell()) break;
        CountSkippedRecord(&skippedEntities, kPaperSpaceKind);
    }
    if (type == kAcadText) {
        takeStyleWidthFactor(*this, curText);
        placeJustifiedText(*this, curText);
    }
    return type;
}

}  // namespace drawing
