/*
 * Switches pages by sliding snapshots. selectTabViewItem grabs the old and new page into pixmaps,
 * hides the live page and starts a 0-to-1 QVariantAnimation. A 16 ms timer then repaints, and
 * paintEvent draws both snapshots at the animation's current value over the background gradient.
 * The slide ends when the animation finishes or when stopAnimation is called; both paths go
 * through animationDidEnd, which drops the snapshots and shows the current page again.
 */
#include "DXSidebarTabView.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <exception>

namespace {
// Integer division: 16 ms between repaints while a slide runs.
constexpr int FrameInterval = 1000 / 60;
constexpr qreal ShadowWidth = 25.0;
} // namespace

DXSidebarTabView::DXSidebarTabView(QWidget* parent) : QStackedWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(FrameInterval);
    connect(m_animationTimer, &QTimer::timeout, this, &DXSidebarTabView::animationTimerFired);
    setBackgroundWhite(0.86f);
}

DXSidebarTabView::~DXSidebarTabView() {
    if (m_animation) {
        // The animation is a child of this view and is deleted after this body runs. Cutting its
        // connection first keeps its finished signal from reaching animationDidEnd on a view being
        // torn down.
        m_animation->disconnect(this);
    }
}

void DXSidebarTabView::setBackgroundWhite(float white) {
    const qreal top = white * gradientTopFactor();
    m_gradient = {{0.0, QColor::fromRgbF(float(top), float(top), float(top))},
                  {1.0, QColor::fromRgbF(white, white, white)}};
    update();
}

void DXSidebarTabView::setBackgroundColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    float hue = 0, saturation = 0, brightness = 0, alpha = 0;
    rgb.getHsvF(&hue, &saturation, &brightness, &alpha);
    const QColor top = QColor::fromHsvF(hue, saturation, brightness * 0.965f, 1.0f);
    m_gradient = {{0.0, top}, {1.0, rgb}};
    update();
}

bool DXSidebarTabView::isAnimating() const { return m_animation != nullptr; }

int DXSidebarTabView::animationDuration() const { return m_animation ? m_animation->duration() : 0; }

qreal DXSidebarTabView::animationProgress() const { return m_animation ? m_animation->currentValue().toReal() : 0.0; }

void DXSidebarTabView::setAnimationCurrentTime(int milliseconds) {
    if (m_animation) {
        m_animation->setCurrentTime(milliseconds);
    }
}

int DXSidebarTabView::animationDurationForWidth(qreal width, bool shiftHeld) {
    // Linear in width: 256 px gives 0.15 s, so 150 ms, or 750 ms with Shift; 200 px gives 0.117 s,
    // rounded to 117 ms.
    const double seconds = width * 0.15 / 256.0 * (shiftHeld ? 5.0 : 1.0);
    return int(std::lround(seconds * 1000.0));
}

void DXSidebarTabView::stopAnimation() {
    if (m_animation) {
        // A stopped animation reports nothing: clean up here, at once.
        m_animation->stop();
        animationDidEnd();
    }
}

void DXSidebarTabView::selectTabViewItem(QWidget* page) { selectTabViewItem(indexOf(page)); }

void DXSidebarTabView::selectTabViewItem(int index) {
    // Any running slide is ended first, so its snapshots are dropped and its page shown before the
    // new switch is measured.
    stopAnimation();
    if (index < 0 || index >= count() || index == currentIndex()) {
        return;
    }
    // Before the first drawing, or while hidden, there is nothing to animate on screen, so the
    // page just changes.
    if (!m_enableAnimation || !isVisible()) {
        setCurrentIndex(index);
        return;
    }
    // Whatever goes wrong while setting up the slide ends the call; the page may have
    // switched by then.
    try {
        QWidget* oldPage = currentWidget();
        QWidget* newPage = widget(index);
        // The new page takes the place of the old one before it is photographed.
        newPage->setGeometry(oldPage->geometry());
        const QRect cacheRect = oldPage->rect().united(newPage->rect());
        m_imageRect = oldPage->geometry().united(newPage->geometry());
        // Must be read before setCurrentIndex below changes currentIndex: a higher index slides
        // the new page in from the right.
        m_slideIn = index > currentIndex();
        m_oldImage = grab(cacheRect);
        setCurrentIndex(index);
        m_newImage = grab(cacheRect);

        const bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(animationDurationForWidth(cacheRect.width(), shift));
        animation->setEasingCurve(m_slideIn ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
        connect(animation, &QVariantAnimation::finished, this, &DXSidebarTabView::animationDidEnd);
        m_animation = animation;
        // The live page stays hidden during the slide so only the snapshots are seen;
        // animationDidEnd shows it again.
        newPage->hide();
        m_animationTimer->start();
        animation->start();
    } catch (const std::exception&) {
        return;
    }
}

void DXSidebarTabView::showEvent(QShowEvent* event) {
    QStackedWidget::showEvent(event);
    // Pages that cover the whole view leave no part of it to draw, so "has been drawn" also
    // counts once the first drawing after showing is through.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            m_enableAnimation = true;
        }
    });
}

void DXSidebarTabView::animationTimerFired() { repaint(); }

void DXSidebarTabView::animationDidEnd() {
    m_animationTimer->stop();
    if (m_animation) {
        m_animation->disconnect(this);
        // deleteLater, since this can run from within the animation's own finished signal; the
        // connection is cut first so nothing calls back in.
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    m_newImage = QPixmap();
    m_oldImage = QPixmap();
    if (QWidget* page = currentWidget()) {
        page->show();
    }
    update();
}

void DXSidebarTabView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setStops(m_gradient);
    painter.fillRect(rect(), gradient);

    if (m_animation) {
        const qreal w = m_imageRect.width();
        const qreal p = m_animation->currentValue().toReal();
        const QPixmap& under = m_slideIn ? m_oldImage : m_newImage;
        const QPixmap& over = m_slideIn ? m_newImage : m_oldImage;
        // When sliding in, the new image starts offset by the full width w at p = 0 and reaches
        // its place at p = 1. Otherwise the old image moves from its place to w to the right,
        // uncovering the new one.
        const QRectF moving = QRectF(m_imageRect).translated(m_slideIn ? w * (1.0 - p) : w * p, 0);
        painter.drawPixmap(QRectF(m_imageRect), under, QRectF());
        // The moving page's leading edge casts a shadow onto the page below.
        QLinearGradient shadow(moving.left() - ShadowWidth, 0, moving.left(), 0);
        shadow.setColorAt(0.0, QColor(0, 0, 0, 0));
        shadow.setColorAt(1.0, QColor(0, 0, 0, 150));
        painter.fillRect(QRectF(moving.left() - ShadowWidth, moving.top(), ShadowWidth, moving.height()), shadow);
        painter.drawPixmap(moving, over, QRectF());
    }
    // Any completed drawing allows later switches to slide, together with the deferred check in
    // showEvent.
    m_enableAnimation = true;
}
