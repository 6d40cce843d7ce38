#pragma once
// The menu-bar main window of the template quorrel: the nine commands as top-level menu items, the
// browser across the whole width from the top edge, and a status bar.
#include "viewer_window.h"

class QAction;
class QStatusBar;
namespace viewer {
class LineControl;
}

class MenuWindow final : public ViewerWindow {
    Q_OBJECT
public:
    MenuWindow();
    MenuWindow(std::string programFolder, std::string programFileName);

    QAction* mnBack;
    QAction* mnNext;
    QAction* mnStop;
    QAction* mnRefresh;
    QAction* mnHome;
    QAction* mnFind;
    QAction* mnPrint;
    QAction* mnInfo;
    QAction* mnExit;
    viewer::LineControl* Line1[2];
    QStatusBar* Stb;

    void DisablePrintCommand() override;

protected:
    void Form_Resize() override;

private:
    void Build();
};
