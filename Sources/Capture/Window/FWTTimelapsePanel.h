#pragma once
// The time-lapse panel of the document window's recording sidebar: a switch, the interval
// with its unit, the countdown to the next shot and the start/stop button, over the capture
// core's time-lapse controller of the window. The window, its menu item and the document's
// scripting commands reach the time lapse through this panel.
#include "FWTCaptureParts.h"

#include "Observation.h"

#include <QPointer>

#include <memory>

class FWTTimelapseController;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

class FWTTimelapsePanel : public FWTTimelapseControllerInterface {
    Q_OBJECT
public:
    FWTTimelapsePanel();
    ~FWTTimelapsePanel() override;

    // The time lapse of a window's panel, or null (a placeholder panel, or not set up yet).
    static FWTTimelapseController* timelapseOf(FWTTimelapseControllerInterface* panel);

    FWTTimelapseController* timelapse() const { return m_timelapse.get(); }

    void setup() override;
    void cleanup() override;
    bool isTimeLapseRunning() const override;
    double timeLapseIntervalInSeconds() const override;
    void setTimeLapseIntervalInSeconds(double seconds) override;
    bool validateMenuItem(platform::MenuItem* item) override;
    KeyTable documentStateKeysDict() const override;
    void saveToDict(QVariantMap& target) const override;
    void restoreFromDict(const QVariantMap& source) override;

public slots:
    void startStopTimeLapse(QObject* sender) override;
    void startTimeLapse(QObject* sender) override;
    void stopTimeLapse(QObject* sender) override;

private:
    // The window's capture-source controller is there once the window is built.
    bool ensureTimelapse();
    void buildControls(QWidget* view);
    void updateControls();

    std::unique_ptr<FWTTimelapseController> m_timelapse;
    QVariantMap m_pendingState;
    QPointer<QCheckBox> m_enabled;
    QPointer<QDoubleSpinBox> m_value;
    QPointer<QComboBox> m_unit;
    QPointer<QLabel> m_countDown;
    QPointer<QPushButton> m_button;
    QMetaObject::Connection m_changes;
    bool m_updating = false;
};
