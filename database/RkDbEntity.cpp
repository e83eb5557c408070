/*
 * Implements the shared state of model entities: setters and getters work on the implementation
 * record, while the material id and table pointer sit in the entity itself. An entity read from a
 * file passes through fileInFields, which fills in raw ids, and then relevance, which turns the
 * material, layer and owner ids into those of the receiving database and, in the overload taking a
 * database, appends the entity to its owner. Closing after a write reports the change before the
 * object is closed. The sub... hooks are neutral defaults for derived classes to override, and
 * bounds and getToolTip call them.
 */
#include "database/RkDbEntity.h"

#include "database/DbClassCast.h"
#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/RkDbExtents.h"
#include "database/RkDbImpObject.h"
#include "database/RkGsNode.h"
#include "database/filer/RkDbFiler.h"
#include "runtime/HvRxClass.h"

#include <cwchar>

HVRX_DEFINE_ABSTRACT_CLASS(RkDbEntity, RkDbObject)

RkDbEntity::RkDbEntity() {
    // The table taken here is provisional: both forms of relevance replace it with that of the
    // database they bind to. Without a working database both pointers stay null.
    mCreationDatabase = dbHostApplicationServices()->workingDatabase();
    if (mCreationDatabase) mMaterialTable = mCreationDatabase->ImpDatabase()->mMaterialTextureTable;
}

RkDbEntity::~RkDbEntity() = default;

Vand::ErrorStatus RkDbEntity::setColor(const uint32_t& rgb, int) {
    // For 0x00FF8000 this gives red 0x00, green 0x80 and blue 0xFF.
    ImpObject()->mColor.SetRGB(static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                               static_cast<uint8_t>((rgb >> 16) & 0xFF));
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::setColor(const HvDbCmColor& colour, int) {
    ImpObject()->mColor.SetRGB(colour.red(), colour.green(), colour.blue());
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::setColorIndex(uint16_t index, int) {
    ImpObject()->mColor.SetColorIndex(index);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::setTransparency(const uint16_t& transparency, int) {
    ImpObject()->mTransparency = transparency;
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::setLayer(DbObjectId id, int, bool) {
    // The id is stored before the object is tested, so after eInvalidInput the entity holds the
    // new id beside its former layer name.
    ImpObject()->mLayerId = id;
    RkDbObject* object = id.object();
    if (!object || object->isErased()) return Vand::eInvalidInput;
    object->setOpenMode(KtDb::kForRead);
    // The layer class's record is looked up once and kept, not searched for
    // by name at every call: reading a model sets the layer of every entity.
    if (HvDbLayerTableRecord* record = hvdbCast<HvDbLayerTableRecord>(object)) ImpObject()->setLayerName(record->name());
    object->close();
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::setLayer(const wchar_t* name, int, bool) {
    // The name is kept even when the call then fails for lack of a database or a layer table.
    ImpObject()->setLayerName(name);
    HvDbDatabase* db = database();
    HvDbLayerTable* layers = nullptr;
    if (!db || db->getLayerTable(layers, KtDb::kForRead) != Vand::eOk) return Vand::eInvalidInput;
    DbObjectId found;
    // The search uses the stored name, which may have been cut, and not the argument. When no
    // record matches, the former layer id stays and the answer is still eOk.
    if (layers->getAt(ImpObject()->mLayerName.c_str(), found, false) == Vand::eOk) ImpObject()->mLayerId = found;
    layers->close();
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::setVisibility(KtDb::Visibility visibility, int) {
    // Narrowing to a byte keeps the value in memory equal to what fileOutFields writes; 257 would
    // be stored as 1.
    ImpObject()->mVisibility = static_cast<KtDb::Visibility>(static_cast<uint8_t>(visibility));
    return Vand::eOk;
}

void RkDbEntity::getEcs(RkGeMatrix&) const {}

Vand::ErrorStatus RkDbEntity::transformBy(const RkGeMatrix&) { return Vand::eOk; }

void RkDbEntity::dragStatus(KtDb::DragStat) {}

bool RkDbEntity::GetDebugInfo(char*) { return false; }

// Expects a non-null database, which both callers check first. A null layer id is left alone,
// together with the name.
void RkDbEntity::resolveLayer(HvDbDatabase* db) {
    if (ImpObject()->mLayerId.isNull()) return;
    HvDbLayerTable* layers = nullptr;
    if (db->getLayerTable(layers, KtDb::kForRead) != Vand::eOk) return;
    // The table translates a copy of the id; setLayer then stores the result and takes the name
    // from the record it leads to, so id and name are updated together.
    DbObjectId layer(ImpObject()->mLayerId);
    layers->relevance(layer);
    setLayer(layer);
    layers->close();
}

RkDbObject* RkDbEntity::resolveOwner(HvDbDatabase* db) {
    if (ImpObject()->mOwnerId.isNull()) return nullptr;
    HvDbBlockTable* blocks = nullptr;
    if (db->getBlockTable(blocks, KtDb::kForRead) != Vand::eOk) return nullptr;
    DbObjectId owner(ImpObject()->mOwnerId);
    blocks->relevance(owner);
    // The translated id is stored even when it leads to no object, in which case the answer is
    // null and the caller does not append.
    ImpObject()->mOwnerId = owner;
    blocks->close();
    return owner.object();
}

Vand::ErrorStatus RkDbEntity::relevance(HvDbDatabase* db) {
    if (!db) return Vand::eRelevanceAnswer;
    // The material is looked up in the table of the database that takes the
    // entity, as its layer and owner are, not in the one of the database
    // that was the working one when the entity was made: a file read into a
    // database of its own while a document is open (an import) would take
    // that document's material of the same id instead of the file's, and
    // point into another database.
    mMaterialTable = db->ImpDatabase()->mMaterialTextureTable;
    if (mMaterialTable) mMaterialTable->relevance(mMaterialId);
    // The owner id must be translated before the entity is appended, since the append below reads
    // it back from the implementation record.
    resolveLayer(db);
    // The owner record takes the entity through the database, which opens it
    // for write, appends and closes both.
    if (resolveOwner(db)) {
        DbObjectId owner(ImpObject()->mOwnerId);
        db->addKtDbEntity(this, owner);
    }
    return Vand::eRelevanceAnswer;
}

Vand::ErrorStatus RkDbEntity::relevance() {
    // Bound by the read that now resolves its entities: the binding looked
    // the material, layer and owner up in the same tables a moment ago.
    if (ImpObject()->mBoundInRead) {
        // The mark serves for one call: clearing it makes the next relevance() do the full lookup
        // again.
        ImpObject()->mBoundInRead = false;
        return Vand::eRelevanceAnswer;
    }
    // Repeats the binding of the other overload within the entity's own database, but ignores the
    // owner record found, so the entity is not appended a second time.
    HvDbDatabase* db = database();
    if (!db) return Vand::eRelevanceAnswer;
    mMaterialTable = db->ImpDatabase()->mMaterialTextureTable;
    if (mMaterialTable) mMaterialTable->relevance(mMaterialId);
    resolveLayer(db);
    resolveOwner(db);
    return Vand::eRelevanceAnswer;
}

Vand::ErrorStatus RkDbEntity::setReFlex(const uint16_t& value, int) {
    ImpObject()->mReflection = value;
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::close() {
    // The notifications come before subClose and depend on the mode still being write; an entity
    // opened for reading skips them.
    if (openMode() == KtDb::kForWrite) {
        HvDbDatabase* db = database();
        // An entity that belongs to no database yet reports to the working one. If there is none
        // either, no notification is sent, but the entity is still closed.
        if (!db) db = dbHostApplicationServices()->workingDatabase();
        if (db) {
            db->ImpDatabase()->entityClosed(this, this);
            openedForModify(this);
        }
    }
    return subClose();
}

bool RkDbEntity::subgetToolTip(wchar_t* buffer) {
    if (!buffer) return true;
    HvRxClass* classRecord = isA();
    const HvDbCmColor& colour = ImpObject()->mColor;
    // The labels read entity class name, colour, transparency, hidden, highlight and blink. The
    // limit counts wide characters, not bytes, so the caller's buffer must really hold
    // kToolTipCapacity of them.
    std::swprintf(buffer, kToolTipCapacity,
                  L"实体类名称:%ls\n颜色:R:%d,G:%d,B:%d\n透明度：%d\n隐藏:%d\n高亮:%d\n闪烁:%d\n",
                  classRecord ? classRecord->name() : L"", colour.red(), colour.green(), colour.blue(),
                  static_cast<int>(ImpObject()->mTransparency), static_cast<int>(ImpObject()->mVisibility),
                  ImpObject()->mHighlight, ImpObject()->mWink);
    return true;
}

// Answering false makes bounds() turn to the graphics node; a derived class that fills the extents
// must answer true to prevent that.
bool RkDbEntity::subGetBounds(RkDbExtents&) const { return false; }

// This hook and those after it, down to subGetCompoundObjectTransform, answer eOk, false or 0 and
// leave their output arguments untouched. eOk therefore does not prove that a result was produced,
// and callers should set the outputs beforehand.
Vand::ErrorStatus RkDbEntity::subGetOsnapPoints(KtDb::OsnapMode, int64_t, const RkGePoint&, const RkGePoint&,
                                                const RkGeMatrix&, KtArray<RkGePoint>&, KtArray<int>&,
                                                const RkGeMatrix&) const {
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::subGetOsnapPoints(KtDb::OsnapMode, int64_t, const RkGePoint&, const RkGePoint&,
                                                const RkGeMatrix&, KtArray<RkGePoint>&, KtArray<int>&) const {
    return Vand::eOk;
}

bool RkDbEntity::subIsContentSnappable() const { return false; }
Vand::ErrorStatus RkDbEntity::subTransformBy(const RkGeMatrix&) { return Vand::eOk; }
// The copy pointer is not set here, so it keeps whatever value the caller gave it.
Vand::ErrorStatus RkDbEntity::subGetTransformedCopy(const RkGeMatrix&, RkDbEntity*&) const { return Vand::eOk; }
Vand::ErrorStatus RkDbEntity::subExplode(KtArray<void*>&) const { return Vand::eOk; }
int RkDbEntity::subCloneMeForDragging() { return 0; }
bool RkDbEntity::subHideMeForDragging() const { return false; }
Vand::ErrorStatus RkDbEntity::subGetGripPoints(KtArray<RkGePoint>&, KtArray<int>&, KtArray<int>&) const {
    return Vand::eOk;
}
Vand::ErrorStatus RkDbEntity::subMoveGripPointsAt(const KtArray<int>&, const RkGeVector&) { return Vand::eOk; }
Vand::ErrorStatus RkDbEntity::subGetStretchPoints(KtArray<RkGePoint>&) const { return Vand::eOk; }
Vand::ErrorStatus RkDbEntity::subMoveStretchPointsAt(const KtArray<int>&, const RkGeVector&) { return Vand::eOk; }
Vand::ErrorStatus RkDbEntity::subGetGeomExtents(RkDbExtents&) const { return Vand::eOk; }
void RkDbEntity::subGripStatus(KtDb::GripStat) {}
Vand::ErrorStatus RkDbEntity::subHighlight(int) const { return Vand::eOk; }
Vand::ErrorStatus RkDbEntity::subUnhighlight(int) const { return Vand::eOk; }
Vand::ErrorStatus RkDbEntity::subIntersectWith(const RkDbEntity*, KtDb::Intersect, KtArray<RkGePoint>&, int64_t,
                                               int64_t) const {
    return Vand::eOk;
}
Vand::ErrorStatus RkDbEntity::subGetGripEntityUCS(const void*, RkGeVector&, RkGePoint&, RkGeVector&) const {
    return Vand::eOk;
}
Vand::ErrorStatus RkDbEntity::subGetCompoundObjectTransform(RkGeMatrix&) const { return Vand::eOk; }

void* RkDbEntity::GetDrawGraphBase() {
    RkGsNode* node = gsNode();
    return node ? node->drawGraphBase() : nullptr;
}

void RkDbEntity::MaterialTextureTableRecordId(const DbObjectId& id) {
    // Asserted before the id changes, so the entity has to be open for write by then.
    assertWriteEnabled();
    mMaterialId = id;
}

// Refers to the stored colour itself, so a change made through the reference changes the entity.
HvDbCmColor& RkDbEntity::color() const { return ImpObject()->mColor; }
uint16_t RkDbEntity::colorIndex() const { return ImpObject()->mColor.ColorIndex(); }
uint16_t RkDbEntity::transparency() const { return ImpObject()->mTransparency; }
const wchar_t* RkDbEntity::layer() const { return ImpObject()->mLayerName.c_str(); }
DbObjectId RkDbEntity::layerId() const { return ImpObject()->mLayerId; }

KtDb::Visibility RkDbEntity::visibility() const {
    // The stored value survives erasing; it is merely masked while the entity is erased. bounds()
    // relies on this to turn erased entities away.
    return isErased() ? KtDb::kInvisible : ImpObject()->mVisibility;
}

// Can be const because the flag lives in the implementation record, which is reached through a
// pointer. The wink and render flags below work the same way.
Vand::ErrorStatus RkDbEntity::highlight(int) const {
    ImpObject()->mHighlight = 1;
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::unhighlight(int) const {
    ImpObject()->mHighlight = 0;
    return Vand::eOk;
}

int RkDbEntity::isHighlight() const { return ImpObject()->mHighlight; }

Vand::ErrorStatus RkDbEntity::wink(int) const {
    ImpObject()->mWink = 1;
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::unwink(int) const {
    ImpObject()->mWink = 0;
    return Vand::eOk;
}

int RkDbEntity::isWink() const { return ImpObject()->mWink; }

Vand::ErrorStatus RkDbEntity::RenderPre(int) const {
    ImpObject()->mRenderFirst = 1.0;
    return Vand::eOk;
}

Vand::ErrorStatus RkDbEntity::UnRenderPre(int) const {
    ImpObject()->mRenderFirst = 0.0;
    return Vand::eOk;
}

// The flag is stored as a floating value, 1.0 or 0.0 from the two methods above, and the cast
// turns it into 1 or 0.
int RkDbEntity::IsRenderPre() const { return static_cast<int>(ImpObject()->mRenderFirst); }
uint16_t RkDbEntity::ReFlex() const { return ImpObject()->mReflection; }

Vand::ErrorStatus RkDbEntity::ChangeAttribute(int changed) {
    ImpObject()->mChanged = changed;
    return Vand::eOk;
}

int RkDbEntity::IsChangeAttribute() const { return ImpObject()->mChanged; }

// Asks the derived class first and the graphics node second, then caches the box. With neither
// source it returns early, leaving both the cache and the output as they were.
bool RkDbEntity::bounds(RkDbExtents& out) const {
    if (visibility() == KtDb::kInvisible) return false;
    RkDbImpObject* imp = ImpObject();
    // The last cached box is the starting value, so a hook or node that changes just part of it
    // works on the earlier bounds.
    RkDbExtents extents = imp->mExtentsCache ? *imp->mExtentsCache : RkDbExtents();
    if (!subGetBounds(extents)) {
        RkGsNode* node = gsNode();
        if (!node) return false;
        // When the node cannot compute bounds, the box shrinks to a point at its minimum corner:
        // (1,2,3)-(4,5,6) becomes (1,2,3)-(1,2,3).
        if (!node->computeBounds(extents)) extents.set(extents.minPoint(), extents.minPoint());
    }
    // The cache is allocated on first use and then overwritten in place.
    if (!imp->mExtentsCache) imp->mExtentsCache = new RkDbExtents();
    *imp->mExtentsCache = extents;
    // The output is written before validity is tested, so a false answer can still come with
    // changed extents.
    out = extents;
    return extents.isValidExtends();
}

Vand::ErrorStatus RkDbEntity::boundingBoxIntersectWith(const RkDbEntity* other, KtDb::Intersect,
                                                       KtArray<RkGePoint>&, int64_t, int64_t) const {
    RkDbExtents mine;
    RkDbExtents theirs;
    // eOk here means that no comparison took place; the result of a comparison comes from compare.
    if (!other || !bounds(mine) || !other->bounds(theirs)) return Vand::eOk;
    return mine.compare(theirs);
}

bool RkDbEntity::getToolTip(wchar_t* buffer) {
    // The hook's own answer is dropped.
    subgetToolTip(buffer);
    return true;
}

// Copies through the virtual setters, so overrides in a derived class take effect, and their
// status is ignored. Wink, reflection, the render flag and the changed flag stay as they are in
// this entity.
Vand::ErrorStatus RkDbEntity::setPropertiesFrom(const RkDbEntity* source, int) {
    if (!source) return Vand::eOk;
    // Just the id is copied; the entity is not appended to that owner's block.
    ImpObject()->mOwnerId = source->ImpObject()->mOwnerId;
    setColor(source->color());
    // The colour overload of setColor takes red, green and blue alone, so the index needs a call
    // of its own.
    setColorIndex(source->colorIndex());
    // The name is not copied from the source but read again from the layer record, and stays
    // unchanged if the id leads to no live object.
    setLayer(source->layerId());
    setTransparency(source->transparency());
    // Takes the visible state and not the stored one: an erased source makes this entity
    // invisible.
    setVisibility(source->visibility());
    if (source->isHighlight()) {
        highlight();
    } else {
        unhighlight();
    }
    ImpObject()->copyXDataFrom(*source->ImpObject());
    mMaterialId = source->mMaterialId;
    return Vand::eOk;
}

// The order and widths here must match fileInFields. A failure in the object part or the colour
// ends the write at once; later failures show in the filer status at the end.
Vand::ErrorStatus RkDbEntity::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = RkDbObject::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    const RkDbImpObject* imp = ImpObject();
    filer->writeInt16(kEntityVersion);
    status = imp->mColor.fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeString(imp->mLayerName.c_str());
    filer->writeUInt8(static_cast<uint8_t>(imp->mVisibility));
    filer->writeBoolean(imp->mHighlight);
    filer->writeBoolean(imp->mWink);
    filer->writeUInt16(imp->mTransparency);
    filer->writeObjectId(mMaterialId);
    // Reserved words, which fileInFields skips with readReservedWords(5); the two counts must stay
    // equal.
    for (int i = 0; i < 5; ++i) filer->writeInt16(0);
    return filer->filerStatus();
}

Vand::ErrorStatus RkDbEntity::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    Vand::ErrorStatus status = RkDbObject::fileInFields(filer);
    if (status != Vand::eOk) return status;
    // Starting from 0 sends a read that delivers no version to the filer status return below,
    // before any entity field is changed.
    int16_t version = 0;
    filer->readInt16(&version);
    if (version > kEntityVersion) return Vand::eNewerVersion;
    if (version < 1) return filer->filerStatus();
    RkDbImpObject* imp = ImpObject();
    imp->mColor.fileInFields(filer);
    // Read on the stack: a name longer than a few characters would otherwise
    // cost a heap allocation for every entity read. readString writes the
    // name with its NUL, or nothing when it fails: only the first character
    // is set beforehand.
    wchar_t layerName[RkDbImpObject::kLayerNameLength];
    layerName[0] = L'\0';
    filer->readString(layerName, RkDbImpObject::kLayerNameLength);
    imp->setLayerName(layerName);
    // The flags after the name in one read when the filer holds all of their
    // bytes (every entity read files them in), else value by value.
    constexpr uint32_t kFlagBytes = 1 + 4 + 4 + 2;
    uint8_t flags[kFlagBytes];
    // The bytes are visibility at 0, highlight at 1 to 4, wink at 5 to 8 and transparency at 9 to
    // 10, 11 in all. The other branch starts over at the visibility, so it relies on a failed
    // readWhole having consumed nothing.
    if (filer->readWhole(flags, kFlagBytes)) {
        imp->mVisibility = static_cast<KtDb::Visibility>(flags[0]);
        imp->mHighlight = RkDbFiler::int32At(flags + 1);
        imp->mWink = RkDbFiler::int32At(flags + 5);
        imp->mTransparency = RkDbFiler::uint16At(flags + 9);
    } else {
        uint8_t visibility = 0;
        filer->readUInt8(&visibility);
        imp->mVisibility = static_cast<KtDb::Visibility>(visibility);
        filer->readBoolean(&imp->mHighlight);
        filer->readBoolean(&imp->mWink);
        filer->readUInt16(&imp->mTransparency);
    }
    // Versions 1 and 3 end after the transparency. Version 2 adds extended data, and version 4 the
    // material id and reserved words; in the other versions the material id keeps its earlier
    // value.
    if (version == 2) fileInXData(filer, imp);
    if (version == 4) {
        filer->readObjectId(&mMaterialId);
        filer->readReservedWords(5);
    }
    return filer->filerStatus();
}
