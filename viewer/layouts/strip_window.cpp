/*
 * Builds a main window with a strip of nine picture buttons across the top, two guide lines, the
 * browser below the strip and a status bar. StripSettingsFor picks the picture folder and three
 * twip offsets from a template name, and Build applies them. Form_Resize fits the browser above
 * the status bar and stretches the strip to the browser's width.
 */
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

} // namespace

// Any name other than these two, including an empty one, gets the default folder with the same
// numbers as stylist.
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

StripWindow::StripWindow(const StripSettings& settings, std::string programFolder, std::string programFileName)
    : ViewerWindow(frmAbout::Variant::Standard, std::move(programFolder), std::move(programFileName)) {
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
        const char* caption; // each picture is named after its caption
    };
    const Button buttons[] = {
        {&cmdback, "cmdback", "Back"},          {&CmdNext, "CmdNext", "Next"}, {&CmdStop, "CmdStop", "Stop"},
        {&cmdRefresh, "cmdRefresh", "Refresh"}, {&cmdHome, "cmdHome", "Home"}, {&cmdFind, "cmdFind", "Find"},
        {&cmdPrint, "cmdPrint", "Print"},       {&cmdInfo, "cmdInfo", "Info"}, {&cmdExit, "cmdExit", "Exit"},
    };
    static_assert(std::size(buttons) == Commands.size());
    for (std::size_t i = 0; i < Commands.size(); ++i) {
        const Button& b = buttons[i];
        auto* button = new QToolButton(Picture1);
        button->setObjectName(b.name);
        button->setText(b.caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The path joins the folder with the lower-cased caption, e.g. standard's Refresh gives
        // ":/viewer/standard/refresh.svg".
        const QPixmap picture =
            viewer::Picture(settings.pictureFolder + "/" + QString::fromLatin1(b.caption).toLower() + ".svg");
        button->setIcon(QIcon(picture));
        // The icon keeps the picture's own size rather than a style default.
        button->setIconSize(picture.size());
        // Button i starts at 840·i twips, so the last one (i = 8) spans 6720 to 7575, inside the
        // 7935 twip strip.
        button->setGeometry(TwipRect(kButtonStep * static_cast<double>(i), 0, kButtonWidth, kButtonHeight));
        // StrongFocus lets Tab reach the tool buttons, which the chain below relies on.
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QToolButton::clicked, this, Commands[i].run);
        *b.control = button;
    }

    Stb = new QStatusBar(surface);
    Stb->setObjectName("Stb");
    Stb->setSizeGripEnabled(false);
    Stb->setGeometry(TwipRect(0, 3990, 7995, 375));

    // The chain links all 13 widgets in order, ending at txtTemp.
    QWidget* order[] = {Stb,     WebView, Picture1, cmdback, CmdNext, CmdStop, cmdRefresh,
                        cmdHome, cmdFind, cmdPrint, cmdInfo, cmdExit, txtTemp};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void StripWindow::DisablePrintCommand() {
    cmdPrint->setEnabled(false);
    WebView->ForbidPrinting();
}

void StripWindow::Form_Resize() {
    FitAboveStatusBar(Stb, Line1);
    // The strip stretches with the browser; its height stays.
    const double width = static_cast<float>(InnerWidthTwips()) - WebView->LeftTwips();
    if (width >= 0)
        Picture1->resize(viewer::Px(width), Picture1->height());
}
