/*
 * Prepares the sources that the property import tests read and turns the resulting entries into
 * values that compare with ==. The writers put rows into an SQLite table or a text into a GBK
 * file. Summarise parses each entry's XML again, so a test can state key, root attributes and
 * groups instead of the whole document. The log recorder installs its own log function when built
 * and puts the earlier one back when destroyed.
 */
#include "PropertyImportTestSupport.h"

#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <stdexcept>

namespace {

void check(int result, sqlite3* database, const char* what) {
    // SQLITE_DONE passes too, because sqlite3_step answers it for a finished insert.
    if (result != SQLITE_OK && result != SQLITE_DONE) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(database));
    }
}

void bindOptional(sqlite3_stmt* statement, int index, const std::optional<std::wstring>& text) {
    if (!text) {
        sqlite3_bind_null(statement, index);
        return;
    }
    const std::string utf8 = platform::wideToUtf8(*text);
    // The explicit length carries NUL characters inside the text into the database.
    // SQLITE_TRANSIENT has SQLite copy the bytes, since utf8 is gone before the statement is
    // stepped.
    sqlite3_bind_text(statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

}  // namespace

void WritePropertyDatabase(const std::filesystem::path& file, const std::vector<PropertyRow>& rows) {
    sqlite3* database = nullptr;
    check(sqlite3_open(file.c_str(), &database), database, "open");
    // Fails and throws if the file already holds the table, so a test that writes twice to one
    // path removes the file in between.
    check(sqlite3_exec(database,
                       "create table ElementProperty(Tag int, ElementID VARCHAR, PropertyGroup VARCHAR, "
                       "PropertyName VARCHAR, PropertyValue VARCHAR)",
                       nullptr, nullptr, nullptr),
          database, "create");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(database,
                             "insert into ElementProperty(Tag,ElementID,PropertyGroup,PropertyName,PropertyValue) "
                             "values(?,?,?,?,?)",
                             -1, &insert, nullptr),
          database, "prepare");
    int tag = 0;
    for (const PropertyRow& row : rows) {
        sqlite3_bind_int(insert, 1, tag++);
        bindOptional(insert, 2, row.elementId);
        bindOptional(insert, 3, row.group);
        bindOptional(insert, 4, row.name);
        bindOptional(insert, 5, row.value);
        check(sqlite3_step(insert), database, "insert");
        // A stepped statement must be reset before new values can be bound for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(database);
}

std::wstring WidePath(const std::filesystem::path& path) { return platform::utf8ToWide(path.string()); }

void WriteGbkFile(const std::filesystem::path& file, std::wstring_view text) {
    std::ofstream out(file, std::ios::binary);
    out << platform::wideToGbk(text);
}

std::vector<EntrySummary> Summarise(const std::vector<PropertyXmlEntry>& entries) {
    std::vector<EntrySummary> summaries;
    for (const PropertyXmlEntry& entry : entries) {
        platform::XmlDocument document;
        EXPECT_TRUE(document.loadXml(entry.xmlText)) << platform::wideToUtf8(entry.xmlText);
        EntrySummary summary{entry.elementKey, {}, ReadGroups(entry.xmlText)};
        for (const platform::XmlAttribute& attribute : document.documentElement().attributes()) {
            summary.rootAttributes.emplace_back(attribute.name, attribute.value);
        }
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

LogRecorder::LogRecorder() {
    // The installed function holds `this`, so it must not outlive the recorder; the destructor
    // sees to that. Nested recorders must end in reverse order.
    m_previous = SetPropertyImportLog([this](std::string_view, int, int level, std::wstring_view message) {
        lines.push_back({level, std::wstring(message)});
    });
}

LogRecorder::~LogRecorder() { SetPropertyImportLog(std::move(m_previous)); }
