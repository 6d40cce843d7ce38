#pragma once
// For the benchmarks that drive a browser in their own process: waiting on the event loop for a page
// or a result, and the median of the pair figures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <QWebEnginePage>
#include <algorithm>
#include <functional>
#include <vector>

namespace benchloop {

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 600000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Loads `url` and waits for the end of the load; whether it succeeded.
inline bool Load(QWebEnginePage* page, const QUrl& url) {
    bool finished = false, ok = false;
    auto c = QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool r) {
        finished = true;
        ok = r;
    });
    page->setUrl(url);
    WaitUntil([&] { return finished; });
    QObject::disconnect(c);
    return ok;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace benchloop
