#pragma once

#include "runtime/HvRxObject.h"
#include "runtime/KtArray.h"

#include <string>

// The class record of a runtime class: its name, its parent, two version
// numbers, proxy flags, an optional pseudo-constructor and two further names.
// The system stores and reports these values without interpreting them.
class TYPEREG_API HvRxClass : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvRxClass)

public:
    // A new instance made by the pseudo-constructor; null when the class has none.
    virtual HvRxObject* create() = 0;
    // The application name given at registration.
    virtual const wchar_t* appName() const = 0;
    // The dxf name given at registration.
    virtual const wchar_t* dxfName() const = 0;
    // The class name.
    virtual const wchar_t* name() const = 0;
    // Fills the version and the maintenance version given at registration.
    virtual void getVersions(int& version, int& maintenanceVersion) const = 0;
    // The proxy flags given at registration.
    virtual int proxyFlags() const = 0;
    // True when `other` is this record or one of its ancestors; false for null.
    virtual bool isDerivedFrom(const HvRxClass* other) const = 0;
    // The parent's record; null for the root.
    virtual HvRxClass* parent() const = 0;

protected:
    HvRxClass() = default;
};

// The only concrete class record. Its children (records whose parent is this
// one, in the order they were stored in a dictionary) are listed, not owned.
class TYPEREG_API HvRxImpClass : public HvRxClass {
    HVRX_DECLARE_MEMBERS(HvRxImpClass)

public:
    // An empty record: no names, zero numbers, no pseudo-constructor, no parent.
    HvRxImpClass() = default;
    // Releases the list of children only; children left behind lose their parent pointer.
    ~HvRxImpClass() override;
    HvRxImpClass(const HvRxImpClass&) = delete;
    HvRxImpClass& operator=(const HvRxImpClass&) = delete;

    HvRxObject* create() override;
    const wchar_t* appName() const override { return mAppName.c_str(); }
    const wchar_t* dxfName() const override { return mDxfName.c_str(); }
    const wchar_t* name() const override { return mName.c_str(); }
    void getVersions(int& version, int& maintenanceVersion) const override;
    int proxyFlags() const override { return mProxyFlags; }
    bool isDerivedFrom(const HvRxClass* other) const override;
    HvRxClass* parent() const override { return mParent; }

    // The parent's name given at registration; empty for the root.
    const wchar_t* parentName() const { return mParentName.c_str(); }
    // Sets every registered value; texts are cut to 63 characters, null texts
    // leave the field empty.
    void setValues(const wchar_t* name, const wchar_t* parentName, int version, int maintenanceVersion,
                   int proxyFlags, HvRxPseudoConstructor pseudoConstructor, const wchar_t* dxfName,
                   const wchar_t* appName, HvRxClass* parent);
    // The records whose parent is this one, in the order they were stored.
    const KtArray<HvRxClass*>& children() const { return mChildren; }
    // Appends a child record (no duplicate test).
    void addChild(HvRxClass* child);
    // Removes the first occurrence of `child`; nothing when it is not listed.
    void removeChild(HvRxClass* child);
    // Forgets the parent (used when the parent record goes away first).
    void clearParent() { mParent = nullptr; }

private:
    std::wstring mName;
    std::wstring mParentName;
    int32_t mVersion = 0;
    int32_t mMaintenanceVersion = 0;
    int32_t mProxyFlags = 0;
    HvRxPseudoConstructor mPseudoConstructor = nullptr;
    std::wstring mDxfName;
    std::wstring mAppName;
    HvRxClass* mParent = nullptr;
    KtArray<HvRxClass*> mChildren{0, 8};
};

extern "C" {

// Registers a class and answers its record: null when the registry has no
// class dictionary or the parent is not registered; the record already stored
// under the name (compared without regard to case) when there is one; else a
// new record stored in the class dictionary with id 0. The class dictionary
// owns nothing: the record stays until deleteHvRxClass.
TYPEREG_API HvRxClass* newHvRxClass(const wchar_t* className, const wchar_t* parentName, int version,
                                    int maintenanceVersion, int proxyFlags,
                                    HvRxPseudoConstructor pseudoConstructor, const wchar_t* dxfName,
                                    const wchar_t* appName);

// As newHvRxClass, but a new record is stored with the proxy flags as its id.
TYPEREG_API HvRxClass* newHvRxClass2(const wchar_t* className, const wchar_t* parentName, int version,
                                     int maintenanceVersion, int proxyFlags,
                                     HvRxPseudoConstructor pseudoConstructor, const wchar_t* dxfName,
                                     const wchar_t* appName);

// Removes `classRecord` from the class dictionary and from its parent's
// children and deletes it. A record that is not (or no longer) stored in the
// class dictionary is left alone, so a record shared by two registrations is
// deleted once only. Null is ignored.
TYPEREG_API void deleteHvRxClass(HvRxClass* classRecord);

// Called with "Class mismatch" when a class finds another record under its
// name at registration; does nothing.
TYPEREG_API void hvrx_abort(const wchar_t* text);

// Does nothing: the class tree stays up to date through the class dictionary.
TYPEREG_API void hvRxBuildClassHierarchy();

// Converts a wide text through the ANSI code page and parses it as a C-locale
// floating-point number; 0.0 for null or a failed conversion.
TYPEREG_API double _wtof(const wchar_t* text);

}  // extern "C"

// Creates an object by class name. `object` is set to null first and to the
// new object (owned by the caller) on success. Answers 0, or 1 when there is
// no class dictionary, the name is not registered, the entry is not a class
// record or the class has no pseudo-constructor (or it made nothing).
TYPEREG_API Vand::ErrorStatus KtNewObject(HvRxObject*& object, const wchar_t* className);

// Deletes the object through its virtual destructor and sets the pointer to
// null; nothing for null.
TYPEREG_API void KtDeleteObject(HvRxObject*& object);

// The direct children of `classRecord` copied into `children`: 0, or 3 (array
// untouched) when the record is not a HvRxImpClass.
TYPEREG_API Vand::ErrorStatus hvedGetDerivedClassArr(KtArray<HvRxClass*>& children, HvRxClass* classRecord);

// Every descendant of `classRecord`, level by level (children first, then
// grandchildren, ...) in `descendants`; always 0. A record that is not a
// HvRxImpClass leaves the array's own elements as the starting level.
TYPEREG_API Vand::ErrorStatus hvedGetAllDerivedClassArr(KtArray<HvRxClass*>& descendants,
                                                        HvRxClass* classRecord);
