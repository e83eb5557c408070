/*
 * Keeps commands in named groups, where each group has one dictionary of global names and one of
 * local names. Adding a command finds or makes its group, then stores one command object under
 * both names. Lookups walk the groups in stored order and stop at the first match. The groups
 * belong to mGroups and the commands to mCommands, so a command outlives the removal of its group.
 */
#include "runtime/HvEdCommandStack.h"

#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"

#include <cwchar>

namespace {

// Longest global or local name a command may have.
constexpr std::size_t kMaxCommandName = 30;

}  // namespace

HVRX_DEFINE_ABSTRACT_CLASS(HvEdCommandStack, HvRxObject)
HVRX_DEFINE_IMPLEMENTATION_CLASS(HvEdImpCommandStack, HvEdCommandStack)

HvEdImpCommandStack::HvEdImpCommandStack() : mGroups(new HvRxImpDictionary(true)) {}

HvEdImpCommandStack::~HvEdImpCommandStack() {
    // mGroups was built to delete its values, so this deletes the groups while the commands they
    // refer to still exist.
    delete mGroups;
    for (int32_t i = 0; i < mCommands.length(); ++i) delete mCommands[i];
}

bool HvEdImpCommandStack::findOrAddGroup(const wchar_t* groupName, HvRxDictionary*& globalNames,
                                         HvRxDictionary*& localNames) {
    // The groups dictionary holds nothing but groups, so a plain C++ check
    // serves even before the group class is registered.
    auto* group = dynamic_cast<HvEdImpCommandGroup*>(mGroups->at(groupName));
    bool created = false;
    if (!group) {
        group = new HvEdImpCommandGroup();
        mGroups->atPut(groupName, group);
        created = true;
    }
    globalNames = group->globalNames();
    localNames = group->localNames();
    return created;
}

Vand::ErrorStatus HvEdImpCommandStack::addCommand(const wchar_t* groupName, const wchar_t* globalName,
                                                  const wchar_t* localName, int flags, HvEdCommandFunction function,
                                                  void* context, int code, void* data, HvEdCommand** command) {
    // The names are checked before findOrAddGroup, so a rejected call leaves no empty group
    // behind. A name of 30 characters passes, one of 31 does not.
    if (!groupName || !globalName || !localName) return Vand::eInvalidInput;
    if (std::wcslen(globalName) > kMaxCommandName || std::wcslen(localName) > kMaxCommandName) {
        return Vand::eInvalidInput;
    }
    HvRxDictionary* globalNames = nullptr;
    HvRxDictionary* localNames = nullptr;
    findOrAddGroup(groupName, globalNames, localNames);
    // One clash is enough to refuse the command, and both names are tested before anything is
    // stored. Only this group is searched: another group may hold the same name, and lookupIn then
    // answers the one from the earlier group.
    if (globalNames->at(globalName) || localNames->at(localName)) return Vand::eDuplicateKey;

    auto* added = new HvEdImpCommand();
    mCommands.append(added);
    globalNames->atPut(globalName, added);
    localNames->atPut(localName, added);
    added->setValues(groupName, globalName, localName, flags, function, context, code, data);
    if (command) *command = added;
    return Vand::eOk;
}

HvEdCommand* HvEdImpCommandStack::lookupIn(const wchar_t* name, bool global) const {
    if (!name) return nullptr;
    for (int32_t i = 0; i < mGroups->count(); ++i) {
        auto* group = dynamic_cast<HvEdImpCommandGroup*>(mGroups->valueAt(i));
        if (!group) continue;
        HvRxDictionary* names = global ? group->globalNames() : group->localNames();
        if (HvRxObject* found = names->at(name)) return HvEdCommand::cast(found);
    }
    return nullptr;
}

HvEdCommand* HvEdImpCommandStack::lookupGlobal(const wchar_t* name) { return lookupIn(name, true); }

HvEdCommand* HvEdImpCommandStack::lookupLocal(const wchar_t* name) { return lookupIn(name, false); }

HvEdCommand* HvEdImpCommandStack::lookup(const wchar_t* name, bool global) { return lookupIn(name, global); }

int HvEdImpCommandStack::removeGroup(const wchar_t* groupName) {
    // Pointers from earlier lookups stay valid until the stack is destroyed, but lookups no longer
    // find the commands through this group.
    if (groupName) mGroups->remove(groupName);
    return 0;
}
