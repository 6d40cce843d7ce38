/*
 * Renders an SVG resource onto a transparent pixmap at the SVG's default size.
 */
#include "pictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace viewer {

QPixmap Picture(const QString& resourcePath) {
    QSvgRenderer renderer(resourcePath);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(renderer.defaultSize());
    // A new pixmap's pixels are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace viewer
