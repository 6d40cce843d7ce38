#pragma once
// The full-screen main window of the template wendril: no border, no title bar and no task-bar
// button, the browser filling the screen, and the nine commands on a small panel that a toggle
// button near the bottom-left corner shows and hides.
#include "viewer_window.h"

#include <QMetaObject>

class QPushButton;
class QWindow;
namespace viewer {
class LineControl;
}

class FullScreenWindow final : public ViewerWindow {
    Q_OBJECT
public:
    FullScreenWindow();
    FullScreenWindow(std::string programFolder, std::string programFileName);
    ~FullScreenWindow() override;

    QPushButton* cmdMenu;
    QWidget* FMenu;
    QWidget* Shape1;
    QPushButton* mnBack;
    QPushButton* mnNext;
    QPushButton* mnStop;
    QPushButton* mnRefresh;
    QPushButton* mnHome;
    QPushButton* mnfind;
    QPushButton* mnPrint;
    QPushButton* mnInfo;
    QPushButton* mnExit;
    viewer::LineControl* Line1[2];

    void cmdMenu_Click();

    void DisablePrintCommand() override;
    // The window takes the screen's size before the first navigation.
    void BeforeHomePage() override;

    // The screen's size in twips.
    double ScreenWidthTwips() const;
    double ScreenHeightTwips() const;

protected:
    void Form_Resize() override;
    void ShowAtStart() override;

private:
    void Build();
    void FocusWindowChanged(QWindow* now);
    void SetWidthTwips(double width);
    void SetHeightTwips(double height);

    QMetaObject::Connection focusClosing_;
};
