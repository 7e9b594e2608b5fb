#pragma once

#include <QEasingCurve>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

// A picture that pulses (fades in over 0.75 s, out over 0.75 s, again and again) and sends
// its action to its target when clicked: the stop sign over a running capture button.
class DXPulsatingProgressIndicatorControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int FadeMilliseconds = 750;

    explicit DXPulsatingProgressIndicatorControl(QWidget* parent = nullptr);
    ~DXPulsatingProgressIndicatorControl() override;

    // Shown scaled to fit, keeping its proportions, centred.
    QImage image() const { return m_image; }
    void setImage(const QImage& image);

    // Action chain conventions: the target's slot named after the action, with this control
    // as sender.
    void setTarget(QObject* target) { m_target = target; }
    QObject* target() const { return m_target; }
    void setAction(const QString& action) { m_action = action; }
    QString action() const { return m_action; }

    bool isAnimating() const { return m_isAnimating; }
    // Starts pulsing from invisible, unless it pulses already.
    void startAnimation();
    // Stops pulsing: the fade under way finishes, no other starts. (Spelled as its callers
    // know it.)
    void stopAniamtion();

    qreal opacity() const;
    // The fade under way, if any: true while one runs.
    bool isFading() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void animatePulseIn();
    void animatePulseOut();
    void fade(qreal to, QEasingCurve::Type curve, void (DXPulsatingProgressIndicatorControl::*next)());

    QImage m_image;
    QPointer<QObject> m_target;
    QString m_action;
    bool m_isAnimating = false;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QPropertyAnimation* m_fade = nullptr;
};
