#pragma once

#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"

#include <cstdint>
#include <string>

class HvDbDatabaseReactor;
class HvDbImpDatabase;

// The drawing database: a handle on its implementation record. This part
// holds what objects and their containers rely on: identifiers handed out,
// reactors, the pending lists and the current view name.
class MUROVANTEX_API HvDbDatabase : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvDbDatabase)

public:
    // Creates the implementation record.
    explicit HvDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    // Deletes the implementation record with the reactors still registered.
    ~HvDbDatabase() override;
    HvDbDatabase(const HvDbDatabase&) = delete;
    HvDbDatabase& operator=(const HvDbDatabase&) = delete;

    // Increments the object-id counter and answers the new value.
    int32_t incIdCount();
    // Appends the reactor (the database owns it from now on).
    void addReactor(HvDbDatabaseReactor* reactor);
    // Removes the first occurrence of the reactor; the caller owns it again.
    void removeReactor(HvDbDatabaseReactor* reactor);
    // The current view name: the key of the graphics models and of the objects' scene nodes.
    std::wstring& getCurViewName();
    void setCurViewName(const std::wstring& name);
    // The implementation record.
    HvDbImpDatabase* ImpDatabase() const { return mImp; }

private:
    HvDbImpDatabase* mImp;
};
