#pragma once

#include "platform/ui/PlatformUiExport.h"

#include "platform/os/Prompt.h"

#include <memory>

namespace platform::ui {

// The prompt sink of a process with a user interface: message boxes become
// modal Qt message boxes with the Windows buttons, icons and answers. File
// questions, and message boxes asked while no Qt application exists, go to
// the sink given at construction.
class PLATFORM_UI_API MessageBoxSink : public PromptSink {
public:
    // `fallback` answers what this sink cannot show; null means the default sink.
    explicit MessageBoxSink(std::shared_ptr<PromptSink> fallback);

    // Shows a modal box (on the application's thread, waiting for it when
    // asked from another thread) and answers the ID* code of the button used.
    int messageBox(const MessageBoxRequest& request) override;
    // Passed on to the fallback sink.
    std::optional<std::wstring> fileDialog(const FileDialogRequest& request) override;

private:
    std::shared_ptr<PromptSink> m_fallback;
};

}  // namespace platform::ui
