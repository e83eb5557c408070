/*
 * Runs SQL on a SQLite file and presents fields, values and errors in ADO's terms, with names,
 * texts and messages converted from UTF-8 to GBK. Query reads a whole result into an AdoTable,
 * while OpenCursor hands out one record at a time; both prepare, take the first step, describe the
 * fields and then append records. A keyed query also carries hidden row ids, which UpdateRow needs
 * to write a changed record back. Open must have succeeded before SQL can run, and the
 * connection's recursive lock guards the shared database handle, passing to the cursor when one is
 * opened.
 */
#include "net/call/AdoConnection.h"

#include "net/call/NetText.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace linkrelay {

namespace {

// How long SQLite keeps retrying a locked database, one minute, before it gives SQLITE_BUSY, which
// ErrorOf turns into the timeout code.
constexpr int kAdoBusyTimeoutMs = 60000;
// Alias of the row id that PrepareKeyed puts in column 0. DescribeFields starts after that column,
// so the name does not show up among the fields.
constexpr char kHiddenRowId[] = "rk$rowid";

// ADO's field attributes that the layer reports.
constexpr int32_t kFldUpdatable = 0x4;
constexpr int32_t kFldIsNullable = 0x20;
// Set and cleared together with kFldIsNullable: a NOT NULL column loses both.
constexpr int32_t kFldMayBeNull = 0x40;
constexpr int32_t kFldLong = 0x80;
constexpr int32_t kFldKeyColumn = 0x8000;

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The value of `key` (ASCII case ignored) in "key=value;key=value" (values
// may be quoted); "" when absent.
std::string ConnectionValue(const std::string& text, std::string_view key) {
    // Walks the pairs from the left and returns the first match. In "Provider=SQLite.3;Data
    // Source='a;b.db'" the key "data source" gives a;b.db, since the semicolon inside the quotes
    // does not end the value.
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t eq = text.find('=', i);
        if (eq == std::string::npos) break;
        const std::string name = trimBlanks(std::string_view(text).substr(i, eq - i));
        std::size_t start = eq + 1;
        while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
        std::string value;
        std::size_t next;
        if (start < text.size() && (text[start] == '"' || text[start] == '\'')) {
            // A quote that is not closed takes the rest of the text as its value and ends the
            // walk.
            const std::size_t close = text.find(text[start], start + 1);
            value = text.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
            // Whatever stands between the closing quote and the next semicolon is dropped.
            next = close == std::string::npos ? text.size() : text.find(';', close);
        } else {
            next = text.find(';', start);
            value = trimBlanks(std::string_view(text).substr(start, next == std::string::npos ? std::string::npos
                                                                                          : next - start));
        }
        if (AsciiUpper(name) == AsciiUpper(key)) return value;
        if (next == std::string::npos) break;
        i = next + 1;
    }
    return {};
}

// One row of the type table: the upper-case name to match, the ADO type number reported for the
// field, the variant kind ValueOf aims at, and the defined size used when the declaration gives
// none.
struct DeclaredType {
    const char* name;
    int16_t type;
    uint16_t kind;
    int32_t size;
};

// Defined size of the long types, which have no declared limit.
constexpr int32_t kLongSize = INT32_MAX;

// Matched by the whole base name, so the order of the rows does not matter unless a name is listed
// twice. A name that is not here falls through to the affinity rules in TypeColumn.
const DeclaredType kDeclaredTypes[] = {
    {"BIT", 11, vtBool, 2},         {"BOOL", 11, vtBool, 2},          {"BOOLEAN", 11, vtBool, 2},
    {"TINYINT", 17, vtUi1, 1},      {"SMALLINT", 2, vtI2, 2},         {"INT2", 2, vtI2, 2},
    {"INT", 3, vtI4, 4},            {"INTEGER", 3, vtI4, 4},          {"MEDIUMINT", 3, vtI4, 4},
    {"INT4", 3, vtI4, 4},           {"BIGINT", 20, vtI8, 8},          {"INT8", 20, vtI8, 8},
    {"REAL", 4, vtR4, 4},           {"FLOAT4", 4, vtR4, 4},           {"FLOAT", 5, vtR8, 8},
    {"DOUBLE", 5, vtR8, 8},         {"DOUBLE PRECISION", 5, vtR8, 8}, {"FLOAT8", 5, vtR8, 8},
    {"DECIMAL", 131, vtDecimal, 19}, {"NUMERIC", 131, vtDecimal, 19}, {"MONEY", 6, vtCy, 8},
    {"SMALLMONEY", 6, vtCy, 8},     {"DATE", 7, vtDate, 8},           {"DATETIME", 135, vtDate, 16},
    {"DATETIME2", 135, vtDate, 16}, {"SMALLDATETIME", 135, vtDate, 16}, {"TIMESTAMP", 135, vtDate, 16},
    {"CHAR", 129, vtBstr, 1},       {"NCHAR", 130, vtBstr, 1},        {"VARCHAR", 200, vtBstr, 255},
    {"NVARCHAR", 202, vtBstr, 255}, {"TEXT", 201, vtBstr, kLongSize}, {"CLOB", 201, vtBstr, kLongSize},
    {"NTEXT", 203, vtBstr, kLongSize}, {"BINARY", 128, vtBytes, 1},  {"VARBINARY", 204, vtBytes, 255},
    {"BLOB", 205, vtBytes, kLongSize}, {"IMAGE", 205, vtBytes, kLongSize},
    {"UNIQUEIDENTIFIER", 72, vtBstr, 16},
};

// The ADO type of a column from its declared type ("VARCHAR(50)"), else
// from the storage class of its first value.
void TypeColumn(const char* declared, int storageClass, AdoField& field) {
    auto set = [&field](int16_t type, uint16_t kind, int32_t size) {
        field.type = type;
        field.kind = kind;
        field.definedSize = size;
    };
    // SQLite gives a null declared type for an expression such as count(*), which is then typed by
    // its first value.
    const std::string decl = AsciiUpper(trimBlanks(declared ? declared : ""));
    if (decl.empty()) {
        switch (storageClass) {
        case SQLITE_INTEGER: return set(20, vtI8, 8);
        case SQLITE_FLOAT: return set(5, vtR8, 8);
        case SQLITE_BLOB: return set(205, vtBytes, kLongSize);
        // Text lands here, and so does SQLITE_NULL, which stands for a null first value or a
        // result without records.
        default: return set(202, vtBstr, 255);
        }
    }
    // "VARCHAR(50)" splits into the base "VARCHAR" and the size "50)"; without a parenthesis the
    // base is the whole text and the size is empty.
    const std::size_t paren = decl.find('(');
    const std::string base = trimBlanks(decl.substr(0, paren));
    std::string size = paren == std::string::npos ? std::string() : decl.substr(paren + 1);
    for (const DeclaredType& known : kDeclaredTypes) {
        if (base != known.name) continue;
        set(known.type, known.kind, known.size);
        if (size.rfind("MAX", 0) == 0) {
            // VARCHAR(MAX) and its kin are the long types.
            if (known.type == 200) set(201, vtBstr, kLongSize);
            if (known.type == 202) set(203, vtBstr, kLongSize);
            if (known.type == 204) set(205, vtBytes, kLongSize);
        } else if (!size.empty() && known.kind != vtDecimal && (known.kind == vtBstr || known.kind == vtBytes)) {
            int32_t n = 0;
            // Parsing stops at the first character that is no digit, so "50)" gives 50. If no
            // number can be read, n stays 0 and the table's size is kept.
            std::from_chars(size.data(), size.data() + size.size(), n);
            if (n > 0) field.definedSize = n;
        }
        return;
    }
    // Any other declared type: SQLite's rules of type affinity.
    if (decl.find("INT") != std::string::npos) return set(20, vtI8, 8);
    // The order of these tests decides for a name that holds two of the words: "CHARINT" has
    // already become an integer above. Sizes are not read here, so "VARYING CHARACTER(20)" gets
    // 255.
    if (decl.find("CHAR") != std::string::npos || decl.find("CLOB") != std::string::npos ||
        decl.find("TEXT") != std::string::npos)
        return set(202, vtBstr, 255);
    if (decl.find("BLOB") != std::string::npos) return set(205, vtBytes, kLongSize);
    if (decl.find("REAL") != std::string::npos || decl.find("FLOA") != std::string::npos ||
        decl.find("DOUB") != std::string::npos)
        return set(5, vtR8, 8);
    set(131, vtDecimal, 19);
}

// Succeeds if nothing but blanks surrounds the number: " 42 " gives 42, while "42x", an empty text
// and a number beyond 64 bits fail. The value may have been written even on failure, so callers
// must look at the result first.
bool ParseWholeInteger(std::string_view text, int64_t& value) {
    const std::string trimmed = trimBlanks(text);
    const auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    return !trimmed.empty() && result.ec == std::errc() && result.ptr == trimmed.data() + trimmed.size();
}

// The same whole-text rule as for integers, here with fractions and exponents: "1e3" gives 1000,
// "1e3 m" fails.
bool ParseWholeReal(std::string_view text, double& value) {
    const std::string trimmed = trimBlanks(text);
    const auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    return !trimmed.empty() && result.ec == std::errc() && result.ptr == trimmed.data() + trimmed.size();
}

// "YYYY-MM-DD", optionally followed by " HH:MM[:SS[.fff]]" (or "T" for the
// blank) and a zone, which is ignored.
bool ParseDateText(std::string_view text, double& days) {
    // Reads a field of fixed width and fails, without touching memory past the end, when the text
    // is too short or holds another character.
    auto digits = [&text](std::size_t at, std::size_t count, int& value) {
        if (at + count > text.size()) return false;
        value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int year, month, day, hour = 0, minute = 0, second = 0;
    // The length is tested before positions 4 and 7 are read, so a short text such as "2024" is
    // refused and not overrun.
    if (!digits(0, 4, year) || text.size() < 10 || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' ||
        !digits(8, 2, day))
        return false;
    if (text.size() > 10) {
        if ((text[10] != ' ' && text[10] != 'T') || !digits(11, 2, hour) || text.size() < 16 || text[13] != ':' ||
            !digits(14, 2, minute))
            return false;
        // Seconds are read after a second colon; what follows is ignored. "2024-03-05T14:07+02:00"
        // gives 14:07 with no shift for the zone, and a fraction of a second is dropped without
        // rounding.
        if (text.size() > 16 && text[16] == ':' && !digits(17, 2, second)) return false;
    }
    const OleDateTime value = OleDateTime::fromParts(year, month, day, hour, minute, second);
    // The digits were checked for form alone, so a month or day out of range is left to the status
    // of the composed date.
    if (value.status() != OleDateTime::valid) return false;
    days = value.value();
    return true;
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    // The text is asked for before its length, because this call may convert the value and the
    // byte count has to be that of the converted form. A null value gives an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

std::string_view ColumnBytes(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    // SQLite returns a null pointer for a blob of length zero, which becomes an empty view here.
    return data && size > 0 ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))
                            : std::string_view();
}

AdoValue MadeValue(uint16_t kind, int64_t integer) {
    AdoValue value;
    value.vt = kind;
    value.integer = integer;
    return value;
}

AdoValue MadeReal(uint16_t kind, double real) {
    AdoValue value;
    value.vt = kind;
    // Rounds through float so that the value has the precision its kind promises: 0.1 becomes
    // about 0.100000001.
    value.real = kind == vtR4 ? static_cast<double>(static_cast<float>(real)) : real;
    return value;
}

AdoValue MadeBytes(uint16_t kind, std::string_view bytes) {
    AdoValue value;
    value.vt = kind;
    value.bytes = bytes;
    return value;
}

// An integer in the narrowest of the field's kind and the wider ones that holds it.
AdoValue IntegerValue(uint16_t kind, int64_t value) {
    // A TINYINT field holding 300 gives vtI2, one holding 70000 gives vtI4, and an INTEGER field
    // holding 3000000000 gives vtI8. The value is widened and not cut, so a record's kind may
    // differ from its field's.
    if (kind == vtUi1 && value >= 0 && value <= 255) return MadeValue(vtUi1, value);
    if ((kind == vtUi1 || kind == vtI2) && value >= INT16_MIN && value <= INT16_MAX) return MadeValue(vtI2, value);
    if (kind != vtI8 && value >= INT32_MIN && value <= INT32_MAX) return MadeValue(vtI4, value);
    return MadeValue(vtI8, value);
}

// The value of a column as a field of `field`'s kind takes it; a value the
// kind cannot hold keeps its own (a text, most often). Its bytes lie in the
// statement's row or in `scratch`, until the next step.
AdoValue ValueOf(sqlite3_stmt* statement, int column, const AdoField& field, std::string& scratch) {
    // The storage class is read before any other access to the column, since SQLite leaves it
    // undefined once a text or blob call has converted the value.
    const int storage = sqlite3_column_type(statement, column);
    if (storage == SQLITE_NULL) return MadeValue(vtNull, 0);
    const bool number = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
    const auto asText = [&]() {
        const std::string_view utf8 = ColumnText(statement, column);
        // ASCII bytes are the same in GBK, so such a text is returned in place. Other texts are
        // converted into scratch, which the next conversion overwrites; the caller must copy a
        // value before asking for the following one.
        if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return MadeBytes(vtBstr, utf8);
        scratch = platform::utf8ToGbk(utf8);
        return MadeBytes(vtBstr, scratch);
    };
    int64_t whole = 0;
    double real = 0.0;
    switch (field.kind) {
    case vtBool:
        // A variant's true is -1, so 1, 2 and 0.5 all become -1.
        if (number) return MadeValue(vtBool, sqlite3_column_double(statement, column) != 0.0 ? -1 : 0);
        if (ParseWholeInteger(ColumnText(statement, column), whole)) return MadeValue(vtBool, whole != 0 ? -1 : 0);
        if (platform::equalsNoCaseGbk(trimBlanks(ColumnText(statement, column)), "true")) return MadeValue(vtBool, -1);
        if (platform::equalsNoCaseGbk(trimBlanks(ColumnText(statement, column)), "false")) return MadeValue(vtBool, 0);
        return asText();
    case vtUi1: case vtI2: case vtI4: case vtI8:
        if (storage == SQLITE_INTEGER) return IntegerValue(field.kind, sqlite3_column_int64(statement, column));
        // A fraction stored in an integer column stays a real: 2.5 is not cut to 2.
        if (storage == SQLITE_FLOAT) return MadeReal(vtR8, sqlite3_column_double(statement, column));
        if (ParseWholeInteger(ColumnText(statement, column), whole)) return IntegerValue(field.kind, whole);
        return asText();
    case vtR4: case vtR8:
        if (number) return MadeReal(field.kind, sqlite3_column_double(statement, column));
        if (ParseWholeReal(ColumnText(statement, column), real)) return MadeReal(field.kind, real);
        return asText();
    case vtDecimal: {
        AdoValue value;
        // Parsed from the decimal text and not from a double, to avoid binary rounding of the
        // digits. A number that Parse refuses is passed on as a real below.
        if (storage != SQLITE_BLOB && AdoDecimal::Parse(trimBlanks(ColumnText(statement, column)), value.decimal)) {
            value.vt = vtDecimal;
            return value;
        }
        if (number) return MadeReal(vtR8, sqlite3_column_double(statement, column));
        return asText();
    }
    case vtCy:
        if (number || ParseWholeReal(ColumnText(statement, column), real)) {
            if (number) real = sqlite3_column_double(statement, column);
            // Currency is counted in ten-thousandths: 12.34 becomes 123400. The limit keeps the
            // product under 9.2e18 and so inside 64 bits; larger numbers, infinity and NaN fail
            // the comparison and are returned as text.
            if (std::fabs(real) < 9.2e14) return MadeValue(vtCy, std::llround(real * 10000.0));
        }
        return asText();
    case vtDate:
        // Numbers are day counts since 30 December 1899, texts "YYYY-MM-DD HH:MM:SS".
        if (number) return MadeReal(vtDate, sqlite3_column_double(statement, column));
        if (ParseDateText(ColumnText(statement, column), real)) return MadeReal(vtDate, real);
        return asText();
    case vtBytes:
        // Text found in a binary column is passed on as its UTF-8 bytes, without the GBK
        // conversion.
        return MadeBytes(vtBytes, storage == SQLITE_BLOB ? ColumnBytes(statement, column) : ColumnText(statement, column));
    default:
        return asText();
    }
}

// Makes a name usable as an SQL identifier, which a bound parameter cannot stand for. Inner quotes
// are doubled: a"b becomes "a""b".
std::string QuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The way back from ValueOf: writes a variant into a statement parameter, whose index counts from
// 1, and returns SQLite's result code.
int BindValue(sqlite3_stmt* statement, int index, const AdoValue& value) {
    switch (value.vt) {
    case vtEmpty: case vtNull: return sqlite3_bind_null(statement, index);
    case vtR4: case vtR8: return sqlite3_bind_double(statement, index, value.real);
    case vtDecimal: return sqlite3_bind_double(statement, index, value.decimal.ToDouble());
    // Undoes the scaling of currency: 123400 is stored as 12.34.
    case vtCy: return sqlite3_bind_double(statement, index, static_cast<double>(value.integer) / 10000.0);
    // True arrives as -1 and is stored as 1.
    case vtBool: return sqlite3_bind_int(statement, index, value.integer != 0 ? 1 : 0);
    case vtDate: {
        const std::string text = OleDateTime(value.real).formatted();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because the local string
        // is gone when this function returns.
        return sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    case vtBstr: {
        const std::string text = utf8FromGbk(value.bytes);
        return sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    case vtBytes:
        return sqlite3_bind_blob(statement, index, value.bytes.data(), static_cast<int>(value.bytes.size()),
                                 SQLITE_TRANSIENT);
    default: return sqlite3_bind_int64(statement, index, value.integer);
    }
}

// Only the text is raised to upper case, so the word must be given in capitals. A blank has to
// follow it: "select a" matches SELECT, but "selected a" and "select*" do not.
bool StartsWithWord(std::string_view text, std::string_view word) {
    if (text.size() <= word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return std::isspace(static_cast<unsigned char>(text[word.size()])) != 0;
}

// Finalizes its statement on every way out of a scope. A null statement is harmless to
// sqlite3_finalize, so ownership can be given away by swapping in a null.
struct StatementGuard {
    sqlite3_stmt* statement = nullptr;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

}  // namespace

// Cells lie one record after another without any marker between them, so a record must append
// exactly one value per field or later reads are shifted.
void AdoTable::Append(const AdoValue& value) { m_cells.push_back(CellOf(value)); }

// Keeps the cell small by copying decimals and bytes into the table's shared stores and noting
// where they lie. After that the table no longer depends on the statement row or scratch buffer
// the value pointed to.
AdoTable::Cell AdoTable::CellOf(const AdoValue& value) {
    Cell cell;
    cell.vt = value.vt;
    if (value.vt == vtDecimal) {
        cell.offset = m_decimals.size();
        m_decimals.push_back(value.decimal);
    } else if (value.vt == vtBstr || value.vt == vtBytes) {
        cell.offset = m_bytes.size();
        cell.size = static_cast<uint32_t>(value.bytes.size());
        m_bytes.append(value.bytes);
    } else {
        // The number's bits, whichever kind it is.
        std::memcpy(&cell.integer, &value.integer, sizeof cell.integer);
    }
    return cell;
}

// With 3 fields, field 1 of record 2 is cell 2 * 3 + 1 = 7; neither index is checked. The bytes of
// the result point into the table's own store, so appending or setting a text, or clearing the
// records, can invalidate them.
AdoValue AdoTable::At(std::size_t record, std::size_t field) const {
    const Cell& cell = m_cells[record * fields.size() + field];
    AdoValue value;
    value.vt = cell.vt;
    if (cell.vt == vtDecimal) {
        value.decimal = m_decimals[cell.offset];
    } else if (cell.vt == vtBstr || cell.vt == vtBytes) {
        value.bytes = std::string_view(m_bytes).substr(cell.offset, cell.size);
    } else {
        std::memcpy(&value.integer, &cell.integer, sizeof cell.integer);
    }
    return value;
}

void AdoTable::Set(std::size_t record, std::size_t field, const AdoValue& value) {
    // The new text or decimal goes to the end of its store, which leaves the offsets of other
    // cells valid. The old one keeps its space until ClearRecords.
    m_cells[record * fields.size() + field] = CellOf(value);
}

void AdoTable::ClearRecords() {
    // The fields and the base table stay, so a cursor can fill in its next record without
    // describing the columns again.
    m_cells.clear();
    m_bytes.clear();
    m_decimals.clear();
    rowIds.clear();
}

AdoConnection::~AdoConnection() { Close(); }

AdoError AdoConnection::ErrorOf(int sqliteCode) const {
    AdoError error;
    // The low byte is the primary code; extended codes carry detail above it.
    // SQLITE_CONSTRAINT_UNIQUE, 2067, gives 19, which is SQLITE_CONSTRAINT.
    switch (sqliteCode & 0xFF) {
    case SQLITE_CONSTRAINT: error.code = kHrIntegrityViolation; break;
    case SQLITE_READONLY: error.code = kHrPermissionDenied; break;
    case SQLITE_NOMEM: error.code = kHrOutOfMemory; break;
    case SQLITE_BUSY: case SQLITE_LOCKED: error.code = 0x80040E31u; break;  // timeout expired
    case SQLITE_CANTOPEN: case SQLITE_NOTADB: case SQLITE_CORRUPT: case SQLITE_IOERR: case SQLITE_FULL:
        error.code = kHrUnspecified;
        break;
    default: error.code = kHrErrorsInCommand; break;
    }
    // The message belongs to the latest call on the handle, so this has to run before the failed
    // statement is finalized or another call is made.
    error.description = gbkFromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(sqliteCode));
    return error;
}

bool AdoConnection::Open(const std::string& connectionString, AdoError& error) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The present database is closed before anything is checked, so a failed Open leaves the
    // connection closed.
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    const std::string provider = ConnectionValue(connectionString, "Provider");
    // The part after the dot is ignored: "SQLite.3" compares as "SQLITE". A connection string
    // without a provider is accepted too.
    const std::string providerName = AsciiUpper(provider.substr(0, provider.find('.')));
    if (!provider.empty() && providerName != "SQLITE") {
        error = {kHrProviderNotFound, "Provider cannot be found. It may not be properly installed."};
        return false;
    }
    const std::string source = ConnectionValue(connectionString, "Data Source");
    if (source.empty()) {
        error = {kHrUnspecified, "The connection string names no data source."};
        return false;
    }
    std::error_code ec;
    // An absolute path is never read as a URI.
    const std::filesystem::path path = std::filesystem::absolute(platform::pathFromGbk(source), ec);
    // The open flags leave out SQLITE_OPEN_CREATE, so a missing file is an error and no empty
    // database is made in its place.
    sqlite3* db = nullptr;
    // The connection's own lock serialises its use, so SQLite's is not needed.
    int rc = ec ? SQLITE_CANTOPEN
                : sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, kAdoBusyTimeoutMs);
    // The file must hold a database, not merely exist.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails; its message is read first, and
        // then the handle is closed.
        error = {kHrUnspecified, gbkFromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
        sqlite3_close_v2(db);
        return false;
    }
    // Stored after the checks have passed, so m_db is either null or a database that has answered
    // a query.
    m_db = db;
    return true;
}

void AdoConnection::Close() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The v2 form lets a statement that is still unfinalized live on; SQLite frees the handle once
    // the last one is gone.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool AdoConnection::IsOpen() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_db != nullptr;
}

// Steps until the statement is done and drops the rows it yields. Finalizing is left to the
// caller.
bool AdoConnection::RunToEnd(sqlite3_stmt* statement, AdoError& error) {
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) return true;
    error = ErrorOf(rc);
    return false;
}

// Runs the statements of the text one after another and stops at the first failure. What earlier
// statements did stays in effect unless the text opened a transaction of its own.
bool AdoConnection::Execute(const std::string& sql, AdoError& error) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_db) {
        error = {kHrObjectClosed, "Operation is not allowed when the object is closed."};
        return false;
    }
    const char* rest = sql.c_str();
    while (rest && *rest) {
        StatementGuard statement;
        // Moves rest past the statement just compiled, which is what advances the loop.
        const int rc = sqlite3_prepare_v2(m_db, rest, -1, &statement.statement, &rest);
        if (rc != SQLITE_OK) {
            error = ErrorOf(rc);
            return false;
        }
        // A stretch of blanks or comments compiles to a null statement and is passed over.
        if (statement.statement && !RunToEnd(statement.statement, error)) return false;
    }
    return true;
}

// Rewrites "SELECT name FROM t" as select rowid as "rk$rowid", name FROM t, so that each record
// can be found again for an update. Null means that the query cannot be tied to the rows of one
// table, which is no error: PrepareResult then runs the text as it was given.
sqlite3_stmt* AdoConnection::PrepareKeyed(const std::string& sql) {
    const std::string trimmed = trimBlanks(sql);
    if (!StartsWithWord(trimmed, "SELECT")) return nullptr;
    const std::string rest = trimBlanks(std::string_view(trimmed).substr(6));
    // These words must directly follow SELECT, so the row id cannot be put in front of them;
    // behind DISTINCT it would also make equal records differ.
    if (StartsWithWord(rest, "DISTINCT") || StartsWithWord(rest, "ALL")) return nullptr;
    const std::string keyed = std::string("select rowid as \"") + kHiddenRowId + "\", " + rest;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // A failure to compile is expected for some queries, for instance on a table made WITHOUT
    // ROWID, and is not reported.
    if (sqlite3_prepare_v2(m_db, keyed.c_str(), -1, &statement, &tail) != SQLITE_OK || !statement) return nullptr;
    // One statement, every field of it read from the table the row id belongs to.
    bool usable = trimBlanks(tail ? tail : "").find_first_not_of(';') == std::string::npos &&
                  sqlite3_column_count(statement) >= 2 && sqlite3_column_table_name(statement, 0) != nullptr;
    bool anyFromTable = false;
    for (int i = 1; usable && i < sqlite3_column_count(statement); ++i) {
        const char* table = sqlite3_column_table_name(statement, i);
        // An expression belongs to no table and is allowed beside real columns.
        if (!table) continue;
        anyFromTable = true;
        // The database name is compared as well, because an attached database may have a table of
        // the same name.
        usable = std::strcmp(table, sqlite3_column_table_name(statement, 0)) == 0 &&
                 std::strcmp(sqlite3_column_database_name(statement, i), sqlite3_column_database_name(statement, 0)) == 0;
    }
    // With expressions alone, as in count(*), there is no stored field that a row id could help to
    // update.
    if (!usable || !anyFromTable) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// Finds the statement that yields the result: those before it are run to their end, those after it
// are not run. True with a null statement means that the text ran and returns no columns. The
// caller must hold the lock and takes over the statement, which has not been stepped yet.
bool AdoConnection::PrepareResult(const std::string& sql, bool keyed, sqlite3_stmt*& statement, bool& hidden,
                                  AdoError& error) {
    statement = nullptr;
    hidden = false;
    if (!m_db) {
        error = {kHrObjectClosed, "Operation is not allowed when the object is closed."};
        return false;
    }
    // A lone query is first tried with its row ids beside it.
    if (keyed && (statement = PrepareKeyed(sql)) != nullptr) {
        hidden = true;
        return true;
    }
    const char* rest = sql.c_str();
    while (rest && *rest) {
        StatementGuard prepared;
        const int rc = sqlite3_prepare_v2(m_db, rest, -1, &prepared.statement, &rest);
        if (rc != SQLITE_OK) {
            error = ErrorOf(rc);
            return false;
        }
        if (!prepared.statement) continue;
        if (sqlite3_column_count(prepared.statement) > 0) {
            // Leaves a null in the guard, so the statement survives the return and now belongs to
            // the caller.
            std::swap(statement, prepared.statement);
            return true;
        }
        if (!RunToEnd(prepared.statement, error)) return false;
    }
    return true;
}

// Adds the fields of the result to the table. It has to run after the first step, because a column
// without a declared type is typed by its value in that record.
void AdoConnection::DescribeFields(sqlite3_stmt* statement, bool hidden, bool haveRecord, AdoTable& table) {
    const int count = sqlite3_column_count(statement);
    for (int column = hidden ? 1 : 0; column < count; ++column) {
        AdoField field;
        field.name = gbkFromUtf8(sqlite3_column_name(statement, column));
        TypeColumn(sqlite3_column_decltype(statement, column),
                   haveRecord ? sqlite3_column_type(statement, column) : SQLITE_NULL, field);
        field.attributes = kFldIsNullable | kFldMayBeNull;
        if (field.type == 201 || field.type == 203 || field.type == 205) field.attributes |= kFldLong;
        const char* origin = sqlite3_column_origin_name(statement, column);
        const char* originTable = sqlite3_column_table_name(statement, column);
        if (origin && originTable) {
            // The origin names stay in UTF-8, unlike field.name, because UpdateRow puts them back
            // into SQL.
            field.originColumn = origin;
            field.originTable = originTable;
            int notNull = 0, primaryKey = 0, autoIncrement = 0;
            if (sqlite3_table_column_metadata(m_db, sqlite3_column_database_name(statement, column), originTable,
                                              origin, nullptr, nullptr, &notNull, &primaryKey,
                                              &autoIncrement) == SQLITE_OK) {
                // Fields start out as nullable, and this is withdrawn when the table's own
                // definition says NOT NULL.
                if (notNull) field.attributes &= ~(kFldIsNullable | kFldMayBeNull);
                if (primaryKey) field.attributes |= kFldKeyColumn;
            }
            // Without row ids there is no way to address a record, so fields of an unkeyed result
            // are not marked updatable.
            if (hidden) field.attributes |= kFldUpdatable;
        }
        table.fields.push_back(std::move(field));
    }
    // Stays empty for an unkeyed result, which makes UpdateRow refuse it.
    if (hidden) table.baseTable = sqlite3_column_table_name(statement, 0);
}

namespace {

// Appends the statement's current row to the table (after the hidden row
// id, which goes to the row ids).
void AppendRecord(sqlite3_stmt* statement, bool hidden, AdoTable& table, std::string& scratch) {
    // With a hidden row id, field 0 is read from column 1. The fields must have been described
    // before, since their number sets how many values are appended.
    const int first = hidden ? 1 : 0;
    for (std::size_t field = 0; field < table.fields.size(); ++field) {
        // Append copies the value at once, so the next field may reuse scratch.
        table.Append(ValueOf(statement, static_cast<int>(field) + first, table.fields[field], scratch));
    }
    // Keeps rowIds in step with the records: entry r is the row id of record r.
    if (hidden) table.rowIds.push_back(sqlite3_column_int64(statement, 0));
}

}  // namespace

// Reads the whole result while holding the lock. On failure the table is emptied, so a partly read
// result is not left behind.
bool AdoConnection::Query(const std::string& sql, bool keyed, AdoTable& table, AdoError& error) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    table = AdoTable();
    StatementGuard statement;
    bool hidden = false;
    if (!PrepareResult(sql, keyed, statement.statement, hidden, error)) return false;
    // The text held no query; that is a success with a table of no fields.
    if (!statement.statement) return true;
    int rc = sqlite3_step(statement.statement);
    // A result without records still gets its fields described.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) DescribeFields(statement.statement, hidden, rc == SQLITE_ROW, table);
    std::string scratch;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement.statement)) {
        AppendRecord(statement.statement, hidden, table, scratch);
    }
    if (rc != SQLITE_DONE) {
        error = ErrorOf(rc);
        table = AdoTable();
        return false;
    }
    return true;
}

// Returns a cursor that already stands on the first record, or null with the error set. Text
// without a result set gives a cursor with no fields.
std::unique_ptr<AdoCursor> AdoConnection::OpenCursor(const std::string& sql, AdoError& error) {
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    sqlite3_stmt* statement = nullptr;
    bool hidden = false;
    if (!PrepareResult(sql, false, statement, hidden, error)) return nullptr;
    // From here on the cursor owns the statement and has been handed the lock, so the error return
    // below finalizes the statement by destroying the cursor.
    std::unique_ptr<AdoCursor> cursor(new AdoCursor(*this, std::move(lock), statement));
    if (!statement) return cursor;
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        error = ErrorOf(rc);
        return nullptr;
    }
    DescribeFields(statement, false, rc == SQLITE_ROW, cursor->m_current);
    if (rc == SQLITE_ROW) AppendRecord(statement, false, cursor->m_current, cursor->m_scratch);
    return cursor;
}

AdoCursor::~AdoCursor() { sqlite3_finalize(m_statement); }

// Replaces the current record by the next one, which ends the life of texts read from the former.
// Reaching the end also returns true, leaving no record; false is kept for errors.
bool AdoCursor::Next(AdoError& error) {
    if (AtEnd()) return true;
    m_current.ClearRecords();
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) AppendRecord(m_statement, false, m_current, m_scratch);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    error = m_owner.ErrorOf(rc);
    return false;
}

// Writes the changed fields of one record back, given pairs of a field index and its new value.
// The index must be valid for table.fields, and the row id must come from that table's keyed
// query. Two changes give: update "t" set "a" = ?, "b" = ? where rowid = ?.
bool AdoConnection::UpdateRow(const AdoTable& table, int64_t rowId,
                              const std::vector<std::pair<int, AdoVariant>>& changes, AdoError& error) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_db) {
        error = {kHrObjectClosed, "Operation is not allowed when the object is closed."};
        return false;
    }
    std::string sql = "update " + QuotedName(table.baseTable) + " set ";
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const AdoField& field = table.fields[static_cast<std::size_t>(changes[i].first)];
        // Refuses results read without row ids, and fields that are expressions or come from
        // another table.
        if (table.baseTable.empty() || field.originColumn.empty() || field.originTable != table.baseTable) {
            error = {kHrNotCapable, "Object or provider is not capable of performing requested operation."};
            return false;
        }
        sql += (i ? ", " : "") + QuotedName(field.originColumn) + " = ?";
    }
    sql += " where rowid = ?";
    StatementGuard statement;
    int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement.statement, nullptr);
    for (std::size_t i = 0; rc == SQLITE_OK && i < changes.size(); ++i)
        rc = BindValue(statement.statement, static_cast<int>(i + 1), changes[i].second.View());
    // Parameters count from 1, so with two changes the values take 1 and 2 and the row id takes 3.
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(statement.statement, static_cast<int>(changes.size() + 1), rowId);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement.statement);
    // An update ends with SQLITE_DONE, so this one test also catches an earlier failure to prepare
    // or bind, whose code was carried along in rc.
    if (rc != SQLITE_DONE) {
        error = ErrorOf(rc);
        return false;
    }
    // The update itself succeeds when no row has this id any more, for instance after a deletion,
    // so the number of changed rows has to be looked at.
    if (sqlite3_changes(m_db) == 0) {
        error = {kHrRowNotFound,
                 "Row cannot be located for updating. Some values may have been changed since it was last read."};
        return false;
    }
    return true;
}

}  // namespace linkrelay
