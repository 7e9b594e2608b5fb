/*
 * Sends one HTTP request and blocks the calling thread until it is answered, the time-out fires or
 * the transport fails. A local network manager and event loop exist only for the call. A timer
 * aborts the reply on time-out. Afterwards, the reply is either turned into a DXHTTPResponse or
 * mapped to a DXURLErrorDomain code by codeForReplyError.
 */
#include "DXSynchronousRequest.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace {

// timedOut is checked first because aborting on time-out leaves the reply with
// OperationCanceledError, which would otherwise map to DXURLErrorCancelled instead of
// DXURLErrorTimedOut.
qint64 codeForReplyError(QNetworkReply::NetworkError error, bool timedOut) {
    if (timedOut) {
        return DXURLErrorTimedOut;
    }
    switch (error) {
    case QNetworkReply::TimeoutError:
        return DXURLErrorTimedOut;
    case QNetworkReply::HostNotFoundError:
        return DXURLErrorCannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
        return DXURLErrorCannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
        return DXURLErrorNetworkConnectionLost;
    case QNetworkReply::SslHandshakeFailedError:
        return DXURLErrorServerCertificateUntrusted;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return DXURLErrorNetworkConnectionLost;
    case QNetworkReply::ProtocolUnknownError:
        return DXURLErrorUnsupportedURL;
    case QNetworkReply::OperationCanceledError:
        return DXURLErrorCancelled;
    default:
        return DXURLErrorUnknown;
    }
}

} // namespace

std::optional<DXHTTPResponse> DXSynchronousRequest::send(const QByteArray& method, const QNetworkRequest& request,
                                                         const QByteArray& body, std::chrono::milliseconds timeout,
                                                         platform::Error* error) {
    // The caller's error is reset first, so a successful call never leaves an earlier failure in
    // it.
    if (error) {
        *error = platform::Error();
    }
    const QUrl url = request.url();
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        platform::setError(error, platform::Error::withDescription(
                                      DXURLErrorDomain, DXURLErrorBadURL,
                                      QStringLiteral("The URL is not valid: %1").arg(url.toDisplayString())));
        return std::nullopt;
    }

    QNetworkAccessManager manager;
    QNetworkRequest outgoing(request);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QBuffer payload;
    payload.setData(body);
    // The payload is declared before the reply, so it outlives it and stays readable while the
    // body is uploaded; a GET with an empty body is sent with no device at all.
    payload.open(QIODevice::ReadOnly);
    // Declared after the manager, so it goes first.
    std::unique_ptr<QNetworkReply> reply(
        manager.sendCustomRequest(outgoing, method, body.isEmpty() && method == "GET" ? nullptr : &payload));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // Aborting makes the reply emit finished, which quits the loop; the flag keeps the outcome
    // reported as a time-out.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeout);
    // A reply that has already finished has already emitted its signal, so entering the loop then
    // would wait for the full time-out.
    if (!reply->isFinished()) {
        // Timer and network events still run while waiting, but user input is held back until the
        // call returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    timer.stop();

    std::optional<DXHTTPResponse> result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int replyError = reply->error();
    // Errors 201-299 and 401-499 only restate an HTTP status; the others mean no full reply.
    const bool transportFailed = replyError != QNetworkReply::NoError && !(replyError >= 201 && replyError <= 299)
                                 && !(replyError >= 401 && replyError <= 499);
    // For example, a 404 sets ContentNotFoundError, which is in the 201–299 range, so the caller
    // gets a response with statusCode 404 rather than an error.
    if (!timedOut && status.isValid() && !transportFailed) {
        // A status means the server answered; an error status is still its answer.
        DXHTTPResponse response;
        response.statusCode = status.toInt();
        response.headers = reply->rawHeaderPairs();
        response.body = reply->readAll();
        result = std::move(response);
    } else {
        const qint64 code = codeForReplyError(reply->error(), timedOut);
        const QString description = timedOut ? QStringLiteral("The request timed out.") : reply->errorString();
        platform::Error failure = platform::Error::withDescription(DXURLErrorDomain, code, description);
        // The failing URL is attached so that callers can name it when they report the error.
        failure.setUserInfoValue(QStringLiteral("NSErrorFailingURLStringKey"), url.toString());
        platform::setError(error, failure);
    }
    return result;
}
