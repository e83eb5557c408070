#pragma once

#include <functional>

class QEvent;
class QKeyEvent;

namespace tablekit {

// The character a key press types, as the character message of the
// system carried it: 9 for Tab and Shift+Tab, 13 for Enter, 27 for Esc, 8
// for Backspace, the first character of the typed text otherwise (control
// characters with Ctrl included), 0 for keys that type nothing (arrows,
// pages, Delete, function keys).
int TypedCharacter(const QKeyEvent* event);

// True for the keys the kit's editors take before any dialog: Tab,
// Shift+Tab, Enter and Esc.
bool IsEditorOwnedKey(int key);

// Lets a kit editor take Tab, Shift+Tab, Enter and Esc before a dialog's
// focus chain, shortcuts and default button see them (the dialog code "all
// keys"): accepts their shortcut override and hands their key presses to
// `keyPress`. True when `event` was one of them and has been dealt with.
bool TakeEditorOwnedKey(QEvent* event, const std::function<void(QKeyEvent*)>& keyPress);

}  // namespace tablekit
