/*
 * Waits for a state or for a modal box while keeping the Qt event loop running, and reports a
 * timeout as a gtest assertion failure. WaitFor polls a condition between event runs.
 * WhileModalBoxShows uses a timer that fires inside the modal loop started by `open`, hands the
 * first visible modal box to `handle`, and closes any box still open after the deadline. In both,
 * a Waiting note lasts for the whole wait.
 */
#include "wait_for.h"

#include "waiting_note.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

namespace testsupport {

namespace {

std::string Seconds(std::chrono::milliseconds time) {
    // Whole seconds, rounded down: 1500 ms gives "1 s".
    return std::to_string(time.count() / 1000) + " s";
}

} // namespace

::testing::AssertionResult WaitFor(const std::string& what, const std::function<bool()>& done,
                                   std::chrono::milliseconds deadline) {
    const Waiting note(what);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > deadline.count())
            return ::testing::AssertionFailure() << "waited " << Seconds(deadline) << " for " << what;
        // Each round gives pending events at most 20 ms before the condition is checked again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Objects scheduled with deleteLater are destroyed here as well, because processEvents
        // called this way does not delete them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WhileModalBoxShows(const std::string& what, const std::function<void()>& open,
                                              const std::function<void(QWidget& box)>& handle,
                                              std::chrono::milliseconds deadline) {
    const Waiting note(what);
    bool handled = false, forced = false;
    QElapsedTimer timer;
    timer.start();
    QTimer poll;
    // The timer keeps firing while `open` blocks in the box's own event loop, which is how the box
    // is reached at all.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // `handle` runs once, for the first visible modal box; boxes after it are only closed once
        // the deadline has passed.
        if (!handled && box && box->isVisible()) {
            handled = true;
            handle(*box);
            return;
        }
        // After the deadline each tick rejects or closes whatever modal box is active, so `open`
        // can return and the failure is reported rather than the test hanging.
        if (timer.elapsed() > deadline.count() && box) {
            forced = true;
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->reject();
            else
                box->close();
        }
    });
    poll.start(10);
    open();
    poll.stop();
    if (!handled)
        return ::testing::AssertionFailure() << "no modal box showed for " << what;
    if (forced)
        return ::testing::AssertionFailure() << "the box stayed open " << Seconds(deadline) << " after " << what;
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
