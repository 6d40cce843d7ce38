#pragma once
// The programs' pictures, drawn as SVG and rendered at the size each one is drawn for.
#include <QPixmap>
#include <QString>

namespace viewer {

// The picture at its own size (the SVG's width and height); a null pixmap when it is missing.
QPixmap Picture(const QString& resourcePath);

} // namespace viewer
