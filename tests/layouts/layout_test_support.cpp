#include "layout_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>

namespace layouttest {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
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
