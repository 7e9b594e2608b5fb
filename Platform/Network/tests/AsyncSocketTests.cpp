// The asynchronous socket against a loopback server run by the test.
#include "AsyncSocket.h"
#include "AsyncSocketDelegate.h"
#include "DispatchQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <mutex>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Runs the event loop in 10 ms slices until done() holds or ms expires, then checks once more so
// that a success in the last slice still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Records every callback; the extension answer of read time-outs is configurable.
class Recorder : public AsyncSocketDelegate {
public:
    void socketDidConnect(AsyncSocket*, const QString& host, quint16) override {
        std::lock_guard l(m);
        events << "connect " + host;
    }
    void socketDidReadData(AsyncSocket*, const QByteArray& data, long tag) override {
        std::lock_guard l(m);
        events << QStringLiteral("read %1 %2").arg(tag).arg(QString::fromLatin1(data));
    }
    void socketDidWriteData(AsyncSocket*, long tag) override {
        std::lock_guard l(m);
        events << QStringLiteral("wrote %1").arg(tag);
    }
    std::chrono::milliseconds socketShouldTimeoutRead(AsyncSocket*, long tag, std::chrono::milliseconds,
                                                      qint64) override {
        std::lock_guard l(m);
        events << QStringLiteral("timeout? %1").arg(tag);
        // With extensions at 2, the first two asks return 50 ms and the third returns 0 ms, which
        // the time-out test expects to end the read.
        return extensions-- > 0 ? 50ms : 0ms;
    }
    void socketDidDisconnect(AsyncSocket*, const Error& error) override {
        std::lock_guard l(m);
        closed = true;
        closeError = error;
    }
    // Callbacks may run on the delegate queue while the test thread reads, so every access goes
    // through the mutex and returns a copy.
    QStringList snapshot() {
        std::lock_guard l(m);
        return events;
    }
    bool isClosed() {
        std::lock_guard l(m);
        return closed;
    }

    std::mutex m;
    QStringList events;
    bool closed = false;
    Error closeError;
    int extensions = 0;
};

struct Fixture {
    Fixture() {
        // No port is given, so the server listens on a free loopback port that serverPort()
        // reports.
        server.listen(QHostAddress::LocalHost);
        // peer is the server side of the one connection each test makes.
        QObject::connect(&server, &QTcpServer::newConnection, [this] { peer = server.nextPendingConnection(); });
    }
    // beforeUp runs right after connectToHost returns, before the wait, so requests made before
    // the connection is up can be tested.
    bool connect(AsyncSocket& socket, const std::function<void()>& beforeUp = {}) {
        if (!socket.connectToHost("127.0.0.1", server.serverPort(), 2000ms)) {
            return false;
        }
        if (beforeUp) {
            beforeUp();
        }
        // The connection counts as up only once both the server and the delegate have seen it.
        return waitUntil([&] { return peer != nullptr && recorder.snapshot().contains("connect 127.0.0.1"); });
    }
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    Recorder recorder;
    DispatchQueue delegateQueue{"test.delegate"};
    DispatchQueue socketQueue{"test.socket"};
};

} // namespace

TEST(AsyncSocket, ReadsExactLengthsInOrderAndWritesWithTags) {
    Fixture f;
    AsyncSocket socket(&f.recorder, f.delegateQueue, f.socketQueue);
    ASSERT_TRUE(f.connect(socket, [&] { // asked before the connection is up
        socket.readData(3, 2000ms, 1);
        socket.writeData("hello", 2000ms, -1);
    }));
    // A zero-length read completes at once with empty data, but only after read 1, because reads
    // complete in request order.
    socket.readData(0, 2000ms, 2);
    socket.readData(4, 2000ms, 3);
    // The seven bytes split as "abc" for read 1, nothing for read 2 and "defg" for read 3, which
    // uses every byte.
    f.peer->write("abcdefg");
    // Five events: one connect, three reads and one write.
    ASSERT_TRUE(waitUntil([&] { return f.recorder.snapshot().size() >= 5; }));
    // "hello" is five bytes; waiting for all of them avoids reading a partial write.
    ASSERT_TRUE(waitUntil([&] { return f.peer->bytesAvailable() == 5; }));
    EXPECT_EQ(f.peer->readAll(), "hello");
    const QStringList events = f.recorder.snapshot();
    EXPECT_EQ(events.filter("read"), (QStringList{"read 1 abc", "read 2 ", "read 3 defg"}));
    EXPECT_TRUE(events.contains("wrote -1"));
    EXPECT_TRUE(socket.isConnected());

    socket.disconnect();
    ASSERT_TRUE(waitUntil([&] { return f.recorder.isClosed(); }));
    // A disconnect asked for locally reports a null error.
    EXPECT_TRUE(f.recorder.closeError.isNull());
    EXPECT_FALSE(socket.isConnected());
}

TEST(AsyncSocket, PeerCloseServesWhatArrivedThenReportsPendingBytes) {
    struct Case {
        const char* what;
        QByteArray sent;
        QList<qint64> reads;
        QStringList expectedReads;
        qint64 pendingBytes;
    };
    // With "abcd" and reads of 2, 2 and 12, "ab" and "cd" are served, the 12-byte read never fills
    // and 0 bytes are pending. With "abcde" and reads of 2 and 12, only "ab" is served and "cde"
    // is left, so 3 bytes are reported.
    const QList<Case> cases{
        {"close at a boundary", "abcd", {2, 2, 12}, {"read 0 ab", "read 1 cd"}, 0},
        {"close inside a read", "abcde", {2, 12}, {"read 0 ab"}, 3},
    };
    for (const Case& c : cases) {
        Fixture f;
        AsyncSocket socket(&f.recorder, f.delegateQueue, f.socketQueue);
        ASSERT_TRUE(f.connect(socket)) << c.what;
        f.peer->write(c.sent);
        f.peer->flush();
        f.peer->disconnectFromHost();
        // Reads come after the peer has gone: what arrived is still served.
        ASSERT_TRUE(waitUntil([&] { return f.peer->state() == QAbstractSocket::UnconnectedState; }));
        // Gives the socket time to see the close before the reads are queued.
        QThread::msleep(50);
        for (int i = 0; i < c.reads.size(); ++i) {
            socket.readData(c.reads[i], 2000ms, i);
        }
        ASSERT_TRUE(waitUntil([&] { return f.recorder.isClosed(); })) << c.what;
        EXPECT_EQ(f.recorder.snapshot().filter("read"), c.expectedReads) << c.what;
        EXPECT_EQ(f.recorder.closeError.domain(), AsyncSocket::ErrorDomain) << c.what;
        EXPECT_EQ(f.recorder.closeError.code(), AsyncSocket::ClosedError) << c.what;
        EXPECT_EQ(f.recorder.closeError.userInfo().value(AsyncSocket::PendingBytesKey).toLongLong(), c.pendingBytes)
            << c.what;
    }
}

TEST(AsyncSocket, ReadTimeOutAsksTheDelegateForMoreTimeThenCloses) {
    Fixture f;
    f.recorder.extensions = 2;
    AsyncSocket socket(&f.recorder, f.delegateQueue, f.socketQueue);
    ASSERT_TRUE(f.connect(socket));
    // The peer never sends the 12 bytes, so the 50 ms time-out fires, gets two 50 ms extensions,
    // then a 0 ms answer, which makes three asks.
    socket.readData(12, 50ms, 7);
    ASSERT_TRUE(waitUntil([&] { return f.recorder.isClosed(); }));
    EXPECT_EQ(f.recorder.snapshot().filter("timeout?"), QStringList(3, "timeout? 7"));
    EXPECT_EQ(f.recorder.closeError.code(), AsyncSocket::ReadTimeoutError);
}

TEST(AsyncSocket, RefusesBadAddressesAndReportsRefusedConnections) {
    Fixture f;
    AsyncSocket socket(&f.recorder, f.delegateQueue, f.socketQueue);
    Error error;
    // A host that is not an address is refused at once, and the error is set synchronously.
    EXPECT_FALSE(socket.connectToHost("not an address", 80, 1000ms, &error));
    EXPECT_EQ(error.code(), AsyncSocket::BadParameterError);
    EXPECT_FALSE(socket.isConnected());

    const quint16 port = f.server.serverPort();
    // The connect itself still succeeds; the refusal arrives later as a disconnect with OtherError
    // and a description.
    f.server.close(); // nobody listens there any more
    ASSERT_TRUE(socket.connectToHost("127.0.0.1", port, 1000ms, &error));
    ASSERT_TRUE(waitUntil([&] { return f.recorder.isClosed(); }));
    EXPECT_EQ(f.recorder.closeError.code(), AsyncSocket::OtherError);
    EXPECT_FALSE(f.recorder.closeError.localizedDescription().isEmpty());
}
