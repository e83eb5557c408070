/*
 * Builds wide table records as raw bytes and reads or changes their text fields by column name.
 * The table's description drives it: a name becomes a column index, and that index gives both the
 * field's width in char16_t units and its offset in the wide record.
 */
#include "WideRecordTestSupport.h"

#include "RkSnTestRecords.h"

#include "cloud/tables/RkSnConversions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::size_t columnIndex(const RkSnTable& table, const char* column) {
    const RkSnColumn* found = table.findColumn(column);
    EXPECT_TRUE(found && found->kind == RkSnColumnKind::Text) << table.name << "." << column;
    return found ? static_cast<std::size_t>(found - table.columns) : 0;
}

}  // namespace

std::vector<unsigned char> filledWideRecord(const RkSnTable& table, int seed) {
    std::vector<unsigned char> narrow(table.recordSize, 0);
    fillRecord(table, narrow.data(), seed);
    std::vector<unsigned char> wide(rkSnWideRecordSize(table), 0);
    rkSnRecordToWide(table, narrow.data(), wide.data());
    return wide;
}

void setWideText(const RkSnTable& table, void* recW, const char* column, std::u16string_view text) {
    const std::size_t index = columnIndex(table, column);
    const std::size_t width = table.columns[index].width;
    unsigned char* field = static_cast<unsigned char*>(recW) + rkSnWideOffsets(table)[index];
    // Clearing the whole field first leaves no tail of a longer old text: "ab" written over "abcd"
    // reads back as "ab".
    std::memset(field, 0, width * sizeof(char16_t));
    std::memcpy(field, text.data(), std::min(text.size(), width) * sizeof(char16_t));
}

std::u16string wideText(const RkSnTable& table, const void* recW, const char* column) {
    const std::size_t index = columnIndex(table, column);
    std::u16string text(table.columns[index].width, u'\0');
    std::memcpy(text.data(), static_cast<const unsigned char*>(recW) + rkSnWideOffsets(table)[index],
                text.size() * sizeof(char16_t));
    // A text that fills the field has no zero; find then gives npos and substr keeps every unit.
    return text.substr(0, text.find(u'\0'));
}
