/*
 * Centres a top-level widget on its owner's framed window, or on the primary screen's work area,
 * and counts the window manager's frame in the size it centres. FrameMargins reads the frame from
 * the window's _NET_FRAME_EXTENTS property when there is an X connection, and otherwise falls back
 * to what Qt knows. Place has to run first: it installs the Qt event filter and the native event
 * filter once, and it records the margins it centred with. After that, Expose, Move and Resize
 * events and PropertyNotify on the frame-extents atom reach PlaceAgainIfTheFrameChanged, which
 * centres again only when the margins differ from that record.
 */
#include "window_centring.h"

#include "x11_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include <xcb/xcb.h>

namespace platform {

QMargins FrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    if (!handle)
        return {};
    // Read where the window manager writes it: Qt learns of a frame only on some later events.
    if (xcb_connection_t* connection = X11Connection()) {
        // Asks for four 32-bit values from offset 0 of the window's own property. The reply is
        // null when the request fails.
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, static_cast<xcb_window_t>(handle->winId()),
                                                    X11Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
                                   nullptr);
        QMargins margins;
        bool reported = false;
        // Only a complete answer counts: format 32 and 16 bytes, that is four values. A missing or
        // short property falls through to Qt's margins.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The property lists left, right, top, bottom, while QMargins takes left, top, right,
            // bottom, so the values are read in the order 0, 2, 1, 3.
            margins = QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                               static_cast<int>(value[1]), static_cast<int>(value[3]));
            reported = true;
        }
        // free does nothing on a null reply, so this line runs on every path.
        free(reply);
        if (reported)
            return margins;
    }
    return handle->frameMargins();
}

FrameCentring::FrameCentring(QWidget* window, QWidget* owner)
    : QObject(window), window_(window), owner_(owner) {}

void FrameCentring::Place() {
    QWindow* handle = window_->windowHandle();
    if (!handle)
        return;
    // Installed on the first Place only, so a later showEvent adds no second filter.
    if (!watching_) {
        // The frame is known once the window manager has reparented the window.
        handle->installEventFilter(this);
        if (X11Connection())
            QCoreApplication::instance()->installNativeEventFilter(this);
        watching_ = true;
    }
    QRect area;
    if (owner_ && owner_->isVisible()) {
        const QWidget* owner = owner_->window();
        // Adding the owner's frame margins centres on the whole framed owner rather than on its
        // inner area.
        area = owner->geometry().marginsAdded(FrameMargins(owner));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // Stored before the move, so the filters can tell a later change of frame from the reader's
    // own moves.
    placedWith_ = FrameMargins(window_);
    // Example: a 400×300 window with margins 1,30,1,1 gives a 402×331 frame. On a 1920×1040 area
    // at 0,0 that frame goes to ((1920-402)/2, (1040-331)/2) = (759, 354).
    const QSize frame = window_->size().grownBy(placedWith_);
    // The frame's own position: the window manager puts the frame there, whatever Qt knows of it.
    handle->setFramePosition(
        {area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2});
}

void FrameCentring::PlaceAgainIfTheFrameChanged() {
    // Acts only while the window is shown, and only when the margins moved away from those it was
    // placed with.
    if (window_->isVisible() && FrameMargins(window_) != placedWith_)
        Place();
}

bool FrameCentring::eventFilter(QObject* watched, QEvent* event) {
    // The reader's own moves and resizes leave the frame as it was.
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)
        PlaceAgainIfTheFrameChanged();
    // Every event is passed on; the filter only watches.
    return QObject::eventFilter(watched, event);
}

bool FrameCentring::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Other kinds of native event, and a window without a handle, are left to Qt.
    if (eventType != "xcb_generic_event_t" || !window_->windowHandle())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event sent by another client. Masking it off lets such events through
    // as well.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    xcb_connection_t* connection = X11Connection();
    if (connection && change->window == static_cast<xcb_window_t>(window_->windowHandle()->winId()) &&
        change->atom == X11Atom("_NET_FRAME_EXTENTS"))
        QMetaObject::invokeMethod(this, &FrameCentring::PlaceAgainIfTheFrameChanged, Qt::QueuedConnection);
    // Always false, so Qt still handles the event itself.
    return false;
}

} // namespace platform
