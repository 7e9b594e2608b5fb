#pragma once
// A plain OpenGL view of one texture (the cue-video window, the full-screen preview, the key
// colour picker, the settings windows): fitted with its pixel aspect ratio, centred, on black,
// optionally over the checkerboard. It observes its texture only while its window is visible.
#include "DXTextureViewRenderer.h"
#include "FWTCompositorParts.h"
#include "FWTOpenGLContext.h"

#include <QOpenGLWidget>

#include <memory>

class DXOpenGLTextureView : public QOpenGLWidget, public FWTTextureViewInterface {
    Q_OBJECT
public:
    explicit DXOpenGLTextureView(QWidget* parent = nullptr);
    ~DXOpenGLTextureView() override;

    DXTexture* texture() const { return m_texture; }
    // A different texture: stops observing the old one, observes the new one while visible,
    // redraws. The same texture again does nothing. The texture must outlive its showing here
    // (or be replaced first).
    void setTexture(DXTexture* texture);
    // The window's interface: a movie texture (the compositor's own kind, others draw nothing).
    QWidget* widget() override { return this; }
    void setTexture(FWTMovieTexture* texture) override;
    const DXTextureViewOptions& options() const { return m_options; }
    void setShowOpaqueTexture(bool on) override;
    void setOverrideTextureVisibility(bool on) override;
    void setShowCheckerboard(bool on);
    void setDrawUnprocessedTextureIfAvailable(bool on) { m_options.drawUnprocessedTextureIfAvailable = on; }
    // The filtered live picture here; the colour picker shows the unfiltered one.
    virtual bool useProcessedVideoFrame() const { return true; }

    // Backing pixels of the view's bounds and of the drawn picture.
    QRectF backingBounds() const;
    QRectF calculateTextureDrawingRect() const;
    int redrawRequests() const { return m_redrawRequests; }

public slots:
    void textureDidChange();
    void textureDidInvalidate() { setTexture(static_cast<DXTexture*>(nullptr)); }

protected:
    void initializeGL() override;
    void paintGL() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void requestRedraw();

    DXTexture* m_texture = nullptr;
    DXTextureViewOptions m_options;
    std::unique_ptr<FWTOpenGLContext> m_context;
    DXTextureViewRenderer m_renderer;
    int m_redrawRequests = 0;
};
