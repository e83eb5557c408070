/*
 * Reads and writes the plain text of Qt's clipboard, answering a failure value when no application
 * exists to own one.
 */
#include "platform/ui/Clipboard.h"

#include "platform/ui/UiApplication.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform::ui {

std::optional<std::wstring> clipboardText() {
    if (!hasApplication()) return std::nullopt;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) return std::nullopt;
    return data->text().toStdWString();
}

bool setClipboardText(std::wstring_view text) {
    if (!hasApplication()) return false;
    // The length is passed because a string_view need not end in a null character.
    QGuiApplication::clipboard()->setText(QString::fromWCharArray(text.data(), qsizetype(text.size())));
    return true;
}

}  // namespace platform::ui
