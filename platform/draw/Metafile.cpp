/*
 * Reads and writes the byte form of a Windows metafile: an 18-byte header, then records made of a
 * size, a function number and 16-bit parameters, closed by an end record. Parsing keeps the
 * records in order and discards the header's totals. Writing computes those totals again from the
 * records, so edited records need no bookkeeping. The helpers for colours and packed bytes work on
 * a record's parameter words, and the bounds come from the points that recordPoints() reports.
 */
#include "platform/draw/Metafile.h"

#include "platform/draw/MetafileShapes.h"

#include <algorithm>
#include <climits>

namespace platform::draw {

namespace {

constexpr std::size_t kMetaHeaderBytes = 18;
constexpr uint16_t kMetaHeaderWords = 9;
// Words of a record's size and function.
constexpr uint32_t kRecordHeadWords = 3;

// Little-endian, low byte first. The cast to uint8_t keeps bytes of 0x80 and above from being
// sign-extended where char is signed. The caller must make sure that both bytes exist.
uint16_t metaWordAt(std::string_view bytes, std::size_t at) {
    return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

uint32_t metaDwordAt(std::string_view bytes, std::size_t at) {
    return uint32_t(metaWordAt(bytes, at)) | (uint32_t(metaWordAt(bytes, at + 2)) << 16);
}

void putMetaWord(std::string& out, uint32_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

void putMetaDword(std::string& out, uint32_t value) {
    putMetaWord(out, value & 0xFFFF);
    putMetaWord(out, value >> 16);
}

// The functions whose result takes a slot in the player's object table; peakObjectCount() counts
// these.
bool createsObject(uint16_t function) {
    switch (function) {
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEREGION: return true;
    default: return false;
    }
}

// The largest number of objects alive at once while the records run.
uint16_t peakObjectCount(const std::vector<MetafileRecord>& records) {
    // Replays slot use: a new object takes the lowest free slot, and a delete names a slot by
    // index. Create, create, delete 0, create therefore peaks at 2, since the third object reuses
    // slot 0.
    std::vector<bool> used;
    std::size_t peak = 0;
    for (const MetafileRecord& r : records) {
        if (createsObject(r.function)) {
            auto free = std::find(used.begin(), used.end(), false);
            if (free == used.end()) {
                used.push_back(true);
            } else {
                *free = true;
            }
            peak = std::max<std::size_t>(peak, std::count(used.begin(), used.end(), true));
        } else if (r.function == META_DELETEOBJECT && !r.params.empty()) {
            const auto index = std::size_t(uint16_t(r.params[0]));
            // A delete of a slot that was never filled is ignored.
            if (index < used.size()) used[index] = false;
        }
    }
    return uint16_t(std::min<std::size_t>(peak, 0xFFFF));
}

}  // namespace

// The low word comes first: the words 0x2010 and 0x0030 give 0x00302010. The top byte is masked
// off, and a record without both words gives 0 (black).
ColorRef metafileColor(const MetafileRecord& record, std::size_t at) {
    if (at + 1 >= record.params.size()) return 0;
    return (ColorRef(uint16_t(record.params[at])) | (ColorRef(uint16_t(record.params[at + 1])) << 16)) & 0xFFFFFF;
}

void setMetafileColor(MetafileRecord& record, std::size_t at, ColorRef color) {
    // Both words must already exist; the record is never lengthened.
    if (at + 1 >= record.params.size()) return;
    // Going through int16_t stores the word sign-extended, the same form that parse() produces.
    record.params[at] = int16_t(color & 0xFFFF);
    record.params[at + 1] = int16_t((color >> 16) & 0xFFFF);
}

// Unpacks bytes with the low half of each word first: the words 0x4241 and 0x0043 with a count of
// 3 give "ABC". The result is shorter than `count` when the parameters run out.
std::string metafileBytes(const MetafileRecord& record, std::size_t at, std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t word = at + i / 2;
        if (word >= record.params.size()) break;
        const auto value = uint16_t(record.params[word]);
        bytes.push_back(char(i % 2 == 0 ? value & 0xFF : value >> 8));
    }
    return bytes;
}

std::optional<Metafile> Metafile::parse(std::string_view bytes) {
    if (bytes.size() < kMetaHeaderBytes) return std::nullopt;
    const uint16_t type = metaWordAt(bytes, 0);
    const uint16_t headerWords = metaWordAt(bytes, 2);
    if ((type != 1 && type != 2) || headerWords != kMetaHeaderWords) return std::nullopt;
    Metafile metafile;
    std::size_t at = kMetaHeaderBytes;
    while (at + 2 * kRecordHeadWords <= bytes.size()) {
        const uint32_t words = metaDwordAt(bytes, at);
        // A record shorter than its own head would stall or misalign the loop. The size is
        // compared in words against the remaining bytes halved, because doubling a huge 32-bit
        // size could wrap around and pass.
        if (words < kRecordHeadWords || words > (bytes.size() - at) / 2) return std::nullopt;
        MetafileRecord record;
        record.function = metaWordAt(bytes, at + 4);
        // Parsing stops at the end record, which is not stored, and anything behind it is ignored.
        if (record.function == META_EOF) return metafile;
        record.params.reserve(words - kRecordHeadWords);
        // Parameters are signed 16-bit values widened to 32 bits, so the word 0xFFFF is kept as
        // -1.
        for (uint32_t i = kRecordHeadWords; i < words; ++i) record.params.push_back(int16_t(metaWordAt(bytes, at + 2 * i)));
        metafile.m_records.push_back(std::move(record));
        at += std::size_t(words) * 2;
    }
    // Bytes left that cannot hold a record are a damaged end.
    if (at != bytes.size()) return std::nullopt;
    // Records that fill the data exactly are accepted without an end record.
    return metafile;
}

std::string Metafile::toBytes() const {
    // The body is built first because the header needs its length and the size of its largest
    // record.
    std::string body;
    uint32_t largest = kRecordHeadWords;
    auto putRecord = [&](uint16_t function, const std::vector<int32_t>& params) {
        const auto words = uint32_t(kRecordHeadWords + params.size());
        largest = std::max(largest, words);
        putMetaDword(body, words);
        putMetaWord(body, function);
        // Only the low 16 bits are written, so -1 goes out as 0xFFFF and values outside 16 bits
        // are cut.
        for (int32_t p : params) putMetaWord(body, uint32_t(p) & 0xFFFF);
    };
    for (const MetafileRecord& r : m_records) putRecord(r.function, r.params);
    // parse() drops the end record, so it is added here.
    putRecord(META_EOF, {});

    std::string out;
    out.reserve(kMetaHeaderBytes + body.size());
    putMetaWord(out, 1);                  // a metafile in memory, as files carry it
    putMetaWord(out, kMetaHeaderWords);
    putMetaWord(out, 0x0300);             // version
    // The size counts 16-bit words, header included: without records it is (18 + 6) / 2 = 12.
    putMetaDword(out, uint32_t((kMetaHeaderBytes + body.size()) / 2));
    putMetaWord(out, peakObjectCount(m_records));
    putMetaDword(out, largest);
    putMetaWord(out, 0);                  // parameters, unused
    out += body;
    return out;
}

// Right and bottom are the largest coordinates themselves, not one past them, so a single point
// gives a rectangle of zero width and height.
Rect Metafile::logicalBounds() const {
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MIN;
    for (const MetafileRecord& r : m_records) {
        for (const Point& p : recordPoints(r)) {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
    }
    // The starting values are still crossed only when no record supplied a point.
    if (left > right) return {};
    return {left, top, right, bottom};
}

}  // namespace platform::draw
