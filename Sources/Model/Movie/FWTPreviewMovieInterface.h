#pragma once
// What the movie model asks of the document's background-rendered preview movie (the
// timeline's playback movie). The preview movie itself belongs to the timeline; it is a
// QObject that implements this interface, and the model reaches it through
// FWTMovie::previewMovie(), which answers null while no preview movie is attached.
//
// Frame indexes are 0-based and every frame is 100 time units long, as in the project movie.
#include <QObject>
#include <QtPlugin>

class FWTPreviewMovieInterface {
public:
    virtual ~FWTPreviewMovieInterface() = default;

    // Frames were inserted at `start`: the dirty range widens over them and the preview
    // movie gets an empty segment of that many frames there.
    virtual void insertPreviewSegmentStarting(int start, int duration) = 0;
    // Frames [start, start + duration) were deleted: the dirty range shifts or shrinks and
    // the same segment leaves the preview movie.
    virtual void removePreviewSegmentStarting(int start, int duration) = 0;
    // Frames [start, start + duration) changed in place: the dirty range grows over them.
    virtual void extendDirtySegmentStarting(int start, int duration) = 0;
    // Frames first … last (numbered from 1) moved to position `point`: both ranges are dirty.
    virtual void movePreviewFramesStarting(int first, int last, int point) = 0;
    // True while the preview movie plays: the model then leaves the project movie's position
    // alone and the thumbnail threads take no new requests.
    virtual bool isPreviewMovieRunning() const = 0;
};

#define FWTPreviewMovieInterface_iid "org.framewright.FWTPreviewMovieInterface"
Q_DECLARE_INTERFACE(FWTPreviewMovieInterface, FWTPreviewMovieInterface_iid)
