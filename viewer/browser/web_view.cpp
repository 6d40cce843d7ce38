#include "web_view.h"

#include "desktop.h"
#include "find_dialog.h"
#include "load_probe.h"
#include "print_handler.h"
#include "qt_text.h"
#include "res_address.h"
#include "res_scheme_handler.h"
#include "web_profile.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwipsPerPixel = 15.0;

int Pixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

bool IsControlKey(const QKeyEvent* key, int which) {
    const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return key->key() == which && modifiers == Qt::ControlModifier;
}

// The engine's context menu with only the items that work here: saving and downloading have no
// place to go, and the inspector is not part of an e-book.
class BookView final : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        const QAction* unavailable[] = {
            pageAction(QWebEnginePage::SavePage),
            pageAction(QWebEnginePage::DownloadLinkToDisk),
            pageAction(QWebEnginePage::DownloadImageToDisk),
            pageAction(QWebEnginePage::DownloadMediaToDisk),
            pageAction(QWebEnginePage::InspectElement),
        };
        bool separatorBefore = true; // no separator at the top, none twice in a row
        for (QAction* action : menu->actions()) {
            const bool drop = std::find(std::begin(unavailable), std::end(unavailable), action) !=
                                  std::end(unavailable) ||
                              (action->isSeparator() && separatorBefore);
            if (drop) {
                menu->removeAction(action);
                continue;
            }
            separatorBefore = action->isSeparator();
        }
        while (!menu->actions().isEmpty() && menu->actions().back()->isSeparator())
            menu->removeAction(menu->actions().back());
        if (menu->actions().isEmpty()) {
            delete menu;
            return;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose, true);
        menu->popup(event->globalPos());
    }
};

// Addresses a reader may follow out of the book, to the desktop's browser or mail program.
bool LeavesTheBook(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

// Schemes whose addresses the engine loads itself; any other one it would hand to the desktop.
bool LoadedInside(const QUrl& url) {
    static const QStringList schemes = {QString::fromLatin1(browser::kResScheme),
                                        QStringLiteral("http"),
                                        QStringLiteral("https"),
                                        QStringLiteral("file"),
                                        QStringLiteral("about"),
                                        QStringLiteral("data"),
                                        QStringLiteral("blob"),
                                        QStringLiteral("view-source")};
    return schemes.contains(url.scheme());
}

// The engine asks here before it hands an address of another scheme to the desktop, and only after a
// reader's click or key: a mail address goes to the desktop's opener, every other scheme nowhere.
class BookPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (LoadedInside(url))
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        if (LeavesTheBook(url) && type == NavigationTypeLinkClicked)
            platform::desktop().OpenAddress(url.toString(QUrl::FullyEncoded).toStdString());
        return false;
    }
};

} // namespace

WebView::WebView(QWidget* parent) : QWidget(parent), view_(new BookView(this)) {
    view_->setPage(new BookPage(browser::SharedProfile(), view_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
    print_ = new browser::PrintHandler(view_, this);

    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        browser::NoteLoadFinished(ok);
        Q_EMIT loadFinished(ok);
    });
    // window.print() in a page opens the same dialog as Ctrl+P.
    connect(view_, &QWebEngineView::printRequested, this, &WebView::AskToPrint);
    // Links with a target and window.open(): no second browser window.
    connect(view_->page(), &QWebEnginePage::newWindowRequested, this, &WebView::OpenNewWindow);
    // The page's input widget is created and replaced by the view as it needs; keystrokes that are
    // posted to it never pass through the shortcut map, so they are caught here.
    WatchKeys(view_);
}

WebView::~WebView() = default;

void WebView::RegisterScheme() {
    browser::RegisterResScheme();
}

void WebView::WatchKeys(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType())
            WatchKeys(child);
    }
}

bool WebView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            WatchKeys(child);
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool find = IsControlKey(key, Qt::Key_F);
        const bool print = IsControlKey(key, Qt::Key_P);
        if (!find && !print)
            break;
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
            if (find)
                OpenFindDialog();
            else
                AskToPrint();
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void WebView::OpenFindDialog() {
    if (!find_)
        find_ = new browser::FindDialog(view_->page(), this);
    find_->Open();
}

void WebView::OpenPrintDialog() {
    print_->Print();
}

void WebView::AskToPrint() {
    if (printingForbidden_) {
        Q_EMIT printRefused();
        return;
    }
    OpenPrintDialog();
}

void WebView::ForbidPrinting() {
    printingForbidden_ = true;
}

// The e-book's own pages open in this browser, a web address that the reader opened in the desktop's
// browser; the page source opens in a window of its own, whose menu offers no more than the book's.
void WebView::OpenNewWindow(QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    if (url.scheme() == QLatin1String("view-source")) {
        auto* window = new BookView(this);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setPage(new BookPage(browser::SharedProfile(), window));
        connect(window, &QWebEngineView::titleChanged, window, &QWidget::setWindowTitle);
        request.openIn(window->page());
        window->resize(size().expandedTo(QSize(640, 480)));
        window->show();
        sourceWindow_ = window;
        return;
    }
    if (url.scheme() == QLatin1String(browser::kResScheme)) {
        view_->setUrl(url);
        return;
    }
    // A script alone opens nothing outside the book.
    if (request.isUserInitiated() && LeavesTheBook(url))
        platform::desktop().OpenAddress(url.toString(QUrl::FullyEncoded).toStdString());
}

QWebEngineView* WebView::sourceWindow() const {
    return qobject_cast<QWebEngineView*>(sourceWindow_.data());
}

void WebView::Navigate(const std::string& address) {
    if (browser::IsResAddress(address))
        view_->setUrl(browser::ResUrlFromAddress(address));
    else
        view_->setUrl(QUrl::fromUserInput(platform::FromText(address)));
}

void WebView::GoBack() {
    view_->back();
}
void WebView::GoForward() {
    view_->forward();
}
void WebView::Stop() {
    view_->stop();
}
void WebView::Refresh() {
    view_->reload();
}

void WebView::TakeFocus() {
    view_->setFocus(Qt::OtherFocusReason);
    if (QWidget* input = view_->focusProxy())
        input->setFocus(Qt::OtherFocusReason);
}

void WebView::SetTwipRect(double left, double top, double width, double height) {
    left_ = left;
    top_ = top;
    if (width >= 0)
        width_ = width;
    if (height >= 0)
        height_ = height;
    setGeometry(Pixels(left_), Pixels(top_), Pixels(width_), Pixels(height_));
}

double WebView::LeftTwips() const {
    return left_;
}
double WebView::TopTwips() const {
    return top_;
}
double WebView::WidthTwips() const {
    return width_;
}
double WebView::HeightTwips() const {
    return height_;
}

QWebEngineView* WebView::view() const {
    return view_;
}

QString WebView::currentUrl() const {
    return view_->url().toString();
}
