#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

class QPainter;
class QPainterPath;
class QVariantAnimation;

// The drawing and the pointer logic of the switch: a knob over a track whose "on" and "off"
// halves move with it. Geometry follows the switch's width W and height H:
//   r = floor(H / 2) - 1 (corner radius of the track), h2 = floor(W - H / 2) (half width);
//   knob (x, 0, H, H) with x = 0 off and W - H on; the backgrounds move with the knob, the
//   "off" half at (x + r, 0, h2, H) and the "on" half at (x + r - h2, 0, h2, H).
// States of a gesture: Idle 2, pressed outside the knob 4, pressed on the knob 8, dragging 16.
class FWTSwitchButtonCALayer : public QObject {
    Q_OBJECT
public:
    enum EventState { Idle = 2, PressedOutside = 4, PressedOnKnob = 8, Dragging = 16 };

    explicit FWTSwitchButtonCALayer(const QRectF& frame, QObject* parent = nullptr);
    ~FWTSwitchButtonCALayer() override;

    // The object told of state changes made here: it receives switchButtonLayerChanged
    // (a slot taking this layer) on a later turn of the main event loop.
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    QObject* delegate() const { return m_delegate; }

    QRectF frame() const { return m_frame; }
    // A new size lays the layers out again, keeping the state.
    void setFrame(const QRectF& frame);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    // With `jump` the knob is at its place at once; otherwise it moves there briefly.
    // (Named as the switch's own setOn(on, animated), where animated means "jump".)
    void setOn(bool on, bool animated);

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity) { m_opacity = opacity; }

    void mouseDown(const QPointF& point);
    void mouseDragged(const QPointF& point);
    void mouseUp(const QPointF& point);
    void switchSide();
    bool shouldDrag(qreal dx) const;
    void moveSwitch(const QPointF& point);

    int currentEventState() const { return m_currentEventState; }
    bool isKnobPressed() const { return m_knobPressed; }

    // Layer frames, in the switch's coordinates.
    QRectF knobFrame() const { return m_knob; }
    QRectF backgroundFrame() const { return m_background; }
    QRectF backgroundOffFrame() const { return m_backgroundOff.translated(m_background.topLeft()); }
    QRectF backgroundOnFrame() const { return m_backgroundOn.translated(m_background.topLeft()); }
    QRectF contentOnFrame() const { return m_contentOn.translated(backgroundOnFrame().topLeft()); }
    QRectF contentOffFrame() const { return m_contentOff.translated(backgroundOffFrame().topLeft()); }
    QRectF borderFrame() const { return m_border; }
    QRectF sublayerFrame() const { return m_sublayer; }
    qreal sublayerCornerRadius() const { return m_cornerRadius; }
    // Where the knob is drawn now (it trails knobFrame() while it moves).
    qreal displayedKnobX() const { return m_displayedKnobX; }

    // The images, by resource name; a missing one leaves a plain drawing in its place.
    void setNamedImageBorder(const QString& name);
    void setNamedImageKnobOn(const QString& name);
    void setNamedImageKnobPressed(const QString& name);
    void setNamedImageBackgroundOn(const QString& name);
    void setNamedImageBackgroundOff(const QString& name);
    void setNamedImageContentOn(const QString& name);
    void setNamedImageContentOff(const QString& name);

    // Draws the switch; `mask` clips the track (not the border or the knob).
    void paint(QPainter& painter, const QPainterPath& mask) const;

signals:
    // The drawing changed.
    void needsDisplay();

private:
    void createLayer();
    void placeKnob(qreal x, bool jump);
    void placeContent(QRectF& content, const QImage& image, const QRectF& half) const;
    static QImage plainRoundedImage(const QSizeF& size, qreal radius, const QColor& color);

    QPointer<QObject> m_delegate;
    QRectF m_frame;
    QRectF m_sublayer;
    qreal m_cornerRadius = 0;
    QRectF m_knob;
    QRectF m_background;    // moves with the knob
    QRectF m_backgroundOff; // inside m_background
    QRectF m_backgroundOn;  // inside m_background
    QRectF m_contentOn;     // inside the "on" half
    QRectF m_contentOff;    // inside the "off" half
    QRectF m_border;

    QImage m_imageBorder;
    QImage m_imageKnobNormal;
    QImage m_imageKnobPressed;
    QImage m_imageBackgroundOn;
    QImage m_imageBackgroundOff;
    QImage m_imageContentOn;
    QImage m_imageContentOff;

    int m_currentEventState = Idle;
    QPointF m_mouseDownPointForCurrentEvent;
    bool m_on = false;
    bool m_hidden = false;
    bool m_knobPressed = false;
    bool m_jumpNextMove = true;
    qreal m_opacity = 1.0;
    qreal m_displayedKnobX = 0;
    QVariantAnimation* m_knobAnimation = nullptr;
};
