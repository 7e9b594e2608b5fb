#pragma once

// One POST sent on the calling thread, which waits for the reply or the time-out. The
// certificate of an https server is checked against the system's trust store.

#include "Error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <optional>

class DXTrackerRequest {
public:
    // The HTTP status of the reply, or nullopt (and an Error) when no reply came.
    static std::optional<int> post(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers,
                                   const QByteArray& body, std::chrono::milliseconds timeout, platform::Error* error);
};
