#pragma once

#include "spatial/OctfinderExport.h"

#include <string>

// The named base of every spatial index that a database's index manager
// holds. The name is how callers find an index again.
class OCTFINDER_API IndexBase {
public:
    // An index with an empty name.
    IndexBase();
    // Copies the name.
    IndexBase(const IndexBase& other);
    // Copies the name.
    IndexBase& operator=(const IndexBase& other);
    // Releases the name.
    virtual ~IndexBase();

    // Stores a copy of `name`.
    void SetIndexName(const std::wstring& name);
    // A copy of the name.
    std::wstring GetIndexName() const;

private:
    std::wstring mIndexName;
};
