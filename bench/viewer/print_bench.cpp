// Prints one page of many sheets to a PDF file through the viewer's browser and print handler, and the
// same page through a bare QWebEnginePage::printToPdf, in interleaved pairs; prints the time ratio.
//   wd_bench_print [sheets = 20] [pairs = 7]      (on a display; Xvfb will do)
#include "engine_loop.h"
#include "exe_resources.h"
#include "own_book.h"
#include "print_handler.h"
#include "web_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using benchloop::Load;
using benchloop::Median;
using benchloop::WaitUntil;

// Text on every sheet, as a book's chapter would have it.
std::string SheetsPage(int sheets) {
    // break-after:page puts each chapter on a sheet of its own. Each chapter has six copies of the
    // same paragraph.
    std::string page =
        "<html><head><title>print</title><style>section{break-after:page}</style></head><body>";
    for (int sheet = 1; sheet <= sheets; ++sheet) {
        page += "<section><h1>Chapter " + std::to_string(sheet) + "</h1>";
        for (int paragraph = 0; paragraph < 6; ++paragraph)
            page += "<p>The harbour lights came on one by one as the boats returned, and the keeper wrote "
                    "the evening's weather into the log before the last ferry left the pier.</p>";
        page += "</section>";
    }
    return page + "</body></html>";
}

// Milliseconds from the start of a print until `finished` holds, or a negative number on failure.
double Timed(const std::function<void()>& start, const std::function<bool()>& finished) {
    QElapsedTimer timer;
    timer.start();
    start();
    if (!WaitUntil(finished))
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    WebView::RegisterScheme();
    QApplication app(argc, argv);
    const int sheets = argc > 1 ? std::atoi(argv[1]) : 20;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 7;

    QTemporaryDir dir;
    const std::string page = SheetsPage(sheets);
    const std::string book = dir.filePath("book.exe").toStdString();
    // This program's own file becomes the book, with the page added as PRINT.HTM. The same page is
    // also written as a plain file for the baseline.
    QFile::copy(QCoreApplication::applicationFilePath(), QString::fromStdString(book));
    auto* update = platform::BeginUpdateResource(book, true);
    if (!update ||
        !platform::UpdateResource(update, platform::ResId::Number(2110), platform::ResId::Text("PRINT.HTM"),
                                  0, page.data(), page.size()) ||
        !platform::EndUpdateResource(update, false)) {
        std::fprintf(stderr, "cannot build the book\n");
        return 1;
    }
    QFile plain(dir.filePath("print.htm"));
    plain.open(QIODevice::WriteOnly);
    plain.write(page.data(), static_cast<qint64>(page.size()));
    plain.close();
    browser::SetOwnBook(book);

    // The viewer's browser, printing as accepting its dialog does.
    WebView web;
    web.resize(800, 600);
    web.show();
    QUrl resPage;
    resPage.setScheme("res");
    resPage.setPath(QString::fromStdString(book) + "/print.htm");
    // The baseline: a bare page of its own profile.
    QWebEngineProfile bareProfile;
    QWebEnginePage bare(&bareProfile);
    // Both pages are loaded before any timing, so only printing is measured.
    if (!Load(web.view()->page(), resPage) || !Load(&bare, QUrl::fromLocalFile(plain.fileName()))) {
        std::fprintf(stderr, "page did not load\n");
        return 1;
    }

    QPrinter printer(QPrinter::HighResolution); // as the print dialog's printer
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The layout is taken once from the viewer's printer and handed to printToPdf, so both sides
    // print to the same page layout.
    const QPageLayout layout = printer.pageLayout();
    browser::PrintHandler* handler = web.printHandler();
    // The baseline's connection is made once; bareDone is reset before each of its legs.
    bool bareDone = false, bareOk = false;
    QObject::connect(&bare, &QWebEnginePage::pdfPrintingFinished, [&](const QString&, bool ok) {
        bareDone = true;
        bareOk = ok;
    });

    std::vector<double> viewerMs, bareMs, ratios;
    for (int i = 0; i < pairs; ++i) {
        double viewerTime = -1, bareTime = -1;
        qint64 viewerBytes = 0, bareBytes = 0;
        for (int leg = 0; leg < 2; ++leg) {
            // The viewer goes first in even pairs and the baseline in odd ones.
            const bool viewer = (leg == 0) == (i % 2 == 0); // alternate which goes first
            const QString file = dir.filePath(viewer ? "viewer.pdf" : "bare.pdf");
            // Removing the old file means the size read afterwards belongs to this print.
            QFile::remove(file);
            if (viewer) {
                printer.setOutputFileName(file);
                bool ok = false, done = false;
                // Made and dropped within the leg, because the lambda refers to `done` and `ok`,
                // which end with this block.
                auto c = QObject::connect(handler, &browser::PrintHandler::printed, [&](bool result) {
                    done = true;
                    ok = result;
                });
                viewerTime = Timed([&] { handler->PrintOn(&printer); }, [&] { return done; });
                QObject::disconnect(c);
                if (!ok)
                    viewerTime = -1;
                viewerBytes = QFileInfo(file).size();
            } else {
                bareDone = false;
                bareTime = Timed([&] { bare.printToPdf(file, layout); }, [&] { return bareDone; });
                if (!bareOk)
                    bareTime = -1;
                bareBytes = QFileInfo(file).size();
            }
        }
        // Either side timing out or reporting failure ends the benchmark with status 1.
        if (viewerTime <= 0 || bareTime <= 0) {
            std::fprintf(stderr, "a print failed\n");
            return 1;
        }
        viewerMs.push_back(viewerTime);
        bareMs.push_back(bareTime);
        ratios.push_back(viewerTime / bareTime);
        std::printf("pair %d: viewer %.0f ms (%lld bytes), printToPdf %.0f ms (%lld bytes)\n", i + 1,
                    viewerTime, static_cast<long long>(viewerBytes), bareTime,
                    static_cast<long long>(bareBytes));
    }
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    // Only the median ratio is judged against the goal of 2, printed as ok or MISSED. The exit
    // status is 0 either way.
    std::printf(
        "printing %d sheets to a PDF file, viewer / printToPdf: ratio %.3f (min %.3f, max %.3f; median of "
        "%d pair ratios), goal <= 2 %s; medians %.0f against %.0f ms\n",
        sheets, Median(ratios), *least, *most, pairs, Median(ratios) <= 2 ? "ok" : "MISSED", Median(viewerMs),
        Median(bareMs));
    return 0;
}
