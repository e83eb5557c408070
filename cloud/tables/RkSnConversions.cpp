/*
 * Converts database records between the narrow form with GBK texts and the wide form with UTF-16
 * texts. The table list RkSnTables.def is included several times under different macros, giving
 * the wide field offsets, the wide record sizes and finally the typed functions per table. The
 * generic converters walk a table's columns and pair column i with offset i, so they depend on the
 * column description and the list having the same order.
 */
#include "cloud/tables/RkSnConversions.h"

#include "cloud/schema/RkSnFields.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The offsets of every wide record's fields, in column order.
template <class RecW>
struct RkSnWideFieldOffsets;
// Needs a member of this name in the wide record; a name that differs from the list stops the
// build.
#define RKSN_WIDE_FIELD(Name) static_cast<uint32_t>(offsetof(W, Name)),
// Opens a specialisation that RKSN_END closes; the field macros between them add one entry each. A
// table with the fields A and B gives values[] = { offsetof(W, A), offsetof(W, B), }.
#define RKSN_TABLE(T)                                \
    template <>                                      \
    struct RkSnWideFieldOffsets<T##RecW> {           \
        using W = T##RecW;                           \
        static constexpr uint32_t values[] = {
#define RKSN_VIEW(T) RKSN_TABLE(T)
// The width is not needed for an offset; the converters take it from the column description.
#define RKSN_TEXT(Name, Width) RKSN_WIDE_FIELD(Name)
#define RKSN_INT(Name) RKSN_WIDE_FIELD(Name)
#define RKSN_REAL(Name) RKSN_WIDE_FIELD(Name)
#define RKSN_TIME(Name) RKSN_WIDE_FIELD(Name)
#define RKSN_END(T) \
        };          \
    };
#include "cloud/schema/RkSnTables.def"
#undef RKSN_WIDE_FIELD

// Indexed by RkSnTableId.
const uint32_t* const kRkSnWideOffsetsById[] = {
#define RKSN_TABLE(T) RkSnWideFieldOffsets<T##RecW>::values,
#define RKSN_VIEW(T) RKSN_TABLE(T)
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"
};

// Same list and so same order as the offsets above: a table added to the list extends both arrays.
const std::size_t kRkSnWideSizeById[] = {
#define RKSN_TABLE(T) sizeof(T##RecW),
#define RKSN_VIEW(T) RKSN_TABLE(T)
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"
};

// Checks the number of tables, not their order, which must follow RkSnTableId.
static_assert(std::size(kRkSnWideOffsetsById) == kRkSnTableCount);

// Writes the UTF-16 form of a narrow text field into its wide field.
void textToWide(const void* rec, const RkSnColumn& column, unsigned char* field) {
    const std::u16string text = platform::gbkToUtf16(rkSnGetText(rec, column));
    // The width counts units here and includes the closing zero, so it must be at least 1. With
    // width 5, "ABCDEFG" keeps "ABCD" and one zero; "AB" is followed by three zeros, which also
    // remove what the field held before.
    const std::size_t units = std::min<std::size_t>(text.size(), column.width - 1);
    std::memcpy(field, text.data(), units * sizeof(char16_t));
    std::memset(field + units * sizeof(char16_t), 0, (column.width - units) * sizeof(char16_t));
}

// Writes the GBK form of a wide text field into its narrow field: the units
// before the first zero, or all of them when the field has none.
void textFromWide(const unsigned char* field, const RkSnColumn& column, void* rec) {
    std::u16string text(column.width, u'\0');
    std::memcpy(text.data(), field, column.width * sizeof(char16_t));
    // find gives npos when there is no zero, and min turns that into the full width. With width 4,
    // the units A, B, 0, C give "AB"; A, B, C, D stay whole.
    text.resize(std::min(text.find(u'\0'), text.size()));
    // The GBK text can have more bytes than the field had units: three Chinese characters are
    // three units but six bytes. Fitting it into the field is left to rkSnSetText.
    rkSnSetText(rec, column, platform::utf16ToGbk(text));
}

}  // namespace

const uint32_t* rkSnWideOffsets(const RkSnTable& table) {
    // The id is used as an index without a check, so the table must be one from the list.
    return kRkSnWideOffsetsById[static_cast<std::size_t>(table.id)];
}

std::size_t rkSnWideRecordSize(const RkSnTable& table) {
    return kRkSnWideSizeById[static_cast<std::size_t>(table.id)];
}

// `recW` must have room for rkSnWideRecordSize bytes. Only the fields are written; padding between
// them keeps its old content.
void rkSnRecordToWide(const RkSnTable& table, const void* rec, void* recW) {
    const uint32_t* offsets = rkSnWideOffsets(table);
    const unsigned char* narrow = static_cast<const unsigned char*>(rec);
    unsigned char* wide = static_cast<unsigned char*>(recW);
    for (std::size_t i = 0; i < table.columnCount; ++i) {
        const RkSnColumn& column = table.columns[i];
        if (column.kind == RkSnColumnKind::Text) {
            textToWide(rec, column, wide + offsets[i]);
        } else {
            // Numbers and times are copied byte for byte, so such a field must have the same size
            // and representation in both records.
            std::memcpy(wide + offsets[i], narrow + column.offset, column.width);
        }
    }
}

void rkSnRecordFromWide(const RkSnTable& table, const void* recW, void* rec) {
    const uint32_t* offsets = rkSnWideOffsets(table);
    const unsigned char* wide = static_cast<const unsigned char*>(recW);
    unsigned char* narrow = static_cast<unsigned char*>(rec);
    for (std::size_t i = 0; i < table.columnCount; ++i) {
        const RkSnColumn& column = table.columns[i];
        if (column.kind == RkSnColumnKind::Text) {
            textFromWide(wide + offsets[i], column, rec);
        } else {
            std::memcpy(narrow + column.offset, wide + offsets[i], column.width);
        }
    }
}

// Both pointers are dereferenced unchecked and must not be null; the result is 1 in every case.
#define RKSN_READ_CONVERSION(T)                                 \
    int32_t T##RecToW(const T##Rec* rec, T##RecW* recW) {       \
        rkSnToWide(*rec, *recW);                                \
        return 1;                                               \
    }
// A table gets both directions, while a view below gets only the one towards the wide record.
#define RKSN_TABLE(T)                                           \
    RKSN_READ_CONVERSION(T)                                     \
    int32_t T##RecFromW(const T##RecW* recW, T##Rec* rec) {     \
        rkSnFromWide(*recW, *rec);                              \
        return 1;                                               \
    }
#define RKSN_VIEW(T) RKSN_READ_CONVERSION(T)
// The fields expand to nothing in this pass, as only the table names are needed.
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"
#undef RKSN_READ_CONVERSION
