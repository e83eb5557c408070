/*
 * Turns Qt key events into the character codes the kit's editors work with, and lets an editor
 * claim its keys ahead of the dialog. A claimed key usually passes through twice, first as a
 * shortcut override and then as the press that runs the callback.
 */
#include "tablekit/grid/TypedCharacter.h"

#include <QKeyEvent>

namespace tablekit {

int TypedCharacter(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return '\t';
    case Qt::Key_Return:
    case Qt::Key_Enter: return '\r';
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    // Answered here because Qt can give Delete a text of its own.
    case Qt::Key_Delete: return 0;
    default: break;
    }
    const QString text = event->text();
    return text.isEmpty() ? 0 : int(text.at(0).unicode());
}

bool IsEditorOwnedKey(int key) {
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Escape;
}

bool TakeEditorOwnedKey(QEvent* event, const std::function<void(QKeyEvent*)>& keyPress) {
    const bool keyEvent = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (!keyEvent || !IsEditorOwnedKey(static_cast<QKeyEvent*>(event)->key())) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
    } else {
        keyPress(static_cast<QKeyEvent*>(event));
    }
    return true;
}

}  // namespace tablekit
