#pragma once
// What the document window calls on the timeline side: the timeline and track-label views,
// the transport bar, the background-rendered preview movie, the cue-video window and the
// soundtrack panel. Those classes implement these interfaces; the window gets them from the
// factories of FWTDocumentWindowParts.h.
#include "FWTStateArchiving.h"
#include "FWTViewController.h"

#include "ActionChain.h"
#include "Object.h"

class FWTMovie;
class QKeyEvent;
namespace platform {
class MenuItem;
}

// The timeline, placed in the window's timeline scroll area.
class FWTTimelineViewInterface : public platform::MenuItemValidator {
public:
    virtual QWidget* widget() = 0;
    // Connects to the movie (null disconnects): observations on, layout rebuilt.
    virtual void setStopMotionMovie(FWTMovie* movie) = 0;
    // Recomputes its size and tells the window controller its new height
    // (adjustWindowContentsToNewTimelineHeight) unless the window is closing.
    virtual void updateView() = 0;
    // True when it took the key (numeric-pad left or right arrow).
    virtual bool processKeyDownEvent(QKeyEvent* event) = 0;
};

// The track labels left of the timeline. Stores "Minimize Timeline Height" per document
// (state archiving), so the implementing widget also derives from FWTStateArchiving.
class FWTTrackLabelViewInterface {
public:
    virtual ~FWTTrackLabelViewInterface() = default;
    virtual QWidget* widget() = 0;
    virtual FWTStateArchiving* stateArchiving() = 0;
    virtual void setStopMotionMovie(FWTMovie* movie) = 0;
};

// The transport bar in the bar between the compositor and the timeline.
class FWTPlayHeadControllerInterface : public platform::Object, public platform::MenuItemValidator {
    Q_OBJECT
public:
    using platform::Object::Object;
    // The bar's view, placed by the window.
    virtual QWidget* view() = 0;
public slots:
    // To the capture-source controller, unless the preview movie plays.
    virtual void captureButtonPressed(QObject* sender) = 0;
    virtual void captureStillImage(QObject* sender) = 0;
    virtual void startStopMovie(QObject* sender) = 0;
    virtual void previousFrame(QObject* sender) = 0;
    virtual void nextFrame(QObject* sender) = 0;
    virtual void gotoBeginning(QObject* sender) = 0;
    virtual void gotoEnd(QObject* sender) = 0;
};

// The document's background-rendered preview movie. Observable key "isPreviewMovieRunning"
// (the window mirrors it). It tells the window controller movieStarted()/movieStopped();
// the movie reaches it as its preview movie (FWTPreviewMovieInterface, snapshot undo).
class FWTPreviewMovieControllerInterface : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(bool isPreviewMovieRunning READ isPreviewMovieRunning)
public:
    using platform::Object::Object;
    // The window controller it reports to (the builder sets it; null at tear-down).
    virtual void setWindowController(FWTMovieDocumentWindowController* windowController) = 0;
    // Attaches the background renderer to the movie; null detaches.
    virtual void setStopMotionMovie(FWTMovie* movie) = 0;
    // Cancels rendering and marks every frame dirty.
    virtual void dirtyAll() = 0;
    virtual bool isPreviewMovieRunning() const = 0;
    virtual bool isRenderingPreview() const = 0;
    // Save As: cancel a running render (restarting after the user default's delay), then
    // wait until the render thread is idle.
    virtual void cancelRenderingAndFireStartRenderCommandWithDelay() = 0;
    virtual void waitUntilRenderingFinished() = 0;
    virtual bool isPresentingFullScreen() const = 0;
public slots:
    virtual void presentMovieOnScreen(QObject* sender) = 0;
    virtual void presentMovieStop(QObject* sender) = 0;
};

// The cue-video window.
class FWTCueVideoWindowControllerInterface {
public:
    virtual ~FWTCueVideoWindowControllerInterface() = default;
    // The owning window controller, or null when the document window closes.
    virtual void setTheWindowController(FWTMovieDocumentWindowController* windowController) = 0;
};

// The soundtrack panel (view tab; builds its own view).
class FWTSoundtrackControllerInterface : public FWTViewController, public platform::MenuItemValidator {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
public slots:
    virtual void loadSoundTrack(QObject* sender) = 0;
    virtual void removeSoundTrack(QObject* sender) = 0;
};
