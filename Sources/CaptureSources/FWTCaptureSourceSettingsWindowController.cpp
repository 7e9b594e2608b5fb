/*
 * Builds and runs the settings window for one capture source. The constructor subscribes to the
 * source's device, resolution and pixel-aspect notifications, and each of them refreshes the title
 * and labels. The window itself is built lazily by window() or openWindow(). An event filter turns
 * the window's Close and WindowActivate events into windowWillClose() and windowDidBecomeKey(),
 * which detach and attach the source's preview texture. Changes to isWindowVisible are bracketed
 * by willChange and didChange; on close, didChange arrives 100 ms after willChange.
 */
#include "FWTCaptureSourceSettingsWindowController.h"

#include "DXOpenGLTextureView.h"
#include "DXPreviewTexture.h"
#include "FWTCompositorPreviewTexture.h"

#include "Dispatch.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace {
// Looks the text up in the "FWTDocument" table, with the English text as both key and fallback, so
// a missing entry shows the English.
QString documentText(const char* english) {
    const QString key = QString::fromUtf8(english);
    return platform::localizedString(QStringLiteral("FWTDocument"), key, key);
}
} // namespace

std::unique_ptr<FWTCaptureSourceSettingsWindowController>
FWTCaptureSourceSettingsWindowController::create(FWTCaptureSource* source) {
    // A null source gets no controller, so callers must handle a null result.
    if (!source)
        return nullptr;
    return std::make_unique<FWTCaptureSourceSettingsWindowController>(source);
}

// Notifications can arrive before the window exists; updateWindowTitle then returns early, and
// loadWindow catches up by calling it itself.
FWTCaptureSourceSettingsWindowController::FWTCaptureSourceSettingsWindowController(FWTCaptureSource* source)
    : m_source(source) {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, FWTCaptureSourceSelectedDeviceDidChangeNotification, source,
                       [this](const platform::Notification&) { updateWindowTitle(); });
    center.addObserver(this, FWTCaptureSourceDevicePixelResolutionDidChangeNotification, source,
                       [this](const platform::Notification&) { updateWindowTitle(); });
    center.addObserver(this, FWTCaptureSourceDevicePASPDidChangeNotification, source,
                       [this](const platform::Notification&) { updateWindowTitle(); });
}

FWTCaptureSourceSettingsWindowController::~FWTCaptureSourceSettingsWindowController() {
    // Observers are removed first so that none of the lambdas capturing this can run during or
    // after destruction.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The view is parented to m_window and may already be gone; the QPointer reads null then.
    if (m_cameraView)
        m_cameraView->setTexture(static_cast<DXTexture*>(nullptr));
}

QWidget* FWTCaptureSourceSettingsWindowController::window() {
    loadWindow();
    return m_window.get();
}

void FWTCaptureSourceSettingsWindowController::loadWindow() {
    // Idempotent: every later call reuses the same window and widgets.
    if (m_window)
        return;
    // A floating tool window: it stays above the document window and may sit over a
    // full-screen one.
    m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    m_window->setObjectName(QStringLiteral("QTDeviceControls"));
    m_window->resize(480, 420);
    // Row 0 holds the camera view across both columns and takes all extra height; rows 1 and 2
    // pair a right-aligned caption with its value, and column 1 takes the extra width.
    auto* grid = new QGridLayout(m_window.get());
    m_cameraView = new DXOpenGLTextureView(m_window.get());
    m_cameraView->setMinimumSize(320, 240);
    grid->addWidget(m_cameraView, 0, 0, 1, 2);
    auto* resolutionLabel = new QLabel(documentText("Native Resolution:"), m_window.get());
    auto* aspectLabel = new QLabel(documentText("Pixel Aspect Ratio:"), m_window.get());
    m_resolution = new QLabel(m_window.get());
    m_pixelAspectRatio = new QLabel(m_window.get());
    grid->addWidget(resolutionLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_resolution, 1, 1);
    grid->addWidget(aspectLabel, 2, 0, Qt::AlignRight);
    grid->addWidget(m_pixelAspectRatio, 2, 1);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Without this filter, closing or activating the window would never reach windowWillClose or
    // windowDidBecomeKey.
    m_window->installEventFilter(this);
    updateWindowTitle();
}

void FWTCaptureSourceSettingsWindowController::updateWindowTitle() {
    if (!m_window)
        return;
    const QString device = m_source ? m_source->selectedDeviceName() : QString();
    // With no device name the title is the localized "Live Preview"; otherwise the localized "%@"
    // format has the device name put in its place.
    m_window->setWindowTitle(device.isEmpty() ? documentText("Live Preview")
                                              : documentText("%@").replace(QStringLiteral("%@"), device));
    if (m_source) {
        m_resolution->setText(m_source->pixelResolutionString());
        // Four decimals: an aspect ratio of 1 shows as "1.0000".
        m_pixelAspectRatio->setText(QString::number(m_source->devicePixelAspectRatio(), 'f', 4));
    }
}

void FWTCaptureSourceSettingsWindowController::openWindow(QObject*) {
    loadWindow();
    // willChange comes before show() and didChange after activation, so observers read the new
    // visibility only once the preview is attached.
    willChange(QStringLiteral("isWindowVisible"));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Called directly as well, because activation by the window system may not arrive, or may
    // arrive later than show().
    windowDidBecomeKey();
    didChange(QStringLiteral("isWindowVisible"));
}

void FWTCaptureSourceSettingsWindowController::closeWindow(QObject*) {
    if (!m_window || !m_window->isVisible())
        return;
    m_window->close(); // as the close button does: windowWillClose follows
}

bool FWTCaptureSourceSettingsWindowController::isWindowVisible() const { return m_window && m_window->isVisible(); }

void FWTCaptureSourceSettingsWindowController::windowDidBecomeKey() {
    // Only a compositor preview texture can be shown; any other preview leaves the view empty but
    // still refreshes the title.
    if (!m_source || !m_cameraView)
        return;
    auto* preview = dynamic_cast<FWTCompositorPreviewTexture*>(m_source->previewTexture());
    // Attaches only when the view has no texture, so repeated activations keep the same binding
    // and settings.
    if (!m_cameraView->texture() && preview) {
        m_cameraView->setTexture(preview->dxTexture());
        m_cameraView->setShowOpaqueTexture(true);
        m_cameraView->setOverrideTextureVisibility(true);
        m_cameraView->setDrawUnprocessedTextureIfAvailable(true);
    }
    // Refreshed on every activation, not only the first, so the view shows the current frame.
    if (preview)
        preview->updateTexture();
    updateWindowTitle();
}

void FWTCaptureSourceSettingsWindowController::windowWillClose() {
    // A closed window holds no reference to the preview.
    if (m_cameraView)
        m_cameraView->setTexture(static_cast<DXTexture*>(nullptr));
    willChange(QStringLiteral("isWindowVisible"));
    // The context object is this, and observers learn of the close 100 ms after willChange.
    platform::dispatchAfter(std::chrono::milliseconds(100), this,
                            [this] { didChange(QStringLiteral("isWindowVisible")); });
}

bool FWTCaptureSourceSettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window.get()) {
        if (event->type() == QEvent::Close)
            windowWillClose();
        else if (event->type() == QEvent::WindowActivate)
            windowDidBecomeKey();
    }
    // The event is passed on, not consumed, so the Close still closes the window.
    return platform::Object::eventFilter(watched, event);
}

void FWTCaptureSourceSettingsWindowController::cleanup() {
    // hide() sends no close event, so windowWillClose does not run here and observers get no
    // visibility notification.
    if (isWindowVisible())
        m_window->hide();
}
