#include "res_scheme_handler.h"

#include "content_types.h"
#include "res_address.h"

#include <QWebEngineUrlRequestJob>

namespace browser {

ResSchemeHandler::ResSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void ResSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const auto address = SplitResPath(ResPathOf(job->requestUrl()));
    std::unique_ptr<QIODevice> device;
    if (address)
        device = indexes_.OpenResource(address->executable, address->type, address->name);
    if (!device) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job reads the device until it is destroyed, so the device lives exactly as long.
    QIODevice* reply = device.release();
    connect(job, &QObject::destroyed, reply, &QObject::deleteLater);
    job->reply(ContentTypeForName(address->name.text), reply);
}

} // namespace browser
