#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <Qt>

namespace osgGA {
class EventQueue;
}

class QEvent;
class QKeyEvent;

namespace platform::ui {

// Qt's input events as the scene library's event queue takes them, so that
// a window the UI layer owns drives a viewer whose graphics context only
// draws. Positions are the scene library's window coordinates: pixels from
// the window's lower left corner, y growing upwards (Qt's y grows downwards
// from the top), and the queue is told so (Y_INCREASING_UPWARDS). A point
// therefore reaches the scene at the same window coordinates that the
// cameras' window matrices give, and the normalized positions (-1 at the
// bottom, 1 at the top) follow. The input range follows the window's size
// through its resize events.

// The scene library's modifier mask: Ctrl is exactly the left Ctrl, Shift
// exactly the left Shift, Alt the left Alt and Meta the left Meta, because
// the scene handlers compare the whole mask with those single bits.
PLATFORM_UI_API unsigned osgModKeyMaskOf(Qt::KeyboardModifiers modifiers);

// The scene library's key of a key event: Ctrl with a letter gives the
// control character (Ctrl+A is 1, Ctrl+Z 26), as the native windows of the
// scene library deliver it; a printable character its code; the named keys
// (Escape, Delete, arrows, F1-F35, the modifier keys, the keypad) their
// symbols. 0 when the key has none.
PLATFORM_UI_API int osgKeyOf(const QKeyEvent& event);

// The key without modifiers: the lower-case letter or digit, else osgKeyOf.
PLATFORM_UI_API int osgUnmodifiedKeyOf(const QKeyEvent& event);

// Queues what the Qt event stands for (mouse motion, button presses,
// releases and double clicks with buttons 1 left, 2 middle, 3 right, wheel
// steps up and down, key presses and releases, window resizes and the
// close request), with the event's modifier mask set on the queue's current
// state first. `scale` is the window's device pixels per Qt pixel (its
// device pixel ratio): the scene library draws into the native window, whose
// pixels are the device's, while Qt gives positions and sizes in its own
// scaled pixels; they are multiplied by it. `windowHeight` is the height in
// device pixels of the window the event belongs to, which turns Qt's y into
// the scene's. Answers true when an event was queued.
PLATFORM_UI_API bool feedOsgEvent(const QEvent& event, osgGA::EventQueue& queue, int windowHeight, double scale = 1.0);
// Qt pixels as device pixels at `scale` device pixels per Qt pixel, rounded
// as the native window's size is.
PLATFORM_UI_API int devicePixels(int qtPixels, double scale);

// As above at one device pixel per Qt pixel, with the window height of the
// queue's last resize event.
PLATFORM_UI_API bool feedOsgEvent(const QEvent& event, osgGA::EventQueue& queue);

}  // namespace platform::ui
