#pragma once
// The screen source's options panel: the capture-size pop-up and a configure button that
// opens and closes the frame window (whose controller this panel owns and shows whether it
// is open), beside the mismatch badge of every options panel.
#include "FWTSourceOptionsViewController.h"

#include <QComboBox>

class FWTScreenCaptureSource;
class FWTScreenCaptureSourceWindowController;

class FWTScreenCaptureSourceOptionsViewController : public FWTSourceOptionsViewController {
    Q_OBJECT
public:
    explicit FWTScreenCaptureSourceOptionsViewController(FWTCaptureSource* source);
    ~FWTScreenCaptureSourceOptionsViewController() override;

    // The panel's source when it is a screen source (else null, logged).
    FWTScreenCaptureSource* screenCaptureSource() const;
    // Made on first use, positioned from the source.
    FWTScreenCaptureSourceWindowController* screenCaptureSourceWindowController();
    void configureAction(QObject* sender) override;
    QPushButton* configureButton() const { return m_configureButton; }
    QComboBox* captureSizePopUp() const { return m_popUp; }

protected:
    void buildControls(QWidget* view, QHBoxLayout* layout) override;
    QString nibName() const override { return QStringLiteral("FWTScreenCaptureSourceOptionsView"); }

private:
    std::unique_ptr<FWTScreenCaptureSourceWindowController> m_windowController;
    QPointer<QComboBox> m_popUp;
    QPointer<QPushButton> m_configureButton;
    platform::Observation m_windowVisible;
};
