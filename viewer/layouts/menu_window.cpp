/*
 * Builds a window with a menu bar on top of ViewerWindow's shared parts. It adds two guide lines
 * under the browser, one top-level menu action for each entry of Commands, and a status bar. On
 * each resize, FitAboveStatusBar fits the browser and the lines above that bar.
 */
#include "menu_window.h"

#include "line_control.h"
#include "twips.h"
#include "web_view.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <utility>

namespace {

constexpr double kWebViewLeft = 0; // the page from its first column: the browser draws no border to hide
constexpr double kStbHeight = 375;

} // namespace

MenuWindow::MenuWindow() : ViewerWindow(frmAbout::Variant::Tall) {
    Build();
}

MenuWindow::MenuWindow(std::string programFolder, std::string programFileName)
    : ViewerWindow(frmAbout::Variant::Tall, std::move(programFolder), std::move(programFileName)) {
    Build();
}

void MenuWindow::Build() {
    QWidget* surface = Surface();

    // Under the browser: it hides them.
    Line1[1] = new viewer::LineControl(surface, QColor(128, 128, 128), 0, 795);
    Line1[1]->setObjectName("Line1_1");
    Line1[0] = new viewer::LineControl(surface, Qt::white, 0, 795);
    Line1[0]->setObjectName("Line1_0");
    Line1[0]->lower();
    Line1[1]->lower();

    WebView->SetTwipRect(kWebViewLeft, 0, 1530, 690);

    // Each pair names one command member; the static_assert keeps the table the same length as
    // Commands, which is indexed in step with it.
    const std::pair<QAction**, const char*> items[] = {
        {&mnBack, "mnBack"},       {&mnNext, "mnNext"}, {&mnStop, "mnStop"},
        {&mnRefresh, "mnRefresh"}, {&mnHome, "mnHome"}, {&mnFind, "mnFind"},
        {&mnPrint, "mnPrint"},     {&mnInfo, "mnInfo"}, {&mnExit, "mnExit"},
    };
    static_assert(std::size(items) == Commands.size());
    QMenuBar* bar = menuBar();
    // A non-native bar stays inside the window, so its sizeHint height below is part of the
    // window's height.
    bar->setNativeMenuBar(false);
    for (std::size_t i = 0; i < Commands.size(); ++i) {
        QAction* action = bar->addAction(QString::fromLatin1(Commands[i].caption));
        action->setObjectName(items[i].second);
        connect(action, &QAction::triggered, this, Commands[i].run);
        *items[i].first = action;
    }

    Stb = new QStatusBar(surface);
    Stb->setObjectName("Stb");
    Stb->setSizeGripEnabled(false);
    Stb->setGeometry(viewer::TwipRect(0, 3990, 7995, kStbHeight));

    // The tab order runs Stb, WebView, txtTemp.
    setTabOrder(Stb, WebView);
    setTabOrder(WebView, txtTemp);

    // The design size is the inner size, below the menu bar.
    resize(viewer::Px(7995), viewer::Px(4365) + bar->sizeHint().height());
}

void MenuWindow::DisablePrintCommand() {
    mnPrint->setEnabled(false);
    WebView->ForbidPrinting();
}

void MenuWindow::Form_Resize() {
    FitAboveStatusBar(Stb, Line1);
}
