#pragma once
// The base of the visual tracks (capture, cue video, image and composition tracks). It keeps
// small pictures of the track's frames for the timeline: an image store, an index table from
// thumbnail index to stored image, a queue of requests, and one background thread per track
// that renders the requested thumbnails from its own single-track copy of the project movie,
// announces each one on the main thread and stays idle while the preview movie plays.
//
// Thumbnail index i (from 0) shows movie time (i × 100) ÷ thumbnailsFramerateFactor; with a
// factor of 1, index i is frame i + 1. Every operation here runs on the main thread; the
// editing code keeps the table in step with each frame edit.
#include "FWTMovieTrack.h"
#include "FWTThumbnailRenderThread.h"

#include "Observation.h"

#include <QPointer>
#include <QSizeF>

#include <memory>

class DXImage;

// Posted on the main thread for each rendered thumbnail; object: the track.
inline const QString FWTThumbnailRenderedNotification = QStringLiteral("FWTThumbnailRenderedNotification");
// User-info key: the movie frame (from 0) whose thumbnail arrived.
inline const QString FWTThumbnailIndex = QStringLiteral("FWTThumbnailIndex");
// The user default read once when a track is made: whether thumbnails are rendered at all.
inline const QString FWTDisplayThumbnailsDefaultKey = QStringLiteral("Display Thumbnails");

class FWTVideoTrack : public FWTMovieTrack {
    Q_OBJECT
public:
    ~FWTVideoTrack() override;

    // Thumbnails per movie frame.
    virtual int thumbnailsFramerateFactor() const { return 1; }
    // The movie rectangle fitted into 96 × 96 (not rounded); empty without a movie.
    QSizeF thumbnailPixelSize() const;
    // The number of thumbnail indexes the track has: factor × (track duration ÷ 100).
    int thumbnailCount() const;

    // --- thumbnails for the timeline ---
    // The thumbnail of `frame` (from 1: index frame − 1, whatever the factor), or null; a
    // missing one is scheduled when asked.
    virtual std::shared_ptr<DXImage> thumbnailAtFrame(int frame, bool renderIfMissing);
    // The thumbnail at `seconds` from the track's start: index factor × frame rate × seconds.
    virtual std::shared_ptr<DXImage> thumbnailAtTime(double seconds, bool renderIfMissing);
    // Both end here. An index beyond the table but inside the track extends the table with
    // missing entries (only that index is scheduled); beyond the track nothing happens.
    std::shared_ptr<DXImage> _thumbnailAtFrame(int index, bool scheduleWhenMissing);
    // A drawing pass brackets its requests with these, so that the thumbnails on screen are
    // rendered before all others.
    void beginGrouping();
    void endGrouping();

    // --- keeping the table in step (thumbnail indexes from 0) ---
    // After opening a project: every index missing and scheduled.
    void initThumbnails();
    // The frames changed in place (reversed): schedules them again.
    virtual void createThumbnailsStarting(int start, int duration);
    // Room for `duration` frames of thumbnails at `start` (frames inserted there).
    virtual void insertThumbnailsStarting(int start, int duration);
    // Thumbnails of frames [start, start + duration) go.
    virtual void removeThumbnailsStarting(int start, int duration);
    // Frames first … last (from 1) moved, or copied, to position `point` (0 … frame count).
    virtual void moveThumbnailsStarting(int first, int last, int point, bool duplicating);

    // --- thread control ---
    // Sets the render thread's command; with `wait` it waits up to timeoutSeconds for the
    // thread to take it.
    void doThreadCommand(int command, bool wait, float timeoutSeconds);
    // The render thread (tests and diagnostics).
    FWTThumbnailRenderThread* thumbnailRenderThread() const { return m_renderThread.get(); }

    // --- overrides ---
    void setTheStopMotionMovie(FWTMovie* movie) override;
    void removeTrackContent() override;
    void willChangeQTMovie() override;
    void didChangeQTMovie() override;
    // Ends and joins the render thread, then the base behaviour.
    void cleanup() override;
    void addUndoDataToDictionary(QVariantMap& undoData) override;
    void useUndoData(QVariantMap& undoData) override;

    QString thumbnailIndexTableUndoKey() const;
    QString thumbnailsToCreateUndoKey() const;

protected:
    explicit FWTVideoTrack(moviekit::FourCC mediaType);

private:
    static FWTThumbnailRenderThread::Host hostFor(FWTVideoTrack* track);
    // Main thread, at the render thread's request: the single-track copy of the project movie.
    void createCloneMasterMovie();

    std::unique_ptr<FWTThumbnailRenderThread> m_renderThread;
    platform::Observation m_previewMovieRunning;
    // The two undo keys, made once per track ID: every undo point holds them.
    mutable long m_undoKeysTrackId = -1;
    mutable QString m_thumbnailIndexTableUndoKey;
    mutable QString m_thumbnailsToCreateUndoKey;
    void updateUndoKeys() const;
};
