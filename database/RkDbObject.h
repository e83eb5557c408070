#pragma once

#include "database/DbObjectId.h"
#include "database/KtDbTypes.h"
#include "database/MurovantexExport.h"
#include "database/RkGiDrawable.h"
#include "runtime/HvHeapOperators.h"

#include <cstddef>

class HvDbDatabase;
class RkDbEntity;
class RkDbFiler;
class RkDbImpObject;
class RkDbObjectReactor;
struct resbuf;

// The root of everything the drawing database stores. A thin handle: the open
// mode of the last open and the implementation record that holds the shared
// state. Opening records the mode only (no lock, no count); callers close
// every object they opened. Objects cannot be copied.
class MUROVANTEX_API RkDbObject : public RkGiDrawable, public HvHeapOperators {
    HVRX_DECLARE_MEMBERS(RkDbObject)

public:
    // Objects of up to kPooledObjectBytes come from record pools, one per
    // size in steps of 16 bytes (a model holds hundreds of thousands of
    // entities); larger ones from the C heap. Null when no storage is left.
    static void* operator new(std::size_t size) noexcept;
    // Gives the storage back to where operator new took it from, by size.
    static void operator delete(void* object, std::size_t size) noexcept;
    using HvHeapOperators::operator new[];
    using HvHeapOperators::operator delete[];

    // The largest object size taken from the record pools.
    static constexpr std::size_t kPooledObjectBytes = 256;

    // The version of the object fields that this library writes.
    static constexpr int16_t kObjectFieldsVersion = 2;
    // The longest application name read from a file.
    static constexpr size_t kMaxApplicationName = 132;

    // Deletes the implementation record (with the clone filer); notifies nobody.
    ~RkDbObject() override;
    RkDbObject(const RkDbObject&) = delete;
    RkDbObject& operator=(const RkDbObject&) = delete;

    // A new object of the same class holding this object's filed fields, with
    // a null identifier and no database; null for a class that cannot be created.
    HvRxObject* clone() const override;
    // Copies nothing; answers 0.
    Vand::ErrorStatus copyFrom(const HvRxObject* other) override;

    // 1.
    int isPersistent() const override;
    // A new null identifier.
    DbObjectId id() const override;
    // Stores the node under the database's current view name unless one is
    // there already; nothing without a database. The object owns the node.
    // Null forgets the view's node without deleting it (its deleter passes null).
    void setGsNode(RkGsNode* node) override;
    // The node under the database's current view name; null without a database.
    RkGsNode* gsNode() const override;
    // Draws nothing; answers 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;

    // Hooks of the open, cancel, close and erase steps; all answer 0 here.
    virtual Vand::ErrorStatus subOpen(KtDb::OpenMode mode);
    virtual Vand::ErrorStatus subCancel();
    virtual Vand::ErrorStatus subClose();
    virtual Vand::ErrorStatus subErase(int erasing);

    // Notifications: each calls the same-named operation of every reactor in
    // the order they were added (the count is taken once, null entries skipped).
    virtual void cancelled(const RkDbObject* object);
    virtual void copied(const RkDbObject* object, const RkDbObject* newObject);
    virtual void erased(const RkDbObject* object, int erasing);
    virtual void goodbye(const RkDbObject* object);
    virtual void openedForModify(const RkDbObject* object);
    // Then, when the object has a database, its reactors hear objectModified.
    virtual void modified(const RkDbObject* object);
    virtual void subObjModified(const RkDbObject* object, const RkDbObject* subObject);
    virtual void modifyUndone(const RkDbObject* object);
    virtual void modifiedXData(const RkDbObject* object);
    virtual void unappended(const RkDbObject* object);
    virtual void reappended(const RkDbObject* object);
    // Each reactor receives its own copy of the identifier.
    virtual void objectClosed(DbObjectId objectId);
    // Nothing here.
    virtual void modifiedGraphics(const RkDbEntity* entity);

    // Reads the object fields; eNewerVersion for a version above 2, else the filer's status.
    virtual Vand::ErrorStatus fileInFields(RkDbFiler* filer);
    // Writes the object fields; answers the filer's status.
    virtual Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const;
    // The stored chain of `application` from its second buffer on (null when
    // absent or when it holds only the name buffer), pointing into the object's
    // own chain; makes `application` the current application name.
    virtual resbuf* xData(const wchar_t* application) const;
    // Stores a copy of `chain` under the current application name (see the
    // extended-data protocol); answers 1.
    virtual Vand::ErrorStatus setXData(const resbuf* chain);
    // Null.
    virtual RkGiDrawable* drawable();

    // The close protocol: after a write open, the object's database (or the
    // working database) hears the close and queues the object, and the
    // object's reactors hear openedForModify; then answers subClose().
    Vand::ErrorStatus close();
    // eWasErased when already erased; otherwise sets the erased flag to
    // `erasing`, notifies erased and answers eOk.
    Vand::ErrorStatus erase(int erasing = 1);
    // The erased flag.
    int isErased() const;
    // All answer 0 and do nothing else.
    Vand::ErrorStatus cancel() { return Vand::eOk; }
    Vand::ErrorStatus downgradeOpen() { return Vand::eOk; }
    Vand::ErrorStatus upgradeOpen() { return Vand::eOk; }
    Vand::ErrorStatus downgradeToNotify(int) { return Vand::eOk; }
    Vand::ErrorStatus upgradeFromNotify(int&) { return Vand::eOk; }
    // Do nothing.
    void assertReadEnabled() const {}
    void assertNotifyEnabled() const {}
    // Sets the changed flag and tells every graphics node of the object.
    void assertWriteEnabled(int autoUndo = 1, int recordModified = 1);

    // The own identifier, by reference.
    DbObjectId& objectId() const;
    // Sets the own identifier from a stub.
    void objectId(const DbStub* stub);
    // A copy of the owner (container) id.
    DbObjectId ownerId() const;
    // The database the object belongs to, or null.
    HvDbDatabase* database() const;
    // The implementation record.
    RkDbImpObject* ImpObject() const { return mImp; }
    // The mode of the last open.
    KtDb::OpenMode openMode() const { return mOpenMode; }
    // Records the mode of an open.
    void setOpenMode(KtDb::OpenMode mode) { mOpenMode = mode; }

    // Call fileInFields / fileOutFields and answer their result.
    Vand::ErrorStatus fileIn(RkDbFiler* filer);
    Vand::ErrorStatus fileOut(RkDbFiler* filer) const;

    // Appends the reactor (the same reactor may be added twice); not owned.
    void addReactor(RkDbObjectReactor* reactor) const;
    // Removes the first occurrence of the reactor, if any.
    void removeReactor(RkDbObjectReactor* reactor) const;

    // The 16-bit integer property (sign-extended); -1 for a new object.
    int xData() const;
    // Stores the low 16 bits of `value`.
    void setXData(int value);

protected:
    // Creates the implementation record.
    RkDbObject();

    // Reads the extended-data section (count, then per application name,
    // buffer count and buffers) into the map.
    static void fileInXData(RkDbFiler* filer, RkDbImpObject* imp);
    // Writes the extended-data section in ascending name order.
    static void fileOutXData(RkDbFiler* filer, const RkDbImpObject* imp);

private:
    KtDb::OpenMode mOpenMode = KtDb::kForRead;
    RkDbImpObject* mImp;
};
