#pragma once

#include "net/call/LinkrelayExport.h"
#include "net/call/OleDateTime.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

// The result set of a remote or local query: named fields with declared sizes,
// display widths and ADO data type codes, and one typed column of values per
// field. The type code decides the column's value class: 2, 3, 11, 17 and 20
// hold 32-bit integers, 5 doubles, 7 and 135 date-times, every other code
// texts (GBK). The set owns its columns; it is filled by the net-call layer
// and read by callers by record and field. Indices outside the set give the
// neutral value of the getter and never throw.
class LINKRELAY_API CBqsDbRes {
public:
    using IntColumn = std::vector<int32_t>;
    using DoubleColumn = std::vector<double>;
    using TimeColumn = std::vector<linkrelay::OleDateTime>;
    using TextColumn = std::vector<std::string>;
    using Column = std::variant<IntColumn, DoubleColumn, TimeColumn, TextColumn>;

    // The value classes, in the order of the Column alternatives.
    enum ValueClass { intClass = 0, doubleClass = 1, timeClass = 2, textClass = 3 };

    // An empty set, current record 0.
    CBqsDbRes() = default;
    CBqsDbRes(const CBqsDbRes&) = delete;
    CBqsDbRes& operator=(const CBqsDbRes&) = delete;

    // The value class that keeps values of ADO type `code`.
    static ValueClass ValueClassOf(uint8_t code);

    // Number of fields.
    int GetFieldCount() const;
    // Number of records: 0 without fields, else the values of the first field.
    int GetRecordCount() const;
    // Makes record 0 current; 0 when there is no record, else 1.
    int MoveFirst();
    // Advances to the next record and gives 1; 0 (current unchanged) at the last.
    int MoveNext();

    // Current record's value of the field named `name` (ASCII case ignored,
    // blanks around `name` ignored) as text; "" when there is no such field or
    // the current record is outside the set.
    std::string operator[](const char* name) const;
    // Current record's value of field `field` as text; "" outside the set.
    std::string operator[](int field) const;

    // Value as text ("%d", "%f", "%Y-%m-%d %H:%M:%S" or "" for the zero
    // date-time, the text itself); "" outside the set.
    std::string _str(int record, int field) const;
    std::string _str(int record, const std::string& name) const;
    // Value as integer (doubles rounded up, texts read as decimal, dates 0);
    // 0 outside the set.
    int32_t _int(int record, int field) const;
    int32_t _int(int record, const std::string& name) const;
    // Value as double (integers and doubles; dates and texts 0.0); 0.0
    // outside the set.
    double _dabl(int record, int field) const;
    double _dabl(int record, const std::string& name) const;
    // Value of a date-time field; the zero date-time for any other field and
    // outside the set.
    linkrelay::OleDateTime _time(int record, int field) const;
    linkrelay::OleDateTime _time(int record, const std::string& name) const;

    // Name of field `field`; "" outside the fields.
    std::string GetFiledName(int field) const;
    // Display width of field `field`; 0 outside the fields.
    int GetFiledLength(int field) const;
    // Index of the first field named `name` without regard to ASCII case; -1
    // when none.
    int GetFieldNameId(const std::string& name) const;

    // Removes the named field and its values; nothing for an unknown name.
    void DelOneColumn(const std::string& name);
    // Replaces every value of the named text field by its mapped text ("" when
    // the map has none); the display width becomes the longest new text.
    void ReplaceStrByFieldName(const std::string& name, const std::map<std::string, std::string>& map);
    // Turns the named integer field into a text field (type 202) of the texts
    // that the map gives for its values ("" when none).
    void ReplaceIntByFieldName(const std::string& name, const std::map<int32_t, std::string>& map);
    // Appends one record of defaults (0, 0.0, the local date-time of 1970-01-01
    // 00:00:00 UTC, ""); nothing without fields.
    void AddOneRow();
    // For each named integer or double field, stores the sum of all records
    // but the last into the last record; nothing when there is no record.
    void AddSumInfo(const std::vector<std::string>& names);

    // Filling (the readers and query paths of the net-call layer).

    // Removes every field with its values; record 0 becomes current.
    void Clear();
    // Makes room for `records` records in every column (nothing changes in the set).
    void ReserveRecords(int records);

    // Appends a field with an empty column of its type's class; when the set
    // already has records the column is filled with defaults. Gives its index.
    int AddField(const std::string& name, int32_t size, int32_t width, uint8_t type);
    // Appends a value to the column of `field` when the value fits its class;
    // false (nothing appended) otherwise.
    bool AppendInt(int field, int32_t value);
    bool AppendDouble(int field, double value);
    bool AppendTime(int field, const linkrelay::OleDateTime& value);
    bool AppendText(int field, const std::string& value);
    bool AppendText(int field, std::string&& value);
    // Sets the display width of `field` (ignored outside the fields).
    void SetFiledLength(int field, int32_t width);
    // The declared size of `field`; 0 outside the fields.
    int GetFieldSize(int field) const;
    // The ADO type code of `field`; 0 outside the fields.
    uint8_t GetFieldType(int field) const;

    // Index of the current record; set by MoveFirst and MoveNext. Callers pass
    // it as the record argument of the getters.
    int32_t m_nCurRecord = 0;

private:
    bool hasCell(int record, int field) const;
    int recordsOf(int field) const;

    std::vector<std::string> m_arrFieldName;
    std::vector<int32_t> m_arrFieldSize;
    std::vector<int32_t> m_arrFieldLength;
    std::vector<uint8_t> m_arrFieldType;
    std::vector<Column> m_arrColumn;
};
