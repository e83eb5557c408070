/*
 * Keeps a query result column by column: four parallel vectors describe the fields, and a fifth
 * holds one typed column of values for each. AddField chooses the column's type from the field's
 * type code, and the append methods then push values one field at a time, so a record is whole
 * only when every column has received its value. The getters first check the cell and then switch
 * on the variant's index, which must agree with the order of ValueClass. Lookups by name are
 * turned into an index first. The current record matters only to the two subscript operators and
 * the Move methods.
 */
#include "net/call/BqsDbRes.h"

#include "net/call/NetText.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using linkrelay::OleDateTime;

namespace {

// The longest result, "-2147483648", takes 11 characters and the terminator, so 16 bytes are
// enough.
std::string intText(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// The 32-bit integer that a double converts to, as the x86 conversion gives
// it: out of range and not-a-number give the lowest value.
int32_t toInt32(double value) {
    // The range test is written as a negation so that not-a-number, which fails both comparisons,
    // also lands here. Casting such a value, or one out of range, to int32_t would be undefined
    // behaviour. 2147483647.5 still passes and is cut to 2147483647.
    if (!(value >= -2147483648.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

// AddField creates the column from this answer, and the getters rely on the same numbering when
// they test the variant's index. Because unknown codes fall to text, every code yields a usable
// column.
CBqsDbRes::ValueClass CBqsDbRes::ValueClassOf(uint8_t code) {
    switch (code) {
    case 2: case 3: case 11: case 17: case 20: return intClass;
    case 5: return doubleClass;
    case 7: case 135: return timeClass;
    default: return textClass;
    }
}

int CBqsDbRes::GetFieldCount() const { return static_cast<int>(m_arrFieldName.size()); }

// Does not check the index: callers must have made sure that the field exists, as GetRecordCount
// and hasCell do.
int CBqsDbRes::recordsOf(int field) const {
    return static_cast<int>(std::visit([](const auto& column) { return column.size(); }, m_arrColumn[field]));
}

// The first column speaks for the whole set. While a record is being filled the count therefore
// rises as soon as field 0 has its value, though later columns are still one short.
int CBqsDbRes::GetRecordCount() const { return m_arrColumn.empty() ? 0 : recordsOf(0); }

int CBqsDbRes::MoveFirst() {
    if (GetRecordCount() == 0) return 0;
    m_nCurRecord = 0;
    return 1;
}

int CBqsDbRes::MoveNext() {
    // With 3 records the step from record 2 is refused because 3 >= 3, so record 2 stays current.
    // An empty set is refused as well, since 1 >= 0.
    if (m_nCurRecord + 1 >= GetRecordCount()) return 0;
    ++m_nCurRecord;
    return 1;
}

// The field is tested before recordsOf uses it as an index. The record is compared with this
// field's own column rather than with GetRecordCount, so a column that is still shorter than the
// first is not read past its end.
bool CBqsDbRes::hasCell(int record, int field) const {
    return field >= 0 && field < GetFieldCount() && record >= 0 && record < recordsOf(field);
}

std::string CBqsDbRes::operator[](const char* name) const {
    // Only the wanted name is trimmed, not the stored ones. GetFieldNameId does not trim at all,
    // so " id " finds the field "id" here but not through the getters that take a record and a
    // name. A null name searches for the empty name.
    const std::string wanted = platform::lowerAsciiGbk(linkrelay::trimBlanks(name ? name : ""));
    for (int field = 0; field < GetFieldCount(); ++field) {
        if (platform::lowerAsciiGbk(m_arrFieldName[field]) == wanted) return _str(m_nCurRecord, field);
    }
    return {};
}

std::string CBqsDbRes::operator[](int field) const { return _str(m_nCurRecord, field); }

std::string CBqsDbRes::_str(int record, int field) const {
    if (!hasCell(record, field)) return {};
    const Column& column = m_arrColumn[field];
    switch (column.index()) {
    case intClass: return intText(std::get<IntColumn>(column)[record]);
    case doubleClass: return linkrelay::fixedText(std::get<DoubleColumn>(column)[record]);
    case timeClass: {
        const OleDateTime& value = std::get<TimeColumn>(column)[record];
        return value.isZero() ? std::string() : value.formatted();
    }
    default: return std::get<TextColumn>(column)[record];
    }
}

// An unknown name becomes index -1, which hasCell rejects, so the getters by name need no check of
// their own.
std::string CBqsDbRes::_str(int record, const std::string& name) const { return _str(record, GetFieldNameId(name)); }

int32_t CBqsDbRes::_int(int record, int field) const {
    if (!hasCell(record, field)) return 0;
    const Column& column = m_arrColumn[field];
    switch (column.index()) {
    case intClass: return std::get<IntColumn>(column)[record];
    // Rounding up comes before the range test: 2.1 gives 3 and -2.9 gives -2, while 2147483647.5
    // becomes 2147483648, is out of range and gives the lowest integer.
    case doubleClass: return toInt32(std::ceil(std::get<DoubleColumn>(column)[record]));
    case timeClass: return 0;
    default: return platform::readDecimalInt(std::get<TextColumn>(column)[record]);
    }
}

int32_t CBqsDbRes::_int(int record, const std::string& name) const { return _int(record, GetFieldNameId(name)); }

double CBqsDbRes::_dabl(int record, int field) const {
    if (!hasCell(record, field)) return 0.0;
    const Column& column = m_arrColumn[field];
    switch (column.index()) {
    case intClass: return std::get<IntColumn>(column)[record];
    case doubleClass: return std::get<DoubleColumn>(column)[record];
    default: return 0.0;
    }
}

double CBqsDbRes::_dabl(int record, const std::string& name) const { return _dabl(record, GetFieldNameId(name)); }

OleDateTime CBqsDbRes::_time(int record, int field) const {
    if (!hasCell(record, field) || m_arrColumn[field].index() != timeClass) return OleDateTime();
    return std::get<TimeColumn>(m_arrColumn[field])[record];
}

OleDateTime CBqsDbRes::_time(int record, const std::string& name) const { return _time(record, GetFieldNameId(name)); }

std::string CBqsDbRes::GetFiledName(int field) const {
    return field >= 0 && field < GetFieldCount() ? m_arrFieldName[field] : std::string();
}

int CBqsDbRes::GetFiledLength(int field) const {
    return field >= 0 && field < GetFieldCount() ? m_arrFieldLength[field] : 0;
}

int CBqsDbRes::GetFieldSize(int field) const {
    return field >= 0 && field < GetFieldCount() ? m_arrFieldSize[field] : 0;
}

uint8_t CBqsDbRes::GetFieldType(int field) const {
    return field >= 0 && field < GetFieldCount() ? m_arrFieldType[field] : 0;
}

// The search runs in field order, so when two fields share a name the later one can be reached
// only by its index.
int CBqsDbRes::GetFieldNameId(const std::string& name) const {
    for (int field = 0; field < GetFieldCount(); ++field) {
        if (platform::equalsNoCaseGbk(m_arrFieldName[field], name)) return field;
    }
    return -1;
}

// The same position is erased from all five vectors, because they are matched by index alone.
// Fields behind it move down by one, so indices obtained earlier must be looked up again. With
// duplicate names only the first is removed.
void CBqsDbRes::DelOneColumn(const std::string& name) {
    const int field = GetFieldNameId(name);
    if (field < 0) return;
    m_arrFieldName.erase(m_arrFieldName.begin() + field);
    m_arrFieldSize.erase(m_arrFieldSize.begin() + field);
    m_arrFieldLength.erase(m_arrFieldLength.begin() + field);
    m_arrFieldType.erase(m_arrFieldType.begin() + field);
    m_arrColumn.erase(m_arrColumn.begin() + field);
}

// The map lookup is exact, including case, unlike the lookup of the field name. The width counts
// bytes, so a two-byte GBK character counts as two. With the map "1" to "Open", the values "1" and
// "2" become "Open" and "", and the width becomes 4.
void CBqsDbRes::ReplaceStrByFieldName(const std::string& name, const std::map<std::string, std::string>& map) {
    const int field = GetFieldNameId(name);
    if (field < 0 || m_arrColumn[field].index() != textClass) return;
    int32_t width = 0;
    for (std::string& value : std::get<TextColumn>(m_arrColumn[field])) {
        auto found = map.find(value);
        value = found == map.end() ? std::string() : found->second;
        width = std::max(width, static_cast<int32_t>(value.size()));
    }
    m_arrFieldLength[field] = width;
}

void CBqsDbRes::ReplaceIntByFieldName(const std::string& name, const std::map<int32_t, std::string>& map) {
    const int field = GetFieldNameId(name);
    if (field < 0 || m_arrColumn[field].index() != intClass) return;
    TextColumn texts;
    int32_t width = 0;
    for (int32_t value : std::get<IntColumn>(m_arrColumn[field])) {
        auto found = map.find(value);
        texts.push_back(found == map.end() ? std::string() : found->second);
        width = std::max(width, static_cast<int32_t>(texts.back().size()));
    }
    // The new texts are collected separately and stored only after the loop, because the
    // assignment destroys the integer column being read. The type code has to change with it, so
    // that ValueClassOf still describes the column. The declared size stays as it was.
    m_arrColumn[field] = std::move(texts);
    m_arrFieldType[field] = 202;
    m_arrFieldLength[field] = width;
}

void CBqsDbRes::AddOneRow() {
    // A new record gets this real date, while AddField fills existing records with
    // default-constructed date-times, which _str shows as "".
    const OleDateTime epoch = OleDateTime::fromTimeT(0);
    for (Column& column : m_arrColumn) {
        switch (column.index()) {
        case intClass: std::get<IntColumn>(column).push_back(0); break;
        case doubleClass: std::get<DoubleColumn>(column).push_back(0.0); break;
        case timeClass: std::get<TimeColumn>(column).push_back(epoch); break;
        default: std::get<TextColumn>(column).emplace_back(); break;
        }
    }
}

// The last record is the target and its old value is overwritten, so a row for the total must be
// there beforehand, for example from AddOneRow. The values 10, 20 and 0 become 10, 20 and 30; a
// single record becomes 0. Naming a field twice does no harm, since the total is never part of the
// sum.
void CBqsDbRes::AddSumInfo(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const int field = GetFieldNameId(name);
        if (field < 0) continue;
        Column& column = m_arrColumn[field];
        if (auto* ints = std::get_if<IntColumn>(&column); ints && !ints->empty()) {
            // Unsigned arithmetic makes the wrap well defined, where signed overflow would not be:
            // 2147483647 plus 1 ends up as -2147483648.
            uint32_t sum = 0;  // a 32-bit sum that wraps as the original's did
            for (std::size_t i = 0; i + 1 < ints->size(); ++i) sum += static_cast<uint32_t>((*ints)[i]);
            ints->back() = static_cast<int32_t>(sum);
        } else if (auto* doubles = std::get_if<DoubleColumn>(&column); doubles && !doubles->empty()) {
            double sum = 0.0;
            for (std::size_t i = 0; i + 1 < doubles->size(); ++i) sum += (*doubles)[i];
            doubles->back() = sum;
        }
    }
}

void CBqsDbRes::Clear() {
    m_arrFieldName.clear();
    m_arrFieldSize.clear();
    m_arrFieldLength.clear();
    m_arrFieldType.clear();
    m_arrColumn.clear();
    m_nCurRecord = 0;
}

// Reaches only columns that already exist, so it helps after the fields were added. A negative
// count has to stop here, since as a size_t it would be enormous and reserve would throw.
void CBqsDbRes::ReserveRecords(int records) {
    if (records <= 0) return;
    for (Column& column : m_arrColumn) {
        std::visit([records](auto& values) { values.reserve(static_cast<std::size_t>(records)); }, column);
    }
}

// In a set that already has 3 records the new column starts with 3 defaults, and a value appended
// to it afterwards becomes its fourth rather than replacing the first.
int CBqsDbRes::AddField(const std::string& name, int32_t size, int32_t width, uint8_t type) {
    const int records = GetRecordCount();
    m_arrFieldName.push_back(name);
    m_arrFieldSize.push_back(size);
    m_arrFieldLength.push_back(width);
    m_arrFieldType.push_back(type);
    switch (ValueClassOf(type)) {
    case intClass: m_arrColumn.emplace_back(IntColumn(records, 0)); break;
    case doubleClass: m_arrColumn.emplace_back(DoubleColumn(records, 0.0)); break;
    case timeClass: m_arrColumn.emplace_back(TimeColumn(records)); break;
    default: m_arrColumn.emplace_back(TextColumn(records)); break;
    }
    return GetFieldCount() - 1;
}

// No conversion is made: an integer offered to a double column is refused too. A caller that
// ignores false leaves the column one value short, and its later values then slip into earlier
// records. The other append methods work alike.
bool CBqsDbRes::AppendInt(int field, int32_t value) {
    if (field < 0 || field >= GetFieldCount()) return false;
    auto* column = std::get_if<IntColumn>(&m_arrColumn[field]);
    if (column) column->push_back(value);
    return column != nullptr;
}

bool CBqsDbRes::AppendDouble(int field, double value) {
    if (field < 0 || field >= GetFieldCount()) return false;
    auto* column = std::get_if<DoubleColumn>(&m_arrColumn[field]);
    if (column) column->push_back(value);
    return column != nullptr;
}

bool CBqsDbRes::AppendTime(int field, const OleDateTime& value) {
    if (field < 0 || field >= GetFieldCount()) return false;
    auto* column = std::get_if<TimeColumn>(&m_arrColumn[field]);
    if (column) column->push_back(value);
    return column != nullptr;
}

bool CBqsDbRes::AppendText(int field, const std::string& value) {
    if (field < 0 || field >= GetFieldCount()) return false;
    auto* column = std::get_if<TextColumn>(&m_arrColumn[field]);
    if (column) column->push_back(value);
    return column != nullptr;
}
// The text is moved only when the column accepts it, so after a refusal the caller's string is
// intact.
bool CBqsDbRes::AppendText(int field, std::string&& value) {
    if (field < 0 || field >= GetFieldCount()) return false;
    auto* column = std::get_if<TextColumn>(&m_arrColumn[field]);
    if (column) column->push_back(std::move(value));
    return column != nullptr;
}

// Appending values does not touch the width, so whoever fills the set has to store it here.
void CBqsDbRes::SetFiledLength(int field, int32_t width) {
    if (field >= 0 && field < GetFieldCount()) m_arrFieldLength[field] = width;
}
