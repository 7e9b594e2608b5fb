/*
 * Drives DXHTTPFormPost against a local HTTP server: each parameterized test runs once over plain
 * HTTP and once over TLS, the latter with a certificate trusted only while the fixture's
 * TrustCertificate exists. The server records requests and replies through a per-test handler, so
 * tests check both what was sent (method, path, headers, body, also decoded by python) and how
 * replies map to results and errors. Other tests cover a missing URL or missing fields, a refused
 * connection, an untrusted certificate and the Reachability helpers.
 */
#include "DXHTTPFormPost.h"
#include "DXSynchronousRequest.h"
#include "FormDecoder.h"
#include "LocalHttpServer.h"
#include "SharedCertificate.h"
#include "URLReachability.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>

#include <memory>

using namespace std::chrono_literals;

namespace {

enum class Transport { Plain, Tls };

// A form server on 127.0.0.1, plain or TLS (trusted for the test's duration).
class FormPostTest : public ::testing::TestWithParam<Transport> {
protected:
    // The TLS certificate is shared between tests; the trust object is created before the server
    // that presents it.
    void SetUp() override {
        if (GetParam() == Transport::Tls) {
            QString reason;
            const auto& certificate = nettest::sharedCertificate(&reason);
            ASSERT_TRUE(certificate) << "no TLS server: " << reason.toStdString();
            trust = std::make_unique<nettest::TrustCertificate>(certificate->certificate);
            server = std::make_unique<nettest::LocalHttpServer>(certificate);
        } else {
            server = std::make_unique<nettest::LocalHttpServer>();
        }
        // A fatal failure in SetUp stops the test, so bodies can use server without checking it.
        ASSERT_TRUE(server->isListening());
    }

    // Declared before server, trust is destroyed after it, so the certificate stays trusted for as
    // long as the server runs.
    std::unique_ptr<nettest::TrustCertificate> trust;
    std::unique_ptr<nettest::LocalHttpServer> server;
};

} // namespace

TEST_P(FormPostTest, PostsTheFieldsAndHandsBackTheShortReply) {
    server->setHandler([](const nettest::Request&) { return nettest::Reply{200, "text/plain", "OK\n"}; });
    const QVariantMap fields{{QStringLiteral("email"), QStringLiteral("anna+films@example.com")},
                             {QStringLiteral("message"), QStringLiteral("Frames & sound = \"great\" #1, Grüße")},
                             {QStringLiteral("version"), 1024}};
    // The instance flow: set URL and fields, submit, then read error(); the reply is the response
    // body.
    DXHTTPFormPost post;
    post.setUrl(server->url(QStringLiteral("/form/feedback.php")));
    post.setParameterDict(fields);
    const auto reply = post.submitForm();
    ASSERT_TRUE(reply.has_value()) << post.error().localizedDescription().toStdString();
    EXPECT_EQ(*reply, QByteArray("OK\n"));
    EXPECT_TRUE(post.error().isNull());

    ASSERT_EQ(server->requestCount(), 1);
    const nettest::Request request = server->requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path(), QStringLiteral("/form/feedback.php"));
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded; charset=UTF-8");
    // Content-Length must equal the bytes actually sent.
    EXPECT_EQ(request.header("Content-Length").toInt(), request.body.size());
    // The posted body is exactly what the static encoder makes from the same dictionary.
    EXPECT_EQ(request.body, DXHTTPFormPost::formDataForDictionary(fields));
    QString reason;
    // A missing python here is recorded as a non-fatal failure, so the checks above still count.
    if (const auto decoded = nettest::decodeFormWithPython(request.body, &reason)) {
        ASSERT_EQ(decoded->size(), 3);
        // Pairs arrive in key order (email, message, version), and "+" in the address survives
        // instead of turning into a blank.
        EXPECT_EQ(decoded->at(0), qMakePair(QStringLiteral("email"), QStringLiteral("anna+films@example.com")));
        EXPECT_EQ(decoded->at(1),
                  qMakePair(QStringLiteral("message"), QStringLiteral("Frames & sound = \"great\" #1, Grüße")));
        EXPECT_EQ(decoded->at(2), qMakePair(QStringLiteral("version"), QStringLiteral("1024")));
    } else {
        ADD_FAILURE() << "python3 should decode the body: " << reason.toStdString();
    }
}

TEST_P(FormPostTest, AnHttpErrorStatusStillHandsBackItsBody) {
    // A 500 status is not treated as a failure: the body comes back and the error stays null.
    server->setHandler([](const nettest::Request&) { return nettest::Reply{500, "text/plain", "ERROR: database"}; });
    platform::Error error;
    const auto reply = DXHTTPFormPost::postFormData("a=1", server->url(QStringLiteral("/f")), &error);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, QByteArray("ERROR: database"));
    EXPECT_TRUE(error.isNull());
}

TEST_P(FormPostTest, TimeOutIsAFailureAndKeepsTheErrorAfterALaterSuccess) {
    // The handler holds hang by reference and reads it on each request, so the second submit below
    // gets a normal reply.
    bool hang = true;
    server->setHandler([&hang](const nettest::Request&) {
        nettest::Reply reply{200, "text/plain", "OK"};
        reply.hang = hang;
        return reply;
    });
    DXHTTPFormPost post;
    post.setUrl(server->url(QStringLiteral("/slow")));
    post.setParameterDict({{QStringLiteral("a"), 1}});
    // With a 300 ms timeout, finishing well under 3000 ms shows the timeout ends the wait rather
    // than the server.
    post.setTimeoutInterval(300ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(post.submitForm().has_value());
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(post.error().domain(), DXURLErrorDomain);
    EXPECT_EQ(post.error().code(), DXURLErrorTimedOut);

    hang = false;
    // The second submit succeeds but error() still reports the earlier timeout: a success does not
    // clear it.
    EXPECT_TRUE(post.submitForm().has_value());
    EXPECT_EQ(post.error().code(), DXURLErrorTimedOut) << "an earlier error stays";
}

TEST_P(FormPostTest, AConnectionClosedWithoutReplyIsAFailure) {
    server->setHandler([](const nettest::Request&) {
        nettest::Reply reply;
        // The server drops the connection without writing any reply.
        reply.close = true;
        return reply;
    });
    platform::Error error;
    // The last argument is the timeout, which keeps a hang from stalling the suite.
    EXPECT_FALSE(DXHTTPFormPost::postFormData("a=1", server->url(), &error, 5s).has_value());
    EXPECT_FALSE(error.isNull());
}

// The name generator gives the instances readable suffixes, Plain and Tls.
INSTANTIATE_TEST_SUITE_P(Transports, FormPostTest, ::testing::Values(Transport::Plain, Transport::Tls),
                         [](const auto& info) { return info.param == Transport::Tls ? "Tls" : "Plain"; });

// An empty URL returns nothing and clears an error passed in; a post with a URL but no fields
// sends no request and leaves its error null.
TEST(FormPostFailures, NoUrlOrNoFieldsSendsNothingAndReportsNoError) {
    nettest::LocalHttpServer server;
    platform::Error error = platform::Error::withDescription(QStringLiteral("old"), 1, QStringLiteral("old"));
    EXPECT_FALSE(DXHTTPFormPost::postFormData("a=1", QUrl(), &error).has_value());
    EXPECT_TRUE(error.isNull()) << "the out-parameter is cleared";
    DXHTTPFormPost post;
    post.setUrl(server.url());
    EXPECT_FALSE(post.submitForm().has_value());
    EXPECT_TRUE(post.error().isNull());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(FormPostFailures, RefusedConnectionIsAFailure) {
    quint16 port = 0;
    {
        // The probe closes at the end of this block, so the port is very likely unused when the
        // post connects.
        QTcpServer probe; // a port that was free a moment ago and has no listener now
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    platform::Error error;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/form").arg(port));
    EXPECT_FALSE(DXHTTPFormPost::postFormData("a=1", url, &error, 5s).has_value());
    EXPECT_EQ(error.code(), DXURLErrorCannotConnectToHost);
}

TEST(FormPostFailures, AnUntrustedCertificateIsRefusedBeforeTheFormIsSent) {
    QString reason;
    const auto& certificate = nettest::sharedCertificate(&reason);
    ASSERT_TRUE(certificate) << reason.toStdString();
    // The server presents the shared certificate, but with no TrustCertificate the client rejects
    // it.
    nettest::LocalHttpServer server(certificate); // not trusted: no TrustCertificate here
    platform::Error error;
    EXPECT_FALSE(DXHTTPFormPost::postFormData("secret=1", server.url(), &error, 5s).has_value());
    EXPECT_EQ(error.code(), DXURLErrorServerCertificateUntrusted) << error.localizedDescription().toStdString();
    // No request reaches the server: the TLS handshake fails before the form is sent.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(Reachability, HostsAndNetworkStatus) {
    nettest::LocalHttpServer server;
    // A local-file URL counts as reachable, a URL with an empty host does not, and a host under
    // .invalid never resolves.
    EXPECT_TRUE(Reachability::isHostReachable(QUrl::fromLocalFile(QStringLiteral("/tmp"))));
    EXPECT_FALSE(Reachability::isHostReachable(QUrl(QStringLiteral("http:///path"))));
    EXPECT_TRUE(Reachability::isHostReachable(server.url()));
    EXPECT_TRUE(Reachability::isHostReachable(QUrl(QStringLiteral("http://localhost/"))));
    EXPECT_FALSE(Reachability::isHostReachable(QUrl(QStringLiteral("https://no-such-host.invalid/"))));

    // isNetworkConnectionUp is false for an empty URL and for a local-file URL, even though the
    // latter is reachable.
    EXPECT_TRUE(Reachability::isNetworkConnectionUp(server.url()));
    EXPECT_FALSE(Reachability::isNetworkConnectionUp(QUrl()));
    EXPECT_FALSE(Reachability::isNetworkConnectionUp(QUrl::fromLocalFile(QStringLiteral("/tmp"))));
    EXPECT_TRUE(Reachability::showNetworkDiagnostics(server.url()));
}
