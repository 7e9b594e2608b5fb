#pragma once
// Where the document window gets the parts that other areas build. The window's builder
// and the document call one factory per part, in a fixed order; each factory starts out
// as a placeholder that keeps the part's calls and does nothing else, until the area that
// owns the part installs its own (the program does so at start, tests install fakes):
//
//     FWTDocumentWindowParts::shared().compositorView = [](FWTMovieDocumentWindowController* wc,
//                                                          QWidget* parent) { return new FWTCompositorView(wc, parent);
//                                                          };
//
// Widgets are made with the given parent, which owns them; every other part is owned by the
// window controller (or, for the exchange parts, by the document while it runs). Main
// thread only.
#include "FWTCaptureParts.h"
#include "FWTCompositorParts.h"
#include "FWTExchangeParts.h"
#include "FWTPlaybackParts.h"

#include <QString>

#include <functional>
#include <memory>

class FWTMovie;
class FWTMovieDocument;
class FWTMovieDocumentWindowController;
class QWidget;

// The still-camera import window, run application-modal by the window's action.
class FWTStillCameraImportWindowControllerInterface {
public:
    virtual ~FWTStillCameraImportWindowControllerInterface() = default;
    // Downloaded images go through this window controller's importer.
    virtual void setDelegate(FWTMovieDocumentWindowController* windowController) = 0;
    virtual QWidget* window() = 0;
};

struct FWTDocumentWindowParts {
    using WindowController = FWTMovieDocumentWindowController;
    template <class T>
    using Panel = std::function<std::unique_ptr<T>(WindowController*, QWidget* controllerView)>;

    // --- the window's views (made with their parent) ---
    std::function<FWTCompositorViewInterface*(WindowController*, QWidget* parent)> compositorView;
    std::function<FWTTextureViewInterface*(WindowController*, QWidget* parent)> cueVideoTextureView;
    std::function<FWTTimelineViewInterface*(WindowController*, QWidget* parent)> timelineView;
    std::function<FWTTrackLabelViewInterface*(WindowController*, QWidget* parent)> trackLabelView;

    // --- the window's controllers ---
    std::function<std::unique_ptr<FWTCaptureSourceControllerInterface>(WindowController*)> captureSourceController;
    std::function<std::unique_ptr<FWTPlayHeadControllerInterface>(WindowController*)> playHeadController;
    std::function<std::unique_ptr<FWTPreviewMovieControllerInterface>(WindowController*)> previewMovie;
    std::function<std::unique_ptr<FWTCueVideoWindowControllerInterface>(WindowController*)> cueVideoWindowController;

    // --- panels, made by the sidebar tabs with the section view they fill (null: the panel
    // builds its own view) ---
    Panel<FWTTimelapseControllerInterface> timelapseController;
    Panel<FWTSidebarContinuousRecordingControllerInterface> continuousRecordingController;
    Panel<FWTSidebarRecordingColorCorrectionControllerInterface> colorCorrectionController;
    // The tilt-shift panel also learns whether the graphics hardware suits it.
    std::function<std::unique_ptr<FWTSidebarRecordingTiltShiftControllerInterface>(WindowController*, QWidget*,
                                                                                   bool runsOnValidHardware)>
        tiltShiftController;
    Panel<FWTBlinkingControllerInterface> blinkingController;
    Panel<FWTOnionSkinsControllerInterface> onionSkinsController;
    Panel<FWTRotoscopeControllerInterface> rotoscopeController;
    Panel<FWTSoundtrackControllerInterface> soundtrackController;
    Panel<FWTCompositorZoomControllerInterface> compositorZoomController;
    // Made with the compositing tab's container, which it fills.
    Panel<FWTSidebarCompositingControllerInterface> compositingController;
    // The renderer name of the shared OpenGL context (empty when unknown): the tilt-shift
    // panel runs on any renderer but an "Intel GMA".
    std::function<QString()> usedRendererName;

    // --- import, export and printing ---
    std::function<std::unique_ptr<FWTImportControllerInterface>(FWTMovie*, QWidget* window)> importController;
    std::function<std::unique_ptr<FWTExportControllerInterface>(FWTMovieDocument*, bool selectionOnly)>
        exportController;
    std::function<std::unique_ptr<FWTFCPInterchangeXMLInterface>()> fcpInterchangeXML;
    std::function<std::unique_ptr<FWTIMovieExporterInterface>(FWTMovieDocument*)> iMovieExporter;
    std::function<std::unique_ptr<FWTGifExporterInterface>(const QUrl& gifUrl)> gifExporter;
    std::function<std::unique_ptr<FWTFlipBookPrintingControllerInterface>()> flipBookPrintingController;
    std::function<std::unique_ptr<FWTStillCameraImportWindowControllerInterface>()> stillCameraImportWindowController;

    // The factories in use; placeholders until replaced.
    static FWTDocumentWindowParts& shared();
    // Every factory back to its placeholder (tests).
    static void resetToPlaceholders();
    // A set of placeholders only.
    static FWTDocumentWindowParts placeholders();
};
