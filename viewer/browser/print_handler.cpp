#include "print_handler.h"

#include "desktop.h"
#include "qt_text.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>

namespace browser {
namespace {

// The engine writes a PDF file itself, text and all, but only in colour: a grey-scale file is painted
// like a printer's sheets, and the printer's PDF writer makes it grey.
bool IsColourPdfFile(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
           printer.colorMode() == QPrinter::Color;
}

// Finer pictures than this only cost memory (a sheet at 1200 dpi is over 500 MB).
constexpr int kMostDotsPerInch = 600;

// Paints the engine's PDF of the page (the chosen range and layout already applied) onto the printer,
// one picture a sheet, over the whole sheet: the engine has laid the margins out itself.
bool PaintPdf(const QByteArray& pdf, QPrinter& printer) {
    QBuffer buffer;
    buffer.setData(pdf);
    if (pdf.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return false;
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        return false;
    const bool fullPage = printer.fullPage();
    printer.setFullPage(true);
    QPainter painter;
    bool ok = painter.begin(&printer);
    const int dotsPerInch = std::min(printer.resolution(), kMostDotsPerInch);
    for (int page = 0; ok && page < document.pageCount(); ++page) {
        if (page > 0)
            ok = printer.newPage();
        const QSize size = (document.pagePointSize(page) * dotsPerInch / 72.0).toSize();
        QImage sheet = document.render(page, size);
        ok = ok && !sheet.isNull();
        if (ok) {
            // The engine's sheets are transparent where nothing is drawn; paper is white. Laid under
            // the sheet itself: a second picture of a whole sheet at this resolution is large.
            QPainter under(&sheet);
            under.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            under.fillRect(sheet.rect(), Qt::white);
            under.end();
            painter.drawImage(painter.viewport(), sheet);
        }
    }
    if (painter.isActive())
        ok = painter.end() && ok;
    printer.setFullPage(fullPage);
    return ok;
}

} // namespace

PrintHandler::PrintHandler(QWebEngineView* view, QWidget* dialogParent)
    : QObject(view), view_(view), dialogParent_(dialogParent),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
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
        // Not the view's own print: it never reports the end of a print with a page range.
        view_->page()->printToPdf(
            [handler = QPointer<PrintHandler>(this), printer](const QByteArray& pdf) {
                if (handler)
                    handler->Finish(PaintPdf(pdf, *printer));
            },
            printer->pageLayout(), printer->pageRanges());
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
