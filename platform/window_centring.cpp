#include "window_centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform {

FrameCentring::FrameCentring(QWidget* window, QWidget* owner)
    : QObject(window), window_(window), owner_(owner) {
    window_->installEventFilter(this);
}

void FrameCentring::Place() {
    QWindow* handle = window_->windowHandle();
    if (!handle)
        return;
    if (!watching_) {
        // The frame is known once the window manager has reparented the window, by its first exposure.
        handle->installEventFilter(this);
        watching_ = true;
    }
    QRect area;
    if (owner_ && owner_->isVisible())
        area = owner_->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        return;
    placedWith_ = handle->frameMargins();
    const QSize frame = window_->size().grownBy(placedWith_);
    // The frame's own position: the window manager puts the frame there, whatever Qt knows of it.
    handle->setFramePosition(
        {area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2});
}

bool FrameCentring::eventFilter(QObject* watched, QEvent* event) {
    // The reader's own moves and resizes leave the frame as it was.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize) && window_->isVisible() &&
        window_->windowHandle() && window_->windowHandle()->frameMargins() != placedWith_)
        Place();
    return QObject::eventFilter(watched, event);
}

} // namespace platform
