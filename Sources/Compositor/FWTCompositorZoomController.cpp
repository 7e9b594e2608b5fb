#include "FWTCompositorZoomController.h"

#include "FWTCompositorView.h"
#include "FWTCompositorZoom.h"

#include "LocalizedString.h"

FWTCompositorZoomController::FWTCompositorZoomController(QObject* parent)
    : platform::Object(parent)
{
}

void FWTCompositorZoomController::setZoomFactor(float factor) { setKeyValue(QStringLiteral("zoomFactor"), m_zoomFactor, factor); }

void FWTCompositorZoomController::setIsAutoZoom(bool on) { setKeyValue(QStringLiteral("isAutoZoom"), m_isAutoZoom, on); }

void FWTCompositorZoomController::setAutoZoomLocked(bool locked)
{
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

int FWTCompositorZoomController::zoomIntValue() const { return FWTCompositorZoom::zoomIntValue(m_zoomFactor, backingScale()); }

void FWTCompositorZoomController::setZoomIntValue(int percent) { setZoomFactor(float(percent / 100.0 / backingScale())); }

QString FWTCompositorZoomController::zoomDescription() const
{
    const QString format = m_isAutoZoom
        ? platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("Variable at %d %%"),
                                    QStringLiteral("Variable at %d %%"))
        : platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("Fixed at %d %%"),
                                    QStringLiteral("Fixed at %d %%"));
    QString text = format;
    text.replace(QStringLiteral("%d"), QString::number(zoomIntValue()));
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return text;
}

void FWTCompositorZoomController::zoomIncrease()
{
    const double s = backingScale();
    setIsAutoZoom(false);
    setZoomFactor(float(FWTCompositorZoom::nextZoomStep(m_zoomFactor * s) / s));
}

void FWTCompositorZoomController::zoomDecrease()
{
    const double s = backingScale();
    setIsAutoZoom(false);
    setZoomFactor(float(FWTCompositorZoom::previousZoomStep(m_zoomFactor * s) / s));
}

void FWTCompositorZoomController::zoomByMenuTag(int tag)
{
    setIsAutoZoom(false);
    setZoomFactor(float(FWTCompositorZoom::zoomForMenuTag(tag) / backingScale()));
}

void FWTCompositorZoomController::zoomFitToWindow() { setIsAutoZoom(true); }

void FWTCompositorZoomController::zoomToActual() { setZoomFactor(float(1.0 / backingScale())); }

bool FWTCompositorZoomController::validateMenuItem(int tag, bool* checked) const
{
    if (checked)
        *checked = tag == FitToWindowTag && m_isAutoZoom;
    return !m_autoZoomLocked;
}

void FWTCompositorZoomController::bind(FWTCompositorView* view)
{
    unbind();
    if (!view)
        return;
    m_view = view;
    setZoomFactor(view->zoomFactor());
    setIsAutoZoom(view->isAutoZoom());
    m_fromView = connect(view, &FWTCompositorView::zoomChanged, this, [this] {
        if (!m_view)
            return;
        setZoomFactor(m_view->zoomFactor());
        setIsAutoZoom(m_view->isAutoZoom());
    });
    m_toView = connect(this, &platform::Object::keyChanged, view, [this](const QString& key) {
        if (!m_view)
            return;
        if (key == QLatin1String("zoomFactor"))
            m_view->setZoomFactor(m_zoomFactor);
        else if (key == QLatin1String("isAutoZoom"))
            m_view->setIsAutoZoom(m_isAutoZoom);
    });
}

void FWTCompositorZoomController::unbind()
{
    disconnect(m_fromView);
    disconnect(m_toView);
    m_view = nullptr;
}
