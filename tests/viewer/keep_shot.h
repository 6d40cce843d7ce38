#pragma once
// Saves a window's picture as <name>.png when WD_VIEWER_SHOTS names a folder, for looking at.
#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace viewertest {

inline void KeepShot(QWidget& widget, const QString& name) {
    const QByteArray folder = qgetenv("WD_VIEWER_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

} // namespace viewertest
