/*
 * Posts key press and release pairs to a widget's event queue, so both functions return before any
 * widget sees the keystroke.
 */
#include "keystroke.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace browser {

bool SendKeystroke(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return false;
    SendKeystrokeTo(target, key, modifiers);
    return true;
}

void SendKeystrokeTo(QObject* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

} // namespace browser
