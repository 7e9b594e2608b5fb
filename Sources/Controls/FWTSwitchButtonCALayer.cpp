/*
 * Keeps the switch's on/off state, lays out its knob, track halves and contents for a frame, and
 * turns pointer gestures into a new state. mouseDown records where a gesture began, mouseDragged
 * moves the knob only if the press was on it, and mouseUp settles the knob on a side through
 * switchSide, which calls setOn. setOn tells the delegate through a queued call and places the
 * knob. The logical frames move at once, while m_displayedKnobX follows them through a short
 * animation and paint shifts the track by the difference; each visible change emits needsDisplay
 * for the owner to repaint.
 */
#include "FWTSwitchButtonCALayer.h"

#include "DXNamedImage.h"

#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
// Length of an animated move of the knob from one end to the other.
constexpr int KnobMoveMilliseconds = 150;
} // namespace

FWTSwitchButtonCALayer::FWTSwitchButtonCALayer(const QRectF& frame, QObject* parent) : QObject(parent), m_frame(frame) {
    // The delegate is told through a queued call, which needs the type by name.
    qRegisterMetaType<FWTSwitchButtonCALayer*>();
    m_knobAnimation = new QVariantAnimation(this);
    m_knobAnimation->setDuration(KnobMoveMilliseconds);
    m_knobAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step moves only the drawn knob position; the logical frames already hold the
    // destination.
    connect(m_knobAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_displayedKnobX = value.toReal();
        emit needsDisplay();
    });
    createLayer();
    m_currentEventState = Idle;
}

FWTSwitchButtonCALayer::~FWTSwitchButtonCALayer() = default;

// Rounds the size up to at least 1x1 pixel and leaves everything outside the rounded rectangle
// transparent.
QImage FWTSwitchButtonCALayer::plainRoundedImage(const QSizeF& size, qreal radius, const QColor& color) {
    QImage image(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    painter.fillPath(path, color);
    return image;
}

void FWTSwitchButtonCALayer::createLayer() {
    const qreal w = m_frame.width();
    const qreal h = m_frame.height();
    // Example: W 50, H 20 gives r 9 and h2 floor(50 - 10) = 40, so the "off" half spans x 9 to 49
    // and the "on" half x -31 to 9 while the knob rests at 0.
    const qreal r = std::floor(h / 2.0) - 1.0;
    const qreal h2 = std::floor(w - h / 2.0);
    m_cornerRadius = r;
    m_sublayer = QRectF(0, 0, h, h);
    // The knob's side comes from m_on, so rebuilding the layout keeps the state.
    m_knob = QRectF(m_on ? w - h : 0, 0, h, h);
    m_background = m_knob;
    m_backgroundOff = QRectF(r, 0, h2, h);
    m_backgroundOn = QRectF(r - h2, 0, h2, h);
    m_border = QRectF(0, 0, w, h);
    // Any later move animates from here.
    m_displayedKnobX = m_knob.x();

    // Plain drawings until images are named.
    const QSizeF whole(w, h);
    QImage knob(std::max(1, int(h)), std::max(1, int(h)), QImage::Format_ARGB32_Premultiplied);
    knob.fill(Qt::transparent);
    {
        QPainter painter(&knob);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::gray);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0, 0, h, h));
    }
    m_imageKnobNormal = knob;
    QImage pressed = knob;
    {
        QPainter painter(&pressed);
        // SourceIn keeps the knob's alpha and replaces only its colour, so the pressed knob has
        // the same round shape in a darker grey.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pressed.rect(), Qt::darkGray);
    }
    m_imageKnobPressed = pressed;
    m_imageBackgroundOn = plainRoundedImage(whole, r, Qt::green);
    m_imageBackgroundOff = plainRoundedImage(whole, r, Qt::red);
    m_imageContentOn = plainRoundedImage(QSizeF(h / 2, h / 2), r, Qt::white);
    m_imageContentOff = m_imageContentOn;
    // A null border is skipped by paint.
    m_imageBorder = QImage();
    // Content is placed after its image is set, because its rectangle depends on the image's size.
    placeContent(m_contentOn, m_imageContentOn, m_backgroundOn);
    placeContent(m_contentOff, m_imageContentOff, m_backgroundOff);
}

void FWTSwitchButtonCALayer::setFrame(const QRectF& frame) {
    if (frame == m_frame) {
        return;
    }
    m_frame = frame;
    // createLayer replaces every image with plain drawings, so the current images are copied first
    // and put back afterwards.
    const QImage contentOn = m_imageContentOn;
    const QImage contentOff = m_imageContentOff;
    const QImage border = m_imageBorder;
    const QImage knob = m_imageKnobNormal;
    const QImage knobPressed = m_imageKnobPressed;
    const QImage on = m_imageBackgroundOn;
    const QImage off = m_imageBackgroundOff;
    createLayer();
    // Images stay; only their places change.
    m_imageContentOn = contentOn;
    m_imageContentOff = contentOff;
    m_imageBorder = border;
    m_imageKnobNormal = knob;
    m_imageKnobPressed = knobPressed;
    m_imageBackgroundOn = on;
    m_imageBackgroundOff = off;
    // Placed again because the restored content images may differ in size from the plain ones
    // createLayer placed.
    placeContent(m_contentOn, m_imageContentOn, m_backgroundOn);
    placeContent(m_contentOff, m_imageContentOff, m_backgroundOff);
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::placeContent(QRectF& content, const QImage& image, const QRectF& half) const {
    const qreal h = m_frame.height();
    // A null image gets a zero-sized rectangle; sizes are in device-independent pixels.
    const QSizeF size = image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
    // Centres the image in the half, flooring each part: half width 40, H 20 and a 10x10 image
    // give floor(5) + 10 = 15 and y 5, so the image spans 15 to 25 of the half.
    const qreal x = std::floor((half.width() - h - size.width()) * 0.5) + std::floor(h * 0.5);
    const qreal y = std::floor((half.height() - size.height()) * 0.5);
    content = QRectF(QPointF(x, y), size);
}

void FWTSwitchButtonCALayer::setOn(bool on) {
    if (on == m_on) {
        return;
    }
    m_on = on;
    // Queued, so the delegate runs after this call returns, and only if it still exists when the
    // call is made.
    if (m_delegate) {
        QMetaObject::invokeMethod(m_delegate, "switchButtonLayerChanged", Qt::QueuedConnection,
                                  Q_ARG(FWTSwitchButtonCALayer*, this));
    }
    // switchSide re-enters setOn with the value just stored, which returns at once, and then
    // places the knob.
    switchSide();
}

void FWTSwitchButtonCALayer::setOn(bool on, bool animated) {
    // switchSide reads m_jumpNextMove; it holds `animated` for this call only and is restored
    // afterwards, so true makes the knob jump and false animates it.
    const bool jumped = m_jumpNextMove;
    m_jumpNextMove = animated;
    setOn(on);
    m_jumpNextMove = jumped;
}

void FWTSwitchButtonCALayer::mouseDown(const QPointF& point) {
    // The hit test uses the logical knob frame, not where the knob is drawn during an animation.
    m_currentEventState = m_knob.contains(point) ? PressedOnKnob : PressedOutside;
    m_knobPressed = true;
    m_mouseDownPointForCurrentEvent = point;
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::mouseDragged(const QPointF& point) {
    // A drag that began outside the knob is ignored; that gesture ends as a click in mouseUp.
    if (m_currentEventState != PressedOnKnob && m_currentEventState != Dragging) {
        return;
    }
    m_currentEventState = Dragging;
    moveSwitch(point);
}

void FWTSwitchButtonCALayer::moveSwitch(const QPointF& point) {
    if (m_hidden) {
        return;
    }
    // dx is measured from the last point that moved the knob; after pushing past an end the
    // reference stays, so the knob keeps still until the pointer comes back past where it stopped.
    const qreal dx = point.x() - m_mouseDownPointForCurrentEvent.x();
    if (!shouldDrag(dx)) {
        return;
    }
    const qreal limit = m_frame.width() - m_knob.width();
    // Clamped to 0..W-H, and jumping so the drawn knob stays under the pointer: W 50, H 20, x 25
    // and dx 8 give 30.
    placeKnob(std::clamp(m_knob.x() + dx, 0.0, std::max(0.0, limit)), true);
    m_mouseDownPointForCurrentEvent = point;
}

bool FWTSwitchButtonCALayer::shouldDrag(qreal dx) const {
    const qreal limit = m_frame.width() - m_knob.width();
    if (dx < 0 && m_knob.x() <= 0) {
        return false;
    }
    if (dx > 0 && m_knob.x() >= limit) {
        return false;
    }
    return true;
}

// Every gesture ends here whatever its state: a click or a press without a drag toggles, a drag
// settles by position.
void FWTSwitchButtonCALayer::mouseUp(const QPointF&) {
    switchSide();
    m_knobPressed = false;
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::switchSide() {
    const qreal w = m_frame.width();
    bool on = false;
    if (m_currentEventState == Dragging) {
        // Example with W 50: knob x 16 has its centre at 26, past 25, so it turns on and snaps to
        // 30.
        on = m_knob.x() + m_knob.width() / 2.0 > w / 2.0;
    } else {
        // A click, or a change made in code: the side away from where the knob rests.
        on = m_knob.x() == 0.0;
    }
    setOn(on);
    // m_jumpNextMove is true by default, so the end of a gesture and a plain setOn jump; only
    // setOn(on, false) animates.
    placeKnob(m_on ? w - m_knob.width() : 0.0, m_jumpNextMove);
    m_currentEventState = Idle;
}

void FWTSwitchButtonCALayer::placeKnob(qreal x, bool jump) {
    m_knob.moveLeft(x);
    // The track's frame follows the logical knob, so both halves and their contents move with it.
    m_background = m_knob;
    if (jump) {
        m_knobAnimation->stop();
        m_displayedKnobX = x;
        emit needsDisplay();
    } else if (m_displayedKnobX != x) {
        m_knobAnimation->stop();
        m_knobAnimation->setStartValue(m_displayedKnobX);
        m_knobAnimation->setEndValue(x);
        m_knobAnimation->start();
    }
}

void FWTSwitchButtonCALayer::setNamedImageBorder(const QString& name) {
    m_imageBorder = DXNamedImage::imageNamed(name);
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::setNamedImageKnobOn(const QString& name) {
    m_imageKnobNormal = DXNamedImage::imageNamed(name);
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::setNamedImageKnobPressed(const QString& name) {
    m_imageKnobPressed = DXNamedImage::imageNamed(name);
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::setNamedImageBackgroundOn(const QString& name) {
    m_imageBackgroundOn = DXNamedImage::imageNamed(name);
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::setNamedImageBackgroundOff(const QString& name) {
    m_imageBackgroundOff = DXNamedImage::imageNamed(name);
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::setNamedImageContentOn(const QString& name) {
    m_imageContentOn = DXNamedImage::imageNamed(name);
    // Content is re-placed because its centring depends on the image's size; the other images are
    // stretched into fixed frames.
    placeContent(m_contentOn, m_imageContentOn, m_backgroundOn);
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::setNamedImageContentOff(const QString& name) {
    m_imageContentOff = DXNamedImage::imageNamed(name);
    placeContent(m_contentOff, m_imageContentOff, m_backgroundOff);
    emit needsDisplay();
}

void FWTSwitchButtonCALayer::paint(QPainter& painter, const QPainterPath& mask) const {
    if (m_hidden) {
        return;
    }
    painter.save();
    painter.setOpacity(m_opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Nonzero only while the drawn knob trails the logical one; the track is drawn shifted by it
    // to stay with the drawn knob.
    const qreal shift = m_displayedKnobX - m_knob.x();

    painter.save();
    // Only the track layers are clipped; the border and the knob are drawn after this restore.
    painter.setClipPath(mask);
    const QRectF off = backgroundOffFrame().translated(shift, 0);
    const QRectF on = backgroundOnFrame().translated(shift, 0);
    if (!m_imageBackgroundOff.isNull()) {
        painter.drawImage(off, m_imageBackgroundOff);
    }
    if (!m_imageBackgroundOn.isNull()) {
        painter.drawImage(on, m_imageBackgroundOn);
    }
    if (!m_imageContentOff.isNull()) {
        painter.drawImage(contentOffFrame().translated(shift, 0), m_imageContentOff);
    }
    if (!m_imageContentOn.isNull()) {
        painter.drawImage(contentOnFrame().translated(shift, 0), m_imageContentOn);
    }
    painter.restore();

    if (!m_imageBorder.isNull()) {
        painter.drawImage(m_border, m_imageBorder);
    }
    // The pressed image shows from mouseDown until mouseUp.
    const QImage& knob = m_knobPressed ? m_imageKnobPressed : m_imageKnobNormal;
    if (!knob.isNull()) {
        painter.drawImage(QRectF(m_displayedKnobX, m_knob.y(), m_knob.width(), m_knob.height()), knob);
    }
    painter.restore();
}
