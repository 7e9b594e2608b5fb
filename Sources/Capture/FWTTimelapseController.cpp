/*
 * Runs one window's time lapse using three clock timers. A repeating timer starts a capture
 * session for each shot, a 50 ms timer refreshes the countdown text, and a one-shot timer applies
 * a changed interval by restarting. The interval is stored as a value and a unit and converted to
 * seconds on demand. All controllers of the process sit in one static list; the static queries
 * scan it, and it decides whether a single process-wide idle lock keeps the system awake. setup()
 * must run for the selected source's capability to reach canSourceDoTimelapseCapture, and
 * cleanup() undoes it and stops any run.
 */
#include "FWTTimelapseController.h"

#include "FWTCaptureServices.h"
#include "FWTCaptureSession.h"
#include "FWTCaptureSource.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceError.h"
#include "FWTCaptureSourceHost.h"
#include "FWTMovie.h"

#include "DXLog.h"
#include "IdleInhibitor.h"
#include "KeyPathObserver.h"
#include "LocalizedString.h"
#include "MenuItem.h"
#include "NotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The English text serves as both the key and the fallback in the FWTDocument table.
QString documentText(const char* english) {
    const QString key = QString::fromUtf8(english);
    return platform::localizedString(QStringLiteral("FWTDocument"), key, key);
}

// Every time-lapse controller of the process, in the order their windows opened.
std::vector<FWTTimelapseController*>& instances() {
    // Holds raw pointers: the constructor adds each controller and the destructor removes it.
    static std::vector<FWTTimelapseController*> all;
    return all;
}

std::unique_ptr<platform::IdleInhibitor::Lock>& idleLock() {
    // A single lock for the whole process, held while any controller runs.
    static std::unique_ptr<platform::IdleInhibitor::Lock> lock;
    return lock;
}

// "###0.##": up to two decimals, no trailing zeros.
QString formatMinimum(double value) {
    // Example: 2 gives "2.00" and then "2"; 0.5 gives "0.50" and then "0.5". For 10, "10.00"
    // becomes "10": the loop stops once the point is gone, so the zero of 10 survives.
    QString text = QString::number(value, 'f', 2);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

} // namespace

FWTTimelapseController::FWTTimelapseController(FWTCaptureSourceController* captureController,
                                               std::shared_ptr<FWTCaptureClock> clock, QObject* parent)
    : platform::Object(parent), m_captureController(captureController),
      m_clock(clock ? std::move(clock)
                    : (captureController ? captureController->sharedClock() : FWTCaptureClock::system())) {
    m_buttonTitle = documentText("Start");
    instances().push_back(this);
}

FWTTimelapseController::~FWTTimelapseController() {
    // The observation and the timers are dropped first, so none of their handlers can run on an
    // object being destroyed.
    m_sourceObservation = {};
    m_captureTimer.reset();
    m_updateTimer.reset();
    m_restartTimer.reset();
    // The controller is removed from the list before updateIdleInhibition runs, so it no longer
    // counts as running and the lock can be released.
    const bool wasRunning = m_isTimeLapseRunning;
    std::erase(instances(), this);
    if (wasRunning)
        updateIdleInhibition();
}

FWTCaptureSourceController* FWTTimelapseController::captureSourceController() const {
    return m_captureController.data();
}

void FWTTimelapseController::setup() {
    // Repeated calls do nothing until cleanup() clears m_setUp.
    if (m_setUp)
        return;
    m_setUp = true;
    if (m_captureController) {
        // The Initial option delivers the current value at once, so the flag is correct right
        // after setup.
        m_sourceObservation = platform::observe(
            m_captureController.data(), QStringLiteral("selectedSource.canTimeLapseCapture"),
            platform::ObservingOption::Initial | platform::ObservingOption::New,
            [this](const QVariant&, const QVariant& value) { setCanSourceDoTimelapseCapture(value.toBool()); });
    }
}

void FWTTimelapseController::cleanup() {
    m_sourceObservation = {};
    m_setUp = false;
    // stopTimeLapse does nothing when no time lapse runs.
    stopTimeLapse(nullptr);
}

void FWTTimelapseController::setNilValueForKey(const QString& key) {
    // A nil for either boolean key is stored as false; any other key goes to the base class.
    if (key == QLatin1String("canSourceDoTimelapseCapture"))
        setCanSourceDoTimelapseCapture(false);
    else if (key == QLatin1String("isPlaybackRunning"))
        setIsPlaybackRunning(false);
    else
        platform::Object::setNilValueForKey(key);
}

FWTStateArchiving::KeyTable FWTTimelapseController::stateKeys() {
    // The left-hand names are those written to saved state, and each maps to the property key it
    // restores.
    return {{QStringLiteral("Timelapse Interval Value"), QStringLiteral("timeLapseValue")},
            {QStringLiteral("Timelapse Interval Unit"), QStringLiteral("timeLapseValueUnit")},
            {QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")},
            {QStringLiteral("Timlapse Enabled"), QStringLiteral("timeLapseEnabled")}};
}

// --- over all windows ------------------------------------------------------------------------

bool FWTTimelapseController::isTimelapseRunningSomewhere() {
    const auto& all = instances();
    return std::any_of(all.begin(), all.end(), [](const auto* c) { return c->isTimeLapseRunning(); });
}

QString FWTTimelapseController::getTimelapseDeviceNameFromSomewhere() {
    for (const auto* controller : instances()) {
        // Only the first running controller, in window-open order, is asked. If its capture
        // controller is gone, the result is an empty name.
        if (controller->isTimeLapseRunning())
            return controller->m_captureController ? controller->m_captureController->selectedDeviceName() : QString();
    }
    return QString();
}

double FWTTimelapseController::minTimelapseIntervalRunningSomewhere() {
    // The result is infinity when no controller runs. The value passes through float, so a 0.1 s
    // interval comes back as about 0.10000000149.
    double minimum = std::numeric_limits<double>::infinity();
    for (const auto* controller : instances()) {
        if (controller->isTimeLapseRunning())
            minimum = std::min(minimum, double(float(controller->timeLapseIntervalInSeconds())));
    }
    return minimum;
}

void FWTTimelapseController::updateIdleInhibition() {
    const bool running = isTimelapseRunningSomewhere();
    // A failed acquire leaves the lock null, so the next call tries again and logs again.
    if (running && !idleLock()) {
        QString failure;
        idleLock() = platform::IdleInhibitor::acquire(QStringLiteral("Framewright"),
                                                      QStringLiteral("A time lapse is being recorded"), &failure);
        if (!idleLock())
            DXLog("Cannot keep the system awake during the time lapse: %@", failure);
    } else if (!running) {
        idleLock().reset();
    }
}

// --- interval --------------------------------------------------------------------------------

double FWTTimelapseController::timeLapseIntervalInSeconds() const {
    switch (m_timeLapseValueUnit) {
    case Seconds:
        return m_timeLapseValue;
    case Minutes:
        return m_timeLapseValue * 60;
    case Hours:
        return m_timeLapseValue * 3600;
    case Frames: {
        FWTMovie* movie = m_captureController ? m_captureController->movie() : nullptr;
        const unsigned rate = movie ? movie->movieFrameRate() : 0;
        // Frames are converted using the movie's frame rate. With no capture controller, no movie,
        // or a rate of 0, the interval is 1 s.
        return rate ? m_timeLapseValue / rate : 1.0;
    }
    default:
        // Any other unit value also gives 1 s.
        return 1.0;
    }
}

void FWTTimelapseController::setTimeLapseIntervalInSeconds(double seconds) {
    // Example: 7200 s becomes 2 Hours and 90 s becomes 1.5 Minutes. Each test is strictly greater,
    // so exactly 3600 s becomes 60 Minutes and exactly 60 s stays 60 Seconds.
    if (seconds > 3600) {
        setTimeLapseValue(seconds / 3600);
        setTimeLapseValueUnit(Hours);
    } else if (seconds > 60) {
        setTimeLapseValue(seconds / 60);
        setTimeLapseValueUnit(Minutes);
    } else {
        setTimeLapseValue(seconds);
        setTimeLapseValueUnit(Seconds);
    }
    if (m_isTimeLapseRunning) {
        // The new interval takes effect after the shot already due, plus a moment.
        const double delay = std::max(secondsUntilNextShot(), 0.0) + 0.2;
        m_restartTimer = m_clock->startTimer(FWTSeconds(delay), false, [this] { restartTimeLapse(nullptr); });
    }
}

double FWTTimelapseController::roundUpToHundredths(double seconds) {
    // Computed in float: 2.001 becomes 200.1, rounds up to 201, and returns 2.01.
    return double(std::ceil(100.0f * float(seconds))) / 100.0;
}

QString FWTTimelapseController::intervalLabel(double seconds) {
    // Buckets used for tracking: 2 s gives "01-02", 4 s gives "03-05", and 30.5 s gives "30+".
    if (seconds < 2.5)
        return QStringLiteral("01-02");
    if (seconds < 5.5)
        return QStringLiteral("03-05");
    if (seconds < 10.5)
        return QStringLiteral("06-10");
    if (seconds < 30.5)
        return QStringLiteral("11-30");
    return QStringLiteral("30+");
}

// --- commands --------------------------------------------------------------------------------

void FWTTimelapseController::startTimeLapse(QObject*) {
    FWTCaptureSourceHost* host = m_captureController ? m_captureController->host() : nullptr;
    const bool playing = m_isPlaybackRunning || (host && host->isPreviewMovieRunning());
    // Nothing starts while a run is already going, while playback or the preview movie runs, or
    // without a capture controller.
    if (m_isTimeLapseRunning || playing || !m_captureController)
        return;
    FWTCaptureSource* source = m_captureController->selectedSource();
    const double I = roundUpToHundredths(timeLapseIntervalInSeconds());
    // Without a selected source, the minimum is 1 s. Both values are rounded up to hundredths
    // before they are compared.
    const double M = roundUpToHundredths(source ? source->minTimeLapseInterval() : 1.0);
    if (M > I) {
        DXLog("Provided time-lapse interval to short.");
        DXLog("Provided time-lapse interval: %.20f", I);
        DXLog("Minimum time-lapse interval: %.20f for device: %@", M, source ? source->name() : QString());
        platform::Error error = FWTCaptureSourceError::captureErrorWithCode(1010);
        // The %@ in the 1010 text is replaced by the minimum; for example, a minimum of 0.5 gives
        // "shorter than 0.5 seconds".
        error.setUserInfoValue(platform::LocalizedDescriptionKey,
                               FWTCaptureSourceError::captureErrorDescriptionWithCode(1010).replace(
                                   QStringLiteral("%@"), formatMinimum(M)));
        // Without a presentError service, the error is only logged.
        if (FWTCaptureServices::shared().presentError)
            FWTCaptureServices::shared().presentError(error, m_captureController->window());
        return;
    }
    // Clearing the last fire date keeps the immediate first shot from being measured against the
    // previous run.
    m_lastFireDate.reset();
    m_captureTimer = m_clock->startTimer(FWTSeconds(I), true, [this] { timeLapseCaptureTimerFired(); });
    // Running is set before the first shot, so observers and isTimelapseRunningSomewhere already
    // see the run.
    setIsTimeLapseRunning(true);
    timeLapseCaptureTimerFired(); // the first shot is taken at once
    // The countdown is refreshed 20 times a second.
    m_updateTimer = m_clock->startTimer(FWTSeconds(0.05), true, [this] { updateTimeLapseCountDown(); });
    if (auto& track = FWTCaptureServices::shared().trackEvent) {
        track(QStringLiteral("TimelapseState"), QStringLiteral("On"));
        track(QStringLiteral("TimelapseInterval"), intervalLabel(I));
    }
}

void FWTTimelapseController::timeLapseCaptureTimerFired() {
    const auto now = m_clock->now();
    if (m_lastFireDate && m_captureTimer) {
        const double since = FWTToSeconds(now - *m_lastFireDate);
        // Example: with a 2 s interval, a shot 2.05 s after the previous one is logged, because
        // the limit is about 2.033 s.
        if (since > FWTToSeconds(m_captureTimer->interval()) + 1.0 / 30.0)
            DXLog("Time-lapse to late. Interval: %.20f", since);
    }
    // The time is recorded even without a capture controller, so the next lateness check has a
    // starting point.
    m_lastFireDate = now;
    if (!m_captureController)
        return;
    // A null session means no shot this time; the capture timer keeps running.
    if (auto session = m_captureController->createTimeLapseSessionWithCurrentSettings())
        session->startSession();
}

void FWTTimelapseController::stopTimeLapse(QObject*) {
    if (!m_isTimeLapseRunning)
        return;
    // The timers are dropped first; running then turns false, and only after that is the
    // stop-pending session started.
    m_updateTimer.reset();
    m_captureTimer.reset();
    m_restartTimer.reset();
    setIsTimeLapseRunning(false);
    if (m_captureController) {
        if (auto session = m_captureController->createStopPendingSessionsSessionWithCurrentSettings())
            session->startSession();
    }
    if (auto& track = FWTCaptureServices::shared().trackEvent)
        track(QStringLiteral("TimelapseState"), QStringLiteral("Off"));
}

void FWTTimelapseController::startStopTimeLapse(QObject* sender) {
    if (m_isTimeLapseRunning)
        stopTimeLapse(sender);
    else
        startTimeLapse(sender);
    // Resets the status line. After a start it reads "Next: 00:00:00.0" until the countdown timer
    // updates it; after a stop it is empty.
    updateTimeLapseStatusLineWithSeconds(0);
}

void FWTTimelapseController::restartTimeLapse(QObject* sender) {
    // The restart timer uses this to apply a new interval. startTimeLapse repeats all its checks,
    // so a restart can end with the time lapse stopped, for example when the new interval is below
    // the device minimum.
    stopTimeLapse(sender);
    startTimeLapse(sender);
}

bool FWTTimelapseController::validateMenuItem(platform::MenuItem* item) {
    // Only the start/stop item is handled here; every other item stays enabled.
    if (item->tag() != FWTStartStopTimeLapseMenuTag)
        return true;
    item->setTitle(documentText(m_isTimeLapseRunning ? "Stop Time Lapse" : "Start Time Lapse"));
    FWTCaptureSourceHost* host = m_captureController ? m_captureController->host() : nullptr;
    const bool playing = m_isPlaybackRunning || (host && host->isPreviewMovieRunning());
    // The item is enabled only when the source can do time lapse and no movie plays; its title is
    // updated either way.
    return m_canSourceDoTimelapseCapture && !playing;
}

// --- state -----------------------------------------------------------------------------------

void FWTTimelapseController::setTimeLapseEnabled(bool enabled) {
    // Returns early when setKeyValue returns false. Disabling while a run is going stops the run.
    if (!setKeyValue(QStringLiteral("timeLapseEnabled"), m_timeLapseEnabled, enabled))
        return;
    if (!enabled && m_isTimeLapseRunning)
        stopTimeLapse(nullptr);
}

void FWTTimelapseController::setCanSourceDoTimelapseCapture(bool can) {
    setKeyValue(QStringLiteral("canSourceDoTimelapseCapture"), m_canSourceDoTimelapseCapture, can);
    // Losing the capability both stops a run and clears timeLapseEnabled.
    if (!can) {
        stopTimeLapse(nullptr);
        setTimeLapseEnabled(false);
    }
}

void FWTTimelapseController::setIsTimeLapseRunning(bool running) {
    willChange(QStringLiteral("isTimeLapseRunning"));
    m_isTimeLapseRunning = running;
    didChange(QStringLiteral("isTimeLapseRunning"));
    if (running) {
        // Starting a run also turns timeLapseEnabled on.
        setKeyValue(QStringLiteral("timeLapseButtonTitle"), m_buttonTitle, documentText("Stop"));
        setTimeLapseEnabled(true);
    } else {
        setKeyValue(QStringLiteral("timeLapseButtonTitle"), m_buttonTitle, documentText("Start"));
    }
    // This runs after m_isTimeLapseRunning is set, so the process-wide scan sees the new state.
    updateIdleInhibition();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        FWTTimelapseControllerDidChangeTimelapsRunningNotification, nullptr, {{FWTTimelapseRunningKey, running}});
}

// --- countdown -------------------------------------------------------------------------------

double FWTTimelapseController::secondsUntilNextShot() const {
    // Returns 0 when there is no capture timer or it is stopped.
    return m_captureTimer && m_captureTimer->isActive() ? FWTToSeconds(m_captureTimer->remainingTime()) : 0.0;
}

void FWTTimelapseController::updateTimeLapseCountDown() {
    updateTimeLapseStatusLineWithSeconds(secondsUntilNextShot());
}

QString FWTTimelapseController::countDownText(double seconds) {
    // Example: 3725.37 gives whole 3725 and tenths 3, so "01:02:05.3". A negative input shows
    // "00:00:00.0", because whole is clamped to 0 and a negative tenths digit is replaced by 0.
    const long long whole = std::max<long long>(static_cast<long long>(std::trunc(seconds)), 0);
    const long long tenths = static_cast<long long>(std::trunc(seconds * 10)) % 10;
    const long long hours = whole / 3600;
    const long long minutes = (whole / 60) % 60;
    const long long secs = whole % 60;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'))
        .arg(tenths < 0 ? 0 : tenths);
}

void FWTTimelapseController::updateTimeLapseStatusLineWithSeconds(double seconds) {
    // The text is empty while no time lapse runs.
    const QString text = m_isTimeLapseRunning ? documentText("Next: ") + countDownText(seconds) : QString();
    setKeyValue(QStringLiteral("timeLapseCountDownString"), m_countDown, text);
}
