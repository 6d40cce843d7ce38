#pragma once
// Waiting on the event loop, and the colours of a screenshot.
#include <QColor>
#include <QImage>
#include <QString>
#include <functional>

namespace layouttest {

// Runs the event loop until `done` holds; false after `timeoutMs`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// True when the pixel at (x, y) is `color` within a small tolerance per channel.
bool PixelIs(const QImage& image, int x, int y, QColor color);

// Saves `image` as `name`.png for looking at, when WD_LAYOUT_SHOTS names a folder.
void Keep(const QImage& image, const QString& name);

} // namespace layouttest
