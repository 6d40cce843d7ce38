#include "strip_window.h"

#include "line_control.h"
#include "pictures.h"
#include "twips.h"
#include "web_view.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

namespace {

constexpr double kWebViewLeft = 15;
constexpr double kButtonWidth = 855;
constexpr double kButtonHeight = 735;
constexpr double kButtonStep = 840; // each button overlaps its right neighbour by 15

// Each step of the resize rule runs on its own; a size the control cannot take is skipped.
template <typename Set> void SetIfValid(double value, Set set) {
    if (value >= 0)
        set(value);
}

} // namespace

StripSettings StripSettingsFor(const QString& templateName) {
    if (templateName == "stylist")
        return {":/viewer/stylist", 870, 795, 810};
    if (templateName == "standard")
        return {":/viewer/standard", 750, 720, 720};
    return {":/viewer/default", 870, 795, 810};
}

StripWindow::StripWindow(const StripSettings& settings) : ViewerWindow(frmAbout::Variant::Standard) {
    Build(settings);
}

StripWindow::StripWindow(const StripSettings& settings, std::string programFolder, std::string programName)
    : ViewerWindow(frmAbout::Variant::Standard, std::move(programFolder), std::move(programName)) {
    Build(settings);
}

void StripWindow::Build(const StripSettings& settings) {
    using viewer::TwipRect;
    QWidget* surface = Surface();

    // Drawn beneath the strip: in standard the strip covers them.
    Line1[1] = new viewer::LineControl(surface, QColor(128, 128, 128), settings.line1Y, 795);
    Line1[1]->setObjectName("Line1_1");
    Line1[0] = new viewer::LineControl(surface, Qt::white, settings.line0Y, 795);
    Line1[0]->setObjectName("Line1_0");

    WebView->SetTwipRect(kWebViewLeft, settings.webViewTop, 1530, 690);

    Picture1 = new QWidget(surface);
    Picture1->setObjectName("Picture1");
    Picture1->setGeometry(TwipRect(0, 0, 7935, kButtonHeight));

    struct Button {
        QToolButton** control;
        const char* name;
        const char* caption;
        const char* picture;
        void (ViewerWindow::*command)();
    };
    const Button buttons[] = {
        {&cmdback, "cmdback", "Back", "back", &ViewerWindow::Back},
        {&CmdNext, "CmdNext", "Next", "next", &ViewerWindow::Next},
        {&CmdStop, "CmdStop", "Stop", "stop", &ViewerWindow::StopLoading},
        {&cmdRefresh, "cmdRefresh", "Refresh", "refresh", &ViewerWindow::RefreshPage},
        {&cmdHome, "cmdHome", "Home", "home", &ViewerWindow::Home},
        {&cmdFind, "cmdFind", "Find", "find", &ViewerWindow::Find},
        {&cmdPrint, "cmdPrint", "Print", "print", &ViewerWindow::Print},
        {&cmdInfo, "cmdInfo", "Info", "info", &ViewerWindow::Info},
        {&cmdExit, "cmdExit", "Exit", "exit", &ViewerWindow::Exit},
    };
    int index = 0;
    for (const Button& b : buttons) {
        auto* button = new QToolButton(Picture1);
        button->setObjectName(b.name);
        button->setText(b.caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        const QPixmap picture = viewer::Picture(settings.pictureFolder + "/" + b.picture + ".svg");
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.size());
        button->setGeometry(TwipRect(kButtonStep * index++, 0, kButtonWidth, kButtonHeight));
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QToolButton::clicked, this, b.command);
        *b.control = button;
    }

    Stb = new QStatusBar(surface);
    Stb->setObjectName("Stb");
    Stb->setSizeGripEnabled(false);
    Stb->setGeometry(TwipRect(0, 3990, 7995, 375));

    QWidget* order[] = {Stb,     WebView, Picture1, cmdback, CmdNext, CmdStop, cmdRefresh,
                        cmdHome, cmdFind, cmdPrint, cmdInfo, cmdExit, txtTemp};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void StripWindow::DisablePrintCommand() {
    cmdPrint->setEnabled(false);
}

void StripWindow::Form_Resize() {
    const float W = static_cast<float>(InnerWidthTwips());
    const float H = static_cast<float>(InnerHeightTwips());

    // The status bar keeps itself docked along the bottom edge.
    Stb->setGeometry(0, Surface()->height() - Stb->height(), Surface()->width(), Stb->height());

    SetIfValid(W, [&](double x) { Line1[0]->SetRightEnd(x); });
    SetIfValid(W, [&](double x) { Line1[1]->SetRightEnd(x); });
    SetIfValid(W - WebView->LeftTwips(), [&](double width) {
        WebView->SetTwipRect(WebView->LeftTwips(), WebView->TopTwips(), width, WebView->HeightTwips());
    });
    SetIfValid(W - WebView->LeftTwips(),
               [&](double width) { Picture1->resize(viewer::Px(width), Picture1->height()); });
    SetIfValid((H - WebView->TopTwips()) - viewer::Twips(Stb->height()), [&](double height) {
        WebView->SetTwipRect(WebView->LeftTwips(), WebView->TopTwips(), WebView->WidthTwips(), height);
    });
}
