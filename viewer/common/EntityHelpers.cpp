/*
 * Opens entities, layers and material records of the working drawing, changes or reads them and
 * closes them again, with no state kept between calls. Apart from the snapshot, functions that
 * work on given ids go through one opener that answers null for whatever cannot be opened. Array
 * changes share one loop and the mesh-wide setters one walk over sub-meshes, so their lambdas only
 * say what to do with an open entity. The snapshot function works on an off-screen device and view
 * of its own.
 */
#include "viewer/common/EntityHelpers.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbEntity.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTable.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/HvGsInterface.h"
#include "database/RkGsClassFactory.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "database/RkGsView.h"
#include "database/RkDbEntity.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkImage.h"
#include "database/RkTextureValues.h"
#include "geometry/RkGeMatrix.h"
#include "platform/os/IniFile.h"
#include "viewer/common/FileUtilities.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace {

// The texture settings a picture put on a mesh gets.
constexpr double kTextureScale = 40.0;
constexpr int32_t kTextureRepeat = 100;

// The entity of `id` opened in `mode`, or null (null id, no entity, erased,
// locked layer). The caller closes it.
RkDbEntity* openEntityForHelpers(const DbObjectId& id, KtDb::OpenMode mode) {
    if (id.isPtNULL()) return nullptr;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, mode, false) != Vand::eOk) return nullptr;
    return RkDbEntity::cast(object);
}

// Runs `change` on each entity of the array that opens for write, then closes it.
template <typename Change>
void changeEachEntity(const HvDbObjectIdArray& ids, Change change) {
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbEntity* entity = openEntityForHelpers(ids[i], KtDb::kForWrite);
        if (!entity) continue;
        // The callback must neither close the entity nor keep the pointer, because the loop closes
        // it right after.
        change(entity);
        entity->close();
    }
}

// Runs `change` on the entity and, for a multi-mesh, on each of its sub-meshes.
template <typename Change>
void changeEntityAndSubMeshes(RkDbEntity* entity, Change change) {
    change(entity);
    HvMulSpTriMesh* multi = HvMulSpTriMesh::cast(entity);
    if (!multi) return;
    multi->UpdateGeomData();
    const int count = multi->GetSubNum();
    for (int i = 0; i < count; ++i) {
        HvSpTriMesh* part = multi->GetSubMesh(i);
        if (!part) continue;
        change(part);
        part->close();
    }
}

bool isHiddenEntity(const DbObjectId& id) {
    RkDbEntity* entity = openEntityForHelpers(id, KtDb::kForRead);
    // An entity that does not open counts as not hidden, so one such id keeps an array from being
    // reported as wholly hidden.
    if (!entity) return false;
    bool hidden = entity->visibility() == KtDb::kInvisible;
    entity->close();
    return hidden;
}

// Gives one mesh the picture and the texture settings of its material record.
void applyTextureToMesh(HvSpTriMesh* mesh, const std::wstring& picturePath) {
    mesh->ResetImagePath(picturePath.c_str(), kTextureScale);
    RkDbObject* object = nullptr;
    DbObjectId recordId = mesh->MaterialTextureTableRecordId();
    if (recordId.isPtNULL() || hvdbOpenRkDbObject(object, recordId, KtDb::kForWrite, false) != Vand::eOk) return;
    if (auto* record = HvDbMaterialTextureTableRecord::cast(object)) {
        record->TextureFace(HvDbMaterialTextureTableRecord::kFacePerTriangle);
        record->TriMeshTyp(HvDbMaterialTextureTableRecord::kTriMeshExtents);
        if (RkDbTextureUnit* unit = record->getTextureUnit(0)) {
            RepeatStruct repeat;
            repeat.repeatS = kTextureRepeat;
            repeat.repeatT = kTextureRepeat;
            repeat.first = 0.0;
            repeat.second = 0.0;
            repeat.flag = true;
            repeat.vector = vec2d(0.0, 0.0);
            unit->SetRepeatStruct(repeat);
        }
    }
    // Stands outside the cast test, so that a record of another type is closed as well.
    if (object) object->close();
}

HvDbDatabase* helpersWorkingDatabase() {
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

// The largest picture file an import compares with the drawing's pictures.
constexpr std::uintmax_t kMaxComparedPictureBytes = 256u * 1024u * 1024u;
// How many other names a picture may be given before its own is kept.
constexpr int kMaxDistinctPictureNames = 1000;

// The picture of the working drawing's texture table whose file name is
// `name`: its bytes in `bytes`; false when the table holds none of that name.
bool tablePictureNamed(HvDbTextureTable& textures, const std::wstring& name, std::string_view& bytes) {
    HvDbTextureTableRecord* record = nullptr;
    // The table's key is the file name with a fixed suffix: skin.png is looked up as
    // skin.png_TextureTableRecord.
    const std::wstring recordName = name + L"_TextureTableRecord";
    if (textures.getAt(recordName.c_str(), record, KtDb::kForRead) != Vand::eOk || !record) return false;
    const RkImage* image = record->getImage();
    // The view points into the image's own memory and copies nothing, so it may be used only while
    // that image lives. An image without data gives an empty view, yet the answer is still true
    // because the name is taken.
    bytes = image && image->Data() ? std::string_view(reinterpret_cast<const char*>(image->Data()), image->DataLength())
                                   : std::string_view();
    return true;
}

}  // namespace

std::wstring DistinctTexturePicture(const std::wstring& path) {
    HvDbDatabase* db = helpersWorkingDatabase();
    HvDbTextureTable* textures = db ? db->ImpDatabase()->mTextureTable : nullptr;
    const std::wstring name = GetFileNamePart(path);
    std::string_view held;
    if (!textures || name.empty() || !tablePictureNamed(*textures, name, held)) return path;
    std::string bytes;
    // A picture whose bytes are not at hand (not loaded, or unreadable) is taken for the same.
    if (held.empty() || !platform::readFileBytes(PathOfText(path), bytes, kMaxComparedPictureBytes) || bytes == held)
        return path;
    const std::filesystem::path file = PathOfText(path);
    const std::wstring stem = TextOfPath(file.stem());
    const std::wstring extension = TextOfPath(file.extension());
    // Numbering starts at 2, the original counting as the first. If skin~2.png is held with other
    // bytes, the loop goes on to skin~3.png; if it is held with the same bytes, that name is used
    // again, so importing one picture repeatedly adds no further names. When the numbers up to
    // 1000 are used up, the original path is answered.
    for (int n = 2; n <= kMaxDistinctPictureNames; ++n) {
        const std::wstring other = stem + L"~" + std::to_wstring(n) + extension;
        const bool taken = tablePictureNamed(*textures, other, held);
        if (taken && held != bytes) continue;
        const std::filesystem::path copy = file.parent_path() / PathOfText(other);
        // The copy is written even when the table already holds these bytes, so that the answered
        // path names a file on disk. If writing fails, the original path is answered, whose file
        // has just been read.
        return platform::writeFileReplacing(copy, bytes) ? TextOfPath(copy) : path;
    }
    return path;
}

void ShowEntity(const DbObjectId& id) {
    RkDbEntity* entity = openEntityForHelpers(id, KtDb::kForWrite);
    if (!entity) return;
    entity->setVisibility(KtDb::kVisible);
    entity->close();
}

void HighlightEntities(const HvDbObjectIdArray& ids) {
    changeEachEntity(ids, [](RkDbEntity* entity) { entity->highlight(); });
}

void EraseEntities(const HvDbObjectIdArray& ids) {
    changeEachEntity(ids, [](RkDbEntity* entity) { entity->erase(1); });
}

void TransformEntities(const HvDbObjectIdArray& ids, const RkGeMatrix& matrix) {
    changeEachEntity(ids, [&matrix](RkDbEntity* entity) {
        if (entity->visibility() != KtDb::kVisible) return;
        RkGeMatrix placed;
        if (HvDbEntity* graphics = HvDbEntity::cast(entity)) placed = graphics->GetHvDbShapeEntityMartix();
        // The order matters, since matrix products do not commute: the entity's own matrix stands
        // on the left and the caller's on the right.
        placed *= matrix;
        entity->transformBy(placed);
    });
    // Sent once after the loop, when the entities are closed again. It depends on the array's
    // length alone, so an array of hidden entities sends it too.
    if (ids.length() > 0) hvedCommand(L"redrawall");
}

int ApplyTextureImage(const DbObjectId& id, const std::wstring& picturePath) {
    if (RkDbEntity* entity = openEntityForHelpers(id, KtDb::kForWrite)) {
        if (HvMulSpTriMesh* multi = HvMulSpTriMesh::cast(entity)) {
            DbObjectId lastRecord;
            for (int i = 0; i < multi->GetSubNum(); ++i) {
                HvSpTriMesh* part = multi->GetSubMesh(i);
                if (!part) continue;
                applyTextureToMesh(part, picturePath);
                part->close();
                lastRecord = part->MaterialTextureTableRecordId();
            }
            if (!lastRecord.isPtNULL()) multi->UpdateGeomData();
        } else if (HvSpTriMesh* mesh = HvSpTriMesh::cast(entity)) {
            applyTextureToMesh(mesh, picturePath);
        }
        entity->close();
    }
    hvedCommand(L"redrawall");
    return 0;
}

int GetEntitiesHiddenState(const HvDbObjectIdArray& ids) {
    int32_t hidden = 0;
    for (int32_t i = 0; i < ids.length(); ++i) {
        if (isHiddenEntity(ids[i])) ++hidden;
    }
    // Tested before the zero case, so that an empty array, where both hold, answers 1. Of three
    // ids, three hidden give 1, two give 0 and none gives -1.
    if (hidden == ids.length()) return 1;
    if (hidden == 0) return -1;
    return 0;
}

bool AreAllEntitiesHidden(const HvDbObjectIdArray& ids) { return GetEntitiesHiddenState(ids) == 1; }

int GetUnhideSetState(const HvDbObjectIdArray& ids) {
    HvDbObjectIdArray unhidden;
    acedGetCurrentUnHideSet(unhidden);
    const int32_t u = unhidden.length();
    const int32_t n = ids.length();
    // Only sizes are compared, not which ids the sets hold. With 5 ids, an un-hide set of 5 gives
    // 1 and one of 7 gives -1; one of 2 gives 1 if at least one of the 5 is not hidden, else -1.
    // The entities are opened only in that smaller case.
    if (u == n || (u < n && !AreAllEntitiesHidden(ids))) return 1;
    return -1;
}

RkDbExtents GetEntityExtents(const DbObjectId& id) {
    RkDbExtents extents;
    RkDbEntity* entity = openEntityForHelpers(id, KtDb::kForRead);
    if (!entity) return extents;
    RkDbExtents bounds;
    // Read into a separate box, so that whatever a failed call leaves in it is dropped and the
    // default box is answered.
    if (entity->bounds(bounds)) extents = bounds;
    entity->close();
    return extents;
}

RkDbExtents GetEntitiesExtents(const HvDbObjectIdArray& ids) {
    if (ids.length() == 0) return RkDbExtents();
    // Starting from the first element keeps the default box out of the result when all elements
    // have bounds. One without bounds brings it in: (10,10,10)-(20,20,20) joined with
    // (0,0,0)-(1,1,1) gives (0,0,0)-(20,20,20).
    RkDbExtents extents = GetEntityExtents(ids[0]);
    for (int32_t i = 1; i < ids.length(); ++i) extents.addExt(GetEntityExtents(ids[i]));
    return extents;
}

void CollectAllEntityIds(HvDbObjectIdArray& ids) {
    HvDbDatabase* db = helpersWorkingDatabase();
    HvDbBlockTableRecordIterator* iterator = nullptr;
    if (!db || db->newEntityIterator(iterator) != Vand::eOk || !iterator) return;
    std::unique_ptr<HvDbBlockTableRecordIterator> owned(iterator);
    for (iterator->start(); !iterator->done(); iterator->step()) {
        DbObjectId id;
        // Only the id is read, with no entity opened, so there is nothing to close; ids already in
        // the array stay in front.
        if (iterator->getEntityId(id) == Vand::eOk) ids.append(id);
    }
}

int CollectLayerIds(HvDbObjectIdArray& ids) {
    // Emptied before the first return, so that a failure leaves no ids from an earlier call.
    ids.removeAll();
    HvDbDatabase* db = helpersWorkingDatabase();
    HvDbLayerTable* layers = nullptr;
    if (!db || db->getLayerTable(layers, KtDb::kForRead) != Vand::eOk || !layers) return 0;
    HvDbLayerTableIterator* iterator = nullptr;
    if (layers->newIterator(iterator) != Vand::eOk || !iterator) {
        layers->close();
        return 0;
    }
    std::unique_ptr<HvDbLayerTableIterator> owned(iterator);
    for (iterator->start(); !iterator->done(); iterator->step()) {
        HvDbLayerTableRecord* layer = nullptr;
        if (iterator->getRecord(layer, KtDb::kForRead) != Vand::eOk || !layer) continue;
        const wchar_t* name = layer->name();
        // The null test comes first because a std::wstring must not be built from a null pointer;
        // a layer without a name is collected.
        if (!name || std::wstring(name) != L"0") ids.append(layer->objectId());
        layer->close();
    }
    layers->close();
    return ids.length();
}

void SetEntityColor(RkDbEntity* entity, uint32_t colour) {
    if (!entity) return;
    changeEntityAndSubMeshes(entity, [colour](RkDbEntity* target) { target->setColor(colour); });
}

void SetEntityTransparency(RkDbEntity* entity, uint16_t value) {
    // The value is unsigned, so one upper bound covers the range: 90 is set, 91 changes nothing.
    if (!entity || value > kMaxEntityTransparency) return;
    changeEntityAndSubMeshes(entity, [value](RkDbEntity* target) { target->setTransparency(value); });
}

void SetEntityReflection(RkDbEntity* entity, uint16_t value) {
    if (!entity || value > kMaxEntityTransparency) return;
    changeEntityAndSubMeshes(entity, [value](RkDbEntity* target) { target->setReFlex(value); });
}

bool SaveEntitiesSnapshot(const std::wstring& picturePath, const HvDbObjectIdArray& ids) {
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    if (!manager || !manager->device()) return false;
    RkGsClassFactory* factory = manager->classFactory();
    RkGsDevice* device = factory ? factory->createOffscreenDevice() : nullptr;
    if (!device) return false;
    // Made before the guard below, which therefore frees the device also when no view came back.
    RkGsView* view = factory->createView(nullptr, nullptr);
    // The off-screen objects go on every path.
    struct Release {
        RkGsClassFactory* factory;
        RkGsDevice* device;
        RkGsView*& view;
        // Runs on each return from here on. The view is taken off the device before it is deleted,
        // and the device goes last.
        ~Release() {
            if (view) device->eraseView(view);
            factory->deleteView(view);
            factory->deleteDevice(device);
        }
    } release{factory, device, view};
    if (!view) return false;
    device->addView(view);
    if (ids.length() == 0) return false;
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbObject* object = nullptr;
        // An entity that does not open is missing from the picture, though its id still goes into
        // the extents call below.
        if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForRead, false) != Vand::eOk || !object) continue;
        view->addToScene(object, nullptr);
        object->close();
    }
    RkDbExtents extents;
    GloGetGroupIdRkExtendsBaseUI(ids, extents);
    RkGePoint eye, target, up;
    GetPointEyeTargeUpRkExtendsAPI(extents, 9, eye, target, up);
    view->setView(eye, target, RkGeVector(up.x, up.y, up.z), 0, 0, 0);
    // Comes after setView, so that the zoom fits the box as seen from the chosen direction.
    view->zoomExtents(extents.minPoint(), extents.maxPoint());
    RkGsRect rect;
    rect.right = kEntitySnapshotSide;
    rect.bottom = kEntitySnapshotSide;
    return view->captureToFileAtSize(picturePath.c_str(), 0, 0, rect);
}
