/*
 * Runs SQL written for the server on a SQLite database and writes the rows as XML in two forms.
 * Query and Execute pass their text through PeerSql, which rewrites syntax SQLite does not take,
 * and functions registered on the connection supply the server's own calls. Query fills a table
 * whose columns carry a one-letter kind: i integer, r float, d date, b bytes, t text. RowsetXml
 * and SchemaXml choose the declared type and the encoding of a value by that kind, so a new kind
 * has to be added to both.
 */
#include "net/call/tests/support/PeerSqlEngine.h"

#include "platform/os/TextCodec.h"

#include <sqlite3.h>

#include <cctype>
#include <ctime>
#include <stdexcept>

namespace netcalltest {

namespace {

// Works in one pass, so the "&" of a reference just written is not escaped again. Attribute values
// stand in single quotes, which is why the quote must be escaped there: "a'b" becomes "a&#x27;b".
// In element text quotes stay as they are.
std::string Escape(const std::string& text, bool attribute) {
    std::string out;
    for (char c : text) {
        switch (c) {
            // The rowset form writes numeric references, as its writer does.
            case '&': out += attribute ? "&#x26;" : "&amp;"; break;
            case '<': out += attribute ? "&#x3c;" : "&lt;"; break;
            case '>': out += attribute ? "&#x3e;" : "&gt;"; break;
            case '\'': out += attribute ? "&#x27;" : "'"; break;
            case '"': out += attribute ? "&#x22;" : "\""; break;
            default: out += c;
        }
    }
    return out;
}

// The loop variable is unsigned because a negative char would index before the digit table. Byte
// 0x0A gives "0a".
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Turns three bytes into four characters and pads the rest: "M" gives "TQ==" and "Ma" gives
// "TWE=". The bound is written i + 2 < size, since size - 2 would wrap around for inputs shorter
// than two bytes.
std::string Base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// "YYYY-MM-DD HH:MM:SS" as the server writes dates: "YYYY-MM-DDTHH:MM:SS".
std::string IsoDateTime(const std::string& value) {
    std::string iso = value;
    // A value holding only a date has ten characters and passes unchanged.
    if (iso.size() > 10 && iso[10] == ' ') iso[10] = 'T';
    return iso;
}

// The kind of a column from its declared type.
char KindOfDeclared(const std::string& declared) {
    std::string upper;
    for (char c : declared) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The tests run in order and look for parts of the name, so BIGINT is an integer and DATETIME
    // or TIMESTAMP a date. Types that match none, such as VARCHAR or DECIMAL, become text.
    if (upper.find("INT") != std::string::npos) return 'i';
    if (upper.find("FLOA") != std::string::npos || upper.find("DOUB") != std::string::npos ||
        upper.find("REAL") != std::string::npos)
        return 'r';
    if (upper.find("DATE") != std::string::npos || upper.find("TIME") != std::string::npos) return 'd';
    if (upper.find("BLOB") != std::string::npos) return 'b';
    return 't';
}

// The kind of a computed column from the storage class of a value.
char KindOfValue(int type) {
    // SQLite has no storage class for dates, so a computed date such as getdate() comes out as
    // text, not as kind d.
    return type == SQLITE_INTEGER ? 'i' : type == SQLITE_FLOAT ? 'r' : type == SQLITE_BLOB ? 'b' : 't';
}

// getdate(): the local date and time.
void GetDate(sqlite3_context* context, int, sqlite3_value**) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the buffer ends with
    // this call.
    sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
}

// The blanks and letters of "select top(1) " at the start of a statement.
std::size_t SelectTopOneLength(const std::string& sql) {
    std::size_t at = 0;
    while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at]))) ++at;
    // Only this exact spacing is recognized, in any case. "  SELECT TOP(1) name" gives 16: two
    // blanks and the 14 characters of the prefix. The result 0 means no match.
    static const std::string prefix = "select top(1) ";
    if (sql.size() - at < prefix.size()) return 0;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(sql[at + i])) != prefix[i]) return 0;
    }
    return at + prefix.size();
}

// The server's row-count switches "Set NOCOUNT ON;" and "Set NOCOUNT OFF;"
// (any case) are dropped: SQLite has no such statement and sends no row
// counts to switch off.
std::string DropNoCountSwitches(std::string sql) {
    // Lowering byte by byte keeps both strings the same length, so a position found in `lower` is
    // valid in `sql`. Each erase must be done on both to keep it so.
    std::string lower = sql;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string word : {"set nocount on;", "set nocount off;"}) {
        for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at)) {
            sql.erase(at, word.size());
            lower.erase(at, word.size());
        }
    }
    return sql;
}

// "[<db>].[dbo]." before a table name is dropped: "[RkCoMis].[dbo].[X]"
// becomes "[X]", which SQLite takes as the table name X.
std::string StripBracketedSchema(const std::string& sql) {
    std::string out = sql;
    for (std::size_t at = out.find("].[dbo]."); at != std::string::npos; at = out.find("].[dbo].")) {
        const std::size_t open = out.rfind('[', at);
        // Without an opening bracket nothing would be erased and the same match would be found
        // forever.
        if (open == std::string::npos) break;
        // The marker is 8 characters long. In "[RkCoMis].[dbo].[X]" it starts at 8 and the bracket
        // at 0, so 16 characters go and "[X]" stays.
        out.erase(open, at + 8 - open);
    }
    return out;
}

// The server's SUBSTRING(text, start, length): characters counted from 1; a
// start before 1 still uses up length; NULL for a NULL argument or a negative
// length.
void ServerSubstring(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL ||
        sqlite3_value_type(args[2]) == SQLITE_NULL || sqlite3_value_int64(args[2]) < 0) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its byte count because the call may convert the value, and the
    // count must be that of the converted UTF-8.
    const unsigned char* text = sqlite3_value_text(args[0]);
    const int bytes = sqlite3_value_bytes(args[0]);
    const sqlite3_int64 first = sqlite3_value_int64(args[1]);
    // With start 0 and length 3 the range is 0 up to but not including 3, so characters 1 and 2
    // are returned: the position before the text uses up one of the three.
    const sqlite3_int64 last = first + sqlite3_value_int64(args[2]);  // exclusive
    std::string out;
    sqlite3_int64 character = 0;
    for (int i = 0; i < bytes;) {
        int width = 1;  // a UTF-8 character: its lead byte and continuation bytes
        while (i + width < bytes && (text[i + width] & 0xC0) == 0x80) ++width;
        ++character;
        if (character >= first && character < last) out.append(reinterpret_cast<const char*>(text + i), width);
        i += width;
    }
    sqlite3_result_text(context, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// The server functions that the statements of the tested code use.
void RegisterServerFunctions(sqlite3* db) {
    // Registration belongs to one connection and has to be done before the first statement that
    // uses these names. SUBSTRING depends only on its arguments and is marked deterministic;
    // getdate is not, since its value changes with the clock.
    sqlite3_create_function(db, "SUBSTRING", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ServerSubstring, nullptr,
                            nullptr);
    sqlite3_create_function(db, "getdate", 0, SQLITE_UTF8, nullptr, GetDate, nullptr, nullptr);
}

}  // namespace

// Declares the columns in a schema section, numbered from 1, then writes one z:row element per row
// with the values as attributes. The text is built in UTF-8 and converted as a whole at the end.
std::string RowsetXml(const QueryTable& table) {
    std::string xml =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
        "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
        "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
        "\txmlns:z='#RowsetSchema'>\n"
        "<s:Schema id='RowsetSchema'>\n"
        "\t<s:ElementType name='row' content='eltOnly'>\n";
    int number = 0;
    for (const auto& [name, kind] : table.columns) {
        const char* type = kind == 'i' ? "dt:type='int' dt:maxLength='4'"
                           : kind == 'r' ? "dt:type='float' dt:maxLength='8'"
                           : kind == 'd' ? "dt:type='dateTime' rs:dbtype='timestamp' dt:maxLength='16' rs:scale='3' "
                                           "rs:precision='23' rs:fixedlength='true'"
                           : kind == 'b' ? "dt:type='bin.hex' dt:maxLength='2147483647' rs:long='true'"
                                         : "dt:type='string' dt:maxLength='255'";
        xml += "\t\t<s:AttributeType name='" + name + "' rs:number='" + std::to_string(++number) +
               "' rs:nullable='true'>\n\t\t\t<s:datatype " + type + "/>\n\t\t</s:AttributeType>\n";
    }
    xml += "\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n<rs:data>\n";
    for (const auto& row : table.rows) {
        xml += "\t<z:row";
        for (std::size_t c = 0; c < table.columns.size() && c < row.size(); ++c) {
            // NULL is shown by leaving the attribute out, which keeps it distinct from an empty
            // string, written as name=''.
            if (!row[c]) continue;
            const char kind = table.columns[c].second;
            const std::string value = kind == 'b' ? Hex(*row[c]) : kind == 'd' ? IsoDateTime(*row[c]) : Escape(*row[c], true);
            xml += " " + table.columns[c].first + "='" + value + "'";
        }
        xml += "/>\n";
    }
    xml += "</rs:data>\n</xml>\n";
    // The two leading bytes are the UTF-16 little-endian byte order mark. The explicit length 2
    // takes exactly those bytes.
    return std::string("\xFF\xFE", 2) + platform::wideToUtf16leBytes(platform::utf8ToWide(xml));
}

// Holds the same table as RowsetXml, but with values as child elements and the result left in
// UTF-8 without a byte order mark.
std::string SchemaXml(const QueryTable& table) {
    std::string xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?>\n<NewDataSet>\n"
        "  <xs:schema id=\"NewDataSet\" xmlns=\"\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\">\n"
        "    <xs:element name=\"NewDataSet\" msdata:IsDataSet=\"true\" msdata:MainDataTable=\"Table\" "
        "msdata:UseCurrentLocale=\"true\">\n"
        "      <xs:complexType>\n        <xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\n"
        "          <xs:element name=\"Table\">\n            <xs:complexType>\n              <xs:sequence>\n";
    for (const auto& [name, kind] : table.columns) {
        // The declared type must agree with the encoding used for the rows below: bytes are
        // declared base64Binary and so go through Base64, not Hex.
        const char* type = kind == 'i'   ? "xs:int"
                           : kind == 'r' ? "xs:double"
                           : kind == 'd' ? "xs:dateTime"
                           : kind == 'b' ? "xs:base64Binary"
                                         : "xs:string";
        xml += "                <xs:element name=\"" + name + "\" type=\"" + type + "\" minOccurs=\"0\" />\n";
    }
    xml +=
        "              </xs:sequence>\n            </xs:complexType>\n          </xs:element>\n"
        "        </xs:choice>\n      </xs:complexType>\n    </xs:element>\n  </xs:schema>\n";
    for (const auto& row : table.rows) {
        xml += "  <Table>\n";
        for (std::size_t c = 0; c < table.columns.size() && c < row.size(); ++c) {
            // A NULL column gets no element, which the schema allows through minOccurs="0".
            if (!row[c]) continue;
            const std::string& name = table.columns[c].first;
            const char kind = table.columns[c].second;
            const std::string value = kind == 'b' ? Base64(*row[c]) : kind == 'd' ? IsoDateTime(*row[c]) : Escape(*row[c], false);
            xml += "    <" + name + ">" + value + "</" + name + ">\n";
        }
        xml += "  </Table>\n";
    }
    xml += "</NewDataSet>\n";
    return xml;
}

std::string PeerSql(const std::string& sql) {
    // "[<db>].[dbo].<table>" and "<db>.dbo.<table>" become "<table>"; "select
    // top(1) ..." becomes "select ... limit 1"; the NOCOUNT switches go.
    std::string out = DropNoCountSwitches(StripBracketedSchema(sql));
    if (const std::size_t top = SelectTopOneLength(out)) {
        out = "select " + out.substr(top) + " limit 1";
    }
    for (std::size_t at = out.find(".dbo."); at != std::string::npos; at = out.find(".dbo.")) {
        std::size_t start = at;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(out[start - 1])) || out[start - 1] == '_')) --start;
        // Removes the database name found by walking back over letters, digits and underscores,
        // plus the 5 characters of ".dbo.". Each round drops at least those five, so the loop
        // ends.
        out.erase(start, at + 5 - start);
    }
    return out;
}

PeerSqlEngine::PeerSqlEngine(const std::string& path) : m_connectionString("Provider=SQLite;Data Source=" + path) {
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
        // sqlite3_open can hand back a handle even when it fails, and the destructor does not run
        // for a constructor that throws, so it is closed here.
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open the peer database");
    }
    // The stand-in server's database need not survive a crash: without a
    // sync per transaction (and a journal file per transaction) the tests
    // do not wait for the disk.
    sqlite3_exec(m_db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
    RegisterServerFunctions(m_db);
}

PeerSqlEngine::~PeerSqlEngine() { sqlite3_close(m_db); }

std::string PeerSqlEngine::ConnectionString() const {
    // The lock covers the connection string alone; the caller gets a copy that a later
    // SetConnectionString does not change.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connectionString;
}

void PeerSqlEngine::SetConnectionString(std::string text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_connectionString = std::move(text);
}

// Clears `table` first, so nothing of an earlier query remains. A statement that does not compile
// leaves it empty; an error while stepping returns false with the rows read so far still in it.
bool PeerSqlEngine::Query(const std::string& sql, QueryTable& table) {
    table = QueryTable();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, PeerSql(sql).c_str(), -1, &stmt, nullptr) != SQLITE_OK) return false;
    const int count = sqlite3_column_count(stmt);
    for (int c = 0; c < count; ++c) {
        // Expressions such as count(*) have no declared type. Their kind stays 0 until the first
        // value that is not NULL decides it, or becomes text if none comes.
        const char* declared = sqlite3_column_decltype(stmt, c);
        table.columns.emplace_back(sqlite3_column_name(stmt, c), declared ? KindOfDeclared(declared) : 0);
    }
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::optional<std::string>> row;
        for (int c = 0; c < count; ++c) {
            // Read before the value is fetched, because the reported type is undefined once SQLite
            // has converted it.
            const int type = sqlite3_column_type(stmt, c);
            if (type == SQLITE_NULL) {
                row.emplace_back();
                continue;
            }
            if (table.columns[c].second == 0) table.columns[c].second = KindOfValue(type);
            // Numbers arrive as their text, so 42 becomes "42". An empty blob gives a null
            // pointer, hence the fallback to "" below.
            const void* data = sqlite3_column_blob(stmt, c);
            const int size = sqlite3_column_bytes(stmt, c);
            row.emplace_back(std::string(static_cast<const char*>(data ? data : ""), static_cast<std::size_t>(size)));
        }
        table.rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    for (auto& column : table.columns) {
        if (column.second == 0) column.second = 't';
    }
    // `step` keeps the last result past the finalize: SQLITE_DONE means every row was read,
    // anything else that the query broke off.
    return step == SQLITE_DONE;
}

// Runs all statements in the text and returns the rows they changed, or -1 on failure. The counter
// runs from the opening of the connection, so the difference is taken: an insert of 2 rows and an
// update of 3 give 5. A statement that changes no rows gives 0, which is still success.
int PeerSqlEngine::Execute(const std::string& sql) {
    char* error = nullptr;
    const int before = sqlite3_total_changes(m_db);
    if (sqlite3_exec(m_db, PeerSql(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        sqlite3_free(error);
        // Autocommit is off while a transaction is open. Ending it here keeps a failed text from
        // leaving later statements inside a half-done transaction; statements already committed
        // before the error stay.
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return -1;
    }
    return sqlite3_total_changes(m_db) - before;
}

}  // namespace netcalltest
