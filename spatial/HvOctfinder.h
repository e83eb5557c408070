#pragma once

#include "runtime/KtArray.h"
#include "spatial/OctfinderExport.h"

#include <string>

class IndexBase;

// The index manager a drawing database holds: a plain list of named spatial
// indexes in the order they were added. The manager never creates or deletes
// an index; whoever made an index owns it.
class OCTFINDER_API HvOctfinder {
public:
    // An empty list.
    HvOctfinder();
    // Copies the list of pointers; the indexes are shared.
    HvOctfinder(const HvOctfinder& other);
    // Copies the list of pointers; the indexes are shared.
    HvOctfinder& operator=(const HvOctfinder& other);
    // Frees the list storage; the indexes stay alive.
    ~HvOctfinder();

    // Appends `index` (null or already listed included); true.
    bool AddIndex(IndexBase* index);
    // Takes the first occurrence of `index` out of the list, if any, without
    // deleting it; true in every case.
    bool RemoveIndex(IndexBase* index);
    // Empties the list without deleting the indexes; true.
    bool RemoveAllIndex();
    // The first non-null index whose name equals `name` (case counts) into
    // `out` and true; false with `out` unchanged when none matches.
    bool FindIndex(IndexBase*& out, const std::wstring& name) const;

private:
    KtArray<IndexBase*> mIndexes{0, 8};
};
