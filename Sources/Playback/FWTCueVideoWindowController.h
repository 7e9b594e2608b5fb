#pragma once
// The cue-video window of a document: a separate tool window showing the movie's cue-video
// track (the rotoscope or lip-sync reference, role 4) through its shadow texture, with simple
// transport: play and stop (restarting from the beginning at the end, stopping by itself at
// the end), the beginning and the end, a frame back and forth. Closing it posts
// "CueVideoWindowWillClose". Main thread only.
#include "FWTPlaybackParts.h"
#include "FWTPreviewPlayer.h"

#include "Object.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class FWTMovieTrack;
class FWTTextureViewInterface;

inline const QString FWTCueVideoWindowWillCloseNotification = QStringLiteral("CueVideoWindowWillClose");

class FWTCueVideoWindowController : public platform::Object, public FWTCueVideoWindowControllerInterface {
    Q_OBJECT
    Q_PROPERTY(bool isWindowVisible READ isWindowVisible WRITE setIsWindowVisible)
    Q_PROPERTY(bool isCueVideoMovieRunning READ isCueVideoMovieRunning)

public:
    explicit FWTCueVideoWindowController(QObject* parent = nullptr);
    ~FWTCueVideoWindowController() override;

    void setTheWindowController(FWTMovieDocumentWindowController* windowController) override;
    FWTMovieDocumentWindowController* theWindowController() const { return m_windowController; }

    QWidget* window() const { return m_window.get(); }
    FWTTextureViewInterface* textureView() const { return m_textureView; }
    bool isWindowVisible() const { return m_isWindowVisible; }
    void setIsWindowVisible(bool visible);
    bool isCueVideoWindowOpen() const { return m_window && m_window->isVisible(); }
    // The movie's first track of role 4, or null.
    FWTMovieTrack* cueVideoTrack() const;
    moviekit::Movie* cueVideoMovie() const { return m_cueVideoMovie; }
    bool isCueVideoMovieRunning() const { return m_isCueVideoMovieRunning; }
    QTimer* movieTaskTimer() const { return m_movieTaskTimer.get(); }
    void updateCueVideoTrack();
    void startCueVideoMovie();
    void cueVideoMovieTasking();
    void stopCueVideoMovie();
    // The clock playback follows (nanoseconds) and where its sound goes; tests set both.
    void setPlaybackClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
    void setAudioOutputFactory(std::function<std::unique_ptr<platform::AudioOutput>()> factory) {
        m_audioFactory = std::move(factory);
    }

public slots:
    void openCueVideoWindow(QObject* sender);
    void closeCueVideoWindow(QObject* sender);
    void toggleCueVideoWindow(QObject* sender);
    void startStopCueVideoMovie(QObject* sender);
    void gotoBeginning(QObject* sender);
    void gotoEnd(QObject* sender);
    void previousFrame(QObject* sender);
    void nextFrame(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeWindow();
    void windowWillClose();
    void drawCurrentFrame();

    QPointer<FWTMovieDocumentWindowController> m_windowController;
    std::unique_ptr<QWidget> m_window;
    FWTTextureViewInterface* m_textureView = nullptr;
    moviekit::Movie* m_cueVideoMovie = nullptr;
    std::unique_ptr<FWTPreviewPlayer> m_player;
    std::unique_ptr<QTimer> m_movieTaskTimer;
    std::function<int64_t()> m_clock;
    std::function<std::unique_ptr<platform::AudioOutput>()> m_audioFactory;
    bool m_isCueVideoMovieRunning = false;
    bool m_isWindowVisible = false;
    bool m_observing = false;
};
