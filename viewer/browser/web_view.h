#pragma once
// The e-book's embedded browser: a Qt WebEngine view in an off-the-record profile whose "res" scheme
// serves "RES://" + executable path + "/" + name from the executable's content resources.
#include <QPointer>
#include <QWidget>
#include <string>

class QWebEngineNewWindowRequest;
class QWebEngineView;

namespace browser {
class FindDialog;
class PrintHandler;
} // namespace browser

class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Must run in main() before the application object exists.
    static void RegisterScheme();

    void
    Navigate(const std::string& address); // UTF-8 bytes, paths as the file system's bytes; returns at once
    void GoBack();
    void GoForward();
    void Stop();
    void Refresh();
    void TakeFocus();

    // Places in twips; a negative left puts the left border outside the parent. A negative width or
    // height is refused and the size stays as it was.
    void SetTwipRect(double left, double top, double width, double height);
    double LeftTwips() const;
    double TopTwips() const;
    double WidthTwips() const;
    double HeightTwips() const;

    QWebEngineView* view() const;
    QString currentUrl() const;

    // The find dialog (created on first Ctrl+F; null before) and the print handler.
    browser::FindDialog* findDialog() const { return find_; }
    browser::PrintHandler* printHandler() const { return print_; }
    void OpenFindDialog();
    void OpenPrintDialog();

    // With printing forbidden nothing prints: neither Ctrl+P in the page nor its window.print().
    void ForbidPrinting();
    bool PrintingForbidden() const { return printingForbidden_; }

    // The page-source window that "View page source" opened last; null before.
    QWebEngineView* sourceWindow() const;

Q_SIGNALS:
    void loadFinished(bool ok);
    void printRefused(); // a print was asked for while printing is forbidden

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchKeys(QObject* object);
    void OpenNewWindow(QWebEngineNewWindowRequest& request);
    void AskToPrint();

    QWebEngineView* view_;
    browser::FindDialog* find_ = nullptr;
    browser::PrintHandler* print_;
    bool printingForbidden_ = false;
    QPointer<QWidget> sourceWindow_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};
