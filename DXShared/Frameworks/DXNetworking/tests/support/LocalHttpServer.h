#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for network tests, plain or TLS, on a thread of its
// own (so clients may block any other thread while they wait for it). Every request is
// recorded; a handler chooses the reply. Connections close after one reply.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace nettest {

struct Request {
    QByteArray method;
    QByteArray target;                    // path and query as sent
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QString path() const;
    QString query() const;
};

struct Reply {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    bool hang = false;  // never answer (time-out tests)
    bool close = false; // close the connection without a reply
};

// A certificate and key for 127.0.0.1 and localhost, made with the openssl tool.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    // nullopt (and a reason) when the openssl tool is missing or fails.
    static std::optional<TestCertificate> generate(QString* reason);
};

class LocalHttpServer {
public:
    using Handler = std::function<Reply(const Request&)>;

    // Plain HTTP, or TLS with the certificate.
    explicit LocalHttpServer(std::optional<TestCertificate> tls = std::nullopt);
    ~LocalHttpServer();

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    quint16 port() const { return m_port; }
    bool isListening() const { return m_port != 0; }
    // "http://127.0.0.1:<port>" or "https://..." followed by path.
    QUrl url(const QString& path = QStringLiteral("/")) const;
    QString hostAndPort() const;

    void setHandler(Handler handler);
    QList<Request> requests() const;
    int requestCount() const;
    // Waits (without sleeping past the answer) until at least count requests came in.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    void clearRequests();

    // Used by the server thread.
    Reply handle(const Request& request);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    quint16 m_port = 0;
    bool m_tls = false;
};

// Makes Qt trust the certificate for the lifetime of this object (the default TLS
// configuration gains it as an authority), restoring the old configuration afterwards.
class TrustCertificate {
public:
    explicit TrustCertificate(const QSslCertificate& certificate);
    ~TrustCertificate();

private:
    QList<QSslCertificate> m_previous;
};

} // namespace nettest
