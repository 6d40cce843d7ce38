/*
 * Implements the window every layout shares: the constructor builds the inner surface with the
 * browser and a hidden text box holding the closing action, and Start runs the start-up through
 * this class's StartupWindow overrides before the first showing. Command handlers wrap each
 * browser call so a thrown std::exception is dropped. Form_Unload runs at most once, guarded by
 * unloaded_: it performs the closing action from the text box, then ends the program after any
 * print finishes. The destructor ends the program itself only when that never ran.
 */
#include "viewer_window.h"

#include "app_info.h"
#include "closing_action.h"
#include "form_font.h"
#include "frm_login.h"
#include "keystroke.h"
#include "line_control.h"
#include "own_book.h"
#include "pictures.h"
#include "print_handler.h"
#include "program_end.h"
#include "qt_text.h"
#include "twips.h"
#include "web_view.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <exception>
#include <limits>

namespace {

// Only std::exception and its subclasses are caught; any other thrown type still propagates.
template <typename Step> void Ignoring(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

// A print still being written finishes first: ending during it would leave a cut-off file.
void EndAfterPrinting(::WebView* web) {
    // A failure while waiting is dropped so the program still ends.
    Ignoring([&] { web->printHandler()->WaitForPrint(); });
    viewer::EndProgram();
}

// Negative results are skipped; a browser 200 twips from the left in a 150-twip-wide surface gives
// -50, and its width stays as it was.
template <typename Set> void SetIfValid(double value, Set set) {
    if (value >= 0)
        set(value);
}

} // namespace

// Each entry pairs a caption with a member pointer, called as (window.*run)().
const std::array<ViewerWindow::CommandAction, 9> ViewerWindow::Commands = {{
    {"Back", &ViewerWindow::Back},
    {"Next", &ViewerWindow::Next},
    {"Stop", &ViewerWindow::StopLoading},
    {"Refresh", &ViewerWindow::RefreshPage},
    {"Home", &ViewerWindow::Home},
    {"Search", &ViewerWindow::Find},
    {"Print", &ViewerWindow::Print},
    {"Ebook Info", &ViewerWindow::Info},
    {"Exit", &ViewerWindow::Exit},
}};

ViewerWindow::ViewerWindow(frmAbout::Variant aboutVariant, std::string programFolder,
                           std::string programFileName, const std::string& openFrom)
    : aboutVariant_(aboutVariant), programFolder_(std::move(programFolder)),
      programFileName_(std::move(programFileName)), surface_(new QWidget(this)) {
    setObjectName("frmmain");
    setCentralWidget(surface_);
    setFont(platform::FormFont());
    setWindowIcon(QIcon(viewer::Picture(":/viewer/book.svg")));
    // The browser serves this e-book's pages and no other file's.
    browser::SetOwnBook(viewer::AddBackslash(programFolder_) + programFileName_, openFrom);

    WebView = new ::WebView(surface_);
    WebView->setObjectName("WebView");

    txtTemp = new QLineEdit(surface_);
    txtTemp->setObjectName("txtTemp");
    // 4680, 3600, 3015 and 285 twips become 312, 240, 201 and 19 pixels.
    txtTemp->setGeometry(viewer::TwipRect(4680, 3600, 3015, 285));
    txtTemp->setVisible(false);
    // The closing action is kept whole: a line edit would cut it at 32,767 characters.
    txtTemp->setMaxLength(std::numeric_limits<int>::max());

    // The restored size: 7995 by 4365 twips, which is 533 by 291 pixels.
    resize(viewer::Px(7995), viewer::Px(4365));
}

// The running program's very file, whatever its path holds by now.
ViewerWindow::ViewerWindow(frmAbout::Variant aboutVariant)
    : ViewerWindow(aboutVariant, platform::ProgramFolder(), platform::ProgramFileName(), "/proc/self/exe") {}

ViewerWindow::~ViewerWindow() {
    // Terminate: the program ends. No waiting for a print here, where the layout's own part of the
    // window has already gone; Exit and the close box wait before anything is taken down.
    if (!unloaded_)
        viewer::EndProgram();
}

// Load before show: the start-up may end the program before the window ever appears.
void ViewerWindow::Start() {
    Form_Load();
    ShowAtStart();
}

void ViewerWindow::Form_Load() {
    viewer::RunStartup(*this, programFolder_, programFileName_, browser::OwnBookFile());
}

void ViewerWindow::ShowAtStart() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The restored geometry is centred on the screen's available area; with no primary screen
        // only the maximising happens.
        QRect place(QPoint(0, 0), size());
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
    showMaximized();
}

void ViewerWindow::Back() {
    Ignoring([&] { WebView->GoBack(); });
}

void ViewerWindow::Next() {
    Ignoring([&] { WebView->GoForward(); });
}

void ViewerWindow::StopLoading() {
    Ignoring([&] { WebView->Stop(); });
}

void ViewerWindow::RefreshPage() {
    Ignoring([&] { WebView->Refresh(); });
}

void ViewerWindow::Home() {
    // Uses the address the start-up stored through SetHomeUrl.
    Ignoring([&] { WebView->Navigate(HomeUrl); });
}

void ViewerWindow::Find() {
    // Find and Print give the browser focus first, then send its Ctrl+F or Ctrl+P shortcut.
    Ignoring([&] { WebView->TakeFocus(); });
    Ignoring([&] { browser::SendKeystroke(Qt::Key_F, Qt::ControlModifier); });
}

void ViewerWindow::Print() {
    Ignoring([&] { WebView->TakeFocus(); });
    Ignoring([&] { browser::SendKeystroke(Qt::Key_P, Qt::ControlModifier); });
}

void ViewerWindow::Info() {
    Ignoring([&] {
        AboutBox().exec();
        about_.reset(); // closing the box unloads it; the next Info reads the file again
    });
}

void ViewerWindow::Exit() {
    // close() reaches closeEvent and so Form_Unload; the end call after it matters only when that
    // returns, for example under a test hook.
    Ignoring([&] { close(); });
    EndAfterPrinting(WebView);
}

std::string ViewerWindow::Caption() const {
    return platform::ToText(windowTitle());
}

std::string ViewerWindow::TxtTempText() const {
    return platform::ToText(txtTemp->text());
}

double ViewerWindow::InnerWidthTwips() const {
    return viewer::Twips(surface_->width());
}

double ViewerWindow::InnerHeightTwips() const {
    return viewer::Twips(surface_->height());
}

void ViewerWindow::FitAboveStatusBar(QStatusBar* stb, viewer::LineControl* const (&lines)[2]) {
    // The inner size in twips; an inner area 800 pixels wide gives W = 12000.
    const float W = static_cast<float>(InnerWidthTwips());
    const float H = static_cast<float>(InnerHeightTwips());

    // The bar keeps its own height and spans the whole inner width along the bottom.
    stb->setGeometry(0, surface_->height() - stb->height(), surface_->width(), stb->height());

    SetIfValid(W, [&](double x) { lines[0]->SetRightEnd(x); });
    SetIfValid(W, [&](double x) { lines[1]->SetRightEnd(x); });
    SetIfValid(W - WebView->LeftTwips(), [&](double width) {
        WebView->SetTwipRect(WebView->LeftTwips(), WebView->TopTwips(), width, WebView->HeightTwips());
    });
    // Height down to the bar: 600 pixels inner height (9000 twips) minus a top of 900 twips and a
    // 20-pixel bar (300 twips) gives 7800 twips.
    SetIfValid((H - WebView->TopTwips()) - viewer::Twips(stb->height()), [&](double height) {
        WebView->SetTwipRect(WebView->LeftTwips(), WebView->TopTwips(), WebView->WidthTwips(), height);
    });
}

void ViewerWindow::YieldOnce() {
    // The start-up passes this to the package opening, so events are processed while the file is
    // read.
    QCoreApplication::processEvents();
}

bool ViewerWindow::ShowLogin(const std::string& storedDigest) {
    // The login form gets Form_Unload as a callback, so it can end the program through the same
    // path as closing the window.
    frmLogin login(this, [this] { Form_Unload(); });
    login.Tag = storedDigest;
    login.exec();
    return login.LoginSucceeded;
}

std::optional<std::string> ViewerWindow::LoadAboutTitle() {
    // Loads the about box if needed and keeps it loaded; Info resets it after showing.
    return AboutBox().InfoText(0);
}

void ViewerWindow::SetCaption(const std::string& caption) {
    setWindowTitle(platform::FromText(caption));
}

void ViewerWindow::SetTxtTemp(const std::string& text) {
    txtTemp->setText(platform::FromText(text));
}

void ViewerWindow::SetHomeUrl(const std::string& address) {
    HomeUrl = address;
}

void ViewerWindow::Navigate(const std::string& address) {
    WebView->Navigate(address);
}

frmAbout& ViewerWindow::AboutBox() {
    // Created on first use and kept until Info resets it; links it opens are navigated in this
    // window's browser.
    if (!about_)
        about_ = std::make_unique<frmAbout>(this, aboutVariant_, browser::OwnBookFile(),
                                            [this](const std::string& address) { Navigate(address); });
    return *about_;
}

void ViewerWindow::Form_Unload() {
    // The close box, Exit and the login prompt can all come here; only the first call performs the
    // closing action.
    if (unloaded_)
        return;
    unloaded_ = true;
    // The text box holds "MSG:" or "URL:" plus the value, as the start-up stored it, or stays
    // empty.
    viewer::PerformClosingAction(TxtTempText(), Caption(), this);
    EndAfterPrinting(WebView);
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // An exception from a layout's resize rule is dropped, so the resize itself always completes.
    Ignoring([&] { Form_Resize(); });
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    Form_Unload();
    // Accepted in every case; the window closes normally only when Form_Unload returned, as when
    // already unloaded or under a test hook.
    event->accept();
}
