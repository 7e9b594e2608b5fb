/*
 * Shows a document's cue-video track in a separate tool window and plays it with a small
 * transport. The constructor subscribes to shadow-movie-changed and track-removed notifications,
 * and both rerun updateCueVideoTrack. That method walks document window controller → stop-motion
 * movie → first track of the role → shadow texture → texture movie, and drops any playback when
 * the movie differs from the last one. startCueVideoMovie builds an FWTPreviewPlayer and a 10 ms
 * timer whose ticks run cueVideoMovieTasking, and stopCueVideoMovie releases both. The window is
 * built on first show, and every Close event on it goes through eventFilter to windowWillClose.
 */
#include "FWTCueVideoWindowController.h"

#include "FWTDocumentWindowParts.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTMovieTexture.h"
#include "FWTMovieTrack.h"

#include "DXUQuickTimeMovie.h"

#include "AudioOutputFactory.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QVBoxLayout>

namespace {

// Role number used both to find the track in cueVideoTrack and to build the notification name the
// constructor listens for, so the two always agree.
constexpr uint32_t CueVideoRole = 4;

} // namespace

FWTCueVideoWindowController::FWTCueVideoWindowController(QObject* parent) : platform::Object(parent) {
    // Any document's cue-video shadow movie: the handler looks at this window's own track.
    const QString changed =
        FWTTrackShadowMovieChangedNotificationFormat.arg(FWTMovieTrack::stringForRole(CueVideoRole));
    platform::NotificationCenter::defaultCenter().addObserver(
        this, changed, nullptr, [this](const platform::Notification&) { updateCueVideoTrack(); });
    // A removed track takes its shadow movie with it.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, FWTTrackRemovedNotification, nullptr, [this](const platform::Notification&) { updateCueVideoTrack(); });
    m_observing = true;
}

// Observers go first so no notification reruns updateCueVideoTrack during teardown, and the timer
// goes before the player its ticks drive.
FWTCueVideoWindowController::~FWTCueVideoWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_movieTaskTimer.reset();
    m_player.reset();
    // The filter is removed so events from the window, which is destroyed after this body, no
    // longer reach this object's eventFilter.
    if (m_window)
        m_window->removeEventFilter(this);
}

// A repeated pointer is a no-op. Clearing the controller stops playback and hides the window;
// hide() sends no close event, so isWindowVisible keeps its value and no will-close notification
// is posted.
void FWTCueVideoWindowController::setTheWindowController(FWTMovieDocumentWindowController* windowController) {
    if (m_windowController == windowController)
        return;
    m_windowController = windowController;
    if (!windowController) {
        // The document window closes: playback timing ends with it.
        m_movieTaskTimer.reset();
        m_player.reset();
        m_isCueVideoMovieRunning = false;
        if (m_window)
            m_window->hide();
    }
}

void FWTCueVideoWindowController::makeWindow() {
    if (m_window)
        return;
    m_window = std::make_unique<QWidget>(nullptr, Qt::Tool);
    m_window->setObjectName(QStringLiteral("FWTCueVideoWindow"));
    m_window->resize(320, 240);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    // The texture view comes from a shared factory; when the factory is unset the window stays
    // empty and every later setTexture call is skipped.
    m_textureView = parts.cueVideoTextureView ? parts.cueVideoTextureView(m_windowController, m_window.get()) : nullptr;
    if (m_textureView) {
        m_textureView->setShowOpaqueTexture(true);
        m_textureView->setOverrideTextureVisibility(true);
        layout->addWidget(m_textureView->widget());
    }
    m_window->installEventFilter(this);
    updateCueVideoTrack();
}

FWTMovieTrack* FWTCueVideoWindowController::cueVideoTrack() const {
    FWTMovie* movie = m_windowController ? m_windowController->theStopMotionMovie() : nullptr;
    return movie ? movie->firstTrackForRole(CueVideoRole) : nullptr;
}

// Any missing link (no controller, movie, track, texture or texture movie) leaves a null movie,
// which clears the view and stops playback.
void FWTCueVideoWindowController::updateCueVideoTrack() {
    FWTMovieTrack* track = cueVideoTrack();
    FWTMovieTexture* texture = track ? track->shadowDXTexture() : nullptr;
    moviekit::Movie* movie = texture ? texture->textureMovie() : nullptr;
    // Playback survives a rerun that finds the same movie, e.g. a track-removed notification for
    // some other track.
    if (movie != m_cueVideoMovie) {
        // Another movie (or none): whatever played stops.
        m_movieTaskTimer.reset();
        m_player.reset();
        m_isCueVideoMovieRunning = false;
    }
    m_cueVideoMovie = movie;
    if (m_textureView)
        m_textureView->setTexture(movie ? texture : nullptr);
}

void FWTCueVideoWindowController::setIsWindowVisible(bool visible) {
    if (visible == m_isWindowVisible)
        return;
    willChange(QStringLiteral("isWindowVisible"));
    m_isWindowVisible = visible;
    didChange(QStringLiteral("isWindowVisible"));
    if (visible) {
        makeWindow();
        // An already visible window keeps its title and is not raised again.
        if (!m_window->isVisible()) {
            FWTMovieTrack* track = cueVideoTrack();
            // The title's %@ becomes the file name of the track's original media, or nothing when
            // there is no track.
            const QString name = track ? QFileInfo(track->originalMediaFilePath()).fileName() : QString();
            m_window->setWindowTitle(
                platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("Rotoscope/Lip-Sync (%@)"))
                    .replace(QStringLiteral("%@"), name));
            m_window->show();
            m_window->raise();
            m_window->activateWindow();
        }
    } else if (m_window && m_window->isVisible()) {
        // close() sends a Close event, which the filter turns into windowWillClose.
        m_window->close();
    }
}

void FWTCueVideoWindowController::openCueVideoWindow(QObject*) { setIsWindowVisible(true); }
void FWTCueVideoWindowController::closeCueVideoWindow(QObject*) { setIsWindowVisible(false); }
// Toggles by whether the window is actually on screen, not by the isWindowVisible property.
void FWTCueVideoWindowController::toggleCueVideoWindow(QObject*) { setIsWindowVisible(!isCueVideoWindowOpen()); }

bool FWTCueVideoWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window.get() && event->type() == QEvent::Close)
        windowWillClose();
    // The event is passed on, never consumed, so the close itself goes ahead.
    return platform::Object::eventFilter(watched, event);
}

void FWTCueVideoWindowController::windowWillClose() {
    willChange(QStringLiteral("isWindowVisible"));
    m_isWindowVisible = false;
    didChange(QStringLiteral("isWindowVisible"));
    platform::NotificationCenter::defaultCenter().postNotification({FWTCueVideoWindowWillCloseNotification, this, {}});
}

// --- playback ---------------------------------------------------------------------------

void FWTCueVideoWindowController::startStopCueVideoMovie(QObject*) {
    if (!m_cueVideoMovie)
        return;
    if (m_isCueVideoMovieRunning)
        stopCueVideoMovie();
    else
        startCueVideoMovie();
}

void FWTCueVideoWindowController::startCueVideoMovie() {
    if (!m_cueVideoMovie)
        return;
    // Releases any running player and timer first; it does nothing when nothing runs.
    stopCueVideoMovie();
    m_cueVideoMovie->setPreferredVolume(1.0);
    std::unique_ptr<platform::AudioOutput> audio =
        m_audioFactory ? m_audioFactory() : platform::AudioOutputFactory::create({}, m_clock);
    m_player = std::make_unique<FWTPreviewPlayer>(m_cueVideoMovie, m_cueVideoMovie, m_clock, std::move(audio));
    // At the end it starts again from the beginning.
    m_player->setTime(m_cueVideoMovie->currentTime() >= m_cueVideoMovie->duration() ? 0
                                                                                    : m_cueVideoMovie->currentTime());
    m_player->setRate(0x10000);
    m_cueVideoMovie->setActive(true);
    // A fresh timer per start; the connection uses this as context, so ticks stop if the
    // controller goes away.
    m_movieTaskTimer = std::make_unique<QTimer>();
    m_movieTaskTimer->setInterval(10);
    QObject::connect(m_movieTaskTimer.get(), &QTimer::timeout, this, [this] { cueVideoMovieTasking(); });
    m_movieTaskTimer->start();
    m_isCueVideoMovieRunning = true;
    announce(QStringLiteral("isCueVideoMovieRunning"));
}

void FWTCueVideoWindowController::cueVideoMovieTasking() {
    if (!m_cueVideoMovie || !m_player) {
        stopCueVideoMovie();
        return;
    }
    m_player->task();
    drawCurrentFrame();
    // Reaching the end stops playback, so the next start begins again at 0.
    if (m_cueVideoMovie->currentTime() >= m_cueVideoMovie->duration())
        stopCueVideoMovie();
}

void FWTCueVideoWindowController::stopCueVideoMovie() {
    if (!m_isCueVideoMovieRunning)
        return;
    if (m_player)
        m_player->setRate(0);
    m_player.reset();
    m_movieTaskTimer.reset();
    m_isCueVideoMovieRunning = false;
    announce(QStringLiteral("isCueVideoMovieRunning"));
}

// Draws only while the track's texture still shows m_cueVideoMovie; after a movie swap that
// updateCueVideoTrack has not yet seen, nothing is drawn.
void FWTCueVideoWindowController::drawCurrentFrame() {
    FWTMovieTrack* track = cueVideoTrack();
    if (FWTMovieTexture* texture = track ? track->shadowDXTexture() : nullptr;
        texture && texture->textureMovie() == m_cueVideoMovie)
        texture->moviesTask();
}

// The transport actions move the movie's time and redraw; with no movie they do nothing.
void FWTCueVideoWindowController::gotoBeginning(QObject*) {
    if (!m_cueVideoMovie)
        return;
    m_cueVideoMovie->setCurrentTime(0);
    drawCurrentFrame();
}

void FWTCueVideoWindowController::gotoEnd(QObject*) {
    if (!m_cueVideoMovie)
        return;
    m_cueVideoMovie->setCurrentTime(m_cueVideoMovie->duration());
    drawCurrentFrame();
}

void FWTCueVideoWindowController::previousFrame(QObject*) {
    if (!m_cueVideoMovie)
        return;
    DXUQuickTimeMovie::gotoPreviousFrame(m_cueVideoMovie);
    drawCurrentFrame();
}

void FWTCueVideoWindowController::nextFrame(QObject*) {
    if (!m_cueVideoMovie)
        return;
    DXUQuickTimeMovie::gotoNextFrame(m_cueVideoMovie);
    drawCurrentFrame();
}
