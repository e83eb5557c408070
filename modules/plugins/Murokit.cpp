/*
 * Gathers entity ids by layer, appends entities to the model space, turns a drawn entity into a
 * universal shape, builds a placement matrix and answers the host's load and unload messages. The
 * layer queries differ only in the test they pass down through entitiesOnWorkingLayer to
 * murokitEntitiesOnLayer, which does the walk. When openWorkingModelSpace succeeds, the record and
 * the block table are both open and the caller must see them closed: the walk closes the record
 * itself, the rest is up to the caller.
 */
#include "modules/plugins/Murokit.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvRxService.h"
#include "database/RkDbEntity.h"
#include "database/RkGsModel.h"
#include "database/RkGsNode.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "modules/plugins/MurokitWalks.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvSpUnivesal.h"

#include <memory>
#include <string>

// The record is closed before the iterator's result is tested, so a failed start leaves it closed
// too. Ids are appended behind whatever the array already holds; emptying it is the caller's job.
Vand::ErrorStatus murokitEntitiesOnLayer(HvDbBlockTableRecord* modelSpace, HvDbObjectIdArray& ids,
                                         const std::function<bool(const RkDbEntity&)>& matches) {
    try {
        HvDbBlockTableRecordIterator* iterator = nullptr;
        const Vand::ErrorStatus made = modelSpace->newIterator(iterator, true, true);
        modelSpace->close();
        // A success code with a null iterator is turned into eInvalidInput, so that 0 is returned
        // only after a walk.
        if (made != Vand::eOk || !iterator) return made != Vand::eOk ? made : Vand::eInvalidInput;
        // Frees the iterator on each way out, including an exception thrown by the test or by the
        // array.
        std::unique_ptr<HvDbBlockTableRecordIterator> owner(iterator);
        for (; !iterator->done(); iterator->step()) {
            RkDbEntity* entity = nullptr;
            // An entity that cannot be opened is passed over without ending the walk; continue
            // still runs the step of the loop.
            if (iterator->getEntity(entity, KtDb::kForRead, false) != Vand::eOk || !entity) continue;
            if (matches(*entity)) ids.append(entity->objectId());
            entity->close();
        }
        return Vand::eOk;
    } catch (...) {
        return kMurokitWalkFailed;
    }
}

namespace {

// The working database's model space opened for read, with the result code
// of the C functions when it cannot be had (35 no working database, 3 no
// block table or "*Model3D"). The block table is closed again at once.
int openWorkingModelSpace(HvDbBlockTableRecord*& modelSpace, HvDbBlockTable*& blockTable) {
    // Both outputs are cleared first, so a failure never leaves an old pointer with the caller.
    modelSpace = nullptr;
    blockTable = nullptr;
    HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    if (!database) return kMurokitNoWorkingDatabase;
    if (database->getBlockTable(blockTable, KtDb::kForRead) != Vand::eOk || !blockTable) {
        blockTable = nullptr;
        return Vand::eInvalidInput;
    }
    if (blockTable->getAt(L"*Model3D", modelSpace, KtDb::kForRead, false) != Vand::eOk || !modelSpace) {
        modelSpace = nullptr;
        // Closed here because the caller gets a null table on failure and has nothing left to
        // close.
        blockTable->close();
        blockTable = nullptr;
        return Vand::eInvalidInput;
    }
    return Vand::eOk;
}

// The array is emptied before the database is looked at, so a failure to open gives an empty list
// and not the ids of an earlier call. The block table stays open during the walk and is closed
// whatever the walk returned.
int entitiesOnWorkingLayer(HvDbObjectIdArray& ids, const std::function<bool(const RkDbEntity&)>& matches) {
    ids.setLength(0);
    HvDbBlockTableRecord* modelSpace = nullptr;
    HvDbBlockTable* blockTable = nullptr;
    if (int status = openWorkingModelSpace(modelSpace, blockTable)) return status;
    const Vand::ErrorStatus status = murokitEntitiesOnLayer(modelSpace, ids, matches);
    blockTable->close();
    return status;
}

}  // namespace

int GetEntitysOnLayerByLayerName(const std::wstring& name, HvDbObjectIdArray& ids) {
    return entitiesOnWorkingLayer(ids, [&name](const RkDbEntity& entity) {
        return HvDbSymbolTableRecord::namesEqual(entity.layer(), name.c_str());
    });
}

int GetEntitysOnLayerByLayerID(const DbObjectId& layerId, HvDbObjectIdArray& ids) {
    // The wanted id is turned into an integer once, and the test then compares plain numbers for
    // each entity.
    const int32_t wanted = layerId.asIntId();
    return entitiesOnWorkingLayer(ids, [wanted](const RkDbEntity& entity) {
        return entity.layerId().asIntId() == wanted;
    });
}

// The model space is opened before the entity is tested, so a null entity without a working
// database gives 35, not 3. Record and table are closed whether or not the append went through.
int addToModelSpace(RkDbEntity* entity) {
    HvDbBlockTableRecord* modelSpace = nullptr;
    HvDbBlockTable* blockTable = nullptr;
    if (int status = openWorkingModelSpace(modelSpace, blockTable)) return status;
    // A refused append leaves the entity open and with the caller.
    const bool appended = entity && modelSpace->appendDbEntity(entity) == Vand::eOk;
    if (appended) entity->close();
    modelSpace->close();
    blockTable->close();
    return appended ? Vand::eOk : Vand::eInvalidInput;
}

// The shape is held by a unique_ptr until the end, so the early return for a node without
// triangles frees it. The result pointer is written only on success and keeps its old value
// otherwise.
bool PluginsEntConvertToPlatUnivesalEnt(RkDbEntity* entity, HvSpUnivesal** result) {
    if (!entity || !result) return false;
    RkGsNode* node = entity->gsNode();
    if (!node) return false;
    auto converted = std::make_unique<HvSpUnivesal>();
    std::wstring modelFile;
    // A node with a model file is copied by file name, and its triangles are not read. The drawing
    // context is reached by way of database and graphics model, and a null at any link skips
    // Set3DSData.
    if (node->getModelFileName(modelFile)) {
        HvDbDatabase* database = entity->database();
        RkGsModel* model = database ? database->gsModel() : nullptr;
        RkGiWorldDraw* draw = model ? model->GiWorldDraw() : nullptr;
        if (draw) converted->Set3DSData(modelFile.c_str(), draw);
    } else {
        KtArray<RkGePoint> points;
        if (!node->getTriangleCorners(points) || points.isEmpty()) return false;
        converted->PointArray(points);
    }
    converted->setPropertiesFrom(entity, 1);
    *result = converted.release();
    return true;
}

// Matrix products depend on the order of their factors, so the three must stay as they are. With v
// = 0 and h = 0 both rotations are the identity and the result is the plain translation by (x, y,
// z).
RkGeMatrix Get_XYZ_VH_Mat1(double x, double y, double z, double v, double h) {
    RkGeMatrix aboutY;
    aboutY.setToRotation(v, RkGeVector::kYAxis, RkGePoint::kOrigin);
    RkGeMatrix aboutZ;
    aboutZ.setToRotation(h, RkGeVector::kZAxis, RkGePoint::kOrigin);
    RkGeMatrix translation;
    translation.setTranslation(RkGeVector(x, y, z));
    return aboutY * aboutZ * translation;
}

extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    if (message == 1) {
        hvrxUnlockApplication(moduleInstance);
        hvrxRegisterAppMDIAware(moduleInstance);
        // The test keeps a repeated load message from registering the name twice.
        if (!hvrxServiceIsRegistered(kMurokitServiceName)) hvrxRegisterService(kMurokitServiceName);
        hvRxBuildClassHierarchy();
    } else if (message == 2) {
        // The dictionary gives up its entry first and the object is deleted after that, so no
        // deleted object stays listed. A missing dictionary skips the step.
        if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
            delete services->remove(kMurokitServiceName);
    }
    return 0;
}
