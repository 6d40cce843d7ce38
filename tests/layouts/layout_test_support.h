#pragma once
// Waiting on the event loop, and the colours of a screenshot.
#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace layouttest {

// Runs the event loop until `done` holds; after `timeoutMs` the failure says what was waited for.
[[nodiscard]] ::testing::AssertionResult WaitUntil(const std::string& what, const std::function<bool()>& done,
                                                   int timeoutMs = 120000);

// Waits until the display has answered every request sent before: a window shown now is exposed
// only after the display has sent the events of the earlier moves and resizes.
[[nodiscard]] ::testing::AssertionResult DisplayCaughtUp();

// True when the pixel at (x, y) is `color` within a small tolerance per channel.
bool PixelIs(const QImage& image, int x, int y, QColor color);

// Saves `image` as `name`.png for looking at, when WD_LAYOUT_SHOTS names a folder.
void Keep(const QImage& image, const QString& name);

} // namespace layouttest
