#include "print_handler.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineView>

namespace browser {

PrintHandler::PrintHandler(QWebEngineView* view, QWidget* dialogParent)
    : QObject(view), view_(view), dialogParent_(dialogParent),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    connect(view_, &QWebEngineView::printFinished, this, [this](bool ok) {
        busy_ = false;
        Q_EMIT printed(ok);
    });
}

PrintHandler::~PrintHandler() = default;

void PrintHandler::Print() {
    if (busy_)
        return;
    busy_ = true;
    auto* dialog = new QPrintDialog(printer_.get(), dialogParent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    connect(dialog, &QDialog::accepted, this, [this] {
        busy_ = false;
        PrintOn(printer_.get());
    });
    connect(dialog, &QDialog::rejected, this, [this] { busy_ = false; });
    dialog->open(); // window-modal, returns at once
    Q_EMIT dialogOpened(dialog);
}

bool PrintHandler::PrintOn(QPrinter* printer) {
    if (busy_)
        return false;
    busy_ = true;
    view_->print(printer);
    return true;
}

} // namespace browser
