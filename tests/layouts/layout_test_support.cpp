#include "layout_test_support.h"

#include "wait_for.h"

#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace layouttest {

::testing::AssertionResult WaitUntil(const std::string& what, const std::function<bool()>& done, int timeoutMs) {
    return testsupport::WaitFor(what, done, std::chrono::milliseconds(timeoutMs));
}

::testing::AssertionResult DisplayCaughtUp() {
    QWidget marker;
    marker.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint);
    marker.setAttribute(Qt::WA_ShowWithoutActivating);
    marker.setGeometry(0, 0, 1, 1);
    marker.show();
    return testsupport::WaitFor("the display to answer the requests sent so far",
                                [&] { return marker.windowHandle() && marker.windowHandle()->isExposed(); });
}

bool PixelIs(const QImage& image, int x, int y, QColor color) {
    if (!image.valid(x, y))
        return false;
    const QColor seen = image.pixelColor(x, y);
    return std::abs(seen.red() - color.red()) <= 8 && std::abs(seen.green() - color.green()) <= 8 &&
           std::abs(seen.blue() - color.blue()) <= 8;
}

void Keep(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("WD_LAYOUT_SHOTS");
    if (!folder.isEmpty())
        image.save(folder + "/" + name + ".png");
}

} // namespace layouttest

// The web engine's own allocator pairs a sized delete with another type when a page with a history is
// destroyed; that lies inside the prebuilt library, not in code built here.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
