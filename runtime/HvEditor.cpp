#include "runtime/HvEditor.h"

#include "runtime/HvRxClass.h"

HVRX_DEFINE_CONCRETE_CLASS(HvRxEventReactor, HvRxObject, 3071)
HVRX_DEFINE_ABSTRACT_CLASS(HvRxEvent, HvRxObject)
HVRX_DEFINE_ABSTRACT_CLASS(HvEditor, HvRxEvent)
HVRX_DEFINE_CONCRETE_CLASS(HvImpEditor, HvEditor, 1)

void HvRxEventReactor::commandWillStart(const wchar_t*) {}

void HvRxEventReactor::commandEnded(const wchar_t*) {}

HvImpEditor::~HvImpEditor() {
    // Each reactor leaves the list before it is deleted, so a reactor that
    // removes itself in its destructor finds nothing to remove.
    while (mReactors.length() > 0) {
        HvRxEventReactor* reactor = mReactors[0];
        mReactors.removeAt(0);
        delete reactor;
    }
}

void HvImpEditor::addReactor(HvRxEventReactor* reactor) { mReactors.append(reactor); }

void HvImpEditor::removeReactor(HvRxEventReactor* reactor) {
    int32_t index = mReactors.find(reactor);
    if (index >= 0) mReactors.removeAt(index);
}

HvRxEventReactor* HvImpEditor::reactorAt(int32_t index) const {
    if (index < 0 || index >= mReactors.length()) return nullptr;
    return mReactors[index];
}
