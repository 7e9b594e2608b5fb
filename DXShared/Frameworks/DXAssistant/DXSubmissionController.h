#pragma once

// Sends a finished assistant's session: opens the progress window over the assistant
// window, sends on a worker thread (collecting data first, then posting) and lets the window
// follow the stages that this session — and only this one — reports. It outlives the
// assistant window: the assistant controller keeps it until it has finished.

#include "DXAssistantSession.h"
#include "DXSubmissionWindowController.h"
#include "Observation.h"

#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QTimer>

#include <memory>
#include <thread>

class DXAssistantController;

class DXSubmissionController : public QObject, public DXSubmissionWindowControllerDelegate {
    Q_OBJECT
public:
    // Makes a controller kept alive by `assistantController` (when given) and returns it.
    static DXSubmissionController* submissionControllerForController(DXAssistantController* assistantController,
                                                                     std::shared_ptr<DXAssistantSession> session);
    DXSubmissionController(DXAssistantController* assistantController, std::shared_ptr<DXAssistantSession> session);
    ~DXSubmissionController() override;

    DXAssistantController* assistantController() const { return m_assistantController; }
    std::shared_ptr<DXAssistantSession> session() const { return m_session; }
    DXSubmissionWindowController* windowController() const { return m_windowController.get(); }
    // 0: end at once after success; 2 (default): show success for successDisplayMs; else stay.
    int feedbackOnSuccess() const { return m_feedbackOnSuccess; }
    void setFeedbackOnSuccess(int value) { m_feedbackOnSuccess = value; }
    QRect windowFrame() const { return m_windowFrame; }
    void setWindowFrame(const QRect& frame) { m_windowFrame = frame; }
    QPixmap backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QPixmap& image) { m_backgroundImage = image; }
    // Timings (tests shorten them): the wait before sending, the success stage, the move.
    void setTimings(int sendDelayMs, int successDisplayMs, int animationMs);

    void beginSubmission();
    bool isFinished() const { return m_finished; }

    // The window's buttons.
    void closeSubmissionController() override;
    void sendSessionAgain() override;
    void sendSessionViaMail() override;
    void startNetworkDiagnosis() override;

signals:
    // After clean-up (the object goes once the current call has returned).
    void finished();

private:
    void sendSession();
    void startWorker(bool prepare);
    void sendData();
    void succeeded();
    void cleanUp();
    void joinWorker();

    DXAssistantController* m_assistantController = nullptr;
    std::shared_ptr<DXAssistantSession> m_session;
    std::unique_ptr<DXSubmissionWindowController> m_windowController;
    int m_feedbackOnSuccess = 2;
    QRect m_windowFrame;
    QPixmap m_backgroundImage;
    platform::Observation m_observation;
    QTimer m_successTimer;
    std::thread m_worker;
    int m_sendDelayMs = 500;
    int m_animationMs = 500;
    bool m_finished = false;
};
