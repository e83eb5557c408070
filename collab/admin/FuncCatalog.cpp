/*
 * Parses the function catalogue into records and converts between their granted flags and 32-bit
 * rights masks. Load checks the header, then reads record after record through one forward-moving
 * reader, so each field must be consumed in file order for the next to line up. It keeps either
 * the whole list or nothing. The mask methods work on the loaded list and leave the file alone.
 */
#include "collab/admin/FuncCatalog.h"

#include "collab/admin/BinaryFieldReader.h"
#include "collab/admin/RightsMask.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr std::string_view kCatalogTag = "RkFuncReg11";
constexpr std::size_t kCatalogHeaderBytes = 16;
// A catalogue holds a few hundred functions; a larger file is not one.
constexpr std::size_t kMaxCatalogBytes = 64u << 20;
// At most 32 subsystems of 32 functions each have a bit of a rights mask; a
// count far beyond that is damage. Each record takes some 2.5 KB in memory
// (its 32 sub-function slots) against 32 bytes in the file, so a catalogue
// near the file cap held millions of empty records in gigabytes.
constexpr int32_t kMaxCatalogRecords = 8192;
// The smallest sub-function entry: its number and two empty texts.
constexpr std::size_t kMinSubEntryBytes = 12;

bool ReadSubItem(BinaryFieldReader& reader, FuncRegSubItem& item) {
    return reader.ReadInt32(item.m_nSubNo) && reader.ReadText(item.m_strName) && reader.ReadText(item.m_strDescrip);
}

bool ReadFuncRecord(BinaryFieldReader& reader, FuncRegRecord& record) {
    int32_t subCount = 0;
    if (!reader.ReadText(record.m_strText1) || !reader.ReadText(record.m_strName) ||
        !reader.ReadText(record.m_strText3) || !reader.ReadText(record.m_strDescrip) ||
        !reader.ReadInt32(record.m_nSubsystemId) || !reader.ReadInt32(record.m_nFuncNo) ||
        !reader.ReadInt32(record.m_nInt7) || !reader.ReadInt32(subCount)) {
        return false;
    }
    if (subCount < 0) subCount = 0;
    // Tests the count against the bytes left before looping: with 120 bytes remaining at most 10
    // entries can fit, so a count of 11 is refused at once.
    if (static_cast<std::size_t>(subCount) > reader.Remaining() / kMinSubEntryBytes) return false;
    for (int32_t i = 0; i < subCount; ++i) {
        FuncRegSubItem item;
        if (!ReadSubItem(reader, item)) return false;
        // Entries past the limit are still read, because the next record starts after them. With a
        // count of 40, the last 8 are read and dropped and m_nSubCount becomes 32.
        if (i < kMaxFuncSubItems) record.m_subItems[static_cast<std::size_t>(i)] = std::move(item);
    }
    record.m_nSubCount = std::min(subCount, kMaxFuncSubItems);
    return true;
}

}  // namespace

uint32_t FuncRegRecord::SubMask() const {
    uint32_t mask = 0;
    for (int32_t i = 0; i < m_nSubCount; ++i) {
        const FuncRegSubItem& item = m_subItems[static_cast<std::size_t>(i)];
        if (item.m_bGranted) mask |= RightBit(item.m_nSubNo);
    }
    return mask;
}

void FuncRegRecord::SetGranted(int32_t flag) {
    m_bGranted = flag;
    for (int32_t i = 0; i < m_nSubCount; ++i) m_subItems[static_cast<std::size_t>(i)].m_bGranted = flag;
}

// Leaves the function's own granted flag alone; only sub-functions change.
void FuncRegRecord::GrantSubByMask(uint32_t mask) {
    for (int32_t i = 0; i < m_nSubCount; ++i) {
        FuncRegSubItem& item = m_subItems[static_cast<std::size_t>(i)];
        if (IsRightBitSet(mask, item.m_nSubNo)) item.m_bGranted = 1;
    }
}

int FuncCatalog::Load(const std::filesystem::path& path) {
    m_records.clear();
    const std::optional<std::string> bytes = ReadSmallFile(path, kMaxCatalogBytes);
    // The size test comes first so that the reader can start at byte 16. Of the header only the 11
    // tag bytes are compared.
    if (!bytes || bytes->size() < kCatalogHeaderBytes || bytes->compare(0, kCatalogTag.size(), kCatalogTag) != 0)
        return 0;
    BinaryFieldReader reader(*bytes, kCatalogHeaderBytes, false);
    int32_t count = 0;
    // A negative count passes this test, runs no loop and yields an empty list with result 1; 8193
    // is refused.
    bool complete = reader.ReadInt32(count) && count <= kMaxCatalogRecords;
    for (int32_t i = 0; complete && i < count; ++i) {
        FuncRegRecord record;
        complete = ReadFuncRecord(reader, record);
        if (complete) m_records.push_back(std::move(record));
    }
    // Bytes left over after the last counted record are not looked at.
    if (complete) return 1;
    std::fprintf(stderr, "Teamadmin: %s ends before its counts and lengths are satisfied\n", path.string().c_str());
    m_records.clear();
    return 0;
}

// The pointer leads into the vector, so it is valid only until the list is next loaded or
// otherwise changed.
FuncRegRecord* FuncCatalog::Find(int32_t subsystemId, int32_t funcNo) {
    for (FuncRegRecord& record : m_records)
        if (record.m_nSubsystemId == subsystemId && record.m_nFuncNo == funcNo) return &record;
    return nullptr;
}

uint32_t FuncCatalog::GrantedMask(int32_t subsystemId) const {
    uint32_t mask = 0;
    for (const FuncRegRecord& record : m_records)
        if (record.m_nSubsystemId == subsystemId && record.m_bGranted) mask |= RightBit(record.m_nFuncNo);
    return mask;
}

std::string FuncCatalog::NamesByMask(int32_t subsystemId, uint32_t mask) const {
    std::string names;
    // Every matching record adds its name, so duplicates appear twice and the text ends in a
    // comma: names A and B give "A,B,".
    for (const FuncRegRecord& record : m_records)
        if (record.m_nSubsystemId == subsystemId && IsRightBitSet(mask, record.m_nFuncNo))
            names += record.m_strName + ",";
    return names;
}

void FuncCatalog::SetAllGranted(int32_t flag) {
    for (FuncRegRecord& record : m_records) record.SetGranted(flag);
}

void FuncCatalog::GrantByMask(int32_t subsystemId, uint32_t mask) {
    // Unlike SetGranted, this touches only the function's flag; sub-functions need GrantSubByMask
    // on the record. Records sharing a number are all granted, whereas Find returns just the
    // first.
    for (FuncRegRecord& record : m_records)
        if (record.m_nSubsystemId == subsystemId && IsRightBitSet(mask, record.m_nFuncNo)) record.m_bGranted = 1;
}
