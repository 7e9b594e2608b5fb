/*
 * Provides the placeholder parts that fill every factory of FWTDocumentWindowParts until real ones
 * are installed. placeholders() builds a complete set; shared() keeps one static set made from it
 * on first use, and resetToPlaceholders overwrites that set again. Placeholder panels are made
 * with a default constructor and then given the window controller and section view through
 * initWithWindowController, as placeholderPanel wraps it. Import, export, printing and GIF
 * placeholders call their completion at once with false, so a caller waiting for a result is
 * answered immediately with a failure.
 */
#include "FWTDocumentWindowPlaceholders.h"

#include "FWTMovieDocumentWindowController.h"
#include "FWTSidebarSection.h"

#include "LocalizedString.h"

namespace {

// A sidebar section whose title is the localized text for the given key from the "FWTDocument"
// table; placeholder panels show it as their whole view.
std::unique_ptr<QWidget> emptySection(const char* title) {
    return std::make_unique<FWTSidebarSection>(
        platform::localizedString(QStringLiteral("FWTDocument"), QString::fromLatin1(title)));
}

template <class T>
FWTDocumentWindowParts::Panel<T> placeholderPanel(std::function<std::unique_ptr<T>()> make) {
    return [make](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        std::unique_ptr<T> panel = make();
        panel->initWithWindowController(windowController, view);
        return panel;
    };
}

template <class T, class P>
FWTDocumentWindowParts::Panel<T> placeholderPanel() {
    return placeholderPanel<T>([] { return std::unique_ptr<T>(std::make_unique<P>()); });
}

} // namespace

FWTPlaceholderCompositorView::FWTPlaceholderCompositorView(QWidget* parent) : QWidget(parent) {
    // Without auto-fill the palette's Window colour is not painted, and the placeholder would show
    // no dark area.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    setPalette(dark);
}

FWTPlaceholderTimelineView::FWTPlaceholderTimelineView(FWTMovieDocumentWindowController* windowController,
                                                       QWidget* parent)
    : QWidget(parent), m_windowController(windowController) {
    // Gives the placeholder timeline its fixed Height, so the timeline area stays visible without
    // a real timeline.
    setMinimumHeight(Height);
}

void FWTPlaceholderTimelineView::updateView() {
    // Reports the fixed Height so the window can lay out its contents; skipped without a window
    // controller or while it is closing.
    if (m_windowController && !m_windowController->isClosing()) {
        m_windowController->adjustWindowContentsToNewTimelineHeight(Height);
    }
}

FWTPlaceholderPlayHeadController::~FWTPlaceholderPlayHeadController() {
    // Once the builder reparents the view into the middle bar, the bar owns it; only a view that
    // never got a parent is deleted here, later, through the event loop.
    if (m_view && !m_view->parent()) {
        m_view->deleteLater();
    }
}

QWidget* FWTPlaceholderPlayHeadController::view() {
    // Made on first request; every later call returns the same widget.
    if (!m_view) {
        m_view = new QWidget;
    }
    return m_view;
}

FWTPlaceholderColorCorrectionController::FWTPlaceholderColorCorrectionController()
    : FWTSidebarRecordingColorCorrectionControllerInterface(QStringLiteral("SidebarRecordingColorCorrection")) {}

std::unique_ptr<QWidget> FWTPlaceholderColorCorrectionController::makeView() {
    // The panel's whole view is an empty, titled section.
    return emptySection("Color Correction");
}

FWTPlaceholderTiltShiftController::FWTPlaceholderTiltShiftController()
    : FWTSidebarRecordingTiltShiftControllerInterface(QStringLiteral("SidebarRecordingTiltShift")) {}

std::unique_ptr<QWidget> FWTPlaceholderTiltShiftController::makeView() { return emptySection("Tilt-Shift"); }

FWTPlaceholderRotoscopeController::FWTPlaceholderRotoscopeController()
    : FWTRotoscopeControllerInterface(QStringLiteral("SidebarOptionsRotoscoping")) {}

std::unique_ptr<QWidget> FWTPlaceholderRotoscopeController::makeView() { return emptySection("Rotoscoping"); }

FWTPlaceholderSoundtrackController::FWTPlaceholderSoundtrackController()
    : FWTSoundtrackControllerInterface(QStringLiteral("SidebarOptionsSoundtrack")) {}

std::unique_ptr<QWidget> FWTPlaceholderSoundtrackController::makeView() { return emptySection("Soundtrack"); }

namespace {

class PlaceholderImportController : public FWTImportControllerInterface {
public:
    // No files are read; the completion reports failure at once.
    void importFiles(const QStringList&, std::function<void(bool)> completion) override {
        if (completion) {
            completion(false);
        }
    }
    void setSupressImportErrors(bool) override {}
};

class PlaceholderExportController : public FWTExportControllerInterface {
public:
    void setDelegate(FWTExportControllerDelegate* delegate) override { m_delegate = delegate; }
    // Opening the panel reports a cancelled export straight to the delegate; with no delegate set
    // nothing happens.
    void openExportPanel(QObject*) override {
        if (m_delegate) {
            m_delegate->exportControllerDidCancelExport(this);
        }
    }

private:
    // Not owned; set by setDelegate and null until then.
    FWTExportControllerDelegate* m_delegate = nullptr;
};

class PlaceholderFCPInterchangeXML : public FWTFCPInterchangeXMLInterface {
public:
    void setMovieName(const QString&) override {}
    void setMovieURL(const QUrl&) override {}
    void setMovieDuration(unsigned, int) override {}
    // Nothing is written, and false reports the failure.
    bool writeToFile(const QString&) override { return false; }
};

class PlaceholderIMovieExporter : public FWTIMovieExporterInterface {
public:
    void exportWithCompletionHandler(std::function<void(bool)> completion) override {
        if (completion) {
            completion(false);
        }
    }
};

class PlaceholderGifExporter : public FWTGifExporterInterface {
public:
    // No images are requested from the provider; the completion reports failure at once.
    void exportImages(unsigned, double, Provider, std::function<void(bool)> completion) override {
        if (completion) {
            completion(false);
        }
    }
    void cancelExport() override {}
};

class PlaceholderFlipBookPrinting : public FWTFlipBookPrintingControllerInterface {
public:
    // Nothing is printed; the callback reports failure at once.
    void printFlipBookForDocument(FWTMovieDocument*, QWidget*, std::function<void(bool)> done) override {
        if (done) {
            done(false);
        }
    }
};

class PlaceholderStillCameraImport : public FWTStillCameraImportWindowControllerInterface {
public:
    void setDelegate(FWTMovieDocumentWindowController*) override {}
    // There is no window, so callers get null instead of a window to run.
    QWidget* window() override { return nullptr; }
};

} // namespace

FWTDocumentWindowParts FWTDocumentWindowParts::placeholders() {
    FWTDocumentWindowParts parts;
    parts.compositorView = [](WindowController*, QWidget* parent) { return new FWTPlaceholderCompositorView(parent); };
    parts.cueVideoTextureView = [](WindowController*, QWidget* parent) {
        return new FWTPlaceholderTextureView(parent);
    };
    parts.timelineView = [](WindowController* wc, QWidget* parent) {
        return new FWTPlaceholderTimelineView(wc, parent);
    };
    parts.trackLabelView = [](WindowController*, QWidget* parent) { return new FWTPlaceholderTrackLabelView(parent); };

    parts.captureSourceController = [](WindowController*) {
        return std::unique_ptr<FWTCaptureSourceControllerInterface>(
            std::make_unique<FWTPlaceholderCaptureSourceController>());
    };
    parts.playHeadController = [](WindowController*) {
        return std::unique_ptr<FWTPlayHeadControllerInterface>(std::make_unique<FWTPlaceholderPlayHeadController>());
    };
    parts.previewMovie = [](WindowController*) {
        return std::unique_ptr<FWTPreviewMovieControllerInterface>(std::make_unique<FWTPlaceholderPreviewMovie>());
    };
    parts.cueVideoWindowController = [](WindowController*) {
        return std::unique_ptr<FWTCueVideoWindowControllerInterface>(
            std::make_unique<FWTPlaceholderCueVideoWindowController>());
    };

    parts.timelapseController = placeholderPanel<FWTTimelapseControllerInterface, FWTPlaceholderTimelapseController>();
    parts.continuousRecordingController = placeholderPanel<FWTSidebarContinuousRecordingControllerInterface,
                                                           FWTPlaceholderContinuousRecordingController>();
    parts.colorCorrectionController = placeholderPanel<FWTSidebarRecordingColorCorrectionControllerInterface,
                                                       FWTPlaceholderColorCorrectionController>();
    // The hardware flag is ignored; the placeholder panel looks the same on any hardware.
    parts.tiltShiftController = [](WindowController* wc, QWidget* view, bool) {
        auto panel = std::make_unique<FWTPlaceholderTiltShiftController>();
        panel->initWithWindowController(wc, view);
        return std::unique_ptr<FWTSidebarRecordingTiltShiftControllerInterface>(std::move(panel));
    };
    parts.blinkingController = placeholderPanel<FWTBlinkingControllerInterface, FWTPlaceholderBlinkingController>();
    parts.onionSkinsController =
        placeholderPanel<FWTOnionSkinsControllerInterface, FWTPlaceholderOnionSkinsController>();
    parts.rotoscopeController = placeholderPanel<FWTRotoscopeControllerInterface, FWTPlaceholderRotoscopeController>();
    parts.soundtrackController =
        placeholderPanel<FWTSoundtrackControllerInterface, FWTPlaceholderSoundtrackController>();
    parts.compositorZoomController =
        placeholderPanel<FWTCompositorZoomControllerInterface, FWTPlaceholderCompositorZoomController>();
    parts.compositingController = [](WindowController* wc, QWidget*) {
        auto panel = std::make_unique<FWTPlaceholderCompositingController>();
        // Null instead of the tab's container, so the placeholder leaves the compositing tab
        // empty.
        panel->initWithWindowController(wc, nullptr);
        return std::unique_ptr<FWTSidebarCompositingControllerInterface>(std::move(panel));
    };

    // An empty name stands for an unknown renderer, which is not the excluded one.
    parts.usedRendererName = [] { return QString(); };

    parts.importController = [](FWTMovie*, QWidget*) {
        return std::unique_ptr<FWTImportControllerInterface>(std::make_unique<PlaceholderImportController>());
    };
    parts.exportController = [](FWTMovieDocument*, bool) {
        return std::unique_ptr<FWTExportControllerInterface>(std::make_unique<PlaceholderExportController>());
    };
    parts.fcpInterchangeXML = [] {
        return std::unique_ptr<FWTFCPInterchangeXMLInterface>(std::make_unique<PlaceholderFCPInterchangeXML>());
    };
    parts.iMovieExporter = [](FWTMovieDocument*) {
        return std::unique_ptr<FWTIMovieExporterInterface>(std::make_unique<PlaceholderIMovieExporter>());
    };
    parts.gifExporter = [](const QUrl&) {
        return std::unique_ptr<FWTGifExporterInterface>(std::make_unique<PlaceholderGifExporter>());
    };
    parts.flipBookPrintingController = [] {
        return std::unique_ptr<FWTFlipBookPrintingControllerInterface>(std::make_unique<PlaceholderFlipBookPrinting>());
    };
    parts.stillCameraImportWindowController = [] {
        return std::unique_ptr<FWTStillCameraImportWindowControllerInterface>(
            std::make_unique<PlaceholderStillCameraImport>());
    };
    return parts;
}

FWTDocumentWindowParts& FWTDocumentWindowParts::shared() {
    // Made from placeholders() on the first call, once, and returned by reference, so installed
    // factories are written into this one object.
    static FWTDocumentWindowParts parts = placeholders();
    return parts;
}

// Every member is replaced, dropping all installed factories; parts already made by them are not
// affected.
void FWTDocumentWindowParts::resetToPlaceholders() { shared() = placeholders(); }
