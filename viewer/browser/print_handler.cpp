#include "print_handler.h"

#include "desktop.h"
#include "qt_text.h"

#include <QApplication>
#include <QEventLoop>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineView>
#include <QWidget>

namespace browser {
namespace {

// The engine writes a PDF file itself, text and all, but only in colour: a grey-scale file keeps the
// view's painting, whose PDF writer honours it.
bool IsColourPdfFile(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
           printer.colorMode() == QPrinter::Color;
}

} // namespace

PrintHandler::PrintHandler(QWebEngineView* view, QWidget* dialogParent)
    : QObject(view), view_(view), dialogParent_(dialogParent),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    connect(view_, &QWebEngineView::printFinished, this, &PrintHandler::Finish);
    connect(view_, &QWebEngineView::pdfPrintingFinished, this,
            [this](const QString&, bool ok) { Finish(ok); });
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
    printing_ = true;
    target_ =
        printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : printer->printerName();
    if (IsColourPdfFile(*printer)) {
        view_->printToPdf(printer->outputFileName(), printer->pageLayout(), printer->pageRanges());
    } else {
        view_->print(printer);
    }
    return true;
}

void PrintHandler::WaitForPrint() {
    if (!printing_)
        return;
    QEventLoop loop;
    connect(this, &PrintHandler::printed, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
}

void PrintHandler::Finish(bool ok) {
    busy_ = false;
    printing_ = false;
    Q_EMIT printed(ok);
    if (!ok) {
        // The engine gives no reason; the reader at least learns that nothing (or no whole file) came out.
        std::string text = "The page could not be printed";
        if (!target_.isEmpty())
            text += " to " + platform::ToText(target_);
        platform::desktop().MsgBox(dialogParent_, text + ".", platform::MsgButtons::Ok,
                                   platform::MsgIcon::Exclamation,
                                   platform::ToText(dialogParent_->window()->windowTitle()));
    }
}

} // namespace browser
