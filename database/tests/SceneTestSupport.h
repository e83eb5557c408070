#pragma once

// What the document-client and kernel-command tests share: a box entity
// with fixed bounds, and a document fixture whose thread timers tick on the
// test's command and whose prompts are scripted.

#include "DocumentTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApImpDocument.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "platform/os/Prompt.h"
#include "platform/os/ThreadTimer.h"

#include <filesystem>
#include <memory>
#include <string>

// An entity whose bounds are a fixed box.
class BoxEntity : public RkDbEntity {
public:
    BoxEntity(const RkGePoint& low, const RkGePoint& high) : mLow(low), mHigh(high) {}

protected:
    bool subGetBounds(RkDbExtents& extents) const override {
        extents.set(mLow, mHigh);
        return true;
    }

private:
    RkGePoint mLow, mHigh;
};

class SceneTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        mFiles = mRoot / "files";
        std::filesystem::create_directories(mFiles);
    }

    static HvDbDatabase* workingDatabase() { return dbHostApplicationServices()->workingDatabase(); }
    static HvRxDocClient* client() { return hvCurrentDocClient(); }

    // Appends a box to "*Model3D" of the working database.
    static BoxEntity* addBox(const RkGePoint& low = RkGePoint(0, 0, 0), const RkGePoint& high = RkGePoint(1, 1, 1)) {
        auto* box = new BoxEntity(low, high);
        DbObjectId id;
        EXPECT_EQ(workingDatabase()->addKtDbEntity(id, box), Vand::eOk);
        return box;
    }
    // Adds a layer record to the database; answers its id.
    static int32_t addLayer(HvDbDatabase* db, const wchar_t* name) {
        HvDbLayerTable* layers = nullptr;
        EXPECT_EQ(db->getLayerTable(layers, KtDb::kForWrite), Vand::eOk);
        auto* layer = new HvDbLayerTableRecord();
        layer->setName(name);
        DbObjectId id;
        layers->add(id, layer);
        layers->close();
        return id.asIntId();
    }
    static bool hasLayer(HvDbDatabase* db, const wchar_t* name) {
        HvDbLayerTable* layers = nullptr;
        if (!db || db->getLayerTable(layers, KtDb::kForRead) != Vand::eOk) return false;
        bool found = layers->has(name);
        layers->close();
        return found;
    }
    // Whether the database's named-objects dictionary has an entry of that name.
    static bool hasNamedObject(HvDbDatabase* db, const wchar_t* name) {
        HvDbDictionary* named = nullptr;
        if (!db || db->getNamedObjectsDictionary(named, KtDb::kForRead) != Vand::eOk) return false;
        bool found = named->has(name);
        named->close();
        return found;
    }
    // Writes a model file with one extra layer and one named object of that name.
    std::wstring writeModelFile(const std::string& name, const wchar_t* layer) {
        HvDbDatabase db(true, false);
        addLayer(&db, layer);
        HvDbDictionary* named = nullptr;
        EXPECT_EQ(db.getNamedObjectsDictionary(named, KtDb::kForWrite), Vand::eOk);
        DbObjectId id;
        named->setAt(layer, new HvDbDictionary(), id);
        named->close();
        std::wstring path = (mFiles / name).wstring();
        EXPECT_EQ(db.saveAs(path.c_str()), Vand::eOk);
        return path;
    }

    std::shared_ptr<platform::ManualThreadTimerService> mTimers = std::make_shared<platform::ManualThreadTimerService>();
    platform::ScopedThreadTimerService mTimerScope{mTimers};
    std::shared_ptr<platform::ScriptedPromptResponder> mPrompts = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink mPromptScope{mPrompts};
    std::filesystem::path mFiles;
};
