#pragma once
// The remote-camera source's options panel in the recording sidebar: exposure and white
// balance, each choosing between the camera's modes 0 and 2, and a configure button that
// opens and closes the camera's settings mode (the compositor then shows the focus and
// exposure markers), beside the mismatch badge of every options panel. The controls follow
// the selected camera; the camera reports its changes on its own queue and the panel
// updates on the main thread.
#include "FWTSourceOptionsViewController.h"

#include <QButtonGroup>
#include <QPointer>

class FWTOCPCaptureSource;
class OCPDevice;
class QToolButton;

class FWTOCPSourceOptionsViewController : public FWTSourceOptionsViewController {
    Q_OBJECT
public:
    explicit FWTOCPSourceOptionsViewController(FWTCaptureSource* source);
    ~FWTOCPSourceOptionsViewController() override;

    // The panel's source when it is a remote-camera source (else null, logged).
    FWTOCPCaptureSource* ocpSource() const;

    // Segment 0 chooses mode 0, segment 1 mode 2.
    void exposureAction(int segment);
    void whiteBalanceAction(int segment);
    void configureAction(QObject* sender) override;
    void cleanup() override;

    // The selected segment of each control (-1: none), and the configure button.
    int exposureSegment() const;
    int whiteBalanceSegment() const;
    QButtonGroup* exposureSegmentedControl() const { return m_exposure; }
    QButtonGroup* whiteBalanceSegmentedControl() const { return m_whiteBalance; }
    QPushButton* configureButton() const { return m_configureButton; }
    bool isKVOInitialized() const { return m_kvoInitialized; }

protected:
    void buildControls(QWidget* view, QHBoxLayout* layout) override;
    QString nibName() const override { return QStringLiteral("FWTOCPSourceOptionsView"); }

private:
    void initializeKVO();
    void cleanupKVO();
    void observeDevice();
    // Brings the controls to the selected camera's state (main thread).
    void update();
    QButtonGroup* makeSegments(QWidget* view, QHBoxLayout* layout, const QString& title, const QString& first,
                               const QString& second);

    QPointer<QButtonGroup> m_exposure;
    QPointer<QButtonGroup> m_whiteBalance;
    QPointer<QPushButton> m_configureButton;
    bool m_kvoInitialized = false;
    platform::Observation m_exposureMode;
    platform::Observation m_whiteBalanceMode;
    platform::Observation m_settingsMode;
    QMetaObject::Connection m_sourceConnection;
};
