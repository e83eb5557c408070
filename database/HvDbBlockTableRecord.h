#pragma once

#include "database/HvDbIterator.h"
#include "database/HvDbSymbolTableRecord.h"
#include "geometry/RkGePoint.h"

class RkDbEntity;
class RkGiDrawableTraits;
class RkGiWorldDraw;

// A named, ordered set of entities, which it owns. The record gives an entity
// appended to it its database, owner, id and, when it has none, the current layer.
class MUROVANTEX_API HvDbBlockTableRecord : public HvDbSymbolTableRecord {
    HVRX_DECLARE_MEMBERS(HvDbBlockTableRecord)

public:
    enum BlockScaling : int32_t {
        kAny = 0,
        kUniform = 1,
    };

    // The version that fileOutFields writes.
    static constexpr int16_t kVersion = 3;
    // Characters of the path name, NUL included.
    static constexpr int kPathNameLength = 128;

    HvDbBlockTableRecord();
    // Destroys every distinct entity in the list once.
    ~HvDbBlockTableRecord() override;

    void setGsNode(RkGsNode* node) override { RkDbObject::setGsNode(node); }
    RkGsNode* gsNode() const override { return RkDbObject::gsNode(); }
    // Null: a block record is not drawn itself.
    RkGiDrawable* drawable() override { return nullptr; }
    // Writes nothing; the filer's status.
    virtual Vand::ErrorStatus dwgOutFields(RkDbFiler* filer) const;
    // Does nothing: the entities stay.
    virtual void ClearArrayNoFree() {}

    // Appends an entity (the record owns it). A new entity needs a record in a
    // database (else eNoDatabase, nothing appended); it gets the database, the
    // current layer when its layer id names nothing, the record as owner, a
    // new id, and the database hears of it. An entity with an id is only appended.
    Vand::ErrorStatus appendDbEntity(RkDbEntity* entity);
    // As appendDbEntity(entity), then `id` receives the entity's id.
    Vand::ErrorStatus appendDbEntity(DbObjectId& id, RkDbEntity* entity);
    // Room for `count` entities beyond those held, so that appending up to
    // that many grows the list once; nothing else changes.
    void reserveEntities(int32_t count);
    // A new iterator over a snapshot of the entities; the caller deletes it. eOk.
    Vand::ErrorStatus newIterator(class HvDbBlockTableRecordIterator*& iterator, bool first = true,
                                  bool skipErased = true);
    // Empties `entities`, then appends every entity, erased ones included. eOk.
    Vand::ErrorStatus GetEntArr(KtArray<RkDbEntity*>& entities) const;
    // relevance() of every entity, in order; true.
    bool relevance();
    // Resolves an entity id against this record's entities; false when it
    // already names an object, the record is empty or no entity has it.
    bool relevanceEntity(DbObjectId& id);

    RkGePoint origin() const { return mOrigin; }
    Vand::ErrorStatus setOrigin(const RkGePoint& origin);
    DbObjectId getLayoutId() const { return mLayoutId; }
    Vand::ErrorStatus setLayoutId(const DbObjectId& id);
    bool isUnloaded() const { return mUnloaded; }
    Vand::ErrorStatus setIsUnloaded(bool unloaded);
    BlockScaling blockScaling() const { return mBlockScaling; }
    Vand::ErrorStatus setBlockScaling(BlockScaling scaling);
    bool explodable() const { return mExplodable; }
    Vand::ErrorStatus setExplodable(bool explodable);
    KtDb::UnitsValue blockInsertUnits() const { return mInsertUnits; }
    Vand::ErrorStatus setBlockInsertUnits(KtDb::UnitsValue units);
    // Copies the path name (cut to 127 characters). eOk.
    Vand::ErrorStatus setPathName(const wchar_t* path);
    // Copies the path name into the caller's buffer of kPathNameLength characters. eOk.
    Vand::ErrorStatus pathName(wchar_t*& buffer) const;
    // Hands out nothing. eOk.
    Vand::ErrorStatus pathName(const wchar_t*&) const { return Vand::eOk; }
    // Comments and preview icons are not stored.
    Vand::ErrorStatus setComments(const wchar_t*) { return Vand::eOk; }
    Vand::ErrorStatus comments(const wchar_t*&) const { return Vand::eOk; }
    Vand::ErrorStatus comments(wchar_t*&) const { return Vand::eOk; }
    Vand::ErrorStatus setPreviewIcon(const KtArray<uint8_t>&) { return Vand::eOk; }
    Vand::ErrorStatus getPreviewIcon(KtArray<uint8_t>&) const { return Vand::eOk; }
    bool hasPreviewIcon() const { return false; }
    bool isAnonymous() const { return false; }
    bool isFromExternalReference() const { return false; }
    bool isFromOverlayReference() const { return false; }
    bool isLayout() const { return false; }
    HvDbDatabase* xrefDatabase(bool) const { return nullptr; }
    Vand::ErrorStatus addAnnoScalestoBlkRefs(bool) { return Vand::eOk; }
    Vand::ErrorStatus postProcessAnnotativeBTR(int&, bool, bool) { return Vand::eOk; }
    int worldDraw(RkGiWorldDraw*) { return 1; }
    uint32_t setAttributes(RkGiDrawableTraits*) { return 0; }
    // The entities, in append order.
    const KtArray<RkDbEntity*>& entities() const { return mEntities; }

    // Writes version 3: frame, origin, layout id, unloaded flag, four int16 0.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Reads versions 1, 2 and 3; answers the filer's status.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileInFields01(RkDbFiler* filer);
    Vand::ErrorStatus fileInFields02(RkDbFiler* filer);
    Vand::ErrorStatus fileInFields03(RkDbFiler* filer);
    // Version 2 without its version word: the frame, origin, layout id,
    // unloaded flag, the live entities as object records, four int16 0.
    // eInvalidInput for a filer that is not the file filer.
    Vand::ErrorStatus fileOutFields02(RkDbFiler* filer) const;
    Vand::ErrorStatus fileOutFields03(RkDbFiler* filer) const;

private:
    // Reads the frame, origin, layout id and unloaded flag.
    Vand::ErrorStatus fileInCommon(RkDbFiler* filer);
    void fileOutCommon(RkDbFiler* filer) const;
    // Appends an entity read from a file and announces it to the database.
    void appendRead(RkDbEntity* entity);

    RkGePoint mOrigin;
    DbObjectId mLayoutId;
    bool mUnloaded = false;
    BlockScaling mBlockScaling = kAny;
    bool mExplodable = false;
    KtDb::UnitsValue mInsertUnits = KtDb::kUnitsMiles;
    KtArray<RkDbEntity*> mEntities{0, 8};
    wchar_t mPathName[kPathNameLength] = {};
};

// An iterator over a snapshot of a block record's entities (not owned).
class MUROVANTEX_API HvDbBlockTableRecordIterator : public HvDbIterator {
public:
    HvDbBlockTableRecordIterator() = default;
    ~HvDbBlockTableRecordIterator() override = default;

    // Replaces the snapshot (without null or erased entities when `skipErased`).
    void init(const KtArray<RkDbEntity*>& entities, bool first = true, bool skipErased = true);
    // The entity at the index with its open mode set; eOutOfRange outside the snapshot.
    Vand::ErrorStatus getEntity(RkDbEntity*& entity, KtDb::OpenMode mode = KtDb::kForRead, bool openErased = false);
    // The entity's id; eOutOfRange outside the snapshot.
    Vand::ErrorStatus getEntityId(DbObjectId& id) const;
    // Moves to the first matching entity; eEntityNotFound and index -1 when none.
    Vand::ErrorStatus seek(const RkDbEntity* entity);
    Vand::ErrorStatus seek(const DbObjectId& id);

private:
    KtArray<RkDbEntity*> mEntities{0, 8};
};
