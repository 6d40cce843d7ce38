#include "web_view.h"

#include "find_dialog.h"
#include "load_probe.h"
#include "print_handler.h"
#include "qt_text.h"
#include "res_address.h"
#include "web_profile.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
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

} // namespace

WebView::WebView(QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this)) {
    view_->setPage(new QWebEnginePage(browser::SharedProfile(), view_));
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
    connect(view_, &QWebEngineView::printRequested, print_, &browser::PrintHandler::Print);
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
                OpenPrintDialog();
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
