/*
 * Puts an interface of integer codes and text cells over the SQLite wrapper, whose SqliteError
 * exceptions are caught here and turned into codes or default values. A query passes its statement
 * to the result object, which copies all rows into a flat list of cells; the getters then search
 * that list and no longer touch the database. Closing destroys the connection object, and its
 * absence is what later calls test for.
 */
#include "net/call/SQLite.h"

#include "net/call/NetText.h"
#include "net/call/SqliteWrapper.h"

#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <cstring>

using linkrelay::SqliteError;
using linkrelay::SqliteQuery;

namespace {

// A stored -100 looks the same as a missing cell; compare the row with GetRowCount where that
// matters.
constexpr int kNotFoundInt = -100;
constexpr double kNotFoundDouble = -100.0;
constexpr int kNoDatabaseObject = 16;

}  // namespace

CRstData::CRstData() = default;

CRstData::~CRstData() {
    try {
        if (m_pQuery) m_pQuery->finalize();
    } catch (const SqliteError&) {
    }
}

void CRstData::Assign(SqliteQuery&& query) {
    m_pQuery = std::make_unique<SqliteQuery>(std::move(query));
    m_nRowCount = 0;
    m_arrData.clear();
    // The query arrives standing on its first row, so the cells are copied before nextRow. A row
    // is counted once it is complete: if the third row fails at column 1, the count is 2 although
    // cell (2, 0) is already stored.
    while (!m_pQuery->eof()) {
        for (int column = 0; column < GetFieldCount(); ++column) {
            m_arrData.push_back({m_nRowCount, column, m_pQuery->fieldName(column), m_pQuery->fieldValue(column)});
        }
        ++m_nRowCount;
        m_pQuery->nextRow();
    }
}

int CRstData::GetRowCount() const { return m_nRowCount; }

int CRstData::GetFieldCount() {
    try {
        m_nFieldCount = m_pQuery ? m_pQuery->numFields() : 0;
    } catch (const SqliteError&) {
        m_nFieldCount = 0;
    }
    return m_nFieldCount;
}

// Walks the cells from the start: in 1000 rows of 10 columns the last cell takes 10000
// comparisons. The pointer holds until the next Assign.
const tagRstData* CRstData::findCell(int row, int column) const {
    for (const tagRstData& cell : m_arrData) {
        if (cell.nRow == row && cell.nCol == column) return &cell;
    }
    return nullptr;
}

// Names are compared with case. When two columns share a name, the leftmost wins, since cells are
// stored in column order.
const tagRstData* CRstData::findCell(int row, const char* name) const {
    if (!name) return nullptr;
    for (const tagRstData& cell : m_arrData) {
        if (cell.nRow == row && cell.strName == name) return &cell;
    }
    return nullptr;
}

int32_t CRstData::GetInt(int row, int column) const {
    const tagRstData* cell = findCell(row, column);
    return cell ? platform::readDecimalInt(cell->strValue) : kNotFoundInt;
}

int32_t CRstData::GetInt(int row, const char* name) const {
    const tagRstData* cell = findCell(row, name);
    return cell ? platform::readDecimalInt(cell->strValue) : kNotFoundInt;
}

// Values beyond 32 bits need GetString, which gives the stored digits unchanged.
int32_t CRstData::GetLong(int row, int column) const { return GetInt(row, column); }

int32_t CRstData::GetLong(int row, const char* name) const { return GetInt(row, name); }

double CRstData::GetDouble(int row, int column) const {
    const tagRstData* cell = findCell(row, column);
    return cell ? platform::readDecimalDouble(cell->strValue) : kNotFoundDouble;
}

double CRstData::GetDouble(int row, const char* name) const {
    const tagRstData* cell = findCell(row, name);
    return cell ? platform::readDecimalDouble(cell->strValue) : kNotFoundDouble;
}

std::string CRstData::GetString(int row, int column) const {
    const tagRstData* cell = findCell(row, column);
    return cell ? cell->strValue : std::string();
}

std::string CRstData::GetString(int row, const char* name) const {
    const tagRstData* cell = findCell(row, name);
    return cell ? cell->strValue : std::string();
}

// Asks the statement and not the cells, so names are available for a result without rows too.
std::string CRstData::GetFieldName(int column) const {
    try {
        return m_pQuery ? m_pQuery->fieldName(column) : std::string();
    } catch (const SqliteError&) {
        return {};
    }
}

// The loaded cells stay readable afterwards. The query object is kept, so the destructor calls
// finalize on it again.
int CRstData::Finalize() {
    try {
        if (m_pQuery) m_pQuery->finalize();
        return 0;
    } catch (const SqliteError& error) {
        return error.code;
    }
}

CSQLite::CSQLite() : m_pDB(std::make_unique<linkrelay::SqliteConnection>()) {}

// The result of Open is dropped here; use the default constructor and Open to get the code.
CSQLite::CSQLite(const char* path) : CSQLite() { Open(path); }

CSQLite::~CSQLite() { Close(); }

int CSQLite::Open(const char* path) {
    if (!m_pDB || !path || !*path) return 1;
    try {
        // SQLite takes file names in UTF-8.
        m_pDB->open(platform::gbkToUtf8(path));
        return 0;
    } catch (const SqliteError& error) {
        return error.code;
    }
}

int CSQLite::Close() {
    if (!m_pDB) return 0;
    int result = 0;
    try {
        m_pDB->close();
    } catch (const SqliteError& error) {
        result = error.code;
    }
    // Runs after a failed close too, so a second Close gives 0.
    m_pDB.reset();
    return result;
}

int CSQLite::Execute(const char* sql) { return Execute(sql, {}); }

int CSQLite::Execute(const char* sql, const std::vector<std::string>& params) {
    if (!m_pDB) return kNoDatabaseObject;
    if (!sql || !*sql) return 1;
    try {
        m_pDB->execDML(sql, params);
        return 0;
    } catch (const SqliteError& error) {
        return error.code;
    }
}

int CSQLite::ExecuteBatch(const std::vector<std::string>* sqls) {
    int result = 1;
    if (!sqls) return result;
    for (const std::string& sql : *sqls) {
        if (sql.empty()) continue;
        const int code = Execute(sql.c_str());
        // Only failures overwrite the initial 1: codes 0, 19, 0 give 19. No transaction is opened
        // here, so a failure does not undo the statements before it.
        if (code != 0) result = code;
    }
    return result;
}

int CSQLite::Query(const char* sql, CRstData& result) { return Query(sql, {}, result); }

int CSQLite::Query(const char* sql, const std::vector<std::string>& params, CRstData& result) {
    if (!m_pDB) return kNoDatabaseObject;
    if (!sql || !*sql) return 1;
    try {
        // execQuery runs first, so its failure never reaches Assign. An error while rows are being
        // loaded comes later and leaves `result` with the rows read so far.
        result.Assign(m_pDB->execQuery(sql, params));
        return 0;
    } catch (const SqliteError& error) {
        return error.code;
    }
}

int32_t CSQLite::LastInsertRowId() {
    if (!m_pDB) return -1;
    try {
        // Keeps the low 32 bits: row id 4294967301 comes back as 5.
        return static_cast<int32_t>(m_pDB->lastRowId());
    } catch (const SqliteError&) {
        return -1;
    }
}
