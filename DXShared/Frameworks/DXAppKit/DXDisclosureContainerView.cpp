/*
 * Stacks child widgets in a zero-margin, zero-spacing QVBoxLayout that ends in a stretch.
 * m_children keeps the children in insertion order through QPointer, so a deleted child drops out
 * of childViews. A disclosure child's heightChanged signal calls updateLayout, which sets the
 * container's minimum height to the sum of the children's heights.
 */
#include "DXDisclosureContainerView.h"

#include "DXDisclosureView.h"

#include <QVBoxLayout>

DXDisclosureContainerView::DXDisclosureContainerView(QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch always stays the last layout item. addChildView inserts before it, and it keeps
    // the children packed at the top when the container is taller than their sum.
    m_layout->addStretch(1);
}

void DXDisclosureContainerView::removeAllChildViews() {
    for (const QPointer<QWidget>& child : m_children) {
        if (child) {
            m_layout->removeWidget(child);
            child->hide();
            // Unparenting hands the widget back to the caller, so the container no longer deletes
            // it when the container itself is destroyed.
            child->setParent(nullptr);
        }
    }
    m_children.clear();
    updateLayout();
}

void DXDisclosureContainerView::addChildView(QWidget* view) {
    if (!view) {
        return;
    }
    // Before the trailing stretch: below the children already stacked.
    m_layout->insertWidget(m_layout->count() - 1, view);
    m_children.append(view);
    // Only DXDisclosureView children report height changes. Other widgets are measured again only
    // when something else calls updateLayout.
    if (auto* disclosure = qobject_cast<DXDisclosureView*>(view)) {
        connect(disclosure, &DXDisclosureView::heightChanged, this, &DXDisclosureContainerView::updateLayout);
    }
    view->show();
    updateLayout();
}

QList<QWidget*> DXDisclosureContainerView::childViews() const {
    QList<QWidget*> result;
    for (const QPointer<QWidget>& child : m_children) {
        if (child) {
            result.append(child);
        }
    }
    return result;
}

void DXDisclosureContainerView::setNeedsUpdate(bool needsUpdate, bool animate) {
    if (!needsUpdate) {
        return;
    }
    // Plain widgets get no update call here, but the updateLayout below still counts their
    // heights.
    for (QWidget* child : childViews()) {
        if (auto* disclosure = qobject_cast<DXDisclosureView*>(child)) {
            disclosure->setNeedsUpdate(true, animate);
        }
    }
    updateLayout();
}

void DXDisclosureContainerView::updateLayout() {
    int height = 0;
    for (QWidget* child : childViews()) {
        // A section with a fixed height (an open or closed disclosure view) counts that height.
        height +=
            child->minimumHeight() == child->maximumHeight() ? child->minimumHeight() : child->sizeHint().height();
    }
    setMinimumHeight(height);
    // invalidate plus activate lays the children out at once rather than on a later event, so
    // their geometries are current when this returns.
    m_layout->invalidate();
    m_layout->activate();
}
