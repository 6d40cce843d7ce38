/*
 * Checks that a stop action ends a page load that would otherwise never finish. A local TCP server
 * takes the browser's connection and reads its request but never replies, so the load stays in
 * progress. Once the request for /stalled.htm has arrived, the caller's stop runs, and the page's
 * loadingChanged reports for that address decide the result.
 */
#include "stalled_load.h"

#include "wait_for.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <optional>

namespace viewertest {

::testing::AssertionResult StopEndsAStalledLoad(QWebEnginePage& page,
                                                const std::function<void(const std::string&)>& navigate,
                                                const std::function<void()>& stop) {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return ::testing::AssertionFailure() << "no local port: " << server.errorString().toStdString();
    bool asked = false;
    // Accepted sockets stay open and unanswered until the server is destroyed on return.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) // kept open, never answered
            QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] {
                if (socket->readAll().contains("GET /stalled.htm"))
                    asked = true;
            });
    });
    const QUrl address(QString("http://127.0.0.1:%1/stalled.htm").arg(server.serverPort()));

    // Keeps the latest status other than started for the stalled address; other addresses are
    // ignored.
    std::optional<QWebEngineLoadingInfo::LoadStatus> end;
    const QMetaObject::Connection watch =
        QObject::connect(&page, &QWebEnginePage::loadingChanged, [&](const QWebEngineLoadingInfo& info) {
            if (info.url() == address && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                end = info.status();
        });
    // Without the arrived request there is nothing to stop, so stop runs only after that wait
    // succeeds.
    navigate(address.toString().toStdString());
    ::testing::AssertionResult result =
        testsupport::WaitFor("the browser's request to an address that never answers", [&] { return asked; });
    if (result) {
        stop();
        result = testsupport::WaitFor("the end of the load that Stop should stop", [&] { return end.has_value(); },
                                      std::chrono::seconds(60));
    }
    // Disconnected before return because the handler captures locals by reference.
    QObject::disconnect(watch);
    if (result && *end != QWebEngineLoadingInfo::LoadStoppedStatus)
        result = ::testing::AssertionFailure() << "the load ended with status " << static_cast<int>(*end)
                                               << ", not as stopped";
    return result;
}

} // namespace viewertest
