#pragma once

#include <string>
#include <vector>

// One imported element: its key and the text of its component information
// document (the NodeInfo XML).
struct PropertyXmlEntry {
    std::wstring elementKey;
    std::wstring xmlText;
    bool operator==(const PropertyXmlEntry&) const = default;
};

// Base of the property importers. An importer lives for one import: it is
// made with its source path, Import is called once and the caller then reads
// m_entries and applies each entry to the entity its key names. Importers
// never touch the drawing.
class CRkBimProperty {
public:
    explicit CRkBimProperty(std::wstring path) : m_path(std::move(path)) {}
    virtual ~CRkBimProperty();
    CRkBimProperty(const CRkBimProperty&) = delete;
    CRkBimProperty& operator=(const CRkBimProperty&) = delete;

    // Clears m_entries and fills it from the source. Failures are reported
    // to the user or the log; the list keeps what was gathered.
    virtual void Import() = 0;

    // The source path the importer was made with.
    const std::wstring& SourcePath() const { return m_path; }

    // The entries in the order they were produced; two may share a key.
    std::vector<PropertyXmlEntry> m_entries;

protected:
    const std::wstring m_path;
};
