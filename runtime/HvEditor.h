#pragma once

#include "runtime/HvRxObject.h"
#include "runtime/KtArray.h"

// Hears every text command: commandWillStart before the command function runs
// and commandEnded after it, each with the command line as the caller passed
// it. The base does nothing; a reactor adds itself to the editor when it is
// made and removes itself before it is destroyed.
class TYPEREG_API HvRxEventReactor : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvRxEventReactor)

public:
    HvRxEventReactor() = default;
    // Called before a command runs; does nothing here.
    virtual void commandWillStart(const wchar_t* commandLine);
    // Called after a command ran; does nothing here.
    virtual void commandEnded(const wchar_t* commandLine);
};

// The abstract base of event sources.
class TYPEREG_API HvRxEvent : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvRxEvent)

protected:
    HvRxEvent() = default;
};

// The editor: keeps the reactors that hear the command notifications.
class TYPEREG_API HvEditor : public HvRxEvent {
    HVRX_DECLARE_MEMBERS(HvEditor)

public:
    // Appends `reactor` (no duplicate test); the editor deletes the reactors
    // still added when it is destroyed.
    virtual void addReactor(HvRxEventReactor* reactor) = 0;
    // Removes the first occurrence of `reactor`; nothing when it is absent.
    virtual void removeReactor(HvRxEventReactor* reactor) = 0;

protected:
    HvEditor() = default;
};

// The editor kept in the registry under "HvEditor".
class TYPEREG_API HvImpEditor : public HvEditor {
    HVRX_DECLARE_MEMBERS(HvImpEditor)

public:
    HvImpEditor() = default;
    // Deletes every reactor still added.
    ~HvImpEditor() override;
    HvImpEditor(const HvImpEditor&) = delete;
    HvImpEditor& operator=(const HvImpEditor&) = delete;

    void addReactor(HvRxEventReactor* reactor) override;
    void removeReactor(HvRxEventReactor* reactor) override;

    // Number of reactors added.
    int32_t reactorCount() const { return mReactors.length(); }
    // The reactor at `index` (0 .. reactorCount()-1), else null.
    HvRxEventReactor* reactorAt(int32_t index) const;

private:
    KtArray<HvRxEventReactor*> mReactors{0, 8};
};
