#pragma once
// What the capture-source controller needs of its document window: the movie, the window
// for sheets, the document's free space, whether the preview movie plays and the window's
// time-lapse controller. The document window controller implements it; tests hand in a
// small fake.
#include <QString>

class FWTMovie;
class FWTTimelapseController;
class QWidget;

class FWTCaptureSourceHost {
public:
    virtual ~FWTCaptureSourceHost();

    virtual FWTMovie* theStopMotionMovie() const = 0;
    virtual QWidget* window() const = 0;
    // Free space on the volume of the document's file, in MiB; 2147483647 without a file.
    virtual qint64 freeDiskSpace() const = 0;
    // The folder whose volume freeDiskSpace() measures (empty without a file).
    virtual QString documentFolder() const = 0;
    virtual bool isPreviewMovieRunning() const = 0;
    // The window's time-lapse controller, once its panel has made it; may be null.
    virtual FWTTimelapseController* timelapseController() const = 0;
};
