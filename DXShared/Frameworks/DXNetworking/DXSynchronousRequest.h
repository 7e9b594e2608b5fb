#pragma once

// One HTTP(S) request sent on the calling thread, which waits for the reply. Certificates
// are checked as Qt's default TLS configuration says (the system's trust store); nothing is
// cached. Any thread may call it: the request runs on a network manager and event loop of
// the calling thread's own, so it does not depend on the main thread.

#include "Error.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>

#include <chrono>
#include <optional>

// Transport failures carry the codes of this domain.
inline const QString DXURLErrorDomain = QStringLiteral("NSURLErrorDomain");
enum DXURLErrorCode : qint64 {
    DXURLErrorUnknown = -1,
    DXURLErrorCancelled = -999,
    DXURLErrorBadURL = -1000,
    DXURLErrorTimedOut = -1001,
    DXURLErrorUnsupportedURL = -1002,
    DXURLErrorCannotFindHost = -1003,
    DXURLErrorCannotConnectToHost = -1004,
    DXURLErrorNetworkConnectionLost = -1005,
    DXURLErrorSecureConnectionFailed = -1200,
    DXURLErrorServerCertificateUntrusted = -1202,
};

struct DXHTTPResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class DXSynchronousRequest {
public:
    // The platform's default time-out of a request.
    static constexpr std::chrono::milliseconds defaultTimeout{60000};

    // Sends the request and waits for the whole reply or the time-out (counted from the
    // start, not from the last byte). An HTTP status of any value is a reply; no reply
    // (no connection, TLS refused, time-out, ...) gives nullopt and an Error in
    // DXURLErrorDomain.
    static std::optional<DXHTTPResponse> send(const QByteArray& method, const QNetworkRequest& request,
                                              const QByteArray& body,
                                              std::chrono::milliseconds timeout = defaultTimeout,
                                              platform::Error* error = nullptr);
};
