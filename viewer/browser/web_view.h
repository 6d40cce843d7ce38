#pragma once
// The e-book's embedded browser: a Qt WebEngine view in an off-the-record profile whose "res" scheme
// serves "RES://" + executable path + "/" + name from the executable's content resources.
#include <QWidget>
#include <string>

class QWebEngineView;

class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Must run in main() before the application object exists.
    static void RegisterScheme();

    void Navigate(const std::string& address); // Windows-1252 bytes; returns at once
    void GoBack();
    void GoForward();
    void Stop();
    void Refresh();
    void TakeFocus();

    // Places in twips; a negative left puts the left border outside the parent.
    void SetTwipRect(double left, double top, double width, double height);
    double LeftTwips() const;
    double TopTwips() const;
    double WidthTwips() const;
    double HeightTwips() const;

    QWebEngineView* view() const;
    QString currentUrl() const;

Q_SIGNALS:
    void loadFinished(bool ok);
};
