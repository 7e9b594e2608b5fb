/*
 * Implements AsyncSocket by keeping all connection state in a shared State object. The public
 * methods reach that state only by posting tasks onto the socket queue, and delegate callbacks go
 * out as tasks on the delegate queue through tellDelegate. connectToHost builds the socket and
 * timers on the socket queue. readData and writeData append requests to two queues, which pump()
 * and onBytesWritten() retire in order. Every error, time-out or disconnect() ends in
 * closeWithError, which clears the queues, tears down the Qt objects and reports to the delegate.
 */
#include "AsyncSocket.h"

#include "AsyncSocketDelegate.h"
#include "DispatchQueue.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>

namespace platform {

namespace {

// How many received bytes wait for a read before the socket stops taking more from the
// system (the peer then waits).
constexpr qint64 kReadBufferSize = 512 * 1024;

// One readData call: the exact byte count to deliver, its time-out (zero or less means untimed)
// and the tag returned with the data.
struct ReadRequest {
    qint64 length = 0;
    std::chrono::milliseconds timeout{0};
    long tag = 0;
};

// endOffset example: writes of 10 and then 5 bytes get endOffsets 10 and 15, so the second
// completes once totalWritten reaches 15.
struct WriteRequest {
    qint64 endOffset = 0; // total bytes written when this write is complete
    std::chrono::milliseconds timeout{0};
    long tag = 0;
};

// Builds an error in AsyncSocket's domain with the text under LocalizedDescriptionKey; an entry
// with that key in extra is replaced by the text.
Error socketError(int code, const QString& text, const QVariantMap& extra = {}) {
    QVariantMap info = extra;
    info.insert(LocalizedDescriptionKey, text);
    return Error(AsyncSocket::ErrorDomain, code, info);
}

} // namespace

// Owned through shared_ptr by the AsyncSocket and by every posted task, so a task still queued
// after the AsyncSocket is gone works on live memory. Qt signal handlers take only weak
// references.
struct AsyncSocket::State : std::enable_shared_from_this<AsyncSocket::State> {
    AsyncSocket* owner = nullptr;
    DispatchQueue* delegateQueue = nullptr;
    DispatchQueue* socketQueue = nullptr;

    // Guards only delegate, which setDelegate changes from any thread while delegate-queue tasks
    // read it.
    mutable std::mutex mutex;
    AsyncSocketDelegate* delegate = nullptr;
    // Claimed by connectToHost on the caller's thread and read by isConnected; it is set back to
    // false only on the socket queue when the connection ends.
    std::atomic<bool> connected{false};

    // Touched only on the socket queue.
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<QTimer> connectTimer;
    std::unique_ptr<QTimer> readTimer;
    std::unique_ptr<QTimer> writeTimer;
    QElapsedTimer readClock;
    std::deque<ReadRequest> reads;
    std::deque<WriteRequest> writes;
    QByteArray pendingWrites; // asked for before the connection was up
    QByteArray readBuffer;    // bytes of the current read so far, then bytes left after EOF
    // Byte counts since connectToHost; a write completes when totalWritten reaches its endOffset.
    qint64 totalQueued = 0;
    qint64 totalWritten = 0;
    QString host;
    quint16 port = 0;
    bool isOpen = false;     // between connect request and close
    bool isUp = false;       // TCP connection established
    bool peerClosed = false; // EOF seen; remaining bytes are in readBuffer

    // Runs a delegate callback on the delegate queue unless the delegate is gone by then.
    template <typename F>
    void tellDelegate(F&& f) {
        // The delegate is read only when the task runs, under the mutex, so setDelegate(nullptr)
        // stops every callback that has not started yet.
        auto self = shared_from_this();
        delegateQueue->async([self, f = std::forward<F>(f)]() mutable {
            AsyncSocketDelegate* target = nullptr;
            {
                std::lock_guard lock(self->mutex);
                target = self->delegate;
            }
            if (target) {
                f(target, self->owner);
            }
        });
    }

    // Runs on the socket queue, so the socket and timers belong to that thread and their signals
    // arrive on its loop. Handlers hold weak references, so a late signal does nothing once State
    // is gone.
    void makeObjects() {
        socket = std::make_unique<QTcpSocket>();
        // When Qt's buffer holds kReadBufferSize unread bytes, Qt stops reading from the system
        // and TCP flow control holds the peer back.
        socket->setReadBufferSize(kReadBufferSize);
        connectTimer = std::make_unique<QTimer>();
        readTimer = std::make_unique<QTimer>();
        writeTimer = std::make_unique<QTimer>();
        for (QTimer* t : {connectTimer.get(), readTimer.get(), writeTimer.get()}) {
            t->setSingleShot(true);
            t->setTimerType(Qt::PreciseTimer);
        }
        auto weak = weak_from_this();
        // Wraps a State handler so that it ignores the signal's arguments and runs only while
        // State still exists.
        auto guarded = [weak](auto fn) {
            return [weak, fn](auto&&...) {
                if (auto self = weak.lock()) {
                    fn(*self);
                }
            };
        };
        QObject::connect(socket.get(), &QTcpSocket::connected, socket.get(),
                         guarded([](State& s) { s.onConnected(); }));
        QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), guarded([](State& s) { s.pump(); }));
        // bytesWritten and errorOccurred need their argument, so they get their own weak-checking
        // lambdas instead of guarded.
        QObject::connect(socket.get(), &QTcpSocket::bytesWritten, socket.get(), [weak](qint64 n) {
            if (auto self = weak.lock()) {
                self->onBytesWritten(n);
            }
        });
        QObject::connect(socket.get(), &QTcpSocket::errorOccurred, socket.get(),
                         [weak](QAbstractSocket::SocketError e) {
                             if (auto self = weak.lock()) {
                                 self->onSocketError(e);
                             }
                         });
        QObject::connect(connectTimer.get(), &QTimer::timeout, connectTimer.get(), guarded([](State& s) {
                             s.closeWithError(socketError(ConnectTimeoutError,
                                                          QStringLiteral("Attempt to connect to host timed out")));
                         }));
        QObject::connect(readTimer.get(), &QTimer::timeout, readTimer.get(),
                         guarded([](State& s) { s.onReadTimeout(); }));
        QObject::connect(writeTimer.get(), &QTimer::timeout, writeTimer.get(), guarded([](State& s) {
                             s.closeWithError(
                                 socketError(WriteTimeoutError, QStringLiteral("Write operation timed out")));
                         }));
    }

    // Closing often happens inside a signal of the socket or of a timer: the objects go on
    // a later turn of the socket queue's loop, never under the code that is emitting.
    void destroyObjects() {
        if (socket) {
            // Cutting the connections first keeps any signal that abort() emits from reaching
            // these handlers.
            socket->disconnect();
            socket->abort();
            // release() hands the object to Qt's deferred deletion; resetting the unique_ptr
            // instead would delete it right away, possibly inside its own signal.
            socket.release()->deleteLater();
        }
        for (auto* timer : {&connectTimer, &readTimer, &writeTimer}) {
            if (*timer) {
                (*timer)->stop();
                (*timer)->disconnect();
                timer->release()->deleteLater();
            }
        }
    }

    // Reports the connection, then sends the bytes queued while connecting. It then arms the
    // timers of the front requests, held back while isUp was false, and serves reads that were
    // already queued.
    void onConnected() {
        isUp = true;
        connectTimer->stop();
        tellDelegate(
            [h = host, p = port](AsyncSocketDelegate* dlg, AsyncSocket* s) { dlg->socketDidConnect(s, h, p); });
        // The writes queued while connecting already have their endOffsets, so sending them as one
        // block keeps the byte totals consistent.
        if (!pendingWrites.isEmpty()) {
            socket->write(pendingWrites);
            pendingWrites.clear();
        }
        startWriteTimer();
        startReadTimer();
        pump();
    }

    // Arms the timer for the front read only and is called whenever the front read changes.
    // readClock is restarted here so a time-out can report how long this read has waited.
    void startReadTimer() {
        if (reads.empty() || !isUp) {
            readTimer->stop();
            return;
        }
        readClock.start();
        const auto timeout = reads.front().timeout;
        if (timeout.count() > 0) {
            readTimer->start(timeout);
        } else {
            readTimer->stop();
        }
    }

    // Called again only when a write completes, so the timer measures the time until the front
    // write finishes, not the time between bytesWritten signals.
    void startWriteTimer() {
        if (writes.empty() || !isUp) {
            writeTimer->stop();
            return;
        }
        const auto timeout = writes.front().timeout;
        if (timeout.count() > 0) {
            writeTimer->start(timeout);
        } else {
            writeTimer->stop();
        }
    }

    // Serves pending reads from what has arrived.
    void pump() {
        if (!isOpen) {
            return;
        }
        while (!reads.empty()) {
            ReadRequest& r = reads.front();
            // Only the missing bytes are taken, e.g. a 10-byte read with 4 buffered takes at most
            // 6, so the rest stays in Qt's bounded buffer. A zero-length read needs nothing and
            // completes at once.
            const qint64 need = r.length - readBuffer.size();
            // After EOF the socket's remaining bytes have already moved into readBuffer, so reads
            // are served from there.
            if (need > 0 && socket && !peerClosed) {
                const qint64 take = std::min(need, socket->bytesAvailable());
                if (take > 0) {
                    readBuffer += socket->read(take);
                }
            }
            // Not enough data yet; the next readyRead calls pump again.
            if (readBuffer.size() < r.length) {
                break;
            }
            QByteArray data;
            // The moved-from QByteArray is valid but unspecified, so clear() makes it empty for
            // the next read.
            if (readBuffer.size() == r.length) {
                data = std::move(readBuffer);
                readBuffer.clear();
            } else { // after EOF the buffer holds more than one read
                data = readBuffer.left(r.length);
                readBuffer.remove(0, r.length);
            }
            const long tag = r.tag;
            reads.pop_front();
            tellDelegate([data = std::move(data), tag](AsyncSocketDelegate* dlg, AsyncSocket* s) {
                dlg->socketDidReadData(s, data, tag);
            });
            startReadTimer();
        }
        // Example: the peer sent 6 bytes and closed. A 4-byte read gets 4 of them, then a second
        // 4-byte read finds only 2, so the close is reported with PendingBytesKey 2. With 2 left
        // and no read queued, the close waits for the next read.
        if (peerClosed && (!reads.empty() || readBuffer.isEmpty())) {
            // Nothing more will come: a read that cannot be served, or nothing left to serve.
            const qint64 pending = readBuffer.size();
            closeWithError(
                socketError(ClosedError, QStringLiteral("Socket closed by remote peer"), {{PendingBytesKey, pending}}));
        }
    }

    // Asks the delegate synchronously on the socket queue, passing the wait since the read reached
    // the front and the bytes gathered so far. A positive answer re-arms the timer for that long
    // without restarting readClock. Zero, a negative answer or no delegate closes with
    // ReadTimeoutError.
    void onReadTimeout() {
        if (reads.empty()) {
            return;
        }
        const ReadRequest& r = reads.front();
        const auto elapsed = std::chrono::milliseconds(readClock.elapsed());
        AsyncSocketDelegate* target = nullptr;
        {
            std::lock_guard lock(mutex);
            target = delegate;
        }
        const auto more = target ? target->socketShouldTimeoutRead(owner, r.tag, elapsed, readBuffer.size())
                                 : std::chrono::milliseconds(0);
        if (more.count() > 0) {
            readTimer->start(more);
            return;
        }
        closeWithError(socketError(ReadTimeoutError, QStringLiteral("Read operation timed out")));
    }

    // One signal may finish several writes, e.g. totalWritten reaching 15 completes the writes
    // ending at 10 and at 15, each reported in order.
    void onBytesWritten(qint64 n) {
        totalWritten += n;
        bool progressed = false;
        while (!writes.empty() && writes.front().endOffset <= totalWritten) {
            const long tag = writes.front().tag;
            writes.pop_front();
            progressed = true;
            tellDelegate([tag](AsyncSocketDelegate* dlg, AsyncSocket* s) { dlg->socketDidWriteData(s, tag); });
        }
        if (progressed) {
            startWriteTimer();
        }
    }

    // Does nothing after close. When the peer closes an established connection, that is not an
    // error yet: the remaining bytes move into readBuffer, the signals are cut and pump decides
    // when ClosedError is due. Any other error, including one during connecting, closes with
    // OtherError and Qt's text.
    void onSocketError(QAbstractSocket::SocketError e) {
        if (!isOpen) {
            return;
        }
        if (e == QAbstractSocket::RemoteHostClosedError && isUp) {
            // Keep what arrived: reads may still take it.
            if (socket->bytesAvailable() > 0) {
                readBuffer += socket->readAll();
            }
            peerClosed = true;
            socket->disconnect();
            pump();
            return;
        }
        closeWithError(socketError(OtherError, socket->errorString()));
    }

    // The isOpen check makes this run once per connection even when several signals or timers
    // report. connected is cleared before socketDidDisconnect is posted, so a connectToHost from
    // that callback is not refused as already connected.
    void closeWithError(const Error& error) {
        if (!isOpen) {
            return;
        }
        isOpen = false;
        isUp = false;
        connected = false;
        reads.clear();
        writes.clear();
        pendingWrites.clear();
        readBuffer.clear();
        destroyObjects();
        tellDelegate([error](AsyncSocketDelegate* dlg, AsyncSocket* s) { dlg->socketDidDisconnect(s, error); });
    }
};

// Only stores the pointers; the Qt objects are created by connectToHost.
AsyncSocket::AsyncSocket(AsyncSocketDelegate* delegate, DispatchQueue& delegateQueue, DispatchQueue& socketQueue)
    : d(std::make_shared<State>()) {
    d->owner = this;
    d->delegate = delegate;
    d->delegateQueue = &delegateQueue;
    d->socketQueue = &socketQueue;
}

// Clears the delegate first, then tears down on the socket queue without closeWithError, so no
// socketDidDisconnect is sent; sync waits until the teardown is done.
AsyncSocket::~AsyncSocket() {
    setDelegate(nullptr);
    auto state = d;
    d->socketQueue->sync([state] {
        state->isOpen = false;
        state->connected = false;
        state->destroyObjects();
    });
}

// The host must parse as a literal address, so a host name is rejected. exchange claims the
// connection atomically: of two concurrent calls, only one proceeds.
bool AsyncSocket::connectToHost(const QString& host, quint16 port, std::chrono::milliseconds timeout, Error* error) {
    const QHostAddress address(host);
    if (address.isNull() || port == 0) {
        return setError(
            error, socketError(BadParameterError, QStringLiteral("Invalid host or port: %1:%2").arg(host).arg(port)));
    }
    if (d->connected.exchange(true)) {
        return setError(error, socketError(BadParameterError, QStringLiteral("Already connected")));
    }
    auto state = d;
    // Flags and counters are reset here because a closed connection leaves its old values behind,
    // e.g. totalQueued.
    d->socketQueue->async([state, address, host, port, timeout] {
        state->makeObjects();
        state->host = host;
        state->port = port;
        state->isOpen = true;
        state->isUp = false;
        state->peerClosed = false;
        state->totalQueued = 0;
        state->totalWritten = 0;
        if (timeout.count() > 0) {
            state->connectTimer->start(timeout);
        }
        state->socket->connectToHost(address, port);
    });
    return true;
}

// Dropped when no connection is open or the length is negative. Only a read that becomes the front
// one arms the timer here; later reads are armed by pump as they reach the front.
void AsyncSocket::readData(qint64 length, std::chrono::milliseconds timeout, long tag) {
    auto state = d;
    d->socketQueue->async([state, length, timeout, tag] {
        if (!state->isOpen || length < 0) {
            return;
        }
        state->reads.push_back({length, timeout, tag});
        if (state->reads.size() == 1) {
            state->startReadTimer();
        }
        state->pump();
    });
}

// endOffset is fixed when the write is queued, whether the bytes go out now or later with
// pendingWrites. An empty write gets the current total and completes through onBytesWritten(0) as
// soon as all earlier writes have completed.
void AsyncSocket::writeData(const QByteArray& data, std::chrono::milliseconds timeout, long tag) {
    auto state = d;
    d->socketQueue->async([state, data, timeout, tag] {
        if (!state->isOpen) {
            return;
        }
        state->totalQueued += data.size();
        state->writes.push_back({state->totalQueued, timeout, tag});
        if (state->isUp) {
            state->socket->write(data);
            if (state->writes.size() == 1) {
                state->startWriteTimer();
            }
        } else {
            state->pendingWrites += data;
        }
        if (data.isEmpty()) {
            state->onBytesWritten(0);
        }
    });
}

void AsyncSocket::disconnect() {
    auto state = d;
    // A null Error reaches socketDidDisconnect; after the connection has ended, closeWithError
    // does nothing.
    d->socketQueue->async([state] { state->closeWithError(Error()); });
}

bool AsyncSocket::isConnected() const { return d->connected; }

void AsyncSocket::setDelegate(AsyncSocketDelegate* delegate) {
    std::lock_guard lock(d->mutex);
    d->delegate = delegate;
}

} // namespace platform
