/*
 * A non-modal find window over one web page. Both buttons lead to Find, which builds the engine's
 * flags, restarts the search when the letter-case choice changed, and asks the page
 * asynchronously. The engine's answer returns through ShowResult, which shows the match count and
 * emits searched. Hiding the dialog clears the page's highlighting.
 */
#include "find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

namespace browser {

FindDialog::FindDialog(QWebEnginePage* page, QWidget* parent)
    : QDialog(parent), page_(page), findText_(new QLineEdit(this)),
      matchCase_(new QCheckBox(tr("Match &case"), this)), status_(new QLabel(this)),
      findNextButton_(new QPushButton(tr("Find &Next"), this)),
      findPreviousButton_(new QPushButton(tr("Find &Previous"), this)) {
    setWindowTitle(tr("Find"));
    auto* closeButton = new QPushButton(tr("Close"), this);
    auto* label = new QLabel(tr("Fi&nd what:"), this);
    // The label's mnemonic moves the focus to the text field.
    label->setBuddy(findText_);
    // Enter in the text field presses Find Next.
    findNextButton_->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(findText_, 0, 1);
    grid->addWidget(findNextButton_, 0, 2);
    grid->addWidget(matchCase_, 1, 1);
    grid->addWidget(findPreviousButton_, 1, 2);
    grid->addWidget(status_, 2, 1);
    grid->addWidget(closeButton, 2, 2);

    connect(findNextButton_, &QPushButton::clicked, this, &FindDialog::FindNext);
    connect(findPreviousButton_, &QPushButton::clicked, this, &FindDialog::FindPrevious);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // A count from the last search would be wrong for the new text.
    connect(findText_, &QLineEdit::textChanged, this, [this] { status_->clear(); });
}

void FindDialog::Open() {
    show();
    raise();
    activateWindow();
    findText_->setFocus(Qt::OtherFocusReason);
    findText_->selectAll();
}

void FindDialog::FindNext() {
    Find(false);
}
void FindDialog::FindPrevious() {
    Find(true);
}

void FindDialog::Find(bool backward) {
    if (findText_->text().isEmpty())
        return;
    QWebEnginePage::FindFlags flags;
    if (backward)
        flags |= QWebEnginePage::FindBackward;
    if (matchCase_->isChecked())
        flags |= QWebEnginePage::FindCaseSensitively;
    // The engine continues a search with the same text under its first letter-case rule; a changed
    // rule starts a new search.
    const bool caseSensitive = matchCase_->isChecked();
    // An empty search ends the engine's current search, so the next call begins anew under the new
    // rule.
    if (caseSensitive != lastCaseSensitive_)
        page_->findText(QString());
    lastCaseSensitive_ = caseSensitive;
    // The engine answers later; if the dialog has been destroyed by then, the callback does
    // nothing.
    QPointer<FindDialog> self(this);
    page_->findText(findText_->text(), flags, [self](const QWebEngineFindTextResult& result) {
        if (self)
            self->ShowResult(result);
    });
}

void FindDialog::ShowResult(const QWebEngineFindTextResult& result) {
    // Zero matches shows its own text; otherwise active match 3 of 7, for example, reads "3 of 7
    // matches".
    if (result.numberOfMatches() == 0)
        status_->setText(tr("No matches"));
    else
        status_->setText(tr("%1 of %2 matches").arg(result.activeMatch()).arg(result.numberOfMatches()));
    // Emitted for every answer, zero matches included.
    Q_EMIT searched(result.activeMatch(), result.numberOfMatches());
}

void FindDialog::hideEvent(QHideEvent* event) {
    page_->findText(QString()); // drops the highlighting of the last search
    QDialog::hideEvent(event);
}

} // namespace browser
