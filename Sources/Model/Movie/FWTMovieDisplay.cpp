// FWTMovie: the three pictures the compositor draws (the project movie's frame and the
// background and foreground composites), positioning the movies, and the movies-task timer
// that keeps the pictures current.
//
// Drawing a movie into its texture is the costly step, so it happens only in
// updateMovieDisplay(), at most once per movie and only for movies flagged as changed; every
// other path sets flags and asks for an update on a later turn of the main loop.
#include "FWTMovie.h"

#include "FWTCaptureTrack.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTexture.h"
#include "FWTMovieTrack.h"

#include "DXLog.h"

#include "Dispatch.h"
#include "Movie.h"
#include "Track.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace {

const QString kMovieTextureName = QStringLiteral("Movie");
const QString kBackgroundTextureName = QStringLiteral("BackgroundTracks");
const QString kForegroundTextureName = QStringLiteral("ForegroundTracks");

// Log domain of capturing and display.
constexpr int kDisplayLogDomain = 3;

// A time given in units of `recordScale`, in a movie's own units.
moviekit::TimeValue inMovieUnits(int64_t value, int64_t recordScale, const moviekit::Movie& movie) {
    if (recordScale <= 0)
        return 0;
    return moviekit::TimeValue((__int128(value) * movie.timeScale()) / recordScale);
}

// A modal window runs its own loop; the timer waits until it has gone, so that drawing does
// not compete with it. (Qt has no run-loop modes to schedule the timer in.)
bool modalLoopRuns() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::modalWindow();
}

} // namespace

// --- the window controller and the timer ---

void FWTMovie::setWindowController(FWTMovieWindowDelegate* controller) {
    if (controller == m_windowController)
        return;
    m_moviesTaskTimer.reset();
    m_windowController = controller;
    if (!controller)
        return;
    m_moviesTaskTimer = std::make_unique<QTimer>();
    m_moviesTaskTimer->setInterval(100);
    QTimer* timer = m_moviesTaskTimer.get();
    connect(timer, &QTimer::timeout, this, [this, timer] { moviesTaskTimerFired(timer); });
    timer->start();
}

void FWTMovie::moviesTaskTimerFired(QTimer* timer) {
    if (!timer || modalLoopRuns())
        return;
    if (m_movieNeedsUpdate || m_backgroundNeedsUpdate || m_foregroundNeedsUpdate)
        updateMovieDisplay();
}

// --- textures ---

std::shared_ptr<FWTMovieTexture> FWTMovie::checkTexture(std::shared_ptr<FWTMovieTexture> texture,
                                                        moviekit::Movie* movie, const QString& textureName) {
    if (!texture)
        texture = FWTMovieTexture::textureWithName(textureName);
    if (texture->isTextureOk() || !movie)
        return texture;
    const int32_t error =
        texture->createTextureWithSize(movieSize(), moviekit::fourCC("BGRA"), textureName, m_moviePixelAspectRatio);
    if (error != 0) {
        DXLog(QStringLiteral("Creating new OpenGL texture failed for %@ (Error=%d)"), textureName, error);
        texture->releaseDXTexture();
    } else {
        texture->installMovieDrawing(movie, false);
        requestMovieDisplayUpdate(true, true, true);
    }
    return texture;
}

FWTMovieTexture* FWTMovie::movieDXTexture() {
    m_movieDXTexture = checkTexture(m_movieDXTexture, m_theMovie.get(), kMovieTextureName);
    return m_movieDXTexture.get();
}

FWTMovieTexture* FWTMovie::backgroundTracksDXTexture() {
    m_backgroundTracksDXTexture =
        checkTexture(m_backgroundTracksDXTexture, m_backgroundTracksMovie.get(), kBackgroundTextureName);
    return m_backgroundTracksDXTexture.get();
}

FWTMovieTexture* FWTMovie::foregroundTracksDXTexture() {
    m_foregroundTracksDXTexture =
        checkTexture(m_foregroundTracksDXTexture, m_foregroundTracksMovie.get(), kForegroundTextureName);
    return m_foregroundTracksDXTexture.get();
}

void FWTMovie::setBackgroundTracksDXTexture(std::shared_ptr<FWTMovieTexture> texture) {
    m_backgroundTracksDXTexture = std::move(texture);
}

void FWTMovie::setForegroundTracksDXTexture(std::shared_ptr<FWTMovieTexture> texture) {
    m_foregroundTracksDXTexture = std::move(texture);
}

FWTMovieTexture* FWTMovie::cueVideoDXTexture() const {
    FWTMovieTrack* rotoscope = trackForRoleCueVideoTrack();
    return rotoscope ? rotoscope->shadowDXTexture() : nullptr;
}

void FWTMovie::setMovieToCompositor(moviekit::Movie* movie, bool activateMovie) {
    if (!movie || !m_movieDXTexture)
        return;
    movie->setActive(true);
    m_movieDXTexture->installMovieDrawing(movie, false);
    if (activateMovie)
        requestMovieDisplayUpdate(true, false, false);
}

void FWTMovie::removeMovieFromCompositor(moviekit::Movie* movie) {
    if (!movie)
        return;
    movie->setActive(false);
    if (m_movieDXTexture && m_movieDXTexture->textureMovie() == movie)
        m_movieDXTexture->setTextureMovie(nullptr);
}

void FWTMovie::clearMovieTextureBuffer() {
    if (m_movieDXTexture)
        m_movieDXTexture->clearTextureNoUpdate();
}

void FWTMovie::detachTexturesForWindowClose() {
    for (const std::shared_ptr<FWTMovieTexture>& texture :
         {m_movieDXTexture, m_backgroundTracksDXTexture, m_foregroundTracksDXTexture})
        if (texture)
            texture->removeMovieDrawing();
}

void FWTMovie::releaseDisplayForClose() {
    // Each texture lets go of its movie before the movie goes.
    if (m_backgroundTracksDXTexture)
        m_backgroundTracksDXTexture->releaseDXTexture();
    m_backgroundTracksMovie.reset();
    if (m_foregroundTracksDXTexture)
        m_foregroundTracksDXTexture->releaseDXTexture();
    m_foregroundTracksMovie.reset();
    if (m_movieDXTexture)
        m_movieDXTexture->releaseDXTexture();
    clearNeedsUpdateFlags();
}

void FWTMovie::movieTextureFollowsProjectMovie() {
    if (!m_movieDXTexture)
        return;
    // The movie drawing before may be going: the texture lets go of it first.
    m_movieDXTexture->setTextureMovie(nullptr);
    m_movieDXTexture->installMovieDrawing(m_theMovie.get(), false);
    m_movieNeedsUpdate = true;
}

// --- positioning and drawing ---

void FWTMovie::movieGotoFrame(int frame) {
    FWTPreviewMovieInterface* preview = previewMovie();
    // While the preview movie plays it shows the frames itself.
    if (!preview || !preview->isPreviewMovieRunning()) {
        const int64_t rate = int64_t(m_movieFrameRate);
        if (m_theMovie) {
            // Frames last 100 units of the project movie, whose scale is the rate × 100.
            const moviekit::TimeValue start =
                rate > 0 ? inMovieUnits(frame - 1, rate, *m_theMovie) : FWTFrameTime(frame - 1);
            m_theMovie->setCurrentTime(std::max<moviekit::TimeValue>(0, start));
        }
        // The composites lead by one frame.
        for (moviekit::Movie* composite : {m_backgroundTracksMovie.get(), m_foregroundTracksMovie.get()})
            if (composite)
                composite->setCurrentTime(std::max<moviekit::TimeValue>(0, inMovieUnits(frame, rate, *composite)));
        if (m_theMovie || m_backgroundTracksMovie || m_foregroundTracksMovie) {
            if (frame > 0)
                requestMovieDisplayUpdate(true, true, true);
            else if (m_movieDXTexture)
                m_movieDXTexture->clearTexture(); // before the first frame nothing shows
        }
    }
    for (const TrackPtr& track : TrackArray(m_trackArray))
        track->shadowMovieGotoFrame(frame);
}

void FWTMovie::requestMovieDisplayUpdate(bool movie, bool background, bool foreground) {
    m_movieNeedsUpdate |= movie;
    m_backgroundNeedsUpdate |= background;
    m_foregroundNeedsUpdate |= foreground;
    if (m_displayUpdatePending)
        return;
    m_displayUpdatePending = true;
    platform::dispatchMain(this, [this] {
        m_displayUpdatePending = false;
        updateMovieDisplay();
    });
}

void FWTMovie::updateMovieDisplay() {
    const bool detail = sDomainLevel[kDisplayLogDomain] >= 3;
    // The frames' length in movie units: a project without frames has nothing to draw.
    const moviekit::Track* frames = m_captureTrack ? m_captureTrack->theTrack() : nullptr;
    if (frames && frames->duration() >= 1 && m_theMovie && m_movieNeedsUpdate && m_movieDXTexture
        && m_movieDXTexture->isTextureOk()) {
        if (detail)
            DXLog(QStringLiteral("%s - MoviesTask for %p"), __func__, static_cast<const void*>(m_theMovie.get()));
        m_movieDXTexture->moviesTask();
        m_movieNeedsUpdate = false;
    }
    if (m_backgroundTracksMovie && m_backgroundNeedsUpdate && m_backgroundTracksDXTexture
        && m_backgroundTracksDXTexture->isTextureOk()) {
        if (detail)
            DXLog(QStringLiteral("%s - MoviesTask for background movie %p"), __func__,
                  static_cast<const void*>(m_backgroundTracksMovie.get()));
        m_backgroundTracksDXTexture->moviesTask();
        m_backgroundNeedsUpdate = false;
    }
    if (m_foregroundTracksMovie && m_foregroundNeedsUpdate && m_foregroundTracksDXTexture
        && m_foregroundTracksDXTexture->isTextureOk()) {
        if (detail)
            DXLog(QStringLiteral("%s - MoviesTask for foreground movie %p"), __func__,
                  static_cast<const void*>(m_foregroundTracksMovie.get()));
        m_foregroundTracksDXTexture->moviesTask();
        m_foregroundNeedsUpdate = false;
    }
}
