#pragma once

#include "database/DbObjectId.h"
#include "database/KtDbTypes.h"
#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"
#include "runtime/KtArray.h"

#include <map>
#include <string>

class RkDbObject;

// A walk over the objects of a dictionary.
class MUROVANTEX_API HvDbDictionaryIterator : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvDbDictionaryIterator)

public:
    ~HvDbDictionaryIterator() override = default;

    // The current entry's name.
    virtual const char* name() const = 0;
    // The current object with its open mode set to `mode`; eOutOfRange outside the snapshot.
    virtual Vand::ErrorStatus getObject(RkDbObject*& object, KtDb::OpenMode mode) = 0;
    // The current object's identifier.
    virtual DbObjectId objectId() const = 0;
    // True when the position lies at or past the end.
    virtual bool done() const = 0;
    // Advances; false (and back to the first object) when it passes the last.
    virtual bool next() = 0;
    // Moves to the object with that identifier.
    virtual bool setPosition(DbObjectId id) = 0;

protected:
    HvDbDictionaryIterator() = default;
};

// The dictionary iterator over a snapshot of the dictionary's non-null objects
// in name order; the objects are not owned.
class MUROVANTEX_API HvDbImpDictionaryIterator : public HvDbDictionaryIterator {
    HVRX_DECLARE_MEMBERS(HvDbImpDictionaryIterator)

public:
    // An empty snapshot at position 0.
    HvDbImpDictionaryIterator() = default;
    ~HvDbImpDictionaryIterator() override = default;

    // Replaces the snapshot by the map's non-null objects in name order; the position stays.
    void Init(const std::map<std::wstring, RkDbObject*>& entries);

    // Null.
    const char* name() const override { return nullptr; }
    Vand::ErrorStatus getObject(RkDbObject*& object, KtDb::OpenMode mode) override;
    // A null identifier.
    DbObjectId objectId() const override { return DbObjectId(); }
    bool done() const override { return mPosition >= mCount; }
    bool next() override;
    // Changes nothing; true.
    bool setPosition(DbObjectId) override { return true; }

private:
    int32_t mCount = 0;
    int32_t mPosition = 0;
    KtArray<RkDbObject*> mObjects{0, 8};
};
