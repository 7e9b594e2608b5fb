/*
 * Runs one submission from start to end. beginSubmission shows the window over the assistant's
 * picture; after the send delay, sendSession subscribes the window to this session's visual-update
 * notifications and starts a worker thread that prepares and posts the data. Success comes back to
 * the main thread through dispatchMain and ends the run according to feedbackOnSuccess. An error
 * leaves the window's buttons to retry, mail, diagnose or close. cleanUp runs once, emits finished
 * and detaches from the assistant controller.
 */
#include "DXSubmissionController.h"

#include "DXAssistantController.h"
#include "DXLog.h"
#include "Dispatch.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QPointer>

DXSubmissionController*
DXSubmissionController::submissionControllerForController(DXAssistantController* assistantController,
                                                          std::shared_ptr<DXAssistantSession> session) {
    auto controller = std::make_unique<DXSubmissionController>(assistantController, std::move(session));
    DXSubmissionController* raw = controller.get();
    if (assistantController) {
        // The assistant controller takes ownership, and raw stays valid while it keeps the
        // controller.
        assistantController->addSubmissionController(std::move(controller));
    } else {
        DXLog(QStringLiteral(
                  "No assistant controller to hook submission controller to. Be aware to the fact, that this object "
                  "could be dealloced to early. Current retain count %lu"),
              1UL);
        // Nothing else keeps it: the application object does, until it finishes.
        controller.release()->setParent(QCoreApplication::instance());
        // deleteLater is used because finished is emitted from inside cleanUp, while the object is
        // still executing.
        QObject::connect(raw, &DXSubmissionController::finished, raw, &QObject::deleteLater);
    }
    return raw;
}

DXSubmissionController::DXSubmissionController(DXAssistantController* assistantController,
                                               std::shared_ptr<DXAssistantSession> session)
    : m_assistantController(assistantController), m_session(std::move(session)),
      m_windowController(std::make_unique<DXSubmissionWindowController>()) {
    m_windowController->setDelegate(this);
    m_successTimer.setSingleShot(true);
    m_successTimer.setInterval(5000);
    connect(&m_successTimer, &QTimer::timeout, this, &DXSubmissionController::cleanUp);
}

DXSubmissionController::~DXSubmissionController() {
    // Dropping the observation stops notification callbacks. Joining then waits for a worker that
    // may still be in sendData using this object's members.
    m_observation = {};
    joinWorker();
}

void DXSubmissionController::setTimings(int sendDelayMs, int successDisplayMs, int animationMs) {
    m_sendDelayMs = sendDelayMs;
    m_successTimer.setInterval(successDisplayMs);
    m_animationMs = animationMs;
}

void DXSubmissionController::joinWorker() {
    if (m_worker.joinable())
        m_worker.join();
}

void DXSubmissionController::beginSubmission() {
    m_windowController->setAnimationStartingFrame(m_windowFrame);
    m_windowController->setAnimationStartingImage(m_backgroundImage);
    m_windowController->showWindow();
    // The fade starts on the next event-loop turn, after the window has been shown. Sending waits
    // a further m_sendDelayMs, 500 ms by default.
    QTimer::singleShot(0, this, [this] {
        m_windowController->fadeOutAssistantBackground(m_animationMs);
        QTimer::singleShot(m_sendDelayMs, this, &DXSubmissionController::sendSession);
    });
}

void DXSubmissionController::sendSession() {
    if (!m_session) {
        DXLog(QStringLiteral("No session set! Therefore nothing to submit. Abording!"));
        cleanUp();
        return;
    }
    // Only this submission's session moves this window.
    QPointer<DXSubmissionWindowController> window(m_windowController.get());
    m_observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        DXSessionVisualUpdateNeededNotification, m_session.get(), [window](const platform::Notification& notification) {
            const QVariantMap configuration = notification.userInfo;
            // The handler may run on the worker thread, so the widget update is posted to the main
            // thread with a copy of the configuration.
            platform::dispatchMain([window, configuration] {
                if (window)
                    window->updateWindow(configuration);
            });
        });
    startWorker(true);
}

void DXSubmissionController::startWorker(bool prepare) {
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // worker is joined first.
    joinWorker();
    std::shared_ptr<DXAssistantSession> session = m_session;
    m_worker = std::thread([this, session, prepare] {
        // A retry passes prepare false: it skips data collection and only posts again.
        if (prepare) {
            session->notifyVisualUpdateWithKey(DXSessionVisualUpdateFetchingDataKey);
            session->prepareData();
        }
        sendData();
    });
}

void DXSubmissionController::sendData() {
    // Worker thread.
    m_session->notifyVisualUpdateWithKey(DXSessionVisualUpdateSendingKey);
    platform::Error error;
    if (m_session->sendFormWithError(&error)) {
        m_session->notifyVisualUpdateWithKey(DXSessionVisualUpdateSuccessKey);
        QPointer<DXSubmissionController> self(this);
        // The posted block checks the weak pointer on the main thread, so a controller deleted
        // meanwhile is skipped.
        platform::dispatchMain([self] {
            if (self)
                self->succeeded();
        });
    } else {
        DXLog(QStringLiteral("Submission failed with error %@"), error);
        m_session->notifyVisualUpdateWithKey(DXSessionVisualUpdateErrorKey, error);
    }
}

void DXSubmissionController::succeeded() {
    // Any value other than 0 or 2 leaves the success stage on screen until the user closes it.
    if (m_feedbackOnSuccess == 0)
        cleanUp();
    else if (m_feedbackOnSuccess == 2)
        m_successTimer.start();
}

void DXSubmissionController::closeSubmissionController() {
    m_successTimer.stop();
    cleanUp();
}

void DXSubmissionController::sendSessionAgain() { startWorker(false); }

void DXSubmissionController::sendSessionViaMail() {
    m_session->sendViaMail();
    closeSubmissionController();
}

void DXSubmissionController::startNetworkDiagnosis() { m_session->checkNetworkConnection(); }

void DXSubmissionController::cleanUp() {
    // The guard means that a close during the success delay, the timer, or repeated buttons finish
    // only once.
    if (m_finished)
        return;
    m_finished = true;
    m_observation = {};
    m_successTimer.stop();
    if (m_windowController->window())
        m_windowController->window()->close();
    emit finished();
    if (m_assistantController)
        m_assistantController->removeSubmissionController(this);
}
