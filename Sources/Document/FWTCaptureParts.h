#pragma once
// What the document window calls on the capture side: the per-window capture-source
// controller, the selected source, its sessions and live preview texture, and the
// time-lapse and continuous-recording panels. The capture classes implement these
// interfaces; the window gets them from the factories of FWTDocumentWindowParts.h.
#include "FWTStateArchiving.h"
#include "FWTViewController.h"

#include "ActionChain.h"
#include "Image.h"

#include <QObject>
#include <QString>

namespace platform {
class Menu;
class MenuItem;
} // namespace platform

// Posted by the capture-source controller (object: the controller) after it rebuilt its
// device menu, and after another source or device was selected.
inline const QString FWTDeviceMenuDidUpdate = QStringLiteral("FWTDeviceMenuDidUpdate");
inline const QString FWTSelectedDeviceDidChange = QStringLiteral("FWTSelectedDeviceDidChange");
// Posted by a capture source (object: the source) when its selected device's state changed.
inline const QString FWTSelectedDeviceDidUpdate = QStringLiteral("FWTSelectedDeviceDidUpdate");

// A capture session; a null session captures nothing.
class FWTCaptureSessionInterface {
public:
    virtual ~FWTCaptureSessionInterface() = default;
    // 0 single frame, 1 continuous recording.
    virtual void setCaptureMode(int mode) = 0;
    // 0 preview, 1 capture through a preview request, 2 manual, 3 time lapse, 4 stop all
    // pending, 7 remotely triggered.
    virtual void setCaptureType(int type) = 0;
    // How many frames each captured image is inserted as.
    virtual void setInsertFrameCount(unsigned count) = 0;
    // Queues the session on its controller's stack; it starts when none runs.
    virtual void startSession() = 0;
};

// The live preview texture of the selected source.
class FWTPreviewTextureInterface {
public:
    virtual ~FWTPreviewTextureInterface() = default;
    // Chroma keying of the live preview: on while the movie has background tracks.
    virtual void setDoChromaKeying(bool on) = 0;
    // The picture after the capture effect chain, or a null image (the capture track then
    // stores the picture unfiltered).
    virtual imaging::Image applyFiltersToFrame(const imaging::Image& frame) = 0;
};

// A capture source.
class FWTCaptureSourceInterface {
public:
    virtual ~FWTCaptureSourceInterface() = default;
    // Whether the source shows an options view in the sidebar (every source but "None").
    virtual bool hasOptionsView() const = 0;
    // The view of its options panel, or null.
    virtual QWidget* sourceOptionsView() = 0;
    // Shows or hides the resolution and pixel-aspect mismatch badges of that panel.
    virtual void evaluateCaptureSourceWarnings() = 0;
};

// The capture-source controller of one document window (source registry, session stack,
// preview observers, device menu). Made by the window controller when it is made; it
// stores its document state at the top level of the state dictionary (saveToDict).
class FWTCaptureSourceControllerInterface : public platform::Object,
                                            public FWTStateArchiving,
                                            public platform::MenuItemValidator {
    Q_OBJECT
public:
    using platform::Object::Object;
    // The non-owning link back, cleared when the window controller goes.
    virtual void setWindowController(FWTMovieDocumentWindowController* windowController) = 0;
    // The window closes: unregister notifications, deselect and clean up every source.
    virtual void cleanup() = 0;
    virtual FWTCaptureSourceInterface* selectedSource() = 0;
    // The device selected in the selected source; empty without one.
    virtual QString selectedDeviceName() const = 0;
    // The "Source" menu of all sources' devices; null or empty before they are known.
    virtual platform::Menu* deviceMenu() = 0;
    // The selected source's live preview texture, or null.
    virtual FWTPreviewTextureInterface* previewTexture() = 0;
    virtual void updatePreviews() = 0;
    virtual void setAllLivePreviewsToPaused(bool paused) = 0;
    // Selects the source and device last used (user defaults), or the default source.
    virtual void restoreFromUserDefaults() = 0;
    // Sessions, owned by the controller; null when the selected source cannot serve one.
    virtual FWTCaptureSessionInterface* createManualSessionWithCurrentSettings() = 0;
    virtual FWTCaptureSessionInterface* createManualSession() = 0;
    virtual FWTCaptureSessionInterface* createPreviewSessionWithCurrentSettings() = 0;
public slots:
    virtual void changeNoiseReductionLevel(platform::MenuItem* item) = 0;
    virtual void changeDeviceOrientation(platform::MenuItem* item) = 0;
    virtual void showDeviceSettings(QObject* sender) = 0;
    virtual void toggleLiveRecording(platform::MenuItem* item) = 0;
};

// The time-lapse panel (recording tab, made with the time-lapse section as its view).
class FWTTimelapseControllerInterface : public FWTViewController, public platform::MenuItemValidator {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
    virtual bool isTimeLapseRunning() const = 0;
    virtual double timeLapseIntervalInSeconds() const = 0;
    virtual void setTimeLapseIntervalInSeconds(double seconds) = 0;
public slots:
    virtual void startStopTimeLapse(QObject* sender) = 0;
    virtual void startTimeLapse(QObject* sender) = 0;
    virtual void stopTimeLapse(QObject* sender) = 0;
};

// The continuous-recording panel (recording tab, stacked after time lapse; made with its
// section as its view).
class FWTSidebarContinuousRecordingControllerInterface : public FWTViewController {
    Q_OBJECT
public:
    using FWTViewController::FWTViewController;
};
