/*
 * Small X11 helpers built on Qt's xcb connection: the connection itself, an atom lookup cached by
 * name for the life of the program, and a _NET_WM_STATE entry that keeps a window out of task
 * bars. Each one returns quietly when there is no X connection.
 */
#include "x11_window.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <xcb/xcb.h>

namespace platform {

xcb_connection_t* X11Connection() {
    // qGuiApp is null before the application object exists, and the native interface is null off
    // X11. Either case gives a null connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t X11Atom(const char* name) {
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return XCB_ATOM_NONE;
    // Windows are only ever told things from the GUI thread.
    static std::map<std::string, xcb_atom_t> known;
    const auto found = known.find(name);
    if (found != known.end())
        return found->second;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    // Only atoms that were found are cached, so a failed lookup asks the server again next time.
    if (atom != XCB_ATOM_NONE)
        known.emplace(name, atom);
    return atom;
}

void KeepOutOfTaskBar(QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    const xcb_atom_t state = X11Atom("_NET_WM_STATE");
    const xcb_atom_t skip = X11Atom("_NET_WM_STATE_SKIP_TASKBAR");
    // If any of the three is missing, the window is left untouched.
    if (!connection || state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    // Qt keeps the states already on a window when it maps it.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window->winId()), state,
                        XCB_ATOM_ATOM, 32, 1, &skip);
    // Flushed at once so the request reaches the server now rather than with some later request.
    xcb_flush(connection);
}

} // namespace platform
