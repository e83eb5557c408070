/*
 * Checks that the shape classes stand in the runtime's class dictionary after loading, in a fixed
 * order and with fixed values, and that unloading takes them out again. The tests compare the
 * dictionary with one expected name list, and one of them drives hvrxEntryPoint with messages 2
 * and 1 to unload and reload. The dictionaries are process-wide and shared by the tests, so a test
 * that unloads must load again before it ends, or later tests would find no shape classes. The
 * last test opens the built library and compares its exported entry with the one linked here.
 */
#include "SolidpartsTestSupport.h"

#include "platform/os/DynamicLibrary.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpLight.h"
#include "shapes/HvSpShape.h"
#include "shapes/Solidparts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// The order counts, because the tests compare this list as a whole with the order in the
// dictionary. HvSpShape stands before HvSpLight, whose parent it is. A change in the length must
// also be made to the 27 in the unload test.
const std::vector<std::wstring> kShapeClasses = {
    L"HvSpEyePoint",  L"HvSp3ds",      L"HvSpArc",       L"HvSpBox",         L"HvSpCircle",
    L"HvSpComboX",    L"HvSpCylinder", L"HvSpDxf",       L"HvSpIve",         L"HvSpPoint",
    L"HvSpPolyline",  L"HvSpTriangle", L"HvSpTriMesh",   L"HvSpRoad",        L"HvSpRectFace",
    L"HvSpArcRectFace", L"HvDriverPathLine", L"HvSpShape", L"HvSpLight",     L"HvSpSectPline",
    L"HvSpShadow",    L"HvSpSphere",   L"HvSpCone",      L"HvSpText",        L"HvSpSignBase",
    L"HvSpUnivesal",  L"HvMulSpTriMesh",
};

// The cast gives null when the entry is not an HvRxImpDictionary. Callers dereference the result
// directly, so the runtime must have set up its registry first.
HvRxImpDictionary* classDictionary() {
    return dynamic_cast<HvRxImpDictionary*>(hvrxSysRegistry()->at(L"ClassDictionary"));
}

// The shape class names in the order the class dictionary holds them.
std::vector<std::wstring> registeredShapeNames() {
    std::set<std::wstring> wanted(kShapeClasses.begin(), kShapeClasses.end());
    std::vector<std::wstring> names;
    HvRxImpDictionary* classes = classDictionary();
    // The index walk gives the order of the result. The set only filters, so classes outside the
    // list cannot disturb the comparison.
    for (int32_t i = 0; i < classes->count(); ++i) {
        const std::wstring& key = classes->entryAt(i)->key;
        if (wanted.count(key)) names.push_back(key);
    }
    return names;
}

// A service object whose deletion the test can see.
int gServiceObjectsDeleted = 0;
class ServiceObject : public HvRxObject {
public:
    // Counting here tells a dictionary that deletes the removed object from one that merely drops
    // the pointer.
    ~ServiceObject() override { ++gServiceObjectsDeleted; }
};

TEST(ModuleTest, LoadRegistersTheShapeClassesInOrderWithTheirValues) {
    EXPECT_EQ(registeredShapeNames(), kShapeClasses);
    for (const std::wstring& name : kShapeClasses) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        auto* record = dynamic_cast<HvRxImpClass*>(classDictionary()->at(name.c_str()));
        ASSERT_NE(record, nullptr);
        int version = 0;
        int maintenance = 0;
        record->getVersions(version, maintenance);
        EXPECT_EQ(version, 29);
        EXPECT_EQ(maintenance, 6);
        EXPECT_EQ(record->proxyFlags(), 1);
        EXPECT_EQ(std::wstring(record->dxfName()), name);
        EXPECT_EQ(std::wstring(record->appName()), L"\"\"");
        std::wstring parent = name == L"HvSpLight" ? L"HvSpShape" : name == L"HvSpEyePoint" ? L"RkDbObject"
                                                                                               : L"HvShapeSymbol";
        EXPECT_EQ(std::wstring(record->parentName()), parent);
        // parentName() is text, while parent() is the linked record. Both are checked, and the
        // pointer is asserted because the next line follows it.
        ASSERT_NE(record->parent(), nullptr);
        EXPECT_EQ(std::wstring(record->parent()->name()), parent);

        // The pseudo-constructor makes an object of the class.
        HvRxObject* object = nullptr;
        ASSERT_EQ(KtNewObject(object, name.c_str()), Vand::eOk);
        // This compares pointers: the object must answer the very record in the dictionary, not an
        // equal one.
        EXPECT_EQ(object->isA(), record);
        KtDeleteObject(object);
    }
}

TEST(ModuleTest, SecondRegistrationChangesNothing) {
    HvRxClass* before = HvSpBox::desc();
    int32_t count = classDictionary()->count();
    HvSpBox::rxInit();
    HvSpLight::rxInit();
    EXPECT_EQ(HvSpBox::desc(), before);
    EXPECT_EQ(classDictionary()->count(), count);
}

TEST(ModuleTest, CastFollowsTheClassTree) {
    EXPECT_EQ(HvSpShape::cast(nullptr), nullptr);
    HvSpLight light;
    EXPECT_EQ(HvSpShape::cast(&light), &light);
    HvSpBox box;
    // Box and cylinder are siblings below HvShapeSymbol, so a cast across gives null while a cast
    // up succeeds.
    EXPECT_EQ(HvSpCylinder::cast(&box), nullptr);
    EXPECT_EQ(HvSpBox::cast(&box), &box);
    EXPECT_EQ(HvShapeSymbol::cast(&box), &box);
}

TEST(ModuleTest, UnloadRemovesTheRecordsAndTheServiceAndLoadRestoresThem) {
    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    gServiceObjectsDeleted = 0;
    services->atPut(kSolidpartsServiceName, new ServiceObject());
    int32_t count = classDictionary()->count();

    EXPECT_EQ(hvrxEntryPoint(2, nullptr), 0);
    EXPECT_TRUE(registeredShapeNames().empty());
    // The 27 is the length of kShapeClasses: only the shape records may go.
    EXPECT_EQ(classDictionary()->count(), count - 27);
    EXPECT_EQ(services->at(kSolidpartsServiceName), nullptr);
    EXPECT_EQ(gServiceObjectsDeleted, 1);
    EXPECT_EQ(HvSpBox::desc(), nullptr) << "no deleted record is answered";
    // A shape can still be constructed without its record, but casting it even to its own class
    // then fails.
    HvSpBox unregistered;
    EXPECT_EQ(HvSpBox::cast(&unregistered), nullptr);

    // A second unload finds nothing; other messages do nothing.
    EXPECT_EQ(hvrxEntryPoint(2, nullptr), 0);
    EXPECT_EQ(hvrxEntryPoint(7, nullptr), 0);
    EXPECT_TRUE(registeredShapeNames().empty());

    // Message 1 registers the classes again, which also restores the shared dictionary for the
    // tests that follow.
    EXPECT_EQ(hvrxEntryPoint(1, nullptr), 0);
    EXPECT_EQ(registeredShapeNames(), kShapeClasses);
    EXPECT_EQ(services->at(kSolidpartsServiceName), nullptr) << "the announcement stores nothing";
    EXPECT_EQ(std::wstring(HvSpLight::desc()->parent()->name()), L"HvSpShape");
}

TEST(ModuleTest, TheLibraryExportsItsEntryByName) {
    const char* folder = std::getenv("STRATA_BIN_DIR");
    ASSERT_NE(folder, nullptr);
    std::string error;
    auto library = platform::DynamicLibrary::open(std::string(folder) + "/Solidparts.so", &error);
    ASSERT_NE(library, nullptr) << error;
    // Equal addresses mean that opening the file reached the image already linked into this test,
    // not a second copy with its own state.
    EXPECT_EQ(library->symbol("hvrxEntryPoint"), reinterpret_cast<void*>(&hvrxEntryPoint));
}

}  // namespace
