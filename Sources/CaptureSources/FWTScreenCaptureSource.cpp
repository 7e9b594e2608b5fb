/*
 * A live source that grabs a rectangle of one display, driven by a display link that calls tick()
 * on the link's thread for each frame. Geometry — display, bounds, input rectangle, movie view
 * size and the last frame — is shared between that thread and the main thread under
 * m_geometryMutex. tick() first resizes the input rectangle to the movie view's aspect ratio when
 * that size changed, then grabs the rectangle and pushes it to the preview texture. A capture
 * copies the last grabbed frame into the unprocessed frame. The zoom, display ID and origin are
 * saved to and restored from the document state.
 */
#include "FWTScreenCaptureSource.h"

#include "FWTCaptureSourceDelegate.h"
#include "FWTCaptureSourceError.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTScreenCaptureSourceOptionsViewController.h"
#include "FWTScreenCaptureSourceWindowContentView.h"
#include "FWTScreenCaptureSourceWindowController.h"
#include "FWTSourceRegistration.h"

#include "Bundle.h"
#include "Dispatch.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {
platform::capture::ScreenGrabber::Factory& grabberFactory() {
    static platform::capture::ScreenGrabber::Factory factory;
    return factory;
}
const QString ZoomFactorKey = QStringLiteral("ZoomFactor");
const QString DisplayIDKey = QStringLiteral("DisplayID");
const QString OriginXKey = QStringLiteral("OriginX");
const QString OriginYKey = QStringLiteral("OriginY");
} // namespace

FWTScreenCaptureSource::FWTScreenCaptureSource(QObject* parent)
    : FWTCIImageStreamCaptureSource(parent), m_link([](QString* error) {
          return grabberFactory() ? grabberFactory()(error) : platform::capture::ScreenGrabber::createDefault(error);
      }) {
    // Display IDs are 1-based screen indexes; 0 means no screen, as without a GUI application.
    m_displayID = mainDisplayID();
    m_displayGeometry = displayGeometry(m_displayID);
    m_displayBounds = QRectF(0, 0, m_displayGeometry.width(), m_displayGeometry.height());
    // Starts as a 640×480 area at (30, 40), cut down to fit the display; on a 0×0 display the
    // result is empty.
    m_input = m_displayBounds.intersected(QRectF(30, 40, 640, 480));
    // Any change to the screens re-checks the primary display; without a GUI application there is
    // nothing to watch.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &FWTScreenCaptureSource::displayReconfigured);
        connect(app, &QGuiApplication::screenRemoved, this, &FWTScreenCaptureSource::displayReconfigured);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &FWTScreenCaptureSource::displayReconfigured);
    }
    platform::NotificationCenter::defaultCenter().addObserver(
        this, FWTMovieSettingsDidChangeNotification, nullptr,
        [this](const platform::Notification&) { refreshMovieViewSize(); });
    // Runs before any link starts, so it uses a movie view size observed before this point; while
    // that size is empty it returns at once.
    updateInputDimensionsOnlyOnMovieSizeChanged(true);
    setLivePreviewState(FWTLivePreviewStateOff);
}

FWTScreenCaptureSource::~FWTScreenCaptureSource() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The link is stopped before members are destroyed, because its thread calls back into this
    // source.
    m_link.stop();
    m_optionsPanel.reset();
}

void FWTScreenCaptureSource::registerSourceClass(FWTCaptureSourceRegistry& registry) {
    FWTRegisterSingleSource<FWTScreenCaptureSource>(registry, QStringLiteral("FWTScreenCaptureSource"));
}

void FWTScreenCaptureSource::setGrabberFactory(platform::capture::ScreenGrabber::Factory factory) {
    grabberFactory() = std::move(factory);
}

QIcon FWTScreenCaptureSource::icon() const {
    return QIcon(platform::Bundle::mainBundle()->pathForResource(QStringLiteral("source-screen"), QStringLiteral("png"),
                                                                 QStringLiteral("Images")));
}

void FWTScreenCaptureSource::prepareCleanup() {
    m_link.stop(); // the link thread takes the source lock for every frame
}

void FWTScreenCaptureSource::cleanup() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_optionsPanel)
        m_optionsPanel->cleanup();
    FWTCIImageStreamCaptureSource::cleanup();
}

QString FWTScreenCaptureSource::selectedDeviceName() const {
    return platform::localizedString(FWTSourceStringsTable, QStringLiteral("ScreenCaptureSourceName"),
                                     QStringLiteral("Screen"));
}

void FWTScreenCaptureSource::selectDeviceWithName(const QString&) {
    postSelectedDeviceWillChangeNotification();
    // The texture is made here on the main thread, because tick() would otherwise ask for it from
    // the link thread.
    previewTexture(); // made on the main thread before frames arrive
    refreshMovieViewSize();
    startDisplayLink();
    postSelectedDeviceDidChangeNotification();
    setCanCapturePreview(true);
}

void FWTScreenCaptureSource::deselectDeviceName(const QString&) { stopDisplayLink(); }

// --- displays ----------------------------------------------------------------------------

QRect FWTScreenCaptureSource::displayGeometry(unsigned displayID) {
    // IDs map to QGuiApplication::screens() by index: ID 2 is screens()[1]. An out-of-range ID or
    // 0 yields an empty rectangle.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (displayID == 0 || int(displayID) > screens.size())
        return {};
    return screens[int(displayID) - 1]->geometry();
}

unsigned FWTScreenCaptureSource::mainDisplayID() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    const int index = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    // indexOf gives -1 when there is no primary screen, which maps to 0.
    return index < 0 ? 0 : unsigned(index + 1);
}

void FWTScreenCaptureSource::setDisplayID(unsigned displayID) {
    if (displayID == m_displayID)
        return;
    const QRect geometry = displayGeometry(displayID);
    // The link is stopped before the geometry changes and restarted afterwards, so no frame mixes
    // the old display with the new one.
    stopDisplayLink();
    {
        std::lock_guard lock(m_geometryMutex);
        m_displayID = displayID;
        m_displayGeometry = geometry;
        m_displayBounds = QRectF(0, 0, geometry.width(), geometry.height());
    }
    startDisplayLink();
}

void FWTScreenCaptureSource::displayReconfigured() {
    const unsigned main = mainDisplayID();
    // Follows only to a real new primary display; losing all screens (0) keeps the current one.
    if (main != m_displayID && main != 0) {
        setDisplayID(main);
        // false forces a refit, because the input rectangle may not fit the new display.
        updateInputDimensionsOnlyOnMovieSizeChanged(false);
    }
}

QRectF FWTScreenCaptureSource::displayBounds() const {
    std::lock_guard lock(m_geometryMutex);
    return m_displayBounds;
}

void FWTScreenCaptureSource::setDisplayBounds(const QRectF& bounds) {
    std::lock_guard lock(m_geometryMutex);
    m_displayBounds = bounds;
}

QSizeF FWTScreenCaptureSource::movieViewSize() const {
    std::lock_guard lock(m_geometryMutex);
    return m_movieViewSize;
}

void FWTScreenCaptureSource::setObservedMovieViewSize(QSizeF size) {
    std::lock_guard lock(m_geometryMutex);
    m_observedMovieViewSize = size;
}

void FWTScreenCaptureSource::refreshMovieViewSize() {
    if (FWTMovie* theMovie = movie())
        setObservedMovieViewSize(theMovie->movieViewSize());
}

QRectF FWTScreenCaptureSource::inputRect() const {
    std::lock_guard lock(m_geometryMutex);
    return m_input;
}

void FWTScreenCaptureSource::setInputRect(const QRectF& rect) {
    QSizeF movieSize;
    {
        std::lock_guard lock(m_geometryMutex);
        m_input = rect;
        movieSize = m_movieViewSize;
    }
    // The zoom follows the area's size.
    m_zoomFactor = zoomFactorForFittingSize(rect.size(), movieSize);
}

void FWTScreenCaptureSource::setInputOrigin(double x, double y) {
    std::lock_guard lock(m_geometryMutex);
    m_input.moveTo(x, y);
}

float FWTScreenCaptureSource::zoomFactorForFittingSize(QSizeF fit, QSizeF inner) {
    // An empty size on either side gives a neutral zoom of 1.
    if (fit.isEmpty() || inner.isEmpty())
        return 1.0f;
    // The scale that fits inner into fit: fit 640×480 and inner 1280×720 have aspects 1.33 and
    // 1.78, so the widths decide and the result is 0.5.
    if (inner.width() / inner.height() > fit.width() / fit.height())
        return float(fit.width() / inner.width());
    return float(fit.height() / inner.height());
}

void FWTScreenCaptureSource::updateInputDimensionsOnlyOnMovieSizeChanged(bool onlyOnChange) {
    QSizeF mvs;
    QRectF display;
    QRectF input;
    {
        std::lock_guard lock(m_geometryMutex);
        mvs = m_observedMovieViewSize;
        // Nothing happens until a movie view size has been observed. With onlyOnChange true, the
        // work is skipped while that size equals the one last applied.
        if (mvs.isEmpty() || (onlyOnChange && mvs == m_movieViewSize))
            return;
        m_movieViewSize = mvs;
        display = m_displayBounds;
        input = m_input;
    }
    const double a = mvs.width() / mvs.height();
    // The width follows the view's width times the zoom, and the height keeps the view's aspect:
    // view 1280×720 at zoom 0.5 gives 640×360.
    int w = int(mvs.width() * double(m_zoomFactor.load()));
    int h = int(w / a);
    double originX = input.x(), originY = input.y();
    // An area larger than the display is refitted into the display less 80 points, centred across
    // and placed 65 points from the edge at y = height.
    if (w > display.width() || h > display.height()) {
        const QRectF fit = FWTScreenCaptureSourceWindowContentView::captureRectWithMaximumBoundsSize(
            QSizeF(display.width() - 80, display.height() - 80), a);
        w = int(fit.width());
        h = int(fit.height());
        originY = display.height() - 65 - h;
        originX = display.width() * 0.5 - (w / 2);
    }
    // The area is then pushed back inside the display on the right and at the large-y edge;
    // origins below 0 are not corrected.
    if (originX + w > display.width())
        originX = display.width() - w;
    if (originY + h > display.height())
        originY = display.height() - h;
    setInputRect(QRectF(originX, originY, w, h));
    // The frame window moves on the main thread, whichever thread noticed the change.
    QPointer<FWTScreenCaptureSource> self(this);
    // The signal is sent on the main thread; a source deleted before then sends nothing.
    platform::dispatchMain(this, [self] {
        if (self)
            emit self->geometryDidChange();
    });
}

// --- the link ------------------------------------------------------------------------------

bool FWTScreenCaptureSource::startDisplayLink() {
    // A running link is kept as it is; the state is still set to on.
    if (!m_link.isRunning()) {
        double rate = 60;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            const QList<QScreen*> screens = QGuiApplication::screens();
            if (m_displayID > 0 && int(m_displayID) <= screens.size())
                rate = screens[int(m_displayID) - 1]->refreshRate();
        }
        m_link.start(rate, [this](platform::capture::ScreenGrabber* grabber) { tick(grabber); });
    }
    setLivePreviewState(FWTLivePreviewStateOn);
    return true;
}

void FWTScreenCaptureSource::stopDisplayLink() {
    m_link.stop();
    setLivePreviewState(FWTLivePreviewStateOff);
}

void FWTScreenCaptureSource::tick(platform::capture::ScreenGrabber* grabber) {
    updateInputDimensionsOnlyOnMovieSizeChanged(true);
    // The geometry update runs even when the grabber is null; with no grabber no frame is read.
    if (grabber)
        readFrame(*grabber);
}

void FWTScreenCaptureSource::readFrame(platform::capture::ScreenGrabber& grabber) {
    QRectF input;
    QRect display;
    {
        std::lock_guard lock(m_geometryMutex);
        input = m_input;
        display = m_displayGeometry;
    }
    // Input coordinates have their origin at the lower left. For display height 1080 and an input
    // at y 40 with height 480, the grabbed rectangle starts 1080 − 40 − 480 = 560 pixels from the
    // top.
    const double displayHeight = display.height() > 0 ? display.height() : grabber.desktopBounds().height();
    // From the display's lower-left origin to the desktop's top-left pixels.
    const QRect rect(display.x() + int(input.x()), display.y() + int(displayHeight - input.y() - input.height()),
                     int(input.width()), int(input.height()));
    QString error;
    imaging::Bitmap bitmap = grabber.grab(rect, &error);
    // A failed grab leaves m_actualVideoFrameImage and the preview unchanged, so both keep showing
    // the previous frame.
    if (bitmap.isNull())
        return; // the previous frame stays
    const imaging::Image image = imaging::Image::fromBitmap(std::move(bitmap));
    {
        std::lock_guard lock(m_geometryMutex);
        m_actualVideoFrameImage = image;
    }
    // Counts only frames actually grabbed and published.
    ++m_readFrames;
    updatePreviewTextureWithImage(image);
}

imaging::Image FWTScreenCaptureSource::actualVideoFrameImage() const {
    std::lock_guard lock(m_geometryMutex);
    return m_actualVideoFrameImage;
}

// --- capture -------------------------------------------------------------------------------

bool FWTScreenCaptureSource::captureForObject(QObject* requester, platform::Error* error) {
    // Capturing is reported before the check and withdrawn on failure, so observers see the
    // attempt begin and end.
    setCapturing(true);
    if (actualVideoFrameImage().isNull()) {
        setCapturing(false);
        // Without a grabber (no X display, no screen-cast portal, the user refused) the
        // reason travels with the error rather than leaving a black or empty picture.
        const QString why = m_link.grabberError();
        // Error 1002 carries the grabber's reason as its underlying error when one is known.
        return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(
                                             1002, why.isEmpty() ? platform::Error()
                                                                 : platform::Error::withDescription(
                                                                     QStringLiteral("FWTScreenCapture"), 1, why)));
    }
    // Only a requester that is also a delegate replaces the current one.
    if (auto* delegate = dynamic_cast<FWTCaptureSourceDelegate*>(requester))
        setCaptureDelegate(delegate);
    QPointer<FWTScreenCaptureSource> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->captureDidEndWithError({});
    });
    return true;
}

void FWTScreenCaptureSource::captureDidEndWithError(const platform::Error& error) {
    {
        // The frame is taken under the source lock, which the link thread also takes for each
        // frame, so a frame being published does not interleave with this one.
        std::lock_guard lock(sourceLock());
        setUnprocessedCaptureFrame(actualVideoFrameImage());
    }
    FWTCIImageStreamCaptureSource::captureDidEndWithError(error);
}

// --- document state ------------------------------------------------------------------------

void FWTScreenCaptureSource::saveToDocumentStateDict(QVariantMap& dict) const {
    // A zoom of 0 or below is stored as 1.
    const float zoom = m_zoomFactor.load();
    dict.insert(ZoomFactorKey, zoom > 0 ? zoom : 1.0f);
    dict.insert(DisplayIDKey, m_displayID.load());
    const QRectF input = inputRect();
    dict.insert(OriginXKey, input.x());
    dict.insert(OriginYKey, input.y());
    FWTCIImageStreamCaptureSource::saveToDocumentStateDict(dict);
}

void FWTScreenCaptureSource::restoreFromDocumentStateDict(const QVariantMap& dict) {
    // Without a stored zoom the current one is reset to 1.
    m_zoomFactor = dict.contains(ZoomFactorKey) ? dict.value(ZoomFactorKey).toFloat() : 1.0f;
    // The origin and display are applied only when all three keys exist and the stored display
    // still exists.
    if (dict.contains(DisplayIDKey) && dict.contains(OriginXKey) && dict.contains(OriginYKey)) {
        const unsigned display = dict.value(DisplayIDKey).toUInt();
        const QRect geometry = displayGeometry(display);
        if (!geometry.isEmpty()) {
            const double x = dict.value(OriginXKey).toDouble();
            const double y = dict.value(OriginYKey).toDouble();
            // An origin outside the stored display's size is dropped, but the display switch still
            // happens.
            if (x >= 0 && y >= 0 && x < geometry.width() && y < geometry.height())
                setInputOrigin(x, y);
            if (display != m_displayID)
                setDisplayID(display);
        }
    }
    // The refit runs even when nothing was restored, so the input rectangle matches the current
    // movie view.
    refreshMovieViewSize();
    updateInputDimensionsOnlyOnMovieSizeChanged(false);
    FWTCIImageStreamCaptureSource::restoreFromDocumentStateDict(dict);
}

// --- panels --------------------------------------------------------------------------------

FWTCaptureSourcePanel* FWTScreenCaptureSource::sourceOptionsViewController() {
    // Made on first request and kept until destruction; cleanup() passes on to it.
    if (!m_optionsPanel)
        m_optionsPanel = std::make_unique<FWTScreenCaptureSourceOptionsViewController>(this);
    return m_optionsPanel.get();
}

FWTScreenCaptureSourceWindowController* FWTScreenCaptureSource::screenCaptureSourceWindowController() {
    // The options panel is always created here as the screen-capture type, so the cast matches
    // what sourceOptionsViewController() makes.
    auto* panel = static_cast<FWTScreenCaptureSourceOptionsViewController*>(sourceOptionsViewController());
    return panel->screenCaptureSourceWindowController();
}

void FWTScreenCaptureSource::openSettingsPanel(QObject* sender) {
    screenCaptureSourceWindowController()->openWindow(sender);
}

void FWTScreenCaptureSource::closeSettingsPanel(QObject* sender) {
    screenCaptureSourceWindowController()->closeWindow(sender);
    // A close requested by this source itself (from hideSettingsPanel) keeps the flag, so
    // restoreSettingsPanel can reopen the panel; any other close clears it.
    if (sender != this)
        m_wasSettingsPanelVisible = false;
}

void FWTScreenCaptureSource::hideSettingsPanel(QObject*) {
    // Remembers whether the panel was showing, so a hide followed by a restore returns it to the
    // same state.
    m_wasSettingsPanelVisible = screenCaptureSourceWindowController()->isWindowVisible();
    if (m_wasSettingsPanelVisible)
        closeSettingsPanel(this);
}

void FWTScreenCaptureSource::restoreSettingsPanel(QObject*) {
    // Reopens only what hideSettingsPanel closed.
    if (m_wasSettingsPanelVisible)
        openSettingsPanel(this);
}
