#pragma once
// The browser's own find dialog: a small non-modal window that searches the page forward or
// backward, with or without letter case, and shows how many matches there are.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEnginePage;
class QWebEngineFindTextResult;

namespace browser {

class FindDialog final : public QDialog {
    Q_OBJECT
public:
    FindDialog(QWebEnginePage* page, QWidget* parent);

    // Shows the dialog (or brings it forward) with the search text selected.
    void Open();
    void FindNext();
    void FindPrevious();

    QLineEdit* findText() const { return findText_; }
    QCheckBox* matchCase() const { return matchCase_; }
    QLabel* status() const { return status_; }

Q_SIGNALS:
    void searched(int activeMatch, int numberOfMatches);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Find(bool backward);
    void ShowResult(const QWebEngineFindTextResult& result);

    QWebEnginePage* page_;
    QLineEdit* findText_;
    QCheckBox* matchCase_;
    QLabel* status_;
    QPushButton* findNextButton_;
    QPushButton* findPreviousButton_;
    bool lastCaseSensitive_ = false;
};

} // namespace browser
