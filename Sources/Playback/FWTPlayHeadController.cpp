/*
 * Drives the movie control bar: a small widget holding a capture cell, an optional still-preview
 * cell and a play cell. Button pictures are painted on demand from named layers, so every state
 * change ends in updateImages rebuilding the icons. The state arrives through key-path
 * observations that bindValues installs on the document window controller, its movie, the capture
 * source controller and the time-lapse controller; each lands in a setter that stores it and
 * refreshes icons and enabled state. Bindings are installed when the bar is shown and redone when
 * the movie has changed. Clicks and menu commands go to the capture source controller, the preview
 * controller or the movie.
 */
#include "FWTPlayHeadController.h"

#include "FWTCaptureSession.h"
#include "FWTMovie.h"
#include "FWTMovieDocumentWindowController.h"

#include "DXProgressController.h"
#include "PulsatingProgress.h"

#include "KeyPathObserver.h"
#include "LocalizedString.h"
#include "MenuItem.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Icon side in points; imageWithLayers paints it at 1x and 2x.
constexpr int ButtonSize = 32;

QString documentString(const QString& key) { return platform::localizedString(QStringLiteral("FWTDocument"), key); }

// Draws one named layer of a button picture into a square of side s.
void drawLayer(QPainter& p, const QString& name, qreal s) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, s - 2, s - 2);
    // Names ending in -empty or starting with play- are button bodies: a rounded, graded square
    // with a glyph chosen by prefix. Other names are small marks drawn over a body, and unknown
    // names draw nothing.
    if (name.endsWith(QLatin1String("-empty")) || name.startsWith(QLatin1String("play-"))) {
        // Any name containing pressed gets the darker gradient, e.g. capture-pressed-empty and
        // play-pressed.
        const bool pressed = name.contains(QLatin1String("pressed"));
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, pressed ? QColor(70, 70, 70) : QColor(110, 110, 110));
        g.setColorAt(1, pressed ? QColor(35, 35, 35) : QColor(60, 60, 60));
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, s * 0.18, s * 0.18);
        const QPointF c = r.center();
        if (name.startsWith(QLatin1String("capture-"))) {
            p.setPen(Qt::NoPen);
            // The dot is brighter for capture-active-empty.
            p.setBrush(name.contains(QLatin1String("active")) ? QColor(255, 80, 60) : QColor(220, 40, 40));
            p.drawEllipse(c, s * 0.22, s * 0.22);
        } else if (name.startsWith(QLatin1String("stop-"))) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(230, 230, 230));
            p.drawRect(QRectF(c.x() - s * 0.16, c.y() - s * 0.16, s * 0.32, s * 0.32));
        } else if (name == QLatin1String("play-pressed")) {
            // Playing: the button shows how to stop.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(230, 230, 230));
            p.drawRect(QRectF(c.x() - s * 0.15, c.y() - s * 0.15, s * 0.3, s * 0.3));
        } else {
            // Remaining bodies, such as play-normal, get a right-pointing triangle.
            QPainterPath triangle;
            triangle.moveTo(c.x() - s * 0.12, c.y() - s * 0.2);
            triangle.lineTo(c.x() + s * 0.2, c.y());
            triangle.lineTo(c.x() - s * 0.12, c.y() + s * 0.2);
            triangle.closeSubpath();
            p.fillPath(triangle, QColor(230, 230, 230));
        }
        return;
    }
    // Indicators: small marks in the corners.
    p.setPen(Qt::NoPen);
    // Marks are 22% of the side: at 32 points d is 7.04, so indicator-insert starts at x and y
    // 21.96 and ends 3 points from the lower right corner.
    const qreal d = s * 0.22;
    if (name == QLatin1String("indicator-insert")) {
        p.setBrush(QColor(120, 200, 255));
        p.drawRect(QRectF(s - d - 3, s - d - 3, d, d));
    } else if (name == QLatin1String("indicator-noise")) {
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(QRectF(3, 3, d, d));
    } else if (name == QLatin1String("indicator-liverecording")) {
        p.setBrush(QColor(255, 60, 60));
        p.drawEllipse(QRectF(s - d - 3, 3, d, d));
    } else if (name == QLatin1String("indicator-timelapse")) {
        p.setBrush(QColor(140, 230, 120));
        p.drawEllipse(QRectF(3, s - d - 3, d, d));
    } else if (name == QLatin1String("indicator-stillpreview")) {
        p.setBrush(QColor(200, 160, 255));
        p.drawRect(QRectF(3, s - d - 3, d, d));
    } else if (name == QLatin1String("indicator-loop")) {
        p.setPen(QPen(QColor(140, 230, 120), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s - d - 4, 4, d, d));
    } else if (name == QLatin1String("indicator-selection")) {
        p.setBrush(QColor(120, 200, 255));
        p.drawRect(QRectF(4, 4, d, d * 0.6));
    } else if (name == QLatin1String("stop-progress-overlay")) {
        // A translucent disc nearly the button's size; in the progress picture the still-preview
        // mark is drawn over it.
        p.setBrush(QColor(255, 255, 255, 80));
        p.drawEllipse(QRectF(2, 2, s - 4, s - 4));
    }
}

} // namespace

// The body reflects the session first and time-lapse second: pressed wins, so a running session
// with time-lapse running shows capture-pressed-empty.
QStringList FWTPlayHeadController::captureButtonLayers(const CaptureImageState& s) {
    QStringList layers{s.pressed            ? QStringLiteral("capture-pressed-empty")
                       : s.timeLapseRunning ? QStringLiteral("capture-active-empty")
                                            : QStringLiteral("capture-normal-empty")};
    // A source that is not playing live preview shows only the insert mark here. For example, a
    // source, no live preview, noise level 2 and time-lapse enabled give capture-normal-empty,
    // indicator-insert, indicator-timelapse. Without a source the noise and live-recording marks
    // can still appear.
    if (s.hasSource && !s.sourcePlaysLivePreview) {
        layers << QStringLiteral("indicator-insert");
    } else {
        if (s.noiseReductionLevel != 0)
            layers << QStringLiteral("indicator-noise");
        if (s.liveRecordingMode)
            layers << QStringLiteral("indicator-liverecording");
    }
    if (s.timeLapseEnabled)
        layers << QStringLiteral("indicator-timelapse");
    return layers;
}

QStringList FWTPlayHeadController::playbackButtonLayers(const QString& baseName, bool looping, bool selectionOnly) {
    // The loop mark comes before the selection mark, so it is painted first.
    QStringList layers{baseName};
    if (looping)
        layers << QStringLiteral("indicator-loop");
    if (selectionOnly)
        layers << QStringLiteral("indicator-selection");
    return layers;
}

QIcon FWTPlayHeadController::imageWithLayers(const QStringList& layers) {
    QIcon icon;
    // Two pixmaps, 32 and 64 pixels; the painter is scaled so layers always draw in 32-point
    // coordinates, and the device pixel ratio lets QIcon pick the sharp one.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(ButtonSize * scale, ButtonSize * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.scale(scale, scale);
        // Layers paint in list order, later ones on top.
        for (const QString& layer : layers)
            drawLayer(p, layer, ButtonSize);
        p.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

bool FWTPlayHeadController::doesCaptureSourcePlayingLivePreview(int livePreviewState) {
    // Inclusive range: states 10 and 20 count as playing live preview, 9 and 21 do not.
    return livePreviewState >= 10 && livePreviewState <= 20;
}

FWTPlayHeadController::FWTPlayHeadController(FWTMovieDocumentWindowController* windowController, QObject* parent)
    : FWTPlayHeadControllerInterface(parent), m_windowController(windowController) {
    // The bar starts without a parent; the destructor deletes it only if nothing has adopted it.
    m_matrix = new QWidget();
    m_matrix->setObjectName(QStringLiteral("movieControlButtonMatrix"));
    m_captureButton = makeCell(QStringLiteral("captureButton"));
    m_captureButton->setToolTip(documentString(QStringLiteral("Capture frame")));
    // Each click passes its own button as the sender.
    QObject::connect(m_captureButton, &QToolButton::clicked, this, [this] { captureButtonPressed(m_captureButton); });
    m_playBackButton = makeCell(QStringLiteral("playBackButton"));
    m_playBackButton->setToolTip(documentString(QStringLiteral("Play")));
    QObject::connect(m_playBackButton, &QToolButton::clicked, this, [this] { startStopMovie(m_playBackButton); });
    layoutMatrix();
    updateImages();
    // The bar binds once the window's parts exist, and again whenever it is shown (the movie
    // arrives after the window is built).
    m_matrix->installEventFilter(this);
    // Observations are dropped with the bar so no observer callback runs for a destroyed bar.
    QObject::connect(m_matrix, &QObject::destroyed, this, [this] { m_observations.clear(); });
}

FWTPlayHeadController::~FWTPlayHeadController() {
    unbindValues();
    // A bar placed into a window belongs to its parent and is left to it.
    if (m_matrix && !m_matrix->parent())
        m_matrix->deleteLater();
}

// Every cell is a child of the bar, a CellWidth square with a 32-point icon.
QToolButton* FWTPlayHeadController::makeCell(const QString& objectName) {
    auto* cell = new QToolButton(m_matrix);
    cell->setObjectName(objectName);
    cell->setAutoRaise(true);
    cell->setIconSize(QSize(ButtonSize, ButtonSize));
    cell->setFixedSize(CellWidth, CellWidth);
    return cell;
}

void FWTPlayHeadController::layoutMatrix() {
    // Capture, [still preview], play: each cell 36 points wide.
    std::vector<QToolButton*> cells{m_captureButton};
    if (m_previewButton)
        cells.push_back(m_previewButton);
    cells.push_back(m_playBackButton);
    for (size_t i = 0; i < cells.size(); ++i) {
        // Cells sit left to right with no gap; the bar is exactly as wide as its cells, e.g. three
        // CellWidths with the still-preview cell.
        cells[i]->move(int(i) * CellWidth, 0);
        cells[i]->show();
    }
    m_matrix->setFixedSize(int(cells.size()) * CellWidth, CellWidth);
}

FWTMovie* FWTPlayHeadController::movie() const {
    return m_windowController ? m_windowController->theStopMotionMovie() : nullptr;
}

void FWTPlayHeadController::bindValues() {
    // Old observations go first so a rebind never doubles callbacks.
    unbindValues();
    if (!m_windowController)
        return;
    using platform::ObservingOption;
    // Initial delivers the current value at once, so every bound setter runs during bindValues.
    const auto options = ObservingOption::Initial | ObservingOption::New;
    // Null roots are skipped, so a missing capture or time-lapse controller leaves those setters
    // unfired.
    auto bind = [&](QObject* root, const QString& path, std::function<void(const QVariant&)> set) {
        if (root)
            m_observations.push_back(
                platform::observe(root, path, options, [set](const QVariant&, const QVariant& value) { set(value); }));
    };
    bind(m_windowController, QStringLiteral("isPreviewMovieRunning"),
         [this](const QVariant& v) { setIsPlaybackRunning(v.toBool()); });
    bind(movie(), QStringLiteral("playBackLoopMode"), [this](const QVariant& v) { setIsPlaybackLooping(v.toBool()); });
    bind(movie(), QStringLiteral("playBackSelectionOnly"),
         [this](const QVariant& v) { setIsPlaybackSelection(v.toBool()); });
    QObject* capture = m_windowController->captureSourceController();
    // This must stay before the livePreviewState binding: setLivePreviewState ignores values until
    // m_hasCaptureSource is set, and the initial delivery here sets it.
    bind(capture, QStringLiteral("selectedSource"),
         [this](const QVariant& v) { setHasCaptureSource(v.value<QObject*>() != nullptr); });
    bind(capture, QStringLiteral("isCaptureSessionRunning"),
         [this](const QVariant& v) { setIsCaptureSessionRunning(v.toBool()); });
    bind(capture, QStringLiteral("isLiveRecordingMode"),
         [this](const QVariant& v) { setIsLiveRecordingMode(v.toBool()); });
    bind(capture, QStringLiteral("selectedSource.noiseReductionLevel"),
         [this](const QVariant& v) { setNoiseReductionLevel(v.toInt()); });
    bind(capture, QStringLiteral("selectedSource.isLiveRecording"),
         [this](const QVariant& v) { setIsLiveRecordingRunning(v.toBool()); });
    bind(capture, QStringLiteral("selectedSource.canCapturePreview"),
         [this](const QVariant& v) { setCanCapturePreview(v.toBool()); });
    bind(capture, QStringLiteral("selectedSource.isCaptureDeviceAuthorized"),
         [this](const QVariant& v) { setIsCaptureDeviceAuthorized(v.toBool()); });
    bind(capture, QStringLiteral("selectedSource.livePreviewState"),
         [this](const QVariant& v) { setLivePreviewState(v.toInt()); });
    QObject* timelapse = m_windowController->timelapseController();
    bind(timelapse, QStringLiteral("isTimeLapseRunning"),
         [this](const QVariant& v) { setIsTimeLapseRunning(v.toBool()); });
    bind(timelapse, QStringLiteral("timeLapseEnabled"),
         [this](const QVariant& v) { setIsTimeLapseEnabled(v.toBool()); });
    // Remembered so eventFilter can tell that the window controller now holds another movie.
    m_boundMovie = movie();
    m_bindingsInstalled = true;
}

bool FWTPlayHeadController::eventFilter(QObject* watched, QEvent* event) {
    // Rebinds on Show only when unbound or the movie changed, and always passes the event on.
    if (watched == m_matrix && event->type() == QEvent::Show && (!m_bindingsInstalled || m_boundMovie != movie()))
        bindValues();
    return FWTPlayHeadControllerInterface::eventFilter(watched, event);
}

void FWTPlayHeadController::unbindValues() {
    m_observations.clear();
    m_bindingsInstalled = false;
}

// --- state ------------------------------------------------------------------------------

void FWTPlayHeadController::setIsPlaybackRunning(bool running) {
    m_isPlaybackRunning = running;
    // While playing, the still-preview cell stays as it is.
    m_preserveUserInterfaceState = running;
    // Both the play icon and the capture cell's enabled state depend on whether playback runs.
    updateImages();
    updateCaptureButtonState();
}

void FWTPlayHeadController::setIsPlaybackLooping(bool on) {
    m_isPlaybackLooping = on;
    updateImages();
}

void FWTPlayHeadController::setIsPlaybackSelection(bool on) {
    m_isPlaybackSelection = on;
    updateImages();
}

void FWTPlayHeadController::setHasCaptureSource(bool has) {
    if (has == m_hasCaptureSource)
        return;
    m_hasCaptureSource = has;
    // A source appearing or going resets the preserve flag, so the next live-preview state may add
    // or remove the still-preview cell.
    m_preserveUserInterfaceState = false;
    updateImages();
}

void FWTPlayHeadController::setLivePreviewState(int state) {
    // States are ignored without a source, so a state for a vanished source never reshapes the
    // bar.
    if (!m_hasCaptureSource)
        return;
    m_livePreviewState = state;
    if (!m_preserveUserInterfaceState) {
        // When the preserve flag is clear, the state picks the layout: e.g. 15 removes the
        // still-preview cell and 5 inserts it; while the flag is set the layout stays.
        if (doesCaptureSourcePlayingLivePreview(state))
            removeCaptureButtonForStillCam();
        else
            insertCaptureButtonForStillCam();
    }
    updateImages();
    updateCaptureButtonState();
}

void FWTPlayHeadController::setCanCapturePreview(bool can) {
    m_canCapturePreview = can;
    updateCaptureButtonState();
}

void FWTPlayHeadController::setIsCaptureDeviceAuthorized(bool authorized) {
    m_isCaptureDeviceAuthorized = authorized;
    updateCaptureButtonState();
}

void FWTPlayHeadController::setIsCaptureSessionRunning(bool running) {
    m_isCaptureSessionRunning = running;
    // A canceling sheet from an earlier cancel ends whenever the session state is reported again.
    hideCancelingDialog();
    // The progress goes over the still-preview cell when there is one, else over the capture cell;
    // only with both cells is there another cell to disable.
    QToolButton* progressCell = m_previewButton ? m_previewButton : m_captureButton;
    QToolButton* otherCell = m_previewButton ? m_captureButton : nullptr;
    if (!running) {
        // Session over: the overlay goes, and icons and enabled state come back from the stored
        // flags.
        PulsatingProgress::removeCancelableProgress(m_matrix);
        m_isShowingStopProgress = false;
        updateImages();
        updateCaptureButtonState();
        return;
    }
    updateImages();
    const QIcon cancelImage = imageWithLayers({QStringLiteral("stop-pressed-empty")});
    const bool withStillIndicator = m_previewButton != nullptr;
    // A session that ends within half a second never shows the overlay.
    PulsatingProgress::displayCancelablePulsatingProgressForCell(
        m_matrix, progressCell, 0.5,
        [this, progressCell, otherCell, cancelImage, withStillIndicator] {
            // This callback marks the stop progress as showing, swaps in the stop icon, disables
            // the other cell and returns the picture used as overlay.
            m_isShowingStopProgress = true;
            if (progressCell)
                progressCell->setIcon(cancelImage);
            if (otherCell)
                otherCell->setEnabled(false);
            QStringList overlay{QStringLiteral("stop-progress-overlay")};
            if (withStillIndicator)
                overlay << QStringLiteral("indicator-stillpreview");
            return imageWithLayers(overlay).pixmap(QSize(ButtonSize, ButtonSize)).toImage();
        },
        [this, progressCell, otherCell, cancelImage] {
            // This callback undoes the disabling, opens the canceling sheet and cancels the
            // session; m_cancelSession, when set, replaces the lookup of the controller's
            // runningSession.
            m_isShowingStopProgress = false;
            if (progressCell)
                progressCell->setIcon(cancelImage);
            if (otherCell)
                otherCell->setEnabled(true);
            showCancelingDialog();
            if (m_cancelSession) {
                m_cancelSession();
            } else if (m_windowController) {
                QObject* controller = m_windowController->captureSourceController();
                // A runningSession that is not an FWTCaptureSession is left alone.
                QObject* session = controller ? controller->property("runningSession").value<QObject*>() : nullptr;
                if (auto* running = qobject_cast<FWTCaptureSession*>(session))
                    running->cancelSession();
            }
        });
}

void FWTPlayHeadController::showCancelingDialog() {
    // The flag keeps beginProgressSheet and endProgressSheet paired: a second show, or a hide
    // without a show, does nothing.
    if (m_isShowingCancelProgress)
        return;
    m_isShowingCancelProgress = true;
    const QString table = QStringLiteral("FWTSource");
    DXProgressController::sharedController()->beginProgressSheet(
        platform::localizedString(table, QStringLiteral("Canceling…")),
        platform::localizedString(table, QStringLiteral("Please wait…")), -1.0f,
        m_windowController ? m_windowController->window() : nullptr, nullptr);
}

void FWTPlayHeadController::hideCancelingDialog() {
    if (!m_isShowingCancelProgress)
        return;
    m_isShowingCancelProgress = false;
    DXProgressController::sharedController()->endProgressSheet();
}

void FWTPlayHeadController::setNoiseReductionLevel(int level) {
    m_noiseReductionLevel = level;
    updateImages();
}

void FWTPlayHeadController::setIsLiveRecordingMode(bool on) {
    m_isLiveRecordingMode = on;
    updateImages();
}

void FWTPlayHeadController::setIsLiveRecordingRunning(bool running) {
    // Observers of playbackButtonEnabled hear about the change around the store, as in
    // setIsTimeLapseRunning.
    willChange(QStringLiteral("playbackButtonEnabled"));
    m_isLiveRecordingRunning = running;
    didChange(QStringLiteral("playbackButtonEnabled"));
    updateImages();
}

void FWTPlayHeadController::setIsTimeLapseRunning(bool running) {
    willChange(QStringLiteral("playbackButtonEnabled"));
    m_isTimeLapseRunning = running;
    didChange(QStringLiteral("playbackButtonEnabled"));
    updateImages();
}

void FWTPlayHeadController::setIsTimeLapseEnabled(bool enabled) {
    m_isTimeLapseEnabled = enabled;
    updateImages();
}

void FWTPlayHeadController::updateImages() {
    // Icons are rebuilt from the stored flags alone, so the order in which setters run does not
    // matter for the pictures.
    CaptureImageState state;
    state.timeLapseRunning = m_isTimeLapseRunning;
    state.hasSource = m_hasCaptureSource;
    state.sourcePlaysLivePreview = doesCaptureSourcePlayingLivePreview(m_livePreviewState);
    state.noiseReductionLevel = m_noiseReductionLevel;
    state.liveRecordingMode = m_isLiveRecordingMode;
    state.timeLapseEnabled = m_isTimeLapseEnabled;
    // A running session shows the capture body pressed.
    state.pressed = m_isCaptureSessionRunning;
    if (m_captureButton)
        m_captureButton->setIcon(imageWithLayers(captureButtonLayers(state)));
    if (m_previewButton) {
        // The still-preview cell shows a stop body while a session runs.
        QStringList still{m_isCaptureSessionRunning ? QStringLiteral("stop-pressed-empty")
                                                    : QStringLiteral("capture-normal-empty"),
                          QStringLiteral("indicator-stillpreview")};
        m_previewButton->setIcon(imageWithLayers(still));
    }
    if (m_playBackButton) {
        const QString base = m_isPlaybackRunning ? QStringLiteral("play-pressed") : QStringLiteral("play-normal");
        m_playBackButton->setIcon(
            imageWithLayers(playbackButtonLayers(base, m_isPlaybackLooping, m_isPlaybackSelection)));
        m_playBackButton->setToolTip(
            documentString(m_isPlaybackRunning ? QStringLiteral("Stop") : QStringLiteral("Play")));
        // playbackButtonEnabled also decides whether the play cell can be clicked.
        m_playBackButton->setEnabled(playbackButtonEnabled());
    }
}

void FWTPlayHeadController::updateCaptureButtonState() {
    if (!m_hasCaptureSource || !m_captureButton)
        return;
    const bool enabled = m_isCaptureDeviceAuthorized && m_canCapturePreview && !m_isPlaybackRunning;
    updateImages();
    // With a still-preview cell, that cell is always enabled and the capture cell follows
    // canCapturePreview alone, ignoring authorization and playback.
    if (m_previewButton) {
        m_previewButton->setEnabled(true);
        m_captureButton->setEnabled(m_canCapturePreview);
        return;
    }
    // A single capture cell is left as it is while a session runs, since it then carries the stop
    // progress.
    if (m_isCaptureSessionRunning)
        return;
    // Otherwise it needs authorization, a preview that can be captured and no playback: authorized
    // and capturable but playing gives a disabled cell.
    m_captureButton->setEnabled(enabled);
}

void FWTPlayHeadController::insertCaptureButtonForStillCam() {
    if (m_previewButton)
        return;
    m_previewButton = makeCell(QStringLiteral("previewButton"));
    m_previewButton->setToolTip(documentString(QStringLiteral("Capture still camera preview")));
    QObject::connect(m_previewButton, &QToolButton::clicked, this, [this] { captureStillImage(m_previewButton); });
    m_captureButton->setToolTip(documentString(QStringLiteral("Insert preview image into movie")));
    // The bar grows by one cell and stays centred where it was.
    const QPoint origin = m_matrix->pos();
    layoutMatrix();
    m_matrix->move(origin.x() - CellWidth / 2, origin.y());
    updateImages();
    updateCaptureButtonState();
}

void FWTPlayHeadController::removeCaptureButtonForStillCam() {
    if (!m_previewButton)
        return;
    m_previewButton->hide();
    // The pointer is cleared at once, so later calls see one cell even before the button is
    // deleted.
    m_previewButton->deleteLater();
    m_previewButton = nullptr;
    m_captureButton->setToolTip(documentString(QStringLiteral("Capture frame")));
    const QPoint origin = m_matrix->pos();
    layoutMatrix();
    // Shrinking by a cell, the bar moves right by half a cell to keep its centre.
    m_matrix->move(origin.x() + CellWidth / 2, origin.y());
    updateCaptureButtonState();
}

// --- actions ----------------------------------------------------------------------------

void FWTPlayHeadController::invokeOnCaptureSourceController(const char* method, QObject* sender) {
    if (!m_windowController)
        return;
    // Called by name through the meta-object system; the target needs an invokable method with
    // that name taking a QObject*, and nothing happens without a controller.
    if (QObject* capture = m_windowController->captureSourceController())
        QMetaObject::invokeMethod(capture, method, Q_ARG(QObject*, sender));
}

void FWTPlayHeadController::captureButtonPressed(QObject* sender) {
    // A capture while the preview plays would land at a frame the user does not see.
    if (m_windowController && m_windowController->isPreviewMovieRunning())
        return;
    invokeOnCaptureSourceController("captureButtonPressed", sender);
}

void FWTPlayHeadController::captureStillImage(QObject* sender) {
    invokeOnCaptureSourceController("capturePreviewButtonPressed", sender);
}

void FWTPlayHeadController::startStopMovie(QObject*) {
    if (!m_windowController)
        return;
    FWTPreviewMovieControllerInterface* preview = m_windowController->previewController();
    if (!preview)
        return;
    // Starting playback sets the preserve flag now, before isPreviewMovieRunning is reported, so
    // live-preview changes in between do not reshape the bar.
    if (!preview->isPreviewMovieRunning())
        m_preserveUserInterfaceState = true;
    QMetaObject::invokeMethod(preview, "startStopPreviewMovie");
}

void FWTPlayHeadController::previousFrame(QObject*) {
    // m_modifiers, when set, replaces the live keyboard state. Alt and Shift are passed to the
    // movie as two separate flags.
    const Qt::KeyboardModifiers mods = m_modifiers ? m_modifiers() : QApplication::keyboardModifiers();
    if (FWTMovie* m = movie())
        m->gotoPreviousFrame(mods & Qt::AltModifier, mods & Qt::ShiftModifier);
}

void FWTPlayHeadController::nextFrame(QObject*) {
    const Qt::KeyboardModifiers mods = m_modifiers ? m_modifiers() : QApplication::keyboardModifiers();
    if (FWTMovie* m = movie())
        m->gotoNextFrame(mods & Qt::AltModifier, mods & Qt::ShiftModifier);
}

void FWTPlayHeadController::gotoBeginning(QObject*) {
    const Qt::KeyboardModifiers mods = m_modifiers ? m_modifiers() : QApplication::keyboardModifiers();
    // Only Shift is passed on here.
    if (FWTMovie* m = movie())
        m->gotoFrame(0, mods & Qt::ShiftModifier);
}

void FWTPlayHeadController::gotoEnd(QObject*) {
    const Qt::KeyboardModifiers mods = m_modifiers ? m_modifiers() : QApplication::keyboardModifiers();
    // The target is frameCount itself, as an int.
    if (FWTMovie* m = movie())
        m->gotoFrame(int(m->frameCount()), mods & Qt::ShiftModifier);
}

bool FWTPlayHeadController::validateMenuItem(platform::MenuItem* item) {
    FWTMovie* m = movie();
    // Play and playback commands need at least one frame and an enabled play button.
    const bool hasFrames = m && m->frameCount() > 0;
    switch (item->tag()) {
    case PlayStopMenuTag:
        // The Play/Stop title follows playback state each time the menu is validated.
        item->setTitle(documentString(m_isPlaybackRunning ? QStringLiteral("Stop") : QStringLiteral("Play")));
        return hasFrames && playbackButtonEnabled();
    case PlaybackCommandMenuTag:
        return hasFrames && playbackButtonEnabled();
    // Tags 4031 and 4032 need a movie not at its start, 4033 and 4034 one not at its end; unknown
    // tags stay enabled.
    case 4031:
    case 4032:
        return m && !m->isMovieAtStart();
    case 4033:
    case 4034:
        return m && !m->isMovieAtEnd();
    default:
        return true;
    }
}
