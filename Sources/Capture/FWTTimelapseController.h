#pragma once
// The time lapse of one document window. While it runs it starts one time-lapse capture
// session per interval (the first at once), shows a countdown to the next shot, refuses
// intervals shorter than the selected source can serve, and stops itself when the source can
// no longer do time lapse or the user switches time lapse off. Class operations answer for
// all open windows whether and where a time lapse runs; while one runs anywhere the program
// holds an idle inhibitor, so the system does not go to sleep between shots.
//
// Timers are precise and the next firing is planned from the last due time; the clock is
// injectable so that tests drive the timers without waiting. Main thread only.
#include "FWTCaptureClock.h"
#include "FWTStateArchiving.h"

#include "ActionChain.h"
#include "Object.h"
#include "Observation.h"

#include <QPointer>

#include <memory>
#include <optional>

class FWTCaptureSourceController;

// Posted at every change of the running flag; the object is a boolean number with the new
// state (not the controller), so it is posted with a null object and the state in the user
// information under "running".
inline const QString FWTTimelapseControllerDidChangeTimelapsRunningNotification =
    QStringLiteral("FWTTimelapseControllerDidChangeTimelapsRunning");
inline const QString FWTTimelapseRunningKey = QStringLiteral("running");
inline const QString FWTTimelapseMinimumIntervalKey = QStringLiteral("Timelapse Minimum Interval");
inline constexpr int FWTStartStopTimeLapseMenuTag = 4005;

class FWTTimelapseController : public platform::Object, public FWTStateArchiving, public platform::MenuItemValidator {
    Q_OBJECT
    Q_PROPERTY(double timeLapseValue READ timeLapseValue WRITE setTimeLapseValue)
    Q_PROPERTY(int timeLapseValueUnit READ timeLapseValueUnit WRITE setTimeLapseValueUnit)
    Q_PROPERTY(QString timeLapseCountDownString READ timeLapseCountDownString)
    Q_PROPERTY(QString timeLapseButtonTitle READ timeLapseButtonTitle)
    Q_PROPERTY(bool timeLapseEnabled READ timeLapseEnabled WRITE setTimeLapseEnabled)
    Q_PROPERTY(bool isTimeLapseRunning READ isTimeLapseRunning)
    Q_PROPERTY(bool canSourceDoTimelapseCapture READ canSourceDoTimelapseCapture WRITE setCanSourceDoTimelapseCapture)
    Q_PROPERTY(bool isPlaybackRunning READ isPlaybackRunning WRITE setIsPlaybackRunning)
    Q_PROPERTY(bool containerViewExpanded READ containerViewExpanded WRITE setContainerViewExpanded)

public:
    enum Unit { Seconds = 0, Minutes = 1, Hours = 2, Frames = 3 };

    explicit FWTTimelapseController(FWTCaptureSourceController* captureController,
                                    std::shared_ptr<FWTCaptureClock> clock = nullptr, QObject* parent = nullptr);
    ~FWTTimelapseController() override;

    // Observes the selected source's time-lapse ability and itself; cleanup() undoes it and
    // stops a running time lapse (the window is closing).
    void setup();
    void cleanup();

    // --- over all windows ---
    static bool isTimelapseRunningSomewhere();
    // The selected device of the first window whose time lapse runs; null when none does.
    static QString getTimelapseDeviceNameFromSomewhere();
    static double minTimelapseIntervalRunningSomewhere();

    // --- commands ---
    void startTimeLapse(QObject* sender);
    void stopTimeLapse(QObject* sender);
    void startStopTimeLapse(QObject* sender);
    void restartTimeLapse(QObject* sender);
    bool validateMenuItem(platform::MenuItem* item) override;

    // --- interval ---
    double timeLapseValue() const { return m_timeLapseValue; }
    void setTimeLapseValue(double value) { setKeyValue(QStringLiteral("timeLapseValue"), m_timeLapseValue, value); }
    int timeLapseValueUnit() const { return m_timeLapseValueUnit; }
    void setTimeLapseValueUnit(int unit) {
        setKeyValue(QStringLiteral("timeLapseValueUnit"), m_timeLapseValueUnit, unit);
    }
    double timeLapseIntervalInSeconds() const;
    void setTimeLapseIntervalInSeconds(double seconds);

    // --- state ---
    bool timeLapseEnabled() const { return m_timeLapseEnabled; }
    void setTimeLapseEnabled(bool enabled);
    bool isTimeLapseRunning() const { return m_isTimeLapseRunning; }
    bool canSourceDoTimelapseCapture() const { return m_canSourceDoTimelapseCapture; }
    void setCanSourceDoTimelapseCapture(bool can);
    bool isPlaybackRunning() const { return m_isPlaybackRunning; }
    void setIsPlaybackRunning(bool running) {
        setKeyValue(QStringLiteral("isPlaybackRunning"), m_isPlaybackRunning, running);
    }
    bool containerViewExpanded() const { return m_containerViewExpanded; }
    void setContainerViewExpanded(bool expanded) {
        setKeyValue(QStringLiteral("containerViewExpanded"), m_containerViewExpanded, expanded);
    }
    void setNilValueForKey(const QString& key) override;

    // --- countdown ---
    QString timeLapseCountDownString() const { return m_countDown; }
    QString timeLapseButtonTitle() const { return m_buttonTitle; }
    void updateTimeLapseCountDown();
    void updateTimeLapseStatusLineWithSeconds(double seconds);
    // "HH:MM:SS.t" as the countdown shows it.
    static QString countDownText(double seconds);
    // The usage label of an interval ("01-02" … "30+").
    static QString intervalLabel(double seconds);
    // Rounded up to hundredths in single precision.
    static double roundUpToHundredths(double seconds);

    // Time until the capture timer's next firing (seconds; 0 when stopped).
    double secondsUntilNextShot() const;
    FWTCaptureSourceController* captureSourceController() const;

    KeyTable documentStateKeysDict() const override { return stateKeys(); }
    static KeyTable stateKeys();

private:
    void setIsTimeLapseRunning(bool running);
    void timeLapseCaptureTimerFired();
    static void updateIdleInhibition();

    QPointer<FWTCaptureSourceController> m_captureController;
    std::shared_ptr<FWTCaptureClock> m_clock;
    double m_timeLapseValue = 1.0;
    int m_timeLapseValueUnit = Seconds;
    QString m_countDown;
    QString m_buttonTitle;
    std::unique_ptr<FWTCaptureTimer> m_captureTimer;
    std::unique_ptr<FWTCaptureTimer> m_updateTimer;
    std::unique_ptr<FWTCaptureTimer> m_restartTimer;
    bool m_timeLapseEnabled = false;
    bool m_isTimeLapseRunning = false;
    bool m_canSourceDoTimelapseCapture = false;
    bool m_isPlaybackRunning = false;
    bool m_containerViewExpanded = true;
    std::optional<FWTCaptureClock::TimePoint> m_lastFireDate;
    platform::Observation m_sourceObservation;
    bool m_setUp = false;
};
