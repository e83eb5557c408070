/*
 * Prepares and clears away the surroundings of a plugin test: private user folders, the shape
 * module, a document in a recording world, and plugin modules loaded on demand. TearDown undoes
 * SetUp in reverse, and the list of loaded module names ties the two together, since each load
 * adds a name and each unload removes one. The model helpers work on the current working database,
 * so they need the document that SetUp opens. The query helpers flatten id arrays and recorded
 * calls into plain integers that a test can compare directly.
 */
#include "PluginsTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpLight.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

HvRxImpDynamicLinker* pluginsLinker() {
    return HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
}

}  // namespace

namespace {

// An unset variable and one set to an empty string both leave `saved` empty, so `had` is what
// tells them apart when the value is put back.
void pluginsSaveEnv(const char* name, std::string& saved, bool& had) {
    const char* value = std::getenv(name);
    had = value != nullptr;
    saved = value ? value : "";
}

void pluginsRestoreEnv(const char* name, const std::string& saved, bool had) {
    if (had)
        ::setenv(name, saved.c_str(), 1);
    else
        ::unsetenv(name);
}

}  // namespace

// The two folder variables are redirected before the module is loaded and the document is made, so
// code that reads them during those steps already sees the test's folders.
void PluginsTest::SetUp() {
    DocumentTest::SetUp();
    mUserFolders = mRoot / "user";
    pluginsSaveEnv("XDG_DATA_HOME", mSavedData, mHadData);
    pluginsSaveEnv("XDG_CONFIG_HOME", mSavedConfig, mHadConfig);
    ::setenv("XDG_DATA_HOME", (mUserFolders / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (mUserFolders / "config").c_str(), 1);
    // A failed ASSERT leaves SetUp at once, but gtest still runs TearDown, which is why TearDown
    // checks the linker and mWorld before using them.
    ASSERT_NE(pluginsLinker(), nullptr);
    ASSERT_TRUE(pluginsLinker()->loadModule(L"Solidparts.so", false, false));
    ASSERT_NE(newDocument(), nullptr);
    ASSERT_NE(workingDb(), nullptr);
    world().keepDocumentSets = true;
}

// The loop unloads the newest module first and ends because each pass erases one entry. The name
// passed is a reference into the very list being shortened, so unloadPluginModule must not read it
// after its erase.
void PluginsTest::TearDown() {
    while (!mLoadedModules.empty()) unloadPluginModule(mLoadedModules.back());
    if (mWorld) world().keepDocumentSets = false;
    if (pluginsLinker()) pluginsLinker()->unloadModule(L"Solidparts.so", false);
    pluginsRestoreEnv("XDG_DATA_HOME", mSavedData, mHadData);
    pluginsRestoreEnv("XDG_CONFIG_HOME", mSavedConfig, mHadConfig);
    DocumentTest::TearDown();
}

bool PluginsTest::loadPluginModule(const std::string& fileName) {
    // A module that stays mapped after unloading must not be overwritten in place.
    if (!fs::exists(mBin / fileName)) fs::copy_file(platform::programFolder() / fileName, mBin / fileName);
    // For "Solidpanel.so" this gives Solidpanel.dlcfg, a list with the single line
    // "Solidpanel.so", written afresh on each load.
    const fs::path list = mBin / (fs::path(fileName).stem().string() + ".dlcfg");
    writeTestFile(list, fileName + "\n");
    if (!pluginsLinker()->loadModuleList(platform::utf8ToWide(list.string()).c_str())) return false;
    // Recorded before the final lookup, so TearDown also unloads a module whose list loaded but
    // which findModule does not report.
    mLoadedModules.push_back(fileName);
    return pluginsLinker()->findModule(platform::utf8ToWide(fileName).c_str()) != nullptr;
}

void PluginsTest::unloadPluginModule(const std::string& fileName) {
    auto loaded = std::find(mLoadedModules.begin(), mLoadedModules.end(), fileName);
    if (loaded == mLoadedModules.end()) return;
    pluginsLinker()->unloadModule(platform::utf8ToWide(fileName).c_str(), false);
    mLoadedModules.erase(loaded);
}

HvDbDatabase* PluginsTest::workingDb() { return dbHostApplicationServices()->workingDatabase(); }

DbObjectId PluginsTest::addBox(const RkGePoint& centre, const std::wstring& layer) {
    auto* box = new HvSpBox();
    box->Center(centre);
    box->LengthX(10);
    box->LengthY(10);
    box->LengthZ(10);
    DbObjectId id;
    EXPECT_EQ(workingDb()->addKtDbEntity(id, box), Vand::eOk);
    if (!layer.empty()) {
        HvDbLayerTable* layers = nullptr;
        // Opened for write because a missing layer is added to this same table.
        workingDb()->getSymbolTable(layers, KtDb::kForWrite);
        DbObjectId layerId;
        // Both paths leave layerId filled, either by getAt for an existing layer or by add for a
        // new one, so setLayer below needs no case of its own.
        if (layers->getAt(layer.c_str(), layerId) != Vand::eOk) {
            auto* record = new HvDbLayerTableRecord();
            record->setName(layer.c_str());
            EXPECT_EQ(layers->add(layerId, record), Vand::eOk);
            record->close();
        }
        layers->close();
        box->setLayer(layerId, 1, false);
    }
    return id;
}

DbObjectId PluginsTest::addLight(const RkGePoint& position) {
    auto* light = new HvSpLight();
    light->SetPosition(position);
    DbObjectId id;
    EXPECT_EQ(workingDb()->addKtDbEntity(id, light), Vand::eOk);
    return id;
}

void PluginsTest::lockLayer(const std::wstring& layer, bool locked) {
    HvDbLayerTable* layers = nullptr;
    workingDb()->getSymbolTable(layers, KtDb::kForRead);
    HvDbLayerTableRecord* record = nullptr;
    // The table is opened only for reading, as the lock flag lives in the record, which is opened
    // for write.
    ASSERT_EQ(layers->getAt(layer.c_str(), record, KtDb::kForWrite, false), Vand::eOk);
    record->setIsLocked(locked);
    record->close();
    layers->close();
}

RkDbEntity* PluginsTest::entityOf(const DbObjectId& id) { return RkDbEntity::cast(id.object()); }

std::vector<int32_t> PluginsTest::intIds(const HvDbObjectIdArray& ids) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < ids.length(); ++i) out.push_back(ids[i].asIntId());
    return out;
}

std::vector<int32_t> PluginsTest::selectedIds() {
    HvDbObjectIdArray ids;
    acedGetCurrentSelectionSet(ids);
    return intIds(ids);
}

std::vector<int32_t> PluginsTest::hiddenIds() {
    HvDbObjectIdArray ids;
    acedGetCurrentHideSet(ids);
    return intIds(ids);
}

std::vector<RkDbEntity*> PluginsTest::modelEntities() {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    std::vector<RkDbEntity*> entities;
    for (int32_t i = 0; i < ids.length(); ++i) entities.push_back(RkDbEntity::cast(ids[i].object()));
    return entities;
}

std::vector<int32_t> PluginsTest::takeHandedOver() {
    // The set gives both promises of the result, no repeats and ascending order: "model1 entities
    // 9 7" followed by "model1 objects 7 8" comes back as 7, 8, 9.
    std::set<int32_t> handed;
    for (const std::wstring& call : world().take()) {
        // "modelN objects 7 8" and "modelN entities 7": the changed lists.
        std::wistringstream words(call);
        std::wstring model;
        std::wstring kind;
        words >> model >> kind;
        if (kind != L"objects" && kind != L"entities") continue;
        // Reading stops at the end of the call or at the first word that is not a number.
        for (int32_t id = 0; words >> id;) handed.insert(id);
    }
    return std::vector<int32_t>(handed.begin(), handed.end());
}
