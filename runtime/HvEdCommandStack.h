#pragma once

#include "runtime/HvEdCommand.h"
#include "runtime/KtArray.h"

class HvRxImpDictionary;

// The command stack kept in the registry under "CAD_REGISTERED_COMMANDS":
// command groups, each with its commands under a global and a local name.
class TYPEREG_API HvEdCommandStack : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvEdCommandStack)

public:
    // Gives the group's global-name and local-name dictionaries, creating the
    // group when it is missing; true when it was created.
    virtual bool findOrAddGroup(const wchar_t* groupName, HvRxDictionary*& globalNames,
                                HvRxDictionary*& localNames) = 0;
    // Registers a command: 0; 3 for a missing name or a global or local name
    // longer than 30 characters; 23 when the group already has the global or
    // the local name (without regard to case). `command` (may be null)
    // receives the new command.
    virtual Vand::ErrorStatus addCommand(const wchar_t* groupName, const wchar_t* globalName,
                                         const wchar_t* localName, int flags, HvEdCommandFunction function,
                                         void* context, int code, void* data, HvEdCommand** command) = 0;
    // The first command of any group (in group order) with that global name, or null.
    virtual HvEdCommand* lookupGlobal(const wchar_t* name) = 0;
    // The first command of any group (in group order) with that local name, or null.
    virtual HvEdCommand* lookupLocal(const wchar_t* name) = 0;
    // lookupGlobal when `global` is true, else lookupLocal.
    virtual HvEdCommand* lookup(const wchar_t* name, bool global) = 0;
    // Removes and deletes the group; its commands stay with the stack. Always 0.
    virtual int removeGroup(const wchar_t* groupName) = 0;

protected:
    HvEdCommandStack() = default;
};

// The concrete command stack. It owns its groups and every command ever added.
class TYPEREG_API HvEdImpCommandStack : public HvEdCommandStack {
    HVRX_DECLARE_MEMBERS(HvEdImpCommandStack)

public:
    HvEdImpCommandStack();
    // Deletes the groups, then every command.
    ~HvEdImpCommandStack() override;
    HvEdImpCommandStack(const HvEdImpCommandStack&) = delete;
    HvEdImpCommandStack& operator=(const HvEdImpCommandStack&) = delete;

    bool findOrAddGroup(const wchar_t* groupName, HvRxDictionary*& globalNames,
                        HvRxDictionary*& localNames) override;
    Vand::ErrorStatus addCommand(const wchar_t* groupName, const wchar_t* globalName, const wchar_t* localName,
                                 int flags, HvEdCommandFunction function, void* context, int code, void* data,
                                 HvEdCommand** command) override;
    HvEdCommand* lookupGlobal(const wchar_t* name) override;
    HvEdCommand* lookupLocal(const wchar_t* name) override;
    HvEdCommand* lookup(const wchar_t* name, bool global) override;
    int removeGroup(const wchar_t* groupName) override;

private:
    HvEdCommand* lookupIn(const wchar_t* name, bool global) const;

    HvRxImpDictionary* mGroups;
    KtArray<HvEdCommand*> mCommands{0, 8};
};
