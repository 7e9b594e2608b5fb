/*
 * Runs the test HTTP server on a thread of its own. A QObject moved to that thread creates and
 * destroys the listening Server there through blocking calls, so every socket lives on that
 * thread. Each accepted socket, plain or TLS, gets a Connection that parses one request and hands
 * it to LocalHttpServer::handle, still on the server thread. handle records the request under the
 * mutex, wakes waitForRequests and asks the handler for a reply. TrustCertificate swaps the CA
 * list of Qt's default TLS configuration.
 */
#include "LocalHttpServer.h"

#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <thread>

namespace nettest {

// Returns the target up to the first '?': "/a?b=1" gives "/a".
QString Request::path() const {
    const qsizetype q = target.indexOf('?');
    return QString::fromUtf8(q < 0 ? target : target.left(q));
}

// Returns the text after the first '?', so "/a?b=1" gives "b=1". A target with no '?' gives a null
// string.
QString Request::query() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QString() : QString::fromUtf8(target.mid(q + 1));
}

std::optional<TestCertificate> TestCertificate::generate(QString* reason) {
    const QString openssl = platform::testing::findTool(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *reason = QStringLiteral("the openssl tool is not installed");
        return std::nullopt;
    }
    // The directory and its files are deleted when it goes out of scope, so both files are read
    // back before returning.
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess process;
    process.start(openssl,
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), keyPath,
                   QStringLiteral("-out"), certPath});
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        *reason = QStringLiteral("openssl req failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return std::nullopt;
    }
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("openssl wrote no key or certificate");
        return std::nullopt;
    }
    TestCertificate result{QSslCertificate(certFile.readAll(), QSsl::Pem),
                           QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
    if (result.certificate.isNull() || result.key.isNull()) {
        *reason = QStringLiteral("Qt cannot read the generated certificate or key");
        return std::nullopt;
    }
    return result;
}

namespace {

// One connection: reads a request, asks the server for the reply, writes it, closes.
class Connection : public QObject {
public:
    // Parented to the socket, so it is deleted along with it. The socket deletes itself once the
    // peer disconnects.
    Connection(QTcpSocket* socket, LocalHttpServer* server) : QObject(socket), m_socket(socket), m_server(server) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void read() {
        // Data arrives in pieces, so everything read is buffered. After the single reply, any
        // further bytes are ignored.
        m_buffer += m_socket->readAll();
        if (m_done) {
            return;
        }
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        // Lines are split on '\n' and trimmed, which also drops the '\r' of each CRLF.
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // colon > 0 skips lines without a name. A repeated header keeps its last value.
            if (colon > 0) {
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
        }
        // A missing Content-Length converts to 0, giving an empty body. Example: the blank line
        // ends at end = 40 and the buffer holds 50 bytes, so 6 body bytes are present. With length
        // 20 the method returns and waits for more data.
        const qsizetype length = request.header("content-length").toLongLong();
        if (m_buffer.size() - (end + 4) < length) {
            return;
        }
        request.body = m_buffer.mid(end + 4, length);
        m_done = true;
        const Reply reply = m_server->handle(request);
        // hang leaves the socket open with no reply. close drops it without sending anything.
        if (reply.hang) {
            return;
        }
        if (reply.close) {
            m_socket->disconnectFromHost();
            return;
        }
        // The reason phrase is always "Status". disconnectFromHost closes only after the written
        // reply has been flushed.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += reply.body;
        m_socket->write(out);
        m_socket->disconnectFromHost();
    }

    QTcpSocket* m_socket;
    LocalHttpServer* m_server;
    QByteArray m_buffer;
    bool m_done = false;
};

class Server : public QTcpServer {
public:
    Server(LocalHttpServer* owner, std::optional<TestCertificate> tls) : m_owner(owner), m_tls(std::move(tls)) {}

protected:
    // Sockets are parented to the server, so destroying it on the server thread also destroys any
    // open connections.
    void incomingConnection(qintptr descriptor) override {
        if (m_tls) {
            auto* socket = new QSslSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                socket->deleteLater();
                return;
            }
            socket->setLocalCertificate(m_tls->certificate);
            socket->setPrivateKey(m_tls->key);
            // Clients are not asked for certificates, and any TLS error aborts the connection.
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
            // The Connection is attached before the handshake starts, so it receives the first
            // decrypted data.
            new Connection(socket, m_owner);
            socket->startServerEncryption();
        } else {
            auto* socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                socket->deleteLater();
                return;
            }
            new Connection(socket, m_owner);
        }
    }

private:
    LocalHttpServer* m_owner;
    std::optional<TestCertificate> m_tls;
};

} // namespace

struct LocalHttpServer::Impl {
    QThread thread;
    std::unique_ptr<QObject> context; // lives on the thread; runs the set-up and tear-down
    std::unique_ptr<Server> server;   // lives on the thread, made and destroyed there
    // Guards requests and handler, which both the test thread and the server thread touch.
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    QList<Request> requests;
    Handler handler;
};

LocalHttpServer::LocalHttpServer(std::optional<TestCertificate> tls)
    : m_impl(std::make_unique<Impl>()), m_tls(tls.has_value()) {
    m_impl->context = std::make_unique<QObject>();
    m_impl->context->moveToThread(&m_impl->thread);
    m_impl->thread.start();
    quint16 port = 0;
    // Blocks until the Server exists and listens, which is why the lambda may capture locals by
    // reference. Port 0 lets the system choose. A failed listen leaves m_port at 0, which
    // isListening reports.
    QMetaObject::invokeMethod(
        m_impl->context.get(),
        [&] {
            m_impl->server = std::make_unique<Server>(this, std::move(tls));
            if (m_impl->server->listen(QHostAddress::LocalHost, 0)) {
                port = m_impl->server->serverPort();
            }
        },
        Qt::BlockingQueuedConnection);
    m_port = port;
}

LocalHttpServer::~LocalHttpServer() {
    if (m_impl->server) {
        // The server must be destroyed on the thread that owns its sockets, and before that thread
        // stops.
        QMetaObject::invokeMethod(
            m_impl->context.get(), [this] { m_impl->server.reset(); }, Qt::BlockingQueuedConnection);
    }
    m_impl->thread.quit();
    m_impl->thread.wait();
    m_impl->context.reset(); // its thread has finished
}

QUrl LocalHttpServer::url(const QString& path) const {
    return QUrl(
        QStringLiteral("%1://%2%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), hostAndPort(), path));
}

QString LocalHttpServer::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

void LocalHttpServer::setHandler(Handler handler) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->handler = std::move(handler);
}

QList<Request> LocalHttpServer::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

int LocalHttpServer::requestCount() const {
    std::lock_guard lock(m_impl->mutex);
    return int(m_impl->requests.size());
}

// Rechecks the count on each notify from handle. Returns false if the timeout passes first, and
// true at once if the count is already reached.
bool LocalHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_impl->mutex);
    return m_impl->arrived.wait_for(lock, timeout, [&] { return m_impl->requests.size() >= count; });
}

void LocalHttpServer::clearRequests() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->requests.clear();
}

// The handler is copied under the lock and called after the lock is released. A handler can
// therefore call setHandler or requests() without deadlocking on the non-recursive mutex.
Reply LocalHttpServer::handle(const Request& request) {
    Handler handler;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->requests.append(request);
        handler = m_impl->handler;
    }
    m_impl->arrived.notify_all();
    return handler ? handler(request) : Reply{200, "text/plain; charset=utf-8", "OK"};
}

// Only the CA list is saved and restored, so other changes to the default configuration made
// meanwhile remain. Nested instances restore the right list only when destroyed in reverse order.
TrustCertificate::TrustCertificate(const QSslCertificate& certificate) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    m_previous = configuration.caCertificates();
    configuration.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

TrustCertificate::~TrustCertificate() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(m_previous);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace nettest
