/*
 * Sends one POST through a local QNetworkAccessManager and blocks in a nested event loop until the
 * reply finishes or a single-shot timer aborts it. The outcome is then turned into an HTTP status
 * or an Error.
 */
#include "DXTrackerRequest.h"

#include "DXTrackerConstants.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

std::optional<int> DXTrackerRequest::post(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers,
                                          const QByteArray& body, std::chrono::milliseconds timeout,
                                          platform::Error* error) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // With both cache attributes set, every hit goes to the network and nothing is kept in a
    // cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& header : headers) {
        request.setRawHeader(header.first, header.second);
    }
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeout);
    // A reply that has already finished won't emit finished again, so entering the loop then would
    // wait for the timer.
    if (!reply->isFinished()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A time-out fails even if a status had already arrived; any other reply without a status
    // fails with the reply's error text.
    if (!timedOut && status.isValid()) {
        return status.toInt();
    }
    platform::setError(error, platform::Error::withDescription(
                                  QStringLiteral("NSURLErrorDomain"), timedOut ? -1001 : -1,
                                  timedOut ? QStringLiteral("The request timed out.") : reply->errorString()));
    return std::nullopt;
}
