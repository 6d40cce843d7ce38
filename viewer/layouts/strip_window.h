#pragma once
// The picture-strip main window of the templates stylist, standard and default: a strip of nine
// picture buttons above the browser, an etched separator and a status bar.
#include "viewer_window.h"

#include <QString>

class QStatusBar;
class QToolButton;
namespace viewer {
class LineControl;
}

// What tells the three strip templates apart.
struct StripSettings {
    QString pictureFolder; // resource folder of the nine pictures
    double webViewTop;     // twips
    double line1Y;         // the grey line
    double line0Y;         // the white line
};

// "stylist", "standard" or "default"; any other name gives default's.
StripSettings StripSettingsFor(const QString& templateName);

class StripWindow final : public ViewerWindow {
    Q_OBJECT
public:
    explicit StripWindow(const StripSettings& settings);
    StripWindow(const StripSettings& settings, std::string programFolder, std::string programFileName);

    QWidget* Picture1;
    QToolButton* cmdback;
    QToolButton* CmdNext;
    QToolButton* CmdStop;
    QToolButton* cmdRefresh;
    QToolButton* cmdHome;
    QToolButton* cmdFind;
    QToolButton* cmdPrint;
    QToolButton* cmdInfo;
    QToolButton* cmdExit;
    viewer::LineControl* Line1[2];
    QStatusBar* Stb;

    void DisablePrintCommand() override;

protected:
    void Form_Resize() override;

private:
    void Build(const StripSettings& settings);
};
