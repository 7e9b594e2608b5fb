#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

class QByteArray;

namespace platform {

class AsyncSocket;
class Error;

// What an AsyncSocket tells its owner. Every call but socketShouldTimeoutRead comes on the
// socket's delegate queue, one at a time, in the order things happened.
class AsyncSocketDelegate {
public:
    virtual ~AsyncSocketDelegate();

    virtual void socketDidConnect(AsyncSocket* socket, const QString& host, quint16 port);
    // Exactly the bytes a readData() asked for, with its tag.
    virtual void socketDidReadData(AsyncSocket* socket, const QByteArray& data, long tag);
    virtual void socketDidWriteData(AsyncSocket* socket, long tag);
    // A read's time-out has passed: answer more time, or zero to end the connection with a
    // read time-out. Called on the socket's own queue, so it must only compute an answer.
    virtual std::chrono::milliseconds socketShouldTimeoutRead(AsyncSocket* socket, long tag,
                                                              std::chrono::milliseconds elapsed, qint64 bytesDone);
    // The connection ended: a null error after disconnect(), otherwise why.
    virtual void socketDidDisconnect(AsyncSocket* socket, const Error& error);
};

} // namespace platform
