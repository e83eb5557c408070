#pragma once

#include "database/DbObjectId.h"
#include "database/KtDbTypes.h"
#include "database/MurovantexExport.h"
#include "geometry/RkGePoint.h"
#include "runtime/HvRxObject.h"
#include "runtime/KtArray.h"

#include <cstdint>
#include <string>

class HvDbBlockTable;
class HvDbBlockTableRecordIterator;
class HvDbDatabaseReactor;
class HvDbDictionary;
class HvDbImpDatabase;
class HvDbLayerTable;
class HvDbMaterialTextureTable;
class HvDbSymbolTable;
class HvDbTextureTable;
class HvOctfinder;
struct HvDbReadReport;
class RkDbEntity;
class RkGsModel;
class RkGsUtils;

// Security parameters of a save; not used by this library.
struct KtSecurityParams;

// The drawing database: a handle on its implementation record, which owns
// the four symbol tables (block, layer, texture, material texture) and the
// named-objects dictionary, lists the entities that changed since the
// graphics model last saw them, tells its reactors about appended, modified
// and saved objects, hands out object ids, and reads and writes model files.
class MUROVANTEX_API HvDbDatabase : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvDbDatabase)

public:
    // Creates the tables and the dictionary (ids 1 to 5 in a new database);
    // with `buildDefaultDrawing` also "*Model3D" and the layer "0", which
    // becomes the current layer. The second flag is not used.
    explicit HvDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    // Deletes the implementation record (filer, tables, dictionary, reactors).
    // Entities that no block record owns are not deleted.
    ~HvDbDatabase() override;
    HvDbDatabase(const HvDbDatabase&) = delete;
    HvDbDatabase& operator=(const HvDbDatabase&) = delete;

    // Reads a model file, whole or not at all. Not inserting: the file is
    // read into an empty model while this one waits aside; when it was read
    // whole the old model ends as resetmodel ends it and the file's content
    // takes its place, with the file as the current path. Inserting: the
    // file is read into a database of its own; when it was read whole its
    // dictionary replaces this one and its entities are appended. Then the
    // pending lists go to the scene update. A file that is not read whole
    // changes nothing here, and no scene update runs. Answers the read
    // result (0; 44 for a file that cannot be opened, 37 for an unknown
    // header, 3 for a damaged file, 11, 35, 301); lastReadReport() tells
    // why. The other arguments are not used.
    Vand::ErrorStatus readFile(const wchar_t* path, bool insert = false, int unused1 = 0, bool unused2 = false,
                               const wchar_t* unused3 = nullptr);
    // Reads the file without inserting, as above, and hands the entities
    // straight to the graphics model (db2model); nothing changes when the
    // file is not read whole.
    Vand::ErrorStatus readFile(const wchar_t* path, KtDb::OpenMode mode, bool unused1, const wchar_t* unused2);
    // What the last read found: why it refused the file, or which records
    // of a file read whole it passed over.
    const HvDbReadReport& lastReadReport() const;
    // Writes the model file to the current path through a temporary file that
    // replaces it only when every write succeeded: 0, or 3 with the old file kept.
    Vand::ErrorStatus save();
    // The longest file path the database keeps, in units; a longer one is
    // neither read nor written (3), since cut it would name another file.
    static constexpr size_t kMaxFilePathLength = 511;
    // As save(), after the current path becomes `path` when that is not empty.
    Vand::ErrorStatus saveAs(const wchar_t* path, bool unused1, KtDb::KtDbFileVersion version,
                             const KtSecurityParams* security = nullptr);
    Vand::ErrorStatus saveAs(const wchar_t* path, const KtSecurityParams* security = nullptr);
    // The file last read or saved.
    const wchar_t* originalFileName() const;
    // Whether the object data of the last file read or written is compressed.
    bool getFileFlags() const;
    // Empties the model: tables, dictionary, lists, counter, current layer and
    // path; then new tables with "*Model3D" and "0" (the graphics model, if
    // any, ends and starts again around this).
    void resetmodel();
    // Hands the pending entities straight to the graphics model: modified ones
    // are erased or redrawn, appended visible ones added; appended ones all
    // join the entity list. Nothing without a graphics model.
    void db2model();
    // The model's addSceneGraphRoot(entity) when there is a model; the entity joins the entity list.
    void db2model(RkDbEntity* entity);

    // The tables and the dictionary with their open mode set to `mode` (the
    // getSymbolTable form of the block table leaves it): eOk, or
    // eInvalidInput when there is none.
    Vand::ErrorStatus getBlockTable(HvDbBlockTable*& table, KtDb::OpenMode mode);
    Vand::ErrorStatus getBlockTable(HvDbSymbolTable*& table, KtDb::OpenMode mode);
    Vand::ErrorStatus getSymbolTable(HvDbBlockTable*& table, KtDb::OpenMode mode);
    Vand::ErrorStatus getLayerTable(HvDbLayerTable*& table, KtDb::OpenMode mode);
    Vand::ErrorStatus getLayerTable(HvDbSymbolTable*& table, KtDb::OpenMode mode);
    Vand::ErrorStatus getSymbolTable(HvDbLayerTable*& table, KtDb::OpenMode mode);
    Vand::ErrorStatus getSymbolTable(HvDbTextureTable*& table, KtDb::OpenMode mode);
    Vand::ErrorStatus getSymbolTable(HvDbMaterialTextureTable*& table, KtDb::OpenMode mode);
    Vand::ErrorStatus getNamedObjectsDictionary(HvDbDictionary*& dictionary, KtDb::OpenMode mode);

    // Appends the entity to "*Model3D" (the id form hands out its new id):
    // eOk, or eInvalidInput when there is no "*Model3D".
    Vand::ErrorStatus addKtDbEntity(RkDbEntity* entity);
    Vand::ErrorStatus addKtDbEntity(DbObjectId& id, RkDbEntity* entity);
    // Appends the entity to the block record with id `record` (the id form
    // hands out its new id): eOk, or the result of opening the record
    // (eInvalidInput for an id that names no block record, eWasErased).
    Vand::ErrorStatus addKtDbEntity(RkDbEntity* entity, DbObjectId& record);
    Vand::ErrorStatus addKtDbEntity(DbObjectId& id, RkDbEntity* entity, DbObjectId& record);
    // Do nothing; eOk.
    Vand::ErrorStatus addKtDbObject(RkDbObject* object);
    Vand::ErrorStatus addKtDbObject(DbObjectId& id, RkDbObject* object);
    // Rebuilds the entity list and hands out a new iterator over it (the caller deletes it). eOk.
    Vand::ErrorStatus newEntityIterator(HvDbBlockTableRecordIterator*& iterator, bool first = true,
                                        bool skipErased = true);

    // Increments the object-id counter and answers the new value.
    int32_t incIdCount();
    // The object count of the last model file read.
    int approxNumObjects() const;
    // Appends the reactor (the database owns it from now on).
    void addReactor(HvDbDatabaseReactor* reactor);
    // Removes the first occurrence of the reactor; the caller owns it again.
    void removeReactor(HvDbDatabaseReactor* reactor);

    // The current layer; when none is set, the id of the layer "0", or null without one.
    DbObjectId clayer() const;
    // Stores the current layer. eOk.
    Vand::ErrorStatus setClayer(const DbObjectId& layer);
    // Both extend the extents by the point. eOk.
    Vand::ErrorStatus setExtmin(const RkGePoint& point);
    Vand::ErrorStatus setExtmax(const RkGePoint& point);
    // Recomputes the extents from the visible entities of the entity list
    // (they keep their value when none gives bounds). eOk.
    Vand::ErrorStatus updateExt(bool unused = true);
    RkGePoint extmin() const;
    RkGePoint extmax() const;

    // The graphics model of the current view name, or null.
    RkGsModel* gsModel() const;
    // Enters the model under the current view name unless that name has one.
    void setGsModel(RkGsModel* model);
    // The graphics utilities stored with the database (not owned), or null.
    RkGsUtils* gsUtil() const;
    void setGsUtil(RkGsUtils* utils);
    // The current view name: the key of the graphics models and of the objects' scene nodes.
    std::wstring& getCurViewName();
    void setCurViewName(const std::wstring& name);

    // The ids of the main, fill (supplementary) and back lights; the setters answer true.
    bool SetMainLight(const DbObjectId& id);
    bool SetSuppLight(const DbObjectId& id);
    bool SetBackLight(const DbObjectId& id);
    DbObjectId getMainLight() const;
    DbObjectId getSuppLight() const;
    DbObjectId getBackLight() const;

    // Binds entities read elsewhere to this database: each joins the
    // appended-entity list and its owner block record. eInvalidInput for an empty array.
    Vand::ErrorStatus relevance(KtArray<RkDbEntity*>& entities);
    // Writes the main file of a sliced model (tables, dictionary and view,
    // no objects) with the database's filer: 0, or 3 when it cannot be written.
    Vand::ErrorStatus SaveConFigFile(const wchar_t* path);
    // Reads a main file's tables, dictionary and view into the database: 0,
    // or 3 when the file is missing or has another header.
    Vand::ErrorStatus ReadConFigFile(const wchar_t* path);
    // The spatial index of the model (not owned): stored and handed back.
    Vand::ErrorStatus getOctfinder(HvOctfinder*& finder, KtDb::OpenMode mode) const;
    void setOctfinder(HvOctfinder* finder);
    // Does nothing; eOk.
    Vand::ErrorStatus ClearArray();

    // The implementation record.
    HvDbImpDatabase* ImpDatabase() const { return mImp; }

private:
    // Reads the file as the database's whole new model; nothing changes on failure.
    Vand::ErrorStatus readReplacing(const wchar_t* path);
    // Reads the file at the current path into the emptied model, then binds the tables' ids.
    Vand::ErrorStatus readInto();
    // Reads the file into a temporary database and merges it into this one.
    Vand::ErrorStatus insertFrom(const wchar_t* path);

    HvDbImpDatabase* mImp;
    HvOctfinder* mOctfinder = nullptr;
};
