#pragma once

#include "runtime/HvRxObject.h"

#include <string>

class HvRxDictionary;

// The function of a text command; it reads its arguments with hvedGetString
// and hvedGetInt.
typedef void (*HvEdCommandFunction)();

// A registered text command.
class TYPEREG_API HvEdCommand : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvEdCommand)

public:
    // Sets (true) or clears (false) the flag bit 0x200.
    virtual void setMarked(bool marked) = 0;
    // The command flags: bit 4 runs "redrawall" after the command.
    virtual int flags() const = 0;
    // Sets the command function.
    virtual void setFunction(HvEdCommandFunction function) = 0;
    // The command function; null means the command cannot run.
    virtual HvEdCommandFunction function() const = 0;
    // The context pointer given at registration.
    virtual void* context() const = 0;
    // Sets the command code.
    virtual void setCode(int code) = 0;
    // The command code.
    virtual int code() const = 0;
    // The global name.
    virtual const wchar_t* globalName() const = 0;
    // The local name.
    virtual const wchar_t* localName() const = 0;
    // The data pointer given at registration.
    virtual void* data() const = 0;
    // The name of the command's group.
    virtual const wchar_t* groupName() const = 0;

protected:
    HvEdCommand() = default;
};

// The concrete command: names, flags, function and the stored pointers.
class TYPEREG_API HvEdImpCommand : public HvEdCommand {
    HVRX_DECLARE_MEMBERS(HvEdImpCommand)

public:
    // An empty command: no names, no function, flags 0, null pointers.
    HvEdImpCommand() = default;

    void setMarked(bool marked) override;
    int flags() const override { return mFlags; }
    void setFunction(HvEdCommandFunction function) override { mFunction = function; }
    HvEdCommandFunction function() const override { return mFunction; }
    void* context() const override { return mContext; }
    void setCode(int code) override { mCode = code; }
    int code() const override { return mCode; }
    const wchar_t* globalName() const override { return mGlobalName.c_str(); }
    const wchar_t* localName() const override { return mLocalName.c_str(); }
    void* data() const override { return mData; }
    const wchar_t* groupName() const override { return mGroupName.c_str(); }

    // Sets every registered value at once (used by the command stack).
    void setValues(const wchar_t* groupName, const wchar_t* globalName, const wchar_t* localName, int flags,
                   HvEdCommandFunction function, void* context, int code, void* data);

private:
    HvEdCommandFunction mFunction = nullptr;
    int32_t mFlags = 0;
    void* mData = nullptr;
    void* mContext = nullptr;
    int32_t mCode = 0;
    std::wstring mGlobalName;
    std::wstring mLocalName;
    std::wstring mGroupName;
};

// A command group: one dictionary from global names and one from local names
// to the group's commands. Neither owns the commands.
class TYPEREG_API HvEdImpCommandGroup : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvEdImpCommandGroup)

public:
    HvEdImpCommandGroup();
    // Deletes both dictionaries, not the commands.
    ~HvEdImpCommandGroup() override;
    HvEdImpCommandGroup(const HvEdImpCommandGroup&) = delete;
    HvEdImpCommandGroup& operator=(const HvEdImpCommandGroup&) = delete;

    // Global name to command.
    HvRxDictionary* globalNames() const { return mGlobalNames; }
    // Local name to command.
    HvRxDictionary* localNames() const { return mLocalNames; }

private:
    HvRxDictionary* mGlobalNames;
    HvRxDictionary* mLocalNames;
};
