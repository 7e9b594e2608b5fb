/*
 * A widget whose height is fixed at maxHeight when open and at 0 when closed. setOpen and
 * setMaxHeight only record state; the height itself changes on setNeedsUpdate. After each change,
 * whether immediate or at the end of an animation, heightChanged lets the container add the
 * heights up again.
 */
#include "DXDisclosureView.h"

#include <QPropertyAnimation>

namespace {
constexpr int AnimationMs = 150;
}

DXDisclosureView::DXDisclosureView(QWidget* parent) : QWidget(parent) {}

// Negative heights are clamped to 0.
void DXDisclosureView::setMaxHeight(int height) { m_maxHeight = qMax(0, height); }

void DXDisclosureView::setOpen(bool open) { m_open = open; }

void DXDisclosureView::setNeedsUpdate(bool needsUpdate, bool animate) {
    if (needsUpdate) {
        applyHeight(animate && m_animates);
    }
}

void DXDisclosureView::applyHeight(bool animate) {
    const int target = targetHeight();
    // A hidden view skips the animation and takes the target height at once.
    if (animate && isVisible()) {
        // Animates maximumHeight from the current height to the target. The view parents the
        // animation, and the animation deletes itself when it stops.
        auto* animation = new QPropertyAnimation(this, "maximumHeight", this);
        animation->setDuration(AnimationMs);
        animation->setStartValue(height());
        animation->setEndValue(target);
        connect(animation, &QPropertyAnimation::finished, this, [this, target] {
            // setFixedHeight sets both the minimum and the maximum to the target, so the container
            // counts exactly this height.
            setFixedHeight(target);
            emit heightChanged(target);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    setFixedHeight(target);
    emit heightChanged(target);
}
