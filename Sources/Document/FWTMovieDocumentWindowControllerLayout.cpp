// The document window's layout and size, its document state, speech status, keys and
// multi-frame capture.
#include "FWTMovieDocumentWindowController.h"

#include "FWTMovieDocument.h"
#include "FWTSidebarController.h"
#include "FWTSidebarPanelController.h"
#include "FWTSidebarRecordingSourceController.h"

#include "DXLog.h"
#include "DXPulsatingProgressIndicatorControl.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "KeyCodes.h"
#include "LocalizedString.h"
#include "ShortcutPresets.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>

#include <cmath>

namespace {

// The height of the primary screen, to turn top-left origins into bottom-left ones.
int primaryScreenHeight() {
    // Gives 0 when there is no primary screen, so the conversions below then just negate the
    // bottom edge. With a 900-high screen, a frame at y 100 and 400 high has its bottom at 900 −
    // 500 = 400.
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// The delay passed to setRemoveSpeechStatusTimer after the listening indicator is shown; any other
// non-empty status uses SpeechStatusMs.
constexpr int SpeechListeningMs = 500;
constexpr int SpeechStatusMs = 1000;
// Matched exactly against the status text: this one string turns on the animated indicator, and
// every other string goes into the text label.
const QString SpeechListening = QStringLiteral("Speech Listening");

} // namespace

// --- cue-video split --------------------------------------------------------------------------

void FWTMovieDocumentWindowController::hideCueVideoTextureView() {
    // Only the widget is hidden and the split sizes are left as they are, which is why
    // showCueVideoTextureView sets them again.
    if (m_cueVideoTextureView && !m_cueVideoTextureView->widget()->isHidden()) {
        m_cueVideoTextureView->widget()->hide();
    }
}

void FWTMovieDocumentWindowController::showCueVideoTextureView() {
    if (!m_cueVideoTextureView || !m_cueVideoSplitView) {
        return;
    }
    m_cueVideoTextureView->widget()->show();
    // The divider always sits in the middle.
    const int half = m_cueVideoSplitView->width() / 2;
    // The second side takes the remainder so the two sizes add up to the full width: a width of
    // 801 gives 400 and 401.
    m_cueVideoSplitView->setSizes({half, m_cueVideoSplitView->width() - half});
    // In auto-zoom the movie is not re-centred here.
    if (m_compositor && !m_compositor->isAutoZoom()) {
        m_compositor->centerMovie();
    }
}

// Open means not hidden and given a non-zero share of the split. A side dragged fully shut is
// visible but has size 0, so it counts as closed. If the view is not in the split, the index is −1
// and value() gives 0.
bool FWTMovieDocumentWindowController::isCueVideoTextureViewOpen() const {
    if (!m_cueVideoTextureView || !m_cueVideoSplitView) {
        return false;
    }
    QWidget* view = m_cueVideoTextureView->widget();
    const int index = m_cueVideoSplitView->indexOf(view);
    return !view->isHidden() && index >= 0 && m_cueVideoSplitView->sizes().value(index) > 0;
}

void FWTMovieDocumentWindowController::cueVideoSplitViewDidResize() {
    // Collapsing the cue-video side tells the rotoscope panel, which stops showing it here.
    if (m_cueVideoTextureView && !m_cueVideoTextureView->widget()->isHidden() && !isCueVideoTextureViewOpen()
        && m_rotoscopeController) {
        // Reached when the view is still shown but its side has been collapsed to zero, for
        // example by dragging the divider to the edge.
        m_rotoscopeController->setShowInMainWindow(false);
    }
}

void FWTMovieDocumentWindowController::updateCueVideoTextureView() {
    FWTMovie* movie = theStopMotionMovie();
    if (m_cueVideoTextureView) {
        // With no movie the view is given a null texture rather than keeping the last one.
        m_cueVideoTextureView->setTexture(movie ? movie->cueVideoDXTexture() : nullptr);
    }
}

// --- timeline height --------------------------------------------------------------------------

void FWTMovieDocumentWindowController::adjustWindowContentsToNewTimelineHeight(float height) {
    // An exact float comparison against the last applied height, so repeated calls with the same
    // value do no layout work. The stored height changes only at the end, after the layout has
    // been done.
    if (height == m_storedTimelineHeight || !m_timelineScrollView) {
        return;
    }
    if (m_captureSourceController) {
        // Live previews are paused for the relayout and resumed at the end. Both calls come after
        // the early return, so they always come as a pair.
        m_captureSourceController->setAllLivePreviewsToPaused(true);
    }
    // The timeline's area takes the new height; the upper area gives or takes the
    // difference, and the bar between moves with it.
    m_timelineScrollView->setFixedHeight(qRound(height));
    if (m_trackLabelView) {
        m_trackLabelView->widget()->setFixedHeight(qRound(height));
    }
    if (m_timelineArea) {
        m_timelineArea->setFixedHeight(qRound(height));
    }
    // Laid out now, not on a later turn: callers read the new frames at once.
    if (QWidget* previewSide = m_upperView ? m_upperView->parentWidget() : nullptr) {
        if (QLayout* layout = previewSide->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
    if (m_captureSourceController) {
        m_captureSourceController->setAllLivePreviewsToPaused(false);
    }
    m_storedTimelineHeight = height;
}

// --- window size and title --------------------------------------------------------------------

QRect FWTMovieDocumentWindowController::windowFrameToFitMovie(const FWTWindowFitInput& in) {
    // A pure calculation on its inputs. The window chrome is the window size minus the scroll view
    // size. Example: window 1000×800, scroll view 800×600, visible screen 1440×900 gives chrome
    // 200×200 and room for 1240×700. A 1920×1080 movie meets min(1240, 1280) and min(700, 720), so
    // at a ratio of 2 it becomes 960×540, and the window 1160×740, centred 80 points left of the
    // old left edge.
    const QRect& W = in.windowFrame;
    const QSize& S = in.compositorScrollSize;
    const QRect& V = in.visibleScreenFrame;
    QSizeF content;
    if (in.autoZoom) {
        content = in.movieViewSize;
        const double availableWidth = V.width() - (W.width() - S.width());
        const double availableHeight = V.height() - (W.height() - S.height());
        // A movie at least as large as the screen leaves (or 1280 × 720) is shown at its
        // pixel size: on a high-resolution screen that is fewer points.
        if (content.width() >= std::min(availableWidth, 1280.0)
            && content.height() >= std::min(availableHeight, 720.0)) {
            const qreal ratio = in.devicePixelRatio > 0 ? in.devicePixelRatio : 1.0;
            content = QSizeF(content.width() / ratio, content.height() / ratio);
        }
    } else {
        content = in.zoomedMovieViewSize;
    }
    QRectF R;
    R.setWidth(W.width() - S.width() + content.width());
    R.setHeight(W.height() - S.height() + content.height());
    R.moveLeft(W.x() + (W.width() - R.width()) / 2.0);
    R.moveTop(W.y() + (W.height() - R.height()) / 2.0);
    // The minimum size is applied by growing equally on both sides, so the window stays centred on
    // the old frame.
    if (in.minimumSize.height() > R.height()) {
        const double grow = in.minimumSize.height() - R.height();
        R.setHeight(in.minimumSize.height());
        R.moveTop(R.y() - grow / 2.0);
    }
    if (in.minimumSize.width() > R.width()) {
        const double grow = in.minimumSize.width() - R.width();
        R.setWidth(in.minimumSize.width());
        R.moveLeft(R.x() - grow / 2.0);
    }
    // The screen limit comes after the minimum size and wins over it. An oversized side is pinned
    // to the screen's top or left edge rather than centred.
    if (R.height() > V.height()) {
        R.setHeight(V.height());
        R.moveTop(V.y());
    }
    if (R.width() > V.width()) {
        R.setWidth(V.width());
        R.moveLeft(V.x());
    }
    // Integral: the smallest whole rectangle containing it.
    const int left = int(std::floor(R.left()));
    const int top = int(std::floor(R.top()));
    // Rounded outward. A left edge of 10.5 with a width of 100.2 gives left 10 and right
    // ceil(110.7) = 111, so the width is 101.
    const int right = int(std::ceil(R.left() + R.width()));
    const int bottom = int(std::ceil(R.top() + R.height()));
    return QRect(left, top, right - left, bottom - top);
}

// Reads its inputs from the live widgets and uses window() without checking it, so the window must
// exist. With no compositor the window is sized as in auto-zoom.
QRect FWTMovieDocumentWindowController::windowFrameToFitMovie() {
    FWTWindowFitInput input;
    QWidget* w = window();
    input.windowFrame = w->geometry();
    input.minimumSize = w->minimumSize();
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    input.visibleScreenFrame = screen ? screen->availableGeometry() : QRect();
    input.compositorScrollSize = m_compositorScrollView ? m_compositorScrollView->size() : QSize();
    input.autoZoom = !m_compositor || m_compositor->isAutoZoom();
    if (FWTMovie* movie = theStopMotionMovie()) {
        input.movieViewSize = movie->movieViewSize();
    }
    if (m_compositor) {
        input.zoomedMovieViewSize = m_compositor->zoomedMovieViewRect().size();
    }
    // The scroll view's pixel ratio is preferred because that is where the movie is drawn. The
    // window's ratio is used only when there is no scroll view.
    input.devicePixelRatio =
        m_compositorScrollView ? m_compositorScrollView->devicePixelRatioF() : w->devicePixelRatioF();
    return windowFrameToFitMovie(input);
}

void FWTMovieDocumentWindowController::resizeWindowToFitMovie() {
    // With Alt held the window takes the screen's standard size instead.
    QWidget* w = window();
    // The current keyboard state is queried, not the modifiers of a stored event, so the result
    // does not depend on what triggered the resize.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) {
        QScreen* screen = w->screen();
        if (screen) {
            w->setGeometry(screen->availableGeometry());
        }
        return;
    }
    w->setGeometry(windowFrameToFitMovie());
}

// Deferred to the next event-loop turn. The QPointer skips the resize if the controller was
// deleted, and isClosing skips it during close.
void FWTMovieDocumentWindowController::scheduleResizeWindowToFitMovie() {
    QPointer<FWTMovieDocumentWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->isClosing()) {
            self->resizeWindowToFitMovie();
        }
    });
}

// The zoom suffix is added only when the movie has storage. Otherwise the plain display name is
// the title.
QString FWTMovieDocumentWindowController::windowTitleForDocumentDisplayName(const QString& displayName) const {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie || !movie->hasMovieStorage()) {
        return displayName;
    }
    const int zoom = m_compositorZoomController ? m_compositorZoomController->zoomIntValue() : 100;
    QString suffix = platform::localizedString(
        QStringLiteral("FWTDocument"), QStringLiteral("DocumentWindowTitleWithZoom"), QStringLiteral(" @ %d%%"));
    // The localized format uses printf-style markers, replaced by hand here. A zoom of 150 turns "
    // @ %d%%" into " @ 150%".
    suffix.replace(QLatin1String("%d"), QString::number(zoom));
    suffix.replace(QLatin1String("%%"), QLatin1String("%"));
    return displayName + suffix;
}

void FWTMovieDocumentWindowController::setCompositorIsZoomed(bool zoomed) {
    if (m_compositorScrollView) {
        // Zoomed: the content keeps its own size and scrolls. Not zoomed: the content is resized
        // to fit and never shows scroll bars.
        const Qt::ScrollBarPolicy policy = zoomed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        m_compositorScrollView->setHorizontalScrollBarPolicy(policy);
        m_compositorScrollView->setVerticalScrollBarPolicy(policy);
        m_compositorScrollView->setWidgetResizable(!zoomed);
    }
}

// --- document state ---------------------------------------------------------------------------

QString FWTMovieDocumentWindowController::stringFromWindowFrame(const QRect& frame) {
    // The stored form keeps its origin at the bottom left of the primary screen.
    const int bottom = primaryScreenHeight() - (frame.y() + frame.height());
    // Frame (100, 100, 400, 300) on a 900-high screen is stored as "{{100, 500}, {400, 300}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(bottom).arg(frame.width()).arg(frame.height());
}

QRect FWTMovieDocumentWindowController::windowFrameFromString(const QString& text) {
    // Negative origins are allowed, since windows can sit left of or below the primary screen;
    // negative sizes do not match. A capture like "1.2.3" reads as 0.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\}\s*,\s*\{\s*([\d.]+)\s*,\s*([\d.]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return {};
    }
    const double x = match.captured(1).toDouble();
    const double y = match.captured(2).toDouble();
    const double width = match.captured(3).toDouble();
    const double height = match.captured(4).toDouble();
    // Values are bounded before qRound turns them into int, so a corrupt string cannot overflow. A
    // failing match or failing bound gives an empty QRect.
    if (!(width >= 0 && width < 1e6 && height >= 0 && height < 1e6 && std::abs(x) < 1e6 && std::abs(y) < 1e6)) {
        return {};
    }
    // The reverse of stringFromWindowFrame: "{{100, 500}, {400, 300}}" on a 900-high screen gives
    // top 900 − 800 = 100.
    const int top = primaryScreenHeight() - qRound(y + height);
    return QRect(qRound(x), top, qRound(width), qRound(height));
}

// Writes into the preset's dictionary through a reference, so the preset itself is changed.
// Without a document or preset nothing is saved.
void FWTMovieDocumentWindowController::saveToDocumentState() {
    FWTMovieDocument* doc = movieDocument();
    const std::shared_ptr<FWTMoviePreset> preset = doc ? doc->documentStateSettings() : nullptr;
    if (!preset) {
        return;
    }
    QVariantMap& state = preset->dictonaryRepresentation();
    // Without a loaded window an empty frame is stored. On restore it fails the minimum-size check
    // unless the window's minimum size is zero.
    state.insert(WindowFrameKey, stringFromWindowFrame(isWindowLoaded() ? window()->geometry() : QRect()));
    if (m_captureSourceController) {
        m_captureSourceController->saveToDocumentStateDict(state);
    }
    const auto save = [&state](const FWTStateArchiving* controller) {
        if (controller) {
            controller->saveToDocumentStateDict(state);
        }
    };
    save(m_sidebarRecordingSourceController.get());
    save(m_timelapseController.get());
    save(m_continuousRecordingController.get());
    save(m_tiltShiftController.get());
    save(m_colorCorrectionController.get());
    save(m_blinkingController.get());
    save(m_onionSkinsController.get());
    save(m_rotoscopeController.get());
    save(m_soundtrackController.get());
    save(m_compositorZoomController.get());
    save(m_sidebarCompositingController.get());
    save(m_trackLabelView ? m_trackLabelView->stateArchiving() : nullptr);
}

void FWTMovieDocumentWindowController::restoreFromDocumentState() {
    FWTMovieDocument* doc = movieDocument();
    const std::shared_ptr<FWTMoviePreset> preset = doc ? doc->documentStateSettings() : nullptr;
    if (!preset) {
        return;
    }
    // A copy is taken, so restoring cannot change the stored state.
    const QVariantMap state = preset->dictonaryRepresentation();
    const QVariant stored = state.value(WindowFrameKey);
    if (stored.isValid()) {
        const QRect frame = windowFrameFromString(stored.toString());
        QWidget* w = window();
        // A stored frame smaller than the window's minimum size, including one that failed to
        // parse, is ignored and the window keeps its current frame.
        if (frame.width() >= w->minimumWidth() && frame.height() >= w->minimumHeight()) {
            w->setGeometry(frame);
        }
    } else {
        // The fit-to-movie resize runs on a later turn, so it sees the zoom and other settings
        // that the controllers below restore first.
        scheduleResizeWindowToFitMovie();
    }
    if (m_captureSourceController) {
        m_captureSourceController->restoreFromDocumentStateDict(state);
    }
    // This lambda takes FWTViewController, not FWTStateArchiving as the save lambda does. That is
    // why the track label view's archiving object is restored by hand below.
    const auto restore = [&state](FWTViewController* controller) {
        if (controller) {
            controller->restoreFromDocumentStateDict(state);
        }
    };
    restore(m_sidebarRecordingSourceController.get());
    restore(m_timelapseController.get());
    restore(m_continuousRecordingController.get());
    restore(m_tiltShiftController.get());
    restore(m_colorCorrectionController.get());
    restore(m_blinkingController.get());
    restore(m_onionSkinsController.get());
    restore(m_rotoscopeController.get());
    restore(m_soundtrackController.get());
    restore(m_compositorZoomController.get());
    restore(m_sidebarCompositingController.get());
    if (m_trackLabelView && m_trackLabelView->stateArchiving()) {
        m_trackLabelView->stateArchiving()->restoreFromDocumentStateDict(state);
    }
}

// --- speech status ----------------------------------------------------------------------------

void FWTMovieDocumentWindowController::updateSpeechRecognitionStatus(const QString& status) {
    // The listening indicator is separate from the text label, so listening does not overwrite the
    // last recognised text.
    if (status == SpeechListening) {
        if (m_speechListeningStatus) {
            m_speechListeningStatus->show();
            m_speechListeningStatus->startAnimation();
        }
        setRemoveSpeechStatusTimer(true, SpeechListeningMs);
        return;
    }
    if (m_speechRecognitionStatus) {
        m_speechRecognitionStatus->setText(status);
        // repaint() paints at once, not on a later turn, so the status appears right away.
        m_speechRecognitionStatus->repaint();
    }
    // An empty status clears the label but does not restart the removal timer.
    if (!status.isEmpty()) {
        setRemoveSpeechStatusTimer(false, SpeechStatusMs);
    }
}

// The flag is not used. QTimer::start restarts a running timer, so only the latest status's delay
// counts.
void FWTMovieDocumentWindowController::setRemoveSpeechStatusTimer(bool, int milliseconds) {
    m_removeSpeechStatusTimer.start(milliseconds);
}

// Removes one layer per call: a visible listening indicator is stopped and hidden first, leaving
// the text, and only a later call clears the text label.
void FWTMovieDocumentWindowController::removeSpeechStatus() {
    if (!m_speechListeningStatus || m_speechListeningStatus->isHidden()) {
        if (m_speechRecognitionStatus) {
            m_speechRecognitionStatus->clear();
            m_speechRecognitionStatus->update();
        }
    } else {
        m_speechListeningStatus->stopAniamtion();
        m_speechListeningStatus->hide();
    }
}

// --- keys -------------------------------------------------------------------------------------

bool FWTMovieDocumentWindowController::processKeyDownEvent(QKeyEvent* event) {
    bool handled = false;
    // Any key ends a full-screen presentation and counts as handled. The key still goes on to the
    // keypad check, so a keypad digit also captures.
    if (m_previewController && m_previewController->isPresentingFullScreen()) {
        m_previewController->presentMovieStop(this);
        handled = true;
    }
    const platform::KeyCodes::KeyPress press = platform::KeyCodes::fromEvent(*event);
    const QString characters = event->text();
    if (!characters.isEmpty() && (press.modifierFlags & platform::KeyCodes::NumericPadKeyMask)) {
        const QChar c = characters.at(0);
        // Keypad 1–9 capture that many frames, so keypad 7 gives 7. Keypad 0 stands for 10, and *
        // opens the frame-count panel through the action chain.
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
            captureMultipleFrames(unsigned(c.digitValue()));
            handled = true;
        } else if (c == QLatin1Char('*')) {
            platform::ActionChain::invoke(this, QStringLiteral("showCaptureFrameCountPanel:"), QVariant());
            return true;
        } else if (c == QLatin1Char('0')) {
            captureMultipleFrames(10);
            return true;
        }
    }
    if (handled) {
        return true;
    }
    // Invalid presses and presses of modifiers alone never reach the shortcut table.
    if (!press.isValid() || press.isModifierOnly) {
        return false;
    }
    // Only the low 16 bits of the key code and the device-independent modifiers are matched, so
    // which side's modifier was used makes no difference.
    return ShortcutPresets::performActionForKeyCode(
        press.keyCode & 0xFFFF, press.modifierFlags & platform::KeyCodes::DeviceIndependentModifierFlagsMask);
}

// --- capture ----------------------------------------------------------------------------------

void FWTMovieDocumentWindowController::captureMultipleFrames(unsigned count) {
    // A count of 0 and a missing capture source both do nothing. A session that cannot be created
    // is likewise skipped without notice.
    if (count == 0 || !m_captureSourceController) {
        return;
    }
    if (FWTCaptureSessionInterface* session = m_captureSourceController->createManualSessionWithCurrentSettings()) {
        session->setCaptureMode(0);
        session->setInsertFrameCount(count);
        session->startSession();
    }
}

void FWTMovieDocumentWindowController::captureAndInsertMultipleFrames(unsigned count) {
    if (count == 0 || !m_captureSourceController) {
        return;
    }
    // Unlike captureMultipleFrames, this uses a session without the current settings and also sets
    // a capture type.
    if (FWTCaptureSessionInterface* session = m_captureSourceController->createManualSession()) {
        session->setCaptureType(1);
        session->setCaptureMode(0);
        session->setInsertFrameCount(count);
        session->startSession();
    }
}

void FWTMovieDocumentWindowController::capturePreview() {
    if (!m_captureSourceController) {
        return;
    }
    // The preview session is started with no mode or count of its own.
    if (FWTCaptureSessionInterface* session = m_captureSourceController->createPreviewSessionWithCurrentSettings()) {
        session->startSession();
    }
}

void FWTMovieDocumentWindowController::captureContinuous() {
    if (!m_captureSourceController) {
        return;
    }
    if (FWTCaptureSessionInterface* session = m_captureSourceController->createManualSessionWithCurrentSettings()) {
        session->setCaptureType(2);
        session->setCaptureMode(1);
        session->startSession();
    }
}

bool FWTMovieDocumentWindowController::isTimeLapseRunning() const {
    // False when there is no time-lapse controller.
    return m_timelapseController && m_timelapseController->isTimeLapseRunning();
}
