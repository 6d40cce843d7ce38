#pragma once
// The browser's own print dialog. It owns the printer, opens the dialog without blocking, prints the
// page when the reader accepts, and ignores further requests until that print has finished.
#include <QObject>
#include <QPointer>
#include <QPrintDialog>
#include <QString>
#include <memory>

class QPrinter;
class QWebEngineView;
class QWidget;

namespace browser {

class PrintHandler final : public QObject {
    Q_OBJECT
public:
    PrintHandler(QWebEngineView* view, QWidget* dialogParent);
    ~PrintHandler() override;

    // Opens the print dialog; does nothing while a dialog is open or a print is running.
    void Print();
    // Prints the page on `printer` (what accepting the dialog does). False while a print runs.
    // A PDF file is written by the engine itself, which keeps the page's text; anything else gets the
    // sheets of the engine's PDF painted onto it. `printer` must live until `printed`.
    bool PrintOn(QPrinter* printer);
    // Returns once no print is running; meanwhile the engine's events run, the reader's input does not.
    void WaitForPrint();

    bool busy() const { return busy_; }
    bool printing() const { return printing_; }
    QPrintDialog* dialog() const { return dialog_; }
    QPrinter* printer() const { return printer_.get(); }

Q_SIGNALS:
    void dialogOpened(QPrintDialog* dialog);
    void printed(bool ok);

private:
    void Finish(bool ok);

    QWebEngineView* view_;
    QWidget* dialogParent_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<QPrintDialog> dialog_;
    QString target_; // the file or printer of the running print, for the reader's message
    bool busy_ = false;
    bool printing_ = false;
};

} // namespace browser
