#pragma once
// The compositor view in the document window with its two dark scroll bars: under auto zoom
// the bars hide and the picture fits; at a fixed zoom they scroll the view's enlarged frame.
// It is what the window places as its compositor: it finds the movie and the selected
// source's live picture through the window controller.
#include "FWTCompositorParts.h"

#include <QPointer>
#include <QWidget>

class CompositorScroller;
class FWTCompositorView;
class FWTMovieDocumentWindowController;

class FWTCompositorScrollView : public QWidget, public FWTCompositorViewInterface {
    Q_OBJECT
public:
    explicit FWTCompositorScrollView(QWidget* parent = nullptr);
    FWTCompositorScrollView(FWTMovieDocumentWindowController* windowController, QWidget* parent);

    // --- the window's interface ---
    QWidget* widget() override { return this; }
    void setupTextureObserving() override;
    void setupKeyValueObserving() override;
    void removeKeyValueObserving() override;
    void setPreviewHidden(bool hidden) override;
    void setPreviewBlend(float blend) override;
    void centerMovie() override;
    bool isAutoZoom() const override;
    QRectF zoomedMovieViewRect() const override;

    FWTCompositorView* compositor() const { return m_view; }
    CompositorScroller* horizontalScroller() const { return m_horizontal; }
    CompositorScroller* verticalScroller() const { return m_vertical; }

private:
    void synchronizeScrollers();

    QPointer<FWTMovieDocumentWindowController> m_windowController;
    FWTCompositorView* m_view;
    CompositorScroller* m_horizontal;
    CompositorScroller* m_vertical;
    bool m_synchronizing = false;
};
