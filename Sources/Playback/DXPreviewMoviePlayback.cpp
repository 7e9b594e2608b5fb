// DXPreviewMovie: playback in the compositor and the full-screen presentation. Both play what
// the render made; a dirty preview is rendered first, with a progress sheet.
#include "DXPreviewMovie.h"

#include "FWTFullScreenWindow.h"
#include "FWTPreviewPlayer.h"

#include "FWTDocumentWindowParts.h"
#include "FWTMovie.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTMovieTexture.h"
#include "FWTMovieTrack.h"
#include "FWTSoundTrack.h"

#include "DXLog.h"

#include "AudioOutputFactory.h"
#include "Track.h"
#include "UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int MovieLogDomain = 7;
constexpr int LoopCopies = 20;
constexpr int GeneralErrorCannotPlay = 1001;

// Keeps [start, start + length) of every track and repeats it `copies` times. Within one
// storage the repeated stretches share their samples.
void cutToRange(moviekit::Movie& movie, moviekit::TimeValue start, moviekit::TimeValue length, int copies) {
    for (int i = 1; i <= movie.trackCount(); ++i) {
        moviekit::Track* track = movie.track(i);
        const moviekit::TimeValue end = start + length;
        if (track->duration() > end)
            track->deleteSegment(end, track->duration() - end);
        if (track->duration() < end)
            track->insertEmptySegment(track->duration(), end - track->duration());
        if (start > 0)
            track->deleteSegment(0, start);
        for (int copy = 1; copy < copies; ++copy) {
            const moviekit::ResultCode error = track->insertSegment(*track, 0, length, length * copy);
            if (error != moviekit::Result::NoError && sDomainLevel[MovieLogDomain] >= 1)
                DXLog(QStringLiteral("%s - Error while inserting the played range into the playback movie (Error: %d)"),
                      __func__, int(error));
        }
    }
}

int64_t steadyNow() { return platform::AudioOutput::steadyNanoseconds(); }

} // namespace

// The key string passed to setKeyValue is the name observers see, so it must stay
// "isPreviewMovieRunning".
void DXPreviewMovie::setIsPreviewMovieRunning(bool running) {
    setKeyValue(QStringLiteral("isPreviewMovieRunning"), m_isPreviewMovieRunning, running);
}

int32_t DXPreviewMovie::playbackRateForSpeed(float speed) {
    const double fixed = std::trunc(double(speed) * 65536.0);
    if (fixed >= 2147483648.0)
        return INT32_MAX;
    if (fixed <= -2147483648.0)
        return INT32_MIN;
    return int32_t(fixed);
}

// Works in 1-based frames. A zero bound means there is no selection, so both bounds collapse onto
// frameView. A range of at least one frame is returned unchanged and unclamped. Otherwise it is
// widened by h on each side and shifted back inside 1..frameCount, keeping its width where it
// fits. For example, at 30 fps with an interval of 2, h is 30; at frame 10 of 100 this gives
// -20..40, which shifts to 1..61; at frame 95 it gives 65..125, which shifts to 40..100.
void DXPreviewMovie::selectionPlaybackRange(int selectionStart, int selectionEnd, int frameView, int frameCount,
                                            double frameRate, double fallbackInterval, int* start, int* end) {
    int s = selectionStart;
    int e = selectionEnd;
    if (s == 0 || e == 0)
        s = e = frameView;
    if (e - s < 1) {
        // Too short to watch: a window of the fallback interval around the current frame.
        const int h = int(float(frameRate * fallbackInterval) * 0.5f);
        s -= h;
        e += h;
        if (s < 1) {
            e += 1 - s;
            s = 1;
        }
        if (e > frameCount) {
            s = frameCount - e + s;
            e = frameCount;
            if (s < 1)
                s = 1;
        }
    }
    *start = s;
    *end = e;
}

// An injected factory takes precedence over the platform default, which is built on the same
// playback clock as the player.
std::unique_ptr<platform::AudioOutput> DXPreviewMovie::makeAudioOutput() const {
    if (m_audioOutputFactory)
        return m_audioOutputFactory();
    return platform::AudioOutputFactory::create({}, m_playbackClock);
}

// Returns null when there is no project movie, no playing sound track or no clone. The kept tracks
// of the clone are matched to the document's tracks by track id.
std::unique_ptr<moviekit::Movie> DXPreviewMovie::makeSoundMovie() const {
    if (!m_movie || !m_movie->theMovie())
        return nullptr;
    // The document's sound tracks that play, at their document times, sharing the project's
    // samples.
    std::vector<uint32_t> played;
    // Only tracks that are sound tracks, have playback enabled and have an underlying track take
    // part.
    for (const FWTMovie::TrackPtr& track : m_movie->trackArray())
        if (qobject_cast<FWTSoundTrack*>(track.get()) && track->playbackEnabled() && track->theTrack())
            played.push_back(track->theTrack()->id());
    if (played.empty())
        return nullptr;
    std::unique_ptr<moviekit::Movie> sound = m_movie->createCloneMovie();
    if (!sound)
        return nullptr;
    // Walks backward because disposeTrack shifts the 1-based indices of the tracks after the one
    // removed.
    for (int i = sound->trackCount(); i >= 1; --i) {
        moviekit::Track* track = sound->track(i);
        if (std::find(played.begin(), played.end(), track->id()) == played.end())
            sound->disposeTrack(track);
        else
            track->setEnabled(true);
    }
    return sound;
}

void DXPreviewMovie::tellWindowStarted() {
    if (m_windowController)
        m_windowController->movieStarted();
}

void DXPreviewMovie::tellWindowStopped() {
    if (m_windowController)
        m_windowController->movieStopped();
}

// --- playback ---------------------------------------------------------------------------

void DXPreviewMovie::startStopPreviewMovie() {
    // A live task timer marks running playback. With no movie or zero frames this branch stops
    // playback even when nothing is running.
    if (m_movie && m_movie->frameCount() > 0 && !m_movieTaskTimer)
        startPreviewMovie();
    else
        stopPreviewMovie();
}

void DXPreviewMovie::startPreviewMovie() {
    // With no movie or an empty duration it returns before the window is told anything, so no
    // started/stopped pair is sent.
    if (!m_movie || m_movie->qtDuration() <= 0)
        return;
    // Any earlier playback is torn down first, and the document movie goes back into the
    // compositor before the new start.
    stopPreviewMovie();
    tellWindowStarted();
    m_startTimer->stop();
    // A true result means a render is still needed, so the start is deferred until
    // waitForFinishRendering sees it finish.
    if (forceRenderingWithProgress())
        startWaitTimer("continueStartPreviewMovie");
    else
        continueStartPreviewMovie();
}

// The continuation is stored by name and dispatched in waitForFinishRendering. Assigning a new
// timer destroys, and so stops, any previous wait timer. The timer polls every 100 ms.
void DXPreviewMovie::startWaitTimer(const QByteArray& continuation) {
    m_waitContinuation = continuation;
    m_waitForFinishRenderingTimer = std::make_unique<QTimer>();
    m_waitForFinishRenderingTimer->setInterval(100);
    QObject::connect(m_waitForFinishRenderingTimer.get(), &QTimer::timeout, this, [this] { waitForFinishRendering(); });
    m_waitForFinishRenderingTimer->start();
}

void DXPreviewMovie::waitForFinishRendering() {
    // Waits while the render runs or has yet to start.
    if (!m_waitForFinishRenderingTimer || m_renderRunning || m_command == CommandOnDemand)
        return;
    joinFinishedRenderThread();
    closeProgressSheet();
    // The name is copied before it is cleared, so the continuation it dispatches may start a new
    // wait of its own. Names it does not know do nothing.
    const QByteArray continuation = m_waitContinuation;
    m_waitForFinishRenderingTimer.reset();
    m_waitContinuation.clear();
    if (continuation == "continueStartPreviewMovie")
        continueStartPreviewMovie();
    else if (continuation == "continuePresentMovieOnScreen")
        continuePresentMovieOnScreen();
}

void DXPreviewMovie::cancelCurrentAction() {
    // This is a no-op unless a start is waiting on the render.
    if (!m_waitForFinishRenderingTimer)
        return;
    // The render goes on in the background; only the start is given up.
    closeProgressSheet();
    m_waitForFinishRenderingTimer.reset();
    m_waitContinuation.clear();
    tellWindowStopped();
}

moviekit::Movie* DXPreviewMovie::createThePlayBackMovieInLoopMode(bool loop, bool playSelectionOnly, int selectionStart,
                                                                  int selectionEnd) {
    // The render is forced before the clone so the playback copy shows the latest pictures.
    forceRendering();
    std::unique_ptr<moviekit::Movie> picture;
    {
        // The clone is taken under the preview lock because the render thread replaces
        // m_previewMovie in spliceRenderedSegment.
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        if (m_previewMovie)
            picture = m_previewMovie->clone();
    }
    if (!picture || !m_movie) {
        // On failure the previous playback movie is dropped as well, so a null result never leaves
        // an old one behind.
        setPlayBackMovie(nullptr);
        return nullptr;
    }
    const int frames = int(m_movie->frameCount());
    const double rate = m_movie->movieFrameRate();
    int start = 1;
    int end = frames;
    if (playSelectionOnly) {
        const double interval =
            platform::UserDefaults::standardUserDefaults().doubleForKey(DXPlaySelectionOnlyFallbackIntervalKey);
        selectionPlaybackRange(selectionStart, selectionEnd, m_movie->frameView(), frames, rate, interval, &start,
                               &end);
    }
    // These fields feed getCurrentPlayBackFrame: the offset is the first 1-based frame, and the
    // duration counts the range inclusively.
    m_playBackStartTime = start;
    m_playBackEndTime = end;
    m_playBackOffset = start;
    m_playBackFrameDuration = end - start + 1;
    const float scale = float(picture->timeScale());
    // Frame numbers become movie time. For example, at time scale 600 and 30 fps, frames 11..20
    // give from = 10*600/30 = 200 and length = 200.
    const moviekit::TimeValue from = moviekit::TimeValue(float(start - 1) * scale / float(rate));
    const moviekit::TimeValue length = moviekit::TimeValue(float(end - start + 1) * scale / float(rate));
    // In loop mode the range is laid out LoopCopies times. Reaching the end of the last copy makes
    // previewMovieTasking jump back to time 0.
    const int copies = loop ? LoopCopies : 1;
    cutToRange(*picture, from, length, copies);
    std::unique_ptr<moviekit::Movie> sound = makeSoundMovie();
    // The sound clone is cut with the same range and copies, so it stays in step with the
    // pictures.
    if (sound)
        cutToRange(*sound, from, length, copies);
    setPlayBackMovie(std::move(picture));
    m_playBackSoundMovie = std::move(sound);
    return m_playBackMovie.get();
}

void DXPreviewMovie::setPlayBackMovie(std::unique_ptr<moviekit::Movie> movie) {
    // The player is destroyed first because it holds raw pointers to the playback movie and its
    // sound movie.
    m_player.reset();
    // The old movie leaves the compositor before its unique_ptr is overwritten and deletes it.
    if (m_playBackMovie && m_movie)
        m_movie->removeMovieFromCompositor(m_playBackMovie.get());
    m_playBackSoundMovie.reset();
    m_playBackMovie = std::move(movie);
}

void DXPreviewMovie::dropPlayBackMovie() { setPlayBackMovie(nullptr); }

void DXPreviewMovie::continueStartPreviewMovie() {
    bool hasPreview = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        hasPreview = m_previewMovie != nullptr;
    }
    if (!hasPreview || !m_movie) {
        presentError(GeneralErrorCannotPlay);
        tellWindowStopped();
        return;
    }
    moviekit::Movie* playback =
        createThePlayBackMovieInLoopMode(m_movie->playBackLoopMode(), m_movie->playBackSelectionOnly(),
                                         m_movie->selectionStart(), m_movie->selectionEnd());
    if (!playback) {
        presentError(GeneralErrorCannotPlay);
        tellWindowStopped();
        return;
    }
    // The document movie is taken out of the compositor while the playback movie is shown in its
    // place. stopPreviewMovie puts it back.
    m_movie->removeMovieFromCompositor(m_movie->theMovie());
    playback->setPreferredVolume(1.0);
    m_player =
        std::make_unique<FWTPreviewPlayer>(playback, m_playBackSoundMovie.get(), m_playbackClock, makeAudioOutput());
    // Playback begins at the current frame, or at the range's start.
    int startFrame = 0;
    // Playback starts at the cut point, which is converted to a 0-based frame, unless
    // selection-only playback is on or the view sits on the last frame. In those cases it starts
    // at time 0, which is the start of the cut range. For example, a cut point of 31 at 30 fps and
    // time scale 600 gives a time of 600.
    if (!m_movie->playBackSelectionOnly() && m_movie->frameView() != int(m_movie->frameCount()))
        startFrame = std::max(0, m_movie->cutPoint() - 1);
    const double rate = m_movie->movieFrameRate();
    m_player->setTime(moviekit::TimeValue(double(startFrame) * playback->timeScale() / rate));
    m_movie->setMovieToCompositor(playback, false);
    const std::function<int64_t()> clock = m_playbackClock ? m_playbackClock : std::function<int64_t()>(steadyNow);
    // Setting the timestamp one second back lets the first tick move the timeline at once, because
    // the throttle gap of 0.5e9/rate ns stays under one second for any rate above 0.5 fps.
    m_lastTimelineUpdateNanos = clock() - 1'000'000'000;
    m_player->setRate(playbackRateForSpeed(m_movie->playBackSpeed()));
    playback->setActive(true);
    // The 10 ms timer both drives the player and marks playback as running for
    // startStopPreviewMovie and stopPreviewMovieNoUpdates.
    m_movieTaskTimer = std::make_unique<QTimer>();
    m_movieTaskTimer->setInterval(10);
    QObject::connect(m_movieTaskTimer.get(), &QTimer::timeout, this, [this] { previewMovieTasking(); });
    m_movieTaskTimer->start();
    setIsPreviewMovieRunning(true);
}

void DXPreviewMovie::previewMovieTasking() {
    if (!m_playBackMovie || !m_player || !m_movie) {
        stopPreviewMovie();
        return;
    }
    m_player->task();
    // The texture is pumped only while it shows this playback movie.
    if (FWTMovieTexture* texture = m_movie->movieDXTexture();
        texture && texture->textureMovie() == m_playBackMovie.get())
        texture->moviesTask();
    // The frame is read before any jump back to time 0, so the last frame of a pass can still
    // reach the timeline.
    const int frame = getCurrentPlayBackFrame();
    if (m_player->isAtEnd()) {
        if (!m_movie->playBackLoopMode()) {
            stopPreviewMovie();
            return;
        }
        m_player->setTime(0);
    }
    const std::function<int64_t()> clock = m_playbackClock ? m_playbackClock : std::function<int64_t()>(steadyNow);
    const int64_t now = clock();
    const double rate = m_movie->movieFrameRate();
    // The window follows at most twice per frame duration.
    if (m_movie->frameView() != frame && double(now - m_lastTimelineUpdateNanos) > 0.5e9 / rate) {
        m_movie->setFrameView(frame);
        m_lastTimelineUpdateNanos = now;
    }
}

int DXPreviewMovie::getCurrentPlayBackFrame() const {
    // It returns 0 when nothing is playing or the range is empty, which also rules out a modulo by
    // zero below.
    if (!m_playBackMovie || !m_player || m_playBackFrameDuration <= 0 || !m_movie)
        return 0;
    if (m_player->isAtEnd())
        return m_playBackOffset + m_playBackFrameDuration - 1;
    const float rate = float(m_movie->movieFrameRate());
    // Movie time is converted to elapsed frames, and the modulo folds the looped copies back onto
    // the range. For example, with offset 11, duration 10, 30 fps, time scale 600 and time 2500,
    // passed is 125 and 125 % 10 = 5, giving frame 16.
    const int passed = int(rate * float(m_player->time()) / float(m_playBackMovie->timeScale()));
    return m_playBackOffset + passed % m_playBackFrameDuration;
}

void DXPreviewMovie::stopPreviewMovieNoUpdates() {
    // This is a no-op when nothing is running. It neither restores the document movie nor tells
    // the window, which stopPreviewMovie does.
    if (!m_movieTaskTimer)
        return;
    if (m_player)
        m_player->setRate(0);
    m_movieTaskTimer.reset();
    setIsPreviewMovieRunning(false);
    if (m_movie && m_playBackMovie)
        m_movie->removeMovieFromCompositor(m_playBackMovie.get());
}

void DXPreviewMovie::stopPreviewMovie() {
    if (m_movieTaskTimer) {
        // The frame is read before stopping because getCurrentPlayBackFrame needs the live player.
        const int frame = getCurrentPlayBackFrame();
        stopPreviewMovieNoUpdates();
        if (m_movie) {
            m_movie->setFrameView(frame);
            m_movie->setMovieToCompositor(m_movie->theMovie(), true);
        }
    }
    // The following steps run even when nothing was playing, so the window always gets a stopped
    // notice.
    setIsPreviewMovieRunning(false);
    dropPlayBackMovie();
    tellWindowStopped();
}

void DXPreviewMovie::stopPlaybackForCleanup() {
    // This path sends no window notifications. The wait timer is dropped without closing the
    // progress sheet.
    stopPreviewMovieNoUpdates();
    m_waitForFinishRenderingTimer.reset();
    if (isPresentingFullScreen())
        presentMovieStop(nullptr);
    dropPlayBackMovie();
}

// --- presentation -----------------------------------------------------------------------

QWidget* DXPreviewMovie::fullScreenWindow() const { return m_fullScreenWindow.get(); }

void DXPreviewMovie::presentMovieOnScreen(QObject*) {
    // A second request while presenting is ignored.
    if (isPresentingFullScreen())
        return;
    stopPreviewMovie();
    tellWindowStarted();
    m_startTimer->stop();
    if (forceRenderingWithProgress())
        startWaitTimer("continuePresentMovieOnScreen");
    else
        continuePresentMovieOnScreen();
}

void DXPreviewMovie::continuePresentMovieOnScreen() {
    // The presentation plays a snapshot: edits and renders go on meanwhile and never wait
    // for it.
    std::unique_ptr<moviekit::Movie> snapshot;
    {
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        if (m_previewMovie)
            snapshot = m_previewMovie->clone();
    }
    if (!snapshot || !m_movie) {
        presentError(GeneralErrorCannotPlay);
        tellWindowStopped();
        return;
    }
    m_presentedMovie = std::move(snapshot);
    m_presentedSoundMovie = makeSoundMovie();

    // The screen the document window is on.
    QScreen* screen = nullptr;
    if (m_windowController && m_windowController->window())
        screen = m_windowController->window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_fullScreenWindow = std::make_unique<FWTFullScreenWindow>();
    m_fullScreenWindow->setController(m_windowController);
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    FWTTextureViewInterface* view =
        parts.cueVideoTextureView ? parts.cueVideoTextureView(m_windowController, m_fullScreenWindow.get()) : nullptr;
    if (view) {
        view->setShowOpaqueTexture(true);
        view->setOverrideTextureVisibility(true);
        m_fullScreenWindow->setContentView(view->widget());
    }
    // Without any screen the window still goes full screen, just without an explicit placement.
    if (screen) {
        m_fullScreenWindow->setScreen(screen);
        m_fullScreenWindow->setGeometry(screen->geometry());
    }
    m_fullScreenWindow->setCursor(Qt::BlankCursor);
    m_fullScreenWindow->showFullScreen();
    m_fullScreenWindow->raise();
    m_fullScreenWindow->activateWindow();
    m_fullScreenWindow->setFocus();

    m_movie->removeMovieFromCompositor(m_movie->theMovie());
    m_movie->setMovieToCompositor(m_presentedMovie.get(), false);
    if (view)
        view->setTexture(m_movie->movieDXTexture());
    // Once, at the movie's own rate, whatever the playback settings.
    m_presentPlayer = std::make_unique<FWTPreviewPlayer>(m_presentedMovie.get(), m_presentedSoundMovie.get(),
                                                         m_playbackClock, makeAudioOutput());
    m_presentPlayer->setTime(0);
    // 0x10000 is 1.0 in the 16.16 rate format of playbackRateForSpeed.
    m_presentPlayer->setRate(0x10000);
    m_presentMovieTaskTimer = std::make_unique<QTimer>();
    m_presentMovieTaskTimer->setInterval(10);
    QObject::connect(m_presentMovieTaskTimer.get(), &QTimer::timeout, this, [this] { presentMovieTask(); });
    m_presentMovieTaskTimer->start();
}

void DXPreviewMovie::presentMovieTask() {
    if (!m_presentPlayer)
        return;
    // The end state is sampled before task(), so the presentation stops on the tick after the end,
    // once a last task() call has run.
    const bool atEnd = m_presentPlayer->isAtEnd();
    m_presentPlayer->task();
    if (m_movie) {
        if (FWTMovieTexture* texture = m_movie->movieDXTexture();
            texture && texture->textureMovie() == m_presentedMovie.get())
            texture->moviesTask();
    }
    if (atEnd)
        presentMovieStop(nullptr);
}

void DXPreviewMovie::presentMovieStop(QObject*) {
    // The task timer marks an active presentation, so repeated stops, and stops when none is
    // running, do nothing.
    if (!m_presentMovieTaskTimer)
        return;
    m_presentMovieTaskTimer.reset();
    if (m_presentPlayer)
        m_presentPlayer->setRate(0);
    tellWindowStopped();
    endPresentationWindow();
    if (m_movie) {
        if (m_presentedMovie)
            m_movie->removeMovieFromCompositor(m_presentedMovie.get());
        m_movie->setMovieToCompositor(m_movie->theMovie(), true);
    }
    // The player is released before the movies it points into.
    m_presentPlayer.reset();
    m_presentedSoundMovie.reset();
    m_presentedMovie.reset();
}

void DXPreviewMovie::endPresentationWindow() {
    if (!m_fullScreenWindow)
        return;
    m_fullScreenWindow->unsetCursor();
    m_fullScreenWindow->hide();
    // Deleted on a later turn: the key press that ended the presentation is still being
    // delivered to it.
    m_fullScreenWindow.release()->deleteLater();
}
