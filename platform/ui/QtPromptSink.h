#pragma once

#include "platform/ui/PlatformUiExport.h"

#include "platform/os/Prompt.h"

#include <memory>

namespace platform::ui {

// The prompt sink of a process with a user interface: message boxes become
// modal Qt message boxes with the Windows buttons, icons and answers, file
// questions Qt file dialogs (open, save, folder) and long waits a wait box
// with Cancel, each run through
// runModal, so the modal test responder answers them. Asked from another
// thread they open on the application's thread, the caller waiting. What is
// asked while no Qt application exists goes to the sink given at construction.
class PLATFORM_UI_API QtPromptSink : public PromptSink {
public:
    // `fallback` answers what this sink cannot show; null means the default sink.
    explicit QtPromptSink(std::shared_ptr<PromptSink> fallback);

    // Shows a modal box and answers the ID* code of the button used.
    int messageBox(const MessageBoxRequest& request) override;
    // Shows the file dialog the request asks for; the chosen path, or nullopt.
    std::optional<std::wstring> fileDialog(const FileDialogRequest& request) override;
    // Shows a modal wait box (the text, a busy bar and Cancel, id IDCANCEL)
    // until the work ends (true) or the user cancels or closes it (false);
    // the application stays responsive meanwhile. Run through runModal: a
    // responder's Cancel answer or click cancels, and a box it leaves alone
    // waits for the work, as a user who does nothing would.
    bool waitCancellable(const WaitRequest& request) override;

private:
    std::shared_ptr<PromptSink> m_fallback;
};

}  // namespace platform::ui
