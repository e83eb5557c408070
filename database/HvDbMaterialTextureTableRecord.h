#pragma once

#include "database/HvDbIterator.h"
#include "database/HvDbSymbolTableRecord.h"

class RkDbEntity;
class RkDbTextureUnit;

// A material texture: an ordered list of owned texture units and the modes
// that tell the graphics system how to generate texture coordinates.
class MUROVANTEX_API HvDbMaterialTextureTableRecord : public HvDbSymbolTableRecord {
    HVRX_DECLARE_MEMBERS(HvDbMaterialTextureTableRecord)

public:
    enum MultiTextureMode : int32_t { kMultiTextureNone = 0 };
    enum LodMode : int32_t { kLodNone = 0 };
    enum MacroscopicMode : int32_t { kMacroscopicNone = 0 };
    // 3 marks a box whose six faces have one unit each.
    enum ProceduralModelType : int32_t { kProceduralNone = 0, kProceduralBox = 3 };
    // 1: coordinates spread over the extents; 3: per triangle by the mesh type.
    enum TextureFaceType : int32_t { kFaceExtents = 1, kFacePerTriangle = 3 };
    enum TriMeshType : int32_t { kTriMesh0 = 0, kTriMesh1 = 1, kTriMeshExtents = 2, kTriMeshUnit = 3 };

    static constexpr int16_t kVersion = 2;
    // The most units a read accepts.
    static constexpr int32_t kMaxUnits = 65536;

    HvDbMaterialTextureTableRecord() = default;
    // Destroys every distinct unit once.
    ~HvDbMaterialTextureTableRecord() override;

    MultiTextureMode MultiTexture() const { return mMultiTexture; }
    void MultiTexture(MultiTextureMode mode) { mMultiTexture = mode; }
    LodMode Lod() const { return mLod; }
    void Lod(LodMode mode) { mLod = mode; }
    MacroscopicMode Macroscopic() const { return mMacroscopic; }
    void Macroscopic(MacroscopicMode mode) { mMacroscopic = mode; }
    TextureFaceType TextureFace() const { return mTextureFace; }
    void TextureFace(TextureFaceType face) { mTextureFace = face; }
    TriMeshType TriMeshTyp() const { return mTriMeshType; }
    void TriMeshTyp(TriMeshType type) { mTriMeshType = type; }
    int32_t GetTextureUnitNumber() const { return mUnitCount; }
    // The unit at `i`; null outside the list.
    RkDbTextureUnit* getTextureUnit(int32_t i) const;
    // Gives the unit the record's database, the current layer when it has
    // none, the record as owner and a new id, and appends it (the record owns
    // it). eNoDatabase without a database.
    Vand::ErrorStatus appendDbTextureUnit(RkDbTextureUnit* unit);
    Vand::ErrorStatus appendDbTextureUnit(DbObjectId& id, RkDbTextureUnit* unit);
    // Procedural model 3, then the six units in order; true.
    bool addTextureUnit_Box(RkDbTextureUnit* first, RkDbTextureUnit* second, RkDbTextureUnit* third,
                            RkDbTextureUnit* fourth, RkDbTextureUnit* fifth, RkDbTextureUnit* sixth);
    // Removes the first entry that is this unit (the caller owns it again); false when absent.
    bool removeTextureUnit(RkDbTextureUnit* unit);
    // A new iterator over all units; the caller deletes it. eOk.
    Vand::ErrorStatus newIterator(class HvDbMaterialTextureTableRecordIterator*& iterator, bool first = true,
                                  bool skipErased = true);
    // Gives every unit the record's database and resolves its texture record; true.
    bool relevance();

    // Version 2: frame, int32 unit count, the units, texture face, mesh type, int32 0.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // eNewerVersion above 2, eUnitVersionZero for 0; version 1 keeps face 3 and mesh type 0.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

protected:
    ProceduralModelType GetProceduralModel() const { return mProcedural; }
    void SetProceduralModel(ProceduralModelType type) { mProcedural = type; }
    void GetDataLength() { mUnitCount = mUnits.length(); }
    void ReleaseData();

private:
    MultiTextureMode mMultiTexture = kMultiTextureNone;
    LodMode mLod = kLodNone;
    MacroscopicMode mMacroscopic = kMacroscopicNone;
    ProceduralModelType mProcedural = kProceduralNone;
    TextureFaceType mTextureFace = kFacePerTriangle;
    TriMeshType mTriMeshType = kTriMesh0;
    KtArray<RkDbTextureUnit*> mUnits{0, 8};
    int32_t mUnitCount = 0;
};

// An iterator over a snapshot of a material texture's units (not owned).
class MUROVANTEX_API HvDbMaterialTextureTableRecordIterator : public HvDbIterator {
public:
    HvDbMaterialTextureTableRecordIterator() = default;
    ~HvDbMaterialTextureTableRecordIterator() override = default;

    void init(const KtArray<RkDbTextureUnit*>& units);
    // eOutOfRange outside the snapshot.
    Vand::ErrorStatus getTextureUnit(RkDbTextureUnit*& unit, KtDb::OpenMode mode = KtDb::kForRead,
                                     bool openErased = false);
    Vand::ErrorStatus getTextureUnitId(DbObjectId& id) const;
    // eEntityNotFound and index -1 when no unit matches.
    Vand::ErrorStatus seek(const RkDbTextureUnit* unit);
    Vand::ErrorStatus seek(const DbObjectId& id);

private:
    KtArray<RkDbTextureUnit*> mUnits{0, 8};
};

// Gives the entity (open for write) an image texture: its material-texture
// record, or a new one named "<id count>_HvDbMaterialTextureTableRecord" of
// the working database when it has none that is live, gets the image's
// texture record on texture unit 0 (the unit is made when missing, reused
// otherwise). False, changing nothing more, without a working database or
// when a table refuses the record or the image.
MUROVANTEX_API bool hvSetEntityImageTexture(RkDbEntity* entity, const wchar_t* imagePath);
