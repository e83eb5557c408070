/*
 * Puts ADO-style database and recordset objects on top of AdoConnection. A recordset shares the
 * database's connection and holds its result in one of two ways: whole in an AdoTable, filled by a
 * query or a rowset file, or one record at a time behind an AdoCursor. Reads resolve a field name
 * through CurrentField and take the value from ValueOf, where a pending edit hides the stored
 * value. A change needs Edit, then AppendChunk, then Update, which writes by row id. Reported
 * failures pass through HandleError, which keeps the code, appends to the report file and, for
 * kHrUnspecified, closes the shared connection.
 */
#include "net/call/AdoDatabase.h"

#include "net/call/AdoConnection.h"
#include "net/call/BqsDbRes.h"
#include "net/call/NetText.h"
#include "net/call/RowsetXmlReader.h"
#include "net/call/SqlDialect.h"
#include "net/call/TempFileInfo.h"
#include "net/call/XmlRecordsetScanner.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

using namespace linkrelay;

namespace {

// File paths of the chunk transfers are shorter than this.
constexpr std::size_t kMaxChunkPath = 512;

// Numbers the reports; it grows even when the report cannot be written, so a gap in the file's
// numbers means lost reports.
std::atomic<int32_t> g_reportCounter{0};
// Process id as printed in the reports; 0 means it has not been fetched yet.
std::atomic<int> g_reportPid{0};

// Guards Hook(). Both live in functions as statics, so they are built on first use and do not
// depend on the order in which globals of other sources are initialised.
std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

AdoFaultHook& Hook() {
    static AdoFaultHook hook;
    return hook;
}

// Asks the hook whether the operation shall fail; 0 means go on, anything else becomes the error
// code. Callers ask before they touch the connection, so a raised fault leaves the database
// untouched.
uint32_t RaisedFault(const std::string& operation, const std::string& text) {
    AdoFaultHook hook;
    {
        // The hook is copied under the lock and called after the lock is released. The mutex is
        // not recursive, so a hook that itself calls SetAdoFaultHook would deadlock if it ran
        // inside this block.
        std::lock_guard<std::mutex> guard(HookLock());
        hook = Hook();
    }
    return hook ? hook(operation, text) : 0;
}

// The system's meaning of an error code, as the error texts show it.
std::string CodeMeaning(uint32_t code) {
    switch (code) {
    case kHrUnspecified: return "Unspecified error";
    case kHrOutOfMemory: return "Not enough memory resources are available to complete this operation.";
    case 0x80070057u: return "The parameter is incorrect.";
    default: break;
    }
    char text[64];
    // Codes in this range are shown by their distance from 0x80040200. kHrErrorsInCommand,
    // 0x80040E14, gives 0xC14 and so "IDispatch error #3092"; kHrItemNotFound, 0x800A0CC1, lies
    // above the range and becomes "Unknown error 0x800A0CC1".
    if (code >= 0x80040200u && code <= 0x8004FFFFu) {
        std::snprintf(text, sizeof text, "IDispatch error #%d", static_cast<int>(code - 0x80040200u));
    } else {
        std::snprintf(text, sizeof text, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
    }
    return text;
}

// The text of one error record in the error report: "<who> Error\n\tCode = ...".
std::string ErrorText(const char* who, uint32_t code, const std::string& description) {
    // Only `who` varies in length here, and the callers pass short class names; the description,
    // which may be long, is joined outside the buffer so that it is not cut.
    char head[96];
    std::snprintf(head, sizeof head, "%s Error\n\tCode = %08lx\n\tCode meaning = ", who, static_cast<unsigned long>(code));
    return head + CodeMeaning(code) + "\n\tSource = " + kAdoErrorSource + "\n\tDescription = " + description + "\n";
}

const AdoError kClosedError{kHrObjectClosed, "Operation is not allowed when the object is closed."};

}  // namespace

// Tells the SQL dialect the caller writes for: 0 for SQLOLEDB, 1 for OraOLEDB, -1 for neither. The
// search is case-sensitive, and a name at the very start does not count: "Provider=SQLOLEDB" finds
// it at position 9 and gives 0, while a bare "SQLOLEDB" gives -1. SQLOLEDB wins when both occur.
int GetProviderKind(const std::string& connectionString) {
    const std::string text = trimBlanks(connectionString);
    const std::size_t sqlServer = text.find("SQLOLEDB");
    if (sqlServer != std::string::npos && sqlServer > 0) return 0;
    const std::size_t oracle = text.find("OraOLEDB");
    if (oracle != std::string::npos && oracle > 0) return 1;
    return -1;
}

namespace linkrelay {

// The user's setting comes first; an unset or empty value, or an exception while reading it, falls
// through to the default path. The default is built outside the try block, so an exception there
// reaches the caller, and ReportErr catches it.
std::filesystem::path ReportErrPath() {
    try {
        const std::optional<std::wstring> set =
            platform::SettingsStore::user().getString(L"Linkrelay", L"ReportErrFile");
        if (set && !set->empty()) return std::filesystem::path(platform::wideToUtf8(*set));
    } catch (...) {
    }
    return platform::userDataFolder() / "Strata" / "ReportErr.txt";
}

// After this the next report carries number 1 and the process id is fetched again.
void ResetReportErr() {
    g_reportCounter = 0;
    g_reportPid = 0;
}

// An empty hook turns fault raising off. A call already under way in another thread finishes with
// the copy it took.
void SetAdoFaultHook(AdoFaultHook hook) {
    std::lock_guard<std::mutex> guard(HookLock());
    Hook() = std::move(hook);
}

}  // namespace linkrelay

// Appends one numbered record to the report file. Reporting is best effort: a file that cannot be
// opened and exceptions on the way are swallowed, so an error path that reports does not fail a
// second time.
void ReportErr(uint32_t code, const std::string& text) {
    int pid = g_reportPid.load();
    if (pid == 0) {
        pid = static_cast<int>(::getpid());
        g_reportPid = pid;
    }
    const int32_t number = ++g_reportCounter;
    try {
        const std::filesystem::path path = ReportErrPath();
        platform::createFolderPath(path.parent_path());
        // O_APPEND puts each write at the current end, even when several processes share the file.
        // O_NOFOLLOW makes the open fail if the file itself is a symbolic link, and mode 0600
        // applies only when the file is created here.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        char head[64];
        std::snprintf(head, sizeof head, "PID:%d (%10d) [%X]: ", pid, static_cast<int>(number), code);
        writeAndClose(fd, head + text + "\n");
    } catch (...) {
    }
}

// The connection object is made once, still closed, and reused by later Open and Close calls.
// Recordsets that hold the pointer therefore see the database open and close.
CADODatabase::CADODatabase() : m_pConnection(std::make_shared<AdoConnection>()) {}

CADODatabase::~CADODatabase() { Close(); }

// The report's own code is 0, so its head shows "[0]"; the real code stands in the text after
// "Code =". kHrUnspecified also closes the connection, and since recordsets share it, those not
// loaded from a file then answer false from IsOpen.
void CADODatabase::HandleError(uint32_t code, const std::string& description) {
    m_dwLastError = code;
    ReportErr(0, " CADODatabase " + ErrorText("CADODataBase", code, description));
    if (code == kHrUnspecified && IsOpen()) m_pConnection->Close();
}

// An empty connection string reopens with the one kept from the last call. The two unnamed
// arguments are ignored. The string and provider kind are stored before the attempt, so they
// change even if opening fails.
bool CADODatabase::Open(const std::string& connectionString, const std::string&, const std::string&) {
    if (IsOpen()) Close();
    if (!connectionString.empty()) m_strConnection = connectionString;
    m_nProviderKind = ::GetProviderKind(m_strConnection);
    AdoError error;
    if (const uint32_t fault = RaisedFault("open", std::string())) {
        error = {fault, "A fault was raised."};
    } else if (m_pConnection->Open(m_strConnection, error)) {
        return true;
    }
    HandleError(error.code, error.description);
    return false;
}

void CADODatabase::Close() {
    if (IsOpen()) m_pConnection->Close();
}

bool CADODatabase::IsOpen() const { return m_pConnection && m_pConnection->IsOpen(); }

bool CADODatabase::Execute(const std::string& statement) {
    std::string text = statement;
    // Statements for an Oracle connection string pass through the dialect converter first. The
    // fault hook sees the converted text, still in GBK; the change to UTF-8 comes last, because
    // the connection takes UTF-8.
    if (m_nProviderKind == 1) {
        CSqlDialect dialect;
        text = dialect.ToOracle(statement);
    }
    AdoError error;
    if (const uint32_t fault = RaisedFault("execute", text)) {
        error = {fault, "A fault was raised."};
    } else if (m_pConnection->Execute(utf8FromGbk(text), error)) {
        return true;
    }
    HandleError(error.code, error.description);
    return false;
}

std::shared_ptr<AdoConnection> CADODatabase::GetActiveConnection() const { return m_pConnection; }

// What an open recordset holds: its records, the current position, the
// pending changes, and whether it came from a file.
struct CADORecordset::State {
    bool open = false;
    bool fromFile = false;
    AdoTable table;
    std::size_t position = 0;
    std::unique_ptr<AdoCursor> cursor;  // a one-pass recordset's records
    std::size_t passed = 0;             // the records a one-pass recordset left behind
    // Keyed by field index, so a field has at most one pending value, and Update gets the changes
    // in field order.
    std::map<int, AdoVariant> edits;

    // The methods below read through this pair, which hides where the records come from. A
    // cursor's table holds at most the current record, so its position is fixed at 0 and the end
    // shows as a record count of 0.
    const AdoTable& Records() const { return cursor ? cursor->Current() : table; }
    std::size_t Position() const { return cursor ? 0 : position; }
};

CADORecordset::CADORecordset() : m_state(std::make_unique<State>()) {}

// Closing here drops the cursor before the members are destroyed; the cursor refers to its
// connection and holds that connection's lock.
CADORecordset::~CADORecordset() { Close(); }

// The same rules as in CADODatabase::HandleError, with the query added in brackets after the error
// text.
void CADORecordset::HandleError(uint32_t code, const std::string& description) {
    m_dwLastError = code;
    ReportErr(0, " CADORecordset " + ErrorText("CADORecordset", code, description) + "        [" + m_strQuery + "]");
    if (code == kHrUnspecified && m_pConnection && m_pConnection->IsOpen()) m_pConnection->Close();
}

// Common start of both query openings: drops the old result, then settles the statement. An empty
// statement runs the kept one again, and leading blanks are removed, so a text of blanks alone
// ends up empty.
void CADORecordset::Prepare(const std::shared_ptr<AdoConnection>& connection, const std::string& statement) {
    Close();
    if (!statement.empty()) m_strQuery = statement;
    if (!m_pConnection) m_pConnection = connection;
    const std::size_t start = m_strQuery.find_first_not_of(" \t\r\n\v\f");
    m_strQuery = start == std::string::npos ? std::string() : m_strQuery.substr(start);
}

// Shared by OpenForward and Open, which differ only in what `run` puts into the state. The
// recordset counts as open only after `run` succeeds; a raised fault, a null connection and a
// failed query all end in HandleError.
template <typename Run>
bool CADORecordset::RunQuery(const std::shared_ptr<AdoConnection>& connection, Run run) {
    AdoError error;
    if (const uint32_t fault = RaisedFault("query", m_strQuery)) {
        error = {fault, "A fault was raised."};
    } else if (!connection) {
        error = kClosedError;
    } else if (run(*connection, utf8FromGbk(m_strQuery), error)) {
        m_state->open = true;
        return true;
    }
    HandleError(error.code, error.description);
    return false;
}

bool CADORecordset::OpenForward(const std::shared_ptr<AdoConnection>& connection, const std::string& statement) {
    Prepare(connection, statement);
    return RunQuery(connection, [this](AdoConnection& database, const std::string& sql, AdoError& error) {
        m_state->cursor = database.OpenCursor(sql, error);
        return m_state->cursor != nullptr;
    });
}

bool CADORecordset::Open(const std::shared_ptr<AdoConnection>& connection, const std::string& statement, int mode) {
    Prepare(connection, statement);
    // The range test follows Prepare, so a bad mode still closes the old result and keeps the new
    // statement. It returns false without a report.
    if (mode < openUnknown || mode > openStoredProc) return false;
    return RunQuery(connection, [this, mode](AdoConnection& database, const std::string& sql, AdoError& error) {
        // Row ids are asked for in all modes but openStoredProc. Without them the records can be
        // read, but Update refuses to write pending changes.
        return database.Query(sql, mode != openStoredProc, m_state->table, error);
    });
}

// Loads a persisted rowset into memory; no connection is needed. The table is built aside and
// moved into the state at the end, so a file that is refused leaves no half-filled records. No row
// ids are set, so Update answers kHrNotCapable to pending edits.
int CADORecordset::OpenFromFile(const std::string& path) {
    if (IsOpen()) Close();
    // The rowset reader writes binary values into files of the private
    // temporary folder; their bytes become the field values.
    tagTEMPFILEINFO info;
    SetTempFileInfo(info, gbkFromPath(platform::privateTempFolder()), "rkado", "tmp");
    CBqsDbRes res;
    if (CRowsetXmlReader().Read(path.c_str(), &res, &info) == 0) {
        HandleError(kHrInvalidArgument, "The file is not a recordset persisted in the rowset form.");
        return 0;
    }
    AdoTable table;
    for (int field = 0; field < res.GetFieldCount(); ++field) {
        AdoField def;
        def.name = res.GetFiledName(field);
        def.type = res.GetFieldType(field);
        def.definedSize = res.GetFieldSize(field);
        table.fields.push_back(def);
    }
    // AdoTable finds a record's values by counting, so each pass of the inner loop must append
    // exactly one value, in field order. A skipped value would shift all later ones.
    for (int record = 0; record < res.GetRecordCount(); ++record) {
        for (int field = 0; field < res.GetFieldCount(); ++field) {
            AdoVariant value;
            const uint8_t type = res.GetFieldType(field);
            switch (CBqsDbRes::ValueClassOf(type)) {
            case CBqsDbRes::intClass:
                // Among the integer types 11 becomes a boolean, 2 a vtI2, 17 a vtUi1 and the rest
                // vtI4.
                value = type == 11 ? AdoVariant::Boolean(res._int(record, field) != 0)
                                   : AdoVariant::Integer(type == 2 ? vtI2 : type == 17 ? vtUi1 : vtI4,
                                                         res._int(record, field));
                break;
            case CBqsDbRes::doubleClass: value = AdoVariant::Real(vtR8, res._dabl(record, field)); break;
            case CBqsDbRes::timeClass: {
                const OleDateTime date = res._time(record, field);
                // A zero date stands for a missing one and is read as null.
                value = date.isZero() ? AdoVariant::Null() : AdoVariant::Date(date.value());
                break;
            }
            default: {
                const std::string text = res._str(record, field);
                // For type 205 the text is not the value but the name of the temporary file
                // holding it. The file is removed once read, and a failed removal is ignored. An
                // empty name means null.
                if (type != 205) {
                    value = AdoVariant::Text(text);
                } else if (text.empty()) {
                    value = AdoVariant::Null();
                } else {
                    std::string bytes;
                    readWholeFile(text, bytes);
                    std::error_code ec;
                    std::filesystem::remove(platform::pathFromGbk(text), ec);
                    value = AdoVariant::Bytes(std::move(bytes));
                }
                break;
            }
            }
            table.Append(value.View());
        }
    }
    m_state->table = std::move(table);
    m_state->open = true;
    m_state->fromFile = true;
    m_state->position = 0;
    return 1;
}

// Tests the state's own flag rather than IsOpen, so the records are dropped even when the
// connection has been closed first. Replacing the state also frees the cursor and with it the lock
// on the connection. The statement is kept for a later reopening.
void CADORecordset::Close() {
    if (!m_state->open) return;
    if (m_nEditStatus != 0) CancelUpdate();
    *m_state = State();
}

bool CADORecordset::IsOpen() const {
    return m_state->open && (m_state->fromFile || (m_pConnection && m_pConnection->IsOpen()));
}

// Does not look at the connection: records held in memory can still be read after it closes. An
// empty result is at its end from the start.
bool CADORecordset::IsEof() const {
    return !m_state->open || m_state->Position() >= m_state->Records().RecordCount();
}

void CADORecordset::MoveFirst() {
    // A one-pass recordset cannot go back, so the call does nothing there.
    if (!m_state->cursor) m_state->position = 0;
}

void CADORecordset::MoveNext() {
    if (IsEof()) return;
    if (!m_state->cursor) {
        ++m_state->position;
        return;
    }
    // Counted before the step, because the current record is left behind whether or not another
    // follows. If Next fails, the cursor is at its end, so a loop on IsEof still stops after the
    // report.
    ++m_state->passed;
    AdoError error;
    if (!m_state->cursor->Next(error)) HandleError(error.code, error.description);
}

// For a one-pass recordset this is the number of records reached so far, not the total. On the
// third of five it gives 2 passed plus 1 current, 3; only past the last does it reach 5.
int32_t CADORecordset::GetRecordCount() const {
    if (!m_state->open) return 0;
    return static_cast<int32_t>(m_state->passed + m_state->Records().RecordCount());
}

int CADORecordset::GetFieldCount() const {
    return m_state->open ? static_cast<int>(m_state->Records().fields.size()) : 0;
}

// Gives a pending edit before the stored value. Field and position are not checked here, so
// callers must first make sure there is a current record. The result is a view into the edit or
// the table and must be used before either changes.
AdoValue CADORecordset::ValueOf(int field) const {
    const auto edited = m_state->edits.find(field);
    if (edited != m_state->edits.end()) return edited->second.View();
    return m_state->Records().At(m_state->Position(), static_cast<std::size_t>(field));
}

// Clears `info` first, so a bad position returns false with empty details. At the end of the
// records the field is still described, but m_lSize is not filled in.
bool CADORecordset::GetFieldInfo(int position, CADOFieldInfo* info) const {
    if (info == nullptr) return false;
    *info = CADOFieldInfo();
    if (position < 0 || position >= GetFieldCount()) return false;
    const AdoField& field = m_state->Records().fields[static_cast<std::size_t>(position)];
    // One byte less than the buffer, which leaves room for the closing zero.
    const std::string name = platform::cutGbk(field.name, sizeof info->m_strName - 1);
    std::memcpy(info->m_strName, name.data(), name.size());
    info->m_nType = field.type;
    info->m_lDefinedSize = field.definedSize;
    info->m_lAttributes = field.attributes;
    if (!IsEof()) {
        const AdoValue value = ValueOf(position);
        // Text and bytes report their real length, pending edits included; null reports 0 and
        // other kinds the field's defined size. GetChunkToFile relies on this to skip empty
        // values.
        info->m_lSize = value.IsNull() ? 0
                        : value.vt == vtBstr || value.vt == vtBytes ? static_cast<int32_t>(value.bytes.size())
                                                                    : field.definedSize;
    }
    return true;
}

// Resolves a name to a field index for the current record, or reports the reason and gives -1. The
// name is checked before the position, so an unknown name at the end of the records is reported as
// kHrItemNotFound.
int CADORecordset::CurrentField(const std::string& name) {
    if (!m_state->open) {
        HandleError(kClosedError.code, kClosedError.description);
        return -1;
    }
    const auto& fields = m_state->Records().fields;
    // The exact name is looked for first; it is what most callers pass.
    std::size_t found = fields.size();
    // With fields "id" and "ID", asking for "ID" must give the second; a single pass ignoring case
    // would stop at the first. Of equal names the first wins.
    for (std::size_t i = 0; i < fields.size() && found == fields.size(); ++i) {
        if (fields[i].name == name) found = i;
    }
    for (std::size_t i = 0; i < fields.size() && found == fields.size(); ++i) {
        if (platform::equalsNoCaseGbk(fields[i].name, name)) found = i;
    }
    if (found == fields.size()) {
        HandleError(kHrItemNotFound,
                    "Item cannot be found in the collection corresponding to the requested name or ordinal.");
        return -1;
    }
    if (IsEof()) {
        HandleError(kHrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
        return -1;
    }
    return static_cast<int>(found);
}

// This and the overloads below leave `value` untouched when the field is not found, since the
// conversion is then not called. A failed conversion returns false without a report from here.
bool CADORecordset::GetFieldValue(const std::string& name, double& value) {
    const int field = CurrentField(name);
    return field >= 0 && ReadAsDouble(ValueOf(field), value);
}

bool CADORecordset::GetFieldValueLong(const std::string& name, int32_t& value) {
    const int field = CurrentField(name);
    return field >= 0 && ReadAsLong(ValueOf(field), value);
}

bool CADORecordset::GetFieldValueInt(const std::string& name, int32_t& value) {
    const int field = CurrentField(name);
    return field >= 0 && ReadAsInt(ValueOf(field), value);
}

bool CADORecordset::GetFieldValue(const std::string& name, std::string& value, const std::string& dateFormat) {
    const int field = CurrentField(name);
    return field >= 0 && ReadAsText(ValueOf(field), dateFormat, value);
}

bool CADORecordset::GetFieldValue(const std::string& name, OleDateTime& value) {
    const int field = CurrentField(name);
    return field >= 0 && ReadAsDate(ValueOf(field), value);
}

bool CADORecordset::GetChunk(const std::string& name, std::string& bytes) {
    const int field = CurrentField(name);
    if (field < 0) return false;
    const AdoValue value = ValueOf(field);
    // Null is let through and is no error; other kinds than text and bytes are refused.
    if (!value.IsNull() && value.vt != vtBytes && value.vt != vtBstr) {
        HandleError(kHrNotCapable, "Object or provider is not capable of performing requested operation.");
        return false;
    }
    bytes.assign(value.bytes);
    return true;
}

bool CADORecordset::AppendChunk(const std::string& name, const void* bytes, std::size_t count) {
    const int field = CurrentField(name);
    if (field < 0) return false;
    // The field's kind decides, not the current value's, so a field that is null now can still be
    // filled.
    const uint16_t kind = m_state->Records().fields[static_cast<std::size_t>(field)].kind;
    if (kind != vtBytes && kind != vtBstr) {
        HandleError(kHrNotCapable, "Object or provider is not capable of performing requested operation.");
        return false;
    }
    auto [edit, first] = m_state->edits.try_emplace(field);
    // The first append after Edit replaces the value; later ones add to it.
    if (first) edit->second = kind == vtBytes ? AdoVariant::Bytes({}) : AdoVariant::Text({});
    // With "abc" stored, appending "x" and then "y" leaves "xy" pending; the table keeps "abc"
    // until Update succeeds.
    edit->second.bytes.append(static_cast<const char*>(bytes), count);
    return true;
}

int CADORecordset::GetChunkToFile(const std::string& name, const std::string& path) {
    // The longest path taken is 511 bytes.
    if (path.empty() || path.size() >= kMaxChunkPath) return 0;
    const int field = CurrentField(name);
    if (field < 0) return 0;
    CADOFieldInfo info;
    GetFieldInfo(field, &info);
    std::string bytes;
    // A null or empty value, or one that is neither text nor bytes, ends here, before anything is
    // created, so an existing target keeps its content.
    if (info.m_lSize <= 0 || !GetChunk(name, bytes)) return 0;
    // Written beside the target (the end of its links), with the target's
    // mode from the first byte, and renamed over it once complete.
    const std::filesystem::path target = platform::pathFromGbk(path);
    std::filesystem::path partial;
    const int fd = platform::createReplacement(target, partial, platform::NewFile::Umask, ".~rkchunk.tmp");
    if (fd < 0) return 0;
    std::error_code ec;
    if (!writeAndClose(fd, bytes)) {
        std::filesystem::remove(partial, ec);
        return 0;
    }
    // A target the user made read-only is not replaced: it cannot be created.
    if (platform::replaceFile(partial, target)) return 1;
    std::filesystem::remove(partial, ec);
    return 0;
}

// An empty file counts as failure, so this cannot be used to clear a field. The file is read
// before the name is looked up.
int CADORecordset::AppendChunkFromFile(const std::string& name, const std::string& path) {
    if (path.empty() || path.size() >= kMaxChunkPath) return 0;
    std::string bytes;
    if (!readWholeFile(path, bytes) || bytes.empty()) return 0;
    return AppendChunk(name, bytes.data(), bytes.size()) ? 1 : 0;
}

void CADORecordset::Edit() { m_nEditStatus = 2; }

// Writes the pending edits to the current record. Success or failure, the edits are dropped and
// the edit status returns to 0, so a retry must call Edit and append the values again. Without a
// prior Edit it returns true and writes nothing.
bool CADORecordset::Update() {
    if (m_nEditStatus == 0) return true;
    AdoError error;
    bool done = false;
    if (const uint32_t fault = RaisedFault("update", m_strQuery)) {
        error = {fault, "A fault was raised."};
    } else if (!m_state->open || IsEof()) {
        error = {kHrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted."};
    } else if (m_state->edits.empty()) {
        // Edit followed by no change succeeds without touching the database.
        done = true;
    } else if (m_state->cursor || m_state->table.rowIds.size() != m_state->table.RecordCount() || !m_pConnection) {
        error = {kHrNotCapable, "Object or provider is not capable of performing requested operation."};
    } else {
        const std::vector<std::pair<int, AdoVariant>> changes(m_state->edits.begin(), m_state->edits.end());
        done = m_pConnection->UpdateRow(m_state->table, m_state->table.rowIds[m_state->position], changes, error);
        if (done) {
            // The edits are about to be cleared, so the copy in memory takes the new values;
            // otherwise later reads would show the old ones. It changes only after the database
            // has accepted the update.
            for (const auto& [field, value] : changes) {
                m_state->table.Set(m_state->position, static_cast<std::size_t>(field), value.View());
            }
        }
    }
    if (!done) HandleError(error.code, error.description);
    m_state->edits.clear();
    m_nEditStatus = 0;
    return done;
}

void CADORecordset::CancelUpdate() {
    m_state->edits.clear();
    m_nEditStatus = 0;
}
