/*
 * Turns the panel's value and mode into the capture-source controller's maximum recording time,
 * and shows a countdown while the selected source records. Setting a controller binds its
 * selectedSource.isLiveRecording and isLiveRecordingMode keys, which drive setIsRecording and
 * setIsLiveRecordingMode. setIsRecording starts a timer on the controller's clock whose callback,
 * updateCountDown, rebuilds the countdown text. Each state change ends in updateControls, which
 * writes the state into the widgets with m_updating set, so their change signals do not feed back
 * into the setters. The widgets are built once in setup, and all the logic also runs without them.
 */
#include "FWTSidebarContinuousRecordingController.h"

#include "FWTCaptureSession.h"
#include "FWTCaptureSourceController.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTSidebarSection.h"
#include "FWTTimelapseController.h"
#include "FWTWindowCaptureSourceController.h"

#include "KeyPathObserver.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace {
// Uses the English text as its own key in the FWTDocument table, and as the fallback when no
// translation exists.
QString documentText(const char* english) {
    const QString key = QString::fromUtf8(english);
    return platform::localizedString(QStringLiteral("FWTDocument"), key, key);
}
const QString NameKey = QStringLiteral("Name");
const QString TypeKey = QStringLiteral("Type");
} // namespace

FWTSidebarContinuousRecordingController::FWTSidebarContinuousRecordingController() {
    // Index 0 is seconds (type 0) and index 1 is frames (type 1); m_selectedMode indexes this
    // list, not the type.
    m_modes = {QVariantMap{{NameKey, documentText("Seconds")}, {TypeKey, 0}},
               QVariantMap{{NameKey, documentText("Frames")}, {TypeKey, 1}}};
}

FWTSidebarContinuousRecordingController::~FWTSidebarContinuousRecordingController() {
    // Stops notifications and the countdown timer first, since their callbacks capture this
    // object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_countDownTimer.reset();
}

void FWTSidebarContinuousRecordingController::setCaptureSourceController(FWTCaptureSourceController* controller) {
    // Drops the previous controller's bindings and observer first, so repeated calls never stack
    // observers; a null controller leaves the panel unbound.
    unbindValues();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_controller = controller;
    if (!m_controller)
        return;
    // The bindings use the Initial option, so the recording state and live mode take the new
    // controller's current values at once.
    bindValues();
    // The frames mode follows the movie's frame rate.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, FWTMovieSettingsDidChangeNotification, nullptr,
        [this](const platform::Notification&) { updateMaxRecordingTime(); });
    // Hands the panel's current value to the new controller straight away.
    updateMaxRecordingTime();
}

void FWTSidebarContinuousRecordingController::setup() {
    FWTSidebarContinuousRecordingControllerInterface::setup();
    if (!m_controller) {
        // A controller is taken from the window only when its capture-source controller is an
        // FWTWindowCaptureSourceController; otherwise the panel stays unbound.
        FWTMovieDocumentWindowController* wc = windowController();
        auto* capture = wc ? dynamic_cast<FWTWindowCaptureSourceController*>(wc->captureSourceController()) : nullptr;
        if (capture)
            setCaptureSourceController(&capture->controller());
    }
    // buildControls returns early when the controls already exist, so a repeated setup adds none.
    if (QWidget* v = view())
        buildControls(v);
    updateMaxRecordingTime();
    updateControls();
}

void FWTSidebarContinuousRecordingController::cleanup() {
    // Observers and bindings go first, so setIsRecording(false) can stop the timer and clear the
    // countdown without a binding switching recording back on.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    unbindValues();
    setIsRecording(false);
    FWTSidebarContinuousRecordingControllerInterface::cleanup();
}

void FWTSidebarContinuousRecordingController::bindValues() {
    if (!m_controller)
        return;
    // Initial makes each callback fire once now with the current value, then again on every
    // change.
    m_recordingBinding =
        platform::observe(m_controller, QStringLiteral("selectedSource.isLiveRecording"),
                          platform::ObservingOption::New | platform::ObservingOption::Initial,
                          [this](const QVariant&, const QVariant& value) { setIsRecording(value.toBool()); });
    m_modeBinding =
        platform::observe(m_controller, QStringLiteral("isLiveRecordingMode"),
                          platform::ObservingOption::New | platform::ObservingOption::Initial,
                          [this](const QVariant&, const QVariant& value) { setIsLiveRecordingMode(value.toBool()); });
}

void FWTSidebarContinuousRecordingController::unbindValues() {
    m_recordingBinding = {};
    m_modeBinding = {};
}

// Each entry pairs a key saved with the document with one of this panel's properties.
FWTStateArchiving::KeyTable FWTSidebarContinuousRecordingController::documentStateKeysDict() const {
    return {{QStringLiteral("Selected Recording Mode Type"), QStringLiteral("selectedContinuousRecordingModeType")},
            {QStringLiteral("Continuous Recording Value"), QStringLiteral("continuousRecordingValue")},
            {QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")}};
}

int FWTSidebarContinuousRecordingController::selectedContinuousRecordingModeType() const {
    // An out-of-range index reads as seconds (type 0).
    if (m_selectedMode < 0 || m_selectedMode >= m_modes.size())
        return 0;
    return m_modes[m_selectedMode].toMap().value(TypeKey).toInt();
}

void FWTSidebarContinuousRecordingController::setSelectedContinuousRecordingModeType(int type) {
    for (int i = 0; i < m_modes.size(); ++i) {
        // Compares as unsigned, so a negative type matches no mode, and the selection stays as it
        // was.
        if (m_modes[i].toMap().value(TypeKey).toUInt() == unsigned(type)) {
            willChange(QStringLiteral("selectedContinuousRecordingModeType"));
            m_selectedMode = i;
            didChange(QStringLiteral("selectedContinuousRecordingModeType"));
            // The maximum time depends on the mode (seconds vs. frames), so it is recomputed with
            // the new one.
            updateMaxRecordingTime();
            updateControls();
            return;
        }
    }
}

void FWTSidebarContinuousRecordingController::setContinuousRecordingValue(double value) {
    setKeyValue(QStringLiteral("continuousRecordingValue"), m_value, value);
    // A new value reaches the controller at once, recomputed for the current mode.
    updateMaxRecordingTime();
    updateControls();
}

unsigned FWTSidebarContinuousRecordingController::frameRate() const {
    // Zero stands for "no controller or no movie", which the frames mode treats as nothing to
    // convert.
    FWTMovie* movie = m_controller ? m_controller->movie() : nullptr;
    return movie ? movie->movieFrameRate() : 0;
}

void FWTSidebarContinuousRecordingController::updateMaxRecordingTime() {
    if (!m_controller)
        return;
    switch (selectedContinuousRecordingModeType()) {
    // Frames: the value is cut to whole frames, then divided by the rate; e.g. 90.7 at 30 fps
    // gives 90 / 30 = 3 seconds.
    case 1: {
        const unsigned rate = frameRate();
        if (rate > 0) // a movie without a rate has no frame length to convert
            m_controller->setMaxRecordingTime(double(unsigned(m_value)) / rate);
        break;
    }
    // Seconds: the value is passed on unchanged.
    case 0:
        m_controller->setMaxRecordingTime(m_value);
        break;
    // Any other type leaves the controller's maximum time as it was.
    default:
        break;
    }
}

void FWTSidebarContinuousRecordingController::setIsLiveRecordingMode(bool on) {
    // When not recording, countDownString shows the live mode, so observers of it are told.
    willChange(QStringLiteral("countDownString"));
    m_isLiveRecordingMode = on;
    didChange(QStringLiteral("countDownString"));
    updateControls();
}

void FWTSidebarContinuousRecordingController::setIsRecording(bool recording) {
    // A repeated state does nothing, so an Initial binding callback never restarts a running
    // timer.
    if (recording == m_isRecording)
        return;
    willChange(QStringLiteral("countDownString"));
    m_isRecording = recording;
    // Without a controller the state is still recorded, but no timer runs.
    if (recording && m_controller) {
        double interval = 0.1;
        if (selectedContinuousRecordingModeType() == 1) {
            // The first tick shows value − 1 frames left, e.g. 3 gives 2 and 3.7 gives 2; values
            // below 1 clamp to 0.
            m_remainingFramesToRecord = unsigned(std::max(m_value - 1, 0.0));
            // Ticks a little faster than one frame: 25 fps gives 1/26 ≈ 0.038 s; with no rate, 1
            // s. Seconds mode ticks every 0.1 s.
            interval = 1.0 / (frameRate() + 1);
        }
        // Assigning the new timer drops any earlier one.
        m_countDownTimer = m_controller->clock().startTimer(FWTSeconds(interval), true, [this] { updateCountDown(); });
    } else {
        m_remainingFramesToRecord = 0;
        m_countDownTimer.reset();
        m_countDown.clear();
    }
    didChange(QStringLiteral("countDownString"));
    updateControls();
}

void FWTSidebarContinuousRecordingController::updateCountDown() {
    // Shows the count, then lowers it; it stops at zero instead of wrapping the unsigned counter.
    if (selectedContinuousRecordingModeType() == 1) {
        updateCountDownWithFrames(m_remainingFramesToRecord);
        if (m_remainingFramesToRecord > 0)
            --m_remainingFramesToRecord;
        return;
    }
    // Remaining = maximum time minus time since the session began; e.g. a 10 s maximum begun 3.2 s
    // ago passes 6.8. Before a session has a begin time, the full maximum shows.
    double elapsed = 0;
    FWTCaptureSession* session = m_controller ? m_controller->runningSession() : nullptr;
    if (session && session->beginTime())
        elapsed = std::chrono::duration<double>(m_controller->clock().now() - *session->beginTime()).count();
    updateCountDownWithSeconds((m_controller ? m_controller->maxRecordingTime() : 0) - elapsed);
}

void FWTSidebarContinuousRecordingController::updateCountDownWithFrames(unsigned frames) {
    willChange(QStringLiteral("countDownString"));
    // Cleared when not recording; countDownString reads this text only while recording.
    m_countDown = m_isRecording ? QString::number(frames) + documentText(" frames remaining") : QString();
    didChange(QStringLiteral("countDownString"));
    updateControls();
}

void FWTSidebarContinuousRecordingController::updateCountDownWithSeconds(double seconds) {
    willChange(QStringLiteral("countDownString"));
    m_countDown =
        m_isRecording ? documentText("Running: ") + FWTTimelapseController::countDownText(seconds) : QString();
    didChange(QStringLiteral("countDownString"));
    updateControls();
}

QString FWTSidebarContinuousRecordingController::countDownString() const {
    // Idle, the label names the mode: "Continuous" or "Single".
    if (m_isRecording)
        return m_countDown;
    return m_isLiveRecordingMode ? documentText("Continuous") : documentText("Single");
}

// --- the controls ------------------------------------------------------------------------

void FWTSidebarContinuousRecordingController::buildControls(QWidget* panelView) {
    // m_modeControl marks the controls as built; a second call adds none.
    if (m_modeControl)
        return;
    // A sidebar section takes the controls into its content view; any other widget takes them
    // itself.
    auto* section = qobject_cast<FWTSidebarSection*>(panelView);
    QWidget* view = section ? section->contentView() : panelView;
    auto* grid = qobject_cast<QGridLayout*>(view->layout());
    // A view with some other layout gets no controls, since a widget holds only one layout.
    if (!grid) {
        if (view->layout())
            return;
        grid = new QGridLayout(view);
    }
    m_valueControl = new QDoubleSpinBox(view);
    m_valueControl->setDecimals(1);
    // The spin box never goes below 0.1.
    m_valueControl->setRange(0.1, 100000);
    m_modeControl = new QComboBox(view);
    for (const QVariant& mode : m_modes)
        m_modeControl->addItem(mode.toMap().value(NameKey).toString(), mode.toMap().value(TypeKey));
    m_countDownLabel = new QLabel(view);
    m_progress = new QProgressBar(view);
    m_progress->setRange(0, 0); // a busy indicator while recording
    grid->addWidget(m_valueControl, 0, 0);
    grid->addWidget(m_modeControl, 0, 1);
    grid->addWidget(m_countDownLabel, 1, 0);
    grid->addWidget(m_progress, 1, 1);
    // m_updating is set while updateControls writes values, so those writes are not taken as user
    // input.
    connect(m_valueControl, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!m_updating)
            setContinuousRecordingValue(value);
    });
    connect(m_modeControl, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index −1 comes from an empty selection and is ignored.
        if (!m_updating && index >= 0)
            setSelectedContinuousRecordingModeType(m_modeControl->itemData(index).toInt());
    });
    // The progress bar is left out; updateControls shows it only while recording.
    for (QWidget* control : std::initializer_list<QWidget*>{m_valueControl, m_modeControl, m_countDownLabel})
        control->show();
    // Lays out the grid now so the section's new height takes in the added rows.
    grid->activate();
    if (section)
        section->updateHeight();
}

void FWTSidebarContinuousRecordingController::updateControls() {
    if (!m_modeControl)
        return;
    m_updating = true;
    m_valueControl->setValue(m_value);
    // The combo's index equals m_selectedMode, because items were added in m_modes order.
    m_modeControl->setCurrentIndex(m_selectedMode);
    m_countDownLabel->setText(countDownString());
    m_progress->setVisible(m_isRecording);
    // Value and mode are locked while recording.
    m_valueControl->setEnabled(!m_isRecording);
    m_modeControl->setEnabled(!m_isRecording);
    m_updating = false;
}
