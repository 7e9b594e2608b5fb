#pragma once

#include "Error.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace platform {

class AsyncSocketDelegate;
class DispatchQueue;

// A TCP client connection driven by requests: connect, read exactly N bytes, write bytes,
// each with a time-out and a tag that comes back in the delegate's callback. The socket
// works on its socket queue and calls its delegate on the delegate queue; both queues must
// outlive it. Reads and writes may be asked for from any thread, also before the
// connection is up. A read of zero bytes completes at once.
//
// Received bytes wait in a bounded buffer until a read asks for them, so a slow reader
// slows the peer down instead of filling memory. When the peer closes the connection, the
// bytes that had arrived are still served; the close is reported when a read cannot be
// served any more, or at once when nothing is left.
class AsyncSocket {
public:
    static inline const QString ErrorDomain = QStringLiteral("AsyncSocketErrorDomain");
    enum ErrorCode : int {
        ConnectTimeoutError = 1,
        ReadTimeoutError = 2,
        WriteTimeoutError = 3,
        ClosedError = 4,      // the peer closed the connection
        OtherError = 5,       // refused, reset, unreachable...
        BadParameterError = 6 // the attempt could not start
    };
    // In the user info of a ClosedError: bytes that had arrived but no read had taken.
    static inline const QString PendingBytesKey = QStringLiteral("AsyncSocketPendingBytes");

    AsyncSocket(AsyncSocketDelegate* delegate, DispatchQueue& delegateQueue, DispatchQueue& socketQueue);
    // Closes the connection without telling the delegate.
    ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // Starts connecting to an IPv4 or IPv6 address; false (and BadParameterError) when the
    // attempt cannot start. A timeout of zero or less waits as long as the system does.
    bool connectToHost(const QString& host, quint16 port, std::chrono::milliseconds timeout, Error* error = nullptr);

    void readData(qint64 length, std::chrono::milliseconds timeout, long tag);
    void writeData(const QByteArray& data, std::chrono::milliseconds timeout, long tag);

    // Ends the connection; the delegate hears socketDidDisconnect with a null error.
    void disconnect();

    // True from connectToHost() until the connection has ended.
    bool isConnected() const;

    // Thread-safe; after setDelegate(nullptr) returns no new callback starts (one already
    // running on the delegate queue finishes).
    void setDelegate(AsyncSocketDelegate* delegate);

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace platform
