#pragma once

#include <QElapsedTimer>
#include <QGradientStops>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>

class QTimer;
class QVariantAnimation;

// The pages of the document window's sidebar: a stack of panels over a vertical gradient,
// with no tabs and no border. Once it has been drawn, every page switch slides a snapshot of
// one page over a snapshot of the other: a later page slides in from the right, an earlier
// one uncovers the new page by sliding away to the right, its leading edge casting a shadow.
// A switch takes width x 0.15 / 256 seconds (five times that with Shift held). Main thread
// only.
class DXSidebarTabView : public QStackedWidget {
    Q_OBJECT
public:
    explicit DXSidebarTabView(QWidget* parent = nullptr);
    ~DXSidebarTabView() override;

    // The gradient from white w x (darker factor) at the top to white w at the bottom.
    void setBackgroundWhite(float white);
    // The gradient from the colour at 0.965 of its brightness (top) to the colour itself.
    void setBackgroundColor(const QColor& color);
    QGradientStops backgroundGradient() const { return m_gradient; }

    // Switches to the page at `index`, sliding when allowed.
    void selectTabViewItem(int index);
    void selectTabViewItem(QWidget* page);

    bool isAnimating() const;
    bool isAnimationEnabled() const { return m_enableAnimation; }
    bool slidesIn() const { return m_slideIn; }
    QRect imageRect() const { return m_imageRect; }
    // Length of the running switch, in milliseconds (0 when none runs).
    int animationDuration() const;
    // Eased progress of the running switch, 0 to 1.
    qreal animationProgress() const;
    // Moves the running switch to `milliseconds` from its start (tests step through it).
    void setAnimationCurrentTime(int milliseconds);
    // Ends the running switch at once.
    void stopAnimation();

    // The switch's length for a panel `width` points wide.
    static int animationDurationForWidth(qreal width, bool shiftHeld);

protected:
    // How much darker the top of the gradient is than the bottom.
    virtual qreal gradientTopFactor() const { return 0.965; }
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void animationDidEnd();
    void animationTimerFired();

    bool m_enableAnimation = false;
    QVariantAnimation* m_animation = nullptr;
    QRect m_imageRect;
    bool m_slideIn = false;
    QPixmap m_oldImage;
    QPixmap m_newImage;
    QGradientStops m_gradient;
    QTimer* m_animationTimer = nullptr;
};
