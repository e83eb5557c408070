#pragma once

#include "runtime/TyperegExport.h"
#include "runtime/VandErrorStatus.h"

#include <cstdint>

class HvRxClass;
class HvRxObject;

// A function without arguments that makes a new default instance of a class.
typedef HvRxObject* (*HvRxPseudoConstructor)();

// The root of the runtime classes. Any object derived from it can be asked for
// its class record (isA), tested against a class (isKindOf) and down-cast
// safely (cast); a registered class with a pseudo-constructor can be created by
// name (KtNewObject).
class TYPEREG_API HvRxObject {
public:
    virtual ~HvRxObject();
    // The object's class record; the root answers null.
    virtual HvRxClass* isA() const;
    // A new copy of the object; null unless a class overrides it.
    virtual HvRxObject* clone() const;
    // Copies another object into this one; the root copies nothing and answers 0.
    virtual Vand::ErrorStatus copyFrom(const HvRxObject* other);
    // Non-zero when the objects are equal; the root answers 0.
    virtual int isEqualTo(const HvRxObject* other) const;
    // Ordering against another object; the root answers 0.
    virtual HvRx::Ordering comparedTo(const HvRxObject* other) const;

    // True when the object's class record is `classRecord` or derives from it;
    // false when the object has no class record or `classRecord` is null.
    bool isKindOf(const HvRxClass* classRecord) const;
    // Protocol extension for a class; the system has none, so always null.
    HvRxObject* queryX(const HvRxClass* classRecord) const;

    // The root's own record is never looked up here: both answer null.
    static HvRxClass* desc();
    static HvRxObject* cast(const HvRxObject* object);

    // Copies nothing and answers the object itself.
    HvRxObject& operator=(const HvRxObject&) { return *this; }

protected:
    HvRxObject() = default;
    HvRxObject(const HvRxObject&) {}
};

// The cached-lookup half of a runtime class's `desc`: answers `cache` when it
// is set; otherwise looks `className` up in the class dictionary, stores the
// result in `cache` and answers it (null when the registry has no class
// dictionary or the name is not registered).
extern "C" TYPEREG_API HvRxClass* hvrxLookupClassRecord(HvRxClass** cache, const wchar_t* className);

// The registration behind every class's `rxInit`: keeps `*gpDesc` when the class
// dictionary already holds exactly that record, otherwise sets it to the
// result of newHvRxClass with the given values (null when the parent is not
// registered). Calls hvrx_abort("Class mismatch") when the dictionary holds
// another record under the name.
extern "C" TYPEREG_API HvRxClass* hvrxRegisterClassRecord(HvRxClass** gpDesc, const wchar_t* className,
                                                          const wchar_t* parentName, int version,
                                                          int maintenanceVersion, int proxyFlags,
                                                          HvRxPseudoConstructor pseudoConstructor,
                                                          const wchar_t* dxfName, const wchar_t* appName);

#define HVRX_WIDE_TEXT2(text) L##text
#define HVRX_WIDE_TEXT(text) HVRX_WIDE_TEXT2(text)

// Declares the static members of a runtime class inside its class body:
// gpDesc (the cached record), desc, cast, rxInit and the override of isA.
#define HVRX_DECLARE_MEMBERS(CLASS)                                                      \
public:                                                                                  \
    static HvRxClass* gpDesc;                                                            \
    /* The class's record, looked up by name and cached; null when unregistered. */     \
    /* Inline once cached: objects are cast and asked for their class at every turn. */ \
    static HvRxClass* desc() { return gpDesc ? gpDesc : lookUpDesc(); }                 \
    /* desc() before the record is cached. */                                           \
    static HvRxClass* lookUpDesc();                                                      \
    /* The object as this class when it is one (or derives from it), else null. */      \
    static CLASS* cast(const HvRxObject* object) {                                       \
        if (!object || !object->isKindOf(CLASS::desc())) return nullptr;                 \
        return static_cast<CLASS*>(const_cast<HvRxObject*>(object));                     \
    }                                                                                    \
    /* Registers the class (its parent must be registered first). */                    \
    static void rxInit();                                                                \
    /* The class record of the object's class. */                                       \
    HvRxClass* isA() const override;

// Defines gpDesc, desc and isA of a runtime class.
#define HVRX_DEFINE_MEMBERS(CLASS)                                                       \
    HvRxClass* CLASS::gpDesc = nullptr;                                                  \
    HvRxClass* CLASS::lookUpDesc() { return hvrxLookupClassRecord(&CLASS::gpDesc, HVRX_WIDE_TEXT(#CLASS)); } \
    HvRxClass* CLASS::isA() const { return CLASS::desc(); }

// Defines the members of a concrete class that can be created by name:
// versions 29 and 6, the given proxy flags (1, or 3071 for reactor classes),
// a pseudo-constructor, the class name as dxf name and "" as application name.
#define HVRX_DEFINE_CONCRETE_CLASS(CLASS, PARENT, PROXY_FLAGS)                            \
    HVRX_DEFINE_MEMBERS(CLASS)                                                           \
    void CLASS::rxInit() {                                                               \
        hvrxRegisterClassRecord(&CLASS::gpDesc, HVRX_WIDE_TEXT(#CLASS), HVRX_WIDE_TEXT(#PARENT), 29, 6, \
                                PROXY_FLAGS, []() -> HvRxObject* { return new CLASS(); }, \
                                HVRX_WIDE_TEXT(#CLASS), L"\"\"");                        \
    }

// Defines the members of an abstract class: versions, flags and names all
// empty, no pseudo-constructor.
#define HVRX_DEFINE_ABSTRACT_CLASS(CLASS, PARENT)                                         \
    HVRX_DEFINE_MEMBERS(CLASS)                                                           \
    void CLASS::rxInit() {                                                               \
        hvrxRegisterClassRecord(&CLASS::gpDesc, HVRX_WIDE_TEXT(#CLASS), HVRX_WIDE_TEXT(#PARENT), 0, 0, 0, \
                                nullptr, nullptr, nullptr);                              \
    }

// Defines the members of an implementation class (commands, command stacks,
// module records): versions 0 and 0, proxy flags 29, a pseudo-constructor and
// no further names.
#define HVRX_DEFINE_IMPLEMENTATION_CLASS(CLASS, PARENT)                                   \
    HVRX_DEFINE_MEMBERS(CLASS)                                                           \
    void CLASS::rxInit() {                                                               \
        hvrxRegisterClassRecord(&CLASS::gpDesc, HVRX_WIDE_TEXT(#CLASS), HVRX_WIDE_TEXT(#PARENT), 0, 0, 29, \
                                []() -> HvRxObject* { return new CLASS(); }, nullptr, nullptr); \
    }
