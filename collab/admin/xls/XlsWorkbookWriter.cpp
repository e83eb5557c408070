/*
 * Builds a BIFF8 workbook in memory and wraps it in a compound file. AppendRow and SetCell store
 * values as cells of a sheet, with dates and times already turned into serial numbers.
 * WorkbookStream walks the sheets in the order of m_order and gathers their texts in one shared
 * table as it goes, so that table and the sheet offsets can be written only after the cells.
 * FileBytes passes the stream to CompoundFile, which lays out the sectors, and Save writes the
 * result to disk. Building the bytes changes no sheet, so cells may be added afterwards and the
 * bytes built again.
 */
#include "collab/admin/xls/XlsWorkbookWriter.h"

#include "platform/os/CivilDate.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace {

// Record types of BIFF8.
constexpr uint16_t kRecBof = 0x0809;
constexpr uint16_t kRecEof = 0x000A;
constexpr uint16_t kRecCodepage = 0x0042;
constexpr uint16_t kRecWindow1 = 0x003D;
constexpr uint16_t kRecFont = 0x0031;
constexpr uint16_t kRecXf = 0x00E0;
constexpr uint16_t kRecStyle = 0x0293;
constexpr uint16_t kRecBoundSheet = 0x0085;
constexpr uint16_t kRecSst = 0x00FC;
constexpr uint16_t kRecContinue = 0x003C;
constexpr uint16_t kRecDimensions = 0x0200;
constexpr uint16_t kRecWindow2 = 0x023E;
constexpr uint16_t kRecLabelSst = 0x00FD;
constexpr uint16_t kRecNumber = 0x0203;
// The most data bytes of one record.
constexpr std::size_t kMaxRecordData = 8224;
// The cell formats after the 15 style formats: general (texts and numbers),
// then dates, dates with times and times in the built-in number formats 14,
// 22 and 21.
constexpr uint16_t kCellXf = 15;
constexpr uint16_t kDateXf = 16;
constexpr uint16_t kDateTimeXf = 17;
constexpr uint16_t kTimeXf = 18;
// Entry i becomes cell format 15 + i, since WorkbookStream writes these right after the 15 style
// formats. The order must match kCellXf to kTimeXf: 21 stands fourth and so is reached as kTimeXf,
// 18.
constexpr uint16_t kCellFormats[] = {0, 14, 22, 21};

// Compound-file constants.
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kIdsPerSector = kSectorBytes / 4;
constexpr uint32_t kHeaderDifatIds = 109;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

// Collects bytes with the low byte first, whatever the order of the host. Calls chain, and their
// order is the field order in the file.
class ByteSink {
public:
    ByteSink& U8(uint32_t v) {
        m_bytes.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    // Bits above the low 16 are dropped, as U8 masks each byte: 0x12345 gives the bytes 45 23.
    ByteSink& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    ByteSink& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // Copies the bits of the double rather than converting its value, then writes the low half
    // first: 1.0 ends in the bytes F0 3F.
    ByteSink& F64(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
    }
    ByteSink& Bytes(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    ByteSink& Zeros(std::size_t count) {
        m_bytes.append(count, '\0');
        return *this;
    }
    const std::string& Str() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

// The size field has 16 bits and nothing is split here, so the caller keeps `data` within
// kMaxRecordData. SstRecords, whose data grows with the texts, does its own splitting.
void AppendRecord(std::string& out, uint16_t type, const std::string& data) {
    ByteSink header;
    header.U16(type).U16(static_cast<uint32_t>(data.size()));
    out += header.Str();
    out += data;
}

// One wide character makes the whole text two-byte: "é" (U+00E9) fits, while a single "€" (U+20AC)
// does not.
bool FitsOneByte(const std::u16string& text) {
    for (char16_t c : text)
        if (c > 0xFF) return false;
    return true;
}

// The characters of a text after its option byte: one byte each when every
// character fits, else UTF-16LE.
std::string CharBytes(const std::u16string& text, bool compressed) {
    // `compressed` may be true only for a text that passed FitsOneByte, or for a part of one;
    // otherwise U8 would cut off the high bytes.
    ByteSink sink;
    for (char16_t c : text) compressed ? sink.U8(c) : sink.U16(c);
    return sink.Str();
}

// A text with an 8-bit character count (ShortXLUnicodeString).
std::string UnicodeString8(const std::u16string& text) {
    // The count is a single byte, so a longer text would record a wrong length. WorkbookStream
    // passes sheet names of at most 31 characters.
    const bool compressed = FitsOneByte(text);
    ByteSink sink;
    sink.U8(static_cast<uint32_t>(text.size())).U8(compressed ? 0 : 1).Bytes(CharBytes(text, compressed));
    return sink.Str();
}

// Each substream opens with this record: WorkbookStream passes 0x0005 for the workbook globals and
// 0x0010 for a worksheet.
std::string BofData(uint16_t substreamType) {
    ByteSink sink;
    sink.U16(0x0600).U16(substreamType).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06);
    return sink.Str();
}

std::string FontData() {
    ByteSink sink;
    sink.U16(200).U16(0).U16(0x7FFF).U16(400).U16(0).U8(0).U8(0).U8(0).U8(0).Bytes(UnicodeString8(u"Arial"));
    return sink.Str();
}

// A style format, or a cell format with the number format `format` (which
// then differs from its style's).
std::string XfData(bool style, uint16_t format = 0) {
    ByteSink sink;
    // The flag is set just for a format other than general; without it a reader may take the
    // number format from the style and show a date as a plain number.
    const uint32_t used = format != 0 ? 0x04 : 0;
    sink.U16(0).U16(format).U16(style ? 0xFFF5 : 0x0001).U8(0x20).U8(0).U8(0).U8(used).U32(0).U32(0).U16(0x20C0);
    return sink.Str();
}

// The shared strings and the cells that refer to them.
struct SharedStrings {
    std::vector<std::u16string> unique;
    std::unordered_map<std::u16string, uint32_t> index;
    uint32_t references = 0;

    // Gives the position of a text in the table, adding it when new. emplace leaves a known text's
    // entry alone, so "a", "b", "a" give 0, 1, 0, with 3 references and 2 unique texts.
    uint32_t Add(const std::u16string& text) {
        ++references;
        const auto [it, added] = index.emplace(text, static_cast<uint32_t>(unique.size()));
        if (added) unique.push_back(text);
        return it->second;
    }
};

// The SST record and its CONTINUE records. A text starts in a record that
// has room for its header and first character; one that does not fit the
// rest of the record goes on in the next, which starts with the text's
// option byte again.
std::string SstRecords(const SharedStrings& strings) {
    std::string out;
    ByteSink first;
    first.U32(strings.references).U32(static_cast<uint32_t>(strings.unique.size()));
    std::string data = first.Str();
    uint16_t type = kRecSst;
    // Closes the record being filled. The first one goes out as SST and those after it as
    // CONTINUE, so `type` changes for good after the first call.
    const auto flush = [&] {
        AppendRecord(out, type, data);
        data.clear();
        type = kRecContinue;
    };
    for (const std::u16string& text : strings.unique) {
        const bool compressed = FitsOneByte(text);
        const std::size_t unit = compressed ? 1 : 2;
        // 3 bytes hold the character count and the option byte. Starting a new record here keeps
        // that header whole and together with at least one character.
        if (data.size() + 3 + unit > kMaxRecordData) flush();
        data += ByteSink().U16(static_cast<uint32_t>(text.size())).U8(compressed ? 0 : 1).Str();
        std::size_t done = 0;
        while (done < text.size()) {
            // Division rounds down, so a two-byte character is never split between records. A
            // one-byte text of 9000 characters that comes first finds 8224 - 11 = 8213 bytes of
            // room; the other 787 go into a CONTINUE record after its option byte.
            const std::size_t room = (kMaxRecordData - data.size()) / unit;
            const std::size_t count = std::min(room, text.size() - done);
            data += CharBytes(text.substr(done, count), compressed);
            done += count;
            if (done < text.size()) {
                flush();
                data += static_cast<char>(compressed ? 0 : 1);
            }
        }
    }
    // The last record is still open at this point. With no texts at all, this writes an SST record
    // that holds just the two zero counts.
    AppendRecord(out, type, data);
    return out;
}

// Reads `count` digits of `text` at `at`; false when they are not there.
bool Digits(const std::string& text, std::size_t at, std::size_t count, unsigned& value) {
    // The length is tested before any character is read, so callers can try a position past the
    // end of a short text. After false, `value` may hold part of a number and is not to be used.
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

// The number of days since 1899-12-30 that a date ("YYYY-MM-DD") stands for
// in the 1900 date system, whose day 60 is the 29th of February 1900 that
// never was; nullopt for a text that is no such date or lies before 1900.
std::optional<double> DateSerial(const std::string& text) {
    unsigned year = 0, month = 0, day = 0;
    if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || month < 1 || month > 12 || day < 1 || day > 31 || year < 1900)
        return std::nullopt;
    int64_t serial = platform::daysFromCivil(year, month, day) - platform::daysFromCivil(1899, 12, 30);
    // Days before the phantom 29th of February move down by one: 1900-01-01 is 2 days after
    // 1899-12-30 and becomes 1, 1900-02-28 becomes 59, and 1900-03-01 stays 61.
    if (serial < 61) --serial;
    return static_cast<double>(serial);
}

// The fraction of a day that a time ("HH:MM:SS") stands for.
std::optional<double> TimeFraction(const std::string& text) {
    unsigned hours = 0, minutes = 0, seconds = 0;
    if (text.size() != 8 || !Digits(text, 0, 2, hours) || text[2] != ':' || !Digits(text, 3, 2, minutes) ||
        text[5] != ':' || !Digits(text, 6, 2, seconds) || hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    // The result is at least 0 and below 1, so it can be added to a date's whole number without
    // changing the day: 18:00:00 gives 64800 / 86400 = 0.75.
    return (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

// The serial number of a date, date-and-time or time cell; nullopt when its
// text is none of them.
std::optional<double> SerialOf(XlsCell::Kind kind, const std::string& text) {
    switch (kind) {
        case XlsCell::Kind::Date: return DateSerial(text);
        case XlsCell::Kind::Time: return TimeFraction(text);
        case XlsCell::Kind::DateTime: {
            // substr accepts a text shorter than 10 characters, and DateSerial then refuses it.
            // Both halves must be valid: "1900-03-01 12:00:00" gives 61 + 0.5 = 61.5.
            const std::optional<double> date = DateSerial(text.substr(0, 10));
            const std::optional<double> time = text.size() == 19 && text[10] == ' ' ? TimeFraction(text.substr(11))
                                                                                    : std::nullopt;
            if (!date || !time) return std::nullopt;
            return *date + *time;
        }
        // Text cells end here too, which is how SetCell comes to store them as texts.
        default: return std::nullopt;
    }
}

std::u16string Utf16OfUtf8(const std::string& text) { return platform::wideToUtf16(platform::utf8ToWide(text)); }

std::u16string CutCell(const std::u16string& text) {
    return text.size() <= XlsWorkbookWriter::kMaxCellChars ? text : text.substr(0, XlsWorkbookWriter::kMaxCellChars);
}

// Rounds up to whole sectors: 4096 bytes take 8 and 4097 take 9.
uint32_t SectorsFor(std::size_t bytes) { return static_cast<uint32_t>((bytes + kSectorBytes - 1) / kSectorBytes); }

// One entry is exactly 128 bytes, so the four that CompoundFile writes fill the single directory
// sector. `name` must leave room for its terminator in the 64-byte field, which means at most 31
// characters.
std::string DirectoryEntry(const std::u16string& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
    ByteSink sink;
    for (char16_t c : name) sink.U16(c);
    sink.Zeros(64 - name.size() * 2);
    // The length is in bytes and counts the terminating zero: "Workbook" gives 18. An unused entry
    // has length 0.
    sink.U16(name.empty() ? 0 : static_cast<uint32_t>((name.size() + 1) * 2));
    sink.U8(type).U8(1);
    sink.U32(kNoStream).U32(kNoStream).U32(child);
    sink.Zeros(16 + 4 + 8 + 8);
    sink.U32(start).U32(size).U32(0);
    return sink.Str();
}

// The workbook stream in a compound file of 512-byte sectors: the stream's
// sectors, one directory sector, the FAT sectors, then the DIFAT sectors
// that list the FAT sectors the header cannot hold.
std::string CompoundFile(std::string stream) {
    // A stream below the cutoff would belong in the mini stream: pad it.
    if (stream.size() < kMiniStreamCutoff) stream.resize(kMiniStreamCutoff, '\0');
    // Taken after the padding to the cutoff but before the padding to a full sector: the directory
    // must not give a size below the cutoff, or readers would look for the data in the mini
    // stream.
    const uint32_t streamSize = static_cast<uint32_t>(stream.size());
    stream.resize(static_cast<std::size_t>(SectorsFor(stream.size())) * kSectorBytes, '\0');
    const uint32_t streamSectors = SectorsFor(stream.size());
    const uint32_t dirSector = streamSectors;
    uint32_t fatSectors = 0;
    uint32_t difatSectors = 0;
    // The FAT also has to cover its own sectors and the DIFAT's, so the counts are worked out
    // again until they stop changing. A stream of 8 sectors needs 1 FAT sector for 9 sectors, and
    // still 1 once that one is counted. A DIFAT sector lists 127 FAT sectors and a link, so the
    // 110th FAT sector calls for the first one.
    for (;;) {
        const uint32_t total = streamSectors + 1 + fatSectors + difatSectors;
        const uint32_t needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
        const uint32_t needDifat =
            needFat > kHeaderDifatIds ? (needFat - kHeaderDifatIds + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const uint32_t firstFat = dirSector + 1;
    const uint32_t firstDifat = firstFat + fatSectors;

    std::vector<uint32_t> fat(static_cast<std::size_t>(fatSectors) * kIdsPerSector, kFreeSect);
    // Each sector of the stream points to the next and the last one ends the chain. Entries past
    // the end of the file keep kFreeSect.
    for (uint32_t i = 0; i < streamSectors; ++i) fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
    fat[dirSector] = kEndOfChain;
    for (uint32_t i = 0; i < fatSectors; ++i) fat[firstFat + i] = kFatSect;
    for (uint32_t i = 0; i < difatSectors; ++i) fat[firstDifat + i] = kDifSect;

    ByteSink file;
    // The header must fill exactly 512 bytes, since sector 0 begins right after it. The fields
    // here and below take 76 bytes and the 109 FAT sector ids the other 436.
    file.U32(0xE011CFD0).U32(0xE11AB1A1).Zeros(16).U16(0x003E).U16(0x0003).U16(0xFFFE).U16(9).U16(6).Zeros(6);
    file.U32(0).U32(fatSectors).U32(dirSector).U32(0).U32(kMiniStreamCutoff).U32(kEndOfChain).U32(0);
    file.U32(difatSectors ? firstDifat : kEndOfChain).U32(difatSectors);
    for (uint32_t i = 0; i < kHeaderDifatIds; ++i) file.U32(i < fatSectors ? firstFat + i : kFreeSect);
    file.Bytes(stream);
    // The root's child is entry 1, the workbook stream, which starts at sector 0. The root itself
    // has no mini stream, hence its end-of-chain start.
    file.Bytes(DirectoryEntry(u"Root Entry", 5, 1, kEndOfChain, 0));
    file.Bytes(DirectoryEntry(u"Workbook", 2, kNoStream, 0, streamSize));
    file.Bytes(DirectoryEntry(u"", 0, kNoStream, 0, 0));
    file.Bytes(DirectoryEntry(u"", 0, kNoStream, 0, 0));
    for (uint32_t id : fat) file.U32(id);
    // The header has listed the first 109 FAT sectors, so the DIFAT goes on from there. `nextFat`
    // runs on across the sectors, and unused places are filled as free.
    uint32_t nextFat = kHeaderDifatIds;
    for (uint32_t d = 0; d < difatSectors; ++d) {
        for (uint32_t i = 0; i < kIdsPerSector - 1; ++i, ++nextFat)
            file.U32(nextFat < fatSectors ? firstFat + nextFat : kFreeSect);
        file.U32(d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }
    return file.Str();
}

}  // namespace

// The rows sheet must be the first in m_sheets, because kRowsSheet is used as its index. Its place
// in the workbook is kept apart, in m_order.
XlsWorkbookWriter::XlsWorkbookWriter(std::u16string sheetName) {
    m_sheets.push_back(Sheet{std::move(sheetName), {}, 0, 0});
    m_order.push_back(kRowsSheet);
}

bool XlsWorkbookWriter::IsValidSheetName(const std::u16string& name) {
    if (name.empty() || name.size() > 31) return false;
    for (char16_t c : name)
        if (c < 0x20 || std::u16string_view(u":\\/?*[]").find(c) != std::u16string_view::npos) return false;
    return true;
}

// A sheet's index stays fixed while its place may shift. Adding A and B before the rows sheet and
// C after it gives indices 1, 2 and 3 and the order 1, 2, 0, 3.
std::size_t XlsWorkbookWriter::AddSheet(std::u16string name, bool beforeRowsSheet) {
    if (name.size() > 31) name.resize(31);
    m_sheets.push_back(Sheet{std::move(name), {}, 0, 0});
    const std::size_t index = m_sheets.size() - 1;
    if (beforeRowsSheet) {
        m_order.insert(std::find(m_order.begin(), m_order.end(), kRowsSheet), index);
    } else {
        m_order.push_back(index);
    }
    return index;
}

// Checks neither bounds nor order; AppendRow and SetCell do so first. The spans are counts, so row
// 65535 gives 65536, which a size_t holds.
void XlsWorkbookWriter::Place(Sheet& sheet, uint32_t row, uint16_t column, XlsCell::Kind kind, std::u16string text,
                              double number) {
    sheet.cells.push_back(PlacedCell{row, column, kind, std::move(text), number});
    sheet.rows = std::max<std::size_t>(sheet.rows, std::size_t{row} + 1);
    sheet.columns = std::max<std::size_t>(sheet.columns, std::size_t{column} + 1);
}

bool XlsWorkbookWriter::AppendRow(const std::vector<std::u16string>& cells) {
    Sheet& sheet = m_sheets[kRowsSheet];
    // Tested before anything is stored, so a refused row leaves the sheet unchanged.
    if (sheet.rows >= kMaxRows || cells.size() > kMaxColumns) return false;
    const auto row = static_cast<uint32_t>(sheet.rows);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (cells[c].empty()) continue;
        Place(sheet, row, static_cast<uint16_t>(c), XlsCell::Kind::Text, CutCell(cells[c]), 0);
    }
    // A row of empty texts places no cell but still takes up a row, and trailing blanks count
    // toward the width. Without this, the next row would land on the same line.
    sheet.rows = std::size_t{row} + 1;
    sheet.columns = std::max(sheet.columns, cells.size());
    return true;
}

bool XlsWorkbookWriter::SetCell(std::size_t index, uint32_t row, uint16_t column, const XlsCell& cell) {
    if (index >= m_sheets.size() || row >= kMaxRows || column >= kMaxColumns) return false;
    Sheet& sheet = m_sheets[index];
    // The order is checked against the last stored cell alone. The same position a second time is
    // refused too, so a cell cannot be overwritten.
    if (!sheet.cells.empty()) {
        const PlacedCell& last = sheet.cells.back();
        if (row < last.row || (row == last.row && column <= last.column)) return false;
    }
    // A blank succeeds but leaves no trace: it neither widens the sheet nor counts as the last
    // cell for the order check.
    if (cell.kind == XlsCell::Kind::Blank) return true;
    if (cell.kind == XlsCell::Kind::Number) {
        Place(sheet, row, column, cell.kind, {}, cell.number);
        return true;
    }
    if (const std::optional<double> serial = SerialOf(cell.kind, cell.text)) {
        Place(sheet, row, column, cell.kind, {}, *serial);
        return true;
    }
    // A text, or a date the format cannot hold, stays as its text.
    std::u16string text = Utf16OfUtf8(cell.text);
    if (text.size() > kMaxTextChars) text.resize(kMaxTextChars);
    if (!text.empty()) Place(sheet, row, column, XlsCell::Kind::Text, std::move(text), 0);
    return true;
}

std::string XlsWorkbookWriter::WorkbookStream() const {
    SharedStrings strings;
    std::vector<std::string> sheetStreams;
    // The tables follow m_order, so `position` is the place in the workbook and also the index
    // into sheetStreams and boundSheetNames.
    for (std::size_t position = 0; position < m_order.size(); ++position) {
        const Sheet& sheet = m_sheets[m_order[position]];
        std::string cells;
        for (const PlacedCell& placed : sheet.cells) {
            ByteSink cell;
            cell.U16(placed.row).U16(placed.column);
            switch (placed.kind) {
                case XlsCell::Kind::Text:
                    cell.U16(kCellXf).U32(strings.Add(placed.text));
                    AppendRecord(cells, kRecLabelSst, cell.Str());
                    // Goes on to the next cell, past the number written below the switch: a text
                    // cell ends with its table index instead.
                    continue;
                case XlsCell::Kind::Date: cell.U16(kDateXf); break;
                case XlsCell::Kind::DateTime: cell.U16(kDateTimeXf); break;
                case XlsCell::Kind::Time: cell.U16(kTimeXf); break;
                default: cell.U16(kCellXf); break;
            }
            cell.F64(placed.number);
            AppendRecord(cells, kRecNumber, cell.Str());
        }
        std::string stream;
        AppendRecord(stream, kRecBof, BofData(0x0010));
        ByteSink dimensions;
        // The ends are exclusive: a sheet whose last cell is in row 9, column 2 (from 0) gives 10
        // and 3.
        dimensions.U32(0).U32(static_cast<uint32_t>(sheet.rows)).U16(0).U16(static_cast<uint32_t>(sheet.columns)).U16(0);
        AppendRecord(stream, kRecDimensions, dimensions.Str());
        // The first sheet is the one shown and selected.
        ByteSink window2;
        window2.U16(position == 0 ? 0x06B6 : 0x00B6).U16(0).U16(0).U32(0x40).U16(0).U16(0).U32(0);
        AppendRecord(stream, kRecWindow2, window2.Str());
        stream += cells;
        AppendRecord(stream, kRecEof, {});
        sheetStreams.push_back(std::move(stream));
    }

    std::string globals;
    AppendRecord(globals, kRecBof, BofData(0x0005));
    AppendRecord(globals, kRecCodepage, ByteSink().U16(1200).Str());
    ByteSink window1;
    window1.U16(0).U16(0).U16(0x3000).U16(0x1E00).U16(0x0038).U16(0).U16(0).U16(1).U16(0x0258);
    AppendRecord(globals, kRecWindow1, window1.Str());
    // Font 4 is never referred to; Excel expects five all the same.
    for (int i = 0; i < 5; ++i) AppendRecord(globals, kRecFont, FontData());
    for (int i = 0; i < kCellXf; ++i) AppendRecord(globals, kRecXf, XfData(true));
    for (const uint16_t format : kCellFormats) AppendRecord(globals, kRecXf, XfData(false, format));
    AppendRecord(globals, kRecStyle, ByteSink().U16(0x8000).U8(0).U8(0xFF).Str());
    std::vector<std::string> boundSheetNames;
    std::size_t boundSheetBytes = 0;
    for (const std::size_t index : m_order) {
        // The constructor takes the rows sheet's name as it is, so the cut to 31 characters is
        // made here.
        boundSheetNames.push_back(UnicodeString8(m_sheets[index].name.substr(0, 31)));
        // The size of one BOUNDSHEET record: 4 bytes of header, 6 of offset and flags, then the
        // name. It must match what the loop below writes, or the offsets go wrong.
        boundSheetBytes += 4 + 6 + boundSheetNames.back().size();
    }
    const std::string sst = SstRecords(strings);
    // Where the first sheet's BOF will stand: after the globals so far, the BOUNDSHEET records,
    // the string table and the 4 bytes of the empty EOF record. Anything more added to the globals
    // must be counted here.
    std::size_t sheetOffset = globals.size() + boundSheetBytes + sst.size() + 4;
    for (std::size_t position = 0; position < m_order.size(); ++position) {
        ByteSink boundSheet;
        boundSheet.U32(static_cast<uint32_t>(sheetOffset)).U16(0).Bytes(boundSheetNames[position]);
        AppendRecord(globals, kRecBoundSheet, boundSheet.Str());
        sheetOffset += sheetStreams[position].size();
    }
    globals += sst;
    AppendRecord(globals, kRecEof, {});
    for (const std::string& stream : sheetStreams) globals += stream;
    return globals;
}

std::string XlsWorkbookWriter::FileBytes() const { return CompoundFile(WorkbookStream()); }

// The complete file is built in memory before the write begins. `error` may be null and is left
// untouched on success.
bool XlsWorkbookWriter::Save(const std::filesystem::path& path, std::string* error) const {
    const auto fail = [error](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    // The workbook is an ordinary document: a replaced one keeps its access
    // rights and group, a new one gets the umask's mode.
    if (!platform::writeFileReplacing(path, FileBytes()))
        return fail("cannot write " + path.string() + ": " + std::strerror(platform::lastFileReplaceError()));
    return true;
}
