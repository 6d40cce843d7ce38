#pragma once
// Keystrokes queued for the widget that has the keyboard focus; the caller does not wait for them.
#include <Qt>

class QObject;

namespace browser {

// Posts a press and a release of `key` to the application's focus widget. False when no widget
// has the focus.
bool SendKeystroke(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Posts a press and a release of `key` to `target`, whichever widget has the focus when they arrive.
void SendKeystrokeTo(QObject* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace browser
