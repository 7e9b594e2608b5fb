#pragma once
// The rotoscope panel: loads, replaces and removes the movie's cue-video track (the reference
// movie for rotoscoping and lip sync) and decides where it shows — beside the compositor in
// the document window, in the separate cue-video window, or both. Only the separate-window
// choice is kept in the document state.
#include "FWTCompositorParts.h"
#include "FWTRotoscopePopOverController.h"
#include "FWTViewPanel.h"

#include "Error.h"
#include "Observation.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class FWTMovieTrack;
class QAbstractButton;
class QMenu;
class QPushButton;

class FWTRotoscopeController : public FWTRotoscopeControllerInterface,
                               public FWTViewPanel,
                               public FWTRotoscopePopOverController::Delegate {
    Q_OBJECT
    Q_PROPERTY(bool showInSeperateWindow READ showInSeperateWindow WRITE setShowInSeperateWindow)
    Q_PROPERTY(bool showInMainWindow READ showInMainWindow WRITE setShowInMainWindow)
    Q_PROPERTY(float blendValue READ blendValue WRITE setBlendValue)
    Q_PROPERTY(bool hasSyncVideoTrack READ hasSyncVideoTrack)
    Q_PROPERTY(QString loadButtonTitle READ loadButtonTitle)
    Q_CLASSINFO("dependentKeys:loadButtonTitle", "hasSyncVideoTrack")

public:
    static constexpr int LoadTag = 4331;
    static constexpr int RemoveTag = 4332;

    // Where the cue video shows; by default the document window's view and cue-video window.
    struct Places {
        std::function<bool()> isCueVideoTextureViewOpen;
        std::function<void()> showCueVideoTextureView;
        std::function<void()> hideCueVideoTextureView;
        std::function<bool()> isCueVideoWindowOpen;
        std::function<void()> openCueVideoWindow;
        std::function<void()> closeCueVideoWindow;
        // The object that posts "CueVideoWindowWillClose" (null: any).
        std::function<QObject*()> cueVideoWindowController;
    };

    FWTRotoscopeController();
    ~FWTRotoscopeController() override;

    void setPlaces(Places places) { m_places = std::move(places); }
    // Where the user picks a movie (an open dialog unless replaced); empty when cancelled.
    std::function<QString()> chooseMovieFile;
    std::function<void(const platform::Error&)> presentError;

    FWTMovieTrack* cueVideoTrack() const { return m_cueVideoTrack; }
    void setCueVideoTrack(FWTMovieTrack* track);
    bool hasSyncVideoTrack() const;
    QString loadButtonTitle() const;
    bool showInSeperateWindow() const { return m_showInSeperateWindow; }
    void setShowInSeperateWindow(bool show);
    bool showInMainWindow() const { return m_showInMainWindow; }
    void setShowInMainWindow(bool show) override;
    float blendValue() const { return m_blendValue; }
    void setBlendValue(float value) { setKeyValue(QStringLiteral("blendValue"), m_blendValue, value); }
    FWTRotoscopePopOverController* rotoscopePopOver() const { return m_rotoscopePopOver.get(); }

    void loadMovieFromPath(const QString& path);
    void updateHasSyncVideoTracks();
    void cueVideoWindowWillClose();
    void updateCueVideoVisibility();

    bool validateMenuItem(platform::MenuItem* item) override;
    KeyTable documentStateKeysDict() const override;
    void setNilValueForKey(const QString& key) override;
    void registerForNotifications() override;
    void unregisterForNotifications() override;
    void rotoscopePopOverControllerDidClose(FWTRotoscopePopOverController* popover) override;

public slots:
    void loadSyncVideoTrack(QObject* sender) override;
    void removeSyncVideoTrack(QObject* sender) override;
    void showCueVideoWindow(QObject* sender);
    void viewSettingsButtonPressed(QObject* sender);

protected:
    FWTMovieDocumentWindowController* panelWindowController() const override { return windowController(); }
    std::unique_ptr<QWidget> makeView() override;
    void viewDidLoad() override;

private:
    Places windowPlaces();
    Places places() { return m_places.isCueVideoTextureViewOpen ? m_places : windowPlaces(); }

    QPointer<FWTMovieTrack> m_cueVideoTrack;
    bool m_showInSeperateWindow = false;
    bool m_showInMainWindow = false;
    float m_blendValue = 1.0f;
    Places m_places;
    std::unique_ptr<FWTRotoscopePopOverController> m_rotoscopePopOver;
    std::unique_ptr<QWidget> m_popoverContentView;
    QPointer<QPushButton> m_actionButton;
    QPointer<QAbstractButton> m_cueWindowButton;
    QPointer<QPushButton> m_settingsButton;
    std::vector<platform::Observation> m_notifications;
    std::vector<platform::Observation> m_controlBindings;
};
