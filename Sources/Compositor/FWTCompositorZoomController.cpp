/*
 * Holds one window's zoom factor and auto-zoom flag and turns zoom menu actions into changes to
 * them. The title is refreshed only when setKeyValue reports a changed value. bind() mirrors both
 * values to and from the compositor view. Zoom steps and menu tags are device-pixel zooms, so they
 * are multiplied or divided by backingScale() on the way in and out.
 */
#include "FWTCompositorZoomController.h"

#include "FWTCompositorScrollView.h"
#include "FWTCompositorView.h"
#include "FWTCompositorZoom.h"
#include "FWTMovieDocumentWindowController.h"

#include "LocalizedString.h"
#include "MenuItem.h"

FWTCompositorZoomController::FWTCompositorZoomController(QObject* parent)
    : FWTCompositorZoomControllerInterface(QString(), parent) {
    // The window is looked up on every call, so the scale follows the window controller's current
    // window, and it falls back to 1 without one.
    m_backingScale = [this] {
        FWTMovieDocumentWindowController* controller = windowController();
        QWidget* window = controller ? controller->window() : nullptr;
        return window ? window->devicePixelRatioF() : 1.0;
    };
}

void FWTCompositorZoomController::setZoomFactor(float factor) {
    // zoomChanged() runs only when setKeyValue reports that the stored value changed.
    if (setKeyValue(QStringLiteral("zoomFactor"), m_zoomFactor, factor))
        zoomChanged();
}

void FWTCompositorZoomController::setIsAutoZoom(bool on) {
    if (setKeyValue(QStringLiteral("isAutoZoom"), m_isAutoZoom, on))
        zoomChanged();
}

// The window's title shows the zoom.
void FWTCompositorZoomController::zoomChanged() {
    if (FWTMovieDocumentWindowController* controller = windowController())
        controller->synchronizeWindowTitleWithDocumentName();
}

// Maps the names stored in the document state to this object's property names.
FWTStateArchiving::KeyTable FWTCompositorZoomController::documentStateKeysDict() const {
    return {{QStringLiteral("Zoom Factor"), QStringLiteral("zoomFactor")},
            {QStringLiteral("Auto Zoom enabled"), QStringLiteral("isAutoZoom")},
            {QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")}};
}

void FWTCompositorZoomController::bindValues() {
    FWTCompositorZoomControllerInterface::bindValues();
    FWTMovieDocumentWindowController* controller = windowController();
    auto* compositor = controller ? dynamic_cast<FWTCompositorScrollView*>(controller->compositor()) : nullptr;
    if (!compositor)
        return;
    // The panel's restored state wins over the view's start values.
    const float factor = m_zoomFactor;
    const bool autoZoom = m_isAutoZoom;
    compositor->compositor()->setIsAutoZoom(autoZoom);
    if (!autoZoom)
        compositor->compositor()->setZoomFactor(factor);
    // bind() first copies the view's values into this controller, so the view is given the
    // restored values before binding, and those restored values are what come back.
    bind(compositor->compositor());
}

void FWTCompositorZoomController::unbindValues() {
    unbind();
    FWTCompositorZoomControllerInterface::unbindValues();
}

// The early return keeps a repeated lock from overwriting the saved zoom. The zoom is saved before
// auto zoom is forced on, and unlocking restores either auto zoom or the saved fixed factor.
void FWTCompositorZoomController::setAutoZoomLocked(bool locked) {
    if (m_autoZoomLocked == locked)
        return;
    if (locked) {
        m_wasAutoZoomActive = m_isAutoZoom;
        m_oldZoomFactor = m_zoomFactor;
        setKeyValue(QStringLiteral("autoZoomLocked"), m_autoZoomLocked, true);
        setIsAutoZoom(true);
        return;
    }
    setKeyValue(QStringLiteral("autoZoomLocked"), m_autoZoomLocked, false);
    if (m_wasAutoZoomActive) {
        setIsAutoZoom(true);
    } else {
        setIsAutoZoom(false);
        setZoomFactor(m_oldZoomFactor);
    }
}

// A factor of 0.75 at backing scale 2 gives 150.
int FWTCompositorZoomController::zoomIntValue() const {
    return FWTCompositorZoom::zoomIntValue(m_zoomFactor, backingScale());
}

// The inverse of zoomIntValue(): 200 % at backing scale 2 gives a factor of 1.0.
void FWTCompositorZoomController::setZoomIntValue(int percent) {
    setZoomFactor(float(percent / 100.0 / backingScale()));
}

// The format is filled by plain text replacement, so auto zoom at 150 gives "Variable at 150 %".
QString FWTCompositorZoomController::zoomDescription() const {
    const QString format =
        m_isAutoZoom ? platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("Variable at %d %%"),
                                                 QStringLiteral("Variable at %d %%"))
                     : platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("Fixed at %d %%"),
                                                 QStringLiteral("Fixed at %d %%"));
    QString text = format;
    text.replace(QStringLiteral("%d"), QString::number(zoomIntValue()));
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return text;
}

// Steps in device pixels from the current factor, which under auto zoom is the fitted one taken
// from the view. For example, factor 0.5 at scale 2 is device zoom 1.0, the next step is 1.5, and
// the new factor is 0.75.
void FWTCompositorZoomController::zoomIncrease(QObject*) {
    const double s = backingScale();
    setIsAutoZoom(false);
    setZoomFactor(float(FWTCompositorZoom::nextZoomStep(m_zoomFactor * s) / s));
}

void FWTCompositorZoomController::zoomDecrease(QObject*) {
    const double s = backingScale();
    setIsAutoZoom(false);
    setZoomFactor(float(FWTCompositorZoom::previousZoomStep(m_zoomFactor * s) / s));
}

void FWTCompositorZoomController::zoomByMenuTag(platform::MenuItem* item) {
    if (item)
        zoomByTag(item->tag());
}

void FWTCompositorZoomController::zoomByTag(int tag) {
    setIsAutoZoom(false);
    // The menu tag's device zoom is divided by the backing scale to get the factor.
    setZoomFactor(float(FWTCompositorZoom::zoomForMenuTag(tag) / backingScale()));
}

void FWTCompositorZoomController::zoomFitToWindow(QObject*) { setIsAutoZoom(true); }

// Gives a device zoom of 1, shown as 100 %.
void FWTCompositorZoomController::zoomToActual() { setZoomFactor(float(1.0 / backingScale())); }

// Every zoom item is disabled while auto zoom is locked, and only the fit item can be checked.
bool FWTCompositorZoomController::validateMenuItem(int tag, bool* checked) const {
    if (checked)
        *checked = tag == FitToWindowTag && m_isAutoZoom;
    return !m_autoZoomLocked;
}

bool FWTCompositorZoomController::validateMenuItem(platform::MenuItem* item) {
    if (!item)
        return false;
    bool checked = false;
    const bool enabled = validateMenuItem(item->tag(), &checked);
    if (item->tag() == FitToWindowTag)
        item->setState(checked ? platform::MenuItem::State::On : platform::MenuItem::State::Off);
    return enabled;
}

// unbind() first, so at most one view is connected. The controller then takes the view's current
// values before the two connections are made.
void FWTCompositorZoomController::bind(FWTCompositorView* view) {
    unbind();
    if (!view)
        return;
    m_view = view;
    setZoomFactor(view->zoomFactor());
    setIsAutoZoom(view->isAutoZoom());
    // m_view becomes null after unbind() or when the view is destroyed, so a late signal does
    // nothing.
    m_fromView = connect(view, &FWTCompositorView::zoomChanged, this, [this] {
        if (!m_view)
            return;
        setZoomFactor(m_view->zoomFactor());
        setIsAutoZoom(m_view->isAutoZoom());
    });
    // Only the zoomFactor and isAutoZoom keys are pushed to the view; any other changed key is
    // ignored.
    m_toView = connect(this, &platform::Object::keyChanged, view, [this](const QString& key) {
        if (!m_view)
            return;
        if (key == QLatin1String("zoomFactor"))
            m_view->setZoomFactor(m_zoomFactor);
        else if (key == QLatin1String("isAutoZoom"))
            m_view->setIsAutoZoom(m_isAutoZoom);
    });
}

void FWTCompositorZoomController::unbind() {
    disconnect(m_fromView);
    disconnect(m_toView);
    m_view = nullptr;
}
