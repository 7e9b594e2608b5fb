#pragma once
// The continuous-recording panel of the recording sidebar: how long a continuous recording
// lasts, in seconds or in frames of the movie, handed to the window's capture-source
// controller as its maximum recording time; while the selected source records, a countdown
// of the time or the frames left. The logic runs without a window (tests hand in the
// controller); the controls are built into the panel's sidebar section.
#include "FWTCaptureParts.h"

#include "FWTCaptureClock.h"
#include "Observation.h"

#include <QPointer>
#include <QVariantList>

#include <memory>

class FWTCaptureSourceController;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;

class FWTSidebarContinuousRecordingController : public FWTSidebarContinuousRecordingControllerInterface {
    Q_OBJECT
    Q_PROPERTY(int selectedContinuousRecordingModeType READ selectedContinuousRecordingModeType WRITE
                   setSelectedContinuousRecordingModeType)
    Q_PROPERTY(double continuousRecordingValue READ continuousRecordingValue WRITE setContinuousRecordingValue)
    Q_PROPERTY(QString countDownString READ countDownString)
    Q_PROPERTY(bool isRecording READ isRecording WRITE setIsRecording)
    Q_PROPERTY(bool isLiveRecordingMode READ isLiveRecordingMode WRITE setIsLiveRecordingMode)
public:
    FWTSidebarContinuousRecordingController();
    ~FWTSidebarContinuousRecordingController() override;

    // The controller whose recordings this panel sets (taken from the window at set-up).
    void setCaptureSourceController(FWTCaptureSourceController* controller);

    void setup() override;
    void cleanup() override;
    void bindValues() override;
    void unbindValues() override;
    KeyTable documentStateKeysDict() const override;

    // Each mode: "Name" (localised) and "Type" (0 seconds, 1 frames).
    const QVariantList& continuousRecordingModes() const { return m_modes; }
    int selectedContinuousRecordingModeType() const;
    // Selects the first mode of that type; nothing when none has it.
    void setSelectedContinuousRecordingModeType(int type);
    double continuousRecordingValue() const { return m_value; }
    void setContinuousRecordingValue(double value);

    void updateMaxRecordingTime();
    bool isRecording() const { return m_isRecording; }
    void setIsRecording(bool recording);
    bool isLiveRecordingMode() const { return m_isLiveRecordingMode; }
    void setIsLiveRecordingMode(bool on);
    QString countDownString() const;
    bool isModuleStateHidden() const { return containerViewExpanded() && !m_isRecording; }

    void updateCountDown();
    void updateCountDownWithFrames(unsigned frames);
    void updateCountDownWithSeconds(double seconds);

private:
    void buildControls(QWidget* view);
    void updateControls();
    unsigned frameRate() const;

    QPointer<FWTCaptureSourceController> m_controller;
    QVariantList m_modes;
    int m_selectedMode = 0;
    double m_value = 3;
    QString m_countDown;
    bool m_isRecording = false;
    bool m_isLiveRecordingMode = false;
    std::unique_ptr<FWTCaptureTimer> m_countDownTimer;
    unsigned m_remainingFramesToRecord = 0;
    platform::Observation m_recordingBinding;
    platform::Observation m_modeBinding;
    QPointer<QComboBox> m_modeControl;
    QPointer<QDoubleSpinBox> m_valueControl;
    QPointer<QLabel> m_countDownLabel;
    QPointer<QProgressBar> m_progress;
    bool m_updating = false;
};
