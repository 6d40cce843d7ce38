#pragma once
// The e-book's main window `frmmain`, as every layout shares it: the start-up, the nine command
// actions, the closing action and the end of the program. A layout adds only its controls, its
// resize rule and the control that the print setting disables.
#include "frm_about.h"
#include "startup.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <string>

class QLineEdit;
class QStatusBar;
class WebView;
namespace viewer {
class LineControl;
}

class ViewerWindow : public QMainWindow, public viewer::StartupWindow {
    Q_OBJECT
public:
    // The program folder and name locate the e-book's own file; by default the running program's.
    // `openFrom` is the file to hold open for it where that is not the path itself.
    ViewerWindow(frmAbout::Variant aboutVariant, std::string programFolder, std::string programFileName,
                 const std::string& openFrom = {});
    ViewerWindow(frmAbout::Variant aboutVariant);
    ~ViewerWindow() override;

    // The window's load (the start-up), then the first showing.
    void Start();
    void Form_Load();

    // The command actions; each step runs even when the one before failed, nothing is reported.
    void Back();
    void Next();
    void StopLoading();
    void RefreshPage();
    void Home();
    void Find();
    void Print();
    void Info();
    void Exit();

    // The nine commands in the order every layout shows them, with their captions on the menu and the
    // panel.
    struct CommandAction {
        const char* caption;
        void (ViewerWindow::*run)();
    };
    static const std::array<CommandAction, 9> Commands;

    ::WebView* WebView = nullptr;
    QLineEdit* txtTemp = nullptr;
    std::string HomeUrl;

    std::string Caption() const;
    std::string TxtTempText() const;
    frmAbout* LoadedAboutBox() const { return about_.get(); } // null while unloaded
    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& ProgramFileName() const { return programFileName_; }

    // The inner area that holds the controls, and its size in twips.
    QWidget* Surface() const { return surface_; }
    double InnerWidthTwips() const;
    double InnerHeightTwips() const;

    // StartupWindow
    void YieldOnce() override;
    bool ShowLogin(const std::string& storedDigest) override;
    std::optional<std::string> LoadAboutTitle() override;
    void SetCaption(const std::string& caption) override;
    void SetTxtTemp(const std::string& text) override;
    void SetHomeUrl(const std::string& address) override;
    void Navigate(const std::string& address) override;
    QWidget* DialogOwner() override { return this; }

protected:
    // Runs on every change of the window's size, after the inner area has its new size.
    virtual void Form_Resize() = 0;
    // How the window first shows; by default maximised, centred on the screen when restored.
    virtual void ShowAtStart();
    // The resize steps of the layouts with a status bar, each on its own: the bar docks along the
    // bottom edge, the lines and the browser stretch across the inner width and the browser reaches
    // down to the bar. A size a control cannot take is skipped.
    void FitAboveStatusBar(QStatusBar* stb, viewer::LineControl* const (&lines)[2]);

    // The closing action, then the end of the program.
    void Form_Unload();

    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmAbout& AboutBox();

    frmAbout::Variant aboutVariant_;
    std::string programFolder_;
    std::string programFileName_;
    QWidget* surface_;
    std::unique_ptr<frmAbout> about_;
    bool unloaded_ = false;
};
