#pragma once
// The document's background-rendered preview movie: a flattened movie in a temporary file
// whose frames were rendered once through the "Preview" export setting at a size that fits
// the screen, kept in step with the project movie. It knows which frames are out of date
// (the dirty range, half-open, 0-based frame positions), re-renders only those on a thread of
// its own once the user pauses editing, splices the rendered segment in, and takes part in
// the movie's snapshot undo. Playback and the full-screen presentation play it (its
// playback half lives in DXPreviewMoviePlayback.cpp).
//
// Threads: everything but the render runs on the main thread. The render thread works on a
// detached clone of the project movie and touches this object only under the two locks; lock
// order is always the dirty-state lock before the preview-movie lock. Changes of the dirty
// range are announced on the main thread.
#include "FWTFullScreenWindow.h"
#include "FWTPlaybackParts.h"
#include "FWTPreviewPlayer.h"

#include "FWTMovie.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTPreviewMovieInterface.h"
#include "FWTUndoParticipant.h"

#include "AudioOutput.h"
#include "Movie.h"
#include "Observation.h"

#include <QDateTime>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The keys of the preview movie's entries in the movie's undo dictionary.
inline const QString DXPreviewMovieUndoStateKey = QStringLiteral("Preview Movie Undo State");
inline const QString DXPreviewMovieUndoIDKey = QStringLiteral("Preview Movie Undo ID");
inline const QString DXPreviewMovieIsDirtyKey = QStringLiteral("Preview Movie Is Dirty");
inline const QString DXPreviewMovieDirtyStartKey = QStringLiteral("Preview Movie Dirty Start");
inline const QString DXPreviewMovieDirtyEndKey = QStringLiteral("Preview Movie Dirty End");

// The user defaults that steer rendering and selection playback.
inline const QString DXPreviewStartRenderingAfterSecondsKey =
    QStringLiteral("Preview Movie Start Rendering After Seconds");
inline const QString DXPreviewStartRenderingMinFramesKey = QStringLiteral("Preview Movie Start Rendering Min Frames");
inline const QString DXPreviewRenderingInBackgroundKey = QStringLiteral("Preview Movie Rendering in Background");
inline const QString DXPreviewRenderingTimelapseMinIntervalKey =
    QStringLiteral("Preview Movie Rendering Timelapse Min Interval");
inline const QString DXPlaySelectionOnlyFallbackIntervalKey = QStringLiteral("Play Selection Only Fallback Interval");
// The document setting naming the export setting, and its default.
inline const QString DXPreviewSettingIDKey = QStringLiteral("PreviewSettingID");
inline const QString DXPreviewDefaultSettingID = QStringLiteral("com.draxo.Framewright.Preview.Default");

class DXPreviewMovie : public FWTPreviewMovieControllerInterface,
                       public FWTPreviewMovieInterface,
                       public FWTUndoParticipant {
    Q_OBJECT
    Q_INTERFACES(FWTPreviewMovieInterface)
    Q_PROPERTY(bool previewIsDirty READ previewIsDirty)
    Q_PROPERTY(int previewDirtyStart READ previewDirtyStart)
    Q_PROPERTY(int previewDirtyEnd READ previewDirtyEnd)
    Q_PROPERTY(bool isRenderingPreview READ isRenderingPreview)

public:
    enum RenderState { StateIdle = 1, StateRendering = 2, StateStopping = 3 };
    enum RenderCommand { CommandNone = 0, CommandBackground = 1, CommandOnDemand = 2, CommandCancel = 3 };
    // Codes a render ends with (besides the toolbox's own).
    enum RenderError : int16_t {
        NothingToRender = 9000,
        CreatePreviewFileFailed = 9001,
        SettingNotFound = 9002,
        ExportFailed = 9004,
        ComponentNotThreadSafe = -2098,
    };

    explicit DXPreviewMovie(QObject* parent = nullptr);
    ~DXPreviewMovie() override;

    // --- set-up ---
    void setWindowController(FWTMovieDocumentWindowController* windowController) override;
    FWTMovieDocumentWindowController* windowController() const { return m_windowController; }
    void setStopMotionMovie(FWTMovie* movie) override;
    FWTMovie* theStopMotionMovie() const { return m_movie; }
    // Stops everything: notifications, playback, timers, a running render (waited for).
    void cleanup();

    // --- edits (0-based positions) ---
    void insertPreviewSegmentStarting(int start, int duration) override;
    void removePreviewSegmentStarting(int start, int duration) override;
    void extendDirtySegmentStarting(int start, int duration) override;
    void movePreviewFramesStarting(int first, int last, int point) override;
    void dirtyAll() override;

    // --- dirty range ---
    bool previewIsDirty() const;
    int previewDirtyStart() const;
    int previewDirtyEnd() const;
    bool isPreviewDirtyAtFrame(int position) const;
    void setPreviewDirtyState(bool dirty);

    // --- render control ---
    int renderControlState() const { return m_state.load(); }
    int renderControlCommand() const { return m_command.load(); }
    bool isRenderingPreview() const override { return m_isRendering.load(); }
    void cancelRenderingAndFireStartRenderCommandWithDelay() override;
    void fireStartRenderingCommand();
    void renderControl();
    // Renders now and blocks until the render has ended.
    void forceRendering();
    // Starts an on-demand render with the progress sheet; false when nothing needs rendering.
    bool forceRenderingWithProgress();
    void waitUntilRenderingFinished() override;
    void killRenderPreviewMovieThread();
    QTimer* startRenderCommandTimer() const { return m_startTimer.get(); }
    QTimer* renderCommandTimer() const { return m_renderControlTimer.get(); }
    // The smallest interval of the time-lapses running in any document (infinite: none);
    // the program installs the capture area's answer.
    static void setRunningTimelapseIntervalProvider(std::function<double()> provider);

    // --- the preview movie and its file ---
    // Locks and unlocks the preview movie (any thread).
    void lockPreviewMovieOnThread() { m_previewMovieLock.lock(); }
    void unlockPreviewMovieOnThread() { m_previewMovieLock.unlock(); }
    // The preview movie; use it only while holding the lock.
    moviekit::Movie* previewMovie() const { return m_previewMovie.get(); }
    QString thePreviewTempFile() const;
    uint32_t previewMovieUndoID() const { return m_previewMovieUndoID.load(); }
    // The movie's frame size fitted into the screen's size.
    QSize getPreviewMovieSize() const;
    // The screen the preview size fits (the main screen by default; tests set one).
    static void setScreenSizeProvider(std::function<QSize()> provider);
    // A temporary path "<exchange folder>/.<base>_<pid>_<n>.mov.noindex"; empty without an
    // exchange folder. The process id keeps two running instances apart.
    static QString createTempFilePathForFileName(const QString& baseName);
    static int getUniqueNumber();
    // The folder temporary files go to (the application's exchange folder unless set).
    static void setTemporaryFolder(const QString& folder);
    static QString temporaryFolder();
    int16_t prepareRendering();
    // The render proper; the body of the render thread.
    void renderPreviewMovieOnThread();
    int16_t lastRenderResult() const { return m_lastRenderResult.load(); }
    // Whether the export goes on (false once cancelled); also the cancel check of the render.
    bool checkRenderThreadState();
    // Called on the render thread with each export progress (tests pause a render there).
    void setExportProgressHook(std::function<void(double)> hook) { m_exportProgressHook = std::move(hook); }

    // --- undo ---
    void addUndoDataToDictionary(QVariantMap& undoData) override;
    void useUndoData(QVariantMap& undoData) override;
    void dismissUndoData(QVariantMap& undoData) override;
    void youDontExistYet() override;

    // --- playback (DXPreviewMoviePlayback.cpp) ---
    bool isPreviewMovieRunning() const override { return m_isPreviewMovieRunning; }
    void setIsPreviewMovieRunning(bool running);
    Q_INVOKABLE void startStopPreviewMovie();
    void startPreviewMovie();
    void continueStartPreviewMovie();
    void stopPreviewMovie();
    void stopPreviewMovieNoUpdates();
    void previewMovieTasking();
    int getCurrentPlayBackFrame() const;
    // Builds the playback movie of the played range (1-based frames), 20 copies when looping,
    // with the document's sound beside it.
    moviekit::Movie* createThePlayBackMovieInLoopMode(bool loop, bool playSelectionOnly, int selectionStart,
                                                      int selectionEnd);
    moviekit::Movie* playBackMovie() const { return m_playBackMovie.get(); }
    moviekit::Movie* playBackSoundMovie() const { return m_playBackSoundMovie.get(); }
    int playBackOffset() const { return m_playBackOffset; }
    int playBackFrameDuration() const { return m_playBackFrameDuration; }
    int playBackStartTime() const { return m_playBackStartTime; }
    int playBackEndTime() const { return m_playBackEndTime; }
    // The playback rate as 16.16 fixed point, capped at the largest 32-bit value.
    static int32_t playbackRateForSpeed(float speed);
    // The played range (1-based, inclusive) of selection-only playback.
    static void selectionPlaybackRange(int selectionStart, int selectionEnd, int frameView, int frameCount,
                                       double frameRate, double fallbackInterval, int* start, int* end);
    FWTPreviewPlayer* player() const { return m_player.get(); }
    // The clock playback follows (nanoseconds) where no sound is heard; tests step one by hand.
    void setPlaybackClock(std::function<int64_t()> clock) { m_playbackClock = std::move(clock); }
    // Where playback's sound goes (null: the factory's choice).
    void setAudioOutputFactory(std::function<std::unique_ptr<platform::AudioOutput>()> factory) {
        m_audioOutputFactory = std::move(factory);
    }
    void waitForFinishRendering();
    void cancelCurrentAction();
    QTimer* waitForFinishRenderingTimer() const { return m_waitForFinishRenderingTimer.get(); }
    QTimer* movieTaskTimer() const { return m_movieTaskTimer.get(); }
    bool isPresentingFullScreen() const override { return m_presentMovieTaskTimer != nullptr; }
    void continuePresentMovieOnScreen();
    void presentMovieTask();
    QWidget* fullScreenWindow() const;
    FWTPreviewPlayer* presentationPlayer() const { return m_presentPlayer.get(); }

public slots:
    void presentMovieOnScreen(QObject* sender) override;
    void presentMovieStop(QObject* sender) override;

protected:
    // The seams of a render, replaced by tests that drive the render control alone.
    virtual int16_t prepareRenderingStep() { return prepareRendering(); }
    virtual void renderStep() { renderPreviewMovieOnThread(); }
    // Whether a progress sheet is shown (on-demand renders).
    virtual void openProgressSheet();
    virtual void closeProgressSheet();
    // Errors shown to the user (the window's sheet).
    virtual void presentError(int32_t code);
    // The end of every render, whatever its result: back to idle, waiters woken.
    void finishRender(int16_t code);

private:
    struct DirtyRange {
        bool dirty = false;
        int start = 0;
        int end = 0;
    };
    void announceDirtyRange();
    void announceDirtyRangeOnMainThread();
    void extendLocked(int start, int duration);
    void disposePreviewMovie();
    int16_t spliceRenderedSegment(const DirtyRange& range, const QString& renderPath);
    void dropPlayBackMovie();
    void setPlayBackMovie(std::unique_ptr<moviekit::Movie> movie);
    void stopPlaybackForCleanup();
    void startWaitTimer(const QByteArray& continuation);
    void tellWindowStarted();
    void tellWindowStopped();
    void endPresentationWindow();
    std::unique_ptr<moviekit::Movie> makeSoundMovie() const;
    std::unique_ptr<platform::AudioOutput> makeAudioOutput() const;
    void startRenderThread();
    void joinFinishedRenderThread();
    int16_t createPreviewMovieFile(int width, int height, int frameRate, int frameCount);
    void previewSettingDidChange(QObject* sender);
    void trackChangedNotification(QObject* sender);
    void registerForNotifications();
    void unregisterForNotifications();

    QPointer<FWTMovieDocumentWindowController> m_windowController;
    QPointer<FWTMovie> m_movie;
    bool m_observing = false;

    // Guarded by m_previewMovieLock.
    mutable std::recursive_mutex m_previewMovieLock;
    std::unique_ptr<moviekit::Movie> m_previewMovie;
    QString m_previewTempFile;
    DirtyRange m_dirty;
    std::map<uint64_t, moviekit::MovieEditState> m_editStates;
    uint64_t m_nextEditStateKey = 1;

    // Decides between an arriving edit and a finishing render.
    std::mutex m_dirtyStateLock;
    std::atomic<int> m_state{StateIdle};
    std::atomic<int> m_command{CommandNone};
    std::atomic<bool> m_isRendering{false};
    std::atomic<uint32_t> m_previewMovieUndoID{0};
    std::atomic<int16_t> m_lastRenderResult{0};
    std::atomic<bool> m_announcePending{false};

    // The render thread and what it works on.
    std::thread m_renderThread;
    std::atomic<bool> m_renderRunning{false};
    std::mutex m_renderEndMutex;
    std::condition_variable m_renderEnded;
    std::unique_ptr<moviekit::Movie> m_masterMovieCopy;
    QSize m_renderSize;
    int m_renderFrameRate = 0;
    int m_renderFrameCount = 0;
    QString m_renderSettingID;
    QString m_renderSettingsPath;
    std::function<void(double)> m_exportProgressHook;

    std::unique_ptr<QTimer> m_renderControlTimer;
    std::unique_ptr<QTimer> m_startTimer;
    bool m_isProgressSheetOpen = false;

    // Playback and presentation.
    bool m_isPreviewMovieRunning = false;
    std::unique_ptr<moviekit::Movie> m_playBackMovie;
    std::unique_ptr<moviekit::Movie> m_playBackSoundMovie;
    std::unique_ptr<FWTPreviewPlayer> m_player;
    std::function<int64_t()> m_playbackClock;
    std::function<std::unique_ptr<platform::AudioOutput>()> m_audioOutputFactory;
    int m_playBackOffset = 0;
    int m_playBackFrameDuration = 0;
    int m_playBackStartTime = 0;
    int m_playBackEndTime = 0;
    int64_t m_lastTimelineUpdateNanos = 0;
    std::unique_ptr<QTimer> m_movieTaskTimer;
    std::unique_ptr<QTimer> m_waitForFinishRenderingTimer;
    QByteArray m_waitContinuation;
    // A presentation plays a snapshot of the preview movie, so no lock is held while it runs.
    std::unique_ptr<QTimer> m_presentMovieTaskTimer;
    std::unique_ptr<moviekit::Movie> m_presentedMovie;
    std::unique_ptr<moviekit::Movie> m_presentedSoundMovie;
    std::unique_ptr<FWTPreviewPlayer> m_presentPlayer;
    std::unique_ptr<FWTFullScreenWindow> m_fullScreenWindow;
    bool m_cleanedUp = false;
};
