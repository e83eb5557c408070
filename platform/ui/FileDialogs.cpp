#include "platform/ui/FileDialogs.h"

#include "platform/ui/ModalRunHooks.h"
#include "platform/ui/UiApplication.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace platform::ui {

namespace {

QString qtPath(std::wstring_view path) {
    QString text = QString::fromWCharArray(path.data(), qsizetype(path.size()));
    return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// "Text files (*.txt)|*.txt|All|*.*||" as Qt name filters: each description
// followed by its patterns in parentheses, which the dialog keeps hidden.
QStringList nameFiltersOf(std::wstring_view filter) {
    const QStringList parts = QString::fromWCharArray(filter.data(), qsizetype(filter.size())).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;  // "||" ends the list
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
            if (!pattern.trimmed().isEmpty()) patterns << pattern.trimmed();
        }
        if (!patterns.isEmpty()) filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + ')';
    }
    return filters;
}

// "*.dat", ".dat" and "dat" all name the suffix "dat".
QString suffixOf(std::wstring_view extension) {
    QString suffix = qtPath(extension);
    while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    return suffix;
}

// The open dialog: a chosen name without an extension takes the default
// extension, as on Windows, unless only the name as typed is an existing
// file (a model file without an extension can be chosen as it is).
class OpenFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QString suffix = defaultSuffix();
        if (!suffix.isEmpty() && (fileMode() == ExistingFile || fileMode() == ExistingFiles)) {
            bool takenAsTyped = false;
            for (const QString& file : selectedFiles()) {
                const QString typed = file.endsWith('.' + suffix) ? file.chopped(suffix.size() + 1) : QString();
                if (!QFileInfo(file).exists() && !typed.isEmpty() && QFileInfo(typed).isFile()) takenAsTyped = true;
            }
            if (takenAsTyped) {
                setDefaultSuffix(QString());
                QFileDialog::accept();
                if (result() != Accepted) setDefaultSuffix(suffix);
                return;
            }
        }
        QFileDialog::accept();
    }
};

ModalKind kindOf(const FileDialogRequest& request) {
    if (request.pickFolder) return ModalKind::Folder;
    return request.save ? ModalKind::SaveFile : ModalKind::OpenFile;
}

void setUpDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    switch (kindOf(request)) {
    case ModalKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case ModalKind::SaveFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    default:
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    }
    const QStringList filters = nameFiltersOf(request.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!filters.isEmpty() && request.filterIndex != nullptr)
        dialog.selectNameFilter(filters.value(std::clamp(*request.filterIndex, 1, int(filters.size())) - 1));
    dialog.setDefaultSuffix(suffixOf(request.defaultExtension));
    if (!request.folder.empty()) dialog.setDirectory(qtPath(request.folder));
    if (!request.fileName.empty()) {
        const QFileInfo initial(qtPath(request.fileName));
        if (initial.isDir()) {
            dialog.setDirectory(initial.absoluteFilePath());
        } else {
            if (initial.path() != QStringLiteral(".")) dialog.setDirectory(initial.path());
            dialog.selectFile(initial.fileName());
        }
    }
}

// A path a user could have chosen in the dialog, as the dialog would answer
// it (absolute, with the default suffix unless only the name as typed is an
// existing file to open), or an empty text when none could.
QString choosablePath(const FileDialogRequest& request, const std::wstring& answer) {
    QString path = qtPath(answer);
    if (path.isEmpty()) return QString();
    const QString suffix = suffixOf(request.defaultExtension);
    if (!request.pickFolder && !suffix.isEmpty() && QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isDir()) {
        const QString withSuffix = path + '.' + suffix;
        const bool asTyped = kindOf(request) == ModalKind::OpenFile && !QFileInfo(withSuffix).exists() &&
                             QFileInfo(path).isFile();
        if (!asTyped) path = withSuffix;
    }
    const QFileInfo chosen(path);
    switch (kindOf(request)) {
    case ModalKind::Folder: return chosen.isDir() ? QDir(path).absolutePath() : QString();
    case ModalKind::SaveFile:
        return !chosen.isDir() && chosen.absoluteDir().exists() ? chosen.absoluteFilePath() : QString();
    default: return chosen.isFile() ? chosen.absoluteFilePath() : QString();
    }
}

// The same for a question that may take several files (names separated
// by L'\0'): every name must be one a user could have chosen.
QString choosablePaths(const FileDialogRequest& request, const std::wstring& answer) {
    if (!request.multiSelect) return choosablePath(request, answer);
    QStringList paths;
    for (const QString& name : QString::fromStdWString(answer).split(QChar(0), Qt::SkipEmptyParts)) {
        const QString path = choosablePath(request, name.toStdWString());
        if (path.isEmpty()) return QString();
        paths.append(path);
    }
    return paths.join(QChar(0));
}

}  // namespace

std::optional<std::wstring> showFileDialog(const FileDialogRequest& request) {
    if (!hasApplication()) return std::nullopt;
    OpenFileDialog dialog(nullptr, QString::fromStdWString(request.title));
    setUpDialog(dialog, request);
    QDialog& run = dialog;  // QFileDialog keeps done() to itself

    // The responder's choice, kept apart from the dialog's own checks.
    std::optional<QString> answered;
    detail::ModalHooks hooks;
    hooks.kind = kindOf(request);
    hooks.describe = [&request](ShownDialog& shown) { shown.file = request; };
    hooks.answerFile = [&run, &request, &answered](const std::optional<std::wstring>& fileName) {
        const QString path = fileName ? choosablePaths(request, *fileName) : QString();
        if (path.isEmpty()) {
            run.done(QDialog::Rejected);
            return;
        }
        answered = path;
        run.done(QDialog::Accepted);
    };
    hooks.endUnanswered = [&run] { run.done(QDialog::Rejected); };
    hooks.finish = [&answered](ShownDialog& shown, int code) {
        shown.result = code == QDialog::Accepted ? IDOK : IDCANCEL;
        if (code == QDialog::Accepted && answered) shown.fileName = answered->toStdWString();
    };
    if (detail::runModalWith(dialog, hooks) != QDialog::Accepted) return std::nullopt;
    if (request.filterIndex != nullptr) {
        const qsizetype picked = nameFiltersOf(request.filter).indexOf(dialog.selectedNameFilter());
        if (picked >= 0) *request.filterIndex = int(picked) + 1;
    }
    if (answered) return answered->toStdWString();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    if (!request.multiSelect) return QFileInfo(chosen.front()).absoluteFilePath().toStdWString();
    QStringList paths;
    for (const QString& file : chosen) paths.append(QFileInfo(file).absoluteFilePath());
    return paths.join(QChar(0)).toStdWString();
}

std::optional<std::wstring> browseForFolder(std::wstring_view title) {
    FileDialogRequest request;
    request.pickFolder = true;
    request.title = std::wstring(title);
    return showFileDialog(request);
}

}  // namespace platform::ui
