#pragma once
// Driving the real assistant window: scripted steps on later turns of its modal loop, a
// loopback form server the sessions post to, and screenshots.
#include "DXAssistantController.h"
#include "DXAssistantSession.h"
#include "FormDecoder.h"
#include "LocalHttpServer.h"
#include "SharedCertificate.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <functional>

namespace panetest {

inline void script(QList<std::function<void()>> steps) {
    if (steps.isEmpty())
        return;
    QTimer::singleShot(0, [steps]() mutable {
        auto step = steps.takeFirst();
        step();
        script(steps);
    });
}

inline QString screenshotPath(const QString& name) {
    return QDir(platform::testing::artifactsDir(QStringLiteral("AssistantPanes"))).filePath(name);
}

// A form server on loopback that every session posts to.
class FormServer {
public:
    FormServer() {
        QString reason;
        const auto& certificate = nettest::sharedCertificate(&reason);
        if (!certificate) {
            ADD_FAILURE() << "no TLS server: " << reason.toStdString();
            return;
        }
        trust = std::make_unique<nettest::TrustCertificate>(certificate->certificate);
        server = std::make_unique<nettest::LocalHttpServer>(certificate);
        server->setHandler([](const nettest::Request&) {
            return nettest::Reply{200, "text/html; charset=utf-8", "FEEDBACK_SUCCESSFUL"};
        });
        const QUrl url = server->url(QStringLiteral("/feedback_assistent.lasso"));
        DXAssistantSession::setOnlineValueProvider([url](const QString& key) {
            return key == QLatin1String("DXFeedbackAssistantFormURL") ? QVariant(url.toString()) : QVariant();
        });
    }
    ~FormServer() { DXAssistantSession::setOnlineValueProvider({}); }

    // Lets the event loop run until `count` posts arrived (the time limit only ends a hang).
    bool waitForPosts(int count) {
        QDeadlineTimer limit(60000);
        while (server->requestCount() < count && !limit.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return server->requestCount() >= count;
    }
    QMap<QString, QString> fields(int index) {
        QString reason;
        const auto decoded = nettest::decodeFormWithPython(server->requests().value(index).body, &reason);
        EXPECT_TRUE(decoded) << reason.toStdString();
        QMap<QString, QString> result;
        if (decoded) {
            for (const auto& [name, value] : *decoded)
                result.insert(name, value);
        }
        return result;
    }

    std::unique_ptr<nettest::TrustCertificate> trust;
    std::unique_ptr<nettest::LocalHttpServer> server;
};

} // namespace panetest
