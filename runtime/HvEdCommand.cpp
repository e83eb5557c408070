/*
 * Holds the parts of text commands and command groups that need more than an accessor: registering
 * the classes, changing the mark bit, filling a command in one call, and creating and deleting a
 * group's two dictionaries.
 */
#include "runtime/HvEdCommand.h"

#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/TyperegInternal.h"

namespace {

// Names are stored in fields of 32 characters.
constexpr std::size_t kCommandNameLength = 31;

}  // namespace

HVRX_DEFINE_ABSTRACT_CLASS(HvEdCommand, HvRxObject)
HVRX_DEFINE_IMPLEMENTATION_CLASS(HvEdImpCommand, HvEdCommand)
HVRX_DEFINE_ABSTRACT_CLASS(HvEdImpCommandGroup, HvRxObject)

void HvEdImpCommand::setMarked(bool marked) {
    if (marked) {
        mFlags |= 0x200;
    } else {
        // Clears this bit alone: flags 0x204 become 4, so the "redrawall" bit survives.
        mFlags &= ~0x200;
    }
}

void HvEdImpCommand::setValues(const wchar_t* groupName, const wchar_t* globalName, const wchar_t* localName,
                               int flags, HvEdCommandFunction function, void* context, int code, void* data) {
    mGroupName = typereg::boundedText(groupName, kCommandNameLength);
    mGlobalName = typereg::boundedText(globalName, kCommandNameLength);
    mLocalName = typereg::boundedText(localName, kCommandNameLength);
    // Replaces the whole flag word, so a mark set earlier stays only if the new flags include
    // 0x200.
    mFlags = flags;
    mFunction = function;
    mContext = context;
    mCode = code;
    mData = data;
}

HvEdImpCommandGroup::HvEdImpCommandGroup()
    : mGlobalNames(new HvRxImpDictionary(false)), mLocalNames(new HvRxImpDictionary(false)) {}

// Pointers obtained from globalNames or localNames are invalid from here on.
HvEdImpCommandGroup::~HvEdImpCommandGroup() {
    delete mGlobalNames;
    delete mLocalNames;
}
