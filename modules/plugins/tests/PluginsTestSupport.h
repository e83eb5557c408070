#pragma once

// A running database library with a current document (the recording
// graphics library, keeping the document's selection and hide sets), the
// shape classes registered, and helpers to load the Solidpanel module from a
// module list and to build small models.

#include "database/tests/DocumentTestSupport.h"

#include "database/DbObjectId.h"
#include "database/HvApInterface.h"
#include "geometry/RkGePoint.h"
#include "runtime/HvRxObject.h"

#include <filesystem>
#include <string>
#include <vector>

class HvDbDatabase;
class RkDbEntity;

// An object a test stores under a service name.
class PluginsServiceObject : public HvRxObject {
public:
    PluginsServiceObject() = default;
};

class PluginsTest : public DocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads a module (copied from the build's program folder) from a module
    // list in the test's program folder; false when it did not load.
    bool loadPluginModule(const std::string& fileName);
    // Unloads a module that loadPluginModule loaded.
    void unloadPluginModule(const std::string& fileName);
    bool loadSolidpanel() { return loadPluginModule("Solidpanel.so"); }
    void unloadSolidpanel() { unloadPluginModule("Solidpanel.so"); }

    static HvDbDatabase* workingDb();
    // A box (edges 10) centred at `centre` appended to the working database,
    // on `layer` when given (the layer is made when missing).
    DbObjectId addBox(const RkGePoint& centre, const std::wstring& layer = L"");
    // A light appended to the working database.
    DbObjectId addLight(const RkGePoint& position);
    // Makes the layer locked (or unlocked).
    static void lockLayer(const std::wstring& layer, bool locked);
    // The entity of a live id (no open), or null.
    static RkDbEntity* entityOf(const DbObjectId& id);
    // The integer ids of an id array, in order.
    static std::vector<int32_t> intIds(const HvDbObjectIdArray& ids);
    // The current document's selection and hide sets as integer ids.
    static std::vector<int32_t> selectedIds();
    static std::vector<int32_t> hiddenIds();
    // The integer ids of the entities the graphics model received as changed
    // since the last call, each once, ascending.
    std::vector<int32_t> takeHandedOver();
    // The entities of the model space, in order.
    static std::vector<RkDbEntity*> modelEntities();

    // The user's data and config folders point into this folder during a test.
    std::filesystem::path mUserFolders;

private:
    std::vector<std::string> mLoadedModules;
    std::string mSavedData;
    std::string mSavedConfig;
    bool mHadData = false;
    bool mHadConfig = false;
};
