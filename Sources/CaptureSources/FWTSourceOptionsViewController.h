#pragma once
// The options panel a capture source shows in the recording sidebar under the source
// pop-up. The base watches the selected device and the movie and raises a badge when the
// device's native resolution or pixel aspect ratio differs from the movie's (the aspect
// warning wins); clicking the badge explains the mismatch. Subclasses add their controls
// and name the view they build.
#include "FWTCaptureSource.h"

#include "Object.h"
#include "Observation.h"

#include <QIcon>
#include <QPointer>
#include <QPushButton>

#include <optional>

class QHBoxLayout;

class QToolButton;

class FWTSourceOptionsViewController : public platform::Object, public FWTCaptureSourcePanel {
    Q_OBJECT
public:
    ~FWTSourceOptionsViewController() override;

    FWTCaptureSource* source() const { return m_source; }
    void setSource(FWTCaptureSource* source) { m_source = source; }

    // FWTCaptureSourcePanel: the panel's view (built on first use) and its warnings.
    QWidget* view() override;
    void evaluateCaptureSourceWarnings() override;
    void cleanup() override;
    // A panel is not a window: opening and closing go to the source's settings.
    void open(QObject* sender) override { openSettingsAction(sender); }
    void close(QObject* sender) override { closeSettingsAction(sender); }
    bool isVisible() const override;

    void openSettingsAction(QObject* sender);
    void closeSettingsAction(QObject* sender);
    virtual void configureAction(QObject* sender) = 0;

    // The badge: none, "info-badge" (resolution) or "alert-badge" (pixel aspect ratio).
    QString warningImageName() const { return m_warningImageName; }
    QString warningTooltip() const { return m_warningTooltip; }
    bool resolutionMismatch() const { return m_resolutionMismatch; }
    bool pixelAspectMismatch() const { return m_pixelAspectMismatch; }

    // The explanation the badge shows (message, details); none without a mismatch.
    struct Explanation {
        QString message;
        QString details;
    };
    std::optional<Explanation> resolutionAlert() const;
    void displayResolutionAlert(QObject* sender);

protected:
    explicit FWTSourceOptionsViewController(FWTCaptureSource* source);
    // Adds the subclass's controls beside the badge.
    virtual void buildControls(QWidget* view, QHBoxLayout* layout) = 0;
    virtual QString nibName() const = 0;
    // The window's selected source and movie, through the panel's source's controller.
    FWTCaptureSource* selectedSource() const;
    FWTMovie* windowMovie() const;

private:
    void registerForNotifications();
    void updateBadge();

    QPointer<FWTCaptureSource> m_source;
    // The sidebar adopts the view into the document window, which may delete it first: the
    // guard tells whether the panel still owns a living view.
    std::unique_ptr<QWidget> m_view;
    QPointer<QWidget> m_viewGuard;
    QPointer<QToolButton> m_badge;
    QString m_warningImageName;
    QString m_warningTooltip;
    bool m_resolutionMismatch = false;
    bool m_pixelAspectMismatch = false;
};

// The panel of every source without its own (the video-device source among them): the
// badge and a configure button that opens and closes the source's settings window and
// shows whether it is open.
class FWTDefaultSourceOptionsViewController : public FWTSourceOptionsViewController {
    Q_OBJECT
public:
    explicit FWTDefaultSourceOptionsViewController(FWTCaptureSource* source);
    ~FWTDefaultSourceOptionsViewController() override;
    static std::unique_ptr<FWTCaptureSourcePanel> create(FWTCaptureSource* source);

    void configureAction(QObject* sender) override;
    QPushButton* configureButton() const { return m_configureButton; }

protected:
    void buildControls(QWidget* view, QHBoxLayout* layout) override;
    QString nibName() const override { return QStringLiteral("FWTDefaultSourceOptionsView"); }

private:
    void initializeKVO();
    QPointer<QPushButton> m_configureButton;
    platform::Observation m_windowVisible;
};
