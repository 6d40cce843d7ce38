#include "res_scheme_handler.h"

#include "content_types.h"
#include "own_book.h"
#include "res_address.h"

#include <QBuffer>
#include <QMap>
#include <QWebEngineUrlRequestJob>

namespace browser {
namespace {

// The device lives exactly as long as the job that reads it.
void Reply(QWebEngineUrlRequestJob* job, const QByteArray& contentType, QIODevice* device) {
    QObject::connect(job, &QObject::destroyed, device, &QObject::deleteLater);
    job->reply(contentType, device);
}

// Frames ask for a document; pictures, scripts, style sheets and reads by script do not.
bool AsksForPage(const QWebEngineUrlRequestJob& job) {
    const auto headers = job.requestHeaders();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare("Accept", Qt::CaseInsensitive) == 0 && it.value().contains("text/html"))
            return true;
    }
    return false;
}

// The browser's own navigations have no initiator; the book's pages have the scheme's origin.
bool FromTheBook(const QWebEngineUrlRequestJob& job) {
    const QUrl initiator = job.initiator();
    return initiator.isEmpty() || initiator.scheme() == QLatin1String(kResScheme);
}

} // namespace

ResSchemeHandler::ResSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void ResSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const std::string path = ResPathOf(job->requestUrl());
    const auto address = SplitResPath(path, OwnBookPath());
    std::unique_ptr<QIODevice> device;
    // Only the running e-book's own resources, and only to the e-book itself: any other file, and
    // any request of a page from elsewhere (the web, a data: page), answers as a page it does not hold.
    // They come from the file the book started from, whatever its path holds by now.
    if (address && FromTheBook(*job) && IsOwnBook(address->executable))
        device = indexes_.OpenResource(OwnBookFile(), address->type, address->name);
    if (!device && !AsksForPage(*job)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound); // a picture, script or read that is not there
        return;
    }
    if (!device) {
        auto* page = new QBuffer;
        page->setData(MissingPage(QString::fromUtf8(path.substr(path.rfind('/') + 1))));
        page->open(QIODevice::ReadOnly);
        Reply(job, "text/html", page);
        return;
    }
    Reply(job, ContentTypeForName(address->name.text), device.release());
}

} // namespace browser
