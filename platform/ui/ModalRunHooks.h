#pragma once

// Inside the library only: how the kinds of modal run (dialogs, message
// boxes, file questions) let the one run function record and answer them.

#include "platform/ui/ModalRun.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::ui::detail {

struct ModalHooks {
    ModalKind kind = ModalKind::Dialog;
    // Fills the kind's own fields of the record before the run.
    std::function<void(ShownDialog&)> describe;
    // Answers with an ID* code; null: the dialog ends with the code.
    std::function<void(int code)> answerCode;
    // Answers a file question; null for runs that are no file question.
    std::function<void(const std::optional<std::wstring>& fileName)> answerFile;
    // Ends a run that the responder had nothing for or left running; null:
    // the dialog ends as IDCANCEL.
    std::function<void()> endUnanswered;
    // Sets the record's result once the run has ended, from the code the
    // dialog's run returned; null: that code itself.
    std::function<void(ShownDialog&, int runCode)> finish;
};

// Runs `dialog` modally as runModal does, recording and answering it by the hooks.
int runModalWith(QDialog& dialog, const ModalHooks& hooks);

}  // namespace platform::ui::detail
