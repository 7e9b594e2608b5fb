// The shadows of a track: its copy inside the project movie, and its own shadow movie with
// the playback that the timeline drives and the texture a picture track draws into.
#include "FWTMovieTrack.h"

#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTexture.h"
#include "FWTShadowPlayback.h"

#include "DXLog.h"
#include "DXUQuickTimeMovie.h"

#include "Dispatch.h"
#include "Media.h"
#include "Movie.h"
#include "NotificationCenter.h"
#include "Track.h"

#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

// The shadow-playback timer ticks every 10 ms.
constexpr std::chrono::milliseconds kTaskInterval{10};
constexpr int64_t kPlayheadInterval = 50'000'000; // ns: at most 20 playhead notifications a second
constexpr int64_t kOneSecond = 1'000'000'000;

// Reads the clock held by FWTShadowPlayback, so an injected test clock also drives the playhead
// throttle and the start time here.
int64_t nowNanoseconds() { return FWTShadowPlayback::timeSource()(); }

} // namespace

// --- the shadow track ---

void FWTMovieTrack::updateShadows() {
    // While sending is disabled nothing is rebuilt, and both shadows keep their previous state.
    if (!m_sending)
        return;
    updateShadowTrack();
    updateShadowMovie();
}

void FWTMovieTrack::updateShadowTrack() {
    if (!m_sending)
        return;
    // The old shadow goes first. A role without a shadow track or a track with playback disabled
    // therefore ends with none, yet the edited notification is still sent.
    shadowTrackDispose();
    if (m_theTrack && hasShadowTrackForRole(m_trackRole) && m_playbackEnabled) {
        createShadowTrack();
        // Remembers the offset the shadow was built at.
        m_shadowOffset = m_offset;
    }
    sendTrackEditedNotification();
}

void FWTMovieTrack::createShadowTrack() {
    // The copy is placed in the project movie at the track's offset, cropped to the capture track,
    // in the role's layer and with its graphics mode.
    setShadowTrack(
        addShadowTrackToMovie(theMovie(), true, false, qtLayerForTrackRole(m_trackRole, m_trackLayerType), true, true));
}

void FWTMovieTrack::shadowTrackDispose() {
    // Both values are read before setShadowTrack(nullptr), so the checks below use the shadow as
    // it was.
    moviekit::Track* shadow = m_shadowTrack;
    const uint32_t id = uint32_t(m_shadowTrackId);
    if (!shadow)
        return;
    setShadowTrack(nullptr);
    // A shadow track named by a project file is only disposed of while it is still that
    // track of the project movie and no track's own media: a file that names the frames as a
    // shadow must not remove them.
    moviekit::Movie* movie = theMovie();
    // An id of 0, or a project track with that id that is not this shadow, means the shadow is
    // only forgotten and not disposed of.
    if (!movie || id == 0 || movie->trackByID(id) != shadow)
        return;
    // Trashed tracks are searched too, since undo keeps them alive with their media.
    if (m_stopMotionMovie)
        for (const FWTMovie::TrackArray* array :
             {&m_stopMotionMovie->trackArray(), &m_stopMotionMovie->trashTrackArray()})
            for (const FWTMovie::TrackPtr& track : *array)
                if (track->theTrack() == shadow)
                    return;
    movie->disposeTrack(shadow);
}

// --- the shadow movie ---

void FWTMovieTrack::updateShadowMovie() {
    if (!m_sending)
        return;
    // Any previous shadow movie goes first, even when the role gets none or the rebuild fails.
    shadowMovieDispose();
    moviekit::Movie* project = theMovie();
    if (!m_theTrack || !project || !m_theTrack->media() || !hasShadowMovieForRole(m_trackRole))
        return;

    // The new movie uses the project's time scale, so the copy's offsets and lengths land in the
    // project's units.
    std::unique_ptr<moviekit::Movie> movie = moviekit::Movie::newMovie(project->timeScale());
    movie->setActive(true);
    const QSizeF size = m_stopMotionMovie ? m_stopMotionMovie->movieSize() : m_theTrack->dimensions();
    // The placeholder holds the movie at the project's length while the copies go in.
    moviekit::Track* placeholder =
        addTrackOfType(m_mediaType, movie.get(), m_theTrack->media()->timeScale(), size, 0, 0);
    const moviekit::TimeValue length = project->duration();
    // A missing placeholder counts as an invalid track. Any error ends the rebuild with no shadow
    // movie, and the new movie is destroyed on return.
    moviekit::ResultCode error = placeholder ? moviekit::Result::NoError : moviekit::Result::InvalidTrack;
    if (placeholder && length > 0)
        error = placeholder->insertEmptySegment(0, length);
    if (error != moviekit::Result::NoError) {
        if (sDomainLevel[7] > 0)
            DXLog(QStringLiteral("%s - Error while inserting empty movie segment into movie segment with duration %d "
                                 "(Error: %d)"),
                  __func__, int(length), int(error));
        return;
    }
    // The track is copied at time 0 with no offset, crop, layer or graphics mode. A video track's
    // sound child is copied in as well, so the shadow movie carries its sound.
    addShadowTrackToMovie(movie.get(), false, false, 0, false, false);
    if (m_mediaType == moviekit::MediaType::Video && m_childTrack && m_childTrack->isSoundTrack())
        m_childTrack->addShadowTrackToMovie(movie.get(), false, false, 0, false, false);
    // Once the copies hold the content, the placeholder is removed.
    movie->disposeTrack(placeholder);

    setShadowMovie(std::move(movie));
    // Moves to the displayed frame: frame / rate seconds, so frame 12 at 24 fps is 0.5 s, less the
    // offset inside shadowMovieGotoTime. With no rate the movie stays at its start.
    const unsigned rate = m_stopMotionMovie ? m_stopMotionMovie->movieFrameRate() : 0;
    if (rate > 0)
        shadowMovieGotoTime(double(m_stopMotionMovie->movieFrame()) / double(rate));
    sendTrackShadowMovieChangedNotification();
}

void FWTMovieTrack::setShadowMovie(std::unique_ptr<moviekit::Movie> movie) {
    // Passing the current movie again, or none when there is none, changes nothing and stops no
    // playback.
    if (movie && movie.get() == m_shadowMovie.get())
        return;
    if (!movie && !m_shadowMovie)
        return;
    // Playback and its sound belong to the movie that goes.
    if (shadowMovieIsRunning())
        shadowMovieStop();
    m_shadowPlayback.reset();

    // Only video tracks draw. The texture is built once at the movie box size in BGRA with the
    // document's pixel aspect ratio, which falls back to 1 when it is not positive.
    if (movie && isVideoTrack()) {
        if (FWTMovieTexture* texture = shadowDXTexture()) {
            if (!texture->isTextureOk()) {
                const double ratio = m_stopMotionMovie ? m_stopMotionMovie->moviePixelAspectRatio() : 1.0;
                if (texture->createTextureWithSize(movie->box().size(), moviekit::fourCC("BGRA"),
                                                   stringForRole(m_trackRole), ratio > 0 ? ratio : 1.0)
                    != 0)
                    DXLog(QStringLiteral("Creating new Movie Track OpenGL Texture failed."));
            }
            // Drawing is installed only if the texture is usable after the attempt; otherwise the
            // failure is logged and the movie runs undrawn.
            if (texture->isTextureOk())
                texture->installMovieDrawing(movie.get(), true);
        }
    } else if (m_shadowDXTexture) {
        // When there is no movie, or the track is not video, the texture stops drawing the movie
        // that is leaving.
        m_shadowDXTexture->removeMovieDrawing();
    }
    // The old movie goes only after the texture has let go of it.
    m_shadowMovie = std::move(movie);
}

void FWTMovieTrack::shadowMovieDispose() {
    if (!m_shadowMovie)
        return;
    // The changed notification goes out only when a movie was actually dropped.
    setShadowMovie(nullptr);
    sendTrackShadowMovieChangedNotification();
}

void FWTMovieTrack::disposeShadows() {
    shadowTrackDispose();
    shadowMovieDispose();
}

void FWTMovieTrack::releaseShadowMovie() {
    // Teardown: nothing is told, but no timer, sound or texture is left pointing at the movie.
    m_shadowMovieTaskTimer.reset();
    m_shadowPlayback.reset();
    // The texture forgets the movie only if it was drawing this one.
    if (m_shadowDXTexture && m_shadowDXTexture->textureMovie() == m_shadowMovie.get())
        m_shadowDXTexture->setTextureMovie(nullptr);
    m_shadowMovie.reset();
}

// Dropping the shadow movie this way sends no shadow-movie-changed notification.
void FWTMovieTrack::willChangeQTMovie() { setShadowMovie(nullptr); }

void FWTMovieTrack::updatePixelAspectRatio() {
    if (!hasShadowMovieForRole(m_trackRole) || !m_stopMotionMovie)
        return;
    // This may create the texture on first use, even before any shadow movie exists.
    if (FWTMovieTexture* texture = shadowDXTexture())
        texture->setTexturePixelAspectRatio(m_stopMotionMovie->moviePixelAspectRatio());
}

QSizeF FWTMovieTrack::shadowMovieSize() const { return m_shadowMovie ? m_shadowMovie->box().size() : QSizeF(0, 0); }

// --- shadow playback ---

void FWTMovieTrack::shadowMovieStartStop() {
    if (shadowMovieIsRunning())
        shadowMovieStop();
    else
        shadowMovieStart();
}

void FWTMovieTrack::shadowMovieStart() {
    if (!m_shadowMovie)
        return;
    // Any running playback stops first, so starting twice restarts cleanly. A movie at or past its
    // end rewinds to 0.
    shadowMovieStop();
    moviekit::Movie* movie = m_shadowMovie.get();
    if (movie->currentTime() >= movie->duration())
        movie->setCurrentTime(0);
    // A second ago: the first tick tells the playhead's position at once.
    m_theLastTimeLineUpdate = nowNanoseconds() - kOneSecond;
    movie->setRate(moviekit::FixedOne);
    movie->setActive(true);
    // Playback and its sound follow this movie until stop or a movie change resets them.
    m_shadowPlayback = std::make_unique<FWTShadowPlayback>(*movie);

    // The property depends on whether the timer exists, so the change is announced around its
    // creation.
    willChange(QStringLiteral("shadowMovieIsRunning"));
    m_shadowMovieTaskTimer = std::make_unique<QTimer>();
    m_shadowMovieTaskTimer->setTimerType(Qt::PreciseTimer);
    m_shadowMovieTaskTimer->setInterval(kTaskInterval);
    // The tick is bound to this object as context. Resetting the timer destroys it, which ends the
    // ticks.
    QObject::connect(m_shadowMovieTaskTimer.get(), &QTimer::timeout, this, [this] { shadowMovieTasking(); });
    m_shadowMovieTaskTimer->start();
    didChange(QStringLiteral("shadowMovieIsRunning"));
}

void FWTMovieTrack::shadowMovieStop() {
    // Only a running playback is paused and sent back to the frame view. The throttle reset,
    // clearing of the stop request and playhead notification happen even when nothing ran.
    if (m_shadowMovieTaskTimer) {
        if (m_shadowMovie)
            m_shadowMovie->setRate(0);
        willChange(QStringLiteral("shadowMovieIsRunning"));
        m_shadowMovieTaskTimer.reset();
        didChange(QStringLiteral("shadowMovieIsRunning"));
        m_shadowPlayback.reset();
        if (m_stopMotionMovie)
            shadowMovieGotoFrame(m_stopMotionMovie->frameView());
    }
    m_theLastTimeLineUpdate.reset();
    m_shadowMovieShouldStop = false;
    sendShadowMoviePlayheadPositionChangedNotification();
}

void FWTMovieTrack::shadowMovieTasking() {
    if (!m_shadowMovie) {
        shadowMovieStop();
        return;
    }
    shadowMovieQTMoviesTask(m_shadowMovie.get());
    // Seconds plus offset. Example: 900 units at scale 600 with an offset of 2 s gives 3.5 s.
    m_shadowMovieTime = double(m_shadowMovie->currentTime()) / double(m_shadowMovie->timeScale()) + m_offset;
    // The time is stored before the stop check, so a stop sees the final position.
    if (shadowMovieStopTasking()) {
        shadowMovieStop();
        return;
    }
    const int64_t now = nowNanoseconds();
    // Throttles playhead notifications to one per 50 ms. Because start set the last update a
    // second back, the first tick sends one.
    if (m_theLastTimeLineUpdate && now - *m_theLastTimeLineUpdate > kPlayheadInterval) {
        m_theLastTimeLineUpdate = now;
        sendShadowMoviePlayheadPositionChangedNotification();
    }
}

bool FWTMovieTrack::shadowMovieStopTasking() const {
    if (!m_shadowMovie)
        return false;
    // Stops at or past the end, or on request through setShadowMovieShouldStop.
    return m_shadowMovie->currentTime() >= m_shadowMovie->duration() || m_shadowMovieShouldStop;
}

double FWTMovieTrack::shadowMovieTime() const { return shadowMovieIsRunning() ? m_shadowMovieTime : 0.0; }

void FWTMovieTrack::shadowMovieQTMoviesTask(moviekit::Movie* movie) {
    // Ignores any movie other than the current shadow movie, such as one that was replaced before
    // a queued call ran.
    if (!movie || movie != m_shadowMovie.get())
        return;
    if (m_shadowPlayback)
        m_shadowPlayback->task();
    // The texture draws only while it still shows this movie.
    if (isVideoTrack() && m_shadowDXTexture && m_shadowDXTexture->textureMovie() == movie)
        m_shadowDXTexture->moviesTask();
}

void FWTMovieTrack::shadowMovieGotoFrame(int frame) {
    const unsigned rate = m_stopMotionMovie ? m_stopMotionMovie->movieFrameRate() : 0;
    if (rate == 0)
        return;
    // Frames count from 1 unless the movie is one frame ahead. At 25 fps frame 26 goes to 1.0 s
    // normally, and to 1.04 s when one frame ahead.
    shadowMovieGotoTime(double(m_shadowMovieIsOneFrameAhead ? frame : frame - 1) / double(rate));
}

namespace {

// Asks the main thread, without waiting, to let the movie draw its new time.
void requestDrawing(FWTMovieTrack* track) {
    if (!track->isVideoTrack())
        return;
    // The task runs later and reads whatever shadow movie the track has at that time.
    platform::dispatchMain(track, [track] { track->shadowMovieQTMoviesTask(track->shadowMovie()); });
}

} // namespace

void FWTMovieTrack::shadowMovieGotoTime(double seconds) {
    moviekit::Movie* movie = m_shadowMovie.get();
    if (!movie)
        return;
    // Seconds mostly come from a frame divided by the rate: a product a hair below a whole
    // unit (1/6 s × 600 = 99.999…) still means that unit, not the one before.
    double units = (seconds - m_offset) * movie->timeScale();
    // Within 1e-6 of a whole unit the value rounds; otherwise truncation picks the unit the time
    // falls in. Example: 0.25 s at scale 600 with offset 0 is exactly 150.
    if (std::abs(units - std::round(units)) < 1e-6)
        units = std::round(units);
    moviekit::TimeValue value = moviekit::TimeValue(std::trunc(units));
    const moviekit::TimeValue duration = movie->duration();
    // Looping tracks wrap: with a duration of 1200, a time of 1500 goes to 300.
    if (m_trackLoops && duration != 0)
        value %= duration;
    movie->setCurrentTime(value);
    // The playback clock is set from the time the movie reports after the seek.
    if (m_shadowPlayback)
        m_shadowPlayback->jumpTo(movie->currentTime());
    requestDrawing(this);
}

void FWTMovieTrack::shadowMovieGotoStart() {
    if (!m_shadowMovie)
        return;
    m_shadowMovie->setCurrentTime(0);
    if (m_shadowPlayback)
        m_shadowPlayback->jumpTo(0);
    requestDrawing(this);
}

void FWTMovieTrack::shadowMovieGotoEnd() {
    if (!m_shadowMovie)
        return;
    // Sets the time to the duration itself, which shadowMovieStopTasking treats as finished on the
    // next tick.
    m_shadowMovie->setCurrentTime(m_shadowMovie->duration());
    if (m_shadowPlayback)
        m_shadowPlayback->jumpTo(m_shadowMovie->duration());
    requestDrawing(this);
}

void FWTMovieTrack::shadowMoviePreviousFrame() {
    if (!m_shadowMovie)
        return;
    // The step is the helper's. The playback then jumps to wherever the movie ended up.
    DXUQuickTimeMovie::gotoPreviousFrame(m_shadowMovie.get());
    if (m_shadowPlayback)
        m_shadowPlayback->jumpTo(m_shadowMovie->currentTime());
    requestDrawing(this);
}

void FWTMovieTrack::shadowMovieNextFrame() {
    if (!m_shadowMovie)
        return;
    DXUQuickTimeMovie::gotoNextFrame(m_shadowMovie.get());
    if (m_shadowPlayback)
        m_shadowPlayback->jumpTo(m_shadowMovie->currentTime());
    requestDrawing(this);
}

void FWTMovieTrack::sendShadowMoviePlayheadPositionChangedNotification() {
    // The name is the format filled with the role string, so each role has its own notification.
    postNotificationNamed(FWTShadowMoviePlayheadPositionChangedNotificationFormat.arg(stringForRole(m_trackRole)));
}

void FWTMovieTrack::setShadowPlaybackTimeSource(std::function<int64_t()> source) {
    // The clock is static in FWTShadowPlayback, so it drives every track's shadow playback.
    FWTShadowPlayback::setTimeSource(std::move(source));
}

void FWTMovieTrack::setShadowAudioOutputMaker(std::function<std::unique_ptr<platform::AudioOutput>()> maker) {
    FWTShadowPlayback::setOutputMaker(std::move(maker));
}
