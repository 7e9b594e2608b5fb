/*
 * Posts real forms over TLS to a local HTTP server and checks both what arrives and how each reply
 * becomes an error. The server's certificate is trusted only while the fixture holds a
 * TrustCertificate. LoopbackFeedbackSession overrides only formURL, so everything else in the send
 * comes from DXFeedbackSession. Posted bodies are decoded by an independent Python form reader to
 * confirm that the encoding round-trips. Status codes, charset, empty bodies and dropped
 * connections each map to their own domain and code.
 */
#include "DXAssistantSession.h"
#include "DXFeedbackSession.h"
#include "FormDecoder.h"
#include "LocalHttpServer.h"
#include "SharedCertificate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace {

// A feedback session posting to the loopback form server.
class LoopbackFeedbackSession : public DXFeedbackSession {
public:
    explicit LoopbackFeedbackSession(QUrl url) : m_url(std::move(url)) {}
    QUrl formURL() const override { return m_url; }

private:
    QUrl m_url;
};

class SubmissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString reason;
        // A missing certificate ends the test in SetUp, with the reason given.
        const auto& certificate = nettest::sharedCertificate(&reason);
        ASSERT_TRUE(certificate) << "no TLS server: " << reason.toStdString();
        trust = std::make_unique<nettest::TrustCertificate>(certificate->certificate);
        server = std::make_unique<nettest::LocalHttpServer>(certificate);
        ASSERT_TRUE(server->isListening());
    }

    // The values mix +, =, &, ;, %, #, ?, an apostrophe, a newline and non-ASCII text, each of
    // which form encoding must escape or carry through intact.
    void fill(DXFeedbackSession& session) {
        session.setFeedbackType(DXFeedbackSessionTypeIssueReport);
        session.setString(QStringLiteral("firstName"), QStringLiteral("Zoë"));
        session.setString(QStringLiteral("lastName"), QStringLiteral("O'Neil & Søn"));
        session.setString(QStringLiteral("email"), QStringLiteral("zoe+frames@example.com"));
        session.setString(QStringLiteral("answer2"), QStringLiteral("a+b=c & d; 100% #1 ?x\nnew line 日本"));
    }

    std::unique_ptr<nettest::TrustCertificate> trust;
    std::unique_ptr<nettest::LocalHttpServer> server;
};

} // namespace

TEST_F(SubmissionTest, PostedFieldsDecodeToWhatWasEntered) {
    server->setHandler([](const nettest::Request&) {
        return nettest::Reply{200, "text/html; charset=utf-8", "<p>FEEDBACK_SUCCESSFUL</p>"};
    });
    LoopbackFeedbackSession session(server->url(QStringLiteral("/feedback_assistent.lasso")));
    fill(session);
    platform::Error error;
    ASSERT_TRUE(session.sendFormWithError(&error)) << error.localizedDescription().toStdString();
    ASSERT_EQ(server->requestCount(), 1);
    const nettest::Request request = server->requests().first();
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded; charset=UTF-8");
    QString reason;
    const auto fields = nettest::decodeFormWithPython(request.body, &reason);
    ASSERT_TRUE(fields) << reason.toStdString();
    QMap<QString, QString> decoded;
    // Field names arrive lowercased, so firstName is posted as firstname. QMap keeps one value per
    // name, so the size check below also catches duplicates.
    for (const auto& [name, value] : *fields)
        decoded.insert(name, value);
    EXPECT_EQ(decoded.value(QStringLiteral("firstname")), QStringLiteral("Zoë"));
    EXPECT_EQ(decoded.value(QStringLiteral("lastname")), QStringLiteral("O'Neil & Søn"));
    EXPECT_EQ(decoded.value(QStringLiteral("email")), QStringLiteral("zoe+frames@example.com"));
    EXPECT_EQ(decoded.value(QStringLiteral("answer2")), QStringLiteral("a+b=c & d; 100% #1 ?x\nnew line 日本"));
    EXPECT_EQ(decoded.value(QStringLiteral("feedbacktype")), DXFeedbackSessionTypeIssueReport);
    // Exactly five fields: nothing beyond the type and the four entered values.
    EXPECT_EQ(decoded.size(), 5);
}

TEST_F(SubmissionTest, FailingStatusesAndUndecodableRepliesAreFailures) {
    struct Case {
        const char* name;
        nettest::Reply reply;
        QString domain;
        qint64 code;
    };
    // A non-2xx status fails even when the body holds the token. A 200 body that is not valid
    // UTF-8 also fails. An empty 200 body gets 9998, unlike the 2000 from reading reply text. As
    // its name reads, the last row's extra flags make the server drop the connection, which gives
    // 3000 in the no-connection domain.
    const QList<Case> cases{
        {"500 with the token", {500, "text/plain", "FEEDBACK_SUCCESSFUL"}, DXFeedbackFormBadResponseErrorDomain, 2000},
        {"404", {404, "text/plain", "not found"}, DXFeedbackFormBadResponseErrorDomain, 2000},
        {"Latin-1 page",
         {200, "text/html",
          QByteArray("Gr\xfc\xdf"
                     "e FEEDBACK_SUCCESSFUL")},
         DXFeedbackFormBadResponseErrorDomain,
         2000},
        {"empty reply", {200, "text/plain", ""}, DXFeedbackFormBadResponseErrorDomain, 9998},
        {"database error", {200, "text/plain", "DATABASE_ERROR"}, DXFeedbackFormServerErrorErrorDomain, 2001},
        {"connection dropped", {200, "text/plain", "", false, true}, DXFeedbackFormNoConnectionErrorDomain, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler captures c by reference, which holds because each send finishes within its
        // own iteration.
        server->setHandler([&](const nettest::Request&) { return c.reply; });
        LoopbackFeedbackSession session(server->url(QStringLiteral("/form")));
        fill(session);
        platform::Error error;
        EXPECT_FALSE(session.sendFormWithError(&error));
        EXPECT_EQ(error.domain(), c.domain);
        EXPECT_EQ(error.code(), c.code);
    }
    // The base session reads replies the same way.
    server->setHandler([](const nettest::Request&) {
        return nettest::Reply{503, "text/plain", "FEEDBACK_SUCCESSFUL"};
    });
    // A session built on DXAssistantSession directly. A 503 with the token gives the base code
    // 9999 and leaves formResult empty.
    class Base : public DXAssistantSession {
    public:
        QUrl url;
        QUrl formURL() const override { return url; }
    } base;
    base.url = server->url(QStringLiteral("/form"));
    base.setFormDataDict({{QStringLiteral("email"), QStringLiteral("a@b.c")}});
    platform::Error error;
    EXPECT_FALSE(base.sendFormWithError(&error));
    EXPECT_EQ(error.code(), 9999);
    EXPECT_TRUE(base.formResult().isEmpty());
}

TEST_F(SubmissionTest, RetrySendsTheSameSessionAgain) {
    int calls = 0;
    server->setHandler([&](const nettest::Request&) {
        // The first call answers 500 and every later one answers 200, so the second send should
        // succeed.
        return ++calls == 1 ? nettest::Reply{500, "text/plain", "busy"}
                            : nettest::Reply{200, "text/plain", "FEEDBACK_SUCCESSFUL"};
    });
    LoopbackFeedbackSession session(server->url(QStringLiteral("/form")));
    fill(session);
    platform::Error error;
    EXPECT_FALSE(session.sendFormWithError(&error));
    EXPECT_TRUE(session.sendFormWithError(&error));
    ASSERT_EQ(server->requestCount(), 2);
    // The retry must post a byte-identical body.
    EXPECT_EQ(server->requests()[0].body, server->requests()[1].body);
}

TEST_F(SubmissionTest, NeverPostsInClearTextNorToAnUntrustedServer) {
    server->setHandler([](const nettest::Request&) {
        return nettest::Reply{200, "text/plain", "FEEDBACK_SUCCESSFUL"};
    });
    // This server has no certificate, so its URL is plain http. The session must refuse to send,
    // leaving the request count at 0.
    nettest::LocalHttpServer plain;
    plain.setHandler([](const nettest::Request&) { return nettest::Reply{200, "text/plain", "FEEDBACK_SUCCESSFUL"}; });
    LoopbackFeedbackSession clear(plain.url(QStringLiteral("/form")));
    fill(clear);
    platform::Error error;
    EXPECT_FALSE(clear.sendFormWithError(&error));
    EXPECT_EQ(error.domain(), DXFeedbackFormNoConnectionErrorDomain);
    EXPECT_EQ(plain.requestCount(), 0);

    // Without trust the TLS handshake fails, so no request reaches the handler. It is reported in
    // the same no-connection domain.
    trust.reset(); // the test certificate is no longer trusted
    LoopbackFeedbackSession untrusted(server->url(QStringLiteral("/form")));
    fill(untrusted);
    EXPECT_FALSE(untrusted.sendFormWithError(&error));
    EXPECT_EQ(error.domain(), DXFeedbackFormNoConnectionErrorDomain);
    EXPECT_EQ(server->requestCount(), 0);
}

TEST_F(SubmissionTest, AsynchronousSendLeavesTheMainThreadFree) {
    // The server answers only once the main thread has shown it is free.
    std::atomic<bool> mainThreadRan{false};
    // The handler waits up to 500 × 10 ms, 5 s in all, for the main thread to set the flag.
    server->setHandler([&](const nettest::Request&) {
        for (int i = 0; i < 500 && !mainThreadRan; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return nettest::Reply{200, "text/plain", "FEEDBACK_SUCCESSFUL"};
    });
    auto session = std::make_shared<LoopbackFeedbackSession>(server->url(QStringLiteral("/newsletter")));
    fill(*session);
    QObject context;
    std::optional<bool> outcome;
    bool onMainThread = false;
    // The callback records the outcome and whether it ran on the application's main thread.
    DXAssistantSession::sendFormAsync(session, &context, [&](bool sent, const platform::Error&) {
        outcome = sent;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // No outcome right after the call shows that sendFormAsync returned before any reply.
    EXPECT_FALSE(outcome.has_value()); // returned before the reply
    // A zero-delay timer fires only once the event loop turns, so it marks the main thread as free
    // and releases the server.
    QTimer::singleShot(0, [&] { mainThreadRan = true; });
    QElapsedTimer timer;
    timer.start();
    // Events are pumped in 20 ms slices for up to 10 s, since the callback arrives through the
    // event loop.
    while (!outcome && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(*outcome);
    EXPECT_TRUE(mainThreadRan);
    EXPECT_TRUE(onMainThread);
}
