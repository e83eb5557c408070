/*
 * Looks spatial indexes up by name in a list of pointers it does not own. The search runs in the
 * order of adding, so the earliest of several indexes with one name wins.
 */
#include "spatial/HvOctfinder.h"

#include "spatial/IndexBase.h"

HvOctfinder::HvOctfinder() = default;

HvOctfinder::HvOctfinder(const HvOctfinder& other) = default;

HvOctfinder& HvOctfinder::operator=(const HvOctfinder& other) {
    mIndexes = other.mIndexes;
    return *this;
}

HvOctfinder::~HvOctfinder() = default;

bool HvOctfinder::AddIndex(IndexBase* index) {
    mIndexes.append(index);
    return true;
}

bool HvOctfinder::RemoveIndex(IndexBase* index) {
    int32_t position = mIndexes.find(index);
    if (position >= 0) mIndexes.removeAt(position);
    return true;
}

bool HvOctfinder::RemoveAllIndex() {
    mIndexes.removeAll();
    return true;
}

bool HvOctfinder::FindIndex(IndexBase*& out, const std::wstring& name) const {
    for (int32_t i = 0; i < mIndexes.length(); ++i) {
        IndexBase* index = mIndexes[i];
        // Null pointers may be listed, so each is tested before its name is read.
        if (index && index->GetIndexName() == name) {
            out = index;
            return true;
        }
    }
    return false;
}
