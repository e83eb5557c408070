#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// Asks the user for an existing folder with a modal folder dialog titled
// `title`; the chosen folder's path, or nullopt when cancelled or when no Qt
// application exists. Application thread only.
PLATFORM_UI_API std::optional<std::wstring> browseForFolder(std::wstring_view title);

// A test responder for browseForFolder: while installed, every folder dialog
// that opens is recorded and answered with the next queued folder (a queued
// nullopt, or an empty queue, cancels it).
class PLATFORM_UI_API FolderDialogResponder {
public:
    // Queues the folder that the next dialog chooses (nullopt: cancel).
    void queueFolder(std::optional<std::wstring> folder);
    // Titles of the dialogs answered so far, oldest first.
    std::vector<std::wstring> titles() const;

    // Takes the next queued answer (nullopt when none is left).
    std::optional<std::wstring> takeFolder();
    // Adds one record.
    void record(std::wstring title);

private:
    mutable std::mutex m_mutex;
    std::deque<std::optional<std::wstring>> m_folders;
    std::vector<std::wstring> m_titles;
};

// Installs `responder` (null removes it) and answers the one it replaces.
PLATFORM_UI_API std::shared_ptr<FolderDialogResponder> setFolderDialogResponder(
    std::shared_ptr<FolderDialogResponder> responder);

}  // namespace platform::ui
