#include "collab/admin/xls/XlsWorkbookWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
// The most data bytes of one record.
constexpr std::size_t kMaxRecordData = 8224;
// The cell format of every cell: the first after the 15 style formats.
constexpr uint16_t kCellXf = 15;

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

class ByteSink {
public:
    ByteSink& U8(uint32_t v) {
        m_bytes.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    ByteSink& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    ByteSink& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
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

void AppendRecord(std::string& out, uint16_t type, const std::string& data) {
    ByteSink header;
    header.U16(type).U16(static_cast<uint32_t>(data.size()));
    out += header.Str();
    out += data;
}

bool FitsOneByte(const std::u16string& text) {
    for (char16_t c : text)
        if (c > 0xFF) return false;
    return true;
}

// The characters of a text after its option byte: one byte each when every
// character fits, else UTF-16LE.
std::string CharBytes(const std::u16string& text, bool compressed) {
    ByteSink sink;
    for (char16_t c : text) compressed ? sink.U8(c) : sink.U16(c);
    return sink.Str();
}

// A text with a 16-bit character count (XLUnicodeString).
std::string UnicodeString16(const std::u16string& text) {
    const bool compressed = FitsOneByte(text);
    ByteSink sink;
    sink.U16(static_cast<uint32_t>(text.size())).U8(compressed ? 0 : 1).Bytes(CharBytes(text, compressed));
    return sink.Str();
}

// A text with an 8-bit character count (ShortXLUnicodeString).
std::string UnicodeString8(const std::u16string& text) {
    const bool compressed = FitsOneByte(text);
    ByteSink sink;
    sink.U8(static_cast<uint32_t>(text.size())).U8(compressed ? 0 : 1).Bytes(CharBytes(text, compressed));
    return sink.Str();
}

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

std::string XfData(bool style) {
    ByteSink sink;
    sink.U16(0).U16(0).U16(style ? 0xFFF5 : 0x0001).U8(0x20).U8(0).U8(0).U8(0).U32(0).U32(0).U16(0x20C0);
    return sink.Str();
}

// The shared strings and the cells that refer to them.
struct SharedStrings {
    std::vector<std::u16string> unique;
    std::unordered_map<std::u16string, uint32_t> index;
    uint32_t references = 0;

    uint32_t Add(const std::u16string& text) {
        ++references;
        const auto [it, added] = index.emplace(text, static_cast<uint32_t>(unique.size()));
        if (added) unique.push_back(text);
        return it->second;
    }
};

// The SST record and its CONTINUE records; a text never spans two records.
std::string SstRecords(const SharedStrings& strings) {
    std::string out;
    ByteSink first;
    first.U32(strings.references).U32(static_cast<uint32_t>(strings.unique.size()));
    std::string data = first.Str();
    uint16_t type = kRecSst;
    for (const std::u16string& text : strings.unique) {
        const std::string bytes = UnicodeString16(text);
        if (data.size() + bytes.size() > kMaxRecordData) {
            AppendRecord(out, type, data);
            data.clear();
            type = kRecContinue;
        }
        data += bytes;
    }
    AppendRecord(out, type, data);
    return out;
}

std::u16string CutCell(const std::u16string& text) {
    return text.size() <= XlsWorkbookWriter::kMaxCellChars ? text : text.substr(0, XlsWorkbookWriter::kMaxCellChars);
}

uint32_t SectorsFor(std::size_t bytes) { return static_cast<uint32_t>((bytes + kSectorBytes - 1) / kSectorBytes); }

std::string DirectoryEntry(const std::u16string& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
    ByteSink sink;
    for (char16_t c : name) sink.U16(c);
    sink.Zeros(64 - name.size() * 2);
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
    const uint32_t streamSize = static_cast<uint32_t>(stream.size());
    stream.resize(static_cast<std::size_t>(SectorsFor(stream.size())) * kSectorBytes, '\0');
    const uint32_t streamSectors = SectorsFor(stream.size());
    const uint32_t dirSector = streamSectors;
    uint32_t fatSectors = 0;
    uint32_t difatSectors = 0;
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
    for (uint32_t i = 0; i < streamSectors; ++i) fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
    fat[dirSector] = kEndOfChain;
    for (uint32_t i = 0; i < fatSectors; ++i) fat[firstFat + i] = kFatSect;
    for (uint32_t i = 0; i < difatSectors; ++i) fat[firstDifat + i] = kDifSect;

    ByteSink file;
    file.U32(0xE011CFD0).U32(0xE11AB1A1).Zeros(16).U16(0x003E).U16(0x0003).U16(0xFFFE).U16(9).U16(6).Zeros(6);
    file.U32(0).U32(fatSectors).U32(dirSector).U32(0).U32(kMiniStreamCutoff).U32(kEndOfChain).U32(0);
    file.U32(difatSectors ? firstDifat : kEndOfChain).U32(difatSectors);
    for (uint32_t i = 0; i < kHeaderDifatIds; ++i) file.U32(i < fatSectors ? firstFat + i : kFreeSect);
    file.Bytes(stream);
    file.Bytes(DirectoryEntry(u"Root Entry", 5, 1, kEndOfChain, 0));
    file.Bytes(DirectoryEntry(u"Workbook", 2, kNoStream, 0, streamSize));
    file.Bytes(DirectoryEntry(u"", 0, kNoStream, 0, 0));
    file.Bytes(DirectoryEntry(u"", 0, kNoStream, 0, 0));
    for (uint32_t id : fat) file.U32(id);
    uint32_t nextFat = kHeaderDifatIds;
    for (uint32_t d = 0; d < difatSectors; ++d) {
        for (uint32_t i = 0; i < kIdsPerSector - 1; ++i, ++nextFat)
            file.U32(nextFat < fatSectors ? firstFat + nextFat : kFreeSect);
        file.U32(d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }
    return file.Str();
}

}  // namespace

XlsWorkbookWriter::XlsWorkbookWriter(std::u16string sheetName) : m_sheetName(std::move(sheetName)) {}

bool XlsWorkbookWriter::IsValidSheetName(const std::u16string& name) {
    if (name.empty() || name.size() > 31) return false;
    for (char16_t c : name)
        if (c < 0x20 || std::u16string_view(u":\\/?*[]").find(c) != std::u16string_view::npos) return false;
    return true;
}

bool XlsWorkbookWriter::AppendRow(const std::vector<std::u16string>& cells) {
    if (m_rows.size() >= kMaxRows || cells.size() > kMaxColumns) return false;
    m_rows.push_back(cells);
    return true;
}

std::string XlsWorkbookWriter::WorkbookStream() const {
    SharedStrings strings;
    std::string cells;
    std::size_t columns = 0;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        columns = std::max(columns, m_rows[r].size());
        for (std::size_t c = 0; c < m_rows[r].size(); ++c) {
            if (m_rows[r][c].empty()) continue;
            ByteSink cell;
            cell.U16(static_cast<uint32_t>(r)).U16(static_cast<uint32_t>(c)).U16(kCellXf);
            cell.U32(strings.Add(CutCell(m_rows[r][c])));
            AppendRecord(cells, kRecLabelSst, cell.Str());
        }
    }

    std::string sheet;
    AppendRecord(sheet, kRecBof, BofData(0x0010));
    ByteSink dimensions;
    dimensions.U32(0).U32(static_cast<uint32_t>(m_rows.size())).U16(0).U16(static_cast<uint32_t>(columns)).U16(0);
    AppendRecord(sheet, kRecDimensions, dimensions.Str());
    ByteSink window2;
    window2.U16(0x06B6).U16(0).U16(0).U32(0x40).U16(0).U16(0).U32(0);
    AppendRecord(sheet, kRecWindow2, window2.Str());
    sheet += cells;
    AppendRecord(sheet, kRecEof, {});

    std::string globals;
    AppendRecord(globals, kRecBof, BofData(0x0005));
    AppendRecord(globals, kRecCodepage, ByteSink().U16(1200).Str());
    ByteSink window1;
    window1.U16(0).U16(0).U16(0x3000).U16(0x1E00).U16(0x0038).U16(0).U16(0).U16(1).U16(0x0258);
    AppendRecord(globals, kRecWindow1, window1.Str());
    // Font 4 is never referred to; Excel expects five all the same.
    for (int i = 0; i < 5; ++i) AppendRecord(globals, kRecFont, FontData());
    for (int i = 0; i < kCellXf; ++i) AppendRecord(globals, kRecXf, XfData(true));
    AppendRecord(globals, kRecXf, XfData(false));
    AppendRecord(globals, kRecStyle, ByteSink().U16(0x8000).U8(0).U8(0xFF).Str());
    const std::string boundSheetName = UnicodeString8(m_sheetName.substr(0, 31));
    const std::string sst = SstRecords(strings);
    const std::size_t sheetOffset = globals.size() + 4 + 6 + boundSheetName.size() + sst.size() + 4;
    ByteSink boundSheet;
    boundSheet.U32(static_cast<uint32_t>(sheetOffset)).U16(0).Bytes(boundSheetName);
    AppendRecord(globals, kRecBoundSheet, boundSheet.Str());
    globals += sst;
    AppendRecord(globals, kRecEof, {});
    return globals + sheet;
}

std::string XlsWorkbookWriter::FileBytes() const { return CompoundFile(WorkbookStream()); }

bool XlsWorkbookWriter::Save(const std::filesystem::path& path, std::string* error) const {
    const auto fail = [error](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    const std::string bytes = FileBytes();
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail("cannot create a file beside " + path.string() + ": " + std::strerror(errno));
    // A temporary file is private; the workbook is an ordinary document.
    ::fchmod(fd, 0644);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool complete = written == bytes.size() && ::fsync(fd) == 0;
    const int closed = ::close(fd);
    if (!complete || closed != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail("cannot write " + path.string() + ": " + reason);
    }
    return true;
}
