#pragma once

#include "viewer/Plugin/PropertyImport/CRkBimProperty.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/panes/ComponentInfo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One row of the table ElementProperty; a missing value is stored as NULL.
struct PropertyRow {
    std::optional<std::wstring> elementId;
    std::optional<std::wstring> group;
    std::optional<std::wstring> name;
    std::optional<std::wstring> value;
};

// Creates the package's property database at `file` with the package's own
// statement for the table and `rows` in order (tags from 0).
void WritePropertyDatabase(const std::filesystem::path& file, const std::vector<PropertyRow>& rows);

// The path as the importers take it: a wide text.
std::wstring WidePath(const std::filesystem::path& path);

// Writes `text` to `file` as GBK bytes (converted with iconv).
void WriteGbkFile(const std::filesystem::path& file, std::wstring_view text);

// An entry as the tests compare it: the key, the root's attributes and the
// groups as the properties pane would show them.
struct EntrySummary {
    std::wstring key;
    std::vector<std::pair<std::wstring, std::wstring>> rootAttributes;
    std::vector<NodeInfoGroup> groups;
    bool operator==(const EntrySummary&) const = default;
};
std::vector<EntrySummary> Summarise(const std::vector<PropertyXmlEntry>& entries);

struct LogLine {
    int level;
    std::wstring message;
    bool operator==(const LogLine&) const = default;
};

// Records the importers' log lines while it lives.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<LogLine> lines;

private:
    PropertyImportLogFunction m_previous;
};
