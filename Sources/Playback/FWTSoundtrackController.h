#pragma once
// The soundtrack panel of the sidebar options: loads a sound file into the movie's soundtrack
// (the first track of role 5), replaces it, or removes it, each with its undo point. The
// panel follows the soundtrack through the track-edited notification of role 5, so undo and
// redo update its title and menu.
#include "FWTPlaybackParts.h"

#include "FWTMovieTrack.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

class FWTMovie;

class FWTSoundtrackController : public FWTSoundtrackControllerInterface {
    Q_OBJECT
    Q_PROPERTY(bool hasSoundTrack READ hasSoundTrack WRITE setHasSoundTrack)
    Q_PROPERTY(QString loadButtonTitle READ loadButtonTitle WRITE setLoadButtonTitle)
    Q_CLASSINFO("dependentKeys:loadButtonTitle", "hasSoundTrack")

public:
    static constexpr int LoadMenuTag = 4341;
    static constexpr int RemoveMenuTag = 4342;
    // Chooses one sound file (empty: cancelled); the open panel by default.
    using FileChooser = std::function<QString(QWidget* parent)>;
    // Records a usage event (action, label); the usage tracker by default.
    using UsageRecorder = std::function<void(const QString& action, const QString& label)>;

    explicit FWTSoundtrackController(QObject* parent = nullptr);
    ~FWTSoundtrackController() override;

    KeyTable documentStateKeysDict() const override;

    bool hasSoundTrack() const;
    void setHasSoundTrack(bool) {}
    QString loadButtonTitle() const;
    void setLoadButtonTitle(const QString&) {}
    FWTMovieTrack* soundTrack() const { return m_soundTrack; }
    FWTMovie* theStopMotionMovie() const;
    // The movie's first track of role 5, or null.
    FWTMovieTrack* movieSoundTrack() const;

    // Imports the file into the soundtrack (made when there is none); an error is presented.
    void loadSoundFileFromPath(const QString& path);
    void updateHasSoundTracks();
    bool validateMenuItem(platform::MenuItem* item) override;

    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    void setUsageRecorder(UsageRecorder recorder) { m_usageRecorder = std::move(recorder); }
    // Whether the document window is key (menus of a window in the background stay enabled).
    void setWindowIsKeyFunction(std::function<bool()> isKey) { m_windowIsKey = std::move(isKey); }

    QPushButton* loadButton() const { return m_loadButton; }
    QToolButton* actionButton() const { return m_actionButton; }
    QMenu* actionMenu() const { return m_actionMenu; }

public slots:
    void loadSoundTrack(QObject* sender) override;
    void removeSoundTrack(QObject* sender) override;

protected:
    std::unique_ptr<QWidget> makeView() override;
    void viewDidLoad() override;
    void registerForNotifications() override;
    void unregisterForNotifications() override;

private:
    void recordUsage(const QString& action);
    void updateTitles();

    QPointer<FWTMovieTrack> m_soundTrack;
    QPointer<QPushButton> m_loadButton;
    QPointer<QToolButton> m_actionButton;
    QPointer<QMenu> m_actionMenu;
    FileChooser m_fileChooser;
    UsageRecorder m_usageRecorder;
    std::function<bool()> m_windowIsKey;
    bool m_observing = false;
};
