/*
 * Gives every delegate callback an empty default, so a subclass overrides only what it needs; the
 * default read time-out answer of zero lets a timed-out read end the connection.
 */
#include "AsyncSocketDelegate.h"

#include "Error.h"

namespace platform {

AsyncSocketDelegate::~AsyncSocketDelegate() = default;
void AsyncSocketDelegate::socketDidConnect(AsyncSocket*, const QString&, quint16) {}
void AsyncSocketDelegate::socketDidReadData(AsyncSocket*, const QByteArray&, long) {}
void AsyncSocketDelegate::socketDidWriteData(AsyncSocket*, long) {}
std::chrono::milliseconds AsyncSocketDelegate::socketShouldTimeoutRead(AsyncSocket*, long, std::chrono::milliseconds,
                                                                       qint64) {
    return std::chrono::milliseconds(0);
}
void AsyncSocketDelegate::socketDidDisconnect(AsyncSocket*, const Error&) {}

} // namespace platform
