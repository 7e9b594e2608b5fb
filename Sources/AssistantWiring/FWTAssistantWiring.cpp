/*
 * Adapts the DX assistant, feedback and launch-counter classes to the interfaces the application
 * delegate's services expect, and install() fills those services in. The two controller adapters
 * own their wrapped controller through a unique_ptr and forward calls to it, while the launch
 * counter forwards to the default DXLaunchCounter. install() also sets the crash text that
 * feedback sessions show, and wraps any earlier startCrashReporter so that after a crashed session
 * the crash-report feedback action reaches the application delegate once the event loop turns.
 * prepareEnvironment() picks the FFmpeg media back end unless one was already chosen.
 */
#include "FWTAssistantWiring.h"

#include "Application.h"
#include "CrashMarker.h"
#include "DXAppStoreFeedbackController.h"
#include "DXAssistantController.h"
#include "DXAssistantSession.h"
#include "DXFeedbackSession.h"
#include "DXLaunchCounter.h"
#include "DXLog.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstring>

namespace FWTAssistantWiring {

namespace {

class AssistantController final : public FWTAssistantControllerInterface {
public:
    explicit AssistantController(std::unique_ptr<DXAssistantController> controller)
        : m_controller(std::move(controller)) {}

    bool loadAssistantWithID(const QString& identifier) override {
        return m_controller->loadAssistantWithID(identifier);
    }

    // Creates the session by class name. When createSession returns null, the data is dropped
    // after the log line.
    void feedSession(const QVariantMap& data) override {
        std::shared_ptr<DXAssistantSession> session =
            DXAssistantSession::createSession(QStringLiteral("DXFeedbackSession"));
        if (!session) {
            // The assistant then opens without a preset type.
            DXLog(QStringLiteral("%s - No feedback session class."), "FWTAssistantWiring");
            return;
        }
        session->setSessionData(data);
        m_controller->feedSession(std::move(session));
    }

    void setBackgroundGradient(const QLinearGradient& gradient) override {
        // Only the gradient's stops are passed on; its start and end points are not used.
        m_controller->setBackgroundGradient(gradient.stops());
    }

    // A variant that does not hold a QObject pointer gives a null sender.
    void showAssistant(const QVariant& sender) override { m_controller->showAssistant(sender.value<QObject*>()); }

private:
    std::unique_ptr<DXAssistantController> m_controller;
};

class FeedbackController final : public FWTAppStoreFeedbackControllerInterface {
public:
    explicit FeedbackController(std::unique_ptr<DXAppStoreFeedbackController> controller)
        : m_controller(std::move(controller)) {}
    void setEnforce(bool enforce) override { m_controller->setEnforce(enforce); }
    void setEnforceCrashReport(bool enforce) override { m_controller->setEnforceCrashReport(enforce); }
    bool triggerFeedback(QObject* sender) override { return m_controller->triggerFeedback(sender); }

private:
    std::unique_ptr<DXAppStoreFeedbackController> m_controller;
};

class LaunchCounter final : public FWTLaunchCounterInterface {
public:
    void resetLaunchCount() override { DXLaunchCounter::defaultController().resetLaunchCount(); }
};

} // namespace

std::unique_ptr<FWTAssistantControllerInterface>
makeAssistantController(std::unique_ptr<DXAssistantController> controller) {
    return std::make_unique<AssistantController>(std::move(controller));
}

std::unique_ptr<FWTAppStoreFeedbackControllerInterface>
makeFeedbackController(std::unique_ptr<DXAppStoreFeedbackController> controller) {
    return std::make_unique<FeedbackController>(std::move(controller));
}

// Empty when the last session did not crash. A signal of 0 means none was recorded. Otherwise, for
// signal 11, the text ends "signal 11 (" followed by the system's name for that signal and ").".
QString lastCrashReportText() {
    if (!platform::CrashMarker::lastSessionCrashed()) {
        return {};
    }
    const QString program = QCoreApplication::applicationName();
    const int signal = platform::CrashMarker::lastSessionSignal();
    if (signal == 0) {
        return QStringLiteral("%1 ended abnormally in its last session (the cause was not recorded).").arg(program);
    }
    return QStringLiteral("%1 ended abnormally in its last session: signal %2 (%3).")
        .arg(program)
        .arg(signal)
        .arg(QString::fromLocal8Bit(strsignal(signal)));
}

void prepareEnvironment() {
    // Qt Multimedia decodes through FFmpeg like the rest of the program, unless the user chose
    // otherwise: the other back end lacks elements here and crashes on playing.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

void install(FWTAppDelegateServices& services) {
    // Each call builds a new controller wrapped in its adapter.
    services.makeAssistantController = [] {
        return makeAssistantController(std::make_unique<DXAssistantController>());
    };
    services.makeFeedbackController = [] {
        return makeFeedbackController(std::make_unique<DXAppStoreFeedbackController>());
    };
    services.launchCounter = []() -> FWTLaunchCounterInterface* {
        // Built on the first call; every later call returns the same instance.
        static LaunchCounter counter;
        return &counter;
    };
    DXFeedbackSession::setCrashReportTextProvider(&lastCrashReportText);

    // After a crash the launch offers the crash-report prompt once start-up is done; its
    // Feedback… button opens the feedback assistant in crash mode.
    services.startCrashReporter = [start = services.startCrashReporter] {
        // The crash flag is read first. The earlier startCrashReporter, captured by value and
        // possibly empty, runs next.
        const bool crashed = platform::CrashMarker::lastSessionCrashed();
        if (start) {
            start();
        }
        if (crashed) {
            // A zero-delay timer defers the action until the event loop runs after start-up. The
            // delegate is looked up then, and nothing is sent when none is set.
            QTimer::singleShot(0, qApp, [] {
                if (QObject* delegate = platform::Application::delegate()) {
                    platform::Application::sendAction(QStringLiteral("showAppStoreFeedbackControllerForCrashReport:"),
                                                      delegate, QVariant());
                }
            });
        }
    };
}

} // namespace FWTAssistantWiring
