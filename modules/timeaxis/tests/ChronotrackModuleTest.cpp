/*
 * Loads the time-axis module through the runtime's dynamic linker and checks what that leaves in
 * the system registry. The class dictionary is read before the load, after it and after the
 * unload, so the module must start unregistered. In between, an object is created by class name
 * and a counting object is put under the module's service name, which lets the unload be seen to
 * delete it.
 */
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/Chronotrack.h"
#include "modules/timeaxis/HvSceneManager.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

namespace {

// The order counts: the test compares this whole list with the names in class dictionary order.
const std::vector<std::wstring> kTimeAxisClasses = {L"HvTimeAxis",    L"HvAction",
                                                    L"HvSingleFrame", L"HvFrame",
                                                    L"HvTimeAxisObSubject", L"HvSceneManager"};

HvRxImpDictionary* classDictionary() {
    return dynamic_cast<HvRxImpDictionary*>(hvrxSysRegistry()->at(L"ClassDictionary"));
}

// The time-axis class names in the order the class dictionary holds them.
std::vector<std::wstring> registeredTimeAxisClasses() {
    std::vector<std::wstring> names;
    HvRxImpDictionary* classes = classDictionary();
    // Walks by index to keep the dictionary's own order; classes outside the list are skipped.
    for (int32_t i = 0; i < classes->count(); ++i) {
        const std::wstring& key = classes->entryAt(i)->key;
        if (std::find(kTimeAxisClasses.begin(), kTimeAxisClasses.end(), key) != kTimeAxisClasses.end())
            names.push_back(key);
    }
    return names;
}

// Raised by the destructor below, so the test can tell a deleted service from one merely taken out
// of the dictionary.
int gServiceObjectsDeleted = 0;
class CountedService : public HvRxObject {
public:
    ~CountedService() override { ++gServiceObjectsDeleted; }
};

using ChronotrackModuleTest = TimeAxisTest;

TEST_F(ChronotrackModuleTest, TheLoaderRegistersTheSixClassesAndUnloadingRemovesThem) {
    auto* linker = HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
    ASSERT_NE(linker, nullptr);
    EXPECT_TRUE(registeredTimeAxisClasses().empty());
    ASSERT_TRUE(linker->loadModule(L"Chronotrack.so", false, false));
    ASSERT_NE(linker->findModule(L"Chronotrack.so")->entry(), nullptr);

    EXPECT_EQ(registeredTimeAxisClasses(), kTimeAxisClasses);
    for (const std::wstring& name : kTimeAxisClasses) {
        SCOPED_TRACE(platform::wideToUtf8(name));
        expectTimeAxisClassRecord(name, name == L"HvSceneManager" ? L"HvTimeAxisObSubject" : L"RkDbEntity");
    }
    HvRxObject* made = nullptr;
    ASSERT_EQ(KtNewObject(made, L"HvSceneManager"), Vand::eOk);
    EXPECT_NE(HvTimeAxisObSubject::cast(made), nullptr);
    EXPECT_NE(HvSceneManager::cast(made), nullptr);
    KtDeleteObject(made);

    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->at(kChronotrackServiceName), nullptr) << "the announcement stores nothing";
    // Gives the unload an entry to remove; the dictionary then owns the object, so the test
    // doesn't delete it.
    services->atPut(kChronotrackServiceName, new CountedService());
    gServiceObjectsDeleted = 0;

    ASSERT_TRUE(linker->unloadModule(L"Chronotrack.so", false));
    EXPECT_TRUE(registeredTimeAxisClasses().empty());
    EXPECT_EQ(services->at(kChronotrackServiceName), nullptr);
    EXPECT_EQ(gServiceObjectsDeleted, 1);
    EXPECT_EQ(HvSceneManager::desc(), nullptr);
    // Called directly after the unload, the entry point returns 0 and must not register the
    // classes again.
    EXPECT_EQ(hvrxEntryPoint(7, nullptr), 0);
    EXPECT_TRUE(registeredTimeAxisClasses().empty());
}

}  // namespace
