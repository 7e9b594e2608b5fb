#pragma once
// The base of every track of a document's movie. A track wraps one toolbox track of the
// project movie and is identified by a role number; the role decides its class, media type,
// layer and graphics mode, whether it plays in the project movie, whether it gets a shadow
// movie or shadow track, and whether a sound track may come along as its child.
//
// The movie owns its tracks (active and trash arrays, shared pointers so that undo steps keep
// removed tracks alive); a track keeps a plain back reference to the movie.
#include "FWTUndoParticipant.h"

#include "FourCC.h"
#include "MovieTypes.h"
#include "Object.h"

#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace moviekit {
class Movie;
class Track;
} // namespace moviekit
namespace platform {
class AudioOutput;
}
class FWTMovie;
class FWTMovieTexture;
class FWTShadowPlayback;
class QTimer;

class FWTMovieTrack : public platform::Object,
                      public FWTUndoParticipant,
                      public std::enable_shared_from_this<FWTMovieTrack> {
    Q_OBJECT
    Q_PROPERTY(double offset READ offset WRITE setOffset)
    Q_PROPERTY(QString offsetString READ offsetString WRITE setOffsetString)
    Q_PROPERTY(bool playbackEnabled READ playbackEnabled WRITE setPlaybackEnabled)
    Q_PROPERTY(bool trackLoops READ trackLoops WRITE setTrackLoops)
    Q_PROPERTY(int trackId READ trackId WRITE setTrackId)
    Q_PROPERTY(int shadowTrackId READ shadowTrackId WRITE setShadowTrackId)
    Q_PROPERTY(int layer READ layer WRITE setLayer)
    Q_PROPERTY(int trackLayerType READ trackLayerType WRITE setTrackLayerType)
    Q_PROPERTY(bool shadowMovieIsRunning READ shadowMovieIsRunning)

public:
    // Roles.
    enum Role : uint32_t {
        CaptureRole = 1,
        CueVideoRole = 2,
        UnnamedRole = 3,
        CueVideoSyncRole = 4,
        SoundTrackRole = 5,
        PaintTrackRole = 6,
        ImageTrackRole = 7,
        CueVideoSyncSoundRole = 8,
    };
    // Layer types.
    enum LayerType { NoLayer = 0, BackgroundLayer = 1, ForegroundLayer = 2 };

    ~FWTMovieTrack() override;

    // --- the per-role tables ---
    // The name of the class made for a role and media type; empty when there is none.
    static QString classForTrackRole(uint32_t role, moviekit::FourCC mediaType);
    static int16_t qtLayerForTrackRole(uint32_t role, int trackLayerType);
    static int16_t graphicsModeForRole(uint32_t role, int trackLayerType);
    static bool trackEnabledForRole(uint32_t role);
    static bool hasShadowMovieForRole(uint32_t role);
    static bool hasShadowTrackForRole(uint32_t role);
    static bool hasVisualContentForRole(uint32_t role);
    static bool allowChildTrackImportForRole(uint32_t role);
    static bool isTrackSingeltonForRole(uint32_t role);
    static QString stringForRole(uint32_t role);

    // Classes are looked up by name: each track class registers its maker. The model registers
    // its own; the sound and cue-video track classes register theirs where they are built.
    using Maker = std::function<std::shared_ptr<FWTMovieTrack>()>;
    static void registerTrackClass(const QString& className, Maker maker);
    // A new track of the role's class with its role set; null when there is no class.
    static std::shared_ptr<FWTMovieTrack> movieTrackForRole(uint32_t role, moviekit::FourCC mediaType);

    // A new toolbox track with new media: video at the given size with no sound volume, sound
    // at size 0 × 0 with full volume; layer and graphics mode as given. Null on failure.
    static moviekit::Track* addTrackOfType(moviekit::FourCC mediaType, moviekit::Movie* movie,
                                           moviekit::TimeScale mediaTimeScale, QSizeF movieSize, int16_t layer,
                                           int16_t graphicsMode);

    // --- fields ---
    FWTMovie* theStopMotionMovie() const { return m_stopMotionMovie; }
    virtual void setTheStopMotionMovie(FWTMovie* movie) { m_stopMotionMovie = movie; }
    uint32_t trackRole() const { return m_trackRole; }
    void setTrackRole(uint32_t role) { m_trackRole = role; }
    moviekit::FourCC mediaType() const { return m_mediaType; }
    bool isSoundTrack() const;
    bool isVideoTrack() const;
    bool hasVisualContent() const { return hasVisualContentForRole(m_trackRole); }

    double offset() const { return m_offset; }
    void setOffset(double offset);
    QString offsetString() const { return m_offsetString; }
    void setOffsetString(const QString& text);
    void setTrackOffset(double offset, bool isFinal);

    bool playbackEnabled() const { return m_playbackEnabled; }
    void setPlaybackEnabled(bool enabled);
    bool shadowMovieIsOneFrameAhead() const { return m_shadowMovieIsOneFrameAhead; }
    void setShadowMovieIsOneFrameAhead(bool ahead);
    bool trackLoops() const { return m_trackLoops; }
    void setTrackLoops(bool loops);
    QString originalMediaFilePath() const { return m_originalMediaFilePath; }
    void setOriginalMediaFilePath(const QString& path) { m_originalMediaFilePath = path; }
    bool isOriginalDraxoMedia() const { return m_isOriginalDraxoMedia; }
    void setisOriginalDraxoMedia(bool flag) { m_isOriginalDraxoMedia = flag; }

    // The project movie holding theTrack; taken from the movie on first use.
    moviekit::Movie* theMovie();
    void setTheMovie(moviekit::Movie* movie) { m_theMovie = movie; }
    moviekit::Track* theTrack() const { return m_theTrack; }
    void setTheTrack(moviekit::Track* track);
    int layer() const { return m_layer; }
    void setLayer(int layer);
    int trackLayerType() const { return m_trackLayerType; }
    void setTrackLayerType(int type) { m_trackLayerType = type; }
    int trackId() const { return m_trackId; }
    void setTrackId(int id);
    moviekit::Track* shadowTrack() const { return m_shadowTrack; }
    void setShadowTrack(moviekit::Track* track);
    int shadowTrackId() const { return m_shadowTrackId; }
    void setShadowTrackId(int id);
    FWTMovieTrack* childTrack() const { return m_childTrack.get(); }
    void setChildTrack(std::shared_ptr<FWTMovieTrack> child);
    int childTrackId() const { return m_childTrackId; }
    void setChildTrackId(int id) { m_childTrackId = id; }
    bool sendingNotificationAndUpdateShadowTracksEnabeld() const { return m_sending; }
    void setSendingNotificationAndUpdateShadowTracksEnabeld(bool on) { m_sending = on; }

    // Seconds the track lasts: the longest of its media, its shadow track past its offset,
    // and its child.
    virtual double duration();

    // --- the stored dictionary ---
    QVariantMap trackUserDataDictionary();
    virtual void addTrackUserDataToDictionary(QVariantMap& dictionary, bool alowObjectIDs);
    virtual void setupWithUserDataDictionary(const QVariantMap& dictionary, moviekit::Movie* movie);

    // --- import and removal (results: 0 or an error code) ---
    int16_t importFromPath(const QString& path, bool withNewUndoPoint);
    int16_t importFromMovie(moviekit::Movie* movie, bool withNewUndoPoint);
    int16_t importFromTrack(moviekit::Track* source, bool withNewUndoPoint);
    virtual void postTrackImport() {}
    void removeTrackWithNewUndo(bool newUndo, bool sendingNotifications);
    virtual void removeTrackContent();
    virtual void disposeAll();
    virtual void cleanup();

    // --- saving and Save As ---
    virtual void prepareForSave() {}
    virtual void restoreAfterSave() {}
    virtual void willChangeQTMovie();
    virtual void didChangeQTMovie();
    void newQTMovieAfterSaveAsOperation(moviekit::Movie* movie);
    void updatePixelAspectRatio();

    // --- shadow tracks and shadow movies ---
    // The shadow track is the track's copy inside the project movie (at its offset, in its
    // role's layer and mode, cut at the last frame, repeated when it loops), so that the
    // project movie plays it with the frames. The shadow movie is a movie of the track's own
    // that plays by itself, follows the displayed frame and, for pictures, draws into the
    // shadow texture. Which roles get which is the role table's.
    virtual void updateShadows();
    // Rebuilds the shadow track (while sending is enabled) and posts "%@ edited".
    virtual void updateShadowTrack();
    void createShadowTrack();
    // Rebuilds the shadow movie (while sending is enabled).
    virtual void updateShadowMovie();
    virtual moviekit::Track* addShadowTrackToMovie(moviekit::Movie* movie, bool cropToMovieDuration, bool copyData,
                                                   int16_t qtLayer, bool setGraphicsMode, bool addOffset);
    void shadowTrackDispose();
    void shadowMovieDispose();
    void disposeShadows();
    moviekit::Movie* shadowMovie() const { return m_shadowMovie.get(); }
    // Takes the movie as the shadow movie (none drops it); a visual track's texture is made
    // ready and drawn by it. The previous shadow movie goes, its playback stopped first.
    void setShadowMovie(std::unique_ptr<moviekit::Movie> movie);
    // The picture the shadow movie draws into, named after the role; made on first use, and
    // only for pictures ('vide' and 'qtz ' tracks): null for the others.
    FWTMovieTexture* shadowDXTexture();
    void shadowDXTextureDispose();
    // Sets up a newly made shadow texture (a subclass hands on how it is drawn).
    virtual void shadowDXTextureCreated(FWTMovieTexture&) {}

    // --- shadow playback (main thread; a 0.01 s timer while it runs) ---
    void shadowMovieStartStop();
    void shadowMovieStart();
    void shadowMovieStop();
    void setShadowMovieShouldStop(bool stop) { m_shadowMovieShouldStop = stop; }
    bool shadowMovieShouldStop() const { return m_shadowMovieShouldStop; }
    // One tick of the timer.
    void shadowMovieTasking();
    bool shadowMovieStopTasking() const;
    virtual void shadowMovieGotoFrame(int frame);
    void shadowMovieGotoTime(double seconds);
    void shadowMovieGotoStart();
    void shadowMovieGotoEnd();
    void shadowMoviePreviousFrame();
    void shadowMovieNextFrame();
    // Lets the movie work: while it plays its time follows the playback clock and its sound
    // is fed to the audio output; a picture track's movie draws into the shadow texture.
    void shadowMovieQTMoviesTask(moviekit::Movie* movie);
    // Seconds of movie time (offset included) while playback runs, else 0.
    double shadowMovieTime() const;
    bool shadowMovieIsRunning() const { return m_shadowMovieTaskTimer != nullptr; }
    QSizeF shadowMovieSize() const;
    // The time line and the audio output of shadow playback; tests inject a stepped clock and
    // an output of their own. Empty restores the defaults (the monotonic clock; the output
    // the environment chooses).
    static void setShadowPlaybackTimeSource(std::function<int64_t()> source);
    static void setShadowAudioOutputMaker(std::function<std::unique_ptr<platform::AudioOutput>()> maker);

    // --- notifications (only while sending is enabled) ---
    void sendTrackEditedNotification();
    void sendTrackFinishedEditingNotification();
    void sendTrackImportedNotification();
    void sendTrackRemovedNotification();
    void sendTrackEnabledNotification();
    void sendTrackDisabledNotification();
    void sendTrackShadowMovieChangedNotification();
    void sendShadowMoviePlayheadPositionChangedNotification();
    // Answers the capture track's "edited" notification; nothing in the base.
    virtual void captureTrackEditedNotification() {}

    // --- snapshot undo ---
    bool providesUndoData() const { return true; }
    QString undoDictionaryString() const;
    void addUndoDataToDictionary(QVariantMap& undoData) override;
    void useUndoData(QVariantMap& undoData) override;
    void dismissUndoData(QVariantMap& undoData) override;
    void youDontExistYet() override;

protected:
    explicit FWTMovieTrack(moviekit::FourCC mediaType);
    void updateOffsetString();
    void updateMembersFromTrack();
    void postNotificationNamed(const QString& name);

    moviekit::FourCC m_mediaType = 0;

private:
    FWTMovie* m_stopMotionMovie = nullptr;
    uint32_t m_trackRole = 0;
    double m_offset = 0;
    QString m_offsetString = QStringLiteral("00:00:00:00");
    bool m_playbackEnabled = true;
    moviekit::Track* m_shadowTrack = nullptr;
    double m_shadowOffset = 0;
    bool m_shadowMovieIsOneFrameAhead = false;
    bool m_trackLoops = false;
    QString m_originalMediaFilePath;
    bool m_isOriginalDraxoMedia = false;
    moviekit::Movie* m_theMovie = nullptr;
    moviekit::Track* m_theTrack = nullptr;
    int m_layer = 0;
    int m_trackLayerType = 0;
    int m_trackId = 0;
    int m_shadowTrackId = 0;
    std::shared_ptr<FWTMovieTexture> m_shadowDXTexture;
    std::shared_ptr<FWTMovieTrack> m_childTrack;
    int m_childTrackId = 0;
    bool m_sending = true;

    // Snapshot undo: the key of the track's entry, and the last entry written with what it was
    // made from. An undo point taken with nothing of the track changed since the last one
    // shares that entry instead of holding a copy of its own.
    mutable QString m_undoDictionaryString;
    QVariantMap m_lastUndoEntry;
    QVariantMap m_lastUndoUserData;
    std::optional<moviekit::TrackEditState> m_lastUndoEditState;

    // The shadow movie and its playback.
    void releaseShadowMovie();
    std::unique_ptr<moviekit::Movie> m_shadowMovie;
    std::unique_ptr<QTimer> m_shadowMovieTaskTimer;
    std::unique_ptr<FWTShadowPlayback> m_shadowPlayback;
    std::optional<int64_t> m_theLastTimeLineUpdate; // nanoseconds of the playback time source
    double m_shadowMovieTime = 0;
    bool m_shadowMovieShouldStop = false;
};
