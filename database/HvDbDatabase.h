#pragma once

#include "database/DbObjectId.h"
#include "database/KtDbTypes.h"
#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"

#include <cstdint>
#include <string>

class HvDbBlockTable;
class HvDbDatabaseReactor;
class HvDbImpDatabase;
class HvDbLayerTable;
class HvDbSymbolTable;
class RkGsUtils;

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
    // The block table with its open mode set to `mode`; eInvalidInput when there is none.
    Vand::ErrorStatus getBlockTable(HvDbBlockTable*& table, KtDb::OpenMode mode);
    // The layer table with its open mode set to `mode`; eInvalidInput when there is none.
    Vand::ErrorStatus getLayerTable(HvDbLayerTable*& table, KtDb::OpenMode mode);
    Vand::ErrorStatus getLayerTable(HvDbSymbolTable*& table, KtDb::OpenMode mode);
    // The current layer; null when none was set.
    DbObjectId clayer() const;
    // Stores the current layer. eOk.
    Vand::ErrorStatus setClayer(const DbObjectId& layer);
    // The graphics utilities stored with the database (not owned), or null.
    RkGsUtils* gsUtil() const;
    void setGsUtil(RkGsUtils* utils);
    // The implementation record.
    HvDbImpDatabase* ImpDatabase() const { return mImp; }

private:
    HvDbImpDatabase* mImp;
};
