/*
 * Builds a one-row options panel for a capture source and puts a warning badge on it when the
 * selected device does not match the window's movie. Notifications about device menus, the
 * selected device, device resolution or pixel aspect, and movie settings rerun
 * evaluateCaptureSourceWarnings, which sets the mismatch flags and the badge's image and tooltip.
 * Clicking the badge turns those flags into an alert through resolutionAlert. view() builds the
 * widget lazily and lets subclasses add controls through buildControls. The default subclass adds
 * a checkable Configure button that follows whether the source's settings window is visible.
 */
#include "FWTSourceOptionsViewController.h"

#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceDelegate.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"

#include "Bundle.h"
#include "DXStringFormat.h"
#include "KeyPathObserver.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {
// Uses the English text as its own key in the FWTDocument table, and as the fallback.
QString documentText(const char* english) {
    const QString key = QString::fromUtf8(english);
    return platform::localizedString(QStringLiteral("FWTDocument"), key, key);
}
// Badge images are PNG files in the main bundle's Images folder.
QIcon badgeImage(const QString& name) {
    return QIcon(
        platform::Bundle::mainBundle()->pathForResource(name, QStringLiteral("png"), QStringLiteral("Images")));
}
} // namespace

FWTSourceOptionsViewController::FWTSourceOptionsViewController(FWTCaptureSource* source) : m_source(source) {
    // Registered from the start, so the warning state follows changes before any view exists;
    // updateBadge does nothing until then.
    registerForNotifications();
}

FWTSourceOptionsViewController::~FWTSourceOptionsViewController() {
    // Observers go first, since their callbacks capture this object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A view that a window adopted belongs to that window (and may be gone with it).
    if (!m_viewGuard || m_viewGuard->parent())
        static_cast<void>(m_view.release());
}

void FWTSourceOptionsViewController::registerForNotifications() {
    auto& center = platform::NotificationCenter::defaultCenter();
    auto evaluate = [this](const platform::Notification&) { evaluateCaptureSourceWarnings(); };
    // These three react to any sender; the pixel-aspect one only to this source, and movie
    // settings only to this window's movie.
    center.addObserver(this, FWTDeviceMenuDidUpdateNotification, nullptr, evaluate);
    center.addObserver(this, FWTSelectedDeviceDidChangeNotification, nullptr, evaluate);
    center.addObserver(this, FWTCaptureSourceDevicePixelResolutionDidChangeNotification, nullptr, evaluate);
    center.addObserver(this, FWTCaptureSourceDevicePASPDidChangeNotification, nullptr,
                       [this](const platform::Notification& n) {
                           if (n.object == m_source)
                               evaluateCaptureSourceWarnings();
                       });
    center.addObserver(this, FWTMovieSettingsDidChangeNotification, nullptr, [this](const platform::Notification& n) {
        // The non-null check keeps a notification without an object from matching a source that
        // has no movie.
        if (n.object && n.object == windowMovie())
            evaluateCaptureSourceWarnings();
    });
}

void FWTSourceOptionsViewController::cleanup() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

FWTCaptureSource* FWTSourceOptionsViewController::selectedSource() const {
    // When the source's delegate is an FWTCaptureSourceController, its selected source is checked;
    // otherwise the panel's own source.
    auto* controller = m_source ? dynamic_cast<FWTCaptureSourceController*>(m_source->captureDelegate()) : nullptr;
    return controller ? controller->selectedSource() : m_source.data();
}

FWTMovie* FWTSourceOptionsViewController::windowMovie() const { return m_source ? m_source->movie() : nullptr; }

// False before the view is built and after it has been deleted.
bool FWTSourceOptionsViewController::isVisible() const { return m_viewGuard && m_viewGuard->isVisible(); }

void FWTSourceOptionsViewController::openSettingsAction(QObject* sender) {
    if (m_source)
        m_source->openSettingsPanel(sender);
}

void FWTSourceOptionsViewController::closeSettingsAction(QObject* sender) {
    if (m_source)
        m_source->closeSettingsPanel(sender);
}

void FWTSourceOptionsViewController::evaluateCaptureSourceWarnings() {
    // Everything is reset first, so a mismatch that is gone also clears the badge.
    m_resolutionMismatch = false;
    m_pixelAspectMismatch = false;
    m_warningImageName.clear();
    m_warningTooltip.clear();
    FWTMovie* movie = windowMovie();
    FWTCaptureSource* selected = selectedSource();
    if (movie && selected) {
        const QSizeF device = selected->devicePixelResolution();
        // A width of 0 means the device reports no resolution, which raises no warning.
        if (device.width() > 0 && device != movie->movieSize()) {
            m_resolutionMismatch = true;
            m_warningImageName = QStringLiteral("info-badge");
            m_warningTooltip = documentText("Resolutions do not match. Click for more info…");
        }
        // Checked second, so when both differ the pixel-aspect image and tooltip win. The
        // tolerance is 0.001: 1.0 vs. 0.9 warns, 1.0 vs. 1.0005 does not.
        if (std::abs(movie->moviePixelAspectRatio() - selected->devicePixelAspectRatio()) > 0.001) {
            m_pixelAspectMismatch = true;
            m_warningImageName = QStringLiteral("alert-badge");
            m_warningTooltip = documentText("Pixel aspect ratio does not match. Click for more info…");
        }
    }
    updateBadge();
}

std::optional<FWTSourceOptionsViewController::Explanation> FWTSourceOptionsViewController::resolutionAlert() const {
    FWTMovie* movie = windowMovie();
    FWTCaptureSource* selected = selectedSource();
    if (!movie || !selected)
        return std::nullopt;
    // Pixel aspect is explained first, matching the badge that wins in
    // evaluateCaptureSourceWarnings.
    if (m_pixelAspectMismatch) {
        return Explanation{
            documentText("Pixel aspect ratio of input device and movie do not match."),
            DXStringWithFormat(documentText("Your movie has a different pixel aspect ratio (%.4f) than the "
                                            "native pixel aspect ratio of the selected source device "
                                            "(%.4f). Each image will therefore be resized when inserted "
                                            "into the movie."),
                               movie->moviePixelAspectRatio(), selected->devicePixelAspectRatio())};
    }
    // Sizes are written in whole pixels, e.g. "1920 x 1080".
    if (m_resolutionMismatch) {
        const QSizeF m = movie->movieSize();
        const QSizeF d = selected->devicePixelResolution();
        return Explanation{
            documentText("Resolutions of input device and movie do not match."),
            DXStringWithFormat(documentText("Your movie has a different pixel resolution (%@) than the "
                                            "native resolution of the selected source device (%@). Each "
                                            "image will therefore be resized when inserted into the movie."),
                               DXStringWithFormat(QStringLiteral("%.0f x %.0f"), m.width(), m.height()),
                               DXStringWithFormat(QStringLiteral("%.0f x %.0f"), d.width(), d.height()))};
    }
    // The flags from the last evaluation decide; with neither set there is nothing to explain.
    return std::nullopt;
}

void FWTSourceOptionsViewController::displayResolutionAlert(QObject*) {
    const std::optional<Explanation> explanation = resolutionAlert();
    if (!explanation)
        return;
    // The view's window is the alert's parent; once the view is gone the alert has none.
    QMessageBox alert(QMessageBox::Warning, QString(), explanation->message, QMessageBox::NoButton,
                      m_viewGuard ? m_viewGuard->window() : nullptr);
    alert.setInformativeText(explanation->details);
    alert.addButton(documentText("OK"), QMessageBox::AcceptRole);
    alert.exec();
}

QWidget* FWTSourceOptionsViewController::view() {
    // One view per live widget; once that widget is deleted, the guard reads null and a new one is
    // built.
    if (m_viewGuard)
        return m_viewGuard.data();
    static_cast<void>(m_view.release()); // deleted by the window that had adopted it
    m_view = std::make_unique<QWidget>();
    m_viewGuard = m_view.get();
    // The view's object name is the panel's nibName.
    m_view->setObjectName(nibName());
    auto* layout = new QHBoxLayout(m_view.get());
    layout->setContentsMargins(6, 2, 6, 2);
    m_badge = new QToolButton(m_view.get());
    m_badge->setAutoRaise(true);
    m_badge->setIconSize(QSize(16, 16));
    // A badge click opens the explanation alert.
    connect(m_badge, &QToolButton::clicked, this, [this] { displayResolutionAlert(m_badge); });
    layout->addWidget(m_badge);
    // Subclasses add their controls after the badge.
    buildControls(m_view.get(), layout);
    // The sidebar gives the panel the height it has: one row of controls.
    m_view->setFixedHeight(m_view->sizeHint().height());
    m_view->resize(m_view->sizeHint());
    // The badge shows the current state from the first display.
    evaluateCaptureSourceWarnings();
    return m_view.get();
}

void FWTSourceOptionsViewController::updateBadge() {
    if (!m_badge)
        return;
    // Hidden whenever there is no warning.
    m_badge->setVisible(!m_warningImageName.isEmpty());
    m_badge->setIcon(m_warningImageName.isEmpty() ? QIcon() : badgeImage(m_warningImageName));
    m_badge->setToolTip(m_warningTooltip);
}

// --- the default panel -----------------------------------------------------------------

FWTDefaultSourceOptionsViewController::FWTDefaultSourceOptionsViewController(FWTCaptureSource* source)
    : FWTSourceOptionsViewController(source) {}

FWTDefaultSourceOptionsViewController::~FWTDefaultSourceOptionsViewController() = default;

// Factory for the default panel; the caller owns it.
std::unique_ptr<FWTCaptureSourcePanel> FWTDefaultSourceOptionsViewController::create(FWTCaptureSource* source) {
    return std::make_unique<FWTDefaultSourceOptionsViewController>(source);
}

void FWTDefaultSourceOptionsViewController::buildControls(QWidget* view, QHBoxLayout* layout) {
    // Checkable, so the button can show whether the settings window is open.
    m_configureButton = new QPushButton(documentText("Configure…"), view);
    m_configureButton->setCheckable(true);
    connect(m_configureButton, &QPushButton::clicked, this, [this] { configureAction(m_configureButton); });
    // The stretch pushes the button to the right end of the row.
    layout->addStretch(1);
    layout->addWidget(m_configureButton);
    // Set up after the button exists, since the observation writes into it.
    initializeKVO();
}

void FWTDefaultSourceOptionsViewController::initializeKVO() {
    // The button shows whether the settings window is open, however it was opened: the
    // window's controller is watched from the moment the source makes it.
    if (!source())
        return;
    auto attach = [this] {
        auto* settings = dynamic_cast<QObject*>(source() ? source()->captureSourceSettingsWindowController() : nullptr);
        // Nothing to watch yet, or already watching: an active observation is kept, not replaced.
        if (!settings || m_windowVisible.isActive())
            return;
        m_windowVisible =
            platform::observe(settings, QStringLiteral("isWindowVisible"),
                              platform::ObservingOption::New | platform::ObservingOption::Initial,
                              [this](const QVariant&, const QVariant& visible) {
                                  // Initial sets the button from the window's current visibility
                                  // right away; afterwards only real differences change it.
                                  if (m_configureButton && m_configureButton->isChecked() != visible.toBool())
                                      m_configureButton->setChecked(visible.toBool());
                              });
    };
    // Attaches as soon as the source announces a settings window controller.
    connect(source(), &platform::Object::keyChanged, this, [attach](const QString& key) {
        if (key == QLatin1String("captureSourceSettingsWindowController"))
            attach();
    });
    // Attaches now in case the controller already exists.
    attach();
}

void FWTDefaultSourceOptionsViewController::configureAction(QObject* sender) {
    FWTCaptureSourcePanel* settings = source() ? source()->captureSourceSettingsWindowController() : nullptr;
    // Toggles: a visible window is closed, otherwise the settings are opened.
    if (settings && settings->isVisible())
        closeSettingsAction(sender);
    else
        openSettingsAction(sender);
    // Until the window's own announcement arrives the button keeps the state the click gave.
    FWTCaptureSourcePanel* now = source() ? source()->captureSourceSettingsWindowController() : nullptr;
    // With a controller the button follows its visibility; without one it keeps the checked state
    // the click gave it.
    if (m_configureButton && now)
        m_configureButton->setChecked(now->isVisible());
}
