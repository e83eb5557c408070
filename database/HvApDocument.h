/*
 * Declares the interfaces through which documents are reached: a document with its database and
 * lock state, a manager that creates, finds and closes documents, and an observer base. The
 * document and manager classes are largely pure virtual; HvApImpDocument and HvApDocImpManager
 * supply the behaviour. Database and graphics types appear only as pointers, so forward
 * declarations are enough for them.
 */
#pragma once

#include "database/HvApFramework.h"
#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"
#include "runtime/VandErrorStatus.h"

#include <cstdint>

class HvDbDatabase;
class RkGsManager;
class HvApDocManagerReactor;
class HvApDocumentIterator;

namespace HvAp {
// How a document is locked: 2 not locked, 4 locked for writing (the redraw
// worker and the window entry points draw nothing while it is 4).
enum DocLockMode : int32_t {
    // Zero is not the unlocked state. That is kNotLocked, the mode an HvApImpDocument starts with,
    // so compare with 2 and do not test for zero.
    kNone = 0x00,
    kAutoWrite = 0x01,
    kNotLocked = 0x02,
    kWrite = 0x04,
    // 0x14 is 0x10 plus the 0x04 of kWrite: a bit test for kWrite matches it, a comparison with ==
    // does not.
    kProtectedAutoWrite = 0x14,
    kRead = 0x20,
    kXWrite = 0x40,
};
}  // namespace HvAp

// A document of the database library, paired with a framework document.
class MUROVANTEX_API HvApDocument : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvApDocument)

public:
    // The format a document is saved in; 1 by default.
    enum SaveFormat : int32_t { kUnknown = -1, kNative = 1 };

    // In HvApImpDocument this points into the document's own buffer. Copy the text to keep it
    // beyond the document's life or its next SetCurDbForDocument.
    virtual const wchar_t* fileName() const = 0;
    virtual CDocument* cDoc() const = 0;
    // Can be null, for instance once an owned database has been deleted. The caller does not own
    // the result.
    virtual HvDbDatabase* database() const = 0;
    virtual SaveFormat formatForSave() const = 0;
    // HvApImpDocument ignores the flag and answers the same stored mode as myLockMode.
    virtual HvAp::DocLockMode lockMode(bool includeMyLocks = false) const = 0;
    virtual HvAp::DocLockMode myLockMode() const = 0;
    virtual bool isQuiescent() const = 0;
    virtual void* contextPtr() const = 0;
    virtual const wchar_t* docTitle() const = 0;
    virtual bool isReadOnly() const = 0;
    // The document's graphics manager; null in the base.
    virtual RkGsManager* gsManager() const { return nullptr; }
    // Binds a database to the document; nothing in the base.
    virtual void SetCurDbForDocument(HvDbDatabase*) {}

    // Without effect.
    Vand::ErrorStatus downgradeDocOpen(bool) { return Vand::eOk; }
    Vand::ErrorStatus upgradeDocOpen() { return Vand::eOk; }
    Vand::ErrorStatus popDbmod() { return Vand::eOk; }
    void pushDbmod() {}
};

// Runs a function in the application's context.
typedef void (*HvApExecuteFunc)(void* data);

// The document manager's interface.
class MUROVANTEX_API HvApDocManager : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvApDocManager)

public:
    // Held apart from the active document: setCurDocument changes this one, activateDocument the
    // other, and adding a document sets both.
    virtual HvApDocument* curDocument() const = 0;
    virtual HvApDocument* mdiActiveDocument() const = 0;
    virtual bool isApplicationContext() const = 0;
    // The pointer's static type picks the overload: an HvDbDatabase pointer selects the one below,
    // while an unrelated non-const object pointer converts to void* and is taken for a window.
    virtual HvApDocument* document(void* window) const = 0;
    // HvApDocImpManager answers null here for every database.
    virtual HvApDocument* document(const HvDbDatabase* database) const = 0;
    // Default arguments of a virtual method come from the static type of the call, not from the
    // override. HvApDocImpManager repeats these values, so change both together or the same call
    // will act differently through each class.
    virtual Vand::ErrorStatus lockDocument(HvApDocument* document, HvAp::DocLockMode mode = HvAp::kWrite,
                                           const wchar_t* globalCommand = nullptr,
                                           const wchar_t* localCommand = nullptr, bool prompt = true) = 0;
    virtual Vand::ErrorStatus unlockDocument(HvApDocument* document) = 0;
    virtual HvApDocumentIterator* newHvApDocumentIterator() = 0;
    virtual void addReactor(HvApDocManagerReactor* reactor) = 0;
    virtual void removeReactor(HvApDocManagerReactor* reactor) = 0;
    virtual Vand::ErrorStatus setDefaultFormatForSave(HvApDocument::SaveFormat format) = 0;
    virtual Vand::ErrorStatus setCurDocument(HvApDocument* document, HvAp::DocLockMode mode = HvAp::kNone,
                                             bool activate = false) = 0;
    virtual Vand::ErrorStatus activateDocument(HvApDocument* document, bool bPassiveSwitch = false) = 0;
    virtual Vand::ErrorStatus sendStringToExecute(HvApDocument* document, const wchar_t* text,
                                                  bool activate = true, bool wrapUpInactive = false,
                                                  bool echo = true) = 0;
    virtual Vand::ErrorStatus appContextNewDocument(const wchar_t* templateName) = 0;
    virtual Vand::ErrorStatus appContextOpenDocument(const wchar_t* path) = 0;
    virtual Vand::ErrorStatus newDocument(CDocument* document = nullptr) = 0;
    virtual Vand::ErrorStatus openDocument() = 0;
    // HvApDocImpManager deletes its HvApImpDocument here, so pointers to it must not be used after
    // the call.
    virtual Vand::ErrorStatus closeDocument(HvApDocument* document) = 0;
    virtual int inputPending(HvApDocument* document) = 0;
    virtual Vand::ErrorStatus disableDocumentActivation() = 0;
    virtual Vand::ErrorStatus enableDocumentActivation() = 0;
    virtual bool isDocumentActivationEnabled() = 0;
    virtual void executeInApplicationContext(HvApExecuteFunc function, void* data) const = 0;
    virtual int documentCount() const = 0;
    virtual void pushResourceHandle(void* instance) = 0;
    virtual void pushVandResourceHandle() = 0;
    virtual void popResourceHandle() = 0;
    virtual Vand::ErrorStatus sendModelessInterrupt(HvApDocument* document) = 0;
    virtual void Release() = 0;
    // The result is untyped, so the caller has to know which framework type to cast it to.
    virtual void* getViewClass() = 0;
};

// The observer base of the document manager. The manager keeps no reactors,
// so the system never calls these notifications.
class MUROVANTEX_API HvApDocManagerReactor : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvApDocManagerReactor)

public:
    // Spelled out because declaring the copy constructor suppresses the implicit default
    // constructor.
    HvApDocManagerReactor() = default;
    HvApDocManagerReactor(const HvApDocManagerReactor&) = default;
    HvApDocManagerReactor& operator=(const HvApDocManagerReactor&) = default;

    // The notifications have empty bodies, so an observer overrides just those it needs.
    virtual void documentCreateStarted(HvApDocument*) {}
    virtual void documentCreated(HvApDocument*) {}
    virtual void documentToBeDestroyed(HvApDocument*) {}
    virtual void documentDestroyed(const wchar_t*) {}
    virtual void documentCreateCanceled(HvApDocument*) {}
    virtual void documentLockModeWillChange(HvApDocument*, HvAp::DocLockMode, HvAp::DocLockMode,
                                            HvAp::DocLockMode, const wchar_t*) {}
    virtual void documentLockModeChangeVetoed(HvApDocument*, const wchar_t*) {}
    virtual void documentLockModeChanged(HvApDocument*, HvAp::DocLockMode, HvAp::DocLockMode, HvAp::DocLockMode,
                                         const wchar_t*) {}
    virtual void documentBecameCurrent(HvApDocument*) {}
    virtual void documentToBeActivated(HvApDocument*) {}
    virtual void documentToBeDeactivated(HvApDocument*) {}
    virtual void documentActivationModified(bool) {}
    virtual void documentActivated(HvApDocument*) {}

    // Answers 0.
    int veto() { return 0; }

private:
    int32_t mVeto = 0;
};
