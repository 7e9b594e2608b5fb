#pragma once
// The model of one document: a stop-motion movie over one project movie file. It knows the
// frame size, frame rate, pixel aspect ratio and start time code (from a movie preset), the
// frame count, the cut point where the next frame goes, the displayed frame (the frame view)
// and the selection; it holds the preset in use, the settings dictionary the project file
// stores and the markers; it owns the tracks. It creates, opens and saves the project file,
// takes part in snapshot undo, and is where a captured picture enters the movie.
//
// Time units: every frame lasts FWTFrameDuration (100) units and the project movie's time scale
// is frame rate × 100, so frame n (from 1) plays from FWTFrameTime(n − 1) = (n − 1) × 100. Frame
// view and cut point run from 0 (before the first frame) to the frame count.
//
// Main thread only. Observers learn of changes through the observable keys below and the
// track notifications.
#include "FWTMovieTrackEditState.h"
#include "FWTPreviewMovieInterface.h"
#include "FWTUndoParticipant.h"
#include "TimeCodeTime.h"

#include "FourCC.h"
#include "Image.h"
#include "Matrix.h"
#include "MovieTypes.h"
#include "Object.h"
#include "Observation.h"
#include "UndoManager.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace moviekit {
class Movie;
class Track;
} // namespace moviekit
namespace platform {
class UndoManager;
}
class FWTCaptureTrack;
class FWTMovieTexture;
class FWTMovieTrack;
class QTimer;
class FWTMoviePreset;
class FWTMovieWindowDelegate;

class FWTMovie : public platform::Object, public FWTUndoParticipant {
    Q_OBJECT
    Q_PROPERTY(int frameView READ frameView WRITE setFrameView)
    Q_PROPERTY(int cutPoint READ cutPoint WRITE setCutPoint)
    Q_PROPERTY(unsigned frameCount READ frameCount WRITE setFrameCount)
    Q_PROPERTY(int selectionStart READ selectionStart WRITE setSelectionStart)
    Q_PROPERTY(int selectionEnd READ selectionEnd WRITE setSelectionEnd)
    Q_PROPERTY(int selectionDuration READ selectionDuration)
    Q_PROPERTY(bool hasSelection READ hasSelection)
    Q_PROPERTY(bool isMovieAtStart READ isMovieAtStart)
    Q_PROPERTY(bool isMovieAtEnd READ isMovieAtEnd)
    Q_PROPERTY(unsigned movieWidth READ movieWidth WRITE setMovieWidth)
    Q_PROPERTY(unsigned movieHeight READ movieHeight WRITE setMovieHeight)
    Q_PROPERTY(unsigned movieFrameRate READ movieFrameRate WRITE setMovieFrameRate)
    Q_PROPERTY(double moviePixelAspectRatio READ moviePixelAspectRatio WRITE setMoviePixelAspectRatio)
    Q_PROPERTY(int movieStartTimeCodeInFrames READ movieStartTimeCodeInFrames WRITE setMovieStartTimeCodeInFrames)
    Q_PROPERTY(unsigned movieStartTimeCode READ movieStartTimeCodeWord)
    Q_PROPERTY(bool isTimeUnitFrames READ isTimeUnitFrames WRITE setIsTimeUnitFrames)
    Q_PROPERTY(bool hasStopMotionMovieFrames READ hasStopMotionMovieFrames WRITE setHasStopMotionMovieFrames)
    Q_PROPERTY(bool hasSoundTrack READ hasSoundTrack WRITE setHasSoundTrack)
    Q_PROPERTY(bool hasCueVideoTrack READ hasCueVideoTrack WRITE setHasCueVideoTrack)
    Q_PROPERTY(bool hasBackgroundTracks READ hasBackgroundTracks WRITE setHasBackgroundTracks)
    Q_PROPERTY(bool hasForegroundTracks READ hasForegroundTracks WRITE setHasForegroundTracks)
    Q_PROPERTY(bool playBackLoopMode READ playBackLoopMode WRITE setPlayBackLoopMode)
    Q_PROPERTY(bool playBackSelectionOnly READ playBackSelectionOnly WRITE setPlayBackSelectionOnly)
    Q_PROPERTY(bool playbackPlaysSoundtrack READ playbackPlaysSoundtrack WRITE setPlaybackPlaysSoundtrack)
    Q_PROPERTY(float playBackSpeed READ playBackSpeed WRITE setPlayBackSpeed)
    Q_PROPERTY(QObject* theDXPreviewMovie READ theDXPreviewMovie WRITE setTheDXPreviewMovie)
    Q_CLASSINFO("dependentKeys:isMovieAtStart", "frameCount,frameView")
    Q_CLASSINFO("dependentKeys:isMovieAtEnd", "frameCount,frameView")
    Q_CLASSINFO("dependentKeys:selectionDuration", "selectionStart,selectionEnd")
    Q_CLASSINFO("dependentKeys:hasSelection", "selectionStart,selectionEnd")

public:
    using TrackPtr = std::shared_ptr<FWTMovieTrack>;
    using TrackArray = std::vector<TrackPtr>;
    // The capture effect chain: the picture filtered, or a null image to keep it unfiltered.
    using CaptureFilter = std::function<imaging::Image(const imaging::Image&)>;

    explicit FWTMovie(QObject* parent = nullptr);
    ~FWTMovie() override;

    // --- document wiring ---
    FWTMovieWindowDelegate* windowController() const { return m_windowController; }
    // A different controller stops the movies-task timer; a new one starts it again.
    void setWindowController(FWTMovieWindowDelegate* controller);
    platform::UndoManager* undoManager() const { return m_undoManager; }
    // The document's undo manager; without one no undo steps are made.
    void setUndoManager(platform::UndoManager* manager) { m_undoManager = manager; }
    // The marker controller of the document window, a participant of snapshot undo.
    void setMarkerController(QObject* controller);
    QObject* markerController() const { return m_markerController; }
    // The preview movie of the document window (the playback renderer), a participant of
    // snapshot undo; it belongs to the timeline.
    void setTheDXPreviewMovie(QObject* previewMovie);
    QObject* theDXPreviewMovie() const { return m_previewMovie; }
    // The preview movie's editing interface; null while none is attached (or it has none).
    FWTPreviewMovieInterface* previewMovie() const;
    // The capture effect chain of the window's capture source.
    void setCaptureFilter(CaptureFilter filter) { m_captureFilter = std::move(filter); }
    const CaptureFilter& captureFilter() const { return m_captureFilter; }
    bool isInitFinished() const { return m_initFinished; }
    moviekit::Movie* theMovie() const { return m_theMovie.get(); }
    void windowWillClose();
    void closeDocument();

    // --- frame geometry and settings ---
    unsigned movieWidth() const { return m_movieWidth; }
    void setMovieWidth(unsigned width);
    unsigned movieHeight() const { return m_movieHeight; }
    void setMovieHeight(unsigned height);
    unsigned movieFrameRate() const { return m_movieFrameRate; }
    // Refuses 0 with a log line; the rate stays.
    void setMovieFrameRate(unsigned rate);
    QSizeF movieSize() const { return QSizeF(m_movieWidth, m_movieHeight); }
    unsigned movieViewWidth() const;
    QSizeF movieViewSize() const { return QSizeF(movieViewWidth(), m_movieHeight); }
    QRectF movieViewRect() const { return QRectF(QPointF(0, 0), movieViewSize()); }
    QRectF getMovieNSRect() const { return QRectF(0, 0, m_movieWidth, m_movieHeight); }
    double moviePixelAspectRatio() const { return m_moviePixelAspectRatio; }
    void setMoviePixelAspectRatio(double ratio);
    TimeCodeTime movieStartTimeCode() const { return m_movieStartTimeCode; }
    unsigned movieStartTimeCodeWord() const { return m_movieStartTimeCode.word(); }
    int movieStartTimeCodeInFrames() const { return m_movieStartTimeCodeInFrames; }
    void setMovieStartTimeCodeInFrames(int frames);
    bool isTimeUnitFrames() const { return m_isTimeUnitFrames; }
    void setIsTimeUnitFrames(bool frames);
    std::shared_ptr<FWTMoviePreset> usedMoviePreset() const { return m_usedMoviePreset; }
    void setUsedMoviePreset(std::shared_ptr<FWTMoviePreset> preset);
    QVariantMap& movieStateSettingsDict() { return m_movieStateSettingsDict; }
    void setMovieStateSettingsDict(const QVariantMap& dict) { m_movieStateSettingsDict = dict; }

    // --- frames, position, selection ---
    moviekit::Track* videoTrack();
    int qtDuration();
    unsigned frameCount() const { return m_frameCount; }
    void setFrameCount(unsigned count);
    void updateHasStopMotionMovieFrames();
    bool hasStopMotionMovieFrames() const { return m_hasStopMotionMovieFrames; }
    void setHasStopMotionMovieFrames(bool has);
    int getTotalFrameCount() const;
    int movieFrame() const;
    int cutPoint() const { return m_cutPoint; }
    void setCutPoint(int cutPoint);
    int frameView() const { return m_frameView; }
    void setFrameView(int frame);
    void gotoFrame(int frame, bool editSelection);
    void gotoNextFrame(bool oneSecond, bool editSelection);
    void gotoPreviousFrame(bool oneSecond, bool editSelection);
    void movieGotoFrame(int frame);
    void gotoTimeOfMovie(const moviekit::Movie* movie);
    void gotoMovieTime() { gotoTimeOfMovie(m_theMovie.get()); }
    bool isMovieAtStart() const;
    bool isMovieAtEnd() const;
    int selectionStart() const { return m_selectionStart; }
    void setSelectionStart(int start);
    int selectionEnd() const { return m_selectionEnd; }
    void setSelectionEnd(int end);
    int selectionDuration() const;
    bool hasSelection() const { return selectionDuration() > 0; }
    void selectAll();
    void deselect();
    void modifySelection(int frame, bool addSelection);

    // --- the capture entry ---
    // Scales and crops the picture to the movie frame and inserts it count times at the cut
    // point through the capture track; on success the new frames are selected. Answers the
    // capture track's code.
    int32_t insertFrame(const imaging::Image& image, double aspectRatio, unsigned frameCount, bool applyFilters);
    void advanceMovieCutPointforFrameCount(unsigned count);
    static imaging::Image unifyOriginOfImage(const imaging::Image& image);

    // --- markers storage ---
    void initMarkerDictionary();
    const QVariantMap& markers() const { return m_markers; }
    void setMarkers(const QVariantMap& markers);
    QVariantList markersArray() const;
    void setMarkersArray(const QVariantList& markers);
    void sortMarkers();
    QVariantMap markerForFrameAtIndex(int frame) const;
    static QColor markerColorForIndex(int index);

    // --- playback settings ---
    float playBackSpeed() const { return m_playBackSpeed; }
    void setPlayBackSpeed(float speed) { setKeyValue(QStringLiteral("playBackSpeed"), m_playBackSpeed, speed); }
    bool playBackLoopMode() const { return m_playBackLoopMode; }
    void setPlayBackLoopMode(bool on);
    bool playBackSelectionOnly() const { return m_playBackSelectionOnly; }
    void setPlayBackSelectionOnly(bool on);
    bool playbackPlaysSoundtrack() const { return m_playbackPlaysSoundtrack; }
    void setPlaybackPlaysSoundtrack(bool on);
    int autosaveFramesCount() const { return m_autosaveFramesCount; }

    // --- the project file (results: 0 or an error code) ---
    int16_t createQTMovieWithSettings(std::shared_ptr<FWTMoviePreset> preset, const QString& path,
                                      bool extensionHidden);
    int16_t openDocumentAtFilePath(const QString& path);
    int16_t openMovieFileAtPath(const QString& path);
    int16_t readUserDataFromMovie();
    int16_t tryToReadOldUserData();
    static int32_t getUserDataIntForKeyWithIntelBugFix(moviekit::FourCC key, const moviekit::Movie* movie);
    static float getUserDataFloatForKeyWithIntelBugFix(moviekit::FourCC key, const moviekit::Movie* movie);
    void checkForFallBacks();
    void storeUserDataIntoMovie();
    void prepareMovieForSaveOperation(bool withUserData);
    void restoreMovieAfterSaveOperation();
    void saveCurrentMovieState();
    void neutralizeMovieState();
    void restoreMovieState();
    int16_t updateMovieStorage();
    int16_t saveMovieFileAtPath(const QString& path, const QVariantMap& fileAttributes = {});
    int16_t closeMovieFile();
    int16_t deleteMovieFile(const QString& moviePath, bool usesHardLink, const QString& preservedPath);
    // The name of the movie file; empty with a hard link or without an open file.
    QString movieFileName() const;
    // The path the movie file is reached through (the hidden link of a new project).
    QString movieFilePath() const { return m_movieFilePath; }
    QString preservedOriginalFileName() const { return m_preservedOriginalFileName; }
    bool hasMovieStorage() const;
    bool hasMovieChanged() const;
    bool createdMovie() const { return m_createdMovie; }
    bool usesHardLink() const { return m_usesHardLink; }
    bool deleteProjectFileOnClose() const { return m_deleteProjectFileOnClose; }
    // Values of the older layout meant for the window's panels ('DXpo', 'DXbr', 'DXbm', 'DXoc',
    // 'DXom', 'DXti' by their four-character names); kept until the window takes them.
    QVariantMap takeOldLayoutPanelValues();

    // --- snapshot undo ---
    void createNewUndoPoint();
    void undoWithUndoState(const std::shared_ptr<FWTMovieTrackEditState>& state);
    std::vector<FWTMovieTrackEditState::Participant> buildObjectsToUndoArray();
    void addUndoDataToDictionary(QVariantMap& undoData) override;
    void useUndoData(QVariantMap& undoData) override;
    void dismissUndoData(QVariantMap&) override {}
    void youDontExistYet() override;

    // --- the track registry ---
    const TrackArray& trackArray() const { return m_trackArray; }
    const TrackArray& trashTrackArray() const { return m_trashTrackArray; }
    FWTMovieTrack* createTrackForRole(uint32_t role, moviekit::FourCC mediaType, bool isTrackActiv);
    // The capture track; made (role 1, 'vide', active) when there is none but a project movie.
    FWTCaptureTrack* theCaptureTrack();
    void setTheCaptureTrack(FWTCaptureTrack* track) { m_captureTrack = track; }
    std::vector<FWTMovieTrack*> tracksForRole(uint32_t role) const;
    std::vector<FWTMovieTrack*> tracksWithMediaType(moviekit::FourCC mediaType) const;
    FWTMovieTrack* firstTrackForRole(uint32_t role) const;
    FWTMovieTrack* trackForRoleCueVideoTrack() const { return firstTrackForRole(4); }
    FWTMovieTrack* getTrackForQTTrackID(int trackId) const;
    // The track object (active or in the trash) with that identity, or null.
    TrackPtr trackForIdentity(quintptr identity) const;
    bool moveTrackObjectToTrash(FWTMovieTrack* track);
    bool reactivateTrackObjectFromTrash(FWTMovieTrack* track);
    bool isTrackObjectInTrash(const FWTMovieTrack* track) const;
    void disposeTrack(FWTMovieTrack* track);
    void updateTrackArray();
    void releaseTrackArray();
    void releaseTrashTrackArray();
    bool hasSoundTrack() const { return m_hasSoundTrack; }
    void setHasSoundTrack(bool has);
    void updateHasSoundTrack();
    bool hasCueVideoTrack() const { return m_hasCueVideoTrack; }
    void setHasCueVideoTrack(bool has);
    void updateHasCueVideoTrack();

    // --- media import and the background and foreground choice ---
    int16_t importMediaFromFilePath(const QString& path, uint32_t role, int trackLayerType, bool isOriginalDraxoMedia,
                                    bool withNewUndoPoint);
    int16_t importMediaFromFilePath(const QString& path, int trackLayerType, bool isOriginalDraxoMedia,
                                    bool withNewUndoPoint) {
        return importMediaFromFilePath(path, 2, trackLayerType, isOriginalDraxoMedia, withNewUndoPoint);
    }
    // 0 background, 1 foreground.
    FWTMovieTrack* getFirstTrackInLayerOrder(int order) const;
    bool hasTracksInLayerOrder(int order) const { return getFirstTrackInLayerOrder(order) != nullptr; }
    void updateBackgroundForegroundTracksMovies();
    FWTMovieTrack* selectedBackgroundTrack() const { return m_selectedBackgroundTrack.get(); }
    FWTMovieTrack* selectedForegroundTrack() const { return m_selectedForegroundTrack.get(); }
    bool hasBackgroundTracks() const { return m_hasBackgroundTracks; }
    void setHasBackgroundTracks(bool has) {
        setKeyValue(QStringLiteral("hasBackgroundTracks"), m_hasBackgroundTracks, has);
    }
    bool hasForegroundTracks() const { return m_hasForegroundTracks; }
    void setHasForegroundTracks(bool has) {
        setKeyValue(QStringLiteral("hasForegroundTracks"), m_hasForegroundTracks, has);
    }
    // An independent copy of the project movie (same track IDs) for playback and rendering.
    std::unique_ptr<moviekit::Movie> createCloneMovie() const;

    // --- composite movies, textures and display ---
    // A new movie holding the shadow tracks of every enabled media picture track that lies
    // behind (order 0) or in front of (order 1) the frames, set one frame after the project
    // movie's time; none without such a track.
    std::unique_ptr<moviekit::Movie> createNewTracksMovie(int order);
    moviekit::Movie* backgroundTracksMovie() const { return m_backgroundTracksMovie.get(); }
    moviekit::Movie* foregroundTracksMovie() const { return m_foregroundTracksMovie.get(); }
    void setBackgroundTracksMovie(std::unique_ptr<moviekit::Movie> movie);
    void setForegroundTracksMovie(std::unique_ptr<moviekit::Movie> movie);
    // The pictures the compositor draws: the project movie's frame and the two composites.
    // The texture object exists from the first call, its storage once there is a movie; a
    // failed creation is logged and tried again on the next call.
    FWTMovieTexture* movieDXTexture();
    FWTMovieTexture* backgroundTracksDXTexture();
    FWTMovieTexture* foregroundTracksDXTexture();
    void setMovieDXTexture(std::shared_ptr<FWTMovieTexture> texture) { m_movieDXTexture = std::move(texture); }
    void setBackgroundTracksDXTexture(std::shared_ptr<FWTMovieTexture> texture);
    void setForegroundTracksDXTexture(std::shared_ptr<FWTMovieTexture> texture);
    std::shared_ptr<FWTMovieTexture> checkTexture(std::shared_ptr<FWTMovieTexture> texture, moviekit::Movie* movie,
                                                  const QString& textureName);
    // The rotoscope track's shadow texture; null without a rotoscope track.
    FWTMovieTexture* cueVideoDXTexture() const;
    // Playback shows its own movie in the movie texture, and takes it away again.
    void setMovieToCompositor(moviekit::Movie* movie, bool activateMovie);
    void removeMovieFromCompositor(moviekit::Movie* movie);
    void clearMovieTextureBuffer();
    // Sets the needs-update flags given and asks for updateMovieDisplay on a later turn of
    // the main loop, without waiting; several requests make one redraw per movie.
    void requestMovieDisplayUpdate(bool movie, bool background, bool foreground);
    // Draws the flagged movies whose textures are ready; a flag whose texture is not ready
    // stays set for the next tick.
    void updateMovieDisplay();
    // The 0.1 s tick while a window controller is attached.
    void moviesTaskTimerFired(QTimer* timer);
    QTimer* moviesTaskTimer() const { return m_moviesTaskTimer.get(); }
    bool movieNeedsUpdate() const { return m_movieNeedsUpdate; }
    bool backgroundNeedsUpdate() const { return m_backgroundNeedsUpdate; }
    bool foregroundNeedsUpdate() const { return m_foregroundNeedsUpdate; }
    void clearNeedsUpdateFlags() { m_movieNeedsUpdate = m_backgroundNeedsUpdate = m_foregroundNeedsUpdate = false; }
    // Adds the shadow of every enabled sound track to a movie (playback and export copies).
    void addSoundTracksToMovie(moviekit::Movie* movie);

private:
    void clampCutPointAndFrameView(int* cut, int* view) const;
    void captureTrackFinishedEditing(QObject* sender);
    void trackRemoved();
    void trackImportedNotification();
    void trackEditedNotifcation(QObject* sender);
    void structuralTrackChange();
    void registerForNotifications();
    void setTracksMovie(int order, std::unique_ptr<moviekit::Movie> movie);
    void detachTexturesForWindowClose();
    void releaseDisplayForClose();
    void movieTextureFollowsProjectMovie();
    void beginProgress(const QString& titleKey);
    void endProgress(int operation);
    void failOpen();
    int16_t removeWithRetries(const QString& path, const char* operation);
    int16_t deleteMovieFileWithRetries(const QString& path, const char* operation);
    moviekit::Track* trackOfMovieForId(int id) const;
    QString userFacingFilePath() const;

    FWTMovieWindowDelegate* m_windowController = nullptr;
    QPointer<platform::UndoManager> m_undoManager;
    QPointer<QObject> m_markerController;
    QPointer<QObject> m_previewMovie;
    CaptureFilter m_captureFilter;
    bool m_displayUpdatePending = false;

    bool m_initFinished = false;
    bool m_deleteProjectFileOnClose = false;
    bool m_createdMovie = false;
    bool m_usesHardLink = false;
    QString m_preservedOriginalFileName;
    QString m_movieFilePath;
    std::unique_ptr<moviekit::Movie> m_theMovie;
    std::unique_ptr<moviekit::Movie> m_backgroundTracksMovie;
    std::unique_ptr<moviekit::Movie> m_foregroundTracksMovie;
    // After the movies: a texture may hold a drawing movie until it is destroyed.
    std::shared_ptr<FWTMovieTexture> m_movieDXTexture;
    std::shared_ptr<FWTMovieTexture> m_backgroundTracksDXTexture;
    std::shared_ptr<FWTMovieTexture> m_foregroundTracksDXTexture;

    TrackArray m_trackArray;
    TrackArray m_trashTrackArray;
    FWTCaptureTrack* m_captureTrack = nullptr;
    TrackPtr m_selectedBackgroundTrack;
    TrackPtr m_selectedForegroundTrack;
    // Stored track dictionaries of roles no class of this build makes: kept and written back
    // unchanged, so a save loses nothing of them.
    QVariantList m_unclaimedTrackDictionaries;
    QVariantMap m_oldLayoutPanelValues;

    unsigned m_movieWidth = 0;
    unsigned m_movieHeight = 0;
    unsigned m_movieFrameRate = 0;
    double m_moviePixelAspectRatio = 0;
    std::shared_ptr<FWTMoviePreset> m_usedMoviePreset;
    TimeCodeTime m_movieStartTimeCode;
    int m_movieStartTimeCodeInFrames = 0;
    bool m_isTimeUnitFrames = false;
    QVariantMap m_movieStateSettingsDict;

    int m_cutPoint = 0;
    int m_frameView = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    unsigned m_frameCount = 0;
    bool m_hasStopMotionMovieFrames = false;
    bool m_hasSoundTrack = false;
    bool m_hasCueVideoTrack = false;
    bool m_hasBackgroundTracks = false;
    bool m_hasForegroundTracks = false;

    // Display state kept around a save.
    moviekit::TimeValue m_oldTime = 0;
    moviekit::Matrix m_oldMovieMatrix;
    bool m_oldStateValid = false;

    float m_playBackSpeed = 1.0f;
    bool m_playBackLoopMode = false;
    bool m_playBackSelectionOnly = false;
    bool m_playbackPlaysSoundtrack = false;
    QVariantMap m_markers;
    int m_autosaveFramesCount = 0;
    bool m_movieNeedsUpdate = false;
    bool m_backgroundNeedsUpdate = false;
    bool m_foregroundNeedsUpdate = false;
    std::unique_ptr<QTimer> m_moviesTaskTimer;
};

// The preset in use travels in undo steps as the object itself.
Q_DECLARE_METATYPE(std::shared_ptr<FWTMoviePreset>)
