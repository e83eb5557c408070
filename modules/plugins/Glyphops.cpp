/*
 * Registers a group of drawing commands with the application's command stack and carries them out
 * on the working database. hvrxEntryPoint drives it: the load message adds the table of commands,
 * the unload message removes the group and the service. The commands create layers, cylinders and
 * a block, change layer settings, or copy chosen entities into a new database that is saved as a
 * model file. Some build on others: the SetTestLayer commands need the layers made by
 * drawTestLayer, and InsertBlockReference needs the block made by InsertBlock. New objects belong
 * to the code here until a table, record or tool accepts them; refused ones are deleted.
 */
#include "modules/plugins/Glyphops.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbBlockReference.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvGsInterface.h"
#include "database/HvRxService.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "database/RkGsView.h"
#include "modules/plugins/RkReadWriteTool.h"
#include "platform/os/Prompt.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvSpCylinder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// Flags of a command after which the command stack runs "redrawall".
constexpr int kGlyphopsRedrawAfter = 5;
// The layer whose entities LayerSaveByLayerByName saves.
constexpr const wchar_t* kAnchorLayer = L"锚杆";
// The transparency step of SetTestLayerTrans and the value it starts again from.
constexpr int16_t kTransparencyStep = 20;
constexpr int16_t kTransparencyTop = 100;

// One row of the registration table: the two names the command stack is given and the function it
// runs.
struct GlyphopsCommand {
    const wchar_t* globalName;
    const wchar_t* localName;
    HvEdCommandFunction function;
};

// Registration order.
const GlyphopsCommand kGlyphopsCommands[] = {
    {L"HVSDK_LayerSaveSelected", L"LayerSaveSelected", &glyphops::LayerSaveSelected},
    {L"HVSDK_drawTest", L"drawTest", &glyphops::drawTest},
    {L"HVSDK_drawTestLayer", L"drawTestLayer", &glyphops::drawTestLayer},
    {L"HVSDK_SetTestLayerOnOff", L"SetTestLayerOnOff", &glyphops::SetTestLayerOnOff},
    {L"HVSDK_SetTestLayerWink", L"SetTestLayerWink", &glyphops::SetTestLayerWink},
    {L"HVSDK_SetTestLayerColor", L"SetTestLayerColor", &glyphops::SetTestLayerColor},
    {L"HVSDK_SetTestLayerTrans", L"SetTestLayerTrans", &glyphops::SetTestLayerTrans},
    {L"HVSDK_LayerSaveByLayerByName", L"LayerSaveByLayerByName", &glyphops::LayerSaveByLayerByName},
    {L"HVSDK_LayerNameGet", L"LayerNameGet", &glyphops::LayerNameGet},
    {L"HVSDK_InsertOSg", L"InsertOSg", &glyphops::InsertOSg},
    {L"HVSDK_CreateLayer", L"CreateLayer", &glyphops::CreateLayer},
    {L"HVSDK_InsertBlock", L"InsertBlock", &glyphops::InsertBlock},
    {L"HVSDK_InsertBlockReference", L"InsertBlockReference", &glyphops::InsertBlockReference},
};

// Null without host services or without a working database; the commands that call this return
// early on null.
HvDbDatabase* glyphopsWorkingDb() {
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

// A cylinder with the given transparency, centre, radius and height.
HvSpCylinder* makeCylinder(uint16_t transparency, const RkGePoint& centre, double radius, double height) {
    // The caller owns the new cylinder and has to append it or delete it.
    auto* cylinder = new HvSpCylinder();
    cylinder->setTransparency(transparency);
    cylinder->Center(centre);
    cylinder->Radius(radius);
    cylinder->Height(height);
    return cylinder;
}

// Appends the entity through the tool; a refused entity is deleted.
void addEntity(RkReadWriteTool& tool, RkDbEntity* entity) {
    if (tool.AddEntityToModelSpace(entity) != Vand::eOk) delete entity;
}

// A new layer of that name and colour added through the tool: its id, null
// when the table refused it (the record is then deleted).
DbObjectId addLayer(RkReadWriteTool& tool, const wchar_t* name, const HvDbCmColor& colour,
                    std::optional<int16_t> transparency = std::nullopt) {
    auto* layer = new HvDbLayerTableRecord();
    layer->setName(name);
    layer->setColor(colour);
    // Without a given value the record keeps the transparency it was constructed with.
    if (transparency) layer->setTrans(*transparency);
    DbObjectId id;
    if (tool.AddLayerToModelSpace(id, layer) != Vand::eOk) {
        delete layer;
        return DbObjectId();
    }
    return id;
}

// Opens the named layer for write through a tool of its own, lets `change`
// change it and closes it; a layer that is not there is skipped.
void changeTestLayer(const wchar_t* name, const std::function<void(HvDbLayerTableRecord&)>& change) {
    // The tool lives for one change only, so a call for one layer does not depend on how a call
    // for another ended.
    RkReadWriteTool tool;
    if (tool.Init() == Vand::eOk) {
        HvDbLayerTableRecord* layer = nullptr;
        if (tool.FindLayerToModelSpace(name, layer, KtDb::kForWrite, false) == Vand::eOk && layer) {
            change(*layer);
            // The layer was opened for write by the lookup, so it is closed here before the tool
            // is released.
            layer->close();
        }
    }
    tool.Release();
}

// Asks for a model file to save to, then copies the entities into a new
// database and saves it there; nothing without a confirmed file name.
void saveEntitiesAsModel(const HvDbObjectIdArray& ids) {
    platform::FileDialogRequest request;
    request.save = true;
    request.filter = L"RkMurovantex 图形 (*.hvb)|*.hvb|所有文件 (*.*)|*.*||";
    request.defaultExtension = L".hvb";
    const std::optional<std::wstring> path = platform::askFileName(request);
    // Two cases count as no file name: no answer at all and an empty one.
    if (!path || path->empty()) return;
    // The copy is only a vehicle for saving; the unique_ptr frees it on return, whether or not a
    // file was written.
    auto copy = std::make_unique<HvDbDatabase>(false, false);
    // Saving depends on the copy step, so when that fails no file is written.
    if (AppendEntIdArrToDb(ids, copy.get())) copy->saveAs(path->c_str());
}

HvEdCommandStack* glyphopsCommandStack() {
    // The stack is looked up by name at each use, and both callers test the result for null before
    // using it.
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

void loadGlyphops(void* instance) {
    hvrxUnlockApplication(instance);
    hvrxRegisterAppMDIAware(instance);
    // The test keeps a second load from registering the service name twice.
    if (!hvrxServiceIsRegistered(glyphops::kServiceName)) hvrxRegisterService(glyphops::kServiceName);
    if (HvEdCommandStack* stack = glyphopsCommandStack()) {
        // All rows go under one group name, which is what lets unloadGlyphops take them out with a
        // single call. A new command only needs a row in the table.
        for (const GlyphopsCommand& command : kGlyphopsCommands)
            stack->addCommand(glyphops::kGroup, command.globalName, command.localName, kGlyphopsRedrawAfter,
                              command.function, nullptr, -1, nullptr, nullptr);
    }
    hvRxBuildClassHierarchy();
}

void unloadGlyphops() {
    // The stack holds pointers to functions of this module, so the group has to go before the
    // module's code does.
    if (HvEdCommandStack* stack = glyphopsCommandStack()) stack->removeGroup(glyphops::kGroup);
    // Removing the entry hands back the service object, which is deleted here; deleting null is
    // harmless if there was no entry.
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(glyphops::kServiceName);
}

glyphops::HvUIClient& glyphopsClient() {
    // Built on the first call, so it exists in time even though that call comes from the
    // constructor of a global object.
    static glyphops::HvUIClient client;
    return client;
}

// Gives the client the module's folders when the library is loaded.
struct GlyphopsAttach {
    // What is passed is the address of a function compiled into this module, since the instance
    // handle only arrives later, with the load message.
    GlyphopsAttach() { glyphopsClient().InitPath(reinterpret_cast<void*>(&glyphopsClient)); }
};

// Nothing reads this object; its construction is what calls InitPath, so it must not be dropped as
// unused.
const GlyphopsAttach gGlyphopsAttach;

}  // namespace

namespace glyphops {

void LayerSaveSelected() {
    HvDbObjectIdArray ids;
    hvedSSGet(ids);
    // Leaves before the file dialog, so the user is not asked for a name when there is nothing to
    // save.
    if (ids.isEmpty()) return;
    saveEntitiesAsModel(ids);
}

void drawTest() {
    HvDbDatabase* database = glyphopsWorkingDb();
    if (!database) return;
    RkReadWriteTool tool;
    tool.Init();
    // A layer already there is refused: the null id leaves layer "0" current.
    database->setClayer(addLayer(tool, L"图层TEST", HvDbCmColor(255, 0, 0)));
    // The second cylinder lies inside this one: same x and y, radius 30 within 50, height 50
    // within 70, shifted by 5 in z. The outer one's transparency of 90 is there to let the inner
    // one show.
    addEntity(tool, makeCylinder(90, RkGePoint(50, 0, 0), 50, 70));
    addEntity(tool, makeCylinder(0, RkGePoint(50, 0, 5), 30, 50));
    tool.Release();
}

void drawTestLayer() {
    HvDbDatabase* database = glyphopsWorkingDb();
    if (!database) return;
    RkReadWriteTool tool;
    tool.Init();
    // Each call replaces the current layer set by the one before, so the third result is in force
    // when the cylinders are added.
    database->setClayer(addLayer(tool, L"图层1", HvDbCmColor(255, 0, 0)));
    database->setClayer(addLayer(tool, L"图层2", HvDbCmColor(0, 255, 0)));
    database->setClayer(addLayer(tool, L"图层3", HvDbCmColor(0, 0, 255), int16_t{50}));
    // The centres are at x 150 and 200; with a radius of 50 the two cylinders overlap.
    for (int i = 0; i < 2; ++i) addEntity(tool, makeCylinder(90, RkGePoint(150 + 50 * i, 0, 600), 50, 100));
    tool.Release();
}

void SetTestLayerOnOff() {
    // Flips the stored state, so a second run restores the first.
    changeTestLayer(L"图层1", [](HvDbLayerTableRecord& layer) { layer.setIsOff(!layer.isOff()); });
}

void SetTestLayerWink() {
    // Each layer is flipped from its own state and in its own call: two layers that differ stay
    // different, and a missing one does not stop the other.
    for (const wchar_t* name : {L"图层2", L"图层1"})
        changeTestLayer(name, [](HvDbLayerTableRecord& layer) { layer.setIsWink(!layer.isWink()); });
}

void SetTestLayerColor() {
    changeTestLayer(L"图层1", [](HvDbLayerTableRecord& layer) { layer.setColor(HvDbCmColor(255, 255, 255)); });
}

void SetTestLayerTrans() {
    changeTestLayer(L"图层3", [](HvDbLayerTableRecord& layer) {
        // Counts down in steps of 20 and starts again at 100 after 0. From the 50 given by
        // drawTestLayer the runs yield 30, 10, 0, 100, 80 and so on; 10 is below one step, so it
        // goes to 0.
        const int16_t transparency = layer.trans();
        if (transparency == 0)
            layer.setTrans(kTransparencyTop);
        else if (transparency >= kTransparencyStep)
            layer.setTrans(static_cast<int16_t>(transparency - kTransparencyStep));
        else
            layer.setTrans(0);  // a step would make it negative
    });
}

void LayerSaveByLayerByName() {
    RkReadWriteTool tool;
    HvDbObjectIdArray ids;
    if (tool.Init() == Vand::eOk) tool.GetEntitysOnLayer(kAnchorLayer, ids);
    // A tool that fails to start or a layer without entities leaves the list empty, and no file
    // dialog appears.
    if (!ids.isEmpty()) saveEntitiesAsModel(ids);
    tool.Release();
}

void LayerNameGet() {
    RkReadWriteTool tool;
    RkLayerNameIdMap layers;
    if (tool.Init() == Vand::eOk) tool.GetAllLayerNameAndId(layers);
    tool.Release();
}

void InsertOSg() {
    // Each link of the chain may be missing; a null is passed down to the last test and the
    // command then does nothing.
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    RkGsDevice* device = manager ? manager->device() : nullptr;
    RkGsView* view = device ? device->viewAt(0) : nullptr;
    if (view) view->openSceneFile();
}

void CreateLayer() {
    HvDbDatabase* database = glyphopsWorkingDb();
    if (!database) return;
    RkReadWriteTool tool;
    tool.Init();
    const DbObjectId first = addLayer(tool, kCreatedLayerA, HvDbCmColor(25, 2, 0));
    const DbObjectId second = addLayer(tool, kCreatedLayerB, HvDbCmColor(55, 0, 55));
    HvDbBlockTableRecordIterator* iterator = nullptr;
    if (database->newEntityIterator(iterator, true, true) == Vand::eOk && iterator) {
        // The iterator is the caller's to free; the owner does so at the end of this block, before
        // the tool is released.
        std::unique_ptr<HvDbBlockTableRecordIterator> owner(iterator);
        // The limit counts entities moved, not visited. One that cannot be opened is skipped by
        // continue, which still runs step(), so the loop goes on to the next.
        for (int moved = 0; moved < 2 && !iterator->done(); iterator->step()) {
            RkDbEntity* entity = nullptr;
            if (iterator->getEntity(entity, KtDb::kForWrite, false) != Vand::eOk || !entity) continue;
            // The layers are handed out crosswise: the first entity goes to the second layer, the
            // second entity to the first.
            entity->setLayer(moved == 0 ? second : first);
            entity->close();
            ++moved;
        }
    }
    tool.Release();
}

void InsertBlock() {
    HvDbDatabase* database = glyphopsWorkingDb();
    HvDbBlockTable* table = nullptr;
    if (!database || database->getBlockTable(table, KtDb::kForWrite) != Vand::eOk || !table) return;
    auto* record = new HvDbBlockTableRecord();
    record->setName(kBlockName);
    const bool added = table->add(record) == Vand::eOk;
    // Only the name needs the table, so it is closed at once, on success and on refusal alike. The
    // record stays open to take the cylinder and is closed last.
    table->close();
    if (!added) {
        delete record;  // a block of that name exists: nothing changes
        return;
    }
    HvSpCylinder* cylinder = makeCylinder(0, RkGePoint(150, 0, 0), 50, 70);
    cylinder->setColorIndex(2);
    // Once appended, the cylinder belongs to the record and is only closed; a refused one is still
    // owned here and is deleted.
    if (record->appendDbEntity(cylinder) == Vand::eOk)
        cylinder->close();
    else
        delete cylinder;
    record->close();
}

void InsertBlockReference() {
    HvDbDatabase* database = glyphopsWorkingDb();
    HvDbBlockTable* table = nullptr;
    if (!database || database->getBlockTable(table, KtDb::kForWrite) != Vand::eOk || !table) return;
    DbObjectId blockId;
    HvDbBlockTableRecord* modelSpace = nullptr;
    // The base-class getAt looks up just the id the reference needs, while the second getAt opens
    // the model space record itself for write. The first fails until InsertBlock has defined the
    // block.
    if (table->HvDbSymbolTable::getAt(kBlockName, blockId) != Vand::eOk ||
        table->getAt(L"*Model3D", modelSpace, KtDb::kForWrite, false) != Vand::eOk || !modelSpace) {
        // The table is already open for write at this point, so this early exit has to close it
        // too.
        table->close();
        return;
    }
    auto* reference = new HvDbBlockReference(RkGePoint(150, 0, 0), blockId);
    if (modelSpace->appendDbEntity(reference) == Vand::eOk)
        reference->close();
    else
        delete reference;
    modelSpace->close();
    table->close();
}

}  // namespace glyphops

extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    // Message 1 loads and message 2 unloads; other messages are ignored, and the answer is 0 in
    // each case.
    if (message == 1) loadGlyphops(moduleInstance);
    else if (message == 2) unloadGlyphops();
    return 0;
}
