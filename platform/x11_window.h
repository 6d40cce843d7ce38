#pragma once
// What the program tells an X11 window manager about its windows beyond what Qt says, and what it reads
// back. Each does nothing where the program does not run on X11.
#include <cstdint>

class QWidget;
struct xcb_connection_t;

namespace platform {

// The application's connection to the X server; null elsewhere.
xcb_connection_t* X11Connection();

// The atom named `name`, asked of the server once for the whole program; 0 where there is no server.
std::uint32_t X11Atom(const char* name);

// Keeps a top-level window out of the task bar: the state task bars honour, set before the window is
// first shown.
void KeepOutOfTaskBar(QWidget* window);

} // namespace platform
