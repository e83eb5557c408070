#pragma once

#include "viewer/Plugin/PropertyImport/CRkBimProperty.h"

// Reads the text exports of other modelling programs: every "*.txt" file of
// a folder, in name order, is one element whose GBK lines name the element
// ("NodeInfo ..."), open property groups ("Attribute ...") and give
// properties ("P: name display-name value"). Each file that names its
// element gives one entry.
class CRkBimPropertyTxt : public CRkBimProperty {
public:
    // `path`: the folder of the export files.
    explicit CRkBimPropertyTxt(std::wstring path) : CRkBimProperty(std::move(path)) {}

    // Fills m_entries. Files that cannot be read are skipped without a
    // message; files and lines beyond the caps below are skipped with a log line.
    void Import() override;

    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
    static constexpr std::size_t kMaxLineCharacters = 1u << 18;
};
