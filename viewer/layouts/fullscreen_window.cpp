#include "fullscreen_window.h"

#include "line_control.h"
#include "twips.h"
#include "web_view.h"
#include "x11_window.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <exception>
#include <utility>

namespace {

constexpr double kWebViewLeft = 0;      // the page from its first column: the browser draws no border to hide
constexpr double kToggleDistance = 700; // from the toggle's top to the window's bottom edge
constexpr double kToggleSize = 255;
constexpr double kPanelLeft = 400;
constexpr double kPanelWidth = 1695;
constexpr double kPanelHeight = 2415;
constexpr double kPanelButtonWidth = 1455;
constexpr double kPanelButtonHeight = 255;
constexpr double kPanelButtonStep = 240; // each button overlaps the next by 15

template <typename Step> void OnItsOwn(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

// The panel's white ground with its one-pixel black border.
class PanelShape final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

FullScreenWindow::FullScreenWindow() : ViewerWindow(frmAbout::Variant::Tall) {
    Build();
}

FullScreenWindow::FullScreenWindow(std::string programFolder, std::string programFileName)
    : ViewerWindow(frmAbout::Variant::Tall, std::move(programFolder), std::move(programFileName)) {
    Build();
}

void FullScreenWindow::Build() {
    using viewer::TwipRect;
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    QWidget* surface = Surface();

    // On the window's own surface beneath every control.
    Line1[1] = new viewer::LineControl(surface, QColor(128, 128, 128), 0, 795);
    Line1[1]->setObjectName("Line1_1");
    Line1[0] = new viewer::LineControl(surface, Qt::white, 0, 795);
    Line1[0]->setObjectName("Line1_0");
    Line1[0]->lower();
    Line1[1]->lower();

    WebView->SetTwipRect(kWebViewLeft, 0, 1530, 690);

    cmdMenu = new QPushButton(">", surface);
    cmdMenu->setObjectName("cmdMenu");
    cmdMenu->setGeometry(TwipRect(120, 4080, kToggleSize, kToggleSize));
    cmdMenu->setToolTip("Click this button for showing / hiding menu");
    QFont toggleFont("MS Sans Serif");
    toggleFont.setPointSizeF(8.25);
    toggleFont.setBold(true);
    cmdMenu->setFont(toggleFont);
    cmdMenu->setAutoDefault(false);
    connect(cmdMenu, &QPushButton::clicked, this, &FullScreenWindow::cmdMenu_Click);

    FMenu = new QWidget(surface);
    FMenu->setObjectName("FMenu");
    FMenu->setGeometry(TwipRect(kPanelLeft, 1440, kPanelWidth, kPanelHeight));
    QPalette panelPalette = FMenu->palette();
    panelPalette.setColor(QPalette::Window, panelPalette.color(QPalette::Active, QPalette::HighlightedText));
    FMenu->setPalette(panelPalette);
    FMenu->setAutoFillBackground(true);
    FMenu->setVisible(false);

    Shape1 = new PanelShape(FMenu);
    Shape1->setObjectName("Shape1");
    Shape1->setGeometry(TwipRect(0, 0, kPanelWidth, kPanelHeight));

    const std::pair<QPushButton**, const char*> items[] = {
        {&mnBack, "mnBack"},       {&mnNext, "mnNext"}, {&mnStop, "mnStop"},
        {&mnRefresh, "mnRefresh"}, {&mnHome, "mnHome"}, {&mnfind, "mnfind"},
        {&mnPrint, "mnPrint"},     {&mnInfo, "mnInfo"}, {&mnExit, "mnExit"},
    };
    static_assert(std::size(items) == Commands.size());
    QWidget* previous = cmdMenu;
    setTabOrder(WebView, txtTemp);
    setTabOrder(txtTemp, cmdMenu);
    for (std::size_t i = 0; i < Commands.size(); ++i) {
        auto* button = new QPushButton(QString::fromLatin1(Commands[i].caption), FMenu);
        button->setObjectName(items[i].second);
        button->setGeometry(TwipRect(120, 120 + kPanelButtonStep * static_cast<double>(i), kPanelButtonWidth,
                                     kPanelButtonHeight));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, Commands[i].run);
        setTabOrder(previous, button);
        previous = button;
        *items[i].first = button;
    }

    // Drawn over the browser that fills the window.
    FMenu->raise();
    cmdMenu->raise();

    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FullScreenWindow::FocusWindowChanged);
}

// The focus slots reach into this class: nothing may call them while the base classes end.
FullScreenWindow::~FullScreenWindow() {
    disconnect(focusClosing_);
    disconnect(qGuiApp, nullptr, this, nullptr);
}

// A window manager gives the keyboard back to the window that a closed dialog belonged to, but not
// always to one outside the task bar. When the window that has the keyboard, a dialog of this
// program, closes, the full-screen window takes the keyboard again. A reader who turned to another
// program first leaves the keyboard there.
void FullScreenWindow::FocusWindowChanged(QWindow* now) {
    disconnect(focusClosing_);
    if (!now || now == windowHandle())
        return;
    focusClosing_ = connect(now, &QWindow::visibleChanged, this, [this, now](bool visible) {
        const QWindow* focus = QGuiApplication::focusWindow();
        if (!visible && (!focus || focus == now) && isVisible() && !isMinimized())
            activateWindow();
    });
}

void FullScreenWindow::cmdMenu_Click() {
    if (cmdMenu->text() == ">") {
        FMenu->setVisible(true);
        cmdMenu->setText("<");
    } else {
        FMenu->setVisible(false);
        cmdMenu->setText(">");
    }
}

void FullScreenWindow::DisablePrintCommand() {
    mnPrint->setEnabled(false);
    WebView->ForbidPrinting();
}

double FullScreenWindow::ScreenWidthTwips() const {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return viewer::Twips(shown->geometry().width());
}

double FullScreenWindow::ScreenHeightTwips() const {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return viewer::Twips(shown->geometry().height());
}

// Without a border the outer size is the inner size.
void FullScreenWindow::SetWidthTwips(double width) {
    if (width > 0)
        resize(viewer::Px(width), height());
}

void FullScreenWindow::SetHeightTwips(double height) {
    if (height > 0)
        resize(width(), viewer::Px(height));
}

void FullScreenWindow::BeforeHomePage() {
    OnItsOwn([&] { SetWidthTwips(ScreenWidthTwips()); });
    OnItsOwn([&] { SetHeightTwips(ScreenHeightTwips()); });
}

void FullScreenWindow::ShowAtStart() {
    // The first position is left to the system. Asked for as the full-screen state, the window lies
    // above every panel of the desktop, which covers a window that is merely the screen's size.
    platform::KeepOutOfTaskBar(this);
    showFullScreen();
    activateWindow();
}

void FullScreenWindow::Form_Resize() {
    OnItsOwn([&] { SetWidthTwips(static_cast<float>(ScreenWidthTwips())); });
    OnItsOwn([&] { SetHeightTwips(static_cast<float>(ScreenHeightTwips())); });

    const float Ho = static_cast<float>(viewer::Twips(frameGeometry().height()));
    OnItsOwn([&] { cmdMenu->move(cmdMenu->x(), viewer::Px(Ho - kToggleDistance)); });
    OnItsOwn([&] {
        const float menuTop = static_cast<float>(viewer::Twips(cmdMenu->y()));
        const float drop =
            static_cast<float>(viewer::Twips(FMenu->height()) - viewer::Twips(cmdMenu->height()));
        FMenu->move(FMenu->x(), viewer::Px(menuTop - drop));
    });

    // W and H are read when their steps run, after the window took the screen's size.
    const float W = static_cast<float>(InnerWidthTwips());
    const float H = static_cast<float>(InnerHeightTwips());
    OnItsOwn([&] {
        if (W >= 0)
            Line1[0]->SetRightEnd(W);
    });
    OnItsOwn([&] {
        if (W >= 0)
            Line1[1]->SetRightEnd(W);
    });
    OnItsOwn([&] {
        WebView->SetTwipRect(WebView->LeftTwips(), WebView->TopTwips(), W - WebView->LeftTwips(),
                             WebView->HeightTwips());
    });
    OnItsOwn([&] {
        WebView->SetTwipRect(WebView->LeftTwips(), WebView->TopTwips(), WebView->WidthTwips(),
                             H - WebView->TopTwips());
    });
}
