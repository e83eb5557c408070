#pragma once

#include "viewer/Plugin/PropertyImport/CRkBimProperty.h"

#include <string_view>

// Reads the element property table `ElementProperty` of a package's property
// database: one component information document per run of consecutive rows
// of one ElementID, with a group per PropertyGroup (in first-seen order) and
// a property per row. The database is opened read-only and never changed.
class CRkBimPropertySqlite : public CRkBimProperty {
public:
    // `path`: the database file.
    explicit CRkBimPropertySqlite(std::wstring path) : CRkBimProperty(std::move(path)) {}

    // Fills m_entries. A database that cannot be opened shows "读取QMF数据库失败";
    // one without the table gives no entries and no message.
    void Import() override;

    // `name` as a property name can hold it: letters of any script and
    // underscores only (digits, blanks and punctuation removed), at most 99
    // characters.
    static std::wstring CleanPropertyName(std::wstring_view name);

    // The longest cleaned name; longer ones are cut.
    static constexpr std::size_t kMaxNameLength = 99;
};
