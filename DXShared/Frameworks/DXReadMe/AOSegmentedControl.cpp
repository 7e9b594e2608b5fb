/*
 * A row of checkable tool buttons acting as one control: they sit in an exclusive QButtonGroup and
 * in a horizontal layout with no margins or spacing. Each button's group id equals its position,
 * so segment numbers map straight to buttons. A user click emits the group's idClicked, which is
 * forwarded as activated(segment). The look comes from a per-button style sheet that rounds only
 * the outer ends, and it is re-applied whenever the count changes because which buttons are the
 * ends changes too.
 */
#include "AOSegmentedControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

AOSegmentedControl::AOSegmentedControl(QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_group(new QButtonGroup(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_group->setExclusive(true);
    setFixedHeight(Height);
    // Only clicks reach activated. setSelectedSegment uses setChecked, which emits no click, so a
    // selection made from code emits nothing.
    connect(m_group, &QButtonGroup::idClicked, this, &AOSegmentedControl::activated);
    // With no buttons yet, this only records the style.
    setSegmentStyle(Rounded);
}

int AOSegmentedControl::segmentCount() const { return int(m_group->buttons().size()); }

void AOSegmentedControl::setSegmentCount(int count) {
    // A negative count is treated as zero.
    count = qMax(0, count);
    while (segmentCount() > count) {
        // Takes the button with the highest id. Removing it from the group shrinks segmentCount,
        // which ends the loop, and the unique_ptr deletes the button at the end of the iteration.
        std::unique_ptr<QAbstractButton> last(m_group->button(segmentCount() - 1));
        m_group->removeButton(last.get());
    }
    while (segmentCount() < count) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedHeight(Height);
        // The new id is the current count, so ids stay 0..n-1 in layout order.
        m_group->addButton(button, segmentCount());
        m_layout->addWidget(button);
    }
    // The end buttons may have changed. For example, growing from 2 to 3 segments must take the
    // right-hand rounding off the old second button.
    setSegmentStyle(m_style);
}

// An out-of-range segment is ignored.
void AOSegmentedControl::setLabel(const QString& label, int segment) {
    if (QAbstractButton* button = m_group->button(segment)) {
        button->setText(label);
    }
}

QString AOSegmentedControl::labelForSegment(int segment) const {
    const QAbstractButton* button = m_group->button(segment);
    return button ? button->text() : QString();
}

// Returns -1 while no button is checked.
int AOSegmentedControl::selectedSegment() const { return m_group->checkedId(); }

void AOSegmentedControl::setSelectedSegment(int segment) {
    if (QAbstractButton* button = m_group->button(segment)) {
        button->setChecked(true);
    }
}

void AOSegmentedControl::setSegmentStyle(SegmentStyle style) {
    m_style = style;
    const int count = segmentCount();
    // Rounded gives a radius of 13, half the 26-point height, which makes pill-shaped ends.
    // TexturedSquare gives 3.
    const int radius = style == Rounded ? Height / 2 : 3;
    for (int i = 0; i < count; ++i) {
        // For example, with 3 Rounded segments: segment 0 gets 13px on the left and 0 on the
        // right, segment 1 gets 0 on both sides, and segment 2 gets 13px on the right. A single
        // segment gets 13px on both sides.
        const QString left = i == 0 ? QString::number(radius) : QStringLiteral("0");
        const QString right = i == count - 1 ? QString::number(radius) : QStringLiteral("0");
        m_group->button(i)->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid palette(mid); padding: 0 12px;"
                           " border-top-left-radius: %1px; border-bottom-left-radius: %1px;"
                           " border-top-right-radius: %2px; border-bottom-right-radius: %2px; }"
                           " QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); }")
                .arg(left, right));
    }
}

// The width comes from the layout's size hint, that is, the buttons' text widths plus padding. A
// fixed width keeps the layout from stretching the control.
void AOSegmentedControl::sizeToFit() { setFixedWidth(m_layout->sizeHint().width()); }
