#include "platform/os/XlsWorkbookCheck.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kLastRegularSector = 0xFFFFFFFA;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr size_t kDirectoryEntryBytes = 128;
constexpr size_t kMaxRecordBytes = 8224;

// BIFF record types whose contents are checked.
constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kCodePage = 0x0042;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kFormat = 0x041E;
constexpr uint16_t kLabel = 0x0204;
constexpr uint16_t kLabelSst = 0x00FD;
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kDimension = 0x0200;
// Records of formula cells and their results.
constexpr uint16_t kFormula = 0x0006;
constexpr uint16_t kFormulaString = 0x0207;
constexpr uint16_t kSharedFormula = 0x04BC;
constexpr uint16_t kArrayFormula = 0x0221;
constexpr uint16_t kTableFormula = 0x0236;
constexpr uint16_t kCellStyle = 0x00E0;
constexpr uint16_t kDateMode = 0x0022;
constexpr uint16_t kBoolErr = 0x0205;

// The code pages the reader converts from.
constexpr std::array<uint16_t, 36> kKnownCodePages = {
    0x016F, 0x01B5, 0x02D0, 0x02E1, 0x0307, 0x0352, 0x0354, 0x0357, 0x0359, 0x035A, 0x035C, 0x035D,
    0x035E, 0x035F, 0x0360, 0x0361, 0x0362, 0x0365, 0x036A, 0x03A4, 0x03A8, 0x03B5, 0x03B6, 0x04B0,
    0x04E2, 0x04E3, 0x04E4, 0x8001, 0x04E5, 0x04E6, 0x04E7, 0x04E8, 0x04E9, 0x04EA, 0x0551, 0x2710};

uint16_t u16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

uint32_t u32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(u16(bytes, at)) | (static_cast<uint32_t>(u16(bytes, at + 2)) << 16);
}

bool fail(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return false;
}

// The compound file: its sectors and allocation tables.
class CompoundFile {
public:
    explicit CompoundFile(std::string_view bytes) : m_bytes(bytes) {}

    // Reads the header and the allocation table; false with `reason` set.
    bool open(std::string* reason);

    // The sectors of the chain from `start` in `table` (the allocation table
    // or the mini one), which must end, stay below `limit` and not loop.
    std::optional<std::vector<uint32_t>> chain(const std::vector<uint32_t>& table, uint32_t start, size_t limit) const;

    // The bytes of the regular sectors of a chain, cut to `size`.
    std::optional<std::string> read(uint32_t start, uint64_t size) const;
    // The bytes of a stream in the mini stream, cut to `size`.
    std::optional<std::string> readMini(uint32_t start, uint64_t size, std::string* reason) const;

    uint32_t firstDirectorySector() const { return m_firstDirectory; }
    size_t sectorBytes() const { return m_sectorBytes; }
    const std::vector<uint32_t>& table() const { return m_fat; }
    size_t sectorCount() const { return m_sectorCount; }
    bool hasMiniTable() const { return m_miniFatSectors > 0; }
    void setRoot(uint32_t start, uint64_t size) {
        m_rootStart = start;
        m_rootSize = size;
    }

    // The bytes of a regular sector below sectorCount().
    std::string_view sector(uint32_t index) const {
        return m_bytes.substr((static_cast<size_t>(index) + 1) * m_sectorBytes, m_sectorBytes);
    }

private:

    std::string_view m_bytes;
    size_t m_sectorBytes = 512;
    size_t m_sectorCount = 0;
    uint32_t m_firstDirectory = 0;
    uint32_t m_firstMiniFat = kEndOfChain;
    uint32_t m_miniFatSectors = 0;
    uint32_t m_rootStart = kEndOfChain;
    uint64_t m_rootSize = 0;
    std::vector<uint32_t> m_fat;
};

bool CompoundFile::open(std::string* reason) {
    static constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (m_bytes.size() < 512 || m_bytes.substr(0, 8) != std::string_view(kSignature, 8))
        return fail(reason, "not a compound file");
    const uint16_t major = u16(m_bytes, 26);
    const uint16_t shift = u16(m_bytes, 30);
    if (u16(m_bytes, 28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) ||
        u16(m_bytes, 32) != 6 || u32(m_bytes, 56) != kMiniStreamCutoff)
        return fail(reason, "compound file header damaged");
    m_sectorBytes = size_t{1} << shift;
    if (m_bytes.size() < m_sectorBytes) return fail(reason, "compound file header cut short");
    m_sectorCount = m_bytes.size() / m_sectorBytes - 1;
    const uint32_t fatSectors = u32(m_bytes, 44);
    m_firstDirectory = u32(m_bytes, 48);
    m_firstMiniFat = u32(m_bytes, 60);
    m_miniFatSectors = u32(m_bytes, 64);
    uint32_t difat = u32(m_bytes, 68);
    const uint32_t difatSectors = u32(m_bytes, 72);
    if (fatSectors == 0 || fatSectors > m_sectorCount || difatSectors > m_sectorCount || m_miniFatSectors > m_sectorCount)
        return fail(reason, "compound file table sizes out of range");

    // The sectors of the allocation table: 109 in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatSectorList;
    for (uint32_t i = 0; i < 109 && fatSectorList.size() < fatSectors; ++i) fatSectorList.push_back(u32(m_bytes, 76 + 4 * i));
    const size_t perDifat = m_sectorBytes / 4 - 1;
    std::vector<bool> seen(m_sectorCount, false);
    for (uint32_t n = 0; fatSectorList.size() < fatSectors; ++n) {
        if (n >= difatSectors || difat >= m_sectorCount || seen[difat]) return fail(reason, "compound file DIFAT chain damaged");
        seen[difat] = true;
        const std::string_view block = sector(difat);
        for (size_t i = 0; i < perDifat && fatSectorList.size() < fatSectors; ++i) fatSectorList.push_back(u32(block, 4 * i));
        difat = u32(block, 4 * perDifat);
    }
    for (uint32_t index : fatSectorList) {
        if (index >= m_sectorCount) return fail(reason, "compound file allocation table outside the file");
        const std::string_view block = sector(index);
        for (size_t i = 0; i < m_sectorBytes / 4; ++i) m_fat.push_back(u32(block, 4 * i));
    }
    return true;
}

std::optional<std::vector<uint32_t>> CompoundFile::chain(const std::vector<uint32_t>& table, uint32_t start,
                                                         size_t limit) const {
    std::vector<uint32_t> sectors;
    std::vector<bool> seen(std::min(limit, table.size()), false);
    for (uint32_t at = start; at != kEndOfChain; at = table[at]) {
        if (at > kLastRegularSector || at >= seen.size() || seen[at]) return std::nullopt;
        seen[at] = true;
        sectors.push_back(at);
    }
    return sectors;
}

std::optional<std::string> CompoundFile::read(uint32_t start, uint64_t size) const {
    // A stream of no bytes has no sectors; others have just the sectors
    // that hold them.
    const auto sectors = size == 0 ? std::vector<uint32_t>{} : chain(m_fat, start, m_sectorCount);
    if (!sectors || sectors->size() != (size + m_sectorBytes - 1) / m_sectorBytes) return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size));
    for (uint32_t index : *sectors) bytes.append(sector(index));
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

std::optional<std::string> CompoundFile::readMini(uint32_t start, uint64_t size, std::string* reason) const {
    const auto miniFat = chain(m_fat, m_firstMiniFat, m_sectorCount);
    if (!miniFat || miniFat->size() != m_miniFatSectors) {
        fail(reason, "compound file mini table chain damaged");
        return std::nullopt;
    }
    std::vector<uint32_t> miniTable;
    for (uint32_t index : *miniFat) {
        const std::string_view block = sector(index);
        for (size_t i = 0; i < m_sectorBytes / 4; ++i) miniTable.push_back(u32(block, 4 * i));
    }
    const std::optional<std::string> miniStream = m_rootStart == kEndOfChain ? std::string() : read(m_rootStart, m_rootSize);
    if (!miniStream) {
        fail(reason, "compound file mini stream damaged");
        return std::nullopt;
    }
    const auto sectors = size == 0 ? std::vector<uint32_t>{} : chain(miniTable, start, miniStream->size() / 64);
    if (!sectors || sectors->size() != (size + 63) / 64) {
        fail(reason, "workbook stream chain damaged");
        return std::nullopt;
    }
    // The reader takes the workbook's bytes from the start of the mini
    // stream, whatever its chain says: only a workbook stream that lies
    // there, in order, is what it reads.
    for (size_t i = 0; i < sectors->size(); ++i) {
        if ((*sectors)[i] != i) {
            fail(reason, "workbook stream not at the start of the mini stream");
            return std::nullopt;
        }
    }
    std::string bytes;
    for (uint32_t index : *sectors) bytes.append(miniStream->substr(size_t{index} * 64, 64));
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

// A directory entry's name as ASCII (other characters as '?'), or nothing
// when its length does not fit its field.
std::optional<std::string> entryName(std::string_view entry) {
    const uint16_t length = u16(entry, 64);
    if (length > 64 || length % 2 != 0) return std::nullopt;
    std::string name;
    for (size_t i = 0; i + 2 <= length; i += 2) {
        const uint16_t unit = u16(entry, i);
        if (unit == 0) break;
        name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return name;
}

// Finds the workbook stream the way the reader does: in the first directory
// sector, the first entry named "Workbook" or "Book"; "Root Entry" names the
// mini stream. Every entry read before it must have a sound name.
std::optional<std::string> workbookStream(CompoundFile& file, bool& inMiniStream, std::string* reason) {
    const auto directory = file.chain(file.table(), file.firstDirectorySector(), file.sectorCount());
    if (!directory || directory->empty()) {
        fail(reason, "compound file directory chain damaged");
        return std::nullopt;
    }
    const std::string_view first = file.sector(directory->front());
    for (size_t at = 0; at + kDirectoryEntryBytes <= first.size(); at += kDirectoryEntryBytes) {
        const std::string_view entry = first.substr(at, kDirectoryEntryBytes);
        const std::optional<std::string> name = entryName(entry);
        if (!name) {
            fail(reason, "compound file directory entry name damaged");
            return std::nullopt;
        }
        const uint32_t start = u32(entry, 116);
        const uint32_t size = u32(entry, 120);
        if (*name == "Root Entry") file.setRoot(start, size);
        if (*name != "Workbook" && *name != "Book") continue;
        if (size > kMaxXlsWorkbookBytes) {
            fail(reason, "workbook stream too large");
            return std::nullopt;
        }
        // Below the cut-off the stream lies in the mini stream; the reader
        // takes one of just the cut-off from there too when the file has a
        // mini table.
        inMiniStream = size < kMiniStreamCutoff || (size == kMiniStreamCutoff && file.hasMiniTable());
        std::optional<std::string> bytes = inMiniStream ? file.readMini(start, size, reason) : file.read(start, size);
        if (!bytes && reason && reason->empty()) *reason = "workbook stream chain damaged";
        return bytes;
    }
    fail(reason, "no workbook stream");
    return std::nullopt;
}

// The records of a BIFF stream.
struct Record {
    uint16_t type;
    size_t at;  // where its header starts in the stream
    std::string_view data;
};

// A text of a record: `length` characters after a flags byte (BIFF8) at
// `at`, with the rich-text runs and extension block the flags announce.
// True when all of it lies inside `data`.
bool unicodeTextFits(std::string_view data, size_t at, size_t length) {
    if (at + 1 > data.size()) return length == 0 && at == data.size();
    const unsigned char flags = static_cast<unsigned char>(data[at]);
    size_t need = at + 1;
    uint64_t extra = 0;
    if (flags & 0x08) {
        if (need + 2 > data.size()) return false;
        extra += uint64_t{u16(data, need)} * 4;
        need += 2;
    }
    if (flags & 0x04) {
        if (need + 4 > data.size()) return false;
        extra += u32(data, need);
        need += 4;
    }
    return need + length * ((flags & 0x01) ? 2 : 1) + extra <= data.size();
}

// The strings of the shared-string table: each string's header inside one
// record; its characters may go on in the following continuation records,
// each piece starting with a new flags byte; runs and extension blocks may
// run on. False when anything would lie past the last continuation.
bool sharedStringsFit(const std::vector<std::string_view>& pieces, uint32_t& unique) {
    if (pieces.front().size() < 8) return false;
    unique = u32(pieces.front(), 4);
    size_t piece = 0;
    size_t at = 8;
    auto advance = [&](size_t bytes) {
        // Moves on by `bytes` that may run into the next pieces.
        while (piece < pieces.size() && at + bytes > pieces[piece].size()) {
            bytes -= pieces[piece].size() - at;
            ++piece;
            at = 0;
        }
        if (piece >= pieces.size()) return bytes == 0;
        at += bytes;
        return true;
    };
    for (uint32_t i = 0; i < unique; ++i) {
        if (piece < pieces.size() && at == pieces[piece].size()) {
            ++piece;
            at = 0;
        }
        if (piece >= pieces.size()) return false;
        const std::string_view data = pieces[piece];
        if (at + 3 > data.size()) return false;
        size_t chars = u16(data, at);
        unsigned char flags = static_cast<unsigned char>(data[at + 2]);
        at += 3;
        uint64_t extra = 0;
        if (flags & 0x08) {
            if (at + 2 > data.size()) return false;
            extra += uint64_t{u16(data, at)} * 4;
            at += 2;
        }
        if (flags & 0x04) {
            if (at + 4 > data.size()) return false;
            extra += u32(data, at);
            at += 4;
        }
        // The characters, piece by piece.
        while (chars > 0) {
            const size_t width = (flags & 0x01) ? 2 : 1;
            const size_t room = (pieces[piece].size() - at) / width;
            const size_t taken = std::min(chars, room);
            at += taken * width;
            chars -= taken;
            if (chars == 0) break;
            if (at != pieces[piece].size() && width == 2 && pieces[piece].size() - at == 1) return false;
            if (++piece >= pieces.size() || pieces[piece].empty()) return false;
            flags = static_cast<unsigned char>(pieces[piece][0]);
            at = 1;
        }
        if (extra > kMaxXlsWorkbookBytes || !advance(static_cast<size_t>(extra))) return false;
    }
    return true;
}

// The dimension records as the reader takes them. A sheet's substream runs
// from a BOF that follows an EOF to the next such BOF (a BOF inside a sheet
// starts no other); the reader gives it to the sheet whose sheet record
// names that BOF's place, and sizes the sheet's cells at each dimension
// record in it, with the last row and column read from the record (from the
// record before when they are missing). At a second one it sets the new size
// before it allocates, so when that allocation is refused it keeps the old
// cells under the new size and frees past them; when it is not, the cells
// read before are dropped. A sheet with no dimension record (or no
// substream) is sized after the whole stream, but the cells are allocated
// for the sheet read last instead: when that sheet had its own size, its
// cells are dropped. False with `reason` when any of that would happen.
bool sheetDimensionsFit(const std::vector<Record>& records, bool biff8, std::string* reason) {
    std::vector<size_t> sheetStarts;
    for (const Record& record : records)
        if (record.type == kBoundSheet && record.data.size() >= 4) sheetStarts.push_back(u32(record.data, 0));
    std::vector<bool> sized(sheetStarts.size(), false);
    std::optional<size_t> sheet;  // the sheet of the current substream, if any
    bool afterEof = false;
    int dimensions = 0;
    for (const Record& record : records) {
        switch (record.type) {
        case kBof:
            if (afterEof) {
                const auto found = std::find(sheetStarts.begin(), sheetStarts.end(), record.at);
                sheet = found == sheetStarts.end() ? std::nullopt : std::optional<size_t>(found - sheetStarts.begin());
                dimensions = 0;
            }
            afterEof = false;
            break;
        case kEof: afterEof = true; break;
        case kDimension:
            if (record.data.size() < (biff8 ? 12u : 8u)) return fail(reason, "dimension record too short");
            if (++dimensions > 1) return fail(reason, "sheet with more than one dimension record");
            if (sheet) sized[*sheet] = true;
            break;
        default: break;
        }
    }
    if (sheet && sized[*sheet] && std::find(sized.begin(), sized.end(), false) != sized.end())
        return fail(reason, "sheet without a dimension record before the last sheet");
    return true;
}

// The records of the workbook stream, walked as the reader walks them: from
// the mini stream to its stated size, from regular sectors up to a record of
// type 0 and length 0 too.
std::optional<std::vector<Record>> streamRecords(std::string_view stream, bool inMiniStream, std::string* reason) {
    std::vector<Record> records;
    for (size_t at = 0; at + 4 <= stream.size();) {
        const uint16_t type = u16(stream, at);
        const uint16_t length = u16(stream, at + 2);
        if (type == 0 && length == 0 && !inMiniStream) break;
        if (length > kMaxRecordBytes || at + 4 + length > stream.size()) {
            fail(reason, "record length past the stream");
            return std::nullopt;
        }
        records.push_back({type, at, stream.substr(at + 4, length)});
        at += 4 + length;
    }
    return records;
}

bool checkRecords(std::string_view stream, bool inMiniStream, std::string* reason) {
    const std::optional<std::vector<Record>> walked = streamRecords(stream, inMiniStream, reason);
    if (!walked) return false;
    const std::vector<Record>& records = *walked;
    if (records.empty() || records.front().type != kBof || records.front().data.size() < 4)
        return fail(reason, "workbook stream does not start with a BOF record");
    const uint16_t version = u16(records.front().data, 0);
    if (version != 0x0600 && version != 0x0500) return fail(reason, "not a BIFF5 or BIFF8 workbook");
    const bool biff8 = version == 0x0600;

    uint32_t uniqueStrings = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string_view data = records[i].data;
        switch (records[i].type) {
        case kCodePage:
            if (data.size() < 2 ||
                std::find(kKnownCodePages.begin(), kKnownCodePages.end(), u16(data, 0)) == kKnownCodePages.end())
                return fail(reason, "unknown code page");
            break;
        case kBoundSheet:
            if (data.size() < 7) return fail(reason, "sheet record too short");
            if (biff8 ? !unicodeTextFits(data, 7, static_cast<unsigned char>(data[6]))
                      : 7 + static_cast<size_t>(static_cast<unsigned char>(data[6])) > data.size())
                return fail(reason, "sheet name past its record");
            break;
        case kFormat:
            if (biff8 ? (data.size() < 4 || !unicodeTextFits(data, 4, u16(data, 2)))
                      : (data.size() < 3 || 3 + static_cast<size_t>(static_cast<unsigned char>(data[2])) > data.size()))
                return fail(reason, "format text past its record");
            break;
        case kLabel:
            if (data.size() < 8 || (biff8 ? !unicodeTextFits(data, 8, u16(data, 6)) : 8 + size_t{u16(data, 6)} > data.size()))
                return fail(reason, "label text past its record");
            break;
        case kSst: {
            std::vector<std::string_view> pieces{data};
            while (i + 1 < records.size() && records[i + 1].type == kContinue) pieces.push_back(records[++i].data);
            if (!sharedStringsFit(pieces, uniqueStrings)) return fail(reason, "shared strings past their records");
            break;
        }
        case kLabelSst:
            if (data.size() < 10 || u32(data, 6) >= uniqueStrings) return fail(reason, "shared string index out of range");
            break;
        default: break;
        }
    }
    return sheetDimensionsFit(records, biff8, reason);
}

// The iconv name of a code page a BIFF5 workbook's CODEPAGE record names;
// null for one iconv has no name for.
const char* iconvCodePage(uint16_t codePage) {
    switch (codePage) {
    case 367: return "ASCII";
    case 437: return "CP437";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 858: return "CP858";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "GBK";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 32768: return "MACINTOSH";  // Apple Roman
    case 32769: return "CP1252";     // Windows Latin 1 of the oldest forms
    default: return nullptr;
    }
}

// A text in the workbook's code page (BIFF5) as UTF-8: decoded from the code
// page the workbook's CODEPAGE record names (1252 when it has none), a byte
// sequence that is no character of it becoming "?"; Latin-1 for a code page
// iconv does not know.
std::string codePageText(std::string_view bytes, uint16_t codePage) {
    if (const char* name = iconvCodePage(codePage)) {
        CodeConverter converter("UTF-8", name);
        std::string text;
        if (converter.valid() && converter.append(bytes, text, [](std::string& out, const char*& in, size_t& left) {
                out += '?';
                ++in;
                --left;
                return true;
            }))
            return text;
    }
    std::u16string units;
    for (unsigned char c : bytes) units.push_back(c);
    return wideToUtf8(utf16ToWide(units));
}

// A BIFF8 text of `length` characters whose flags byte is at `at` of the
// first piece; its characters go on in the following pieces (continuation
// records), each starting with a flags byte of its own. Nothing when it
// does not fit.
std::optional<std::string> unicodeText(const std::vector<std::string_view>& pieces, size_t at, size_t length) {
    std::u16string units;
    size_t piece = 0;
    while (units.size() < length) {
        if (piece >= pieces.size() || at >= pieces[piece].size()) return std::nullopt;
        const std::string_view data = pieces[piece];
        const uint8_t flags = static_cast<uint8_t>(data[at]);
        ++at;
        if (piece == 0) {
            // Rich-text runs and an extension block come after the characters.
            if (flags & 0x08) at += 2;
            if (flags & 0x04) at += 4;
        }
        const size_t unitBytes = (flags & 0x01) ? 2 : 1;
        while (units.size() < length && at + unitBytes <= data.size()) {
            units.push_back(unitBytes == 2 ? static_cast<char16_t>(u16(data, at))
                                           : static_cast<char16_t>(static_cast<unsigned char>(data[at])));
            at += unitBytes;
        }
        ++piece;
        at = 0;
    }
    return wideToUtf8(utf16ToWide(units));
}

// The name of a sheet record, UTF-8.
std::string sheetName(std::string_view data, bool biff8, uint16_t codePage) {
    const size_t length = static_cast<unsigned char>(data[6]);
    if (!biff8) return codePageText(data.substr(7, length), codePage);
    return unicodeText({data}, 7, length).value_or(std::string());
}

// The text of the result record that follows a formula's record (after its
// shared, array or table formula record, if any), or nothing.
std::optional<std::string> formulaText(const std::vector<Record>& records, size_t formula, bool biff8,
                                       uint16_t codePage) {
    for (size_t i = formula + 1; i < records.size(); ++i) {
        const uint16_t type = records[i].type;
        if (type == kSharedFormula || type == kArrayFormula || type == kTableFormula) continue;
        if (type != kFormulaString) return std::nullopt;
        const std::string_view data = records[i].data;
        if (data.size() < 2) return std::nullopt;
        const size_t length = u16(data, 0);
        if (!biff8) {
            if (2 + length > data.size()) return std::nullopt;
            return codePageText(data.substr(2, length), codePage);
        }
        std::vector<std::string_view> pieces{data};
        for (size_t k = i + 1; k < records.size() && records[k].type == kContinue; ++k) pieces.push_back(records[k].data);
        return unicodeText(pieces, 2, length);
    }
    return std::nullopt;
}

// The code of a FORMAT record (its number format id first), or nothing.
std::optional<std::string> formatCode(std::string_view data, bool biff8, uint16_t codePage) {
    if (biff8) {
        if (data.size() < 4) return std::nullopt;
        return unicodeText({data}, 4, u16(data, 2));
    }
    if (data.size() < 3 || 3 + size_t{static_cast<unsigned char>(data[2])} > data.size()) return std::nullopt;
    return codePageText(data.substr(3, static_cast<unsigned char>(data[2])), codePage);
}

// The text Excel shows for an error code; null for an unknown code.
const char* errorText(uint8_t code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return nullptr;
    }
}

}  // namespace

std::optional<std::vector<XlsFormulaResult>> xlsFormulaResults(std::string_view bytes, std::string_view wanted) {
    std::vector<XlsFormulaResult> results;
    if (!checkXlsWorkbook(bytes)) return results;
    CompoundFile file(bytes);
    bool inMiniStream = false;
    if (!file.open(nullptr)) return results;
    const std::optional<std::string> stream = workbookStream(file, inMiniStream, nullptr);
    if (!stream) return results;
    const std::optional<std::vector<Record>> walked = streamRecords(*stream, inMiniStream, nullptr);
    if (!walked || walked->empty()) return results;
    const std::vector<Record>& records = *walked;
    const bool biff8 = u16(records.front().data, 0) == 0x0600;
    uint16_t codePage = biff8 ? 1200 : 1252;
    // Where the sheet's substream starts, as the check and the reader take
    // it: the first sheet record of that name names it.
    std::optional<size_t> start;
    // The number format of each cell style and the codes of the workbook's
    // own formats, which tell a number result shown as a date.
    std::vector<uint16_t> styleFormats;
    std::map<uint16_t, std::string> formatCodes;
    bool date1904 = false;
    for (const Record& record : records) {
        if (record.type == kEof) break;  // the end of the workbook's globals
        if (record.type == kCodePage && record.data.size() >= 2) codePage = u16(record.data, 0);
        if (record.type == kBoundSheet && record.data.size() >= 7 && !start &&
            sheetName(record.data, biff8, codePage) == wanted)
            start = u32(record.data, 0);
        if (record.type == kCellStyle && record.data.size() >= 4) styleFormats.push_back(u16(record.data, 2));
        if (record.type == kDateMode && record.data.size() >= 2) date1904 = u16(record.data, 0) != 0;
        if (record.type == kFormat && record.data.size() >= 2) {
            if (std::optional<std::string> code = formatCode(record.data, biff8, codePage))
                formatCodes[u16(record.data, 0)] = std::move(*code);
        }
    }
    if (!start) return results;
    const auto shownBy = [&](XlsFormulaResult& result, uint16_t style) {
        if (style >= styleFormats.size()) return;
        const auto code = formatCodes.find(styleFormats[style]);
        const NumberShown shown = code != formatCodes.end() ? numberFormatCodeShown(code->second)
                                                            : builtInNumberFormatShown(styleFormats[style]);
        if (shown == NumberShown::Number) return;
        result.shownText = dateSerialText(result.number, shown, date1904);
        if (!result.shownText.empty()) result.shown = shown;
    };
    bool inSheet = false;
    bool afterEof = false;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        if (record.type == kBof) {
            if (afterEof) inSheet = record.at == *start;
            afterEof = false;
            continue;
        }
        if (record.type == kEof) {
            afterEof = true;
            continue;
        }
        if (!inSheet) continue;
        if (record.type == kBoolErr && record.data.size() >= 8 && record.data[7] != 0) {
            // An error cell (a truth value cell whose error flag is set).
            if (results.size() == kMaxXlsFormulaResults) return std::nullopt;
            if (const char* shown = errorText(static_cast<unsigned char>(record.data[6]))) {
                XlsFormulaResult result;
                result.row = u16(record.data, 0);
                result.column = u16(record.data, 2);
                result.kind = XlsFormulaResult::Kind::Text;
                result.text = shown;
                results.push_back(std::move(result));
            }
            continue;
        }
        if (record.type != kFormula || record.data.size() < 14) continue;
        if (results.size() == kMaxXlsFormulaResults) return std::nullopt;
        const std::string_view data = record.data;
        XlsFormulaResult result;
        result.row = u16(data, 0);
        result.column = u16(data, 2);
        if (u16(data, 12) != 0xFFFF) {
            // The result is a number, an IEEE double.
            const uint64_t bits = static_cast<uint64_t>(u32(data, 6)) | (static_cast<uint64_t>(u32(data, 10)) << 32);
            std::memcpy(&result.number, &bits, sizeof result.number);
            shownBy(result, u16(data, 4));
            results.push_back(std::move(result));
            continue;
        }
        switch (static_cast<unsigned char>(data[6])) {
        case 0:  // a text, in the result record that follows
            if (std::optional<std::string> text = formulaText(records, i, biff8, codePage); text && !text->empty()) {
                result.kind = XlsFormulaResult::Kind::Text;
                result.text = std::move(*text);
                results.push_back(std::move(result));
            }
            break;
        case 1:  // a truth value
            result.kind = XlsFormulaResult::Kind::Boolean;
            result.number = data[8] != 0 ? 1 : 0;
            results.push_back(std::move(result));
            break;
        case 2:  // an error, shown as Excel shows it
            if (const char* shown = errorText(static_cast<unsigned char>(data[8]))) {
                result.kind = XlsFormulaResult::Kind::Text;
                result.text = shown;
                results.push_back(std::move(result));
            }
            break;
        default: break;  // an empty text
        }
    }
    return results;
}

std::optional<std::vector<XlsFormulaResult>> xlsFormulaResultsFile(const std::filesystem::path& path,
                                                                   std::string_view sheet) {
    std::string bytes;
    if (!readFileBytes(path, bytes, kMaxXlsWorkbookBytes)) return std::vector<XlsFormulaResult>{};
    return xlsFormulaResults(bytes, sheet);
}

bool checkXlsWorkbook(std::string_view bytes, std::string* reason) {
    if (reason) reason->clear();
    if (bytes.size() > kMaxXlsWorkbookBytes) return fail(reason, "workbook file too large");
    CompoundFile file(bytes);
    if (!file.open(reason)) return false;
    bool inMiniStream = false;
    const std::optional<std::string> stream = workbookStream(file, inMiniStream, reason);
    if (!stream) return false;
    return checkRecords(*stream, inMiniStream, reason);
}

bool checkXlsWorkbookFile(const std::filesystem::path& path, std::string* reason) {
    std::string bytes;
    if (!readFileBytes(path, bytes, kMaxXlsWorkbookBytes)) return fail(reason, "cannot be read or too large");
    return checkXlsWorkbook(bytes, reason);
}

}  // namespace platform
