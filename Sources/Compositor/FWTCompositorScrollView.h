#pragma once
// The compositor view in the document window with its two dark scroll bars: under auto zoom
// the bars hide and the picture fits; at a fixed zoom they scroll the view's enlarged frame.
#include <QWidget>

class CompositorScroller;
class FWTCompositorView;

class FWTCompositorScrollView : public QWidget {
    Q_OBJECT
public:
    explicit FWTCompositorScrollView(QWidget* parent = nullptr);

    FWTCompositorView* compositor() const { return m_view; }
    CompositorScroller* horizontalScroller() const { return m_horizontal; }
    CompositorScroller* verticalScroller() const { return m_vertical; }

private:
    void synchronizeScrollers();

    FWTCompositorView* m_view;
    CompositorScroller* m_horizontal;
    CompositorScroller* m_vertical;
    bool m_synchronizing = false;
};
