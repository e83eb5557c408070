#include "viewer/Plugin/PropertyImport/CRkBimPropertySqlite.h"

#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/panes/ComponentInfo.h"

#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"

#include <QChar>

#include <sqlite3.h>

#include <map>
#include <optional>

using platform::XmlDocument;
using platform::XmlElement;

namespace {

constexpr char kSqliteImporterSource[] = "Plugin/PropertyImport/CRkBimPropertySqlite.cpp";
constexpr std::wstring_view kEndMarkerKey = L"-1";

// The document of the element whose rows are being read.
class SqliteElementDocument {
public:
    explicit SqliteElementDocument(std::wstring key) : m_key(std::move(key)) {
        m_document.loadXml(kImportedNodeInfoText);
        m_document.documentElement().setAttribute(L"Number", m_key);
    }

    const std::wstring& Key() const { return m_key; }

    // The group named `name`, appended to the root when it is new.
    XmlElement Group(const std::wstring& name) {
        auto found = m_groups.find(name);
        if (found != m_groups.end()) return found->second;
        XmlElement group = m_document.documentElement().appendElement(L"Attribute");
        group.setAttribute(L"CUN", name);
        m_groups.emplace(name, group);
        return group;
    }

    PropertyXmlEntry Entry() const { return {m_key, m_document.xml()}; }

private:
    std::wstring m_key;
    XmlDocument m_document;
    std::map<std::wstring, XmlElement> m_groups;
};

// A column as text; NULL reads as the empty text. A text ends at the first
// NUL character it holds, as the NUL-ended texts compared and stored below
// end there: the element's key and its document's Number stay the same text.
std::wstring sqliteColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    std::string_view bytes(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    bytes = bytes.substr(0, bytes.find('\0'));
    return platform::utf8ToWide(bytes);
}

// Adds the property of one row to its element's document.
void addSqliteProperty(SqliteElementDocument& document, const std::wstring& group, std::wstring_view name,
                       const std::wstring& value) {
    XmlElement attribute = document.Group(group);
    const std::wstring cleaned = CRkBimPropertySqlite::CleanPropertyName(name);
    if (!platform::isXmlName(cleaned)) {
        WritePropertyImportLog(kSqliteImporterSource, __LINE__, kLogError, L"属性写入失败 存在非法字符");
        return;
    }
    attribute.appendElement(L"Param").setAttribute(cleaned, value);
}

}  // namespace

std::wstring CRkBimPropertySqlite::CleanPropertyName(std::wstring_view name) {
    std::wstring cleaned;
    for (wchar_t c : name) {
        if (cleaned.size() == kMaxNameLength) break;
        if (c == L'_' || QChar::isLetter(static_cast<char32_t>(c))) cleaned.push_back(c);
    }
    return cleaned;
}

void CRkBimPropertySqlite::Import() {
    m_entries.clear();
    const std::string file = platform::pathFromText(platform::wideToUtf8(m_path)).string();
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(database);
        platform::messageBox(L"读取QMF数据库失败", L"Strataview", platform::MB_OK);
        return;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "SELECT ElementID, PropertyGroup, PropertyName,PropertyValue FROM ElementProperty;",
                           -1, &statement, nullptr) == SQLITE_OK) {
        std::optional<SqliteElementDocument> open;
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            std::wstring key = sqliteColumnText(statement, 0);
            if (!open || open->Key() != key) {
                if (open) m_entries.push_back(open->Entry());
                open.emplace(std::move(key));
            }
            if (open->Key() == kEndMarkerKey) continue;
            addSqliteProperty(*open, sqliteColumnText(statement, 1), sqliteColumnText(statement, 2),
                              sqliteColumnText(statement, 3));
        }
        // The last element's document is taken here, so the source needs no
        // end-marker row. A marker's own document is only taken when it is
        // all the table holds.
        if (open && (open->Key() != kEndMarkerKey || m_entries.empty())) m_entries.push_back(open->Entry());
        // A table that ends in an error rather than after its last row (damaged
        // pages, a file cut short) gave only the rows before the damage: none of
        // it is imported, and the user is told, as for a database that does not
        // open.
        if (step != SQLITE_DONE) {
            WritePropertyImportLog(kSqliteImporterSource, __LINE__, kLogError,
                                   L"属性数据库已损坏: " + platform::utf8ToWide(sqlite3_errmsg(database)));
            m_entries.clear();
            sqlite3_finalize(statement);
            sqlite3_close(database);
            platform::messageBox(L"读取QMF数据库失败", L"Strataview", platform::MB_OK);
            return;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
}
