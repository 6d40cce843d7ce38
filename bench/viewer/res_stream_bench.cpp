// Streams one large resource through the res scheme and the same bytes as a plain QFile reply through a
// second scheme, in interleaved pairs, each timed by the page that pulls it; prints the throughput ratio.
//   wd_bench_res_stream [megabytes = 200] [pairs = 5]      (on a display; Xvfb will do)
#include "content_types.h"
#include "engine_loop.h"
#include "exe_resources.h"
#include "own_book.h"
#include "web_profile.h"
#include "web_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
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

// The second scheme's name; both pages load from a path URL, so the same script's relative
// 'big.bin' reaches the res e-book in one and the plain folder in the other.
constexpr char kPlainScheme[] = "plainfile";

// The baseline: it serves the URL's path as a file straight from disk, handing the job an open
// QFile to read from.
class PlainFileHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        // Fully decoded, so a temporary folder path with escaped characters opens as the real file
        // name.
        const QString path = job->requestUrl().path(QUrl::FullyDecoded);
        auto* file = new QFile(path);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The file lives as long as the job that reads from it and is deleted afterwards.
        connect(job, &QObject::destroyed, file, &QObject::deleteLater);
        job->reply(browser::ContentTypeForName(path.toStdString()), file);
    }
};

// Milliseconds the page took to pull big.bin completely, or a negative number on failure.
double Pull(QWebEngineView* view, qint64 expectedBytes) {
    // The page times the pull itself and leaves "milliseconds,bytes" in window.result, or 'error';
    // the clock covers the whole transfer up to the finished array buffer.
    view->page()->runJavaScript(R"(
        window.result = undefined;
        const t0 = performance.now();
        const x = new XMLHttpRequest();
        x.open('GET', 'big.bin');
        x.responseType = 'arraybuffer';
        x.onload = () => { window.result = [performance.now() - t0, x.response.byteLength].join(); };
        x.onerror = () => { window.result = 'error'; };
        x.send();)");
    QString result;
    // Each poll reads window.result and waits for the asynchronous callback before deciding;
    // undefined gives an invalid variant, an empty string, and so another poll.
    WaitUntil([&] {
        bool done = false;
        view->page()->runJavaScript("window.result", [&](const QVariant& v) {
            result = v.isValid() ? v.toString() : QString();
            done = true;
        });
        WaitUntil([&] { return done; });
        return !result.isEmpty();
    });
    const QStringList parts = result.split(',');
    // A result of 812.4,209715200 for 200 MB gives 812.4 ms; 'error' splits into one part and
    // returns -1.
    if (parts.size() != 2 || parts[1].toLongLong() != expectedBytes) {
        std::fprintf(stderr, "pull failed: %s\n", qPrintable(result));
        return -1;
    }
    return parts[0].toDouble();
}

} // namespace

int main(int argc, char** argv) {
    // Custom schemes must be registered before the QApplication exists, so both come first.
    WebView::RegisterScheme();
    QWebEngineUrlScheme plain(kPlainScheme);
    plain.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    plain.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                   QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(plain);
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 5;
    // Megabytes become bytes: 200 gives 209,715,200.
    const qint64 size = megabytes << 20;

    QTemporaryDir dir;
    const std::string page = "<html><head><title>stream</title></head><body></body></html>";
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Every byte is computed from its position, so the data is not one repeated value.
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>(k * 2654435761u >> 11);

    // The same bytes twice: as a resource inside a program, and as a plain file.
    const std::string book = dir.filePath("book.exe").toStdString();
    // This program's own executable serves as the template that receives the resources.
    QFile::copy(QCoreApplication::applicationFilePath(), QString::fromStdString(book));
    auto* update = platform::BeginUpdateResource(book, true);
    const auto type = platform::ResId::Number(2110);
    // Names are stored in upper case while the URLs ask in lower case; resource lookup ignores
    // ASCII case, as the other benchmark relies on.
    if (!update ||
        !platform::UpdateResource(update, type, platform::ResId::Text("STREAM.HTM"), 0, page.data(),
                                  page.size()) ||
        !platform::UpdateResource(update, type, platform::ResId::Text("BIG.BIN"), 0, bytes.data(),
                                  bytes.size()) ||
        !platform::EndUpdateResource(update, false)) {
        std::fprintf(stderr, "cannot build the book\n");
        return 1;
    }
    // The same page and bytes again, as ordinary files for the plain scheme.
    QDir().mkpath(dir.filePath("plain"));
    for (const auto& [name, content] :
         {std::pair{"stream.htm", &page}, std::pair{"big.bin", static_cast<const std::string*>(&bytes)}}) {
        QFile file(dir.filePath(QString("plain/") + name));
        file.open(QIODevice::WriteOnly);
        file.write(content->data(), static_cast<qint64>(content->size()));
    }
    // The buffer's memory is released once both copies are on disk, before the browser starts.
    bytes.clear();
    bytes.shrink_to_fit();
    browser::SetOwnBook(book); // the scheme serves one e-book only, and this program is not it

    // Parented to the profile, which owns the handler.
    browser::SharedProfile()->installUrlSchemeHandler(kPlainScheme,
                                                      new PlainFileHandler(browser::SharedProfile()));
    WebView web;
    web.resize(800, 600);
    web.show();
    QWebEngineView* view = web.view();
    QUrl resPage;
    resPage.setScheme("res");
    // The book's path followed by the page name, so big.bin resolves to a resource inside the same
    // book.
    resPage.setPath(QString::fromStdString(book) + "/stream.htm");
    QUrl plainPage;
    plainPage.setScheme(kPlainScheme);
    plainPage.setPath(dir.filePath("plain/stream.htm"));

    std::vector<double> resRates, plainRates, ratios;
    for (int i = 0; i < pairs; ++i) {
        double resMs = -1, plainMs = -1;
        for (int leg = 0; leg < 2; ++leg) {
            // Even pairs pull res first and odd pairs pull plain first; pair 2, with i = 1, starts
            // with the plain file.
            const bool res = (leg == 0) == (i % 2 == 0); // alternate which goes first
            // Each leg loads its own page first, so the relative request goes to the scheme being
            // measured.
            if (!Load(view->page(), res ? resPage : plainPage)) {
                std::fprintf(stderr, "page did not load\n");
                return 1;
            }
            (res ? resMs : plainMs) = Pull(view, size);
        }
        // A failed pull leaves -1, which ends the run.
        if (resMs <= 0 || plainMs <= 0)
            return 1;
        // Throughput in MB/s: 200 MB in 800 ms gives 250 MB/s. The ratio is res over plain, so 0.9
        // means res ran at nine-tenths of the plain file's speed.
        resRates.push_back(static_cast<double>(megabytes) * 1000.0 / resMs);
        plainRates.push_back(static_cast<double>(megabytes) * 1000.0 / plainMs);
        ratios.push_back(resRates.back() / plainRates.back());
        std::printf("pair %d: res %.0f ms (%.0f MB/s), plain file %.0f ms (%.0f MB/s)\n", i + 1, resMs,
                    resRates.back(), plainMs, plainRates.back());
    }
    // The range of the pair ratios, printed beside their median.
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf(
        "streaming %lld MB, res / plain file: ratio %.3f (min %.3f, max %.3f; median of %d pair ratios), "
        "goal >= 0.9; medians %.0f against %.0f MB/s\n",
        static_cast<long long>(megabytes), Median(ratios), *least, *most, pairs, Median(resRates),
        Median(plainRates));
    return 0;
}
