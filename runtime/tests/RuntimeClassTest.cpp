/*
 * Checks the runtime class registry from outside, using the records that exist after
 * initialization, records registered by name, and records made by the class macros for three small
 * classes. The base fixture builds the registry before a test and takes it down afterwards, while
 * the gpDesc caches are static and would outlive it, so the derived fixture clears them first. A
 * typical test registers a parent, then its child, looks both up or creates objects from them, and
 * deletes its records child first. The number parser and the heap operators are tested without a
 * registry.
 */
#include "TyperegTestSupport.h"

#include "runtime/HvEditor.h"
#include "runtime/HvHeapOperators.h"

#include <gtest/gtest.h>

#include <cmath>

using Names = std::vector<std::wstring>;

// Runtime classes of the kind every library and module defines.
class TestShape : public HvRxObject {
    HVRX_DECLARE_MEMBERS(TestShape)

public:
    TestShape() = default;
};
HVRX_DEFINE_CONCRETE_CLASS(TestShape, HvRxObject, 1)

class TestBox : public TestShape {
    HVRX_DECLARE_MEMBERS(TestBox)

public:
    TestBox() = default;
};
HVRX_DEFINE_CONCRETE_CLASS(TestBox, TestShape, 1)

class TestAbstractTool : public HvRxObject {
    HVRX_DECLARE_MEMBERS(TestAbstractTool)
};
HVRX_DEFINE_ABSTRACT_CLASS(TestAbstractTool, HvRxObject)

class RuntimeClassTest : public RegistryTest {
protected:
    // The records must go while the registry still exists, so the base teardown runs last, and
    // TestBox goes before its parent TestShape. In a test that registered none of these classes
    // the caches are null, which deleteHvRxClass accepts.
    void TearDown() override {
        forgetClass(TestBox::gpDesc);
        forgetClass(TestShape::gpDesc);
        forgetClass(TestAbstractTool::gpDesc);
        RegistryTest::TearDown();
    }
};

TEST_F(RuntimeClassTest, RootClassAnswersNullAndNothingIsKindOfIt) {
    EXPECT_EQ(HvRxObject::desc(), nullptr);
    // The cast fails because the class asked for has no descriptor, not because the registry is of
    // another type.
    EXPECT_EQ(HvRxObject::cast(registry()), nullptr);
    EXPECT_EQ(HvRxClass::cast(nullptr), nullptr);
    HvRxImpClass* rootRecord = record(L"HvRxObject");
    ASSERT_NE(rootRecord, nullptr);
    EXPECT_EQ(rootRecord->parent(), nullptr);
    // The registry's own class is HvRxImpDictionary, but the root record is not
    // reachable through isKindOf because HvRxObject's desc answers null.
    EXPECT_FALSE(registry()->isKindOf(HvRxObject::desc()));
    EXPECT_TRUE(registry()->isKindOf(rootRecord));
    // The two questions differ for the same record: isKindOf has just accepted the root, yet
    // queryX has nothing to return for it.
    EXPECT_EQ(registry()->queryX(rootRecord), nullptr);
}

TEST_F(RuntimeClassTest, RecordsCarryTheirRegistrationValues) {
    // One row holds what a record must report after initialization. Empty strings stand for texts
    // that were not given, and creatable says whether KtNewObject can make an instance.
    struct Case {
        const wchar_t* name;
        const wchar_t* parent;
        int version, maintenance, proxyFlags;
        bool creatable;
        const wchar_t* dxfName;
        const wchar_t* appName;
    };
    const Case cases[] = {
        {L"HvRxObject", L"", 0, 0, 0, false, L"", L""},
        {L"HvRxDictionary", L"HvRxObject", 0, 0, 0, false, L"", L""},
        {L"HvRxImpDictionary", L"HvRxDictionary", 29, 6, 1, true, L"HvRxImpDictionary", L"\"\""},
        {L"HvRxClass", L"HvRxObject", 0, 0, 0, false, L"", L""},
        {L"HvRxImpClass", L"HvRxClass", 29, 6, 1, true, L"HvRxImpClass", L"\"\""},
        {L"HvRxImpDynamicLinker", L"HvRxDynamicLinker", 29, 6, 1, true, L"HvRxImpDynamicLinker", L"\"\""},
        {L"HvRxSysInfo", L"HvRxObject", 0, 0, 29, true, L"", L""},
        {L"HvEdImpCommand", L"HvEdCommand", 0, 0, 29, true, L"", L""},
        {L"HvEdImpCommandStack", L"HvEdCommandStack", 0, 0, 29, true, L"", L""},
        {L"HvEdImpCommandGroup", L"HvRxObject", 0, 0, 0, false, L"", L""},
        {L"HvEditor", L"HvRxEvent", 0, 0, 0, false, L"", L""},
        {L"HvImpEditor", L"HvEditor", 29, 6, 1, true, L"HvImpEditor", L"\"\""},
        {L"HvRxEventReactor", L"HvRxObject", 29, 6, 3071, true, L"HvRxEventReactor", L"\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.name));
        HvRxImpClass* r = record(c.name);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name(), c.name);
        EXPECT_STREQ(r->parentName(), c.parent);
        // Zero is a valid expected version, so the variables start at -1; a getVersions that wrote
        // nothing would then fail the comparison.
        int version = -1, maintenance = -1;
        r->getVersions(version, maintenance);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(maintenance, c.maintenance);
        EXPECT_EQ(r->proxyFlags(), c.proxyFlags);
        EXPECT_STREQ(r->dxfName(), c.dxfName);
        EXPECT_STREQ(r->appName(), c.appName);
        HvRxObject* made = nullptr;
        // KtNewObject answers 0 when it made an object and 1 when it did not; the next check makes
        // sure the pointer agrees with that code.
        EXPECT_EQ(KtNewObject(made, c.name), c.creatable ? 0 : 1);
        EXPECT_EQ(made != nullptr, c.creatable);
        if (made) {
            // Compares addresses: the new object must answer the very record found by name, not
            // one with equal values.
            EXPECT_EQ(made->isA(), r);
            KtDeleteObject(made);
            EXPECT_EQ(made, nullptr);
        }
    }
    // The module-loading reactor class is not registered by the library itself.
    EXPECT_EQ(classes()->at(L"HvRxDLinkerReactor"), nullptr);
}

TEST_F(RuntimeClassTest, EarlyRecordsAreMissingFromTheirParentsChildren) {
    // HvRxDictionary and HvRxClass name HvRxObject as their parent, yet they are absent here, and
    // HvRxImpDictionary is absent from the list of HvRxDictionary below. Code that walks children
    // therefore misses them, while a lookup by name finds them. The order of the names is checked
    // too.
    EXPECT_EQ(namesOf(record(L"HvRxObject")->children()),
              (Names{L"HvRxDynamicLinker", L"HvRxSysInfo", L"HvEdCommand", L"HvEdCommandStack",
                     L"HvEdImpCommandGroup", L"HvRxEvent", L"HvRxEventReactor"}));
    EXPECT_EQ(namesOf(record(L"HvRxDictionary")->children()), Names{});
    EXPECT_EQ(namesOf(record(L"HvRxClass")->children()), Names{L"HvRxImpClass"});
    EXPECT_EQ(namesOf(record(L"HvRxEvent")->children()), Names{L"HvEditor"});
}

TEST_F(RuntimeClassTest, ParentMustBeRegisteredFirst) {
    // The parent is looked up at registration, so an unknown one refuses the child and leaves no
    // entry. The same name can be registered below once the parent exists.
    EXPECT_EQ(newHvRxClass(L"TestChild", L"TestParent", 1, 2, 3, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(classes()->at(L"TestChild"), nullptr);
    HvRxClass* parent = newHvRxClass(L"TestParent", L"HvRxObject", 0, 0, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    HvRxClass* child = newHvRxClass(L"TestChild", L"TestParent", 1, 2, 3, nullptr, L"dxf", nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), parent);
    EXPECT_STREQ(child->dxfName(), L"dxf");
    EXPECT_STREQ(child->appName(), L"");
    // A class counts as derived from itself, and a null class answers false instead of failing.
    EXPECT_TRUE(child->isDerivedFrom(child));
    EXPECT_TRUE(child->isDerivedFrom(parent));
    EXPECT_FALSE(parent->isDerivedFrom(child));
    EXPECT_FALSE(child->isDerivedFrom(nullptr));
    EXPECT_EQ(namesOf(HvRxImpClass::cast(parent)->children()), Names{L"TestChild"});

    // Deleting a record takes it out of both the class dictionary and its parent's list of
    // children.
    deleteHvRxClass(child);
    EXPECT_EQ(classes()->at(L"TestChild"), nullptr);
    EXPECT_EQ(namesOf(HvRxImpClass::cast(parent)->children()), Names{});
    deleteHvRxClass(parent);
    deleteHvRxClass(nullptr);

    // The second form files the record with its proxy flags as the entry's id.
    HvRxClass* withId = newHvRxClass2(L"TestWithId", L"HvRxObject", 0, 0, 77, nullptr, nullptr, nullptr);
    ASSERT_NE(withId, nullptr);
    // The 77 passed as proxy flags also serves as a key: the record can be found by that number as
    // well as by name.
    EXPECT_EQ(classes()->idOf(L"TestWithId"), 77);
    EXPECT_EQ(classes()->at(77), withId);
    deleteHvRxClass(withId);
}

TEST_F(RuntimeClassTest, FirstRegistrationWinsWithoutRegardToCase) {
    HvRxClass* first = newHvRxClass(L"Foo", L"HvRxObject", 1, 1, 1, nullptr, nullptr, nullptr);
    // The second call gets the existing record back and its own values are dropped: the name stays
    // Foo and the flags stay 1, not 2.
    HvRxClass* second = newHvRxClass(L"FOO", L"HvRxObject", 2, 2, 2, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_STREQ(second->name(), L"Foo");
    EXPECT_EQ(second->proxyFlags(), 1);
    // The shared record is deleted once: the second deletion finds nothing.
    deleteHvRxClass(first);
    deleteHvRxClass(second);
    EXPECT_EQ(classes()->at(L"foo"), nullptr);
}

TEST_F(RuntimeClassTest, LongNamesAreCutTo63Characters) {
    // Of the 80 characters given, 63 are kept, in the class name and the DXF name alike. Two names
    // that differ only after the 63rd character would therefore be stored as the same text.
    std::wstring longName(80, L'N');
    HvRxClass* r = newHvRxClass(longName.c_str(), L"HvRxObject", 0, 0, 0, nullptr, longName.c_str(), nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::wstring(r->name()), std::wstring(63, L'N'));
    EXPECT_EQ(std::wstring(r->dxfName()), std::wstring(63, L'N'));
    deleteHvRxClass(r);
}

TEST_F(RuntimeClassTest, RuntimeClassPatternRegistersCastsAndCreates) {
    // Defining a class does not register it; its descriptor stays null until rxInit has run.
    EXPECT_EQ(TestShape::desc(), nullptr);
    TestBox::rxInit();  // parent not registered yet
    EXPECT_EQ(TestBox::gpDesc, nullptr);
    TestShape::rxInit();
    // The earlier failed attempt left the cache null, so the same call succeeds now that the
    // parent has a record.
    TestBox::rxInit();
    ASSERT_NE(TestBox::desc(), nullptr);
    EXPECT_EQ(TestBox::desc()->parent(), TestShape::desc());

    HvRxObject* made = nullptr;
    // Creation by name ignores case as well, so the lower-case text finds TestBox.
    ASSERT_EQ(KtNewObject(made, L"testbox"), 0);
    EXPECT_EQ(TestBox::cast(made), made);
    EXPECT_EQ(TestShape::cast(made), made);
    EXPECT_TRUE(made->isKindOf(TestShape::desc()));
    EXPECT_EQ(HvRxDictionary::cast(made), nullptr);
    KtDeleteObject(made);

    TestShape shape;
    // A cast succeeds towards base classes only: a TestShape is not a TestBox, though a TestBox
    // passed as a TestShape above.
    EXPECT_EQ(TestBox::cast(&shape), nullptr);
    EXPECT_EQ(TestShape::cast(&shape), &shape);

    // Registering again keeps the record.
    HvRxClass* before = TestShape::gpDesc;
    TestShape::rxInit();
    EXPECT_EQ(TestShape::gpDesc, before);

    TestAbstractTool::rxInit();
    // An abstract class has a record but nothing to construct with, so the answer is 1, the same
    // as for an unknown name.
    EXPECT_EQ(KtNewObject(made, L"TestAbstractTool"), 1);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(KtNewObject(made, L"NoSuchClass"), 1);
    EXPECT_EQ(KtNewObject(made, L"HvRxClass"), 1);
    ASSERT_EQ(KtNewObject(made, L"HvRxImpDictionary"), 0);
    EXPECT_NE(HvRxImpDictionary::cast(made), nullptr);
    // A dictionary created by name does not own its values, so deleting it leaves them to whoever
    // put them in.
    EXPECT_FALSE(HvRxImpDictionary::cast(made)->deletesValues());
    KtDeleteObject(made);
    KtDeleteObject(made);  // null: nothing happens
}

TEST_F(RuntimeClassTest, MismatchedCachedRecordIsReplacedByTheStoredOne) {
    TestShape::rxInit();
    HvRxClass* registered = TestShape::gpDesc;
    // Another library registered the name first: the class then uses that record.
    deleteHvRxClass(registered);
    HvRxClass* other = newHvRxClass(L"TestShape", L"HvRxObject", 7, 7, 7, nullptr, nullptr, nullptr);
    // TearDown deletes whatever this cache holds, so rxInit has to replace the borrowed system
    // record before the test ends. The assignment also overwrites the address of the record
    // deleted above.
    TestShape::gpDesc = record(L"HvRxSysInfo");  // a cache that points at another record
    TestShape::rxInit();
    EXPECT_EQ(TestShape::gpDesc, other);
    HvRxObject* made = nullptr;
    EXPECT_EQ(KtNewObject(made, L"TestShape"), 1);  // the stored record has no pseudo-constructor
}

TEST_F(RuntimeClassTest, DerivedClassListsComeOutLevelByLevel) {
    auto add = [](const wchar_t* name, const wchar_t* parent) {
        return newHvRxClass(name, parent, 0, 0, 0, nullptr, nullptr, nullptr);
    };
    // The tree is A over B and C, B over D and G, C over E, and D over F. G is registered last on
    // purpose, to tell level order from registration order.
    HvRxClass* a = add(L"A", L"HvRxObject");
    add(L"B", L"A");
    add(L"C", L"A");
    add(L"D", L"B");
    add(L"E", L"C");
    add(L"F", L"D");
    add(L"G", L"B");

    KtArray<HvRxClass*> list;
    EXPECT_EQ(hvedGetDerivedClassArr(list, a), 0);
    EXPECT_EQ(namesOf(list), (Names{L"B", L"C"}));
    // The array still holds B and C from the call before and is refilled, giving six names and not
    // eight. Level one is B, C; level two is D, G from B and then E from C; level three is F.
    EXPECT_EQ(hvedGetAllDerivedClassArr(list, a), 0);
    EXPECT_EQ(namesOf(list), (Names{L"B", L"C", L"D", L"G", L"E", L"F"}));

    // Something that is not a class record answers 3 and leaves the array.
    EXPECT_EQ(hvedGetDerivedClassArr(list, reinterpret_cast<HvRxClass*>(registry())), 3);
    EXPECT_EQ(list.length(), 6);
    EXPECT_EQ(hvedGetDerivedClassArr(list, nullptr), 3);

    // Runs from the leaves up, so a record is gone before its parent: F before D, D before B, E
    // before C.
    for (const wchar_t* name : {L"G", L"F", L"E", L"D", L"C", L"B", L"A"}) deleteHvRxClass(record(name));
}

TEST_F(RuntimeClassTest, KtNewObjectWithoutClassDictionaryAnswers1) {
    // The dictionary is taken out but kept alive through this pointer, and goes back at the end so
    // that TearDown finds a complete registry.
    HvRxObject* classDictionary = registry()->remove(L"ClassDictionary");
    // A non-null start value shows that a failed creation clears the caller's pointer. The address
    // is compared and not dereferenced.
    HvRxObject* made = reinterpret_cast<HvRxObject*>(0x1);
    EXPECT_EQ(KtNewObject(made, L"HvRxImpDictionary"), 1);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(newHvRxClass(L"X", L"HvRxObject", 0, 0, 0, nullptr, nullptr, nullptr), nullptr);
    registry()->atPut(L"ClassDictionary", classDictionary);
}

TEST(RuntimeClassText, WtofParsesInTheCLocale) {
    EXPECT_DOUBLE_EQ(_wtof(L"3.25"), 3.25);
    // Leading blanks are skipped and reading stops at the first character that cannot continue the
    // number, so -1e3 is read and xyz ignored. Text without a number, empty text and null all give
    // 0.
    EXPECT_DOUBLE_EQ(_wtof(L"  -1e3xyz"), -1000.0);
    EXPECT_DOUBLE_EQ(_wtof(L"abc"), 0.0);
    EXPECT_DOUBLE_EQ(_wtof(nullptr), 0.0);
    EXPECT_DOUBLE_EQ(_wtof(L""), 0.0);
}

namespace {

// The initial values show that constructors ran on the memory the inherited operators returned.
struct HeapObject : HvHeapOperators {
    double values[4] = {1, 2, 3, 4};
};

}  // namespace

TEST(RuntimeClassHeap, HeapOperatorsAllocateOnTheCHeap) {
    HeapObject* single = new HeapObject();
    EXPECT_EQ(single->values[3], 4);
    delete single;
    HeapObject* several = new HeapObject[3];
    // Looks at the last element, so the whole array must have been constructed.
    EXPECT_EQ(several[2].values[0], 1);
    delete[] several;
    // The form of new that takes a file and line is paired with the ordinary delete.
    HeapObject* traced = new (__FILE__, __LINE__) HeapObject();
    delete traced;
    HeapObject* none = nullptr;
    delete none;
}

TEST_F(RuntimeClassTest, ChildOutlivingItsParentRecordLosesTheParentPointer) {
    HvRxClass* parent = newHvRxClass(L"TestGone", L"HvRxObject", 0, 0, 0, nullptr, nullptr, nullptr);
    HvRxClass* child = newHvRxClass(L"TestLeft", L"TestGone", 0, 0, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    deleteHvRxClass(parent);
    // The child is cut off and not attached to its grandparent: its chain ends at itself, so it no
    // longer derives from HvRxObject.
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_TRUE(child->isDerivedFrom(child));
    EXPECT_FALSE(child->isDerivedFrom(record(L"HvRxObject")));
    deleteHvRxClass(child);
}
