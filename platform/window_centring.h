#pragma once
// Centring a dialog with its window manager's frame included. Qt centres a dialog by its inner area
// and guesses the frame, which it cannot know before the window is shown; the guess puts boxes well
// above the centre wherever no framed window of the program is shown yet.
#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {

// Centres `window` on the frame of `owner` where that is shown, otherwise on the screen's work area,
// when the window shows (call Place() from its showEvent, after the base class has set its size), and
// again as soon as the window manager reports the frame it put around it. A window the reader moves
// or resizes stays where the reader puts it.
class FrameCentring final : public QObject, public QAbstractNativeEventFilter {
public:
    FrameCentring(QWidget* window, QWidget* owner);

    void Place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void PlaceAgainIfTheFrameChanged();

    QWidget* window_;
    QPointer<QWidget> owner_;
    QMargins placedWith_; // the frame's margins when the window was last placed
    bool watching_ = false;
};

// The margins of the frame around a shown top-level window, as its window manager last reported them.
QMargins FrameMargins(const QWidget* window);

} // namespace platform
