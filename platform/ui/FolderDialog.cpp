/*
 * Runs a modal Qt folder dialog and lets an installed responder answer it in place of a user.
 * browseForFolder takes the current responder, queues a zero timer and enters exec; the timer then
 * records the title, takes the next folder and ends the dialog. Two locks are kept apart: one for
 * the process-wide responder pointer, one in each responder for its queue and titles.
 */
#include "platform/ui/FolderDialog.h"

#include "platform/ui/UiApplication.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace platform::ui {

namespace {

std::mutex& responderMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold responderMutex while they use the returned reference.
std::shared_ptr<FolderDialogResponder>& currentResponder() {
    static std::shared_ptr<FolderDialogResponder> responder;
    return responder;
}

}  // namespace

void FolderDialogResponder::queueFolder(std::optional<std::wstring> folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folders.push_back(std::move(folder));
}

std::vector<std::wstring> FolderDialogResponder::titles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_titles;
}

// A queued nullopt and an empty queue look the same to the caller, which cancels in both cases.
std::optional<std::wstring> FolderDialogResponder::takeFolder() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_folders.empty()) return std::nullopt;
    std::optional<std::wstring> folder = std::move(m_folders.front());
    m_folders.pop_front();
    return folder;
}

void FolderDialogResponder::record(std::wstring title) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_titles.push_back(std::move(title));
}

std::shared_ptr<FolderDialogResponder> setFolderDialogResponder(std::shared_ptr<FolderDialogResponder> responder) {
    std::lock_guard<std::mutex> lock(responderMutex());
    std::shared_ptr<FolderDialogResponder> previous = std::move(currentResponder());
    currentResponder() = std::move(responder);
    return previous;
}

std::optional<std::wstring> browseForFolder(std::wstring_view title) {
    if (!hasApplication()) return std::nullopt;
    QFileDialog dialog(nullptr, QString::fromWCharArray(title.data(), qsizetype(title.size())));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);

    // This copy keeps the responder alive until the dialog ends, even if another is installed
    // meanwhile; the lock is released before exec blocks.
    std::shared_ptr<FolderDialogResponder> responder;
    {
        std::lock_guard<std::mutex> lock(responderMutex());
        responder = currentResponder();
    }
    // The responder's choice, kept apart from the dialog's own checks.
    std::optional<QString> answered;
    if (responder) {
        QPointer<QFileDialog> guard(&dialog);
        // The timer waits for the event loop that exec starts, so done ends a dialog that is
        // already running.
        QTimer::singleShot(0, &dialog, [guard, responder, &answered] {
            if (!guard) return;
            responder->record(guard->windowTitle().toStdWString());
            std::optional<std::wstring> folder = responder->takeFolder();
            // A folder that does not exist cancels the dialog just as nullopt does.
            if (folder && QDir(QString::fromStdWString(*folder)).exists()) {
                answered = QDir(QString::fromStdWString(*folder)).absolutePath();
                // QFileDialog makes done protected, so the call goes through QDialog.
                static_cast<QDialog*>(guard.data())->done(QDialog::Accepted);
            } else {
                static_cast<QDialog*>(guard.data())->done(QDialog::Rejected);
            }
        });
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // done bypasses the dialog's own accept, so selectedFiles need not hold the responder's
    // folder.
    if (answered) return answered->toStdWString();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front().toStdWString();
}

}  // namespace platform::ui
