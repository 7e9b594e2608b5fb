#pragma once
// The zoom state of one document window for its menus, title and document state: the zoom
// factor and auto zoom, kept in step with the compositor view both ways (bind()), the zoom
// steps, and the auto-zoom lock that a settings overlay holds while it needs the whole
// picture. Zoom steps are in device pixels (zoom factor × the window's backing scale). It is
// the zoom panel of the document window (menu actions, the title's percentage, the document
// state).
#include "FWTCompositorParts.h"

#include <QPointer>
#include <QString>

#include <functional>

class FWTCompositorView;

class FWTCompositorZoomController : public FWTCompositorZoomControllerInterface {
    Q_OBJECT
    Q_PROPERTY(float zoomFactor READ zoomFactor WRITE setZoomFactor)
    Q_PROPERTY(bool isAutoZoom READ isAutoZoom WRITE setIsAutoZoom)
    Q_PROPERTY(bool autoZoomLocked READ isAutoZoomLocked WRITE setAutoZoomLocked)
    Q_PROPERTY(int zoomIntValue READ zoomIntValue WRITE setZoomIntValue)
    Q_PROPERTY(QString zoomDescription READ zoomDescription)
    Q_CLASSINFO("dependentKeys:zoomIntValue", "zoomFactor")
    Q_CLASSINFO("dependentKeys:zoomDescription", "zoomFactor,isAutoZoom")

public:
    static constexpr int FitToWindowTag = 53000;

    explicit FWTCompositorZoomController(QObject* parent = nullptr);

    // The window's backing scale (by default the window controller's window's, 1 without one).
    void setBackingScaleFunction(std::function<double()> scale) { m_backingScale = std::move(scale); }
    double backingScale() const { return m_backingScale ? m_backingScale() : 1.0; }

    float zoomFactor() const { return m_zoomFactor; }
    void setZoomFactor(float factor);
    bool isAutoZoom() const { return m_isAutoZoom; }
    void setIsAutoZoom(bool on);
    bool isAutoZoomLocked() const { return m_autoZoomLocked; }
    // Locking remembers the zoom and fits the picture; unlocking brings the zoom back.
    void setAutoZoomLocked(bool locked);
    bool wasAutoZoomActive() const { return m_wasAutoZoomActive; }
    float oldZoomFactor() const { return m_oldZoomFactor; }

    int zoomIntValue() const override;
    void setZoomIntValue(int percent);
    // "Variable at %d %%" under auto zoom, else "Fixed at %d %%" (string table "FWTDocument").
    QString zoomDescription() const;

    void zoomByTag(int tag);
    void zoomToActual();
    // Whether a zoom menu item is enabled, and for the fit item whether it is checked.
    bool validateMenuItem(int tag, bool* checked = nullptr) const;
    bool validateMenuItem(platform::MenuItem* item) override;

    KeyTable documentStateKeysDict() const override;
    void bindValues() override;
    void unbindValues() override;

    // Keeps zoom factor and auto zoom in step with the view, both ways; unbind() ends it.
    void bind(FWTCompositorView* view);
    void unbind();

public slots:
    void zoomIncrease(QObject* sender = nullptr) override;
    void zoomDecrease(QObject* sender = nullptr) override;
    void zoomByMenuTag(platform::MenuItem* item) override;
    void zoomFitToWindow(QObject* sender = nullptr) override;

private:
    void zoomChanged();

    std::function<double()> m_backingScale;
    float m_zoomFactor = 1.0f;
    bool m_isAutoZoom = true;
    bool m_autoZoomLocked = false;
    bool m_wasAutoZoomActive = false;
    float m_oldZoomFactor = 1.0f;
    QPointer<FWTCompositorView> m_view;
    QMetaObject::Connection m_fromView;
    QMetaObject::Connection m_toView;
};
