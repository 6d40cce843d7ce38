#pragma once
// What the viewer's windows tell the window manager beyond what Qt says for them.
class QWidget;

namespace viewer {

// Keeps a top-level window out of the task bar: the state task bars honour, set before the window is
// first shown. Nothing on a platform without it.
void KeepOutOfTaskBar(QWidget* window);

} // namespace viewer
