#include "menu_window.h"

#include "line_control.h"
#include "twips.h"
#include "web_view.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>

namespace {

constexpr double kWebViewLeft = -120; // the browser's left border lies outside the window
constexpr double kStbHeight = 375;

// Each step of the resize rule runs on its own; a size the control cannot take is skipped.
template <typename Set> void SetIfValid(double value, Set set) {
    if (value >= 0)
        set(value);
}

} // namespace

MenuWindow::MenuWindow() : ViewerWindow(frmAbout::Variant::Tall) {
    Build();
}

MenuWindow::MenuWindow(std::string programFolder, std::string programName)
    : ViewerWindow(frmAbout::Variant::Tall, std::move(programFolder), std::move(programName)) {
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

    struct Item {
        QAction** action;
        const char* name;
        const char* caption;
        void (ViewerWindow::*command)();
    };
    const Item items[] = {
        {&mnBack, "mnBack", "Back", &ViewerWindow::Back},
        {&mnNext, "mnNext", "Next", &ViewerWindow::Next},
        {&mnStop, "mnStop", "Stop", &ViewerWindow::StopLoading},
        {&mnRefresh, "mnRefresh", "Refresh", &ViewerWindow::RefreshPage},
        {&mnHome, "mnHome", "Home", &ViewerWindow::Home},
        {&mnFind, "mnFind", "Search", &ViewerWindow::Find},
        {&mnPrint, "mnPrint", "Print", &ViewerWindow::Print},
        {&mnInfo, "mnInfo", "Ebook Info", &ViewerWindow::Info},
        {&mnExit, "mnExit", "Exit", &ViewerWindow::Exit},
    };
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);
    for (const Item& item : items) {
        QAction* action = bar->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(item.name);
        connect(action, &QAction::triggered, this, item.command);
        *item.action = action;
    }

    Stb = new QStatusBar(surface);
    Stb->setObjectName("Stb");
    Stb->setSizeGripEnabled(false);
    Stb->setGeometry(viewer::TwipRect(0, 3990, 7995, kStbHeight));

    setTabOrder(Stb, WebView);
    setTabOrder(WebView, txtTemp);

    // The design size is the inner size, below the menu bar.
    resize(viewer::Px(7995), viewer::Px(4365) + bar->sizeHint().height());
}

void MenuWindow::DisablePrintCommand() {
    mnPrint->setEnabled(false);
}

void MenuWindow::Form_Resize() {
    const float W = static_cast<float>(InnerWidthTwips());
    const float H = static_cast<float>(InnerHeightTwips());

    // The status bar keeps itself docked along the bottom edge.
    Stb->setGeometry(0, Surface()->height() - Stb->height(), Surface()->width(), Stb->height());

    SetIfValid(W, [&](double x) { Line1[0]->SetRightEnd(x); });
    SetIfValid(W, [&](double x) { Line1[1]->SetRightEnd(x); });
    SetIfValid(W - WebView->LeftTwips(), [&](double width) {
        WebView->SetTwipRect(WebView->LeftTwips(), WebView->TopTwips(), width, WebView->HeightTwips());
    });
    SetIfValid((H - WebView->TopTwips()) - viewer::Twips(Stb->height()), [&](double height) {
        WebView->SetTwipRect(WebView->LeftTwips(), WebView->TopTwips(), WebView->WidthTwips(), height);
    });
}
