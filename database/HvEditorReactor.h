#pragma once

#include "database/MurovantexExport.h"
#include "runtime/HvEditor.h"

// Observer of text commands: hears the command line before and after each
// command that the text-command entry finds. Both do nothing here.
class MUROVANTEX_API HvEditorReactor : public HvRxEventReactor {
    HVRX_DECLARE_MEMBERS(HvEditorReactor)

public:
    HvEditorReactor() = default;
    ~HvEditorReactor() override = default;

    void commandWillStart(const wchar_t* commandLine) override;
    void commandEnded(const wchar_t* commandLine) override;
};
