/*
 * Does the work of a table set that is the same for each table: building conditions, writing and
 * finding rows, and handling the version row. Tables come as RkSnTable descriptions and rows as
 * raw bytes recordSize apart, so both must belong together. SetState picks CloudDb or LocalDb and
 * says whether records are stamped and failures shown. A write deletes first if asked, then
 * prepares and inserts the records in order; it stops at the first failure, and nothing here
 * undoes earlier inserts.
 */
#include "cloud/tableset/TableSetEngine.h"

#include "cloud/schema/RkSnFields.h"
#include "platform/os/Folders.h"
#include "platform/os/Guid.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <exception>

namespace tableset {

namespace {

// A cloud write sends at most this many records in one multiple insert.
constexpr int32_t kCloudBatchSize = 100;

constexpr const char* kVersionReadFailure = "读入“数据库版本信息”时发生错误。";
constexpr const char* kVersionWriteFailure = "写出“数据库版本信息”时发生错误。";

// Bytes from 0x80 up count as part of a name, so an ASCII word directly after or before such a
// byte is not taken for a whole word.
bool isIdentifierByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True when the word `word` (lower case) stands at `at` as a whole word.
bool wordAt(const std::string& text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) {
        return false;
    }
    // Keeps the tail of a longer name from matching, such as "order" inside "border".
    if (at > 0 && isIdentifierByte(static_cast<unsigned char>(text[at - 1]))) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = text[at + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i]) {
            return false;
        }
    }
    const std::size_t end = at + word.size();
    return end == text.size() || !isIdentifierByte(static_cast<unsigned char>(text[end]));
}

// True when "order by" starts at `at`.
bool orderByAt(const std::string& text, std::size_t at) {
    if (!wordAt(text, at, "order")) {
        return false;
    }
    // Steps over the five letters of "order". At least one blank must follow: "order  by" matches,
    // "order(by" does not.
    std::size_t next = at + 5;
    if (next >= text.size() || !isBlank(text[next])) {
        return false;
    }
    while (next < text.size() && isBlank(text[next])) {
        ++next;
    }
    return wordAt(text, next, "by");
}

// Returns where the caller's top-level "order by" starts, or npos: outside
// string literals, quoted names, brackets and parentheses, double-byte
// characters stepped over whole.
std::size_t findTopLevelOrderBy(const std::string& text) {
    char quote = 0;  // the quote or bracket that closes the current literal or name
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before everything else, also inside literals: the second byte of a GBK character
        // can equal "[" or "o", and read alone it would open a name or start a word that is not
        // there.
        if (platform::isGbkLeadByte(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (quote) {
            // A doubled quote needs no special case: in 'it''s' the first of the pair closes the
            // literal and the second reopens it at once.
            if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '[') {
            quote = ']';
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // The floor of 0 keeps a surplus ")" from making the depth negative, which would hide
            // a later "order by".
            depth = std::max(depth - 1, 0);
        } else if (depth == 0 && (c == 'o' || c == 'O') && orderByAt(text, i)) {
            return i;
        }
    }
    return std::string::npos;
}

std::string trimmedRight(std::string text) {
    while (!text.empty() && isBlank(text.back())) {
        text.pop_back();
    }
    return text;
}

// The table's message of a failed write: the failed batch (cloud) or record (local).
void reportWriteFailure(const SetState& state, const char* label, int32_t index, int32_t batchSize) {
    if (!state.showMsg) {
        return;
    }
    // Rows are counted from 0. A cloud batch of 50 records starting at row 100 is shown as the
    // label followed by [100](共50条), a local record as the label and its index alone.
    std::string text = std::string("写出“") + label + "[" + std::to_string(index) + "]";
    if (state.cloud) {
        text += "(共" + std::to_string(batchSize) + "条)";
    }
    text += "”时发生错误。";
    ShowSetMessage(text);
}

int32_t deleteRows(const SetState& state, const RkSnTable& table, const std::string& condition) {
    return state.cloud ? CloudDb::DelRowsByCnd(table, condition) : LocalDb::DelRowsByCnd(table, condition);
}

// Gives a record its new ItemID and scope ids as the state says; false when
// no item id could be made.
bool prepareRecord(const SetState& state, const RkSnTable& table, SetScope scope, void* record) {
    if (state.newItemID) {
        const std::string id = NewItemID();
        if (id.empty()) {
            return false;
        }
        // The id goes into column 0, so the item id must stay the first column of each table
        // written here. The caller's own row is changed, not a copy.
        rkSnSetText(record, table.columns[0], id);
    }
    if (state.stampScope) {
        // A scope of both project and model passes both tests below. A table without the column in
        // question is left as it is.
        if (scope != SetScope::Model) {
            if (const RkSnColumn* column = table.findColumn("ProjectId")) {
                rkSnSetText(record, *column, state.projectId);
            }
        }
        if (scope != SetScope::Project) {
            if (const RkSnColumn* column = table.findColumn("ModelID")) {
                rkSnSetText(record, *column, state.modelId);
            }
        }
    }
    return true;
}

}  // namespace

std::string ScopeCondition(SetScope scope, const std::string& projectId, const std::string& modelId) {
    switch (scope) {
    case SetScope::Project:
        return "ProjectId = " + rkSnSqlText(projectId);
    case SetScope::Model:
        return "ModelID = " + rkSnSqlText(modelId);
    case SetScope::ProjectAndModel:
        return "ProjectId = " + rkSnSqlText(projectId) + " and ModelID = " + rkSnSqlText(modelId);
    }
    return std::string();
}

// The caller's condition is put in parentheses so that an "or" in it cannot reach past the scope.
// With W as the scope condition, "a=1 or b=2 order by c" becomes "W and (a=1 or b=2) order by c".
std::string ReadCondition(SetScope scope, const std::string& projectId, const std::string& modelId,
                          const std::string& condition, bool scoped) {
    if (!scoped) {
        return condition;
    }
    std::string where = ScopeCondition(scope, projectId, modelId);
    if (condition.empty()) {
        return where;
    }
    // Without an "order by" the position is npos and substr takes the whole text. When the text
    // starts with it, the head is empty and no parentheses are added.
    const std::size_t orderBy = findTopLevelOrderBy(condition);
    const std::string head = trimmedRight(condition.substr(0, orderBy));
    if (head.find_first_not_of(" \t\r\n") != std::string::npos) {
        where.append(" and (").append(head).append(")");
    }
    if (orderBy != std::string::npos) {
        where.append(" ").append(condition, orderBy);
    }
    return where;
}

int32_t LocalDbOpening::Open(const std::string& name, bool showMsg) {
    if (g_localData.OpenDB(name) != LocalDB::eOk) {
        if (showMsg) {
            ShowSetMessage("打开数据库" + name + "时发生错误");
        }
        return 0;
    }
    // The earlier opening is closed only after the new one succeeded, so a failed open leaves it
    // in use. This must precede the change of m_name, by which Close finds its database.
    Close();
    m_name = name;
    m_open = true;
    LocalDb::SetDbName(name);
    return 1;
}

int32_t LocalDbOpening::Close() {
    if (!m_open) {
        return 1;
    }
    // Cleared before the attempt, so a failed close is not repeated: the next call returns 1.
    m_open = false;
    return g_localData.CloseDB(m_name) == LocalDB::eOk ? 1 : 0;
}

// Turns an exception into an empty text, which the callers here treat as a failed write.
std::string NewItemID() {
    try {
        return platform::newGuidText();
    } catch (const std::exception&) {
        return std::string();
    }
}

void ShowSetMessage(const std::string& text) {
    // Built at the first message and kept: the program's file name without its extension.
    static const std::string caption = platform::utf8ToGbk(platform::programPath().stem().string());
    platform::messageBoxGbk(text, caption, platform::MB_OK);
}

void ReportReadFailure(const SetState& state, const char* label) {
    if (state.showMsg) {
        ShowSetMessage(std::string("读入“") + label + "”时发生错误。");
    }
}

int32_t WriteRows(const SetState& state, const RkSnTable& table, SetScope scope, const char* label,
                  const std::string& condition, int32_t deleteFirst, int32_t count, void* rows) {
    // Null rows are accepted with a count of 0, so a call with deleteFirst and no rows just clears
    // the condition's rows.
    if (table.isView || (!rows && count > 0)) {
        return 0;
    }
    // An empty condition falls back to the scope's ids, so the delete stays within the state's
    // project or model.
    if (deleteFirst &&
        !deleteRows(state, table, condition.empty() ? ScopeCondition(scope, state.projectId, state.modelId) : condition)) {
        // Inserting beside the rows that should have gone would double them.
        reportWriteFailure(state, label, 0, std::min(count, kCloudBatchSize));
        return 0;
    }
    char* bytes = static_cast<char*>(rows);
    int32_t pending = 0;
    for (int32_t i = 0; i < count; ++i) {
        void* record = bytes + static_cast<std::size_t>(i) * table.recordSize;
        if (!prepareRecord(state, table, scope, record)) {
            // Names the batch being gathered, this record included. If row 130 fails with rows 100
            // to 129 pending, the message gives index 100 and 31 records; those pending rows are
            // not sent.
            reportWriteFailure(state, label, state.cloud ? i - pending : i, pending + 1);
            return 0;
        }
        if (!state.cloud) {
            if (!LocalDb::InsertOneRow(table, record)) {
                reportWriteFailure(state, label, i, 1);
                return 0;
            }
            continue;
        }
        ++pending;
        // Sends a full batch, or the remainder at the last row. For 250 rows the batches start at
        // 0, 100 and 200, the last holding 50.
        if (pending == kCloudBatchSize || i == count - 1) {
            const int32_t first = i - pending + 1;
            if (!CloudDb::InsertMultRows(table, bytes + static_cast<std::size_t>(first) * table.recordSize, pending)) {
                reportWriteFailure(state, label, first, pending);
                return 0;
            }
            pending = 0;
        }
    }
    return 1;
}

// Searches from the front and ignores case, so among duplicates the lowest index wins. An unknown
// column, null rows and no match all give -1.
int32_t FindTextRow(const RkSnTable& table, const char* keyColumn, const void* rows, int32_t count,
                    std::string_view key) {
    const RkSnColumn* column = table.findColumn(keyColumn);
    if (!column || !rows) {
        return -1;
    }
    const char* bytes = static_cast<const char*>(rows);
    for (int32_t i = 0; i < count; ++i) {
        if (platform::equalsNoCaseGbk(rkSnGetText(bytes + static_cast<std::size_t>(i) * table.recordSize, *column), key)) {
            return i;
        }
    }
    return -1;
}

int32_t FindIntRow(const RkSnTable& table, const char* keyColumn, const void* rows, int32_t count, int32_t key) {
    const RkSnColumn* column = table.findColumn(keyColumn);
    if (!column || !rows) {
        return -1;
    }
    const char* bytes = static_cast<const char*>(rows);
    for (int32_t i = 0; i < count; ++i) {
        if (rkSnGetInt(bytes + static_cast<std::size_t>(i) * table.recordSize, *column) == key) {
            return i;
        }
    }
    return -1;
}

int32_t ReadVersion(const SetState& state, const std::string& condition, int32_t scoped,
                    RkSn_DbVersionRec& version) {
    std::string where = condition;
    // When scoped, an empty condition becomes "1=1" and "x=2" becomes "1=1 and x=2"; otherwise the
    // text goes on as given, even if empty.
    if (scoped) {
        where = condition.empty() ? std::string("1=1") : "1=1 and " + condition;
    }
    const RkSnTable& table = rkSnTableOf<RkSn_DbVersionRec>();
    int32_t error = 0;
    if (state.cloud) {
        CloudDb::GetTopRow(table, where, &version, std::string(), &error);
    } else {
        LocalDb::GetTopRow(table, where, &version, std::string(), &error);
    }
    // Only a reported error counts as failure. The results of GetTopRow are not looked at, so a
    // table without a matching row also returns 1.
    if (error) {
        if (state.showMsg) {
            ShowSetMessage(kVersionReadFailure);
        }
        return 0;
    }
    return 1;
}

// Replaces the version row in three steps, delete, new id and insert, each run only if the one
// before succeeded. An empty condition becomes "1=1", which matches every version row.
int32_t WriteVersion(const SetState& state, const std::string& condition, RkSn_DbVersionRec& version) {
    const RkSnTable& table = rkSnTableOf<RkSn_DbVersionRec>();
    bool written = deleteRows(state, table, condition.empty() ? std::string("1=1") : condition) != 0;
    if (written && state.newItemID) {
        const std::string id = NewItemID();
        written = !id.empty();
        if (written) {
            rkSnSetText(&version, table.columns[0], id);
        }
    }
    if (written) {
        written = (state.cloud ? CloudDb::InsertOneRow(table, &version) : LocalDb::InsertOneRow(table, &version)) != 0;
    }
    if (!written) {
        if (state.showMsg) {
            ShowSetMessage(kVersionWriteFailure);
        }
        return 0;
    }
    return 1;
}

}  // namespace tableset
