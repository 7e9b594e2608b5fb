#pragma once
// One capture request: a frame by key or button, a still preview, a time-lapse shot, a
// continuous recording, a picture taken on the device itself, or the order to drop what is
// waiting. A session is queued on its controller's session stack, stamps the times of its
// stages, plays the feedback sounds, pauses spoken commands while it runs, shows (or, for
// a time-lapse shot, logs) its error when it ends, feeds the source's average durations and
// lets the stack start the next one. Main thread only.
#include "Error.h"
#include "FWTCaptureClock.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class FWTCaptureSource;
class FWTCaptureSourceController;

enum FWTCaptureSessionType : int {
    FWTCaptureSessionTypePreview = 0,
    FWTCaptureSessionTypePreviewThenCapture = 1,
    FWTCaptureSessionTypeManual = 2,
    FWTCaptureSessionTypeTimeLapse = 3,
    FWTCaptureSessionTypeStopAll = 4,
    FWTCaptureSessionTypeRemote = 7,
};

enum FWTCaptureSessionMode : int {
    FWTCaptureModeSingleFrame = 0,
    FWTCaptureModeContinuous = 1,
};

inline const QString FWTPlayCaptureFeedbackSoundKey = QStringLiteral("Play Capture Feedback Sound");
inline const QString FWTPlayTimeLapseFeedbackSoundKey = QStringLiteral("Play Time Lapse Feedback Sound");

class FWTCaptureSession : public QObject, public std::enable_shared_from_this<FWTCaptureSession> {
    Q_OBJECT
public:
    using TimePoint = FWTCaptureClock::TimePoint;

    FWTCaptureSession();
    ~FWTCaptureSession() override;

    static std::shared_ptr<FWTCaptureSession> previewSession();
    static std::shared_ptr<FWTCaptureSession> stopAllSessionsSession();
    static std::shared_ptr<FWTCaptureSession> manualSessionForMode(int mode);
    static std::shared_ptr<FWTCaptureSession> timeLapseSessionForMode(int mode);

    // Stamps the start and queues the session on its controller's stack (nothing without a
    // controller). The stack keeps it until it has ended or is dropped.
    void startSession();
    // By the stack, when the session becomes the active one.
    void beginSession();
    // By the controller, right after it asked the source.
    void markCapturing();
    // By the controller, when the source handed back its result.
    void markInserting();
    // Once only: end sound, error shown or logged, speech resumed, the stack told, averages fed.
    void endSession();
    // Ends the session when it carries an error; true when it did.
    bool checkSessionError();
    // Only for the stack's active session: it ends on the controller's next look-up.
    void cancelSession();
    void displayError();

    // Sound names; empty for none.
    QString beginSound() const;
    QString captureSound() const;
    QString insertSound() const { return {}; }
    QString endSound() const;

    bool isSessionCanceled() const { return m_sessionCanceled; }
    bool sessionDone() const { return m_sessionDone; }
    int insertFrameCount() const { return m_insertFrameCount; }
    void setInsertFrameCount(int count) { m_insertFrameCount = count; }
    int captureMode() const { return m_captureMode; }
    void setCaptureMode(int mode) { m_captureMode = mode; }
    int captureType() const { return m_captureType; }
    void setCaptureType(int type) { m_captureType = type; }
    FWTCaptureSourceController* captureSourceController() const { return m_controller; }
    void setCaptureSourceController(FWTCaptureSourceController* controller) { m_controller = controller; }
    FWTCaptureSource* captureSource() const;
    void setCaptureSource(FWTCaptureSource* source);
    double maxContinuousRecordingTime() const { return m_maxContinuousRecordingTime; }
    void setMaxContinuousRecordingTime(double seconds) { m_maxContinuousRecordingTime = seconds; }
    const platform::Error& captureError() const { return m_captureError; }
    void setCaptureError(const platform::Error& error) { m_captureError = error; }
    bool playsCaptureSound() const { return m_playsCaptureSound; }
    bool playsTimeLapseSound() const { return m_playsTimeLapseSound; }

    const std::optional<TimePoint>& startTime() const { return m_startTime; }
    const std::optional<TimePoint>& beginTime() const { return m_beginTime; }
    const std::optional<TimePoint>& captureTime() const { return m_captureTime; }
    const std::optional<TimePoint>& insertTime() const { return m_insertTime; }
    const std::optional<TimePoint>& endTime() const { return m_endTime; }

private:
    TimePoint now() const;
    void play(const QString& sound) const;
    bool hasError() const { return !m_captureError.isNull(); }

    bool m_sessionDone = false;
    bool m_sessionCanceled = false;
    int m_insertFrameCount = 1;
    int m_captureMode = FWTCaptureModeSingleFrame;
    int m_captureType = FWTCaptureSessionTypeManual;
    FWTCaptureSourceController* m_controller = nullptr;
    QPointer<FWTCaptureSource> m_source;
    std::optional<TimePoint> m_startTime, m_beginTime, m_captureTime, m_insertTime, m_endTime;
    bool m_playsCaptureSound = false;
    bool m_playsTimeLapseSound = false;
    double m_maxContinuousRecordingTime = 0;
    platform::Error m_captureError;
    // The hold the session keeps on itself between startSession and the end of endSession.
    std::shared_ptr<FWTCaptureSession> m_selfHold;
};
