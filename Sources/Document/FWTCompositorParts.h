#pragma once
// What the document window calls on the compositor and the panels of the compositor area
// (compositor view, cue-video texture view, blinking, onion skins, rotoscope, zoom,
// colour correction, tilt-shift, compositing tab). Those classes implement these
// interfaces; the window gets them from the factories of FWTDocumentWindowParts.h, which
// hold placeholders that do nothing until the real classes are installed.
//
// Panels derive from FWTViewController and keep the class name of their role (Q_OBJECT,
// so "Controller Status FWTBlinkingController" names their entry in the document state).
// Their menu actions are slots, so the action chain finds them by name.
#include "FWTViewController.h"

#include "ActionChain.h"

#include <QRectF>

class FWTMovieTexture;
namespace platform {
class MenuItem;
}

// The compositor view in the upper area of the window.
class FWTCompositorViewInterface {
public:
    virtual ~FWTCompositorViewInterface() = default;
    // The view the window places (the implementing widget itself).
    virtual QWidget* widget() = 0;
    // The document is connected: observe the live preview and the movie's textures, and
    // compute the movie's draw rectangle.
    virtual void setupTextureObserving() = 0;
    // Then: observe the selected capture source, the tilt-shift and remote-camera values.
    virtual void setupKeyValueObserving() = 0;
    // The window closes: stop those observations.
    virtual void removeKeyValueObserving() = 0;
    // Hides the live preview and what is drawn after it (while the preview movie plays).
    virtual void setPreviewHidden(bool hidden) = 0;
    // Blend of the live preview over the frame, 0 to 1.
    virtual void setPreviewBlend(float blend) = 0;
    // Scrolls the zoomed movie to the centre.
    virtual void centerMovie() = 0;
    // True while the movie is fitted to the visible area.
    virtual bool isAutoZoom() const = 0;
    // The movie's rectangle at the current zoom factor (the window's content size when not
    // in automatic zoom).
    virtual QRectF zoomedMovieViewRect() const = 0;
};

// The cue-video side of the upper area: draws one texture.
class FWTTextureViewInterface {
public:
    virtual ~FWTTextureViewInterface() = default;
    virtual QWidget* widget() = 0;
    // The texture to draw, or null; observed while the window is visible.
    virtual void setTexture(FWTMovieTexture* texture) = 0;
    // Draw the texture also when it is marked invisible.
    virtual void setOverrideTextureVisibility(bool override) = 0;
    // Draw it with its alpha overridden to opaque.
    virtual void setShowOpaqueTexture(bool opaque) = 0;
};

// Blinking panel (view tab, made with the preview-options section as its view).
class FWTBlinkingControllerInterface : public FWTViewController, public platform::MenuItemValidator {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
    // Used by the older project reader.
    virtual void setBlinkingValue(float value) = 0;
    virtual void setMarkPreviewWhenBlinking(bool mark) = 0;
public slots:
    // Tag − 5050 of 1 or more switches blinking on with that value (only with frames).
    virtual void blinkingMenuItemSelected(platform::MenuItem* item) = 0;
    virtual void doMenuBlinkingMark(platform::MenuItem* item) = 0;
};

// Onion-skin panel (view tab, made with the onion-skinning section as its view).
class FWTOnionSkinsControllerInterface : public FWTViewController, public platform::MenuItemValidator {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
    virtual void setSkinCount(int count) = 0;
    virtual int onionSkinningGraphicsMode() const = 0;
    virtual void setOnionSkinningGraphicsMode(int mode) = 0;
public slots:
    virtual void doMenuOnionSkinning(platform::MenuItem* item) = 0;
    virtual void doMenuOnionSkinningGraphicsMode(platform::MenuItem* item) = 0;
};

// Rotoscope (cue-video) panel (view tab; builds its own view).
class FWTRotoscopeControllerInterface : public FWTViewController, public platform::MenuItemValidator {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
    // Shows or hides the cue video in the window's split view; the window sends false when
    // the user collapses that side.
    virtual void setShowInMainWindow(bool show) = 0;
public slots:
    virtual void loadSyncVideoTrack(QObject* sender) = 0;
    virtual void removeSyncVideoTrack(QObject* sender) = 0;
};

// Zoom panel (view tab, made with the zoom section as its view).
class FWTCompositorZoomControllerInterface : public FWTViewController, public platform::MenuItemValidator {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
    // The zoom in percent, shown in the window title.
    virtual int zoomIntValue() const = 0;
public slots:
    virtual void zoomIncrease(QObject* sender) = 0;
    virtual void zoomDecrease(QObject* sender) = 0;
    virtual void zoomByMenuTag(platform::MenuItem* item) = 0;
    virtual void zoomFitToWindow(QObject* sender) = 0;
};

// The compositing tab (foreground, background, chroma key), made with the tab's container
// (not owned), which it fills at once.
class FWTSidebarCompositingControllerInterface : public FWTViewController {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
    virtual void removeForegroundMedia() = 0;
    virtual void removeBackgroundMedia() = 0;
};

// Colour-correction panel (recording tab; builds its own view).
class FWTSidebarRecordingColorCorrectionControllerInterface : public FWTViewController {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
};

// Tilt-shift panel (recording tab; builds its own view).
class FWTSidebarRecordingTiltShiftControllerInterface : public FWTViewController {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
    // Refreshes the panel's controls from its values; sent once the window has loaded.
    virtual void updateUserInterfaceSettings() = 0;
};
